// Fonts on POSIX: fontconfig lists and chooses the faces, FreeType reads their tables.
//
// Metrics are computed from the face's design units and scaled once, as a display device
// context reports them for outline fonts: the ascent and descent from the OS/2 table's Windows
// values (which players use to place text), the external leading from the horizontal header's
// line gap less what the Windows values already include, the average width from the OS/2
// table. Hinting plays no part, so every machine measures the same text alike.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/fixed_metrics.h"
#include "platform/fonts.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

// PANOSE values that decide the class.
constexpr int kPanoseLatinText = 2;
constexpr int kPanoseHandWritten = 3;
constexpr int kPanoseDecorative = 4;
constexpr int kPanoseSymbol = 5;
constexpr int kPanoseSansFirst = 11;  // normal, obtuse and perpendicular sans serif
constexpr int kPanoseSansLast = 13;
// Serif styles below this, 0 and 1 (any, no fit), say nothing about the design, so
// family_from_panose answers don't-care for them.
constexpr int kPanoseSerifFirst = 2;
constexpr int kPanoseMonospaced = 9;
constexpr unsigned kSymbolPrivateBase = 0xF000;  // where symbol faces map their 8-bit codes

// What a request resolves to. The FT_Face is borrowed from FontSystem::files, so several entries
// may share one, and destroying an entry closes nothing.
struct Face {
  FT_Face face = nullptr;
  std::u16string family;
  bool symbol = false;  // mapped by the symbol character map
};

// State shared by the public functions below, each of which takes `lock` before touching it. The
// helpers that receive a FontSystem& lock nothing themselves and rely on their caller holding it.
struct FontSystem {
  std::mutex lock;
  bool fixed = false;
  bool started = false;
  bool usable = false;
  FT_Library library = nullptr;
  // The unique_ptr keeps a Face at a fixed address, so a pointer that choose hands out survives
  // later insertions.
  std::map<std::string, std::unique_ptr<Face>> faces;  // by request key
  std::map<std::string, FT_Face> files;                // by file and index, shared by requests
  std::optional<std::vector<FontFamily>> families;

  ~FontSystem() {
    // Faces must be closed before FT_Done_FreeType, which destroys whatever faces the library
    // still has. Only `files` is walked, since `faces` merely repeats its pointers.
    for (auto& [name, face] : files) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    if (started) FcFini();
  }
};

FontSystem& fonts() {
  static FontSystem system;
  return system;
}

bool start(FontSystem& s) {
  if (s.started) return s.usable;
  // Set before the attempt, so a failed start is remembered in `usable` and not tried again on
  // every call.
  s.started = true;
  s.usable = FcInit() == FcTrue && FT_Init_FreeType(&s.library) == 0;
  return s.usable;
}

// Opens a face file once; null when it cannot be read.
FT_Face open_file(FontSystem& s, const std::string& file, int index) {
  // The index is part of the key because one collection file holds several faces.
  const std::string key = file + '\n' + std::to_string(index);
  if (auto found = s.files.find(key); found != s.files.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) return nullptr;
  // FreeType keeps one selected character map per face, and is_symbol_face and FT_Get_Char_Index
  // both depend on this choice. The symbol map is only tried when the face has no Unicode one.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
  }
  s.files.emplace(key, face);
  return face;
}

bool is_symbol_face(FT_Face face) {
  return face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
}

// The class that the face's PANOSE kind and serif style give, or don't-care.
std::uint8_t family_from_panose(int kind, int serif) {
  if (kind == kPanoseHandWritten) return kFamilyScript;
  if (kind == kPanoseDecorative || kind == kPanoseSymbol) return kFamilyDecorative;
  // For Latin text, serif 0 gives don't-care, 5 gives roman and 11 gives swiss.
  if (kind != kPanoseLatinText || serif < kPanoseSerifFirst) return kFamilyDontCare;
  return serif >= kPanoseSansFirst && serif <= kPanoseSansLast ? kFamilySwiss : kFamilyRoman;
}

// The class of the IBM family class (the high byte of the OS/2 table's family class).
std::uint8_t family_from_ibm(int ibm) {
  // Indexed by the class number, 0 to 12. A family class of 0x0802 has the high byte 8 and gives
  // swiss; 13 and above fall outside the table and give don't-care.
  constexpr std::uint8_t kByIbmClass[] = {
      kFamilyDontCare, kFamilyRoman,    kFamilyRoman,     kFamilyRoman, kFamilyRoman,
      kFamilyRoman,    kFamilyDontCare, kFamilyRoman,     kFamilySwiss, kFamilyDecorative,
      kFamilyScript,   kFamilyDontCare, kFamilyDecorative};
  return ibm >= 0 && ibm < static_cast<int>(std::size(kByIbmClass)) ? kByIbmClass[ibm]
                                                                    : kFamilyDontCare;
}

std::uint8_t pitch_and_family_of(FT_Face face, bool monospaced) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Any one of the three signs is enough, and it settles the family as modern before PANOSE or the
  // IBM class is consulted.
  const bool fixed = monospaced || FT_IS_FIXED_WIDTH(face) ||
                     (os2 != nullptr && os2->panose[3] == kPanoseMonospaced);
  if (fixed) return kPitchFixed | kFamilyModern;
  if (os2 == nullptr) return kPitchVariable | kFamilyDontCare;
  std::uint8_t family = family_from_panose(os2->panose[0], os2->panose[1]);
  // sFamilyClass is signed, so the mask removes the sign bits that the shift brings in and keeps
  // the index within 0 to 255.
  if (family == kFamilyDontCare) family = family_from_ibm((os2->sFamilyClass >> 8) & 0xFF);
  return kPitchVariable | family;
}

std::string pattern_string(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) {
    return {};
  }
  // The pattern owns the characters, so they are copied here and the result may outlive it.
  return reinterpret_cast<const char*>(value);
}

int pattern_int(FcPattern* pattern, const char* object, int fallback) {
  int value = fallback;
  // The result code can be ignored: when the property is missing or of another type, `value` keeps
  // the fallback.
  FcPatternGetInteger(pattern, object, 0, &value);
  return value;
}

// How far a style is from the family's regular one; the smallest describes the family.
int style_distance(FcPattern* pattern) {
  // With fontconfig's scales, an upright bold is |200 - 80| = 120 away, a condensed regular 4 *
  // |75 - 100| = 100, and a regular italic 1000. An upright style of ordinary weight and width
  // thus beats a slanted one. Missing values count as regular.
  return std::abs(pattern_int(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) +
         4 * std::abs(pattern_int(pattern, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL) +
         1000 * (pattern_int(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1 : 0);
}

std::vector<FontFamily> list_families(FontSystem& s) {
  std::vector<FontFamily> out;
  FcPattern* all = FcPatternCreate();
  // Only the properties named here come back in the listed patterns; one left out would silently
  // read as its fallback below.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SPACING,
                                          FC_OUTLINE, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = all && objects ? FcFontList(nullptr, all, objects) : nullptr;
  if (set != nullptr) {
    std::map<std::string, FcPattern*> regular;  // the most regular style of each family
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      const std::string family = pattern_string(font, FC_FAMILY);
      if (family.empty()) continue;
      // emplace leaves an existing entry alone, and the strict comparison keeps the first of two
      // equally distant styles. The stored patterns belong to `set`, which therefore has to live
      // until the second loop is done.
      auto [place, fresh] = regular.emplace(family, font);
      if (!fresh && style_distance(font) < style_distance(place->second)) place->second = font;
    }
    for (const auto& [family, font] : regular) {
      FcBool outline = FcTrue;
      FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
      const int spacing = pattern_int(font, FC_SPACING, FC_PROPORTIONAL);
      FontFamily entry;
      entry.face = utf8_to_utf16(family);
      entry.font_type = outline ? kFontTypeTrueType : kFontTypeRaster;
      entry.weight = FcWeightToOpenType(pattern_int(font, FC_WEIGHT, FC_WEIGHT_REGULAR));
      entry.italic = pattern_int(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
      const bool monospaced = spacing == FC_MONO || spacing == FC_CHARCELL;
      // A first answer from fontconfig's spacing alone. It stands when the file cannot be opened,
      // so such a family is still listed.
      entry.pitch_and_family = monospaced ? kPitchFixed | kFamilyModern : kPitchVariable;
      if (FT_Face face =
              open_file(s, pattern_string(font, FC_FILE), pattern_int(font, FC_INDEX, 0))) {
        entry.pitch_and_family = pitch_and_family_of(face, monospaced);
        if (is_symbol_face(face)) entry.char_set = kCharSetSymbol;
      }
      out.push_back(std::move(entry));
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (all) FcPatternDestroy(all);
  return out;
}

const char* generic_family(std::uint8_t pitch_and_family) {
  // Fixed pitch outranks the family bits: a fixed-pitch roman request asks for monospace, not
  // serif.
  if ((pitch_and_family & kPitchMask) == kPitchFixed) return "monospace";
  switch (pitch_and_family & kFamilyMask) {
    case kFamilyRoman:
      return "serif";
    case kFamilyModern:
      return "monospace";
    case kFamilyScript:
      return "cursive";
    case kFamilyDecorative:
      return "fantasy";
    default:
      return "sans-serif";
  }
}

// The face fontconfig chooses for the request; null when none can be opened.
Face* choose(FontSystem& s, const FontRequest& request) {
  // Weight 0 means unspecified; replacing it before the key is built lets it share an entry with
  // an explicit regular weight.
  const std::int32_t weight = request.weight == 0 ? kWeightRegular : request.weight;
  const std::string face = utf16_to_utf8(request.face);
  // Height is absent from the key because a Face holds only unscaled data; requests that differ in
  // height alone share one entry.
  const std::string key = face + '\n' + std::to_string(weight) + '\n' +
                          std::to_string(request.italic) + '\n' +
                          std::to_string(request.pitch_and_family);
  if (auto found = s.faces.find(key); found != s.faces.end()) return found->second.get();

  Face* chosen = nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (pattern != nullptr) {
    if (!face.empty()) {
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    }
    // Added after the requested name, so it ranks as the second preference and decides only when
    // that name gives no match.
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(generic_family(request.pitch_and_family)));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // fontconfig needs both substitutions, in this order, before FcFontMatch: first the configured
    // rules such as aliases, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
      if (FT_Face ft =
              open_file(s, pattern_string(match, FC_FILE), pattern_int(match, FC_INDEX, 0))) {
        auto entry = std::make_unique<Face>();
        entry->face = ft;
        // The family that was matched, which may differ from the one requested; font_metrics
        // reports this name.
        entry->family = utf8_to_utf16(pattern_string(match, FC_FAMILY));
        entry->symbol = is_symbol_face(ft);
        chosen = entry.get();
        s.faces.emplace(key, std::move(entry));
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  return chosen;
}

// Design units of the face, and the scale from them to device units at the request's height.
std::int32_t held(double value) {
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // Converting a double outside the integer's range is undefined, so the clamp has to come before
  // the cast.
  return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

std::int32_t half_up(std::int32_t value) {
  // Widened first so that adding 1 to the largest value cannot overflow. 7 gives 4 and 8 gives 4.
  return static_cast<std::int32_t>((std::int64_t{value} + 1) / 2);
}

struct Scaled {
  const Face* face = nullptr;
  double scale = 0;
  std::int32_t em = 0;
  std::int32_t win_ascent = 0;
  std::int32_t win_descent = 0;
  // Held to the 32-bit range, as a height near its end scales the font's units beyond it.
  std::int32_t round(double units) const { return held(std::round(units * scale)); }
};

Scaled scaled(const Face& face, std::int32_t height) {
  FT_Face ft = face.face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  Scaled out;
  out.face = &face;
  out.win_ascent = os2 ? os2->usWinAscent : ft->ascender;
  // FreeType's descender is negative below the baseline, while the Windows descent is positive,
  // hence the sign change.
  out.win_descent = os2 ? os2->usWinDescent : -ft->descender;
  const double units_per_em = ft->units_per_EM > 0 ? ft->units_per_EM : 1000.0;
  // At least 1, so that a face with empty vertical metrics does not cause a division by zero.
  const double cell = std::max(1, out.win_ascent + out.win_descent);
  // A negative height sets the em, a positive one the whole cell. With 2048 units per em, ascent
  // 1900 and descent 500, height -16 gives 16 / 2048, while height 20 gives 20 / 2400 and an em of
  // 17. The cast precedes the negation because the lowest 32-bit value has no positive
  // counterpart.
  if (height < 0) {
    out.scale = -static_cast<double>(height) / units_per_em;
  } else {
    out.scale = (height == 0 ? kDefaultCellHeight : height) / cell;
  }
  out.em = held(std::round(units_per_em * out.scale));
  return out;
}

// The face for the request, or null when the fixed metrics apply.
Face* face_for(FontSystem& s, const FontRequest& request) {
  // `fixed` is tested first, so forcing the fixed metrics never starts fontconfig or FreeType.
  if (s.fixed || !start(s)) return nullptr;
  return choose(s, request);
}

}  // namespace

std::vector<FontFamily> font_families() {
  FontSystem& s = fonts();
  std::lock_guard guard(s.lock);
  if (s.fixed || !start(s)) return {};
  // Listed once and kept, so families installed later do not appear while the process runs.
  // Callers get a copy, made under the lock.
  if (!s.families) s.families = list_families(s);
  return *s.families;
}

FontMetrics font_metrics(const FontRequest& request) {
  FontSystem& s = fonts();
  std::lock_guard guard(s.lock);
  const Face* face = face_for(s, request);
  if (face == nullptr) return detail::fixed_metrics(request);
  const Scaled at = scaled(*face, request.height);
  FT_Face ft = face->face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));

  FontMetrics m;
  m.ascent = at.round(at.win_ascent);
  m.descent = at.round(at.win_descent);
  // Summed from the rounded parts so that ascent plus descent equals height exactly, even where
  // this is one off the requested cell: 10.5 and 9.5 round to 11 and 10, giving 21.
  m.height = held(static_cast<double>(m.ascent) + m.descent);
  m.internal_leading = held(static_cast<double>(m.height) - at.em);
  if (hhea != nullptr) {
    // Units by which the Windows cell exceeds the horizontal header's. With 1900 + 500 against
    // 1900 - (-400), that is 100, so a line gap of 150 leaves 50 units of external leading; a gap
    // under 100 leaves none.
    const int included = at.win_ascent + at.win_descent - (hhea->Ascender - hhea->Descender);
    m.external_leading = std::max(0, at.round(hhea->Line_Gap - included));
    m.max_width = at.round(hhea->advance_Width_Max);
  } else {
    m.max_width = at.round(ft->max_advance_width);
  }
  // The fallback reads max_width, so both branches above must have set it by now.
  m.average_width = os2 != nullptr && os2->xAvgCharWidth > 0 ? at.round(os2->xAvgCharWidth)
                                                             : half_up(m.max_width);
  m.weight = os2 != nullptr && os2->usWeightClass != 0
                 ? os2->usWeightClass
                 : (ft->style_flags & FT_STYLE_FLAG_BOLD ? kWeightBold : kWeightRegular);
  m.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  m.pitch_and_family = pitch_and_family_of(ft, false);
  m.char_set = face->symbol ? kCharSetSymbol : kCharSetAnsi;
  m.face = face->family;
  return m;
}

std::vector<std::int32_t> font_advances(const FontRequest& request, std::u16string_view text) {
  FontSystem& s = fonts();
  std::lock_guard guard(s.lock);
  // Zero-filled, because the second half of a surrogate pair and a glyph whose advance cannot be
  // read keep this value.
  std::vector<std::int32_t> out(text.size(), 0);
  const Face* face = face_for(s, request);
  if (face == nullptr) return detail::fixed_advances(request, text);
  const Scaled at = scaled(*face, request.height);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is
      // looked up as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    // 0x41 becomes 0xF041; text already written with codes from 0xF000 up passes unchanged.
    if (face->symbol && c < 0x100) c += kSymbolPrivateBase;
    const FT_UInt glyph = FT_Get_Char_Index(face->face, c);
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE returns the advance in design units, which `at` then scales. Each character
    // is rounded by itself, so the sum can differ from the rounded width of the whole run.
    if (FT_Get_Advance(face->face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
      out[i] = at.round(static_cast<double>(advance));
    }
    // Only a joined pair reaches 0x10000, so this steps over its second unit and leaves the full
    // advance on the first.
    if (c >= 0x10000) ++i;
  }
  return out;
}

void font_use_fixed_metrics(bool on) {
  FontSystem& s = fonts();
  std::lock_guard guard(s.lock);
  // Opened faces and the family list are kept, so switching back off resumes with the same
  // choices.
  s.fixed = on;
}

bool font_fixed_metrics_in_use() {
  FontSystem& s = fonts();
  std::lock_guard guard(s.lock);
  // Also true when the libraries cannot be started; unless fixed metrics are forced, asking may
  // itself trigger that first start.
  return s.fixed || !start(s);
}

}  // namespace metaink::platform
