/*
 * Checks how the driver turns typefaces into a list of font records and which folder it names for
 * its fonts. BuildSystemFontList works like a font enumeration callback: it takes one face a call,
 * adds a record to the list passed along, and returns 1 to go on or 0 to stop. Some tests feed it
 * faces made by face_named; another has system_fonts_build fill the list from the installed
 * families and matches names against it. The font path test runs in a scratch profile directory.
 */
#include "driver/fonts/system_fonts.h"

#include <metaink/driver.h>

#include <gtest/gtest.h>

#include "driver/setup_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/font_names.h"
#include "platform/fonts.h"
#include "platform/modules.h"
#include "platform/platform.h"

namespace {

namespace d = metaink::driver;
namespace p = metaink::platform;

FontDescription face_named(std::u16string_view name, std::uint8_t pitch_and_family,
                           std::int32_t weight = 400, bool italic = false) {
  FontDescription face{};
  face.weight = weight;
  face.italic = italic ? 1 : 0;
  face.pitch_and_family = pitch_and_family;
  // Stops one unit short of the array, so the zero from the initialisation stays as the terminator
  // and longer names are cut.
  for (std::size_t i = 0; i < name.size() && i + 1 < FONT_FACE_SIZE; ++i) {
    face.face_name[i] = name[i];
  }
  return face;
}

// The weight class is the weight divided by 100 and cut, not rounded: 650 gives 6 and 399 gives 3.
// Posture is 1 for upright and 2 for italic, and a family of "don't care" gets the same class 5 as
// Swiss.
TEST(SystemFontList, RecordsClassWeightPostureTypeAndFamily) {
  struct Case {
    std::uint8_t pitch_and_family;
    std::int32_t weight;
    bool italic;
    std::uint32_t font_class, weight_class, posture;
  };
  const Case cases[] = {
      {FONT_PITCH_VARIABLE | FONT_FAMILY_ROMAN, 400, false, 4, 4, 1},
      {FONT_PITCH_FIXED | FONT_FAMILY_MODERN, 700, false, 1, 7, 1},
      {FONT_FAMILY_SCRIPT, 650, true, 6, 6, 2},
      {FONT_FAMILY_DECORATIVE, 900, false, 7, 9, 1},
      {FONT_FAMILY_SWISS, 100, true, 5, 1, 2},
      {FONT_FAMILY_DONT_CARE, 399, false, 5, 3, 1},
  };
  d::SystemFontList list;
  for (const Case& c : cases) {
    const FontDescription face = face_named(u"Face", c.pitch_and_family, c.weight, c.italic);
    EXPECT_EQ(BuildSystemFontList(&face, nullptr, FONT_TYPE_TRUETYPE, &list), 1);
  }
  ASSERT_EQ(list.count, static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const d::SystemFontRecord& r = *list.records[i];
    EXPECT_EQ(r.font_class, cases[i].font_class) << i;
    EXPECT_EQ(r.weight, cases[i].weight_class) << i;
    EXPECT_EQ(r.width, 5u);
    EXPECT_EQ(r.posture, cases[i].posture) << i;
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.font_type, FONT_TYPE_TRUETYPE);
    EXPECT_STREQ(r.family, "Face");
  }
}

TEST(SystemFontList, FaceNamesBecomeUtf8CutToTheField) {
  d::SystemFontList list;
  // 31 units of "é" are 62 bytes, so a 32nd unit could only be half a character; a face with no
  // terminating zero in its 32 units is read no further.
  FontDescription face = face_named(std::u16string(31, u'\u00e9') + u"x", FONT_FAMILY_SWISS);
  // The helper dropped the "x" and left a zero here; overwriting it makes a name that fills all
  // its units with no terminator.
  face.face_name[31] = u'\u00e9';
  ASSERT_EQ(BuildSystemFontList(&face, nullptr, FONT_TYPE_RASTER, &list), 1);
  std::string expected;
  for (int i = 0; i < 31; ++i) expected += "\xc3\xa9";
  EXPECT_EQ(std::string(list.records[0]->family), expected);
  EXPECT_EQ(list.records[0]->font_type, FONT_TYPE_RASTER);
}

TEST(SystemFontList, StopsAtTheLimitOrAFailedAllocation) {
  d::SystemFontList list;
  const FontDescription face = face_named(u"Face", FONT_FAMILY_SWISS);
  for (std::size_t i = 0; i < d::kSystemFontMax; ++i) {
    ASSERT_EQ(BuildSystemFontList(&face, nullptr, FONT_TYPE_TRUETYPE, &list), 1);
  }
  EXPECT_EQ(BuildSystemFontList(&face, nullptr, FONT_TYPE_TRUETYPE, &list), 0);
  EXPECT_EQ(list.count, 1024);

  // Freeing also resets the count, so the list can be filled again from its first slot, as the
  // count of 1 below confirms.
  d::system_fonts_free(list);
  ASSERT_EQ(BuildSystemFontList(&face, nullptr, FONT_TYPE_TRUETYPE, &list), 1);
  // Only the call under test runs with the failure armed: its result is kept and the failure
  // lifted before anything is checked.
  p::fail_allocation_at(1);
  const std::int32_t failed = BuildSystemFontList(&face, nullptr, FONT_TYPE_TRUETYPE, &list);
  p::fail_allocation_at(0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(list.count, 1);
  // The failed call leaves neither a higher count nor a half-made record in the next slot.
  EXPECT_EQ(list.records[1], nullptr);

  EXPECT_EQ(BuildSystemFontList(nullptr, nullptr, 0, &list), 0);
  EXPECT_EQ(BuildSystemFontList(&face, nullptr, 0, nullptr), 0);
}

TEST(SystemFontList, BuiltFromTheInstalledFamiliesAndMatchedByName) {
  d::SystemFontList list;
  d::system_fonts_build(list);
  const auto families = p::font_families();
  ASSERT_EQ(list.count, static_cast<std::int32_t>(std::min(families.size(), d::kSystemFontMax)));

  const auto candidates = d::system_font_candidates(list);
  const auto serif = metaink::font_best_match("Liberation Serif Italic", candidates);
  // Candidates stand in the same order as the records, so the index of a match serves for both.
  // This needs the Liberation Serif and DejaVu Sans Mono families installed.
  EXPECT_STREQ(list.records[serif.index]->family, "Liberation Serif");
  EXPECT_EQ(list.records[serif.index]->font_class, metaink::kFontClassRoman);
  // The regular face is weight class 4 (400 / 100) against the name's medium 5, and upright
  // against italic: 6 + 4.
  EXPECT_EQ(serif.score, 10u);

  const auto mono = metaink::font_best_match("MODERN:DejaVu Sans Mono", candidates);
  EXPECT_STREQ(list.records[mono.index]->family, "DejaVu Sans Mono");
  EXPECT_EQ(mono.score, 6u);  // the weight step alone

  // Built again, the list starts afresh.
  d::system_fonts_build(list);
  // The candidates date from the first build, so a list that kept its old records would now be
  // longer than they are.
  EXPECT_EQ(list.count, static_cast<std::int32_t>(candidates.size()));
}

std::string module_directory() {
  const std::string module = p::module_file_name();
  // Keeps the trailing separator. Without any separator, npos + 1 wraps to 0 and the result is
  // empty.
  return module.substr(0, module.find_last_of("\\/") + 1);
}

TEST(FontPath, TheProfileSettingWhenItNamesADirectoryElseTheLibrarysFolder) {
  const metaink::driver::testing::ProfileDirectory profiles;
  const std::filesystem::path profile = profiles.library_profile;
  // A folder of the test's own, which no other run shares or removes.
  const std::filesystem::path fonts = profiles.file("fonts");
  std::filesystem::create_directories(fonts);

  struct Case {
    std::string setting;  // empty: no profile at all
    std::string expected;
  };
  const Case cases[] = {
      {"", module_directory()},
      {fonts.string(), fonts.string()},
      {(fonts / "missing").string(), module_directory()},
      {"/" + std::string(300, 'x'), module_directory()},
  };
  for (const Case& c : cases) {
    // An empty setting writes no file, and the profile is removed after each round, so that case
    // really runs without one.
    if (!c.setting.empty())
      std::ofstream(profile) << "[duder]\nVelloran Fonts=" << c.setting << "\n";
    char out[260];
    // Filled with a visible character, so a result that did not bring its own terminator would not
    // compare equal.
    std::memset(out, '?', sizeof out);
    EXPECT_NE(GetFontPath(out), 0) << c.setting;
    EXPECT_EQ(std::string(out), c.expected) << c.setting;
    std::filesystem::remove(profile);
  }
  std::filesystem::remove(fonts);
  EXPECT_EQ(GetFontPath(nullptr), 0);
}

}  // namespace
