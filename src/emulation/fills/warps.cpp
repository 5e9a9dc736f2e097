// Warps: every point drawn while a warp is active moves from the patch's rectangle onto the
// curved surface of its grid of Bezier patches. The control grid is read from the recorded
// rows into one reused list, and each point is evaluated with fixed-size weights, so a warp
// allocates nothing per point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "emulation/geometry/work.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

constexpr std::int32_t kMaxDegree = 3;
constexpr double kPatchNudge = 1e-7;  // a point on a patch border belongs to the next patch
constexpr std::size_t kRecordHeader = 24;
constexpr std::size_t kRowHeader = 8;  // identifier, point count
constexpr std::size_t kPointBytes = 24;

// The Bernstein weights of degree d (2 or 3) at t.
void bernstein(std::int32_t d, double t, double out[kMaxDegree + 1]) {
  const double s = 1 - t;
  if (d == 2) {
    out[0] = s * s;
    out[1] = 2 * s * t;
    out[2] = t * t;
  } else {
    out[0] = s * s * s;
    out[1] = 3 * s * s * t;
    out[2] = 3 * s * t * t;
    out[3] = t * t * t;
  }
}

// Where the point lies in the rectangle from its lower edge, clamped to it.
double local(double v, double a, double b) {
  double t = 0;
  if (b > a)
    t = (v - a) / (b - a);
  else if (b < a)
    t = (v - b) / (a - b);
  return std::clamp(t, 0.0, 1.0);
}

// The size of the patch's control grid, R rows of K points, read from the recorded rows in
// place; false when it is no warp: another kind, degrees other than 2 and 3, too few rows or
// points, or a row shorter than the first. Only each row's count is read, so a warp costs each
// drawn list the number of rows, not the size of the grid.
bool grid_size(const WarpPatch& p, std::int32_t& rows, std::int32_t& k) {
  if (p.kind != kWarpingPatch || p.rows == nullptr || (p.m != 2 && p.m != 3) ||
      (p.n != 2 && p.n != 3))
    return false;
  const auto& records = *p.rows;
  if (records.size() < static_cast<std::size_t>(p.m) + 1 ||
      records.size() > static_cast<std::size_t>(INT32_MAX))
    return false;
  rows = static_cast<std::int32_t>(records.size());
  std::uint32_t count = 0;
  const auto row_count = [](const std::vector<std::uint8_t>& r, std::uint32_t& c) {
    if (r.size() < kRecordHeader + kRowHeader) return false;
    std::memcpy(&c, r.data() + kRecordHeader + 4, 4);
    return (r.size() - kRecordHeader - kRowHeader) / kPointBytes >= c;
  };
  if (!row_count(records[0], count) || count < static_cast<std::uint32_t>(p.n) + 1 ||
      count > static_cast<std::uint32_t>(INT32_MAX))
    return false;
  k = static_cast<std::int32_t>(count);
  for (const auto& r : records) {
    std::uint32_t c = 0;
    if (!row_count(r, c) || c < count) return false;
  }
  return true;
}

// Point i of recorded row r (x and y).
Point grid_point(const std::vector<std::uint8_t>& r, std::size_t i) {
  Point g{};
  const std::uint8_t* at = r.data() + kRecordHeader + kRowHeader + i * kPointBytes;
  std::memcpy(&g.x, at, 8);
  std::memcpy(&g.y, at + 8, 8);
  return g;
}

}  // namespace

void geo_warp_patch(EmulationState&, const WarpPatch& p, std::int32_t n, Point* points) {
  std::int32_t rows = 0, k = 0;
  if (!grid_size(p, rows, k)) return;
  const auto& records = *p.rows;
  const std::int32_t across = (rows - 1) / p.m, along = (k - 1) / p.n;
  Point control[kMaxDegree + 1][kMaxDegree + 1];
  const Point* row_starts[kMaxDegree + 1];
  for (std::int32_t i = 0; i < n; ++i) {
    Point& q = points[i];
    const double u = local(q.x, p.corners[0].x, p.corners[1].x);
    const double v = local(q.y, p.corners[0].y, p.corners[1].y);
    const std::int32_t b = std::min(static_cast<std::int32_t>(u * along + kPatchNudge), along - 1);
    const std::int32_t a =
        std::min(static_cast<std::int32_t>(v * across + kPatchNudge), across - 1);
    for (std::int32_t j = 0; j <= p.m; ++j) {
      const auto& row = records[static_cast<std::size_t>(a) * p.m + j];
      for (std::int32_t c = 0; c <= p.n; ++c)
        control[j][c] = grid_point(row, static_cast<std::size_t>(b) * p.n + c);
      row_starts[j] = control[j];
    }
    geo_warp_eval(u * along - b, v * across - a, p.m, p.n, row_starts, q);
  }
}

void geo_warp_eval(double u, double v, std::int32_t m, std::int32_t n, const Point* const* rows,
                   Point& out) {
  double wu[kMaxDegree + 1], wv[kMaxDegree + 1];
  bernstein(n, u, wu);
  bernstein(m, v, wv);
  double x = 0, y = 0;
  for (std::int32_t j = 0; j <= m; ++j)
    for (std::int32_t i = 0; i <= n; ++i) {
      x += wv[j] * wu[i] * rows[j][i].x;
      y += wv[j] * wu[i] * rows[j][i].y;
    }
  out.x = x;
  out.y = y;
}

void geo_warp_points(EmulationState& emu, std::int32_t n, Point* points) {
  const DefinitionState& d = emu.replay.definitions;
  for (auto id = d.warp_ids.rbegin(); id != d.warp_ids.rend(); ++id) {
    const auto found = d.patch_of.find(*id);
    if (found == d.patch_of.end()) continue;
    const PatchRecord& record = *found->second;
    WarpPatch p;
    p.id = static_cast<std::int32_t>(record.id);
    p.corners[0] = {record.corners[0].x, record.corners[0].y, 0};
    p.corners[1] = {record.corners[1].x, record.corners[1].y, 0};
    p.m = record.first;
    p.n = record.second;
    p.kind = record.kind;
    p.rows = &record.elements;
    geo_warp_patch(emu, p, n, points);
  }
}

}  // namespace metaink::emulation
