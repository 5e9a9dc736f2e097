/*
 * Turns the picture's line and edge attributes into a DeviceLine in whole device units and decides
 * whether a metafile pen can draw it or the polyline output has to emulate it. The line loader
 * keeps the result of device_line in the driver state, and the native tests then judge that copy.
 * Dash lengths for the emulation come from a table that starts with the built-in patterns and
 * takes later definitions, while the pen path needs only a style looked up by type.
 */
#include "driver/line_types.h"

#include <algorithm>
#include <cmath>

#include "base/attribute_defaults.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

struct BuiltInPattern {
  std::int32_t type;
  std::array<std::uint32_t, 6> dashes;
  std::size_t count;
};

// The lengths are multiples of the line width: type 2 at a width of 3 draws 12 units and skips 9.
constexpr BuiltInPattern kBuiltInPatterns[] = {
    {2, {4, 3}, 2},
    {3, {1, 3}, 2},
    {4, {4, 3, 1, 3}, 4},
    {5, {4, 3, 1, 3, 1, 3}, 6},
    {9, {9, 9}, 2},
    {10, {5, 5, 15, 5}, 4},
    {11, {30, 5, 10, 5}, 4},
    {12, {8, 4}, 2},
    {13, {10, 6, 4, 6, 4, 6}, 6},
    {-1, {4, 3, 4, 3, 1, 3}, 6},
    {-2, {8, 8}, 2},
    {-3, {1, 3, 1, 8}, 4},
};

struct PenOfType {
  std::int32_t type;
  std::uint32_t style;
};

constexpr PenOfType kPenOfType[] = {
    {-4, kPenStyleNull},       {2, kPenStyleDash},       {9, kPenStyleDash},
    {3, kPenStyleDot},         {12, kPenStyleDot},       {-2, kPenStyleDot},
    {4, kPenStyleDashDot},     {10, kPenStyleDashDot},   {11, kPenStyleDashDot},
    {-3, kPenStyleDashDot},    {5, kPenStyleDashDotDot}, {13, kPenStyleDashDotDot},
    {-1, kPenStyleDashDotDot},
};

// The table by type, as its search finds them; a line every polyline asks for.
constexpr std::int32_t kLowestPenType = -4;
constexpr std::int32_t kHighestPenType = 13;
// Indexed by type + 4, so type -4 is slot 0 and type 13 is slot 17. Types without a row above,
// such as 1 or 6, keep the inside-frame style of the fill.
constexpr auto kPenStyleOfType = [] {
  std::array<std::uint32_t, kHighestPenType - kLowestPenType + 1> styles{};
  styles.fill(kPenStyleInsideFrame);
  // Runs backwards so that the earliest row of a type is written last and wins, as in a search
  // from the front.
  for (std::size_t i = std::size(kPenOfType); i-- > 0;)
    styles[static_cast<std::size_t>(kPenOfType[i].type - kLowestPenType)] = kPenOfType[i].style;
  return styles;
}();
static_assert(std::ranges::all_of(kPenOfType, [](const PenOfType& p) {
  return p.type >= kLowestPenType && p.type <= kHighestPenType;
}));

constexpr double kPenWidthMax = 5.0;
constexpr double kDashedPenWidthLimit = 2.0;  // dashed pens only below this width
constexpr std::int32_t kSolidType = 1;
constexpr std::int32_t kFirstDashedType = 2;
constexpr std::uint16_t kButtCap = 0;
constexpr std::uint16_t kTriangleCap = 3;
constexpr std::uint16_t kLastShapedEnd = 7;  // line ends of kinds 1 to 7 replace the cap

// Cap kinds that the pen cannot draw larger than the line width.
bool cap_too_large(const LineEndStyle& cap) {
  return (cap.kind == 1 || cap.kind == 4) && (cap.width_factor > 1.0 || cap.length_factor > 1.0);
}

// Changes only the kind; the cap keeps its own size factors. Kind 0 and kinds above 7 leave the
// cap as it was.
void end_decides_cap(const LineEndStyle& end, LineEndStyle& cap) {
  if (end.kind >= 1 && end.kind <= kLastShapedEnd)
    cap.kind = end.kind == 3 || end.kind == 6 ? kTriangleCap : kButtCap;
}

// A VDC width in device units: the magnitude through the mapping's y scale, rounded half away
// from zero; 0 when that is not finite.
double device_line_width(const Driver& d, double vdc_width) {
  const double width = std::round(std::abs(vdc_width * d.state.mapping_scale_y));
  return std::isfinite(width) ? width : 0;
}

}  // namespace

DeviceLine edge_device_line(const Driver& d) {
  const EdgeBundle& edge = d.state.bundles.edge;
  DeviceLine line;
  line.type = edge.type;
  line.width = device_line_width(d, edge.width);
  line.colour = edge.colour;
  line.join = d.state.extras.edge_join;
  return line;
}

DeviceLine device_line(const Driver& d) {
  const LineShape& shape = d.state.extras.line;
  DeviceLine line;
  line.type = d.state.bundles.line.type;
  line.width = device_line_width(d, d.state.bundles.line.width);
  line.colour = d.state.bundles.line.colour;
  line.join = shape.join;
  line.start_cap = shape.start_cap;
  line.end_cap = shape.end_cap;
  line.start_end = shape.start_end;
  line.end_end = shape.end_end;
  // Both caps must be copied before this, and only the copies change: the stored shape keeps its
  // own cap kinds.
  end_decides_cap(line.start_end, line.start_cap);
  end_decides_cap(line.end_end, line.end_cap);
  return line;
}

bool dd_pen_is_native(const Driver& d, const DeviceLine& line, LineNesting nesting) {
  if (d.state.settings.native_lines) return true;
  // Negative types fail both this test and the solid one, so without native_lines they are never
  // native. A line of type 2 passes at width 1 but not at width 2.
  const bool thin_dashed = line.type >= kFirstDashedType && line.width < kDashedPenWidthLimit;
  if (!thin_dashed && (line.type != kSolidType || line.width > kPenWidthMax)) return false;
  // Pieces of the emulation skip the tests below: draw_dashes clears the line ends but keeps the
  // caps, and a dash with an oversized cap would otherwise be emulated again.
  if (nesting != LineNesting::kNone) return true;
  if (line.start_end.kind != 0 || line.end_end.kind != 0) return false;
  return !cap_too_large(line.start_cap) && !cap_too_large(line.end_cap);
}

bool dd_solid_pen_is_native(const Driver& d, const DeviceLine& line) {
  if (d.state.settings.native_lines) return true;
  if (line.type != kSolidType) return false;
  return line.width <= kPenWidthMax || (line.join != 0 && line.join != 2);
}

LineTypeTable default_line_types() {
  LineTypeTable table;
  for (const BuiltInPattern& p : kBuiltInPatterns)
    table.defs.append(p.type,
                      {p.type, kDashesOfWidth, {p.dashes.begin(), p.dashes.begin() + p.count}});
  return table;
}

// The result points into the table's vector, so it must not be kept across a definition that
// appends a record. Defining type 2 with no dashes hides its built-in pattern.
const LineTypeDef* find_line_type(const LineTypeTable& table, std::int32_t type) {
  const LineTypeDef* def = table.defs.find(type);
  return def == nullptr || def->dashes.empty() ? nullptr : def;
}

void define_line_type(LineTypeTable& table, std::int32_t type, double repeat_length,
                      std::span<const std::uint32_t> dashes) {
  table.defs.put(type, {type, repeat_length, {dashes.begin(), dashes.end()}});
}

std::uint32_t pen_style_of_line_type(std::int32_t type) {
  // Has to come before the cast, which would turn type -5 into a huge index.
  if (type < kLowestPenType || type > kHighestPenType) return kPenStyleInsideFrame;
  return kPenStyleOfType[static_cast<std::size_t>(type - kLowestPenType)];
}

void reset_attribute_extras(Driver& d) {
  const AttributeDefaults& def = kAttributeDefaults;
  Bundles& b = d.state.bundles;
  b.line.type = def.line_type;
  b.edge.type = def.edge_type;
  b.fill.interior_style = def.interior_style;
  b.edge.visible = def.edge_visibility;
  b.fill.hatch = def.hatch_index;
  b.fill.pattern = def.pattern_index;
  AttributeExtras& x = d.state.extras;
  // Resets joins, caps, line ends and gradients together; the marker and fill defaults must follow
  // it or they would be overwritten.
  x = AttributeExtras{};
  x.marker.type = def.marker_type;
  x.marker.size = def.marker_size;
  x.fill.fill_rule = def.fill_rule;
}

}  // namespace metaink::driver
