// Font-name parsing, the font-name list and the conversion of a name's family.
#include "text/fonts.h"

#include <gtest/gtest.h>

#include <string>

#include "emulation/state.h"

namespace metaink::text {
namespace {

TEST(FontNames, ParseKeywordsInTableOrder) {
  struct Case {
    const char* name;
    std::uint32_t family_class, weight, width, posture;
    const char* face;
  };
  const Case kCases[] = {
      {"ROMAN: Times BOLD ITALIC", 4, 7, 5, 2, "Times"},
      // "CONDENSED" is found inside "SEMI-CONDENSED" before that row is reached.
      {"[Arial] SEMI-CONDENSED", 0, 5, 3, 1, "Arial"},
      // "BOLD" is found first and leaves the four letters.
      {"SEMIBOLD", 0, 7, 5, 1, "SEMI"},
      {"DEMI-BOLD", 0, 6, 5, 1, "-"},
      {"HERSHEY:", 9, 5, 5, 1, "SIMPLEX_ROMAN"},
      {"Courier oblique", 0, 5, 5, 2, "Courier"},
      {"sans: Helvetica Light", 5, 3, 5, 1, "Helvetica"},
      // A closing bracket before any opening one gives no bracketed face.
      {"]Arial[", 0, 5, 5, 1, "]Arial["},
      {"", 0, 5, 5, 1, ""},
  };
  for (const Case& c : kCases) {
    const FontAttributes a = font_parse_name(c.name);
    EXPECT_EQ(a.family_class, c.family_class) << c.name;
    EXPECT_EQ(a.weight, c.weight) << c.name;
    EXPECT_EQ(a.width, c.width) << c.name;
    EXPECT_EQ(a.posture, c.posture) << c.name;
    EXPECT_STREQ(a.face, c.face) << c.name;
  }
  // The face holds at most 63 characters.
  const std::string long_name(100, 'x');
  EXPECT_EQ(std::string(font_parse_name(long_name).face), std::string(63, 'x'));
}

// A name as the binding hands it over: the 64 name bytes of a font record and a zero.
struct RecordName {
  char bytes[65] = {};
  explicit RecordName(std::string_view name) { name.copy(bytes, 64); }
};

TEST(FontNames, TheListGivesOneIndexPerNameAndFindsNamesWithoutRegardToCase) {
  emulation::EmulationState emu;
  binding::Context c;
  c.precision.index = 16;
  EXPECT_EQ(font_list_find(emu, c, RecordName("Arial").bytes), 1);  // an empty list
  EXPECT_EQ(font_list_index(emu, &c, RecordName("Arial").bytes), 1);
  EXPECT_EQ(font_list_index(emu, &c, RecordName("Times").bytes), 2);
  EXPECT_EQ(font_list_index(emu, &c, RecordName("Arial").bytes), 1);
  EXPECT_EQ(font_list_index(emu, &c, RecordName("ARIAL").bytes), 3);  // exact bytes
  EXPECT_EQ(font_list_find(emu, c, RecordName("times").bytes), 2);
  EXPECT_EQ(font_list_find(emu, c, RecordName("arial").bytes), 1);    // the first of two
  EXPECT_EQ(font_list_find(emu, c, RecordName("Courier").bytes), 1);  // not listed
  EXPECT_EQ(font_list_index(emu, nullptr, RecordName("Courier").bytes), 0);
  EXPECT_EQ(emu.text.fonts.names.size(), 4u);  // still registered without a context

  for (int i = 0; i < 300; ++i) font_list_index(emu, &c, RecordName(std::to_string(i)).bytes);
  EXPECT_EQ(font_list_index(emu, &c, RecordName("299").bytes), 304);
  c.precision.index = 8;
  EXPECT_EQ(font_list_index(emu, &c, RecordName("299").bytes), 304 & 0xFF);
  c.precision.index = 32;
  EXPECT_EQ(font_list_find(emu, c, RecordName("299").bytes), 304);

  emu_free_font_names(emu);
  EXPECT_EQ(font_list_index(emu, &c, RecordName("Times").bytes), 1);
}

std::string wide(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    out.push_back(ch);
    out.push_back('\0');
  }
  return out;
}

// `head`, then `family` between brackets, then `tail`, all in 16-bit units.
std::string bracketed(std::string_view head, std::string_view family, std::string_view tail) {
  std::string out(head);
  out.push_back('[');
  out.append(family);
  out.push_back(']');
  out.append(tail);
  return wide(out);
}

TEST(FontNames, ConversionBracketsTheConvertedFamily) {
  struct Case {
    const char* what;
    std::string name, converted;
  };
  const Case kCases[] = {
      {"the family converted, the keywords kept", "Arial Bold", bracketed("", "Arial", " Bold")},
      {"a bracket of the name is kept", "ROMAN:[Times] ", bracketed("ROMAN:", "Times", "")},
      // The driver's parser cuts "Bold" from the middle, so the family is not in the name.
      {"a family not found as written is the whole name", "Arial Bold Narrow",
       bracketed("", "Arial Bold Narrow", "")},
      {"a long family is cut to whole 16-bit units", std::string(40, 'q'),
       bracketed("", std::string(29, 'q'), "")},
  };
  for (const Case& c : kCases) {
    emulation::EmulationState emu;
    emu.text.conversions[kFontNameSlot] = {
        .needed = 1, .source = kCharsetAnsi, .target = kCharsetAnsi | kCharsetWide};
    const auto converted = font_convert_name(emu, c.name, 0);
    ASSERT_TRUE(converted) << c.what;
    EXPECT_EQ(*converted, c.converted) << c.what;
    EXPECT_LE(converted->size(), 62u) << c.what;
  }
  // A prefix longer than the name field leaves no room for the family: the name is still cut
  // to the field, in whole 16-bit units, and closed.
  for (const std::size_t prefix : {40u, 70u, 200u}) {
    emulation::EmulationState emu;
    emu.text.conversions[kFontNameSlot] = {
        .needed = 1, .source = kCharsetAnsi, .target = kCharsetAnsi | kCharsetWide};
    const auto converted = font_convert_name(emu, std::string(prefix, 'k') + "[Arial]", 0);
    ASSERT_TRUE(converted) << prefix;
    EXPECT_LE(converted->size(), 64u) << prefix;
    EXPECT_EQ(converted->size() % 2, 0u) << prefix;
    EXPECT_EQ(converted->substr(converted->size() - 2), wide("]")) << prefix;
  }
  emulation::EmulationState emu;
  EXPECT_FALSE(font_convert_name(emu, "Arial", 0));  // the slot asks for nothing
  EXPECT_FALSE(font_convert_name(emu, "Arial", 1));  // names in 8-bit sets
}

TEST(FontNames, NamesInSixteenBitUnitsAreListedByTheirLengthAsConverted) {
  emulation::EmulationState emu;
  emu.text.conversions[kFontNameSlot] = {
      .needed = 1, .source = kCharsetUnicode, .target = kCharsetAnsi};
  binding::Context c;
  const std::string name = wide("Arial");
  EXPECT_EQ(font_list_index(emu, &c, RecordName(name).bytes), 1);
  ASSERT_EQ(emu.text.fonts.names.size(), 1u);
  EXPECT_EQ(emu.text.fonts.names[0], "[Arial]");
  EXPECT_EQ(font_list_index(emu, &c, RecordName(name).bytes), 1);
  EXPECT_EQ(font_list_index(emu, &c, RecordName(wide("Times")).bytes), 2);
  EXPECT_EQ(font_list_find(emu, c, RecordName(wide("times")).bytes), 2);
}

}  // namespace
}  // namespace metaink::text
