// The layer's handlers of the 2-D graphical primitives.
//
// Each handler offers its element to the record-or-process check, maps its geometry through the
// transformation stack, applies the current-position rules it honours, and then re-sends the
// element on the output (in the output's forms) or hands it to the layer's own drawing when
// the driver lacks it or a fill, a warp or a figure capture forces emulation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/budget.h"
#include "binding/element_io.h"
#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/nurbs.h"
#include "emulation/geometry/work.h"

namespace metaink::emulation {
namespace {

// Byte layout of a point in a parameter record: two reals at offsets 0 and 8, a 16-bit flag at 16,
// then padding. Offsets of later fields are computed from these sizes, so they must match the
// record and not merely the C++ types.
constexpr std::size_t kPointBytes = 24;
constexpr std::size_t kVectorBytes = 16;
constexpr std::size_t kValueBytes = 8;
// Three reals take 24 bytes; the stride of 32 matches `PathPoint`, which also holds flags.
constexpr std::size_t kPoint3Bytes = 32;
// The direction that a full circle or ellipse starts and ends in.
constexpr ArcVector kFullTurn = {100, 0};
// The longest poly-Bezier segment the layer flattens.
constexpr std::int32_t kMaxBezierDegree = 5;
// `emu_gdp` assigns this very constant to the curves that carry no sharpness, which is why
// `poly_bezier` may compare with it exactly.
constexpr double kPlainSharpness = 1.0;
// A step angle wider than any sweep, so that flattening yields only the arc's ends.
constexpr double kEndsOnly = 8;
// Directions of the quarter arcs of a rounded rectangle.
constexpr double kCornerReach = 1000;

// GDP identifiers of the binding's own curves and streams.
enum GdpId : std::int32_t {
  // An identifier that `emu_gdp` finds in neither of its switches is passed on as a foreign GDP,
  // so a new entry here also needs its case there.
  kGdpPolyBezier = -1,
  kGdpSharpPolyBezier = -2,
  kGdpPolySpline = -3,
  kGdpRoundRectangle = -4,
  kGdpBeginCellArray = -5,
  kGdpEndCellArray = -6,
  kGdpInsertFile = -7,
};
// The fewest points, and below the fewest data bytes, that a cell array must bring. `emu_gdp` cuts
// subspans of exactly these sizes, so it tests both first.
constexpr std::size_t kCellCorners = 3;
constexpr std::size_t kCellDescriptionBytes = 28;

// The element's parameters, read with bounds: a field past the end reads as 0 and marks the
// element as short.
struct Fields {
  // A view into the element's parameters, not a copy: it must not outlive the element.
  std::span<const std::uint8_t> bytes;
  // Sticky: once set it stays set. A handler can therefore read all its fields in a row and test
  // the flag once, before it changes any state.
  bool short_record = false;

  // Compares by subtraction, since `at + n` could wrap around for a huge n. With 48 bytes, at = 40
  // and n = 16 give 16 <= 8, so the read is refused and the record marked short.
  bool has(std::size_t at, std::size_t n) {
    if (at <= bytes.size() && n <= bytes.size() - at) return true;
    short_record = true;
    return false;
  }
  double f64(std::size_t at) { return has(at, 8) ? binding::load<double>(&bytes[at]) : 0; }
  std::int32_t i32(std::size_t at) {
    return has(at, 4) ? binding::load<std::int32_t>(&bytes[at]) : 0;
  }
  std::uint32_t u32(std::size_t at) {
    return has(at, 4) ? binding::load<std::uint32_t>(&bytes[at]) : 0;
  }
  std::uint16_t u16(std::size_t at) {
    return has(at, 2) ? binding::load<std::uint16_t>(&bytes[at]) : 0;
  }
  // Sets the flag to a visible edge whatever the record holds at offset 16; `load_points` is the
  // reader that keeps recorded flags, which polygon sets need.
  Point point(std::size_t at) { return {f64(at), f64(at + 8), kEdgeVisible}; }
  ArcVector vector(std::size_t at) { return {f64(at), f64(at + 8)}; }
};

Fields fields_of(const EmuElement& e) { return Fields{e.parameters()}; }

// Loads n points from `at` into the element buffer; null after error 300 or when the record is
// too short.
Point* load_points(EmulationState& emu, Fields& f, std::size_t at, std::int64_t n) {
  // The sign is tested before the cast, which would turn a negative count into an enormous one.
  if (n < 0 || !f.has(at, static_cast<std::size_t>(n) * kPointBytes)) return nullptr;
  std::vector<Point>& list = emu.geometry.element_points;
  // One item more than asked for, so that an empty list still has storage: a GDP may have no
  // points, and its null `data()` would be taken for a failure.
  if (!geo_fit(emu, list, static_cast<std::size_t>(n) + 1)) return nullptr;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &f.bytes[at + static_cast<std::size_t>(i) * kPointBytes];
    list[static_cast<std::size_t>(i)] = {binding::load<double>(p), binding::load<double>(p + 8),
                                         binding::load<std::uint16_t>(p + 16)};
  }
  // The list is the shared element buffer, which callers map in place. It holds until the next
  // call of this function, so an element may load one list at a time.
  return list.data();
}

void transform(EmulationState& emu, Point* points, std::size_t n) {
  xf_transform_points(emu, points, n, XfPointKind::kPoint);
}
void transform(EmulationState& emu, Point& p) { transform(emu, &p, 1); }
void transform(EmulationState& emu, ArcVector& v) {
  // Directions are passed as vectors and not as points, because they are relative to a centre and
  // must not pick up the map's translation.
  xf_transform_points(emu, &v, 1, XfPointKind::kVector2);
}
// A radius: the length of the mapped direction (0, r), with r's sign.
double transform_radius(EmulationState& emu, double r) {
  // With scales 2 in x and 3 in y, r = -5 becomes (0, -15), whose length 15 gets the sign back:
  // -15. The sign must survive because it sets the turn of a centre arc.
  ArcVector v = {0, r};
  transform(emu, v);
  return std::copysign(std::hypot(v.dx, v.dy), r);
}

// The map in force has a rotation or shear in it, or mirrors.
bool turns(const EmulationState& emu) {
  Matrix4 m{};
  std::uint16_t kind = 0;
  // Without a map in force nothing turns. Otherwise the off-diagonal terms are compared exactly
  // with 0, so a mirroring along an axis, with diagonal (-1, 1), gives false: a rectangle stays
  // parallel to the axes and its two mapped corners still describe it.
  if (!xf_effective_matrix(emu.transforms, m, kind)) return false;
  return m[1] != 0 || m[4] != 0;
}
bool mirrors(const EmulationState& emu) {
  Matrix4 m{};
  std::uint16_t kind = 0;
  if (!xf_effective_matrix(emu.transforms, m, kind)) return false;
  // The sign of the determinant of the 2-D part: diagonal (-1, 1) gives -1 and mirrors, while (-1,
  // -1), a half turn, gives 1 and does not.
  return m[0] * m[5] - m[1] * m[4] < 0;
}

// The current point lives in the attribute state and so carries over from one element to the next.
// It is kept in mapped coordinates.
ExtensionState& position(EmulationState& emu) { return emu.attributes.extension; }
// With several bits at once this answers whether at least one of them is set; `forwarded` uses it
// that way.
bool has_mode(EmulationState& emu, std::uint16_t bit) {
  return (position(emu).current_mode & bit) != 0;
}
// Call this after the map, since the stored point is already mapped and would otherwise be mapped
// twice. The flag of p is left alone.
void start_at_current(EmulationState& emu, Point& p) {
  if (!has_mode(emu, kCurrentStartAt)) return;
  p.x = position(emu).current.x;
  p.y = position(emu).current.y;
}
// Expects a mapped point, as the next element's `start_at_current` will use it without mapping it
// again.
void keep_as_current(EmulationState& emu, const Point& p) {
  if (!has_mode(emu, kCurrentKeepLast)) return;
  position(emu).current.x = p.x;
  position(emu).current.y = p.y;
}

binding::Context* out(EmulationState& emu) { return &geo_output(emu); }

// Each item of a point list as the output takes it.
const CgiPoint* converted(EmulationState& emu, std::int32_t n, const Point* points) {
  // Null means that the list could not be converted; the callers then drop the element without
  // sending it.
  return geo_converted(emu, n, points);
}

// P takes the absolute radius but Q keeps the sign, so that a negative radius reverses the turn
// from P to Q. For c = (10, 10) and r = -5, P is (15, 10) and Q is (10, 5).
ArcGeometry circle_arc(const Point& c, double r, ArcVector start, ArcVector end) {
  ArcGeometry arc;
  arc.centre = c;
  arc.p = {c.x + std::fabs(r), c.y, kEdgeVisible};
  arc.q = {c.x, c.y + r, kEdgeVisible};
  arc.start = start;
  arc.end = end;
  return arc;
}

// The mapped centre of an arc with ends of conjugate diameters; moves the ends with the centre
// when the current point takes its place.
void transform_ellipse(EmulationState& emu, ArcGeometry& arc, bool start_at) {
  // Centre and ends are mapped as points and the directions as vectors; since a linear map keeps
  // conjugate diameters conjugate, the result still describes the mapped ellipse.
  Point points[3] = {arc.centre, arc.p, arc.q};
  transform(emu, points, 3);
  transform(emu, arc.start);
  transform(emu, arc.end);
  arc.centre = points[0];
  arc.p = points[1];
  arc.q = points[2];
  // Done after the map because the current point is a mapped one. Centre, P and Q move by the same
  // offset, which keeps the shape; the directions are relative to the centre and need no shift.
  if (start_at && has_mode(emu, kCurrentStartAt)) {
    const double dx = position(emu).current.x - arc.centre.x;
    const double dy = position(emu).current.y - arc.centre.y;
    for (Point* p : {&arc.centre, &arc.p, &arc.q}) {
      p->x += dx;
      p->y += dy;
    }
  }
}

// A centre arc of a circle (CIRCLE and the CIRCULAR ARC CENTRE pair): under a mirroring map the
// mapped conjugates carry the turn of the arc, so it is drawn as that elliptical arc.
struct CentreArc {
  ArcGeometry arc;
  // The mapped radius with its sign. It stays 0 for an elliptical result, so callers must look at
  // `elliptical` before they send it.
  double radius = 0;
  bool elliptical = false;
};

CentreArc centre_arc(EmulationState& emu, Point c, double r, ArcVector start, ArcVector end) {
  CentreArc a;
  // The arc is built in the client's coordinates and then mapped as a whole, so that P and Q come
  // out mirrored. A centre and a radius alone could not express that.
  if (mirrors(emu)) {
    a.arc = circle_arc(c, r, start, end);
    transform_ellipse(emu, a.arc, true);
    a.elliptical = true;
    return a;
  }
  transform(emu, c);
  // The centre must be final here: `circle_arc` places P and Q around it below.
  start_at_current(emu, c);
  transform(emu, start);
  transform(emu, end);
  a.radius = transform_radius(emu, r);
  a.arc = circle_arc(c, a.radius, start, end);
  return a;
}

CgiValue vdc(EmulationState& emu, double v) { return geo_vdc(emu, v); }

// Writes four values in the order start x, start y, end x, end y, which the arc calls of the
// binding take as one array.
void send_arc_vectors(EmulationState& emu, const ArcGeometry& arc, CgiValue v[4]) {
  v[0] = vdc(emu, arc.start.dx);
  v[1] = vdc(emu, arc.start.dy);
  v[2] = vdc(emu, arc.end.dx);
  v[3] = vdc(emu, arc.end.dy);
}

// Re-sends an elliptical arc (open or with its closure).
void send_elliptical_arc(EmulationState& emu, const ArcGeometry& arc, bool closed,
                         std::uint16_t closure) {
  // The closure counts for the closed form alone; the open form ignores the argument.
  const CgiPoint centre = geo_vdc_point(emu, arc.centre);
  const CgiPoint ends[2] = {geo_vdc_point(emu, arc.p), geo_vdc_point(emu, arc.q)};
  CgiValue v[4];
  send_arc_vectors(emu, arc, v);
  if (closed) {
    CEllipArcClose(out(emu), &centre, ends, v, closure);
  } else {
    CEllipArc(out(emu), &centre, ends, v);
  }
}

// The end point of an open arc.
Point arc_end(EmulationState& emu, const ArcGeometry& arc) {
  // A step of 8 radians exceeds a full turn of about 6.28, so the flattening produces just the
  // ends and the last point is the one wanted. It overwrites the shared arc buffer. An arc that
  // yields no points falls back to its centre.
  const std::int32_t n = geo_flatten_ellip_arc(emu, arc, kCloseOpen, kEndsOnly);
  return n > 0 ? emu.geometry.arc[static_cast<std::size_t>(n - 1)] : arc.centre;
}

// The plain-list primitives: POLYLINE, DISJOINT POLYLINE, POLYMARKER, POLYGON, POLYGON SET.
struct ListPrimitive {
  element::Code code;
  // The entry for `emu_must_emulate`. Polylines, polygons and polygon sets use `kOwnOutput`, as
  // for them only forcing counts.
  std::int32_t capability;
  // Whether the last point may become the current point: true for the polylines and markers, false
  // for the closed shapes, which have no end to continue from.
  bool keeps_last;
  // Where the mapped points go when the layer must draw the element itself.
  GeoEmitter route;
};

// Markers have no outline to emit, so the hook is tried first. With neither the hook nor a driver
// that has markers, nothing is drawn.
void polymarker_route(EmulationState& emu, std::int32_t n, Point* points) {
  if (emu.geometry.hooks.markers != nullptr) {
    emu.geometry.hooks.markers(emu, n, points);
  } else if (!emu_capability_missing(emu, static_cast<std::uint32_t>(geocap::kPolymarker))) {
    // Until the layer draws markers itself, a driver that has them draws them.
    geo_send_points(emu, element::kPolymarker, n, points);
  }
}

// A list that no map and no current-position rule moves, and that the driver draws itself,
// goes out as it stands in the record, without a copy of its own: the points are the ones that
// the general road would load and send. A polygon set's flags go out too, so it takes that road.
bool forwarded(EmulationState& emu, const Fields& f, std::int32_t n, const ListPrimitive& kind) {
  // The relative bit excludes the short way for every kind, although it changes polylines alone;
  // the general road then gives the other kinds the same points.
  if (kind.code == element::kPolygonSet || has_mode(emu, kCurrentStartAt | kCurrentRelative) ||
      xf_in_force(emu.transforms) || emu_must_emulate(emu, kind.capability))
    return false;
  // The current point must advance here too, or the element after a forwarded one would start at a
  // stale position. The caller has made sure that n is at least 1, so n - 1 is a valid index.
  if (kind.keeps_last) {
    const std::uint8_t* last = &f.bytes[static_cast<std::size_t>(n - 1) * kPointBytes];
    keep_as_current(emu, {binding::load<double>(last), binding::load<double>(last + 8), 0});
  }
  binding::send(out(emu), kind.code, binding::layer_points(n, f.bytes.data()));
  return true;
}

void list_primitive(EmulationState& emu, const EmuElement& e, const ListPrimitive& kind) {
  // A result of 0 ends the handler before anything is read, so such an element leaves the current
  // point untouched. The other handlers start in the same way.
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  // The record has no count of its own, so its size gives it; a remainder shorter than a point is
  // ignored. 50 bytes make 2 points.
  const auto n = static_cast<std::int32_t>(f.bytes.size() / kPointBytes);
  if (n == 0) return;
  if (forwarded(emu, f, n, kind)) return;
  Point* points = load_points(emu, f, 0, n);
  if (points == nullptr) return;
  const bool relative = kind.code == element::kPolyline && has_mode(emu, kCurrentRelative);
  if (relative) {
    // Offsets are mapped as vectors: the mapped point less the mapped origin.
    Point origin = {0, 0, kEdgeVisible};
    // With a scale of 2 and a shift of (10, 0), the origin maps to (10, 0) and an offset (3, 0) to
    // (16, 0); the difference (6, 0) is the scaled offset without the shift.
    transform(emu, origin);
    transform(emu, points, static_cast<std::size_t>(n));
    // Begins at 1, since the first point is a position and keeps the translation.
    for (std::int32_t i = 1; i < n; ++i) {
      points[i].x -= origin.x;
      points[i].y -= origin.y;
    }
  } else {
    transform(emu, points, static_cast<std::size_t>(n));
  }
  // Must come before the offsets are summed: the chain has to grow from the current point, not
  // from the recorded first point.
  start_at_current(emu, points[0]);
  // The first point now stands for the current point, so its recorded edge flag is replaced by one
  // that follows the edge visibility in force.
  if (kind.code == element::kPolygonSet && has_mode(emu, kCurrentStartAt))
    points[0].flag = emu.attributes.edge.visibility != 0 ? kEdgeVisible : kEdgeInvisible;
  // A running sum, in rising order because each step needs the absolute point before it: (5, 5),
  // (1, 0), (2, 3) become (5, 5), (6, 5), (8, 8).
  if (relative) {
    for (std::int32_t i = 1; i < n; ++i) {
      points[i].x += points[i - 1].x;
      points[i].y += points[i - 1].y;
    }
  }
  // Only after the summation is the last entry an absolute position; before it, a relative
  // polyline would store an offset.
  if (kind.keeps_last) keep_as_current(emu, points[n - 1]);
  // The current point is settled by now, so it advances alike whether the driver or the layer
  // draws the element.
  if (emu_must_emulate(emu, kind.capability)) {
    kind.route(emu, n, points);
  } else if (kind.code == element::kPolygonSet) {
    geo_send_flagged(emu, n, points);
  } else {
    geo_send_points(emu, kind.code, n, points);
  }
}

void draw_rectangle(EmulationState& emu, const Point& a, const Point& b) {
  // Exact equality of either coordinate means that the rectangle has no area. It is drawn as the
  // line between its corners, since a closed ring would fold back on itself.
  if (a.x != b.x && a.y != b.y) {
    // The first corner is repeated with the closing flag, so the ring is a complete subpath if it
    // ends up in a figure capture.
    Point ring[5] = {{a.x, a.y, kEdgeVisible},
                     {b.x, a.y, kEdgeVisible},
                     {b.x, b.y, kEdgeVisible},
                     {a.x, b.y, kEdgeVisible},
                     {a.x, a.y, kEdgeCloseVisible}};
    geo_closed_polygon_out(emu, 5, ring);
  } else {
    Point line[2] = {a, b};
    geo_polyline_out(emu, 2, line);
  }
}

// Rectangles under a turning map: the outline mapped point by point, then moved so that its
// first corner lies on the current point when that is asked.
void draw_turned_outline(EmulationState& emu, Point* ring, std::int32_t n) {
  // Expects the ring in the client's coordinates. A caller that has mapped its corners already
  // must use `draw_rectangle` instead.
  transform(emu, ring, static_cast<std::size_t>(n));
  // The whole outline shifts by one offset. Replacing just the first corner, as `start_at_current`
  // does, would distort the shape.
  if (has_mode(emu, kCurrentStartAt)) {
    const double dx = position(emu).current.x - ring[0].x;
    const double dy = position(emu).current.y - ring[0].y;
    for (std::int32_t i = 0; i < n; ++i) {
      ring[i].x += dx;
      ring[i].y += dy;
    }
  }
  // Two points are a rectangle without area, which is a line and has nothing to fill.
  if (n == 2) {
    geo_polyline_out(emu, 2, ring);
  } else {
    geo_closed_polygon_out(emu, n, ring);
  }
}

// The rounded rectangle's four quarter arcs, clockwise from the top right corner.
void round_rectangle_arcs(double xmin, double ymin, double xmax, double ymax, double a, double b,
                          ArcGeometry arcs[4]) {
  const auto spec = [](double cx, double cy, Point p, Point q, ArcVector s, ArcVector e) {
    ArcGeometry arc;
    arc.centre = {cx, cy, kEdgeVisible};
    arc.p = p;
    arc.q = q;
    arc.start = s;
    arc.end = e;
    return arc;
  };
  // Length of the direction vectors of the arcs; what matters in them is the direction from the
  // corner's centre.
  constexpr double r = kCornerReach;
  // The order and the sense of the arcs matter: each begins on the side where the previous one
  // ended, so the figure joins them by the straight sides. For corners (0, 0) and (10, 6) with a =
  // 2 and b = 1, the first runs from (8, 6) to (10, 5) and the second from (10, 1) to (8, 0).
  arcs[0] = spec(xmax - a, ymax - b, {xmax - a, ymax, 1}, {xmax, ymax - b, 1}, {0, r}, {r, 0});
  arcs[1] = spec(xmax - a, ymin + b, {xmax, ymin + b, 1}, {xmax - a, ymin, 1}, {r, 0}, {0, -r});
  arcs[2] = spec(xmin + a, ymin + b, {xmin + a, ymin, 1}, {xmin, ymin + b, 1}, {0, -r}, {-r, 0});
  arcs[3] = spec(xmin + a, ymax - b, {xmin, ymax - b, 1}, {xmin + a, ymax, 1}, {-r, 0}, {0, r});
}

void round_rectangle(EmulationState& emu, Fields& f, const Point* corners, std::size_t data) {
  Point c[2] = {corners[0], corners[1]};
  double rx = f.f64(data), ry = f.f64(data + kValueBytes);
  if (f.short_record) return;
  // Decides the coordinates of the rest: under a turning map the corners stay the client's and the
  // finished outline is mapped; otherwise the corners are mapped at once, as the outline stays
  // parallel to the axes.
  const bool turned = turns(emu);
  if (!turned) {
    transform(emu, c, 2);
    start_at_current(emu, c[0]);
  }
  // Caps a positive radius at half the side, so that arcs at opposite ends of a side can meet but
  // not overlap: a side of 10 turns a radius of 8 into 5.
  rx = std::min(rx, std::fabs(c[0].x - c[1].x) / 2);
  ry = std::min(ry, std::fabs(c[0].y - c[1].y) / 2);
  if (!turned && !emu_must_emulate(emu, geocap::kRoundRectangle)) {
    const CgiPoint corners_out[2] = {geo_vdc_point(emu, c[0]), geo_vdc_point(emu, c[1])};
    const CgiValue radii[2] = {vdc(emu, rx), vdc(emu, ry)};
    C_RoundRect(out(emu), corners_out, radii);
    return;
  }
  const double a = std::fabs(rx), b = std::fabs(ry);
  // Also reached by a rectangle without width or height, because the cap above has brought its
  // radius down to 0.
  if (a == 0 || b == 0) {
    // Without a corner radius the shape is the plain rectangle.
    if (!turned) return draw_rectangle(emu, c[0], c[1]);
    Point ring[5] = {{c[0].x, c[0].y, 1},
                     {c[1].x, c[0].y, 1},
                     {c[1].x, c[1].y, 1},
                     {c[0].x, c[1].y, 1},
                     {c[0].x, c[0].y, kEdgeCloseVisible}};
    // The ring is still in the client's coordinates here, which is what this function expects.
    return draw_turned_outline(emu, ring, 5);
  }
  ArcGeometry arcs[4];
  round_rectangle_arcs(std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                       std::max(c[0].y, c[1].y), a, b, arcs);
  if (turned)
    for (ArcGeometry& arc : arcs) transform_ellipse(emu, arc, false);
  // The four open arcs need a common figure to become one closed outline that can be filled;
  // `geo_arc_out` by itself would leave four separate curves.
  const FigureRoute route = geo_begin_own_figure(emu);
  for (const ArcGeometry& arc : arcs) geo_arc_out(emu, arc, kCloseOpen);
  if (route != FigureRoute::kNone) {
    geo_end_own_figure(emu, route);
  } else {
    // A figure was open already and belongs to somebody else, so it must not be ended here.
    // Closing the subpath keeps the rectangle apart from outlines that follow in the same figure.
    fig_close_subpath(emu);
  }
}

void poly_bezier(EmulationState& emu, Point* points, std::int32_t degree, std::int32_t n,
                 double sharpness) {
  transform(emu, points, static_cast<std::size_t>(n));
  // A GDP may carry no points, and then there is neither a first nor a last one to use.
  if (n > 0) {
    start_at_current(emu, points[0]);
    keep_as_current(emu, points[n - 1]);
  }
  // The layer's own flattening takes no sharpness, so both kinds of curve are drawn alike here.
  if (emu_must_emulate(emu, geocap::kPolyBezier)) {
    geo_poly_bezier_out(emu, points, degree, n);
    return;
  }
  const CgiPoint* list = converted(emu, n, points);
  if (list == nullptr) return;
  if (sharpness == kPlainSharpness) {
    C_PolyBezier(out(emu), n, list, degree);
  } else {
    C_SharpPolyBezier(out(emu), n, list, degree, binding::real_value(*out(emu), sharpness));
  }
}

void insert_file(EmulationState& emu, Fields& f, std::size_t at, std::size_t data,
                 std::uint32_t length) {
  // The layer has no drawing of its own for an inserted file: when the driver cannot take it, the
  // element is dropped.
  if (emu_must_emulate(emu, geocap::kInsertFile)) return;
  const Point a = f.point(at), b = f.point(at + kPointBytes);
  constexpr std::size_t kNameAt = 8;
  const auto type = static_cast<std::uint16_t>(f.u16(data));
  // The length is a signed 16-bit value in the record: read as unsigned and cast back, 65535 is -1
  // and is refused below.
  const auto name_length = static_cast<std::int16_t>(f.u16(data + 4));
  // The name has to fit twice, into the declared data and into the record itself. With a data
  // length of 20, the 8 bytes before the name leave room for 12.
  if (name_length < 0 || kNameAt + static_cast<std::size_t>(name_length) > length ||
      !f.has(data + kNameAt, static_cast<std::size_t>(name_length)))
    return;
  std::string name;
  // Building the string may run out of memory; the exception is turned into the layer's error here
  // and does not leave the handler.
  try {
    name = emu_convert_string(emu, f.bytes.subspan(data + kNameAt, name_length), 0);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  const CgiPoint corners[2] = {geo_vdc_point(emu, a), geo_vdc_point(emu, b)};
  C_InsertFile(out(emu), corners, type, name.c_str());
}

}  // namespace

void emu_polyline(EmulationState& emu, const EmuElement& e) {
  list_primitive(emu, e, {element::kPolyline, geocap::kOwnOutput, true, geo_polyline_out});
}
void emu_disjoint_polyline(EmulationState& emu, const EmuElement& e) {
  list_primitive(
      emu, e,
      {element::kDisjointPolyline, geocap::kDisjointPolyline, true, geo_disjoint_polyline_out});
}
void emu_polymarker(EmulationState& emu, const EmuElement& e) {
  list_primitive(emu, e, {element::kPolymarker, geocap::kPolymarker, true, polymarker_route});
}
void emu_polygon(EmulationState& emu, const EmuElement& e) {
  list_primitive(emu, e, {element::kPolygon, geocap::kOwnOutput, false, geo_closed_polygon_out});
}
void emu_polygon_set(EmulationState& emu, const EmuElement& e) {
  list_primitive(emu, e, {element::kPolygonSet, geocap::kOwnOutput, false, geo_polygon_out});
}

void emu_rectangle(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  Point c[2] = {f.point(0), f.point(kPointBytes)};
  if (f.short_record) return;
  // Under a turning map the sides are no longer parallel to the axes, and two corners cannot
  // describe the result. It is therefore drawn as a polygon, even for a driver that has
  // rectangles.
  if (turns(emu)) {
    if (c[0].x != c[1].x && c[0].y != c[1].y) {
      Point ring[5] = {{c[0].x, c[0].y, 1},
                       {c[1].x, c[0].y, 1},
                       {c[1].x, c[1].y, 1},
                       {c[0].x, c[1].y, 1},
                       {c[0].x, c[0].y, kEdgeCloseVisible}};
      draw_turned_outline(emu, ring, 5);
    } else {
      draw_turned_outline(emu, c, 2);
    }
    return;
  }
  transform(emu, c, 2);
  start_at_current(emu, c[0]);
  if (emu_must_emulate(emu, geocap::kRectangle)) {
    draw_rectangle(emu, c[0], c[1]);
  } else {
    geo_send_points(emu, element::kRectangle, 2, c);
  }
}

void emu_circle(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  const Point c = f.point(0);
  const double r = f.f64(kPointBytes);
  if (f.short_record) return;
  // Equal start and end directions stand for the full turn.
  const CentreArc a = centre_arc(emu, c, r, kFullTurn, kFullTurn);
  if (emu_must_emulate(emu, geocap::kCircle)) {
    geo_arc_out(emu, a.arc, kCloseChord);
  } else if (a.elliptical) {
    // Under a mirroring map the radius was not computed, so the circle is sent as an ellipse with
    // its mapped conjugate ends.
    const CgiPoint centre = geo_vdc_point(emu, a.arc.centre);
    const CgiPoint ends[2] = {geo_vdc_point(emu, a.arc.p), geo_vdc_point(emu, a.arc.q)};
    CEllip(out(emu), &centre, ends);
  } else {
    const CgiPoint centre = geo_vdc_point(emu, a.arc.centre);
    // A full circle has no visible turn, so the sign of the radius is dropped here; the arcs keep
    // it.
    CCirc(out(emu), &centre, vdc(emu, std::fabs(a.radius)));
  }
}

namespace {

void three_point_arc(EmulationState& emu, const EmuElement& e, bool closed) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  Point p[3] = {f.point(0), f.point(kPointBytes), f.point(2 * kPointBytes)};
  // An open arc has no closure field, so reading one would mark a complete record as short.
  const std::uint16_t closure = closed ? f.u16(3 * kPointBytes) : kCloseOpen;
  if (f.short_record) return;
  transform(emu, p, 3);
  start_at_current(emu, p[0]);
  // A closed arc returns to where it started and so leaves the current point as it was.
  if (!closed) keep_as_current(emu, p[2]);
  const std::int32_t capability =
      closed ? geocap::kCircularArc3PointClose : geocap::kCircularArc3Point;
  if (emu_must_emulate(emu, capability)) {
    // Draws at once, with step 0 for a step chosen by the device resolution. The returned count is
    // of no use here.
    geo_arc3pt_points(emu, p, closure, true, 0);
    return;
  }
  const CgiPoint* list = converted(emu, 3, p);
  if (list == nullptr) return;
  if (closed) {
    CCircArc3PtClose(out(emu), list, closure);
  } else {
    CCircArc3Pt(out(emu), list);
  }
}

void centre_circular_arc(EmulationState& emu, const EmuElement& e, bool closed) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  // Offsets follow from the sizes: centre at 0, start direction at 24, end direction at 40, radius
  // at 56 and, in the closed form, the closure at 64.
  constexpr std::size_t kStart = kPointBytes, kEnd = kStart + kVectorBytes;
  constexpr std::size_t kRadius = kEnd + kVectorBytes, kClose = kRadius + kValueBytes;
  const Point c = f.point(0);
  const ArcVector start = f.vector(kStart), end = f.vector(kEnd);
  const double r = f.f64(kRadius);
  const std::uint16_t closure = closed ? f.u16(kClose) : kCloseOpen;
  if (f.short_record) return;
  const CentreArc a = centre_arc(emu, c, r, start, end);
  if (!closed && has_mode(emu, kCurrentKeepLast)) {
    position(emu).current.x = a.arc.centre.x + a.arc.end.dx;
    position(emu).current.y = a.arc.centre.y + a.arc.end.dy;
  }
  const std::int32_t capability =
      closed ? geocap::kCircularArcCentreClose : geocap::kCircularArcCentre;
  if (emu_must_emulate(emu, capability)) {
    geo_arc_out(emu, a.arc, closure);
  } else if (a.elliptical) {
    send_elliptical_arc(emu, a.arc, closed, closure);
  } else {
    const CgiPoint centre = geo_vdc_point(emu, a.arc.centre);
    CgiValue v[4];
    send_arc_vectors(emu, a.arc, v);
    if (closed) {
      // The radius goes out with its sign, unlike that of a circle, because the sign reverses the
      // turn of the arc.
      CCircArcCtrClose(out(emu), &centre, v, vdc(emu, a.radius), closure);
    } else {
      CCircArcCtr(out(emu), &centre, v, vdc(emu, a.radius));
    }
  }
}

enum class EllipseKind { kFull, kArc, kArcClose };

void ellipse_element(EmulationState& emu, const EmuElement& e, EllipseKind kind) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  // Three points take 72 bytes, so the directions start at 72 and 88 and the closure, where there
  // is one, lies at 104.
  constexpr std::size_t kVectors = 3 * kPointBytes, kClose = kVectors + 2 * kVectorBytes;
  ArcGeometry arc;
  arc.centre = f.point(0);
  arc.p = f.point(kPointBytes);
  arc.q = f.point(2 * kPointBytes);
  // A full ellipse has no directions in its record; reading them would mark it as short, so the
  // fixed full turn takes their place.
  arc.start = kind == EllipseKind::kFull ? kFullTurn : f.vector(kVectors);
  arc.end = kind == EllipseKind::kFull ? kFullTurn : f.vector(kVectors + kVectorBytes);
  const std::uint16_t closure = kind == EllipseKind::kArcClose ? f.u16(kClose) : kCloseOpen;
  if (f.short_record) return;
  // The closed arc alone does not move to the current point.
  transform_ellipse(emu, arc, kind != EllipseKind::kArcClose);
  // Read from the mapped and moved arc, so the stored end is where the drawn arc really stops.
  // This runs before the drawing, as it reuses the arc buffer.
  if (kind == EllipseKind::kArc && has_mode(emu, kCurrentKeepLast)) {
    const Point end = arc_end(emu, arc);
    position(emu).current.x = end.x;
    position(emu).current.y = end.y;
  }
  const std::int32_t capability = kind == EllipseKind::kFull  ? geocap::kEllipse
                                  : kind == EllipseKind::kArc ? geocap::kEllipticalArc
                                                              : geocap::kEllipticalArcClose;
  if (emu_must_emulate(emu, capability)) {
    // A full ellipse is drawn with a chord closure: its ends coincide, so the chord has no length,
    // yet the outline counts as closed. A pie closure would add lines to the centre.
    geo_arc_out(emu, arc, kind == EllipseKind::kFull ? kCloseChord : closure);
  } else if (kind == EllipseKind::kFull) {
    const CgiPoint centre = geo_vdc_point(emu, arc.centre);
    const CgiPoint ends[2] = {geo_vdc_point(emu, arc.p), geo_vdc_point(emu, arc.q)};
    CEllip(out(emu), &centre, ends);
  } else {
    send_elliptical_arc(emu, arc, kind == EllipseKind::kArcClose, closure);
  }
}

}  // namespace

void emu_circ_arc_3pt(EmulationState& emu, const EmuElement& e) { three_point_arc(emu, e, false); }
void emu_circ_arc_3pt_close(EmulationState& emu, const EmuElement& e) {
  three_point_arc(emu, e, true);
}
void emu_circ_arc_ctr(EmulationState& emu, const EmuElement& e) {
  centre_circular_arc(emu, e, false);
}
void emu_circ_arc_ctr_close(EmulationState& emu, const EmuElement& e) {
  centre_circular_arc(emu, e, true);
}
void emu_ellipse(EmulationState& emu, const EmuElement& e) {
  ellipse_element(emu, e, EllipseKind::kFull);
}
void emu_ellip_arc(EmulationState& emu, const EmuElement& e) {
  ellipse_element(emu, e, EllipseKind::kArc);
}
void emu_ellip_arc_close(EmulationState& emu, const EmuElement& e) {
  ellipse_element(emu, e, EllipseKind::kArcClose);
}

void emu_ellip_arc_3pt(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  Point p[3] = {f.point(0), f.point(kPointBytes), f.point(2 * kPointBytes)};
  constexpr std::size_t kValues = 3 * kPointBytes;
  double v[4];
  // These four reals are the coefficients of the linear map, not positions, and have an order of
  // their own.
  for (std::size_t i = 0; i < 4; ++i) v[i] = f.f64(kValues + i * kValueBytes);
  if (f.short_record) return;
  transform(emu, p, 3);
  start_at_current(emu, p[0]);
  keep_as_current(emu, p[2]);
  // The map's columns (e0, e3) and (e2, e1) are directions.
  ArcVector first = {v[0], v[3]}, second = {v[2], v[1]};
  transform(emu, first);
  transform(emu, second);
  // Puts the mapped columns back into the record's order. With scales 2 and 3, the values (1, 1,
  // 0, 0) form the columns (1, 0) and (0, 1), which map to (2, 0) and (0, 3), so the result is (2,
  // 3, 0, 0).
  const double mapped[4] = {first.dx, second.dy, second.dx, first.dy};
  if (emu_must_emulate(emu, geocap::kEllipticalArc3Point)) {
    geo_ellip_arc_3pt_out(emu, p, mapped);
    return;
  }
  const CgiPoint* list = converted(emu, 3, p);
  if (list == nullptr) return;
  const CgiValue values[4] = {vdc(emu, mapped[0]), vdc(emu, mapped[1]), vdc(emu, mapped[2]),
                              vdc(emu, mapped[3])};
  C_EllipArc3Pt(out(emu), list, values);
}

void emu_gdp(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreWithPatch) == 0) return;
  Fields f = fields_of(e);
  constexpr std::size_t kPointsAt = 8;
  const std::int32_t id = f.i32(0);
  const std::int32_t n = f.i32(4);
  if (f.short_record || n < 0) return;
  // The data length comes after the points, so its place depends on n: for n = 2 it is at 56 and
  // the data begin at 60.
  const std::size_t length_at = kPointsAt + static_cast<std::size_t>(n) * kPointBytes;
  const std::uint32_t length = f.u32(length_at);
  const std::size_t data = length_at + 4;
  // From here on, any offset below `length` within the data can be read without a further test.
  if (f.short_record || !f.has(data, length)) return;
  // The first switch takes the streams that read the record directly and returns for each, so the
  // shared point buffer is not filled for them.
  switch (id) {
    case kGdpInsertFile:
      if (n >= 2) insert_file(emu, f, kPointsAt, data, length);
      return;
    case kGdpEndCellArray:
      // While a pattern is being defined, the end of a cell array is ignored altogether: neither
      // the layer nor the driver hears of it.
      if (geo_mode(emu, kModePatternDefinition)) return;
      emu_end_cell_array(emu);
      if (!emu_must_emulate(emu, geocap::kEndCellArray)) C_EndCellArray(out(emu));
      return;
    case kGdpBeginCellArray:
      if (n < static_cast<std::int32_t>(kCellCorners) || length < kCellDescriptionBytes) return;
      emu_begin_cell_array(emu, f.bytes.subspan(kPointsAt, kCellCorners * kPointBytes),
                           f.bytes.subspan(data, kCellDescriptionBytes));
      return;
    default:
      break;
  }
  Point* points = load_points(emu, f, kPointsAt, n);
  if (points == nullptr) return;
  switch (id) {
    case kGdpRoundRectangle:
      // Needs two corners and two radii; shorter input is dropped without an error.
      if (n >= 2 && length >= 2 * kValueBytes) round_rectangle(emu, f, points, data);
      return;
    case kGdpPolySpline: {
      transform(emu, points, static_cast<std::size_t>(n));
      if (emu_must_emulate(emu, geocap::kPolySpline)) return geo_flatten_polyspline(emu, points, n);
      const CgiPoint* list = converted(emu, n, points);
      if (list != nullptr) C_PolySpline(out(emu), n, list);
      return;
    }
    case kGdpPolyBezier:
    case kGdpSharpPolyBezier: {
      // The degree takes 4 bytes, but the sharpness begins at offset 8 of the data, as a real
      // aligned to its size.
      const std::int32_t degree = f.i32(data);
      const double sharpness = id == kGdpSharpPolyBezier ? f.f64(data + 8) : kPlainSharpness;
      // The limit on the degree holds for the driver's curves as well, since it is tested before
      // the choice of road.
      if (f.short_record || degree > kMaxBezierDegree) return;
      poly_bezier(emu, points, degree, n, sharpness);
      return;
    }
    default: {
      // The layer cannot know the shape behind a foreign identifier, so without a driver to draw
      // it the element is skipped.
      if (emu_must_emulate(emu, geocap::kGdp)) return;
      transform(emu, points, static_cast<std::size_t>(n));
      const CgiPoint* list = converted(emu, n, points);
      if (list == nullptr) return;
      std::vector<std::uint8_t> copy;
      if (!geo_fit(emu, copy, length)) return;
      // Without data the index may be one past the end of the record, so the copy is skipped.
      if (length > 0) std::memcpy(copy.data(), &f.bytes[data], length);
      // The length is capped at 65535: a longer record is sent with its first 65535 bytes counted.
      CGDP(out(emu), id, n, list, static_cast<std::int32_t>(std::min<std::uint32_t>(length, 65535)),
           copy.data());
      return;
    }
  }
}

namespace {

// The spline's fields: order, count, points, knots and limits (and weights).
struct Spline {
  std::int32_t order = 0;
  std::int32_t n = 0;
  // Points into the shared element buffer, unlike the vectors below, so the spline must be used up
  // before another element loads its points.
  Point* points = nullptr;
  // Holds n + order values in the order of the record; `sample_nub` relies on that size for its
  // indices.
  std::vector<double> knots;
  double t0 = 0, t1 = 0;
  // Stays empty for a curve that is not rational.
  std::vector<double> weights;
};

bool read_spline(EmulationState& emu, const EmuElement& e, bool rational, Spline& s) {
  Fields f = fields_of(e);
  s.order = f.i32(0);
  s.n = f.i32(4);
  // Order and count are tested before offsets are derived from them, since negative values would
  // become huge sizes.
  if (f.short_record || s.order < 1 || s.order > kMostSplineOrder || s.n < 1) return false;
  // The parts follow each other without gaps. For order 4 and 4 points, the 8 knots begin at 104,
  // the limits at 168 and the weights at 184; the record ends at 184, or at 216 with weights.
  const std::size_t knots_at = 8 + static_cast<std::size_t>(s.n) * kPointBytes;
  const std::size_t knot_count = static_cast<std::size_t>(s.n) + static_cast<std::size_t>(s.order);
  const std::size_t limits_at = knots_at + knot_count * kValueBytes;
  const std::size_t weights_at = limits_at + 2 * kValueBytes;
  const std::size_t end = weights_at + (rational ? static_cast<std::size_t>(s.n) * kValueBytes : 0);
  // One test covers the whole layout, so the reads below cannot come up short.
  if (!f.has(0, end)) return false;
  s.points = load_points(emu, f, 8, s.n);
  if (s.points == nullptr) return false;
  if (!geo_fit(emu, s.knots, knot_count)) return false;
  for (std::size_t i = 0; i < knot_count; ++i) s.knots[i] = f.f64(knots_at + i * kValueBytes);
  s.t0 = f.f64(limits_at);
  s.t1 = f.f64(limits_at + kValueBytes);
  if (rational) {
    if (!geo_fit(emu, s.weights, static_cast<std::size_t>(s.n))) return false;
    for (std::size_t i = 0; i < s.weights.size(); ++i)
      s.weights[i] = f.f64(weights_at + i * kValueBytes);
  }
  // Only the control points are mapped; knots, limits and weights belong to the parameter and do
  // not change with the map.
  transform(emu, s.points, static_cast<std::size_t>(s.n));
  return true;
}

// Reals of the output's real form.
std::vector<CgiValue> reals_of(EmulationState& emu, const std::vector<double>& values) {
  std::vector<CgiValue> v(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) v[i] = binding::real_value(*out(emu), values[i]);
  return v;
}

// 100 samples of the B-spline by the Cox-de Boor recursion, from t0 to t1. Only the basis values
// from k - 1 below the first interval that holds t to the last can be non-zero, so the
// recursion runs over those alone (the others stay 0, as the whole recursion leaves them): over
// knots that never fall t lies in one interval at most, and a sample costs k^2 whatever n is.
// Knots that fall may put t in intervals far apart; a curve whose recursion would then pass the
// element's budget is not drawn.
void sample_nub(EmulationState& emu, const Spline& s) {
  constexpr std::int32_t kSamples = kNurbsSamples;
  const auto k = static_cast<std::size_t>(s.order), n = static_cast<std::size_t>(s.n);
  std::vector<double> basis;
  std::vector<Point> samples;
  if (!geo_fit(emu, basis, n + k) || !geo_fit(emu, samples, kSamples)) return;
  std::fill(basis.begin(), basis.end(), 0.0);
  const std::vector<double>& knot = s.knots;
  // The first and the last sample lie on the limits, so there is one interval fewer than samples.
  const double step = (s.t1 - s.t0) / (kSamples - 1);
  const double last = knot[n + k - 1];
  // What knots that never fall cost, k^2 a sample, is always allowed.
  const std::int64_t allowed =
      std::max(kPiecesOfOneElement, static_cast<std::int64_t>(kSamples * k * k));
  std::int64_t work = 0;
  double t = s.t0;
  for (std::int32_t j = 0; j < kSamples; ++j, t += step) {
    // Repeated addition may overshoot the end by a rounding error; the clamp keeps the samples
    // within the limits.
    t = std::min(t, s.t1);
    // Starts with first above top, the mark for a t that lies in no interval; the window of basis
    // values then stays empty.
    std::size_t first = n + k, top = 0;
    for (std::size_t i = 1; i <= n + k - 1; ++i) {
      // Half-open, so a t on a knot belongs to the interval that begins there, and two equal knots
      // make an interval that holds nothing. The last knot thus lies in none.
      if (knot[i - 1] <= t && t < knot[i]) {
        basis[i - 1] = 1;
        first = std::min(first, i);
        top = i;
      }
    }
    // The entries [low, high) that the recursion may make non-zero.
    std::size_t low = 0, high = 0;
    if (first <= top) {
      // The index i counts from 1 and the array from 0: for k = 4 and t in interval 5, low is 1
      // and high is 5, which are the four entries 1 to 4.
      low = first >= k ? first - k : 0;
      high = top;
    }
    work += static_cast<std::int64_t>((high - low) * k);
    // Tested before the recursion of this sample runs. Nothing has been sent yet, so the curve is
    // left out as a whole.
    if (work > allowed) return;
    for (std::size_t order = 2; order <= k; ++order) {
      // The row is updated in place, so i must rise: entry i - 1 is overwritten while entry i
      // still holds its value of the order below. The second bound keeps `knot[i + order - 1]`
      // within the n + k knots.
      for (std::size_t i = low + 1; i <= std::min(high, n + k - order); ++i) {
        double u = 0, w = 0;
        // A zero entry is skipped, not just to save work: with repeated knots its divisor can be
        // 0, and the term counts as 0 by convention.
        if (basis[i - 1] != 0)
          u = (t - knot[i - 1]) * basis[i - 1] / (knot[i + order - 2] - knot[i - 1]);
        if (basis[i] != 0)
          w = (knot[i + order - 1] - t) * basis[i] / (knot[i + order - 1] - knot[i]);
        basis[i - 1] = u + w;
      }
    }
    // At the last knot the half-open intervals leave every basis value at 0, which would put the
    // sample at the origin. Setting the last one makes the curve end at the last control point.
    if (t == last) basis[n - 1] = 1;
    double x = 0, y = 0;
    for (std::size_t i = low; i < std::min(high, n); ++i) {
      x += basis[i] * s.points[i].x;
      y += basis[i] * s.points[i].y;
    }
    // When the window is empty or stops short of the last point, the loop above has not added it,
    // so it is added here. The two conditions exclude each other, so it is not counted twice.
    if (t == last && (n - 1 < low || n - 1 >= high)) {
      x += s.points[n - 1].x;
      y += s.points[n - 1].y;
    }
    samples[static_cast<std::size_t>(j)] = {x, y, kEdgeVisible};
    // Clears only what this sample may have changed, which keeps the cost of a sample's reset
    // independent of n; the last entry may lie outside the window and is reset separately.
    std::fill(basis.begin() + static_cast<std::ptrdiff_t>(low),
              basis.begin() + static_cast<std::ptrdiff_t>(high), 0.0);
    basis[n - 1] = 0;
  }
  geo_polyline_out(emu, kSamples, samples.data());
}

void spline_element(EmulationState& emu, const EmuElement& e, bool rational) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Spline s;
  // The whole element runs under one handler, since reading, sampling and `reals_of` all use
  // vectors that may throw for want of memory.
  try {
    if (!read_spline(emu, e, rational, s)) return;
    const std::int32_t capability =
        rational ? geocap::kNonUniformRationalBSpline : geocap::kNonUniformBSpline;
    if (emu_must_emulate(emu, capability)) {
      if (!rational) return sample_nub(emu, s);
      nurbs_eval_curve(emu, s.order, s.n, s.knots, s.weights, s.points, s.t0, s.t1);
      return;
    }
    const CgiPoint* list = converted(emu, s.n, s.points);
    if (list == nullptr) return;
    // Named vectors, because the call below takes pointers into them and they have to live until
    // it returns.
    const std::vector<CgiValue> knots = reals_of(emu, s.knots);
    const CgiValue t0 = binding::real_value(*out(emu), s.t0);
    const CgiValue t1 = binding::real_value(*out(emu), s.t1);
    if (rational) {
      const std::vector<CgiValue> weights = reals_of(emu, s.weights);
      CNURB(out(emu), s.order, s.n, list, knots.data(), t0, t1, weights.data());
    } else {
      CNUB(out(emu), s.order, s.n, list, knots.data(), t0, t1);
    }
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}

}  // namespace

void emu_nub(EmulationState& emu, const EmuElement& e) { spline_element(emu, e, false); }
void emu_nurb(EmulationState& emu, const EmuElement& e) { spline_element(emu, e, true); }

void emu_marker3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const std::span<const std::uint8_t> bytes = e.parameters();
  const std::size_t n = bytes.size() / kPoint3Bytes;
  if (n == 0) return;
  // A driver may have markers and still not take 3-D ones, so both conditions are needed to send
  // them.
  if (emu_must_emulate(emu, geocap::kPolymarker) || !emu.core.pass_3d) {
    // Drawn by the layer from the client's positions, which its marker nodes compose with the
    // transformation stack.
    std::vector<PathPoint> at;
    if (!geo_fit(emu, at, n)) return;
    for (std::size_t i = 0; i < n; ++i) at[i] = v3d_point_at(bytes, i * kPoint3Bytes);
    geo_marker3d_out(emu, static_cast<std::int32_t>(n), at.data());
    return;
  }
  std::vector<CgiPoint3> list;
  std::vector<double> xyz;
  if (!geo_fit(emu, list, n) || !geo_fit(emu, xyz, 3 * n)) return;
  // Takes the three reals out of each 32-byte item and packs them without gaps, so the third point
  // begins at index 6; the transformation and the loop below count on triples.
  for (std::size_t i = 0; i < n; ++i)
    std::memcpy(&xyz[3 * i], &bytes[i * kPoint3Bytes], 3 * sizeof(double));
  xf_transform_points(emu, xyz.data(), n, XfPointKind::kPoint3);
  for (std::size_t i = 0; i < n; ++i)
    list[i] = {vdc(emu, xyz[3 * i]), vdc(emu, xyz[3 * i + 1]), vdc(emu, xyz[3 * i + 2])};
  C_Marker3D(out(emu), static_cast<std::int32_t>(n), list.data());
}

namespace {
// Pairs each element code with its handler. The open and closed arcs have separate rows because
// their records differ by the closure field.
constexpr EmuRow kPrimitiveRows[] = {
    {element::kPolyline, emu_polyline},
    {element::kDisjointPolyline, emu_disjoint_polyline},
    {element::kPolymarker, emu_polymarker},
    {element::kPolygon, emu_polygon},
    {element::kPolygonSet, emu_polygon_set},
    {element::kGdp, emu_gdp},
    {element::kRectangle, emu_rectangle},
    {element::kCircle, emu_circle},
    {element::kCircularArc3Point, emu_circ_arc_3pt},
    {element::kCircularArc3PointClose, emu_circ_arc_3pt_close},
    {element::kCircularArcCentre, emu_circ_arc_ctr},
    {element::kCircularArcCentreClose, emu_circ_arc_ctr_close},
    {element::kEllipse, emu_ellipse},
    {element::kEllipticalArc, emu_ellip_arc},
    {element::kEllipticalArcClose, emu_ellip_arc_close},
    {element::kNonUniformBSpline, emu_nub},
    {element::kNonUniformRationalBSpline, emu_nurb},
    {element::kPolymarker3D, emu_marker3d},
    {element::kEllipticalArc3Point, emu_ellip_arc_3pt},
};
}  // namespace

// The span refers to a constant table with static storage, so it stays valid after the return.
std::span<const EmuRow> emu_rows_primitives() { return kPrimitiveRows; }

}  // namespace metaink::emulation
