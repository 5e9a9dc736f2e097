// The GDP handler (Bezier curves, the poly-spline, the rounded rectangle) and the non-uniform
// spline handlers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/drawing/arcs.h"
#include "driver/drawing/curves.h"
#include "driver/drawing/handlers.h"
#include "driver/drawing/splines.h"
#include "driver/metafile/records.h"
#include "driver/output.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

enum GdpId : std::int32_t {
  kGdpBezier = -1,
  kGdpSharpBezier = -2,
  kGdpPolySpline = -3,
  kGdpRoundRect = -4,
  kGdpBeginCellArray = -5,
  kGdpEndCellArray = -6,
};

// A GDP record: the identifier, its points and its data bytes.
struct Gdp {
  std::int32_t id = 0;
  std::vector<Point> points;
  std::span<const std::uint8_t> data;
};

// The points and data that the record really holds; nothing when a count runs past it.
bool read_points(element::RecordReader& r, std::int32_t n, std::vector<Point>& points) {
  if (n < 0 || static_cast<std::size_t>(n) > r.remaining() / element::kPoint32) return false;
  points.resize(static_cast<std::size_t>(n));
  for (Point& p : points) {
    const element::Point q = r.point();
    p = {.x = q.x, .y = q.y, .flag = q.flag};
  }
  return !r.short_read;
}

bool read_gdp(const Element& e, Gdp& gdp) {
  auto r = e.reader();
  gdp.id = r.integer();
  const std::int32_t n = r.integer();
  if (r.short_read || !read_points(r, n, gdp.points)) return false;
  const std::uint32_t length = r.u32();
  if (r.short_read || length > r.remaining()) return false;
  gdp.data = r.raw(length);
  return !r.short_read;
}

template <typename T>
bool data_at(std::span<const std::uint8_t> data, std::size_t offset, T& value) {
  if (offset + sizeof value > data.size()) return false;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return true;
}

void to_device(Driver& d, std::span<Point> points) {
  d.state.transform.slots.forward(d.state.transform.current, points);
}

bool in_figure(const Driver& d) { return (d.state.state_word & kStateFigure) != 0; }
bool recording(const Driver& d) { return (d.state.state_word & kStateRecording) != 0; }

// Consecutive repeated points go; the rest through the polyline slot.
void draw_polyline(Driver& d, std::span<Point> points) {
  const std::int32_t n = remove_duplicate_points(static_cast<std::int32_t>(points.size()), points);
  if (n > 0) d.state.slots.polyline(d, points.first(static_cast<std::size_t>(n)));
}

// One POLYBEZIER16 record of the cubic's control points, left-over points padded.
void write_native_bezier(Driver& d, std::span<const Point> points) {
  MetafileOutput* out = writable(d.context.output.get());
  const std::vector<Point> control = native_bezier_points(points);
  if (out == nullptr || control.empty()) return;
  std::vector<DevicePair> pairs(control.size());
  mf_round_points(control, pairs);
  const bool clipped = dd_emit_clip_rect(d);
  begin_emf(*out, emf::kPolyBezier16);
  const auto [low_x, high_x] =
      std::minmax_element(pairs.begin(), pairs.end(),
                          [](const DevicePair& a, const DevicePair& b) { return a.x < b.x; });
  const auto [low_y, high_y] =
      std::minmax_element(pairs.begin(), pairs.end(),
                          [](const DevicePair& a, const DevicePair& b) { return a.y < b.y; });
  for (std::int32_t v : {low_x->x, low_y->y, high_x->x, high_y->y}) put_i32(*out, v);
  put_u32(*out, static_cast<std::uint32_t>(pairs.size()));
  for (const DevicePair& p : pairs) {
    put_i16(*out, p.x);
    put_i16(*out, p.y);
  }
  finish_record(*out);
  if (clipped) dd_pop_level(d.context.levels, out);
}

void draw_bezier(Driver& d, std::vector<Point>& points, std::int32_t degree) {
  to_device(d, points);
  if (!in_figure(d)) d.state.slots.load_line(d);
  const auto n = static_cast<std::uint32_t>(points.size());
  if (degree <= 1 || n < 2) {
    draw_polyline(d, points);
    return;
  }
  constexpr std::int32_t kCubic = 3;
  const MetafileOutput* out = d.context.output.get();
  if (out != nullptr && is_emf(*out) && degree == kCubic && !in_figure(d) && !recording(d)) {
    write_native_bezier(d, points);
    return;
  }
  const BezierPieces pieces = bezier_pieces(n, degree);
  for (std::uint32_t i = 0; i < pieces.count(); ++i) {
    const auto control = bezier_piece(points, degree, i);
    std::array<Point, kBezierSamples> samples{};
    const std::uint32_t count = bezier_segment(degree, control, samples);
    d.state.slots.polyline(d, std::span(samples).first(count));
  }
}

void draw_poly_spline(Driver& d, std::vector<Point>& points) {
  to_device(d, points);
  d.state.slots.load_line(d);
  const auto n = static_cast<std::uint32_t>(points.size());
  for (std::uint32_t i = 0; i < poly_spline_piece_count(n); ++i) {
    std::array<Point, kSplinePieceRoom> samples{};
    const std::uint32_t count = poly_spline_piece(points, i, samples);
    draw_polyline(d, std::span(samples).first(count));
  }
}

// The rounded rectangle as one closed outline of its four quarter arcs.
void draw_round_rect(Driver& d, const std::vector<Point>& corners, double rx, double ry) {
  const auto arcs =
      rounded_rect_arcs(corners[0].x, corners[0].y, corners[1].x, corners[1].y, rx, ry);
  std::vector<Point> outline;
  std::vector<Point> piece(kArcCapacity);
  for (const VdcArc& a : arcs) {
    const ConicArc arc =
        arc_to_device(d.state.transform, false, a.centre, a.p, a.q, a.start, a.end);
    const std::uint32_t count = dd_flatten_ellipse(arc, kOpenArc, piece);
    outline.insert(outline.end(), piece.begin(), piece.begin() + count);
  }
  if (outline.empty()) return;
  outline.push_back(outline.front());
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  const std::int32_t n =
      remove_duplicate_points(static_cast<std::int32_t>(outline.size()), outline);
  d.state.slots.polygon(d, std::span(outline).first(static_cast<std::size_t>(n)));
}

void spline_element(Driver& d, const Element& e, bool rational) {
  auto r = e.reader();
  const std::int32_t order = r.integer();
  const std::int32_t n = r.integer();
  std::vector<Point> points;
  if (r.short_read || order < 1 || !read_points(r, n, points) || points.empty()) return;
  const std::size_t knots = points.size() + static_cast<std::size_t>(order);
  const std::size_t reals = knots + 2 + (rational ? points.size() : 0);
  if (reals > r.remaining() / sizeof(double)) return;
  std::vector<double> values(reals);
  for (double& v : values) v = r.real();
  if (r.short_read) return;
  to_device(d, points);
  d.state.slots.load_line(d);
  SplineCurve curve;
  curve.order = order;
  curve.points = points;
  curve.knots = std::span(values).first(knots);
  curve.t0 = values[knots];
  curve.t1 = values[knots + 1];
  if (rational) curve.weights = std::span(values).subspan(knots + 2);
  std::vector<Point> samples = spline_samples(curve);
  if (!samples.empty()) d.state.slots.polyline(d, samples);
}

}  // namespace

void dd_gdp(Driver& d, const Element& e) {
  Gdp gdp;
  if (!read_gdp(e, gdp)) return;
  switch (gdp.id) {
    case kGdpBezier:
    case kGdpSharpBezier: {
      std::int32_t degree = 0;
      if (!data_at(gdp.data, 0, degree) || degree > kMaxBezierDegree) return;
      draw_bezier(d, gdp.points, degree);
      return;
    }
    case kGdpPolySpline:
      draw_poly_spline(d, gdp.points);
      return;
    case kGdpRoundRect: {
      double rx = 0, ry = 0;
      if (gdp.points.size() < 2 || !data_at(gdp.data, 0, rx) || !data_at(gdp.data, sizeof rx, ry))
        return;
      draw_round_rect(d, gdp.points, rx, ry);
      return;
    }
    case kGdpBeginCellArray: {
      // nx, ny, precision, a, b, draw mode, transparency
      std::int32_t v[7] = {};
      if (gdp.points.size() < 3 || gdp.data.size() < sizeof v) return;
      std::memcpy(v, gdp.data.data(), sizeof v);
      dd_begin_cell_bracket(d, gdp.points.data(), {v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
      return;
    }
    case kGdpEndCellArray:
      dd_end_cell_bracket(d);
      return;
    default:
      return;
  }
}

void dd_nub(Driver& d, const Element& e) { spline_element(d, e, false); }
void dd_nurb(Driver& d, const Element& e) { spline_element(d, e, true); }

}  // namespace metaink::driver
