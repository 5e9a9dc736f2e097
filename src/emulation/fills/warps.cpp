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

// The warps nested deepest that a point still passes through; those pushed before them are
// left out. Thirty-two bends are past any drawing's need.
constexpr std::uint32_t kMostWarpsOfAPoint = 32;

// The point count of a recorded row, when the record holds them all.
bool row_count(const std::vector<std::uint8_t>& r, std::uint32_t& c) {
  if (r.size() < kRecordHeader + kRowHeader) return false;
  std::memcpy(&c, r.data() + kRecordHeader + 4, 4);
  return (r.size() - kRecordHeader - kRowHeader) / kPointBytes >= c;
}

// Whether the patch's kind and degrees, and its R rows, can make a warp.
bool warping_shape(const WarpPatch& p) {
  return p.kind == kWarpingPatch && p.rows != nullptr && (p.m == 2 || p.m == 3) &&
         (p.n == 2 || p.n == 3) && p.rows->size() >= static_cast<std::size_t>(p.m) + 1 &&
         p.rows->size() <= static_cast<std::size_t>(INT32_MAX);
}

// The points along the grid's rows, K, when every row holds at least the first row's count
// and that count is enough for the degree; 0 when the patch is no warp.
std::int32_t grid_points(const WarpPatch& p) {
  if (p.checked_points > 0) return p.checked_points;
  const auto& records = *p.rows;
  std::uint32_t count = 0;
  if (!row_count(records[0], count) || count < static_cast<std::uint32_t>(p.n) + 1 ||
      count > static_cast<std::uint32_t>(INT32_MAX))
    return 0;
  for (const auto& r : records) {
    std::uint32_t c = 0;
    if (!row_count(r, c) || c < count) return 0;
  }
  return static_cast<std::int32_t>(count);
}

// The same for a recorded patch, checking only the rows recorded since the last time.
std::int32_t recorded_grid_points(PatchRecord& r, std::int32_t n) {
  for (; r.rows_checked < r.elements.size() && !r.grid_broken; ++r.rows_checked) {
    std::uint32_t c = 0;
    const bool counted = row_count(r.elements[r.rows_checked], c);
    if (counted && r.rows_checked == 0) {
      r.grid_points = c;
    } else if (!counted || c < r.grid_points) {
      r.grid_broken = true;
    }
  }
  if (r.grid_broken || r.grid_points < static_cast<std::uint32_t>(n) + 1 ||
      r.grid_points > static_cast<std::uint32_t>(INT32_MAX))
    return 0;
  return static_cast<std::int32_t>(r.grid_points);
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
  if (!warping_shape(p)) return;
  const std::int32_t k = grid_points(p);
  if (k == 0) return;
  const auto& records = *p.rows;
  const auto rows = static_cast<std::int32_t>(records.size());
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

// A point passes through the innermost warps only, the last pushed first: a stack of pushes,
// a few bytes each, would otherwise make every later point cost the whole stack.
void geo_warp_points(EmulationState& emu, std::int32_t n, Point* points) {
  const DefinitionState& d = emu.replay.definitions;
  const std::size_t depth = std::min<std::size_t>(d.warp_ids.size(), kMostWarpsOfAPoint);
  for (auto id = d.warp_ids.rbegin(); id != d.warp_ids.rbegin() + depth; ++id) {
    const auto found = d.patch_of.find(*id);
    if (found == d.patch_of.end()) continue;
    PatchRecord& record = *found->second;
    WarpPatch p;
    p.id = static_cast<std::int32_t>(record.id);
    p.corners[0] = {record.corners[0].x, record.corners[0].y, 0};
    p.corners[1] = {record.corners[1].x, record.corners[1].y, 0};
    p.m = record.first;
    p.n = record.second;
    p.kind = record.kind;
    p.rows = &record.elements;
    if (!warping_shape(p)) continue;
    p.checked_points = recorded_grid_points(record, p.n);
    if (p.checked_points > 0) geo_warp_patch(emu, p, n, points);
  }
}

}  // namespace metaink::emulation
