// Markers that the layer draws itself: each marker type's drawing from the marker table that
// the built-in driver uses too, moved to the marker position, scaled by the marker size and
// drawn as lines or areas in the marker colour.
#include <algorithm>

#include "base/markers.h"
#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// A type outside the table draws the asterisk, as the driver does.
constexpr std::int32_t kFallbackType = 3;
constexpr std::uint32_t kSolid = 1;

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

}  // namespace

void geo_polymarker_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n < 1) return;
  AttributeState& a = emu.attributes;
  const MarkerArea& marker = a.marker;
  const auto type =
      static_cast<std::int32_t>(bundle_entry(marker.entries, marker.type_selector).type);
  const MarkerShape* shape = marker_shape(type);
  std::int32_t drawn_type = type;
  if (shape == nullptr) {
    drawn_type = kFallbackType;
    shape = marker_shape(kFallbackType);
  }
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

}  // namespace metaink::emulation
