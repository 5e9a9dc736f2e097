// Font names on the layer's side: parsing for measurement, the picture's font-name list, and
// the conversion of a name's family into the driver's character set.
//
// `font_parse_name` splits a free-text name ("ROMAN: Times BOLD ITALIC", "[Arial]
// SEMI-CONDENSED") into class, weight, width, posture and face by a fixed keyword table. It is
// not the driver's parser (`font_parse_attrs`, which cuts keywords only at word boundaries and
// finds other widths): the two give different answers on purpose and stay apart. The layer uses
// the driver's parser only for the family of a name that it converts.
//
// The `FontNameList` maps names to the 1-based indexes that TEXT FONT INDEX elements carry: the
// binding registers every name its font writer sends, and resolves names to indexes for a driver
// that selects fonts by index. The list lives until END METAFILE; a hash beside it keeps each
// look-up constant in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binding/context.h"

namespace metaink::emulation {
struct EmulationState;
}

namespace metaink::text {

inline constexpr std::size_t kFaceNameBytes = 64;

// What `font_parse_name` reads from a name.
struct FontAttributes {
  std::uint32_t family_class = 0;  // 0 none, 1 to 9 by the class keywords
  std::uint32_t weight = 5;        // 1 to 9
  std::uint32_t width = 5;         // 1 to 9
  std::uint32_t posture = 1;       // 1 upright, 2 italic or oblique
  std::uint32_t reserved = 0;
  char face[kFaceNameBytes] = {};  // zero-terminated, at most 63 characters
};

enum class FontKeywordKind : std::uint8_t { kClass = 1, kWeight = 2, kWidth = 3, kPosture = 4 };

struct FontKeyword {
  std::string_view keyword;
  FontKeywordKind kind;
  std::uint8_t value;
};

// Searched once each, in this order, so that a longer word is cut out before a shorter one
// inside it may match.
extern const FontKeyword kFontKeywordTable[56];

FontAttributes font_parse_name(std::string_view name);

struct FontNameList {
  std::vector<std::string> names;  // position p holds index p + 1; names are raw bytes
  std::unordered_map<std::string, std::uint32_t> exact;   // name -> index
  std::unordered_map<std::string, std::uint32_t> folded;  // lower-cased name -> first index
};

// The 1-based index of `name` in the list, added at the end when it is not there.
std::uint32_t font_list_add(FontNameList& list, std::string_view name);
// The 1-based index of the first name equal to `name` without regard to case; 1 when none is.
std::uint32_t font_list_position(const FontNameList& list, std::string_view name);

// The index of the font name `name` (the 64 bytes of a font record's name field, or less when
// a zero ends it), added to the list when it is not there, in the index precision of `c`; 0
// without a context. A name in 16-bit units (font-name slot's source set) runs to its first
// zero unit and is registered as converted for the driver.
std::int32_t font_list_index(emulation::EmulationState& emu, const binding::Context* c,
                             const char* name);
// The index of the name listed equal to `name` (read as `font_list_index` reads it) without
// regard to case, 1 when none is, in the index precision of `c`.
std::int32_t font_list_find(emulation::EmulationState& emu, const binding::Context& c,
                            const char* name);
// The same for the binding's layer services, on the calling thread's layer (0 and 1 on a thread
// without one).
std::int32_t font_service_list_index(binding::Context& c, const char* name);
std::int32_t font_service_list_find(binding::Context& c, const char* name);
// Empties the list (at END METAFILE).
void emu_free_font_names(emulation::EmulationState& emu);

// `name` with its family converted into the driver's set and bracketed, at most 63 bytes and
// cut at whole characters; none when the slot asks for no conversion. Mode 0 converts through
// the font-name slot; any other mode, for a name in 16-bit units only, through the text slot
// set to the font-name slot's source set for the time of the conversion.
std::optional<std::string> font_convert_name(emulation::EmulationState& emu, std::string_view name,
                                             std::int32_t mode);

}  // namespace metaink::text
