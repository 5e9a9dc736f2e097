// Fonts on Windows: the system lists the families and chooses and measures the faces, on a
// memory device context compatible with the display, in mapping mode text.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/fixed_metrics.h"
#include "platform/fonts.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

using FontKey = std::tuple<std::u16string, std::int32_t, std::int32_t, bool, std::uint8_t>;

// One lock guards all of it. The helpers that take a FontSystem expect the caller to hold that
// lock and must not take it again, since std::mutex is not recursive.
struct FontSystem {
  std::mutex lock;
  bool fixed = false;
  // Set on the first attempt, successful or not, so a context that could not be made is not tried
  // for again.
  bool started = false;
  HDC dc = nullptr;
  std::map<FontKey, HFONT> fonts;
  // Empty until the first listing; after that the same list is served, so fonts installed later do
  // not appear in it.
  std::optional<std::vector<FontFamily>> families;
};

FontSystem& fonts() {
  static FontSystem* const s = new FontSystem;  // lives as long as the process
  return *s;
}

bool start(FontSystem& s) {
  if (!s.started) {
    s.started = true;
    s.dc = ::CreateCompatibleDC(nullptr);
    if (s.dc != nullptr) ::SetMapMode(s.dc, MM_TEXT);
  }
  return s.dc != nullptr;
}

std::u16string face_of(const wchar_t* name) {
  std::u16string out;
  for (; *name != 0; ++name) out += static_cast<char16_t>(*name);
  return out;
}

// Called by GDI for each family and character set; `list` carries the map from list_families. A
// nonzero result asks for the next entry, so returning 0 would cut the listing short.
int CALLBACK add_family(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
  auto& found = *reinterpret_cast<std::map<std::u16string, FontFamily>*>(list);
  if (font->lfFaceName[0] == L'@') return 1;  // the vertical forms of far-eastern faces
  FontFamily f;
  f.face = face_of(font->lfFaceName);
  f.font_type = type & (kFontTypeRaster | kFontTypeDevice | kFontTypeTrueType);
  f.pitch_and_family = font->lfPitchAndFamily;
  f.weight = font->lfWeight == 0 ? kWeightRegular : font->lfWeight;
  f.italic = font->lfItalic != 0;
  f.char_set = font->lfCharSet;
  const auto it = found.find(f.face);
  // One entry per family: the ANSI one when the family has several character sets.
  if (it == found.end() || (it->second.char_set != kCharSetAnsi && f.char_set == kCharSetAnsi)) {
    // A family first met with another character set is overwritten once by its ANSI entry. After
    // that the condition is false for it and later entries are dropped.
    found[f.face] = f;
  }
  return 1;
}

std::vector<FontFamily> list_families(FontSystem& s) {
  std::map<std::u16string, FontFamily> found;
  // Zeroing leaves the face name empty, which with DEFAULT_CHARSET asks for all families in all
  // character sets. The map then returns them sorted by face.
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  ::EnumFontFamiliesExW(s.dc, &all, add_family, reinterpret_cast<LPARAM>(&found), 0);
  std::vector<FontFamily> out;
  for (auto& [name, family] : found) out.push_back(family);
  return out;
}

// Defaults are filled in before the key is built, so a height of 0 and an explicit
// kDefaultCellHeight share one font.
HFONT font_for(FontSystem& s, const FontRequest& request) {
  const std::int32_t height = request.height == 0 ? kDefaultCellHeight : request.height;
  const std::int32_t weight = request.weight == 0 ? kWeightRegular : request.weight;
  FontKey key{std::u16string(request.face), height, weight, request.italic,
              request.pitch_and_family};
  if (const auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;
  LOGFONTW lf{};
  // GDI reads a positive height as the cell height and a negative one as the character height,
  // without internal leading.
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = request.italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = request.pitch_and_family;
  // LF_FACESIZE is 32, so at most 31 units are copied and the zeroed last one ends the name. A
  // 40-unit name is cut to 31 here, while the key keeps all 40.
  const std::size_t n = std::min<std::size_t>(request.face.size(), LF_FACESIZE - 1);
  for (std::size_t i = 0; i < n; ++i) lf.lfFaceName[i] = static_cast<wchar_t>(request.face[i]);
  const HFONT font = ::CreateFontIndirectW(&lf);
  // Only successes are cached, so a font that could not be made is tried again on the next
  // request.
  if (font != nullptr) s.fonts.emplace(key, font);
  return font;
}

// Selects the request's font into the measuring context; false when the fixed metrics apply.
bool select(FontSystem& s, const FontRequest& request) {
  if (s.fixed || !start(s)) return false;
  const HFONT font = font_for(s, request);
  // The font stays selected for the measuring calls that follow. The caller has to keep the lock
  // until they are done, or another thread could select a different font in between.
  return font != nullptr && ::SelectObject(s.dc, font) != nullptr;
}

}  // namespace

std::vector<FontFamily> font_families() {
  FontSystem& s = fonts();
  const std::lock_guard guard(s.lock);
  if (s.fixed || !start(s)) return {};
  if (!s.families) s.families = list_families(s);
  // Returned as a copy made under the lock, so the caller can use it freely afterwards.
  return *s.families;
}

FontMetrics font_metrics(const FontRequest& request) {
  FontSystem& s = fonts();
  const std::lock_guard guard(s.lock);
  TEXTMETRICW tm{};
  // The order matters: select puts the font into the context that GetTextMetricsW then measures.
  // If either fails, the fixed metrics answer instead.
  if (!select(s, request) || !::GetTextMetricsW(s.dc, &tm)) return detail::fixed_metrics(request);
  FontMetrics m;
  m.height = tm.tmHeight;
  m.ascent = tm.tmAscent;
  m.descent = tm.tmDescent;
  m.internal_leading = tm.tmInternalLeading;
  m.external_leading = tm.tmExternalLeading;
  m.average_width = tm.tmAveCharWidth;
  m.max_width = tm.tmMaxCharWidth;
  m.weight = tm.tmWeight;
  m.italic = tm.tmItalic != 0;
  // The text metric's pitch bit is set for variable pitch; the face's class is in the high bits.
  m.pitch_and_family = static_cast<std::uint8_t>(
      (tm.tmPitchAndFamily & kFamilyMask) |
      ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 ? kPitchVariable : kPitchFixed));
  m.char_set = tm.tmCharSet;
  // This asks for the face GDI actually chose, which may differ from the requested one when that
  // is not installed.
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(s.dc, LF_FACESIZE, face);
  m.face = face_of(face);
  return m;
}

// Gives one advance per UTF-16 unit, so the result is as long as the text. A surrogate pair has
// its whole width on the first unit and 0 on the second: a letter and one pair give {w, p, 0}.
std::vector<std::int32_t> font_advances(const FontRequest& request, std::u16string_view text) {
  FontSystem& s = fonts();
  const std::lock_guard guard(s.lock);
  if (!select(s, request)) return detail::fixed_advances(request, text);
  std::vector<std::int32_t> out(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) {
      const wchar_t units[2] = {static_cast<wchar_t>(text[i]), static_cast<wchar_t>(text[i + 1])};
      SIZE size{};
      if (::GetTextExtentPoint32W(s.dc, units, 2, &size)) out[i] = size.cx;
      ++i;
      continue;
    }
    INT width = 0;
    // A unit that cannot be measured keeps the 0 it was given at the start.
    if (::GetCharWidth32W(s.dc, text[i], text[i], &width)) out[i] = width;
  }
  return out;
}

void font_use_fixed_metrics(bool on) {
  FontSystem& s = fonts();
  const std::lock_guard guard(s.lock);
  s.fixed = on;
}

// Also true when no device context can be had, since measuring then falls back to the fixed
// metrics. Asking may itself create the context.
bool font_fixed_metrics_in_use() {
  FontSystem& s = fonts();
  const std::lock_guard guard(s.lock);
  return s.fixed || !start(s);
}

}  // namespace metaink::platform
