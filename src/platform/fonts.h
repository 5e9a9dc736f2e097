// The installed fonts: which families there are, and how a face measures.
//
// The driver lists the families once per open and matches picture fonts against them; text
// output and the text inquiries measure with the same faces, so that a metafile's layout fits
// the fonts a player will draw it with. The system chooses the face for a request (on POSIX
// fontconfig, so that "Arial" finds its metric twin) and measures it (FreeType, from the face's
// own tables). Faces are opened once and kept.
//
// Units: heights, widths and advances are in the caller's device units, as a display device
// context measures with mapping mode text; weights are 100 (thin) to 900 (black), 400 regular.
// Where no font can be found at all, or a test asks for it, every face measures with the fixed
// metrics below, so that output stays predictable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace metaink::platform {

// Font-type bits, as a font enumeration reports them.
inline constexpr std::uint32_t kFontTypeRaster = 0x1;
inline constexpr std::uint32_t kFontTypeDevice = 0x2;
inline constexpr std::uint32_t kFontTypeTrueType = 0x4;  // every scalable outline face

// Pitch (low two bits) and family class (high four bits) of a face.
inline constexpr std::uint8_t kPitchDefault = 0x0;
inline constexpr std::uint8_t kPitchFixed = 0x1;
inline constexpr std::uint8_t kPitchVariable = 0x2;
inline constexpr std::uint8_t kPitchMask = 0x3;
inline constexpr std::uint8_t kFamilyDontCare = 0x00;
inline constexpr std::uint8_t kFamilyRoman = 0x10;
inline constexpr std::uint8_t kFamilySwiss = 0x20;
inline constexpr std::uint8_t kFamilyModern = 0x30;
inline constexpr std::uint8_t kFamilyScript = 0x40;
inline constexpr std::uint8_t kFamilyDecorative = 0x50;
inline constexpr std::uint8_t kFamilyMask = 0xF0;

inline constexpr std::uint8_t kCharSetAnsi = 0;
inline constexpr std::uint8_t kCharSetSymbol = 2;

inline constexpr std::int32_t kWeightRegular = 400;
inline constexpr std::int32_t kWeightBold = 700;

// One installed family, described by its most regular style (upright, normal width, the weight
// nearest 400).
struct FontFamily {
  std::u16string face;
  std::uint32_t font_type = kFontTypeTrueType;
  std::uint8_t pitch_and_family = kPitchDefault | kFamilyDontCare;
  std::int32_t weight = kWeightRegular;
  bool italic = false;
  std::uint8_t char_set = kCharSetAnsi;
};

// Every installed family once, ordered by face name; empty when there are none (or while the
// fixed metrics are in force).
std::vector<FontFamily> font_families();

struct FontRequest {
  std::u16string_view face;  // a family name; empty or unknown lets the pitch and class decide
  // Negative: the character height (the em) in device units; positive: the cell height (ascent
  // plus descent); 0: a cell height of kDefaultCellHeight.
  std::int32_t height = 0;
  std::int32_t weight = kWeightRegular;  // 0 counts as regular
  bool italic = false;
  std::uint8_t pitch_and_family = kPitchDefault | kFamilyDontCare;
};

inline constexpr std::int32_t kDefaultCellHeight = 16;

struct FontMetrics {
  std::int32_t height = 0;  // ascent + descent
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t internal_leading = 0;  // height less the em
  std::int32_t external_leading = 0;  // the face's suggested gap between lines
  std::int32_t average_width = 0;
  std::int32_t max_width = 0;
  std::int32_t weight = kWeightRegular;
  std::uint8_t pitch_and_family = kPitchDefault;
  std::uint8_t char_set = kCharSetAnsi;
  bool italic = false;
  std::u16string face;  // the family that was chosen
};

// The metrics of the face chosen for the request.
FontMetrics font_metrics(const FontRequest& request);

// The advance of each UTF-16 unit of `text` in the chosen face, at the request's height. A
// surrogate pair's advance is on its first unit and 0 on its second; a character the face lacks
// advances by its missing-glyph box.
std::vector<std::int32_t> font_advances(const FontRequest& request, std::u16string_view text);

// The fixed metrics, in force while on: em e = |height| (or the cell height for positive heights
// and 0), ascent round(0.8 e), descent round(0.2 e), no leadings, every advance and the average
// round(0.5 e), the widest e, fixed pitch, class modern, face "Fixed".
void font_use_fixed_metrics(bool on);
// Whether the fixed metrics are on, or the font system could not start at all.
bool font_fixed_metrics_in_use();

}  // namespace metaink::platform
