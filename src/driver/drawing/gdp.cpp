// The GDP handler (Bezier curves, the poly-spline, the rounded rectangle) and the non-uniform
// spline handlers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "driver/drawing/arcs.h"
#include "driver/drawing/boxes.h"
#include "driver/drawing/curves.h"
#include "driver/drawing/handlers.h"
#include "driver/drawing/line_ends.h"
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

// A cubic as the player's own curve: outside a figure one POLYBEZIER16 record, inside an EMF
// path a continuation of it (from the path's current point by a line to the curve's start when
// they differ). Left-over points are padded as the flattening pads them.
void write_native_bezier(Driver& d, std::span<const Point> points) {
  MetafileOutput* out = writable(d.context.output.get());
  const std::vector<Point> control = native_bezier_points(points);
  if (out == nullptr || control.empty()) return;
  dd_prepare_line_record(d);
  std::vector<DevicePair> pairs(control.size());
  mf_round_points(control, pairs);
  const bool clipped = dd_emit_clip_rect(d);
  if (d.context.path_open) {
    if (!d.context.path_has_point) {
      mf_moveto(out, pairs.front());
    } else if (!(d.context.path_point == pairs.front())) {
      mf_polylineto(out, std::span(pairs).first(1));
    }
    mf_polybezierto(out, std::span(pairs).subspan(1));
    d.context.path_has_point = true;
    d.context.path_point = pairs.back();
  } else {
    begin_emf(*out, emf::kPolyBezier16);
    put_bounds(*out, pairs);
    put_u32(*out, static_cast<std::uint32_t>(pairs.size()));
    put_pairs16(*out, pairs);
    finish_record(*out);
  }
  if (clipped) dd_pop_level(d.context.levels, out);
}

// A curve drawn as separate polylines keeps its line ends and caps at its own ends only: the
// pieces meet with round caps.
void draw_piece_of_curve(Driver& d, std::span<Point> points, std::uint32_t piece,
                         std::uint32_t pieces) {
  constexpr LineEndStyle kRoundCap = {.kind = kCapRound, .width_factor = 1, .length_factor = 1};
  const DeviceLine line = d.state.line;
  if (piece > 0) {
    d.state.line.start_cap = kRoundCap;
    d.state.line.start_end = {};
  }
  if (piece + 1 < pieces) {
    d.state.line.end_cap = kRoundCap;
    d.state.line.end_end = {};
  }
  draw_polyline(d, points);
  d.state.line = line;
}

bool pen_draws_line(const Driver& d) {
  if (d.state.line_nesting == LineNesting::kOutline) return dd_solid_pen_is_native(d, d.state.line);
  return dd_pen_is_native(d, d.state.line, d.state.line_nesting);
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
  const MetafileOutput* out = writable(d.context.output.get());
  // A collecting figure needs the curve's points.
  if (out != nullptr && is_emf(*out) && degree == kCubic && !recording(d) &&
      !d.context.figure_points && pen_draws_line(d)) {
    write_native_bezier(d, points);
    return;
  }
  const BezierPieces pieces = bezier_pieces(n, degree);
  for (std::uint32_t i = 0; i < pieces.count(); ++i) {
    const auto control = bezier_piece(points, degree, i);
    std::array<Point, kBezierSamples> samples{};
    const std::uint32_t count = bezier_segment(degree, control, samples);
    draw_piece_of_curve(d, std::span(samples).first(count), i, pieces.count());
  }
}

void draw_poly_spline(Driver& d, std::vector<Point>& points) {
  to_device(d, points);
  d.state.slots.load_line(d);
  const auto n = static_cast<std::uint32_t>(points.size());
  const std::uint32_t pieces = poly_spline_piece_count(n);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    std::array<Point, kSplinePieceRoom> samples{};
    const std::uint32_t count = poly_spline_piece(points, i, samples);
    draw_piece_of_curve(d, std::span(samples).first(count), i, pieces);
  }
}

// The rounded rectangle as a figure of its four quarter arcs: a figure of its own, or one more
// region of the figure or the recording already open. The figure closes the outline and fills
// it with the fill and edge bundles.
void draw_round_rect(Driver& d, const std::vector<Point>& corners, double rx, double ry) {
  const auto arcs =
      rounded_rect_arcs(corners[0].x, corners[0].y, corners[1].x, corners[1].y, rx, ry);
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  const bool own_figure = (d.state.state_word & (kStateFigure | kStateRecording)) == 0;
  if (own_figure) {
    dd_begin_figure(d);
  } else {
    dd_new_region(d);
  }
  std::vector<Point> piece(kArcCapacity);
  for (const VdcArc& a : arcs) {
    const ConicArc arc =
        arc_to_device(d.state.transform, false, a.centre, a.p, a.q, a.start, a.end);
    const std::uint32_t count = dd_flatten_ellipse(arc, kOpenArc, piece);
    if (count == 0) continue;
    d.state.slots.load_line(d);
    d.state.slots.polyline(d, std::span(piece).first(count));
  }
  if (own_figure) {
    dd_end_figure(d);
  } else {
    dd_new_region(d);
  }
}

// One RoundRect record: the box of the two corners, and the device size of the corner
// ellipses' diameters.
void draw_native_round_rect(Driver& d, std::vector<Point>& corners, double rx, double ry) {
  const double w = corners[1].x - corners[0].x, h = corners[1].y - corners[0].y;
  Point diameters[2] = {{.x = w - rx, .y = h - ry}, {.x = w + rx, .y = h + ry}};
  to_device(d, std::span<Point>(diameters));
  to_device(d, std::span(corners).first(2));
  DevicePair box[2];
  mf_round_points(std::span(corners).first(2), box);
  draw_box_shape(d, BoxShape::kRoundRect, {box[0].x, box[0].y, box[1].x, box[1].y},
                 round_nearest(std::fabs(diameters[1].x - diameters[0].x)),
                 round_nearest(std::fabs(diameters[1].y - diameters[0].y)));
}

void spline_element(Driver& d, const Element& e, bool rational) {
  auto r = e.reader();
  const std::int32_t order = r.integer();
  const std::int32_t n = r.integer();
  std::vector<Point> points;
  if (r.short_read || order < 1 || order > kMostSplineOrder || order > n) return;
  if (!read_points(r, n, points) || points.empty()) return;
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
      if (box_shape_is_native(d)) {
        draw_native_round_rect(d, gdp.points, rx, ry);
      } else {
        draw_round_rect(d, gdp.points, rx, ry);
      }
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
