// The installed fonts, judged by the published metrics of the faces that the build installs:
// Liberation Sans keeps the advance widths of the common sans face it replaces, DejaVu Sans
// Mono advances every character alike.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

namespace {

namespace p = metaink::platform;

// A design-unit em of the Liberation and DejaVu faces, so that metrics read as the font tables.
constexpr std::int32_t kEm = 2048;

const p::FontFamily* find_family(const std::vector<p::FontFamily>& families,
                                 std::u16string_view face) {
  const auto found = std::find_if(families.begin(), families.end(),
                                  [&](const p::FontFamily& f) { return f.face == face; });
  return found == families.end() ? nullptr : &*found;
}

TEST(Fonts, FamiliesAreListedOnceWithTheirPitchClassAndType) {
  const auto families = p::font_families();
  ASSERT_FALSE(families.empty());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                             [](const auto& a, const auto& b) { return a.face < b.face; }));
  EXPECT_EQ(std::adjacent_find(families.begin(), families.end(),
                               [](const auto& a, const auto& b) { return a.face == b.face; }),
            families.end());

  struct Expected {
    std::u16string_view face;
    std::uint8_t pitch_and_family;
  };
  const Expected cases[] = {
      {u"Liberation Sans", p::kPitchVariable | p::kFamilySwiss},
      {u"Liberation Serif", p::kPitchVariable | p::kFamilyRoman},
      {u"Liberation Mono", p::kPitchFixed | p::kFamilyModern},
      {u"DejaVu Sans", p::kPitchVariable | p::kFamilySwiss},
      {u"DejaVu Sans Mono", p::kPitchFixed | p::kFamilyModern},
  };
  for (const Expected& c : cases) {
    const p::FontFamily* family = find_family(families, c.face);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->pitch_and_family, c.pitch_and_family);
    EXPECT_EQ(family->font_type, p::kFontTypeTrueType);
    // Described by the regular style, though the bold and italic files are installed too.
    EXPECT_EQ(family->weight, p::kWeightRegular);
    EXPECT_FALSE(family->italic);
    EXPECT_EQ(family->char_set, p::kCharSetAnsi);
  }
}

TEST(Fonts, ArialIsMeasuredWithItsMetricTwin) {
  const p::FontMetrics m = p::font_metrics({.face = u"Arial", .height = -kEm});
  EXPECT_EQ(m.face, u"Liberation Sans");
  // The face's Windows ascent and descent, and its line gap, in design units.
  EXPECT_EQ(m.ascent, 1854);
  EXPECT_EQ(m.descent, 434);
  EXPECT_EQ(m.height, 1854 + 434);
  EXPECT_EQ(m.internal_leading, 1854 + 434 - kEm);
  EXPECT_EQ(m.external_leading, 67);
  EXPECT_EQ(m.average_width, 1208);
  // The widest advance (2240) or, where the system measures the glyphs' boxes, a little more.
  EXPECT_GE(m.max_width, 2240);
  EXPECT_LE(m.max_width, 2 * kEm);
  EXPECT_EQ(m.weight, p::kWeightRegular);
  EXPECT_EQ(m.pitch_and_family, p::kPitchVariable | p::kFamilySwiss);

  // The widths every Arial-compatible face keeps: A 1366, W 1933, i 455, space 569.
  const auto advances = p::font_advances({.face = u"Arial", .height = -kEm}, u"AWi ");
  EXPECT_EQ(advances, (std::vector<std::int32_t>{1366, 1933, 455, 569}));
}

TEST(Fonts, HeightsScaleTheEmOrTheCell) {
  // A positive height is the cell: 2288 units scale by exactly 1.
  const p::FontMetrics cell = p::font_metrics({.face = u"Liberation Sans", .height = 2288});
  EXPECT_EQ(cell.ascent, 1854);
  EXPECT_EQ(cell.internal_leading, 240);

  // At an em of 100 each advance is its design width scaled and rounded: A 66.7, i 22.2.
  const auto small = p::font_advances({.face = u"Liberation Sans", .height = -100}, u"Ai");
  EXPECT_EQ(small, (std::vector<std::int32_t>{67, 22}));
  const p::FontMetrics m = p::font_metrics({.face = u"Liberation Sans", .height = -100});
  EXPECT_EQ(m.ascent, 91);  // 1854 / 20.48 = 90.5
  EXPECT_EQ(m.descent, 21);
  EXPECT_EQ(m.internal_leading, 12);
}

TEST(Fonts, StylesAndClassesChooseTheirFaces) {
  const p::FontMetrics bold = p::font_metrics(
      {.face = u"Liberation Serif", .height = -kEm, .weight = p::kWeightBold, .italic = true});
  EXPECT_EQ(bold.face, u"Liberation Serif");
  EXPECT_EQ(bold.weight, p::kWeightBold);
  EXPECT_TRUE(bold.italic);

  // An unknown face falls back by its pitch: a fixed-pitch request gets a monospaced face,
  // every character of which advances alike.
  const p::FontRequest fixed = {.face = u"No Such Face At All",
                                .height = -kEm,
                                .pitch_and_family = p::kPitchFixed | p::kFamilyModern};
  EXPECT_EQ(p::font_metrics(fixed).pitch_and_family & p::kPitchMask, p::kPitchFixed);
  const auto advances = p::font_advances(fixed, u"iWm .");
  EXPECT_EQ(std::count(advances.begin(), advances.end(), advances[0]), 5);
  EXPECT_GT(advances[0], 0);
}

TEST(Fonts, SurrogatePairsAdvanceOnce) {
  const auto advances = p::font_advances({.face = u"DejaVu Sans", .height = -kEm}, u"A\U0001D400B");
  ASSERT_EQ(advances.size(), 4u);
  EXPECT_EQ(advances[0], 1401);
  EXPECT_GT(advances[1], 0);  // the face lacks it: its missing-glyph box
  EXPECT_EQ(advances[2], 0);
  EXPECT_EQ(advances[3], 1405);
}

TEST(Fonts, FixedMetricsOnRequest) {
  p::font_use_fixed_metrics(true);
  const p::FontMetrics m = p::font_metrics({.face = u"Arial", .height = -100});
  const auto advances = p::font_advances({.face = u"Arial", .height = -100}, u"iW\U0001D400");
  const auto families = p::font_families();
  const bool in_use = p::font_fixed_metrics_in_use();
  p::font_use_fixed_metrics(false);

  EXPECT_TRUE(in_use);
  EXPECT_EQ(m.face, u"Fixed");
  EXPECT_EQ(m.ascent, 80);
  EXPECT_EQ(m.descent, 20);
  EXPECT_EQ(m.internal_leading, 0);
  EXPECT_EQ(m.average_width, 50);
  EXPECT_EQ(m.max_width, 100);
  EXPECT_EQ(advances, (std::vector<std::int32_t>{50, 50, 50, 0}));
  EXPECT_TRUE(families.empty());
  EXPECT_EQ(p::font_metrics({.face = u"Arial", .height = -kEm}).face, u"Liberation Sans");
}

}  // namespace
