// The attribute areas as a picture starts: the defaults that the driver starts each picture
// with too, so that the layer and the driver agree before the first attribute arrives.
#include "emulation/attributes/areas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/attribute_defaults.h"
#include "binding/context.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

constexpr std::int32_t kFullTint = 100;

// The foreground colour as a colour value record would carry it: RGB at full tint.
ColourSpec foreground() {
  // The bytes start as zero, so those between the tint and the colour bytes, 8 to 23, stay zero.
  ColourSpec c;
  const std::uint32_t model = binding::kModelRgb;
  std::memcpy(c.bytes.data(), &model, sizeof model);
  std::memcpy(c.bytes.data() + sizeof model, &kFullTint, sizeof kFullTint);
  std::copy(std::begin(kAttributeDefaults.foreground_rgb),
            std::end(kAttributeDefaults.foreground_rgb), c.bytes.begin() + kColourSpecChannels);
  return c;
}

// The extent is two opposite corners in either order: {0, 100, 300, 0} has sides 300 and 100 and
// gives 300.
double longer_side(const double extent[4]) {
  return std::max(std::fabs(extent[2] - extent[0]), std::fabs(extent[3] - extent[1]));
}

}  // namespace

// Only the interior style should be read from this entry; colour, hatch, pattern and mode have
// selectors of their own, which may name other entries.
const FillBundleEntry& fill_style_entry(const AttributeState& a) {
  return bundle_entry(a.fill.entries, a.fill.style_selector);
}

TextArea& emu_text_area(EmulationState& emu) { return emu.attributes.text; }

void emu_attr_defaults(EmulationState& emu) {
  AttributeState& a = emu.attributes;
  const AttributeDefaults& d = kAttributeDefaults;
  const ColourSpec colour = foreground();

  // Each area is replaced whole, which zeroes its selectors, and then all its entries get the same
  // defaults, so a selector that later names another entry finds them there too.
  a.line = LineArea{};
  for (auto& e : a.line.entries) e = {static_cast<std::uint32_t>(d.line_type), 0, colour};
  a.marker = MarkerArea{};
  for (auto& e : a.marker.entries)
    e = {static_cast<std::uint32_t>(d.marker_type), d.marker_size, colour};
  a.edge = EdgeArea{};
  for (auto& e : a.edge.entries) e = {static_cast<std::uint32_t>(d.edge_type), 0, colour};
  a.edge.visibility = d.edge_visibility;

  a.fill = FillArea{};
  for (auto& e : a.fill.entries)
    e = {d.interior_style, d.hatch_index, d.pattern_index, colour, d.fill_rule};

  TextArea& t = a.text;
  // The extended attributes are carried across the reset, which would clear them with the rest of
  // the area.
  const TextExtended extended = t.extended;
  t = TextArea{};
  t.extended = extended;
  for (auto& e : t.entries) {
    e.expansion = d.character_expansion;
    e.colour = colour;
  }
  t.current.orientation = {{d.up_x, d.up_y}, {d.base_x, d.base_y}};
  t.current.path = d.text_path;
  // Both heights must get the same value, since emu_attr_body_defaults compares them to tell
  // whether the default is still in force.
  t.current.height = t.default_height =
      d.character_height_fraction * longer_side(emu.descriptors.vdc_extent);

  a.ranges = IndexRanges{};
  // The core state holds its own copy of these two values, set here to match the fill entries.
  emu.core.fill_style = d.interior_style;
  emu.core.hatch_index = d.hatch_index;
}

void emu_attr_body_defaults(EmulationState& emu) {
  TextArea& t = emu.attributes.text;
  // Exact comparison works because the two were assigned together. If the longer side grows from
  // 1000 to 2000, an untouched height doubles, while one set to another value stays.
  if (t.current.height != t.default_height) return;
  t.current.height = t.default_height =
      kAttributeDefaults.character_height_fraction * longer_side(emu.descriptors.vdc_extent);
}

void emu_attr_release(EmulationState& emu) {
  AttributeState& a = emu.attributes;
  // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
  for (auto& stack : a.stacks) AttributeStack{}.swap(stack);
  // The stop count returns to 0 together with its lists, so the state reads as a gradient without
  // stops.
  a.gradient = GradientState{};
  ExtensionState& x = a.extension;
  std::vector<ObjectRun>{}.swap(x.runs);
  std::vector<double>{}.swap(x.knots);
  std::unordered_map<std::uint32_t, std::uint16_t>{}.swap(x.views);
  a.cells = CellState{};
}

}  // namespace metaink::emulation
