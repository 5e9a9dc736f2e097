/*
 * Works out the face, weight, slant, pitch and character set that a run of text asks for.
 * attributes_of first finds a font description: from the picture's fonts, by index or by name, or
 * by parsing a name when the picture has none. run_font then takes the face from that description,
 * or straight from a 16-bit font name. The character set is settled last: a starting value,
 * replaced by a known code or, failing that, by the font's class. The driver state is read and not
 * changed.
 */
#include "driver/text_fonts.h"

#include <cstring>
#include <vector>

#include "driver/fonts/system_fonts.h"
#include "driver/state.h"
#include "platform/platform.h"

namespace metaink::driver {
namespace {

// A code without a row leaves the starting character set in place and lets the class table below
// replace it.
struct CodeCharSet {
  std::uint32_t code;
  std::uint8_t char_set;
};
// Character set codes and the font character sets that draw them.
constexpr CodeCharSet kCodeCharSets[] = {
    {0x40000100, 128},
    {0x40000200, 136},
    {0x40000400, 134},
    {0x40000800, 129},
    {1, 0},
    {2, 255},
    {8, 2},
    {64, 1},
};
constexpr std::uint8_t kCharSetDefault = 1;
constexpr std::uint8_t kCharSetOem = 255;
constexpr std::uint8_t kCharSetSymbol = 2;

struct ClassPitch {
  std::uint32_t font_class;
  std::uint8_t pitch_and_family;
  // Since 0 means "keep", a class cannot ask for character set 0, although code 1 in the table
  // above does.
  std::uint8_t char_set_without_code;  // 0: keep the one chosen
};
constexpr ClassPitch kClassPitch[] = {
    {kFontClassModern, 48, kCharSetOem},
    {kFontClassRoman, 16, kCharSetOem},
    {kFontClassSwiss, 32, 0},
    {kFontClassScript, 66, kCharSetOem},
    {kFontClassOrnamental, 82, kCharSetOem},
    {kFontClassSymbol, 82, kCharSetSymbol},
};

constexpr std::uint32_t kWeightStep = 100;

DriverFontAttributes attributes_of(const Driver& d, const TextAttributes& a) {
  const auto& pictures = d.state.picture_fonts;
  if (d.state.picture.font_selection != 1) {
    const auto& matches = d.state.font_matches;
    // An index beyond the list takes the first font.
    std::size_t entry = a.font_index >= 1 && a.font_index <= matches.size() ? a.font_index - 1 : 0;
    // The index counts from 1: with five matches, 3 gives entry 2, while 0 or 9 gives entry 0.
    // This test still matters because the list may be empty.
    if (entry < matches.size()) {
      const auto font = static_cast<std::size_t>(matches[entry].picture_font);
      if (font < pictures.size()) return pictures[font].attributes;
    }
    if (!pictures.empty()) return pictures.front().attributes;
    return font_parse_attrs({});
  }
  if (!pictures.empty()) {
    std::vector<FontCandidate> candidates;
    candidates.reserve(pictures.size());
    // Candidates keep the order of the pictures, so the match's index can be used on both lists.
    // Skipping or sorting any would pick the wrong font.
    for (const PictureFont& p : pictures) candidates.push_back(font_candidate(p.attributes));
    const FontMatch match = font_best_match(a.font_name, candidates);
    return pictures[static_cast<std::size_t>(match.index)].attributes;
  }
  return font_parse_attrs(a.font_name);
}

}  // namespace

RunFont run_font(const Driver& d, const TextAttributes& a, bool for_output) {
  RunFont font;
  font.attributes = attributes_of(d, a);
  // The length is bounded because a family that fills its array may have no terminator.
  std::string family(font.attributes.family, strnlen(font.attributes.family, kFontFamilyMax));
  if (family == "System") family = "Helvetica";
  // A face sent in 16-bit characters when CHARACTER SET's entry 2 says so.
  if ((d.state.character_set_codes[2] & kCharCodeWide) != 0 && !a.font_name.empty() &&
      d.state.picture_fonts.empty()) {
    std::u16string wide;
    // Low byte first: 0x41 0x00 gives U+0041. An odd last byte is dropped, and the casts through
    // uint8_t stop bytes from 0x80 up from being sign-extended.
    for (std::size_t i = 0; i + 1 < a.font_name.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(a.font_name[i]) |
                                           static_cast<std::uint8_t>(a.font_name[i + 1]) << 8));
    }
    // A family in brackets is the face; the words around it ("[Arial] Bold") are attributes.
    const auto open = wide.find(u'[');
    // Without an opening bracket the search is skipped, as npos + 1 would wrap to 0 and find a
    // stray closing one.
    const auto close = open == std::u16string::npos ? open : wide.find(u']', open + 1);
    if (close != std::u16string::npos) {
      wide = wide.substr(open + 1, close - open - 1);
    } else {
      std::erase_if(wide, [](char16_t unit) { return unit == u'[' || unit == u']'; });
    }
    font.face = wide;
  } else {
    font.face = platform::utf8_to_utf16(family);
  }
  // Leaves one place of kFaceSize free for the terminator.
  if (font.face.size() >= kFaceSize) font.face.resize(kFaceSize - 1);
  font.weight = static_cast<std::int32_t>(font.attributes.weight * kWeightStep);
  font.italic = font.attributes.posture == kFontItalic;
  const std::uint32_t code = a.character_set_code;
  bool known = false;
  font.char_set = for_output ? d.state.settings.character_set : kCharSetDefault;
  for (const CodeCharSet& c : kCodeCharSets) {
    if (c.code == code) {
      font.char_set = c.char_set;
      known = true;
    }
  }
  for (const ClassPitch& c : kClassPitch) {
    if (c.font_class != font.attributes.font_class) continue;
    font.pitch_and_family = c.pitch_and_family;
    // Modern and Roman replace the character set just when the family has the class's own name. A
    // Modern font called "Courier" gets pitch 48 but keeps its set; one called "Modern", with no
    // known code, gets 255.
    const bool named_class = (c.font_class == kFontClassModern && family == "Modern") ||
                             (c.font_class == kFontClassRoman && family == "Roman") ||
                             c.font_class == kFontClassScript ||
                             c.font_class == kFontClassOrnamental ||
                             c.font_class == kFontClassSymbol;
    if (!known && c.char_set_without_code != 0 && named_class)
      font.char_set = c.char_set_without_code;
  }
  return font;
}

}  // namespace metaink::driver
