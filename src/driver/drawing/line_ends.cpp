#include "driver/drawing/line_ends.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace metaink::driver {
namespace {

constexpr Point pt(double x, double y) { return {.x = x, .y = y}; }

constexpr double kL = kShapeLength;
constexpr double kH = kShapeHalfWidth;

// Radius 16383 at every 10 degrees but the four axis directions, counter-clockwise from 100
// degrees, rounded half away from zero (±8191.5 gives ±8192); the last repeats the first.
constexpr std::array<Point, 33> kCircle = {
    pt(-2845, 16134),  pt(-5603, 15395),   pt(-8192, 14188),   pt(-10531, 12550), pt(-12550, 10531),
    pt(-14188, 8192),  pt(-15395, 5603),   pt(-16134, 2845),   pt(-16134, -2845), pt(-15395, -5603),
    pt(-14188, -8192), pt(-12550, -10531), pt(-10531, -12550), pt(-8192, -14188), pt(-5603, -15395),
    pt(-2845, -16134), pt(2845, -16134),   pt(5603, -15395),   pt(8192, -14188),  pt(10531, -12550),
    pt(12550, -10531), pt(14188, -8192),   pt(15395, -5603),   pt(16134, -2845),  pt(16134, 2845),
    pt(15395, 5603),   pt(14188, 8192),    pt(12550, 10531),   pt(10531, 12550),  pt(8192, 14188),
    pt(5603, 15395),   pt(2845, 16134),    pt(-2845, 16134),
};

constexpr std::array<Point, 4> kNotchedArrow = {pt(kL, kH), pt(0, 0), pt(kL, -kH), pt(kH, 0)};
constexpr std::array<Point, 3> kOpenArrow = {pt(kL, kH), pt(0, 0), pt(kL, -kH)};
constexpr std::array<Point, 4> kDeepArrow = {pt(kL, kH), pt(0, 0), pt(kL, -kH), pt(4096, 0)};
constexpr std::array<Point, 2> kBar = {pt(0, kH), pt(0, -kH)};
constexpr std::array<Point, 5> kBoxOutline = {pt(-kH, kH), pt(-kH, -kH), pt(kH, -kH), pt(kH, kH),
                                              pt(-kH, kH)};
constexpr std::array<Point, 4> kBox = {pt(-kH, kH), pt(-kH, -kH), pt(kH, -kH), pt(kH, kH)};
constexpr std::array<Point, 4> kTriangleOutline = {pt(0, -kH), pt(-kH, kH), pt(kH, kH), pt(0, -kH)};
constexpr std::array<Point, 3> kTriangle = {pt(0, -kH), pt(-kH, kH), pt(kH, kH)};
constexpr std::array<Point, 2> kSlash = {pt(kH, kH), pt(-kH, -kH)};

const LineEndShape kShapes[kLineEndShapeCount] = {
    {kNotchedArrow, true, false},
    {kOpenArrow, true, false},
    {kDeepArrow, true, false},
    {kNotchedArrow, true, true},
    {kOpenArrow, true, true},
    {kDeepArrow, true, true},
    {kBar, false, false},
    {kBoxOutline, false, false},
    {kBox, true, false},
    {kCircle, false, false},
    {std::span(kCircle).first(32), true, false},
    {kTriangleOutline, false, false},
    {kTriangle, true, false},
    {kSlash, false, false},
};

// Caps at the start of a line; the end of a line uses them with x and y negated.
constexpr std::array<Point, 2> kButtCap = {pt(0, kH), pt(0, -kH)};
// The doubled first and last points meet the line's edges once scaled; between them the half
// circle from 100 to 260 degrees.
constexpr std::array<Point, 21> kRoundCap = {
    pt(0, kH),   pt(0, kH),   kCircle[0],  kCircle[1],  kCircle[2],  kCircle[3], kCircle[4],
    kCircle[5],  kCircle[6],  kCircle[7],  pt(-kH, 0),  kCircle[8],  kCircle[9], kCircle[10],
    kCircle[11], kCircle[12], kCircle[13], kCircle[14], kCircle[15], pt(0, -kH), pt(0, -kH),
};
constexpr std::array<Point, 4> kSquareCap = {pt(0, kH), pt(-kH, kH), pt(-kH, -kH), pt(0, -kH)};
// An equilateral point: 18918 units are half the width and 32767 the height.
constexpr double kTriangleHalfBase = 18918;
constexpr double kTriangleScale = 2 * kTriangleHalfBase;
constexpr std::array<Point, 3> kTriangleCap = {pt(0, kTriangleHalfBase), pt(-kL, 0),
                                               pt(0, -kTriangleHalfBase)};

// A cap's points at one end of the line and the scale of one shape unit.
struct CapShape {
  std::vector<Point> points;
  double scale = 1;
};

std::uint16_t effective_kind(const LineCap& cap) {
  if (cap.kind > kCapPointed) return kCapButt;
  if ((cap.kind == kCapRound || cap.kind == kCapPointed) &&
      !(cap.width_factor > 0 && cap.length_factor > 0))
    return kCapButt;
  return cap.kind;
}

CapShape cap_shape(const LineCap& cap, double s, bool at_end) {
  CapShape shape;
  switch (effective_kind(cap)) {
    case kCapRound:
      shape.points.assign(kRoundCap.begin(), kRoundCap.end());
      shape.scale = s * cap.width_factor / kL;
      shape.points.front().y = (s / 2) / shape.scale;
      shape.points.back().y = -(s / 2) / shape.scale;
      break;
    case kCapSquare:
      shape.points.assign(kSquareCap.begin(), kSquareCap.end());
      shape.scale = s / kL;
      break;
    case kCapTriangle:
      shape.points.assign(kTriangleCap.begin(), kTriangleCap.end());
      shape.scale = s / kTriangleScale;
      break;
    case kCapPointed: {
      const double half = s * cap.width_factor / 2;
      shape.points = {pt(0, s / 2), pt(0, half), pt(-s * cap.width_factor * cap.length_factor, 0),
                      pt(0, -half), pt(0, -s / 2)};
      shape.scale = 1;
      break;
    }
    default:
      shape.points.assign(kButtCap.begin(), kButtCap.end());
      shape.scale = s / kL;
      break;
  }
  if (at_end) {
    for (Point& p : shape.points) p = pt(-p.x, -p.y);
  }
  return shape;
}

// The shape between two segments: the round cap without its doubled points, or the butt.
CapShape join_shape(std::uint16_t join, double s, bool at_end) {
  CapShape shape = cap_shape({.kind = join == kJoinRound ? kCapRound : kCapButt}, s, at_end);
  if (join == kJoinRound) {
    shape.points.erase(shape.points.begin());
    shape.points.pop_back();
    shape.scale = s / kL;
  }
  return shape;
}

// Shape points through a frame of the given scale whose x axis runs along `direction` from
// `origin`.
std::vector<Point> placed(PointTransformState& transform, std::span<const Point> shape,
                          double scale_x, double scale_y, DevicePoint direction,
                          DevicePoint origin) {
  dd_set_xform(transform, scale_x, scale_y, 0, 0, direction.x, direction.y, 1, 1);
  transform.current.pre_offset_x = 0;
  transform.current.pre_offset_y = 0;
  transform.current.offset_x = origin.x;
  transform.current.offset_y = origin.y;
  std::vector<Point> out(shape.begin(), shape.end());
  transform.slots.forward(transform.current, out);
  return out;
}

std::vector<Point> placed(PointTransformState& transform, const CapShape& shape,
                          DevicePoint direction, DevicePoint origin) {
  return placed(transform, shape.points, shape.scale, shape.scale, direction, origin);
}

void close_and_draw(std::vector<Point>& polygon, const ShapeSink& sink) {
  if (polygon.empty()) return;
  polygon.push_back(polygon.front());
  sink_polygon(sink, polygon);
}

DevicePoint xy_of(const Point& p) { return {p.x, p.y}; }
DevicePoint difference(const Point& to, const Point& from) {
  return {to.x - from.x, to.y - from.y};
}

bool is_separator(const Point& p) { return p.x == kSeparatorX; }

// A segment of the line between two adjacent points that are not separators.
struct Segment {
  std::size_t from = 0;
  std::size_t to = 0;
};

std::vector<Segment> segments_of(std::span<const Point> p) {
  std::vector<Segment> segments;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (!is_separator(p[i - 1]) && !is_separator(p[i])) segments.push_back({i - 1, i});
  return segments;
}

// The butt offsets of a segment: the + and - side at its start (A) and its end (B).
struct Offsets {
  Point a_plus, a_minus, b_plus, b_minus;
};

Offsets offsets_of(PointTransformState& transform, std::span<const Point> p, const Segment& seg,
                   double scale) {
  const DevicePoint direction = difference(p[seg.to], p[seg.from]);
  const std::vector<Point> a =
      placed(transform, kButtCap, scale, scale, direction, xy_of(p[seg.from]));
  const std::vector<Point> b =
      placed(transform, kButtCap, scale, scale, direction, xy_of(p[seg.to]));
  return {a[0], a[1], b[0], b[1]};
}

Point mitre_corner(const Point& a, const Point& b, const Point& c, const Point& d) {
  const Point first[2] = {a, b};
  const Point second[2] = {c, d};
  double x = 0, y = 0;
  if (!line_intersect(first, second, x, y)) return b;
  return pt(x, y);
}

void draw_caps(PointTransformState& transform, const WideLine& line, std::span<const Point> p,
               const LineCap& start, const LineCap& end, double s, const ShapeSink& sink) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!is_separator(p[i])) kept.push_back(i);
  if (kept.size() < 2) return;
  (void)line;
  const Point& first = p[kept[0]];
  const Point& second = p[kept[1]];
  std::vector<Point> cap =
      placed(transform, cap_shape(start, s, false), difference(second, first), xy_of(first));
  close_and_draw(cap, sink);
  const Point& last = p[kept[kept.size() - 1]];
  const Point& previous = p[kept[kept.size() - 2]];
  cap = placed(transform, cap_shape(end, s, true), difference(last, previous), xy_of(last));
  close_and_draw(cap, sink);
}

void draw_mitred_body(PointTransformState& transform, const WideLine& line,
                      std::span<const Point> p, double s, const ShapeSink& sink) {
  const std::vector<Segment> segments = segments_of(p);
  const double scale = s / kL;
  const bool closed = line.mode == kWideClosed;
  for (std::size_t j = 0; j < segments.size(); ++j) {
    const Segment& seg = segments[j];
    const Offsets here = offsets_of(transform, p, seg, scale);
    const Segment* next = nullptr;
    if (j + 1 < segments.size() && segments[j + 1].from == seg.to) next = &segments[j + 1];
    if (closed && j + 1 == segments.size()) next = &segments[0];
    std::vector<Point> polygon;
    if (next == nullptr) {
      const std::vector<Point> end = placed(transform, cap_shape({}, s, true).points, scale, scale,
                                            difference(p[seg.to], p[seg.from]), xy_of(p[seg.to]));
      polygon = {here.a_plus, here.a_minus, end[0], end[1], here.a_plus};
    } else {
      const Offsets after = offsets_of(transform, p, *next, scale);
      Point m_plus = mitre_corner(here.a_plus, here.b_plus, after.a_plus, after.b_plus);
      Point m_minus = mitre_corner(here.a_minus, here.b_minus, after.a_minus, after.b_minus);
      if (2 * std::hypot(m_plus.x - m_minus.x, m_plus.y - m_minus.y) > s * line.mitre_limit) {
        m_plus = here.b_plus;
        m_minus = here.b_minus;
      }
      polygon = {here.a_plus,  here.a_minus, m_minus,    after.a_minus,
                 after.a_plus, m_plus,       here.a_plus};
    }
    sink_polygon(sink, polygon);
  }
}

void draw_joined_body(PointTransformState& transform, const WideLine& line,
                      std::span<const Point> p, const LineCap& start, const LineCap& end, double s,
                      const ShapeSink& sink) {
  const std::vector<Segment> segments = segments_of(p);
  const bool closed = line.mode == kWideClosed;
  const bool butt_joins = line.join != kJoinRound;
  std::vector<Point> saved_end;    // the previous segment's last two points
  std::vector<Point> saved_start;  // the first segment's two start points, for a closed outline
  for (std::size_t j = 0; j < segments.size(); ++j) {
    const Segment& seg = segments[j];
    const DevicePoint direction = difference(p[seg.to], p[seg.from]);
    const bool first = j == 0, last = j + 1 == segments.size();
    // A separator ends one piece of the line: no wedge joins across it.
    const bool continues = !first && segments[j - 1].to == seg.from;
    const CapShape start_shape =
        first && !closed ? cap_shape(start, s, false) : join_shape(line.join, s, false);
    std::vector<Point> polygon = placed(transform, start_shape, direction, xy_of(p[seg.from]));
    // The wedge between two segments goes in between the start points, each side to its own
    // side, so that the outline stays simple and the wedge is filled under either fill rule.
    if (butt_joins && continues && saved_end.size() == 2) {
      polygon.insert(polygon.begin() + 1, saved_end.rbegin(), saved_end.rend());
    } else if (butt_joins && first && closed) {
      saved_start.assign(polygon.begin(),
                         polygon.begin() + std::min<std::size_t>(2, polygon.size()));
    }
    const CapShape end_shape =
        last && !closed ? cap_shape(end, s, true) : join_shape(line.join, s, true);
    const std::vector<Point> tail = placed(transform, end_shape, direction, xy_of(p[seg.to]));
    polygon.insert(polygon.end(), tail.begin(), tail.end());
    if (butt_joins) {
      if (closed && last && polygon.size() >= 2) {
        polygon.insert(polygon.end() - 1, saved_start.rbegin(), saved_start.rend());
      } else if (!last) {
        saved_end.assign(polygon.end() - 2, polygon.end());
      }
    }
    close_and_draw(polygon, sink);
  }
}

}  // namespace

const LineEndShape* line_end_shape(std::int32_t index) {
  if (index < 0 || index >= kLineEndShapeCount) return nullptr;
  return &kShapes[index];
}

double line_end_pen_width(std::int32_t index, double width) {
  constexpr std::int32_t kLastWithPen = 6, kSlash = 13;
  return (index >= 0 && index <= kLastWithPen) || index == kSlash ? width : 0;
}

LineEndPieces line_end_pieces(const PointTransformState& transform, std::int32_t index) {
  LineEndPieces pieces;
  const LineEndShape* shape = line_end_shape(index);
  if (shape == nullptr) return pieces;
  pieces.filled = shape->filled;
  pieces.outline.assign(shape->points.begin(), shape->points.end());
  transform.slots.forward(transform.current, pieces.outline);
  if (shape->filled) pieces.outline.push_back(pieces.outline.front());
  if (shape->bar) {
    pieces.bar.assign(kBar.begin(), kBar.end());
    transform.slots.forward(transform.current, pieces.bar);
  }
  return pieces;
}

void dd_pull_line_end(const Point& base, std::span<Point> p, std::int32_t direction) {
  if (p.empty()) return;
  const std::size_t e = direction > 0 ? 0 : p.size() - 1;
  const double reach = std::fabs(base.y - p[e].y) + std::fabs(base.x - p[e].x);
  for (std::size_t i = 1; i < p.size(); ++i) {
    const std::size_t j = direction > 0 ? i : p.size() - 1 - i;
    if (!(std::fabs(p[j].x - p[e].x) + std::fabs(p[j].y - p[e].y) <= reach)) break;
    p[j] = base;
  }
  p[e] = base;
}

void draw_line_end_shapes(PointTransformState& transform, const LineEnd& start, const LineEnd& end,
                          double scale, std::span<Point> points, const ShapeSink& sink) {
  if (points.size() < 2) return;
  const std::size_t n = points.size();
  constexpr std::uint16_t kFirstReversed = 12;  // kinds 12 to 14 face along the line
  struct Side {
    const LineEnd& end;
    std::size_t at;
    DevicePoint direction;
    std::int32_t pull;
  };
  const DevicePoint end_direction = end.kind >= kFirstReversed
                                        ? difference(points[n - 1], points[n - 2])
                                        : difference(points[n - 2], points[n - 1]);
  const Side sides[2] = {{start, 0, difference(points[1], points[0]), 1},
                         {end, n - 1, end_direction, -1}};
  for (const Side& side : sides) {
    if (side.end.kind == 0) continue;
    const std::int32_t index = side.end.kind - 1;
    if (line_end_shape(index) == nullptr) continue;
    dd_push_xform(transform);
    const double f = scale * side.end.width_factor / kL;
    dd_set_xform(transform, f * side.end.length_factor, f, 0, 0, side.direction.x, side.direction.y,
                 1, 1);
    transform.current.pre_offset_x = transform.current.pre_offset_y = 0;
    transform.current.offset_x = points[side.at].x;
    transform.current.offset_y = points[side.at].y;
    LineEndPieces pieces = line_end_pieces(transform, index);
    if (pieces.filled) {
      sink_polygon(sink, pieces.outline);
    } else {
      sink_polyline(sink, pieces.outline);
    }
    sink_polyline(sink, pieces.bar);
    if (side.end.kind <= kPulledLineEnds) {
      Point base = kLineEndBase;
      transform.slots.forward(transform.current, std::span(&base, 1));
      dd_pull_line_end(base, points, side.pull);
    }
    dd_pop_xform(transform);
  }
}

std::int32_t dd_line_ends(PointTransformState& transform, const WideLine& line,
                          std::span<const Point> points, const ShapeSink& sink) {
  constexpr double kDefaultScaleDivisor = 1000;
  double s = line.width;
  if (s == 0) s = std::min(1.0, line.vdc_larger_side / kDefaultScaleDivisor);
  // Compacted in a copy: the caller keeps its points and its count.
  std::vector<Point> p(points.begin(), points.end());
  p.resize(
      static_cast<std::size_t>(remove_duplicate_points(static_cast<std::int32_t>(p.size()), p)));
  LineCap start = line.start, end = line.end;
  if (line.mode == kWideOpenWithoutCaps) start.kind = end.kind = kCapButt;
  dd_push_xform(transform);
  if (line.mode == kWideCapsOnly || (line.join == kJoinMitre && line.mode != kWideClosed))
    draw_caps(transform, line, p, start, end, s, sink);
  if (line.mode != kWideCapsOnly) {
    if (line.join == kJoinMitre) {
      draw_mitred_body(transform, line, p, s, sink);
    } else {
      draw_joined_body(transform, line, p, start, end, s, sink);
    }
  }
  dd_pop_xform(transform);
  return 0;
}

}  // namespace metaink::driver
