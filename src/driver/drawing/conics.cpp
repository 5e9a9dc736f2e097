// The conic handlers: every circle, ellipse and arc becomes a centre, two conjugate points and
// two directions, flattened into the points of one polyline or polygon.
#include <vector>

#include "driver/drawing/arcs.h"
#include "driver/drawing/boxes.h"
#include "driver/drawing/handlers.h"
#include "driver/drawing/line_ends.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

struct Conic {
  Point centre, p, q;
  DevicePoint start = kFullTurn, end = kFullTurn;
  std::uint16_t close = kOpenArc;
};

Point read_point(element::RecordReader& r) {
  const element::Point q = r.point();
  return {.x = q.x, .y = q.y, .flag = q.flag};
}

DevicePoint read_vector(element::RecordReader& r) {
  const double dx = r.vdc();
  return {dx, r.vdc()};
}

// The outline through the slots: closed ones filled and edged, open ones as lines.
void output_arc(Driver& d, std::span<Point> points, std::uint16_t close) {
  if (points.empty()) return;
  if (closes_as_polygon(close)) {
    d.state.slots.load_fill(d);
    d.state.slots.load_edge(d);
    d.state.slots.polygon(d, points);
  } else {
    d.state.slots.load_line(d);
    d.state.slots.polyline(d, points);
  }
}

void draw_arc(Driver& d, const Conic& c) {
  const ConicArc arc = arc_to_device(d.state.transform, false, c.centre, c.p, c.q, c.start, c.end);
  std::vector<Point> points(kArcCapacity);
  points.resize(dd_flatten_ellipse(arc, c.close, points));
  output_arc(d, points, c.close);
}

// CIRCULAR ARC CENTRE: the sign of the radius sets the direction.
void arc_centre(Driver& d, const Element& e, bool with_close) {
  auto r = e.reader();
  Conic c;
  c.centre = read_point(r);
  c.start = read_vector(r);
  c.end = read_vector(r);
  const double radius = r.vdc();
  if (with_close) c.close = r.word();
  if (r.short_read) return;
  const ConicArc circle = circle_arc(c.centre, radius);
  c.p = {.x = circle.p.x, .y = circle.p.y};
  c.q = {.x = circle.q.x, .y = circle.q.y};
  draw_arc(d, c);
}

void arc_3point(Driver& d, const Element& e, bool with_close) {
  auto r = e.reader();
  Point points[3];
  for (Point& p : points) p = read_point(r);
  const std::uint16_t close = with_close ? r.word() : kOpenArc;
  if (r.short_read) return;
  DevicePoint device[3];
  dd_xform_to_device(d.state.transform, points, device);
  std::vector<Point> out(kArcCapacity);
  out.resize(
      arc_3point_outline(device[0], device[1], device[2], d.state.picture.aspect, close, out));
  output_arc(d, out, close);
}

void elliptical_arc(Driver& d, const Element& e, bool with_vectors, bool with_close) {
  auto r = e.reader();
  Conic c;
  c.centre = read_point(r);
  c.p = read_point(r);
  c.q = read_point(r);
  if (with_vectors) {
    c.start = read_vector(r);
    c.end = read_vector(r);
  }
  c.close = with_close ? (with_vectors ? r.word() : kCloseChord) : kOpenArc;
  if (r.short_read) return;
  if (!with_close) {
    draw_arc(d, c);
    return;
  }
  // A closed ellipse is edged with round joins, so that a wide solid edge is a metafile pen's
  // rather than pieces of a wide line at every vertex of the flattened curve.
  std::uint16_t& join = d.state.extras.edge_join;
  const std::uint16_t saved = join;
  join = kJoinRound;
  draw_arc(d, c);
  join = saved;
}

}  // namespace

void dd_circle(Driver& d, const Element& e) {
  auto r = e.reader();
  const Point centre = read_point(r);
  const double radius = r.vdc();
  if (r.short_read) return;
  if (box_shape_is_native(d)) {
    Point corners[2] = {{.x = centre.x - radius, .y = centre.y + radius},
                        {.x = centre.x + radius, .y = centre.y - radius}};
    d.state.transform.slots.forward(d.state.transform.current, std::span<Point>(corners));
    DevicePair box[2];
    mf_round_points(corners, box);
    draw_box_shape(d, BoxShape::kEllipse, {box[0].x, box[0].y, box[1].x, box[1].y});
    return;
  }
  const ConicArc circle = circle_arc(centre, radius);
  draw_arc(d, {.centre = centre,
               .p = {.x = circle.p.x, .y = circle.p.y},
               .q = {.x = circle.q.x, .y = circle.q.y},
               .close = kCloseChord});
}

void dd_arc3(Driver& d, const Element& e) { arc_3point(d, e, false); }
void dd_arc3_close(Driver& d, const Element& e) { arc_3point(d, e, true); }
void dd_arc_centre(Driver& d, const Element& e) { arc_centre(d, e, false); }
void dd_arc_centre_close(Driver& d, const Element& e) { arc_centre(d, e, true); }
void dd_ellipse(Driver& d, const Element& e) { elliptical_arc(d, e, false, true); }
void dd_elliptical_arc(Driver& d, const Element& e) { elliptical_arc(d, e, true, false); }
void dd_elliptical_arc_close(Driver& d, const Element& e) { elliptical_arc(d, e, true, true); }

}  // namespace metaink::driver
