// Font names as pictures write them, and the choice of the closest font.
//
// A picture names a font by free text: a face name followed by weight and style words ("Arial
// Bold Italic"), a class keyword before a face name ("ROMAN:[Times New Roman]"), a face in
// brackets, or a name in 16-bit characters, whose zero bytes read as spaces. `font_parse_attrs`
// turns such a name into class, weight, width, posture and a family name; `font_best_match`
// scores candidates by those attributes and by the distance between phonetic keys of the family
// names, so that "Helvetica" finds "Helv" and a misspelt family still finds its face.
//
// Both the driver (font lists, text output) and the emulation layer's text code (which uses the
// family and its length) parse names here, so the attribute record and the parser's behaviour
// are shared between them. Nothing here keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace metaink {

// Family classes.
enum FontClass : std::uint32_t {
  kFontClassNone = 0,
  kFontClassModern = 1,  // fixed pitch
  kFontClassInscript = 2,
  kFontClassBlackLetter = 3,
  kFontClassRoman = 4,  // serif
  kFontClassSwiss = 5,  // sans serif
  kFontClassScript = 6,
  kFontClassOrnamental = 7,  // decorative
  kFontClassSymbol = 8,
  kFontClassHershey = 9,  // stroke fonts
};

inline constexpr std::uint32_t kFontWeightMedium = 5;  // 1 ultra-light .. 9 ultra-bold
inline constexpr std::uint32_t kFontWidthMedium = 5;   // 1 ultra-condensed .. 9 ultra-expanded
inline constexpr std::uint32_t kFontUpright = 1;
inline constexpr std::uint32_t kFontItalic = 2;  // italic or oblique

// The longest name that the parser reads, and the longest family it keeps.
inline constexpr std::size_t kFontNameMax = 80;
inline constexpr std::size_t kFontFamilyMax = 64;

// What a font name says. Its head (the five words and the family) also begins every record of
// the system font list and of the driver's picture font list.
struct DriverFontAttributes {
  std::uint32_t font_class = kFontClassNone;  // FontClass
  std::uint32_t weight = kFontWeightMedium;
  std::uint32_t width = kFontWidthMedium;
  std::uint32_t posture = kFontUpright;
  std::uint32_t reserved = 0;
  char family[kFontFamilyMax + 4] = {};  // zero-terminated
  // Characters in `family`. A Hershey name without a family reads "SIMPLEX_ROMAN" with length
  // 0, so a caller that goes by the length sees no family.
  std::uint16_t family_length = 0;
};
static_assert(offsetof(DriverFontAttributes, family) == 20);
static_assert(offsetof(DriverFontAttributes, family_length) == 88);

// Parses a font name of `name.size()` bytes; only the first kFontNameMax count. Keywords are
// found without regard to case, in a fixed order that decides between overlapping words
// ("ULTRA-LIGHT" before "LIGHT", the class "BLACK:" before the weight "BLACK"), and cut out of
// the family unless "_" or "-" joins them to the word before ("Helvetica_BOLD" keeps its
// family, yet sets the weight). A bracketed part names the family as it stands. The caller's
// text is never written.
DriverFontAttributes font_parse_attrs(std::string_view name);

// A length-prefixed name as records carry it, its length held to 0..`limit` (kFontNameMax, or
// the 64 name bytes of a font record), so that a negative or oversized length reads no further.
std::string_view font_name_view(std::int32_t length, const char* bytes,
                                std::size_t limit = kFontNameMax);

// The phonetic key of a word of lower-case letters (at most 40 count): at most 20 characters,
// so that words that sound alike ("phone", "fone") share a key. An underscore stands for a
// vowel sound at the start or the end, a capital Y for a final i or y sound.
struct PhoneticKey {
  char text[21] = {};
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
};
PhoneticKey font_phonetic_key(std::string_view letters);

// What matching reads of a candidate: attributes and the family, whatever record holds them.
struct FontCandidate {
  std::uint32_t font_class = kFontClassNone;
  std::uint32_t weight = kFontWeightMedium;
  std::uint32_t width = kFontWidthMedium;
  std::uint32_t posture = kFontUpright;
  std::string_view family;  // up to its first zero byte
};
FontCandidate font_candidate(const DriverFontAttributes& attributes);

// The score at which no candidate is chosen, and the index then returned.
inline constexpr std::uint32_t kFontNoMatch = 32767;

struct FontMatch {
  std::int32_t index = 0;              // 0-based; 0 when nothing scored below kFontNoMatch
  std::uint32_t score = kFontNoMatch;  // 0 for the same key and the same attributes
};

// The candidate closest to the font name `query` (cut at its first zero byte): a class
// mismatch weighs 600, one step of name distance 20, of weight 6, of width 5, of posture 4.
// A Hershey query weighs only the class and the name. The first of equal scores wins.
FontMatch font_best_match(std::string_view query, std::span<const FontCandidate> candidates);

}  // namespace metaink
