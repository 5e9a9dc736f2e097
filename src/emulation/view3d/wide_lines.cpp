// Wide 3-D lines: a line with a width is drawn as one filled quadrilateral a segment, built in
// the x-y plane of its points at the z of its first point, so that the transformation stack,
// extrusion and the views foreshorten the width with the line. An object's run records give
// their points widths of their own; a segment between two widths tapers from one to the other.
#include <algorithm>
#include <cmath>

#include "emulation/geometry/work.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// Points closer than this share of the line's largest extent count as one.
constexpr double kNearShare = 0.001;
// A mitre longer than this many half widths is cut off: the quads keep their own corners.
constexpr double kMitreLimit = 10;

using Quad = std::array<Point, 4>;  // left side from p to q, then the right side back

// The mitre of two consecutive quads.
void join(Quad& a, Quad& b, double half) {
  const Point left_a[2] = {a[0], a[1]}, left_b[2] = {b[0], b[1]};
  const Point right_a[2] = {a[3], a[2]}, right_b[2] = {b[3], b[2]};
  Point x1 = a[1], x2 = a[2];
  if (!line_intersect(left_a, left_b, x1.x, x1.y)) x1 = a[1];
  if (!line_intersect(right_a, right_b, x2.x, x2.y)) x2 = a[2];
  if (std::hypot(x1.x - x2.x, x1.y - x2.y) >= kMitreLimit * half) return;
  a[1] = b[0] = x1;
  a[2] = b[3] = x2;
}

Quad quad_of(const PathPoint& p, const PathPoint& q, double hp, double hq) {
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  const double dx = (q.x - p.x) / length, dy = (q.y - p.y) / length;
  return {Point{p.x - hp * dy, p.y + hp * dx, kEdgeVisible},
          Point{q.x - hq * dy, q.y + hq * dx, kEdgeVisible},
          Point{q.x + hq * dy, q.y - hq * dx, kEdgeVisible},
          Point{p.x + hp * dy, p.y - hp * dx, kEdgeVisible}};
}

bool near(const PathPoint& a, const PathPoint& b, double t) {
  return std::abs(a.x - b.x) <= t && std::abs(a.y - b.y) <= t && std::abs(a.z - b.z) <= t;
}

// The width of each point: the line width in effect, or that of its run where the run has one.
std::vector<double> point_widths(std::size_t n, double width, std::span<const ObjectRun> runs) {
  std::vector<double> widths(n, width);
  std::size_t at = 0;
  for (const ObjectRun& run : runs) {
    const std::size_t end = std::min<std::size_t>(n, at + run.points);
    if (run.line_width > 0) std::fill(widths.begin() + at, widths.begin() + end, run.line_width);
    at = end;
  }
  return widths;
}

void wide_line(EmulationState& emu, std::uint32_t flags, std::span<const ObjectRun> runs) {
  View3dState& v = emu.view3d;
  if (v.line.size() < 2) return;
  LineArea& line = emu.attributes.line;
  EdgeArea& edge = emu.attributes.edge;
  const double width = bundle_entry(line.entries, line.width_selector).width;
  const double edge_width = bundle_entry(edge.entries, edge.width_selector).width;
  binding::Context& out = geo_output(emu);
  CSetLineWidth(&out, geo_vdc(emu, 0));
  CSetEdgeWidth(&out, geo_vdc(emu, 0));
  const CgiPoint origin[2] = {geo_vdc_point(emu, {}), geo_vdc_point(emu, {})};
  CBeginGroup(&out, 0, origin);
  // The points without near-duplicates: each is compared with the last one kept, and keeps its
  // width.
  std::vector<PathPoint> points = v.line;
  std::vector<double> widths = point_widths(points.size(), width, runs);
  double lo[3] = {points[0].x, points[0].y, points[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (const PathPoint& p : points) {
    const double c[3] = {p.x, p.y, p.z};
    for (std::size_t i = 0; i < 3; ++i)
      lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
  }
  const double t = kNearShare * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  std::size_t m = 1;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (near(points[i], points[m - 1], t)) continue;
    widths[m] = widths[i];
    points[m++] = points[i];
  }
  const bool closed = (flags & kV3dClosed) != 0;
  if (closed && m > 2 && near(points[m - 1], points[0], t)) --m;
  points.resize(m);
  widths.resize(m);
  if (closed && m > 2) {
    // The closing segment ends at the first point, with its width: one point more than the
    // outline kept.
    widths.push_back(widths[0]);
    points.push_back(points[0]);
    ++m;
  }
  // Segments with an x-y length, each with the point that starts it and half its width.
  std::vector<Quad> quads;
  std::vector<std::uint16_t> starts;
  std::vector<double> halves;
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (points[i].x == points[i + 1].x && points[i].y == points[i + 1].y) continue;
    quads.push_back(quad_of(points[i], points[i + 1], widths[i] / 2, widths[i + 1] / 2));
    starts.push_back(points[i].flags);
    halves.push_back(widths[i] / 2);
  }
  for (std::size_t i = 0; i + 1 < quads.size(); ++i) join(quads[i], quads[i + 1], halves[i]);
  if (closed && quads.size() > 2) join(quads.back(), quads.front(), widths[0] / 2);
  const double z = v.line[0].z;
  std::vector<PathPoint> saved;
  saved.swap(v.line);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    // With edge flags, an invisible edge leaves its segment out.
    if ((flags & kV3dEdgeFlags) != 0 &&
        (starts[i] == kEdgeInvisible || starts[i] == kEdgeCloseInvisible))
      continue;
    v.line.clear();
    for (const Point& c : quads[i]) v.line.push_back({c.x, c.y, z, kEdgeVisible});
    v3d_put_line(emu, kV3dWidePiece | kV3dClosed, true);
  }
  v.line.swap(saved);
  CEndGroup(&out);
  CSetLineWidth(&out, geo_vdc(emu, width));
  CSetEdgeWidth(&out, geo_vdc(emu, edge_width));
}

}  // namespace

void v3d_wide_line(EmulationState& emu, std::uint32_t flags, std::span<const ObjectRun> runs) {
  try {
    wide_line(emu, flags, runs);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}
}  // namespace metaink::emulation
