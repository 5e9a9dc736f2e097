// The primitive handlers: points into device units, the bundles they need, then the device
// output layer.
#include <vector>

#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kPointBytes = element::kPoint32;

// The record's points, as many as its length holds whole.
void points_of(const Element& e, std::vector<Point>& points) {
  auto r = e.reader();
  // A trailing part of a point is dropped by the division; a record shorter than one point gives
  // an empty list.
  points.resize(r.length() / kPointBytes);
  r.points(std::span(points));
}

void to_device(Driver& d, std::span<Point> points) {
  // The routine comes from a slot, since a change of transform may swap it, as COPY SEGMENT does
  // after composing its own.
  d.state.transform.slots.forward(d.state.transform.current, points);
}

bool in_figure(const Driver& d) { return (d.state.state_word & kStateFigure) != 0; }

void load_fill_and_edge(Driver& d) {
  // An open figure collects its shapes' points, so they load no fill or edge here.
  if (in_figure(d)) return;
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
}

}  // namespace

void dd_polyline(Driver& d, const Element& e) {
  if (!in_figure(d)) d.state.slots.load_line(d);
  Borrowed<Point> borrowed(d.context.points);
  std::vector<Point>& points = *borrowed;
  points_of(e, points);
  // Repeats are dropped as the points are mapped; just the first n are the result.
  const std::size_t n = dd_xform_points_without_repeats(d.state.transform, points);
  dd_out_polyline(d, std::span(points).first(n));
}

void dd_disjoint_polyline(Driver& d, const Element& e) {
  Borrowed<Point> borrowed(d.context.points);
  std::vector<Point>& points = *borrowed;
  points_of(e, points);
  // Every two points make a line, so no repeat may go: from A, A, B, C, dropping one would join A
  // to B.
  to_device(d, points);
  d.state.slots.load_line(d);
  dd_out_disjoint(d, points);
}

void dd_polygon(Driver& d, const Element& e) {
  Borrowed<Point> borrowed(d.context.points);
  std::vector<Point>& points = *borrowed;
  points_of(e, points);
  to_device(d, points);
  load_fill_and_edge(d);
  // Repeats are sought after the mapping, in device units.
  const std::int32_t n = remove_duplicate_points(static_cast<std::int32_t>(points.size()), points);
  dd_out_polygon(d, std::span(points).first(static_cast<std::size_t>(n)));
}

void dd_polygon_set(Driver& d, const Element& e) {
  load_fill_and_edge(d);
  Borrowed<Point> borrowed(d.context.points);
  std::vector<Point>& points = *borrowed;
  points_of(e, points);
  to_device(d, points);
  dd_out_polygon_set(d, points);
}

void dd_rectangle(Driver& d, const Element& e) {
  load_fill_and_edge(d);
  std::vector<Point> corners;
  points_of(e, corners);
  // Fewer than two corners draw nothing; points past the second are ignored.
  if (corners.size() < 2) return;
  to_device(d, std::span(corners).first(2));
  dd_out_rect(d, corners[0], corners[1]);
}

}  // namespace metaink::driver
