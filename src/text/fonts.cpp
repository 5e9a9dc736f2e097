// Font-name parsing for measurement, the picture's font-name list, and name conversion.
#include "text/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "base/font_names.h"
#include "element/codes.h"
#include "emulation/state.h"
#include "platform/platform.h"
#include "text/attributes.h"

namespace metaink::text {

using K = FontKeywordKind;

// Splits font names into a face and style values, keeps the picture's numbered list of font names,
// and converts names into the set that the driver takes. The list services fetch the current
// emulation state, bring a record's name into its listed form and cut the resulting number to the
// client's index precision. Adding and finding use the same listed form, so a name is found
// however its record was encoded. The list, the conversion slots and the table cache all live in
// the state's text part, so results depend on the character sets in force at the call.
const FontKeyword kFontKeywordTable[56] = {
    {"MODERN:", K::kClass, 1},         {"INSCRIPT:", K::kClass, 2},
    {"BLACK:", K::kClass, 3},          {"ROMAN:", K::kClass, 4},
    {"SWISS:", K::kClass, 5},          {"SCRIPT:", K::kClass, 6},
    {"ORNAMENTAL:", K::kClass, 7},     {"SYMBOL:", K::kClass, 8},
    {"HERSHEY:", K::kClass, 9},        {"MONOSPACE:", K::kClass, 1},
    {"SANSERIF:", K::kClass, 5},       {"SANS:", K::kClass, 5},
    {"SERIF:", K::kClass, 4},          {"DECORATIVE:", K::kClass, 7},
    {"DECOR:", K::kClass, 7},          {"ORNAM:", K::kClass, 7},
    {"ULTRA-LIGHT", K::kWeight, 1},    {"EXTRA-LIGHT", K::kWeight, 2},
    {"SEMI-LIGHT", K::kWeight, 4},     {"LIGHT", K::kWeight, 3},
    {"MEDIUM", K::kWeight, 5},         {"SEMI-BOLD", K::kWeight, 6},
    {"EXTRA-BOLD", K::kWeight, 8},     {"ULTRA-BOLD", K::kWeight, 9},
    {"BOLD", K::kWeight, 7},           {"ULTRALIGHT", K::kWeight, 1},
    {"EXTRALIGHT", K::kWeight, 2},     {"SEMILIGHT", K::kWeight, 4},
    {"SEMIBOLD", K::kWeight, 6},       {"EXTRABOLD", K::kWeight, 8},
    {"ULTRABOLD", K::kWeight, 9},      {"THIN", K::kWeight, 1},
    {"DEMI-BOLD", K::kWeight, 6},      {"DEMIBOLD", K::kWeight, 6},
    {"DEMI", K::kWeight, 6},           {"HEAVY", K::kWeight, 8},
    {"BLACK", K::kWeight, 8},          {"ULTRA-CONDENSED", K::kWidth, 1},
    {"EXTRA-CONDENSED", K::kWidth, 2}, {"CONDENSED", K::kWidth, 3},
    {"SEMI-CONDENSED", K::kWidth, 4},  {"MEDIUM-EXPANSION", K::kWidth, 5},
    {"SEMI-EXPANDED", K::kWidth, 6},   {"EXPANDED", K::kWidth, 7},
    {"EXTRA-EXPANDED", K::kWidth, 8},  {"ULTRA-EXPANDED", K::kWidth, 9},
    {"ULTRACONDENSED", K::kWidth, 1},  {"EXTRACONDENSED", K::kWidth, 2},
    {"SEMICONDENSED", K::kWidth, 4},   {"MEDIUMEXPANSION", K::kWidth, 5},
    {"SEMIEXPANDED", K::kWidth, 6},    {"EXTRAEXPANDED", K::kWidth, 8},
    {"ULTRAEXPANDED", K::kWidth, 9},   {"UPRIGHT", K::kPosture, 1},
    {"ITALIC", K::kPosture, 2},        {"OBLIQUE", K::kPosture, 2},
};

namespace {

// Stands in when a name of the Hershey class leaves no face of its own.
constexpr std::string_view kHersheyFace = "SIMPLEX_ROMAN";
constexpr std::uint32_t kHersheyClass = 9;
// A font record's name field, and the longest name that the layer builds into it.
constexpr std::size_t kNameField = 64;
constexpr std::size_t kConvertedBuffer = 128;
constexpr std::size_t kBuiltNameLimit = 62;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = platform::ascii_upper(c);
  return out;
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = platform::ascii_lower(c);
  return out;
}

// Returns a view into the argument, so the result lives only as long as the characters behind it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void set_face(FontAttributes& a, std::string_view face) {
  // The cut comes before the trim, so a blank left at the cut is removed too, and the last byte of
  // the face stays zero.
  face = trimmed(face.substr(0, std::min(face.size(), kFaceNameBytes - 1)));
  std::memset(a.face, 0, sizeof a.face);
  std::memcpy(a.face, face.data(), face.size());
}

// An index of the list in the index precision `bits`: the low byte or word for 8 and 16 bits,
// the 16-bit index widened with its sign for 24 and 32.
std::int32_t in_precision(std::uint16_t bits, std::uint32_t index) {
  // Index 300 becomes 44 in 8 bits and stays 300 in the wider forms; index 40000 stays 40000 in 16
  // bits but reads as -25536 in 24 or 32.
  constexpr std::uint16_t kByteBits = 8;
  constexpr std::uint16_t kWordBits = 16;
  if (bits == kByteBits) return static_cast<std::int32_t>(index & 0xFF);
  if (bits == kWordBits) return static_cast<std::int32_t>(index & 0xFFFF);
  return static_cast<std::int16_t>(index);
}

// The bytes of a record's name field: up to the first zero byte, or for a name in 16-bit units
// up to the first zero unit, within the field.
std::string_view name_field(const char* name, bool wide) {
  std::size_t n = 0;
  // Units are tested as pairs because a Latin letter in UTF-16 contains a zero byte: 41 00 42 00
  // 00 00 has a length of 4, where a byte search would stop at 1.
  if (wide) {
    while (n + 1 < kNameField && (name[n] != 0 || name[n + 1] != 0)) n += 2;
  } else {
    // A name that fills the field without a terminating zero is taken at its full 64 bytes.
    n = strnlen(name, kNameField);
  }
  return {name, n};
}

}  // namespace

FontAttributes font_parse_name(std::string_view name) {
  FontAttributes a;
  // Anything behind the first zero byte is ignored, so a fixed-size field can be passed in whole.
  name = name.substr(0, std::min(name.size(), strnlen(name.data(), name.size())));
  bool bracketed = false;
  if (const auto open = name.find('['); open != std::string_view::npos) {
    if (const auto close = name.find(']', open + 1); close != std::string_view::npos) {
      // Text in brackets is taken as the face as it stands, and the keywords found later are not
      // cut from it.
      set_face(a, name.substr(open + 1, close - open - 1));
      bracketed = true;
    }
  }
  // Keywords are searched in the upper-case copy and erased at the same place in both strings.
  // That keeps their positions aligned while `plain` preserves the case of the face.
  std::string upper_copy = upper(name);
  std::string plain(name);
  // An entry is cut out before later ones are searched, so the table's order affects the result:
  // SEMI-BOLD comes before BOLD and gives weight 6, not 7. When several words of one kind occur,
  // the one latest in the table wins, not the one latest in the name.
  for (const FontKeyword& k : kFontKeywordTable) {
    const auto at = upper_copy.find(k.keyword);
    if (at == std::string::npos) continue;
    upper_copy.erase(at, k.keyword.size());
    plain.erase(at, k.keyword.size());
    switch (k.kind) {
      case K::kClass:
        a.family_class = k.value;
        break;
      case K::kWeight:
        a.weight = k.value;
        break;
      case K::kWidth:
        a.width = k.value;
        break;
      case K::kPosture:
        a.posture = k.value;
        break;
    }
  }
  // Without brackets the face is what the keywords leave: "Foo BOLD" gives the face "Foo" and
  // weight 7.
  if (!bracketed) set_face(a, plain);
  if (a.face[0] == 0 && a.family_class == kHersheyClass) set_face(a, kHersheyFace);
  return a;
}

// Numbers start at 1 and follow the order of arrival. Names that differ only in case get separate
// entries.
std::uint32_t font_list_add(FontNameList& list, std::string_view name) {
  std::string key(name);
  if (const auto it = list.exact.find(key); it != list.exact.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(list.names.size() + 1);
  list.names.push_back(key);
  // Keeps the number of the first spelling: after "Foo" as 1 and "FOO" as 2, a search for either
  // by position answers 1.
  list.folded.try_emplace(lower(key), index);
  // The key is moved only here, after its last other use.
  list.exact.emplace(std::move(key), index);
  return index;
}

std::uint32_t font_list_position(const FontNameList& list, std::string_view name) {
  const auto it = list.folded.find(lower(name));
  // An unknown name answers 1, the first entry of the list, and is not added.
  return it != list.folded.end() ? it->second : 1;
}

// The form in which a record's name is listed: a name in 16-bit units (by the font-name slot's
// source set) runs to its first zero unit and is listed as converted for the driver.
std::string listed_form(emulation::EmulationState& emu, const char* name) {
  const bool wide = (emu.text.conversions[kFontNameSlot].source & kCharsetWide) != 0;
  const std::string_view bytes = name_field(name, wide);
  if (wide) {
    // When the slot makes no conversion, the name's raw bytes are listed instead.
    if (auto converted = font_convert_name(emu, bytes, 0)) return std::move(*converted);
  }
  return std::string(bytes);
}

std::int32_t font_list_index(emulation::EmulationState& emu, const binding::Context* c,
                             const char* name) {
  if (!name) return 0;
  TextState& t = emu.text;
  std::uint32_t index = 0;
  try {
    index = font_list_add(t.fonts, listed_form(emu, name));
  } catch (const std::bad_alloc&) {
    emulation::emu_raise(emu, emulation::kErrorNoMemory);
    // Falls back to the number of the last listed name, or 0 while the list is empty.
    index = static_cast<std::uint32_t>(t.fonts.names.size());
  }
  // Without a context the name is still listed, but the caller gets 0.
  return c ? in_precision(c->precision.index, index) : 0;
}

std::int32_t font_list_find(emulation::EmulationState& emu, const binding::Context& c,
                            const char* name) {
  const std::uint32_t index = name ? font_list_position(emu.text.fonts, listed_form(emu, name)) : 1;
  return in_precision(c.precision.index, index);
}

// Numbering starts again at 1 afterwards, so numbers handed out earlier no longer match the list.
void emu_free_font_names(emulation::EmulationState& emu) { emu.text.fonts = FontNameList{}; }

std::int32_t font_service_list_index(binding::Context& c, const char* name) {
  emulation::EmulationState* emu = emulation::emu_current();
  // With no current emulation the answer is 0, whereas the search service below answers 1, as it
  // does for a name it cannot find.
  return emu ? font_list_index(*emu, &c, name) : 0;
}

std::int32_t font_service_list_find(binding::Context& c, const char* name) {
  emulation::EmulationState* emu = emulation::emu_current();
  return emu ? font_list_find(*emu, c, name) : 1;
}

// Converts only the family and rebuilds the name around it, in brackets, within the size of a
// record's name field. Mode 0 goes through the font-name slot; other modes borrow the text slot
// for names in 16-bit units. Nothing is returned when no conversion took place, and the caller
// then has to keep the name it has.
std::optional<std::string> font_convert_name(emulation::EmulationState& emu, std::string_view name,
                                             std::int32_t mode) {
  TextState& t = emu.text;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::uint32_t name_source = t.conversions[kFontNameSlot].source;

  // The family and what stands around it; a family that the name does not hold as written
  // (a keyword cut from its middle, a name in 16-bit units) is the whole name.
  const DriverFontAttributes parsed = font_parse_attrs(name);
  const std::string_view family_text(parsed.family, parsed.family_length);
  std::size_t at = family_text.empty() ? std::string_view::npos : name.find(family_text);
  // These starting values already cover the case of a family not found: it is the whole name, with
  // nothing around it.
  std::string_view prefix, family = name, rest;
  if (at != std::string_view::npos) {
    prefix = name.substr(0, at);
    family = name.substr(at, family_text.size());
    rest = name.substr(at + family_text.size());
  }

  std::string converted(family);
  std::uint32_t target = 0;
  if (mode == 0) {
    CharsetConversion& slot = t.conversions[kFontNameSlot];
    if (!cs_convert_string(t.tables, converted, slot)) return std::nullopt;
    target = slot.target;
  } else {
    if (!(name_source & kCharsetWide)) return std::nullopt;
    CharsetConversion& slot = t.conversions[kTextSlot];
    // The text slot is switched to the set of the font name for one conversion and then back. The
    // restoring call must come before the return on failure, or later text would be converted from
    // the wrong set.
    const std::uint32_t text_source = slot.source;
    emulation::emu_apply_character_set(emu, name_source, kTextSlot);
    const bool done = cs_convert_string(t.tables, converted, slot);
    // Read before the slot is restored, because `slot` refers to the live entry that the next call
    // sets again.
    target = slot.target;
    emulation::emu_apply_character_set(emu, text_source, kTextSlot);
    if (!done) return std::nullopt;
  }

  // A name in 16-bit units is one string of them: what stands around the family is widened.
  const bool wide = (target & kCharsetWide) != 0;
  // Adds a zero high byte after each byte, so "[" becomes 5B 00 for a 16-bit target and stays one
  // byte otherwise.
  const auto widened = [wide](std::string_view bytes) {
    std::string units;
    for (const char c : bytes) {
      units.push_back(c);
      if (wide) units.push_back('\0');
    }
    return units;
  };
  const std::string head = widened(prefix), tail = widened(rest);
  const std::string open = widened("["), close = widened("]");

  std::string out;
  out.reserve(kConvertedBuffer);
  out.append(head, 0, cs_whole_characters(head, kBuiltNameLimit, target));
  // A prefix that ends in "[" has opened the bracket already, and its closing partner is then
  // expected in the rest of the name.
  const bool bracket = prefix.empty() || prefix.back() != '[';
  if (bracket) out.append(open);
  std::size_t room = converted.size();
  if (out.size() + converted.size() >= kNameField) {
    // The closing bracket still fits the 62 bytes that a font record takes.
    const std::size_t used = out.size() + (bracket ? close.size() : 0);
    // The comparison keeps the unsigned subtraction from wrapping when a long prefix has used up
    // the space.
    room = used < kBuiltNameLimit ? kBuiltNameLimit - used : 0;
    if (room % 2) --room;  // 16-bit units stay whole
  }
  // For a double-byte target this can take less than `room`, so that no lead byte loses its trail.
  out.append(converted, 0, cs_whole_characters(converted, room, target));
  if (bracket) out.append(close);
  // What follows the family is added complete or not at all, so a keyword is not cut in half.
  if (out.size() + tail.size() < kBuiltNameLimit) {
    out.append(tail);
  } else if (!bracket && out.size() + close.size() <= kNameField) {
    // The dropped rest held the bracket that closes the prefix's "[", so one is added here. In
    // 16-bit units, 62 bytes plus this bracket fill the 64-byte field exactly.
    out.append(close);
  }
  return out;
}

}  // namespace metaink::text
