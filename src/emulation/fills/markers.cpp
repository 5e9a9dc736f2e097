// Markers that the layer draws itself: each marker type's drawing from the marker table that
// the built-in driver uses too, moved to the marker position, scaled by the marker size and
// drawn as lines or areas in the marker colour.
#include <algorithm>
#include <cmath>

#include "base/markers.h"
#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// A type outside the table draws the asterisk, as the driver does.
constexpr std::int32_t kFallbackType = 3;
constexpr std::uint32_t kSolid = 1;
// Marker size specification modes: absolute VDC, or a percentage of the larger side of the VDC
// extent (other modes: of its height).
constexpr std::uint16_t kAbsoluteSize = 0;
constexpr std::uint16_t kScaledSize = 1;
constexpr double kSizePercent = 100;

bool is_area(MarkerPrimitive p) {
  return p == MarkerPrimitive::kPolygon || p == MarkerPrimitive::kPolygonSet;
}

// The design points of both lists, one after the other; each list of an area shape is a ring
// of its own, closed at its last point.
bool load_shape(EmulationState& emu, const MarkerShape& shape, bool flagged) {
  std::vector<Point>& out = emu.fills.shape;
  if (!geo_fit(emu, out, shape.first.size() + shape.second.size())) return false;
  const std::uint16_t flag = flagged || is_area(shape.primitive) ? kEdgeVisible : kEdgeInvisible;
  std::size_t at = 0;
  for (const auto list : {shape.first, shape.second}) {
    for (const MarkerPair& p : list) out[at++] = {double(p.x), double(p.y), flag};
    if (!list.empty() && shape.primitive == MarkerPrimitive::kPolygonSet)
      out[at - 1].flag |= kPointClosesSubpolygon;
  }
  return true;
}

// The line, or the edge and fill, attributes of a marker: its colour, solid, thinnest.
void marker_attributes(EmulationState& emu, bool area, const ColourSpec& colour) {
  AttributeState& a = emu.attributes;
  if (!area) {
    LineArea line = a.line;
    bundle_entry(line.entries, line.type_selector).type = kSolid;
    bundle_entry(line.entries, line.width_selector).width = 0;
    bundle_entry(line.entries, line.colour_selector).colour = colour;
    for (LineEndRecord& cap : line.caps) cap = {0, 1.0, 1.0};
    for (LineEndRecord& end : line.end_styles) end = {};
    line.join = 0;
    emu_put_line_attrs(emu, line);
    return;
  }
  EdgeArea edge = a.edge;
  edge.visibility = 1;
  bundle_entry(edge.entries, edge.type_selector).type = kSolid;
  bundle_entry(edge.entries, edge.width_selector).width = 0;
  bundle_entry(edge.entries, edge.colour_selector).colour = colour;
  emu_put_edge_attrs(emu, edge);
  FillArea fill = a.fill;
  for (const std::uint32_t s : {fill.style_selector, fill.colour_selector, fill.hatch_selector,
                                fill.pattern_selector, fill.mode_selector})
    bundle_entry(fill.entries, s) = FillBundleEntry{};
  bundle_entry(fill.entries, fill.style_selector).interior_style = kInteriorSolid;
  bundle_entry(fill.entries, fill.colour_selector).colour = colour;
  fill.reference = {};
  emu_put_fill_attrs(emu, fill);
}

void draw_list(EmulationState& emu, MarkerPrimitive primitive, std::int32_t n, Point* points) {
  const bool emulated = emu_must_emulate(emu, geocap::kOwnOutput);
  switch (primitive) {
    case MarkerPrimitive::kPolyline:
      (emulated ? geo_polyline_out : geo_polyline_emit)(emu, n, points);
      break;
    case MarkerPrimitive::kDisjointPolyline:
      (emulated ? geo_disjoint_polyline_out : geo_disjoint_polyline_emit)(emu, n, points);
      break;
    case MarkerPrimitive::kPolygon:
      (emulated ? geo_closed_polygon_out : fill_polygon_out)(emu, n, points);
      break;
    case MarkerPrimitive::kPolygonSet:
      (emulated ? geo_polygon_out : fill_polygon_set_out)(emu, n, points);
      break;
    default:
      break;
  }
}

// The 3-D road's flags for a shape's primitive.
std::uint32_t road_flags(MarkerPrimitive p) {
  switch (p) {
    case MarkerPrimitive::kPolyline:
      return kV3dOpen;
    case MarkerPrimitive::kDisjointPolyline:
      return kV3dPairs;  // drawn a pair at a time: a 3-D driver has no disjoint lines
    case MarkerPrimitive::kPolygon:
      return kV3dClosed;
    case MarkerPrimitive::kPolygonSet:
      return kV3dFlagged | kV3dClosed;
    default:
      return 0;
  }
}

// One list of a 3-D marker in design units, through the marker's nodes and the stack below
// them, then into the capture or along the 3-D road.
void draw_list3d(EmulationState& emu, std::uint32_t flags, std::span<const Point> design) {
  if (design.size() < 2) return;
  if (flags == kV3dPairs) {
    for (std::size_t i = 0; i + 1 < design.size(); i += 2)
      draw_list3d(emu, kV3dOpen, design.subspan(i, 2));
    return;
  }
  std::vector<PathPoint>& list = emu.fills.marker3d;
  if (!geo_fit(emu, list, design.size())) return;
  for (std::size_t i = 0; i < design.size(); ++i)
    list[i] = {.x = design[i].x, .y = design[i].y, .z = 0, .flags = design[i].flag};
  if (emu.core.path_capture) {
    xf_transform_points(emu, list.data(), list.size(), XfPointKind::kPathPoint);
    fig_add_path_points(emu, static_cast<std::int32_t>(list.size()), list.data());
    return;
  }
  std::vector<PathPoint>& line = emu.view3d.line;
  if (!geo_fit(emu, line, list.size())) return;
  std::copy(list.begin(), list.end(), line.begin());
  v3d_put_line(emu, flags, true);
  line.clear();
}

// The shape of the current marker type, or of the fallback type; its type in `drawn`.
const MarkerShape* current_shape(const EmulationState& emu, std::int32_t& drawn) {
  const MarkerArea& marker = emu.attributes.marker;
  drawn = static_cast<std::int32_t>(bundle_entry(marker.entries, marker.type_selector).type);
  if (const MarkerShape* shape = marker_shape(drawn)) return shape;
  drawn = kFallbackType;
  return marker_shape(kFallbackType);
}

}  // namespace

void geo_polymarker_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n < 1) return;
  AttributeState& a = emu.attributes;
  const MarkerArea& marker = a.marker;
  std::int32_t drawn_type = 0;
  const MarkerShape* shape = current_shape(emu, drawn_type);
  if (shape == nullptr || shape->primitive == MarkerPrimitive::kNone) return;
  const double s = bundle_entry(marker.entries, marker.size_selector).width / kMarkerFullSize;
  const double* e = emu.descriptors.vdc_extent;
  const double sx = e[2] > e[0] ? s : -s, sy = e[3] > e[1] ? s : -s;
  if (!load_shape(emu, *shape, marker_points_flagged(drawn_type))) return;
  std::vector<Point>& design = emu.fills.shape;
  std::vector<Point>& work = emu.fills.marker;
  if (!geo_fit(emu, work, design.size())) return;

  const bool area = is_area(shape->primitive);
  const LineArea line = a.line;
  const EdgeArea edge = a.edge;
  const FillArea fill = a.fill;
  marker_attributes(emu, area, bundle_entry(marker.entries, marker.colour_selector).colour);
  const auto first = static_cast<std::int32_t>(shape->first.size());
  const auto total = static_cast<std::int32_t>(design.size());
  for (std::int32_t i = 0; i < n; ++i) {
    // The positions are already transformed: the marker's nodes start a chain of their own.
    xf_push(emu.transforms, xf_translation_node(kMatrix2D, points[i].x, points[i].y), true, false);
    xf_push(emu.transforms, xf_scale_node(kMatrix2D, sx, sy), true, true);
    xf_push(emu.transforms, xf_translation_node(kMatrix2D, -kMarkerCentre, -kMarkerCentre), true,
            true);
    std::copy(design.begin(), design.end(), work.begin());
    xf_transform_points(emu, work.data(), work.size(), XfPointKind::kPoint);
    if (area) {
      draw_list(emu, shape->primitive, total, work.data());
    } else {
      draw_list(emu, shape->primitive, first, work.data());
      if (total > first) draw_list(emu, shape->primitive, total - first, work.data() + first);
    }
    xf_pop_chain(emu.transforms);
  }
  if (area) {
    emu_put_edge_attrs(emu, edge);
    emu_put_fill_attrs(emu, fill);
  } else {
    emu_put_line_attrs(emu, line);
  }
}

void geo_marker3d_out(EmulationState& emu, std::int32_t n, const PathPoint* points) {
  if (n < 1) return;
  AttributeState& a = emu.attributes;
  const MarkerArea& marker = a.marker;
  std::int32_t drawn_type = 0;
  const MarkerShape* shape = current_shape(emu, drawn_type);
  if (shape == nullptr || shape->primitive == MarkerPrimitive::kNone) return;
  // A scaled size is scaled once: by the binding when the client's picture had a VDC extent,
  // else here, by the extent that the layer has now.
  const double* e = emu.descriptors.vdc_extent;
  double size = bundle_entry(marker.entries, marker.size_selector).width;
  const std::uint16_t mode = emu.descriptors.marker_size_mode;
  if (mode != kAbsoluteSize && emu.core.front != nullptr && emu.core.front->extent_size == 0) {
    const double dx = std::fabs(e[2] - e[0]), dy = std::fabs(e[3] - e[1]);
    size *= (mode == kScaledSize ? std::max(dx, dy) : dy) / kSizePercent;
  }
  const double s = size / kMarkerFullSize;
  const double sx = e[2] > e[0] ? s : -s, sy = e[3] > e[1] ? s : -s;
  if (!load_shape(emu, *shape, marker_points_flagged(drawn_type))) return;
  const std::vector<Point>& design = emu.fills.shape;

  const bool area = is_area(shape->primitive);
  const std::uint32_t flags = road_flags(shape->primitive);
  const LineArea line = a.line;
  const EdgeArea edge = a.edge;
  const FillArea fill = a.fill;
  marker_attributes(emu, area, bundle_entry(marker.entries, marker.colour_selector).colour);
  const std::span<const Point> all(design);
  const std::size_t first = shape->first.size();
  TransformStack& stack = emu.transforms;
  // The positions are the client's: the marker's nodes compose with the stack in force, unless
  // its top only shadows a driver that transforms by itself.
  const bool compose = !stack.nodes.empty() && stack.nodes.back().active;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t depth = stack.nodes.size();
    const PathPoint& at = points[i];
    xf_push(stack, xf_translation_node(kMatrix3D, at.x, at.y, at.z), true, compose);
    xf_push(stack, xf_scale_node(kMatrix3D, sx, sy, 1), true, true);
    xf_push(stack, xf_translation_node(kMatrix3D, -kMarkerCentre, -kMarkerCentre, 0), true, true);
    if (area) {
      draw_list3d(emu, flags, all);
    } else {
      draw_list3d(emu, flags, all.first(first));
      draw_list3d(emu, flags, all.subspan(first));
    }
    while (stack.nodes.size() > depth) xf_pop(stack);
  }
  if (area) {
    emu_put_edge_attrs(emu, edge);
    emu_put_fill_attrs(emu, fill);
  } else {
    emu_put_line_attrs(emu, line);
  }
}

}  // namespace metaink::emulation
