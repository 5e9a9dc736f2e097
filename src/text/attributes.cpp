// Text attribute handlers and their apply setters, and the character-set decisions.
#include "text/attributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "binding/context.h"
#include "binding/convert.h"
#include "element/codes.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "metaink/binding.h"
#include "text/block_text.h"
#include "text/charsets.h"
#include "text/fonts.h"
#include "text/text.h"

namespace metaink::emulation {
namespace {

using text::kCharsetUnicode;
using text::kCharsetWide;

// Capabilities: the character sets that the driver takes for text slot 1, slot 0 and names.
constexpr std::size_t kCapabilityTextSets = 95;
constexpr std::size_t kCapabilityAlternateSets = 96;
constexpr std::size_t kCapabilityNameSets = 97;

// The CHARACTER SET INDEX that stands for a set on a driver without character-set support.
struct SetIndex {
  // Compared for equality with the whole mask once the wide bit is removed, so a mask with two
  // sets in it matches no row.
  std::uint32_t mask;
  std::int32_t index;
};
constexpr SetIndex kSetIndexes[] = {
    {text::kCharsetShiftJis, 4}, {text::kCharsetBig5, 6}, {text::kCharsetGb2312, 8},
    {text::kCharsetHangeul, 5},  {text::kCharsetOem, 7},  {text::kCharsetSymbol, 3},
    {text::kCharsetDefault, 2},
};
// The index for a set that has no row above.
constexpr std::int32_t kOtherSetIndex = 1;

// Bits of `slots_set` by slot 0, 1 and 2.
constexpr std::uint32_t kSlotSetBits[text::kCharsetSlots] = {0x2, 0x1, 0x4};

// Ranges that the handlers keep; other values are sent but not stored.
constexpr std::uint16_t kTextPrecisions = 3;
// These limits are exclusive: paths 0 to 3 are stored, while 4 is sent and not stored.
constexpr std::uint16_t kTextPaths = 4;
constexpr std::uint16_t kScriptModes = 3;
constexpr std::uint16_t kCharModes = 3;
constexpr std::int16_t kHorizontalAlignments = 5;
constexpr std::int16_t kVerticalAlignments = 7;
constexpr std::uint32_t kHighestBundle = 16;

// The longest font name that the layer sends: the 64-byte field less room for a terminator and
// a closing bracket.
constexpr std::size_t kSentNameBytes = 62;

// Picks the bundle entry that an attribute is read from and written to. Each attribute has its own
// selector, so two attributes of the same text can live in different entries.
TextBundleEntry& entry(TextArea& t, std::uint32_t selector) {
  return bundle_entry(t.entries, selector);
}

// The extent pass measures without drawing: setters store but send nothing.
bool extent_pass(const EmulationState& emu) {
  return (emu.core.spool_mode & kSpoolExtentPass) != 0;
}
// While a picture is spooled or measured (not while it is replayed), the driver hears nothing.
bool spooling(const EmulationState& emu) {
  return emu.core.spool_mode != 0 && (emu.core.spool_mode & kSpoolReplaying) == 0;
}

// Requires that core.output is set; it is not tested here.
binding::Context& out(EmulationState& emu) { return *emu.core.output; }

std::uint32_t lowest_single_byte_set(std::uint32_t supported) {
  const std::uint32_t sets = supported & text::kCharsetSingleByteSets;
  // Isolates the lowest set bit: 0x0C & (~0x0C + 1) gives 0x04. With no bit set the result is 0,
  // which callers read as no such set.
  return sets & (~sets + 1);
}

ColourSpec colour_at(element::RecordReader& r) {
  // A colour slot starts and ends on an 8-byte boundary, so the reader is aligned on both sides.
  // Leaving out the second step would shift the fields read after the colour, such as the shadow
  // offsets.
  r.align(8);
  ColourSpec c;
  const auto bytes = r.raw(element::kColourSlot32);
  std::copy(bytes.begin(), bytes.end(), c.bytes.begin());
  r.align(8);
  return c;
}

FontRecord font_at(element::RecordReader& r) {
  r.align(4);
  FontRecord f;
  const auto bytes = r.raw(element::kFontRecord);
  // The copy is made only when the reader delivered a whole record; otherwise the record stays as
  // it was constructed.
  if (bytes.size() == element::kFontRecord) std::memcpy(&f, bytes.data(), sizeof f);
  return f;
}

// The name bytes of a font record: by its length, or to the first zero of the field when the
// length is not a byte count of the field.
std::string_view record_name(const FontRecord& f) {
  const std::size_t n =
      f.length >= 1 && f.length <= sizeof f.name ? f.length : strnlen(f.name, sizeof f.name);
  return {f.name, n};
}

FontRecord record_of(std::string_view name) {
  FontRecord f;
  // A name longer than the field is cut to the field, and the length then counts the cut name.
  const std::size_t n = std::min(name.size(), sizeof f.name);
  f.length = static_cast<std::uint32_t>(n);
  std::memcpy(f.name, name.data(), n);
  return f;
}

// The head of `name` of at most kSentNameBytes, cut at a whole character of the set `mask`.
std::string_view sent_name(std::string_view name, std::uint32_t mask) {
  // A plain cut at 62 bytes could split a double-byte character, so the cut depends on the set in
  // which the bytes are written. The result is a view into `name` and lives no longer than it.
  return name.substr(0, text::cs_whole_characters(name, kSentNameBytes, mask));
}

void send_colour_element(EmulationState& emu,
                         std::uint16_t (*send)(BindingContext*, const CgiColour*),
                         const ColourSpec& colour) {
  const CgiColour c = emu_colr_to_output(emu, colour);
  send(&out(emu), &c);
}

// The height of text of height `h` under the transformation in force: scaled as the y axis
// is scaled against the x axis, so that a rotation keeps it and a quarter turn does not crush it.
double transformed_height(EmulationState& emu, double h) {
  double axes[4] = {1, 0, 0, 1};  // (1, 0) and (0, 1) as 16-byte vectors
  xf_transform_points(emu, axes, 2, XfPointKind::kVector2);
  // The determinant is the area of the transformed unit square, and dividing by the length of its
  // x side leaves its height. Axes (2, 0) and (0, 3) give 6 / 2, so the text is 3 times as high. A
  // quarter turn gives 1 / 1. An x axis of length 0 gives height 0 instead of a division by zero.
  const double det = axes[0] * axes[3] - axes[1] * axes[2];
  const double x_length = std::hypot(axes[0], axes[1]);
  return x_length > 0 ? h * std::fabs(det) / x_length : 0;
}

// --- Handlers -----------------------------------------------------------------------------

bool take(EmulationState& emu, const EmuElement& e) {
  // False means that the element is not to be carried out now, and each handler then returns
  // before it reads or changes anything.
  return rec_record_or_process(emu, e, kStoreMost) != 0;
}

// These wrappers give the reader's member functions the plain form that one_value takes as its
// `Read` argument.
double real_of(element::RecordReader& r) { return r.real(); }
double vdc_of(element::RecordReader& r) { return r.vdc(); }
std::uint16_t word_of(element::RecordReader& r) { return r.word(); }
std::uint32_t index_of(element::RecordReader& r) { return static_cast<std::uint32_t>(r.index()); }

// Fixes the third argument at 1, so that the font setter fits the two-argument call in one_value.
void apply_font_converted(EmulationState& emu, const FontRecord& font) {
  emu_apply_text_font_name(emu, font, 1);
}

// The handler of an element of one value: read by `Read`, handed to the setter `Apply`.
template <auto Apply, auto Read>
void one_value(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  Apply(emu, Read(r));
}

constexpr EmuHandler emu_set_char_expan_factor = one_value<emu_apply_char_expan_factor, real_of>;
constexpr EmuHandler emu_set_char_space = one_value<emu_apply_char_space, real_of>;
constexpr EmuHandler emu_set_text_colr = one_value<emu_apply_text_colr, colour_at>;
constexpr EmuHandler emu_set_char_ht = one_value<emu_apply_char_ht, vdc_of>;
constexpr EmuHandler emu_set_char_set_ind = one_value<emu_apply_char_set_ind, index_of>;
constexpr EmuHandler emu_set_text_font_name = one_value<apply_font_converted, font_at>;
constexpr EmuHandler emu_set_script_mode = one_value<emu_apply_script_mode, word_of>;

void emu_set_underline_mode(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  // Read into a variable first: the order in which call arguments are evaluated is not fixed, and
  // the mode precedes the colour in the element.
  const std::uint16_t mode = r.word();
  emu_apply_underline_mode(emu, mode, colour_at(r));
}

void emu_set_shadow_mode(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t on = r.word();
  const ColourSpec colour = colour_at(r);
  // Inside braces the two reads run from left to right, so the x offset is surely read before the
  // y offset.
  const double offsets[2] = {r.vdc(), r.vdc()};
  emu_apply_shadow_mode(emu, on, colour, offsets);
}

void emu_set_char_mode(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t mode = r.word();
  const std::uint16_t flag = r.word();
  emu_apply_char_mode(emu, mode, flag, colour_at(r));
}

// While the layer collects block text or text on a path, a text path given inside a region's
// definition is that region's; elsewhere in the collection it counts for nothing. Neither is
// stored as the text's path nor sent: the layout sends each region's path itself.
void emu_set_text_path(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t path = r.word();
  BlockTextState& block = emu.text.block;
  // Outside a layout the path is an ordinary attribute and goes through the setter, which stores
  // and sends it.
  if (block.mode == TextLayoutMode::kNone) return emu_apply_text_path(emu, path);
  if (block.phase == kPhaseRegion) block.region.path = path;
}

void emu_set_text_align(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  TextAlignment a;
  a.horizontal = r.word();
  a.vertical = r.word();
  a.continuous_horizontal = r.real();
  a.continuous_vertical = r.real();
  emu_apply_text_align(emu, a);
}

void emu_set_character_set(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  // The mask comes first in the element and the slot after it, so the mask is read in its own
  // statement before the call.
  const std::uint32_t mask = r.u32();
  emu_apply_character_set(emu, mask, static_cast<std::int16_t>(r.word()));
}

void emu_set_text_ind(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  const std::int32_t v = r.index();
  TextArea& t = emu_text_area(emu);
  const auto u = static_cast<std::uint32_t>(v);
  // One unsigned comparison catches both ends. Index 0 wraps to 0xFFFFFFFF and gives 1, as do
  // negative values and 17; index 16 gives 15 > 15, which is false, and stays 16.
  t.bundle_index = u - 1 > kHighestBundle - 1 ? 1 : u;
  for (std::uint32_t* s : {&t.font_selector, &t.precision_selector, &t.expansion_selector,
                           &t.spacing_selector, &t.colour_selector}) {
    // A selector of 0 stays 0, so an attribute that does not follow the bundle is untouched by a
    // new index. The others move to the new entry together.
    if (*s != 0) *s = t.bundle_index;
  }
  // The driver gets the index as it came, even when bundle 1 was stored in its place.
  CSetTextInd(&out(emu), v);
}

void emu_set_text_font_ind(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  // When real font selection is on, the index is dropped. It is not stored in either case.
  if (emu.core.real_font_selection == 0) CSetTextFontInd(&out(emu), r.index());
}

void emu_set_text_prec(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t precision = r.word();
  TextArea& t = emu_text_area(emu);
  // A precision outside the range leaves the stored one as it was.
  if (precision < kTextPrecisions) entry(t, t.precision_selector).precision = precision;
  CSetTextPrec(&out(emu), precision);
}

void emu_set_char_ori(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  // The braces fix the order of the four reads.
  double v[4] = {r.vdc(), r.vdc(), r.vdc(), r.vdc()};  // up x, y; base x, y
  // Block text is laid out before the transformation: its regions keep the vectors as given,
  // (0, 0) included.
  emu.text.block.region.orientation = {{v[0], v[1]}, {v[2], v[3]}};
  // The vectors are transformed as directions, in place, so everything below works with the
  // transformed values.
  xf_transform_points(emu, v, 2, XfPointKind::kVector2);
  TextArea& t = emu_text_area(emu);
  const bool up_zero = v[0] == 0 && v[1] == 0;
  const bool base_zero = v[2] == 0 && v[3] == 0;
  // A zero vector gives no direction, so the last usable orientation is kept when either is zero.
  // The driver is still sent the pair as it is.
  if (!up_zero && !base_zero) t.current.orientation = {{v[0], v[1]}, {v[2], v[3]}};
  if (extent_pass(emu)) return;
  binding::Context& o = out(emu);
  const CgiValue values[4] = {binding::vdc_value(o, v[0]), binding::vdc_value(o, v[1]),
                              binding::vdc_value(o, v[2]), binding::vdc_value(o, v[3])};
  CSetCharOri(&o, values);
}

void emu_set_alt_char_set_ind(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  CSetAltCharSetInd(&out(emu), r.index());
}

void emu_set_text_offset(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  auto r = e.reader();
  TextArea& t = emu_text_area(emu);
  // The offset is stored in the units of the element, without a transformation.
  t.extended.text_offset.x = r.vdc();
  t.extended.text_offset.y = r.vdc();
  binding::Context& o = out(emu);
  C_SetTextOffset(&o, binding::vdc_value(o, t.extended.text_offset.x),
                  binding::vdc_value(o, t.extended.text_offset.y));
}

// Binds each element code to its handler. A new attribute needs a row here to be reached.
constexpr EmuRow kRows[] = {
    {element::kTextBundleIndex, emu_set_text_ind},
    {element::kTextFontIndex, emu_set_text_font_ind},
    {element::kTextPrecision, emu_set_text_prec},
    {element::kCharacterExpansionFactor, emu_set_char_expan_factor},
    {element::kCharacterSpacing, emu_set_char_space},
    {element::kTextColour, emu_set_text_colr},
    {element::kCharacterHeight, emu_set_char_ht},
    {element::kCharacterOrientation, emu_set_char_ori},
    {element::kTextPath, emu_set_text_path},
    {element::kTextAlignment, emu_set_text_align},
    {element::kCharacterSetIndex, emu_set_char_set_ind},
    {element::kAlternateCharacterSetIndex, emu_set_alt_char_set_ind},
    {element::kCharacterSet, emu_set_character_set},
    {element::kTextFontByName, emu_set_text_font_name},
    {element::kUnderlineMode, emu_set_underline_mode},
    {element::kScriptMode, emu_set_script_mode},
    {element::kShadowMode, emu_set_shadow_mode},
    {element::kCharMode, emu_set_char_mode},
    {element::kTextOffset, emu_set_text_offset},
};

}  // namespace

// The text attributes, and TEXT and APPEND TEXT after them.
std::span<const EmuRow> emu_rows_text_attributes() {
  // Built on the first call and kept for the life of the program, which the returned span relies
  // on.
  static const std::vector<EmuRow> rows = [] {
    std::vector<EmuRow> all(std::begin(kRows), std::end(kRows));
    const auto text_rows = emu_rows_text();
    all.insert(all.end(), text_rows.begin(), text_rows.end());
    return all;
  }();
  return rows;
}

std::string_view emu_charset_list_name(const EmulationState& emu, std::uint32_t index) {
  const DescriptorState& d = emu.descriptors;
  // The index counts from 1: index 1 reads charsets[0], and 0 takes the default name. The count is
  // checked against the array as well, since it is a separate field and could be the larger of the
  // two.
  if (index < 1 || index > d.charset_count || index > d.charsets.size()) return "WINDOWS-DEFAULT";
  const CharSetName& entry = d.charsets[index - 1];
  // The field may be full and have no terminator, so the search for the zero stops at its end.
  return {entry.name, strnlen(entry.name, sizeof entry.name)};
}

// --- Apply setters ------------------------------------------------------------------------

void emu_apply_underline_mode(EmulationState& emu, std::uint16_t mode, const ColourSpec& colour) {
  TextArea& t = emu_text_area(emu);
  t.extended.underline_mode = mode;
  t.extended.underline_colour = colour;
  if (extent_pass(emu)) return;
  const CgiColour c = emu_colr_to_output(emu, colour);
  C_SetUnderlineMode(&out(emu), mode, &c);
}

void emu_apply_script_mode(EmulationState& emu, std::uint16_t mode) {
  TextArea& t = emu_text_area(emu);
  // An unknown mode keeps the earlier one in the state, yet is sent on unchanged.
  if (mode < kScriptModes) t.extended.script_mode = mode;
  if (extent_pass(emu)) return;
  C_SetScriptMode(&out(emu), mode);
}

void emu_apply_shadow_mode(EmulationState& emu, std::uint16_t on, const ColourSpec& colour,
                           const double offsets[2]) {
  TextArea& t = emu_text_area(emu);
  // The state holds 0 or 1, while the driver gets the word as it was given.
  t.extended.shadow_on = on != 0 ? 1 : 0;
  t.extended.shadow_colour = colour;
  t.extended.shadow_offset = {offsets[0], offsets[1]};
  if (extent_pass(emu)) return;
  binding::Context& o = out(emu);
  const CgiColour c = emu_colr_to_output(emu, colour);
  C_SetShadowMode(&o, on, &c, binding::vdc_value(o, offsets[0]), binding::vdc_value(o, offsets[1]));
}

void emu_apply_char_mode(EmulationState& emu, std::uint16_t mode, std::uint16_t flag,
                         const ColourSpec& colour) {
  TextArea& t = emu_text_area(emu);
  // Unlike the script mode, an unknown mode is stored as 0: mode 5 stores 0 and sends 5.
  t.extended.char_mode = mode < kCharModes ? mode : 0;
  t.extended.char_mode_flag = flag != 0 ? 1 : 0;
  t.extended.char_mode_colour = colour;
  if (extent_pass(emu)) return;
  const CgiColour c = emu_colr_to_output(emu, colour);
  C_SetCharMode(&out(emu), mode, flag, &c);
}

void emu_apply_char_expan_factor(EmulationState& emu, double factor) {
  TextArea& t = emu_text_area(emu);
  // A factor of zero or less would leave the text without width, so it is not stored.
  if (factor > 0) entry(t, t.expansion_selector).expansion = factor;
  if (extent_pass(emu)) return;
  CSetCharExpanFactor(&out(emu), binding::real_value(out(emu), factor));
}

void emu_apply_char_space(EmulationState& emu, double spacing) {
  TextArea& t = emu_text_area(emu);
  // No range applies here: a negative spacing is stored like any other.
  entry(t, t.spacing_selector).spacing = spacing;
  if (extent_pass(emu)) return;
  CSetCharSpace(&out(emu), binding::real_value(out(emu), spacing));
}

void emu_apply_text_colr(EmulationState& emu, const ColourSpec& colour) {
  TextArea& t = emu_text_area(emu);
  entry(t, t.colour_selector).colour = colour;
  if (extent_pass(emu)) return;
  send_colour_element(emu, CSetTextColr, colour);
}

void emu_apply_char_ht(EmulationState& emu, double height) {
  // Negative heights are replaced before the transformation, so the 1.0 is scaled like a given
  // height; 0 passes as it is.
  if (height < 0) height = 1.0;
  emu_apply_char_ht_transformed(emu, transformed_height(emu, height));
}

// The entry for a height that has already been transformed. Passing such a height to
// emu_apply_char_ht would scale it twice.
void emu_apply_char_ht_transformed(EmulationState& emu, double height) {
  emu_text_area(emu).current.height = height;
  if (extent_pass(emu)) return;
  CSetCharHt(&out(emu), binding::vdc_value(out(emu), height));
}

void emu_apply_text_path(EmulationState& emu, std::uint16_t path) {
  // Paths out of range are sent but leave the stored path alone.
  if (path < kTextPaths) emu_text_area(emu).current.path = path;
  if (extent_pass(emu)) return;
  CSetTextPath(&out(emu), path);
}

void emu_apply_text_align(EmulationState& emu, const TextAlignment& alignment) {
  // Read as signed, so that 0xFFFF becomes -1 and fails the range test. The two codes are stored
  // together or not at all: a valid horizontal with a bad vertical changes nothing.
  const auto h = static_cast<std::int16_t>(alignment.horizontal);
  const auto v = static_cast<std::int16_t>(alignment.vertical);
  if (h >= 0 && h < kHorizontalAlignments && v >= 0 && v < kVerticalAlignments) {
    emu_text_area(emu).current.alignment = alignment;
  }
  if (extent_pass(emu)) return;
  binding::Context& o = out(emu);
  CSetTextAlign(&o, alignment.horizontal, alignment.vertical,
                binding::real_value(o, alignment.continuous_horizontal),
                binding::real_value(o, alignment.continuous_vertical));
}

void emu_apply_char_set_ind(EmulationState& emu, std::uint32_t index) {
  TextArea& t = emu_text_area(emu);
  TextBundleEntry& e = entry(t, t.charset_selector);
  e.charset_index = index;
  // The index is resolved through the picture's list of character sets to a name, and the name to
  // a mask. Index and mask are both kept before the extent test, so measuring uses the right set.
  const std::uint32_t mask = text::cs_mask_from_name(emu_charset_list_name(emu, index));
  e.charset_mask = mask;
  if (extent_pass(emu)) return;
  // Setting the text slot may rewrite entry 0's mask with the driver's set.
  for (const std::int16_t slot : {text::kTextSlot, text::kFontNameSlot, std::int16_t{0}}) {
    emu_apply_character_set(emu, mask, slot);
  }
}

// Stores the font, then converts and shortens its name for the driver. The stored record ends up
// equal to what was sent, except in the extent pass, where it stays as given.
void emu_apply_text_font_name(EmulationState& emu, const FontRecord& font, std::uint32_t convert) {
  TextArea& t = emu_text_area(emu);
  // A reference into the bundle entry, so each assignment to it below changes the stored font.
  FontRecord& kept = entry(t, t.font_selector).font;
  kept = font;
  if (extent_pass(emu)) return;

  const std::uint32_t target = emu.text.conversions[text::kFontNameSlot].target;
  std::optional<std::string> converted;
  // If no conversion is asked for, or none is found, the original name is used. It must then be
  // cut by the slot's source set, because its bytes are still in that set; a converted name is in
  // the target set.
  if (convert) converted = text::font_convert_name(emu, record_name(kept), 0);
  // This has to be a copy. Without a conversion the view points into `kept`, which is overwritten
  // next.
  const std::string name(
      converted ? sent_name(*converted, target)
                : sent_name(record_name(kept), emu.text.conversions[text::kFontNameSlot].source));
  kept = record_of(name);

  CgiFont sent{};
  // The index field carries the length of the name in bytes.
  sent.index = static_cast<std::int32_t>(kept.length);
  std::memcpy(sent.name, kept.name, sizeof sent.name);
  CSetTextFont(&out(emu), &sent);
}

// Decides how text in the set `mask` reaches the driver: the set to send, and whether the bytes
// must be converted. The decision is stored for the slot first, and only then is the driver told.
void emu_apply_character_set(EmulationState& emu, std::uint32_t mask, std::int16_t slot) {
  // Any slot other than 0 and the font name slot counts as the text slot, so -1 or 7 lands there.
  const std::size_t s =
      slot == 0 || slot == text::kFontNameSlot ? static_cast<std::size_t>(slot) : text::kTextSlot;
  text::CharsetConversion& conversion = emu.text.conversions[s];
  const binding::Context* front = emu.core.front;
  const std::size_t capability = s == 0   ? kCapabilityAlternateSets
                                 : s == 2 ? kCapabilityNameSets
                                          : kCapabilityTextSets;
  // Without a front context no set counts as supported.
  const std::uint32_t supported = front ? binding::capability(*front, capability) : 0;
  // A set taken while the picture is only spooled reaches the driver at the replay: until then
  // the slot is not set up, so that the replayed BEGIN PICTURE still sends its default first.
  if (!spooling(emu)) emu.text.slots_set |= kSlotSetBits[s];
  conversion.source = mask;
  // The earlier table and flag belong to the earlier set and are cleared with it.
  conversion.table = nullptr;
  conversion.unmapped = false;

  // Without a set of its own, the driver takes the lowest 8-bit set it offers.
  const auto fall_back = [&] {
    if (const std::uint32_t lowest = lowest_single_byte_set(supported)) {
      conversion.target = lowest;
      conversion.needed = 1;
    } else {
      // With no 8-bit set on offer no conversion is asked for, and the target keeps its earlier
      // value.
      conversion.needed = 0;
    }
  };
  if (mask == text::kCharsetPdfCid) {
    if (supported & text::kCharsetShiftJis) {
      conversion.target = text::kCharsetShiftJis;
      conversion.needed = 1;
    }
  } else if (!(mask & kCharsetWide)) {
    // The driver knows the narrow set, so the bytes go through as they are.
    if (mask & supported) {
      conversion.target = mask;
      conversion.needed = 0;
    } else if (supported & kCharsetUnicode) {
      // A driver that takes Unicode gets the same set with its wide bit added, and the text is
      // converted to that form.
      conversion.target = mask | kCharsetWide;
      conversion.needed = 1;
    } else {
      fall_back();
    }
  } else if (supported & kCharsetUnicode) {
    // Wide text for a Unicode driver needs no change.
    conversion.target = mask;
    conversion.needed = 0;
  } else if (supported != 0 && !(supported & (mask & ~kCharsetWide))) {
    fall_back();
  } else {
    // The narrow form is taken here both when the driver offers it and when it lists no sets at
    // all.
    conversion.target = mask & ~kCharsetWide;
    conversion.needed = 1;
  }

  // The conversion is complete at this point, so it can be used even when there is no driver to
  // tell.
  if (!front || !emu.core.output) return;
  // The text slot's capability decides for all three slots whether the driver has character-set
  // support.
  const bool character_sets = binding::capability(*front, kCapabilityTextSets) != 0;
  if (character_sets) {
    // Entry 0 takes the set that the driver will use, not the one asked for. This precedes the
    // spooling test, so the state is right even when nothing is sent.
    if (s == text::kTextSlot) emu_text_area(emu).entries[0].charset_mask = conversion.target;
    if (spooling(emu)) return;
    C_SetCharacterSet(&out(emu), conversion.target, static_cast<std::uint16_t>(s));
    return;
  }
  // A driver without character-set support has one index for its text, so the other two slots send
  // nothing.
  if (s != text::kTextSlot) return;
  // The index table knows only narrow sets. Wide Shift-JIS loses its wide bit and finds index 4; a
  // set without a row keeps 1.
  const std::uint32_t plain = mask & ~kCharsetWide;
  std::int32_t index = kOtherSetIndex;
  for (const SetIndex& i : kSetIndexes) {
    if (i.mask == plain) index = i.index;
  }
  if (spooling(emu)) return;
  CSetCharSetInd(&out(emu), index);
}

}  // namespace metaink::emulation
