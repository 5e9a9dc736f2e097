// The text attribute handlers: each stores its value in the driver's text attributes, which every
// text part copies when it arrives. Out-of-range values are ignored or replaced, never reported.
#include <cmath>

#include "base/attribute_defaults.h"
#include "driver/handlers.h"
#include "driver/messages.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

TextAttributes& attributes(Driver& d) { return d.state.text_attributes; }

// The colour slot starts on a boundary of sizeof(double), so the padding after a preceding word
// has to be skipped first. Underline mode reads one word before its colour and character mode two;
// without the align the slot would be read from the wrong bytes.
Colour read_colour(Driver& d, element::RecordReader& r, ColourUse use) {
  r.align(sizeof(double));
  return take_colour(d, r.raw(element::kColourSlot32), use);
}

// The abort query that some handlers run before storing their value: a cancelling host pushes
// 901, and the value is stored all the same.
void ask_abort(Driver& d) {
  if (host_wants_cancel(d.state.host)) push_error(d.state.errors, DriverError::kCancelled);
}

// Colour selection modes whose colours the colour handlers store; others ignore the element.
bool colour_mode_stored(const Driver& d) {
  const std::uint16_t mode = d.state.picture.colour_selection;
  return mode == kColourIndexed || mode == kColourDirect || mode == kColourValues;
}

// The highest values the handlers accept. The alignment limits name the last enumerator of their
// enums, so an enumerator added after it is refused until the limit moves too.
constexpr std::uint16_t kPrecisionMax = 2;
constexpr std::uint16_t kHorizontalMax = kHorizontalContinuous;
constexpr std::uint16_t kVerticalMax = kVerticalContinuous;
constexpr std::int32_t kScriptMax = 2;

}  // namespace

// Fields not set here keep their initialisers from TextAttributes. Height thus stays 0 with
// height_given false, which marks it as not yet given.
TextAttributes default_text_attributes() {
  const AttributeDefaults& def = kAttributeDefaults;
  TextAttributes a;
  a.expansion = def.character_expansion;
  a.up = {def.up_x, def.up_y, 0};
  a.base = {def.base_x, def.base_y, 0};
  a.path = def.text_path;
  a.colour = colour_of_rgb({def.foreground_rgb[0], def.foreground_rgb[1], def.foreground_rgb[2]});
  a.underline_colour = a.character_colour = a.shadow_colour = a.colour;
  return a;
}

// The name is read as a view, so assign copies its bytes into the attributes, which outlive this
// call. Index and name are both stored; attributes_of picks between them by the picture's font
// selection.
void dd_text_font(Driver& d, const Element& e) {
  auto r = e.reader();
  std::string_view name;
  const std::uint32_t first = r.font(&name);
  attributes(d).font_index = first;
  attributes(d).font_name.assign(name);
}

void dd_character_set_index(Driver& d, const Element& e) {
  const std::int32_t index = e.reader().index();
  attributes(d).character_set_index = index;
  attributes(d).character_set_code = static_cast<std::uint32_t>(index);
}

void dd_character_set(Driver& d, const Element& e) {
  ask_abort(d);
  auto r = e.reader();
  const std::uint32_t code = r.u32();
  const std::uint16_t index = r.word();
  // The code table has eight entries: any other index names none of them.
  if (index >= kCharacterSetCodes) return;
  // Each entry is kept in the driver state, but entry 1 also becomes the current code at once.
  // Entry 2 is read by run_font to tell whether font names are 16-bit.
  d.state.character_set_codes[index] = code;
  if (index == 1) attributes(d).character_set_code = code;
}

void dd_text_precision(Driver& d, const Element& e) {
  const std::uint16_t precision = e.reader().word();
  if (precision <= kPrecisionMax) attributes(d).precision = precision;
}

void dd_character_expansion(Driver& d, const Element& e) {
  const double factor = e.reader().real();
  // NaN fails the first test and infinity the second, so the earlier factor stays. Spacing below
  // may be zero or negative and is tested for finiteness alone.
  if (factor > 0 && std::isfinite(factor)) attributes(d).expansion = factor;
}

void dd_character_spacing(Driver& d, const Element& e) {
  const double spacing = e.reader().real();
  if (std::isfinite(spacing)) attributes(d).spacing = spacing;
}

void dd_text_colour(Driver& d, const Element& e) {
  // Asked before the mode test, so a cancel is pushed even when the colour is then ignored.
  ask_abort(d);
  if (!colour_mode_stored(d)) return;
  auto r = e.reader();
  attributes(d).colour = read_colour(d, r, ColourUse::kText);
}

void dd_character_height(Driver& d, const Element& e) {
  const double height = e.reader().vdc();
  if (!std::isfinite(height)) return;
  // A negative height becomes 1, so -3 is stored as 1.0, while 0 is kept as it is. height_given is
  // what tells an explicit 0 from no height at all.
  attributes(d).height = height < 0 ? 1.0 : height;
  attributes(d).height_given = true;
}

void dd_character_orientation(Driver& d, const Element& e) {
  if ((d.state.state_word & kStatePictureBody) == 0) return;
  auto r = e.reader();
  // Braces evaluate their arguments from left to right, which keeps the reads in record order: up
  // x, up y, base x, base y. A call with parentheses would not promise that.
  const Point up{r.vdc(), r.vdc(), 0};
  const Point base{r.vdc(), r.vdc(), 0};
  // A zero vector has no direction. If either one is zero, both old vectors stay, so up and base
  // always come from the same element.
  if ((up.x == 0 && up.y == 0) || (base.x == 0 && base.y == 0)) return;
  attributes(d).up = up;
  attributes(d).base = base;
}

void dd_text_path(Driver& d, const Element& e) {
  const std::uint16_t path = e.reader().word();
  if (path <= kPathDown) attributes(d).path = path;
}

void dd_text_alignment(Driver& d, const Element& e) {
  auto r = e.reader();
  const std::uint16_t horizontal = r.word();
  const std::uint16_t vertical = r.word();
  // Both values are accepted or neither is: horizontal 2 with vertical 9 leaves the old pair in
  // force.
  if (horizontal > kHorizontalMax || vertical > kVerticalMax) return;
  attributes(d).horizontal = horizontal;
  attributes(d).vertical = vertical;
}

void dd_underline_mode(Driver& d, const Element& e) {
  auto r = e.reader();
  attributes(d).underline = r.word();
  attributes(d).underline_colour = read_colour(d, r, ColourUse::kUnderline);
}

void dd_character_mode(Driver& d, const Element& e) {
  constexpr std::uint16_t kCharacterModeMax = 2;
  auto r = e.reader();
  TextAttributes& a = attributes(d);
  const std::uint16_t mode = r.word();
  // An unknown mode turns into 0 instead of keeping the old one, and the flag and colour after it
  // are still stored.
  a.character_mode = mode <= kCharacterModeMax ? mode : 0;
  a.character_flag = r.word() != 0;
  a.character_colour = read_colour(d, r, ColourUse::kCharacter);
}

void dd_script_mode(Driver& d, const Element& e) {
  // Read as signed, so 0xFFFF becomes -1 and is refused.
  const auto mode = static_cast<std::int16_t>(e.reader().word());
  if (mode >= 0 && mode <= kScriptMax) attributes(d).script = static_cast<std::uint16_t>(mode);
}

void dd_shadow_mode(Driver& d, const Element& e) {
  auto r = e.reader();
  TextAttributes& a = attributes(d);
  a.shadow = r.word() != 0;
  a.shadow_colour = read_colour(d, r, ColourUse::kShadow);
  a.shadow_dx = r.vdc();
  a.shadow_dy = r.vdc();
}

void dd_text_offset(Driver& d, const Element& e) {
  auto r = e.reader();
  // Kept as percentages, not scaled here, so a height set later still applies to them.
  attributes(d).offset_x = r.vdc();
  attributes(d).offset_y = r.vdc();
}

}  // namespace metaink::driver
