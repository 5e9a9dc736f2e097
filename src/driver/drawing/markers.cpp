// POLYMARKER: each marker is its type's shape from the marker table, centred on the position,
// scaled by the marker size and drawn in the marker colour through the output slots.
#include "base/markers.h"

#include <vector>

#include "driver/drawing/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// The shape's points for one marker through the installed transformation: the lists' points
// with the table's flags, the first list's last point closing its ring.
std::vector<Point> shape_points(const PointTransformState& t, std::span<const MarkerPair> first,
                                std::span<const MarkerPair> second, std::uint16_t flag) {
  std::vector<Point> points;
  points.reserve(first.size() + second.size());
  for (const MarkerPair& p : first)
    points.push_back({.x = double(p.x), .y = double(p.y), .flag = flag});
  if (!second.empty() && !points.empty()) points.back().flag |= kPointClosesSubpolygon;
  for (const MarkerPair& p : second)
    points.push_back({.x = double(p.x), .y = double(p.y), .flag = flag});
  t.slots.forward(t.current, points);
  return points;
}

// The marker's own attributes in place of the picture's while the markers are drawn.
struct MarkerDrawingAttributes {
  Driver& d;
  Bundles bundles;
  DeviceLine line;
  explicit MarkerDrawingAttributes(Driver& driver)
      : d(driver), bundles(driver.state.bundles), line(driver.state.line) {
    const Colour colour = d.state.extras.marker.colour;
    DeviceLine marker_line;
    marker_line.type = 1;
    marker_line.width = 0;
    marker_line.colour = colour;
    d.state.line = marker_line;
    remember_colour(d, colour);
    Bundles& b = d.state.bundles;
    b.fill.interior_style = kSolid;
    b.fill.colour = colour;
    b.edge = {.type = 1, .width = 0, .colour = colour, .visible = 1};
  }
  ~MarkerDrawingAttributes() {
    d.state.bundles = bundles;
    d.state.line = line;
  }
  MarkerDrawingAttributes(const MarkerDrawingAttributes&) = delete;
  MarkerDrawingAttributes& operator=(const MarkerDrawingAttributes&) = delete;
};

}  // namespace

void dd_polymarker(Driver& d, const Element& e) {
  auto r = e.reader();
  std::vector<Point> positions(r.length() / element::kPoint32);
  for (Point& p : positions) {
    const element::Point q = r.point();
    p = {.x = q.x, .y = q.y, .flag = q.flag};
  }
  const MarkerShape* shape = marker_shape(d.state.extras.marker.type);
  if (positions.empty() || shape == nullptr || shape->primitive == MarkerPrimitive::kNone) return;
  // Shapes keep their orientation on a device whose axes run the other way.
  const Corners& window = d.state.picture.device_window;
  const double sigma_x = window.second.x > window.first.x ? 1 : -1;
  const double sigma_y = window.second.y > window.first.y ? 1 : -1;
  const double size = d.state.extras.marker.size;
  const double sx = size * d.state.mapping_scale_x / kMarkerFullSize * sigma_x;
  const double sy = size * d.state.mapping_scale_y / kMarkerFullSize * sigma_y;
  PointTransformState& t = d.state.transform;
  t.slots.forward(t.current, positions);

  MarkerDrawingAttributes attributes(d);
  const bool area = shape->primitive == MarkerPrimitive::kPolygon ||
                    shape->primitive == MarkerPrimitive::kPolygonSet;
  if (area) {
    d.state.slots.load_fill(d);
    d.state.slots.load_edge(d);
  }
  const std::uint16_t flag =
      marker_points_flagged(d.state.extras.marker.type) ? kPointEdgeVisible : 0;
  dd_push_xform(t);
  dd_set_xform(t, sx, sy, 0, 0, 1, 0, 1, 1);
  t.current.pre_offset_x = -kMarkerCentre;
  t.current.pre_offset_y = -kMarkerCentre;
  DeviceOutputSlots& slots = d.state.slots;
  for (const Point& at : positions) {
    t.current.offset_x = t.current.base_offset_x = at.x;
    t.current.offset_y = t.current.base_offset_y = at.y;
    switch (shape->primitive) {
      case MarkerPrimitive::kPolygon:
      case MarkerPrimitive::kPolygonSet: {
        std::vector<Point> points = shape_points(t, shape->first, shape->second, flag);
        (shape->primitive == MarkerPrimitive::kPolygon ? slots.polygon : slots.polygon_set)(d,
                                                                                            points);
        break;
      }
      default: {
        const PointsOutput out =
            shape->primitive == MarkerPrimitive::kPolyline ? slots.polyline : slots.disjoint;
        for (const auto list : {shape->first, shape->second}) {
          if (list.empty()) continue;
          std::vector<Point> points = shape_points(t, list, {}, flag);
          out(d, points);
        }
        break;
      }
    }
  }
  dd_pop_xform(t);
}

}  // namespace metaink::driver
