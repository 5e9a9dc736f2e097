// The attribute handlers of lines, markers, fills and edges: each stores its value where the
// loaders and drawing routines read it. Out-of-range values are ignored or replaced by a fixed
// value, never reported.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/handlers.h"
#include "driver/messages.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kColourSlot = 32;
constexpr std::size_t kPointSize = 24;

// A cancelling host pushes 901; the handler stores its value all the same.
void ask_abort_query(Driver& d) {
  if (host_wants_cancel(d.state.host)) push_error(d.state.errors, DriverError::kCancelled);
}

std::span<const std::uint8_t> slot_at(const Element& e, std::size_t offset) {
  const auto from = e.record.subspan(std::min(e.record.size(), offset));
  return from.first(std::min(from.size(), kColourSlot));
}

ColourValue colour_value_at(const Element& e, std::size_t offset) {
  ColourValue value{};
  const auto slot = slot_at(e, offset);
  std::copy(slot.begin(), slot.end(), value.begin());
  return value;
}

// Stores the element's colour in `to` under the picture's colour selection mode; modes other
// than indexed, direct and colour values ignore the element.
void store_colour(Driver& d, const Element& e, Colour& to, ColourUse use) {
  const std::uint16_t mode = d.state.picture.colour_selection;
  if (mode != kColourIndexed && mode != kColourDirect && mode != kColourValues) return;
  to = take_colour(d, slot_at(e, kParameters), use);
}

// Widths below 0 or not finite are no width: the bundle keeps its value.
void store_width(double& width, double value) {
  if (value >= 0 && std::isfinite(value)) width = value;
}

Point point_at(const Element& e, std::size_t offset) {
  return {field_at<double>(e, offset), field_at<double>(e, offset + sizeof(double)), 0};
}

bool in_range(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

constexpr std::int32_t kMarkerTypeMax = 5;
constexpr std::int32_t kMarkerTypeLowest = -41;
constexpr std::int32_t kHatchLowest = -37;
constexpr std::int32_t kHatchHighest = 6;
constexpr std::int32_t kPatternHighest = 32767;
constexpr std::int32_t kEdgeTypeMax = 13;
constexpr std::int32_t kEdgeTypeLowest = -3;
constexpr std::uint16_t kInteriorStyleMax = 7;

// LINE CAP ATTRIBUTE and LINE END STYLE ATTRIBUTE: u16 which at 24, u16 kind at 32, the width
// and length factors at 40 and 48. Bit 0 of `which` names the start, bit 1 the end.
void store_end_styles(const Element& e, std::uint16_t kind_max, LineEndStyle& start,
                      LineEndStyle& end) {
  const auto which = field_at<std::uint16_t>(e, kParameters);
  const LineEndStyle style{field_at<std::uint16_t>(e, kParameters + 8),
                           field_at<double>(e, kParameters + 16),
                           field_at<double>(e, kParameters + 24)};
  if (style.kind > kind_max) return;
  if ((which & 1) != 0) start = style;
  if ((which & 2) != 0) end = style;
}

// LINE JOIN TYPE and EDGE JOIN TYPE: 0 to 2, others ignored.
void store_join(const Element& e, std::uint16_t& join) {
  const auto kind = field_at<std::int16_t>(e, kParameters);
  if (kind >= 0 && kind <= kJoinKindMax) join = static_cast<std::uint16_t>(kind);
}

}  // namespace

void dd_line_type(Driver& d, const Element& e) {
  ask_abort_query(d);
  d.state.bundles.line.type = field_at<std::int32_t>(e, kParameters);
}

void dd_line_width(Driver& d, const Element& e) {
  ask_abort_query(d);
  store_width(d.state.bundles.line.width, field_at<double>(e, kParameters));
}

void dd_line_colour(Driver& d, const Element& e) {
  ask_abort_query(d);
  store_colour(d, e, d.state.bundles.line.colour, ColourUse::kLine);
}

void dd_marker_type(Driver& d, const Element& e) {
  const auto type = field_at<std::int32_t>(e, kParameters);
  d.state.extras.marker.type =
      in_range(type, 0, kMarkerTypeMax) || in_range(type, kMarkerTypeLowest, -1) ? type : 3;
}

void dd_marker_size(Driver& d, const Element& e) {
  store_width(d.state.extras.marker.size, field_at<double>(e, kParameters));
}

void dd_marker_colour(Driver& d, const Element& e) {
  store_colour(d, e, d.state.extras.marker.colour, ColourUse::kMarker);
}

void dd_interior_style(Driver& d, const Element& e) {
  const auto style = field_at<std::uint16_t>(e, kParameters);
  if (style <= kInteriorStyleMax) d.state.bundles.fill.interior_style = style;
}

void dd_fill_colour(Driver& d, const Element& e) {
  ask_abort_query(d);
  store_colour(d, e, d.state.bundles.fill.colour, ColourUse::kFill);
}

void dd_hatch_index(Driver& d, const Element& e) {
  const auto index = field_at<std::int32_t>(e, kParameters);
  d.state.bundles.fill.hatch =
      index != 0 && in_range(index, kHatchLowest, kHatchHighest) ? index : 1;
}

void dd_pattern_index(Driver& d, const Element& e) {
  const auto index = field_at<std::int32_t>(e, kParameters);
  d.state.bundles.fill.pattern = in_range(index, 0, kPatternHighest) ? index : 1;
}

void dd_edge_type(Driver& d, const Element& e) {
  const auto type = field_at<std::int32_t>(e, kParameters);
  d.state.bundles.edge.type =
      in_range(type, 0, kEdgeTypeMax) || in_range(type, kEdgeTypeLowest, -1) ? type : 1;
}

void dd_edge_width(Driver& d, const Element& e) {
  store_width(d.state.bundles.edge.width, field_at<double>(e, kParameters));
}

void dd_edge_colour(Driver& d, const Element& e) {
  store_colour(d, e, d.state.bundles.edge.colour, ColourUse::kEdge);
}

void dd_edge_visibility(Driver& d, const Element& e) {
  d.state.bundles.edge.visible = field_at<std::uint16_t>(e, kParameters) != 0 ? 1 : 0;
}

void dd_fill_reference_point(Driver& d, const Element& e) {
  d.state.extras.fill.reference = point_at(e, kParameters);
}

void dd_pattern_size(Driver& d, const Element& e) {
  d.state.extras.fill.pattern_size[0] = point_at(e, kParameters);
  d.state.extras.fill.pattern_size[1] = point_at(e, kParameters + kPointSize);
}

void dd_fill_mode(Driver& d, const Element& e) {
  d.state.extras.fill.fill_rule = field_at<std::uint16_t>(e, kParameters);
}

void dd_interpolated_interior(Driver& d, const Element& e) {
  TwoColourGradient& g = d.state.extras.two_colour;
  g.first = point_at(e, kParameters);
  g.second = point_at(e, kParameters + kPointSize);
  g.colours[0] = colour_value_at(e, kParameters + 2 * kPointSize);
  g.colours[1] = colour_value_at(e, kParameters + 2 * kPointSize + kColourSlot);
  g.style = field_at<std::uint16_t>(e, kParameters + 2 * kPointSize + 2 * kColourSlot);
}

void dd_gradient_offset(Driver& d, const Element& e) {
  MultiStopGradient& g = d.state.extras.multi_stop;
  g.offset_x = field_at<std::uint32_t>(e, kParameters);
  g.offset_y = field_at<std::uint32_t>(e, kParameters + 4);
  g.offset_kind = field_at<std::uint16_t>(e, kParameters + 8);
}

void dd_gradient_edge(Driver& d, const Element& e) {
  d.state.extras.multi_stop.edge = field_at<std::uint32_t>(e, kParameters);
}

void dd_gradient_angle(Driver& d, const Element& e) {
  d.state.extras.multi_stop.angle = field_at<std::uint32_t>(e, kParameters);
}

// {u32 value, u32 description, u32 stop count n, 4 bytes padding, n 8-byte positions, n + 1
// 32-byte colours}. A count beyond what the record holds ignores the element.
void dd_gradient_description(Driver& d, const Element& e) {
  constexpr std::size_t kPositions = kParameters + 16;
  constexpr std::size_t kPositionSize = 8;
  const auto n = field_at<std::uint32_t>(e, kParameters + 8);
  const std::size_t room = e.record.size() > kPositions ? e.record.size() - kPositions : 0;
  if (room < kColourSlot || std::size_t{n} > (room - kColourSlot) / (kPositionSize + kColourSlot))
    return;
  MultiStopGradient& g = d.state.extras.multi_stop;
  g.value = field_at<std::uint32_t>(e, kParameters);
  g.description = field_at<std::uint32_t>(e, kParameters + 4);
  g.positions.resize(n);
  g.colours.resize(std::size_t{n} + 1);
  for (std::size_t i = 0; i < n; ++i)
    g.positions[i] = field_at<std::uint64_t>(e, kPositions + i * kPositionSize);
  const std::size_t colours = kPositions + std::size_t{n} * kPositionSize;
  for (std::size_t i = 0; i <= n; ++i) g.colours[i] = colour_value_at(e, colours + i * kColourSlot);
}

// A u16 style at 24 and a real at 32.
void dd_gradient_style(Driver& d, const Element& e) {
  d.state.extras.multi_stop.style = field_at<std::uint16_t>(e, kParameters);
  d.state.extras.multi_stop.style_value = field_at<double>(e, kParameters + 8);
}

void dd_line_cap_type(Driver& d, const Element& e) {
  const auto kind = field_at<std::int16_t>(e, kParameters);
  if (kind < 0 || kind > kCapKindMax) return;
  LineShape& line = d.state.extras.line;
  line.start_cap = line.end_cap = {static_cast<std::uint16_t>(kind), 1.0, 1.0};
}

void dd_line_join_type(Driver& d, const Element& e) { store_join(e, d.state.extras.line.join); }

void dd_edge_join_type(Driver& d, const Element& e) { store_join(e, d.state.extras.edge_join); }

void dd_line_cap_attribute(Driver& d, const Element& e) {
  LineShape& line = d.state.extras.line;
  store_end_styles(e, kCapKindMax, line.start_cap, line.end_cap);
}

void dd_line_end_style(Driver& d, const Element& e) {
  LineShape& line = d.state.extras.line;
  store_end_styles(e, kLineEndKindMax, line.start_end, line.end_end);
}

// {i32 line type, f64 repeat length, u32 dash count, u32 dash lengths}. The count is cut to the
// lengths that the record holds; a definition without dashes leaves the type solid.
void dd_line_type_def(Driver& d, const Element& e) {
  constexpr std::size_t kDashes = kParameters + 20;
  const auto type = field_at<std::int32_t>(e, kParameters);
  const auto repeat = field_at<double>(e, kParameters + 8);
  const auto count = field_at<std::uint32_t>(e, kParameters + 16);
  const std::size_t room = e.record.size() > kDashes ? (e.record.size() - kDashes) / 4 : 0;
  std::vector<std::uint32_t> dashes(std::min<std::size_t>(count, room));
  if (!dashes.empty())
    std::memcpy(dashes.data(), e.record.data() + kDashes, dashes.size() * sizeof dashes[0]);
  define_line_type(d.state.line_types, type, std::isfinite(repeat) ? repeat : kDashesOfWidth,
                   dashes);
}

}  // namespace metaink::driver
