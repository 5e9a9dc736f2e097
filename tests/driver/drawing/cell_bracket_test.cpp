#include "driver/drawing/cell_bracket.h"

#include <gtest/gtest.h>

#include <limits>

namespace metaink::driver {
namespace {

constexpr Point kUpright[3] = {{.x = 0, .y = 100}, {.x = 200, .y = 0}, {.x = 200, .y = 100}};
constexpr Point kTurned[3] = {{.x = 0, .y = 100}, {.x = 200, .y = 0}, {.x = 150, .y = 120}};

TEST(CellBracket, RowsAreWholeBytesPaddedToFour) {
  struct Case {
    std::int64_t nx;
    std::uint32_t precision;
    std::optional<std::size_t> bytes;
  };
  for (const Case& c :
       {Case{1, 1, 4}, Case{33, 1, 8}, Case{3, 8, 4}, Case{5, 8, 8}, Case{3, 24, 12}, Case{7, 4, 4},
        Case{10, 0, 4}, Case{0, 8, std::nullopt}, Case{-4, 8, std::nullopt},
        Case{std::numeric_limits<std::int64_t>::max(), 24, std::nullopt}}) {
    EXPECT_EQ(cell_row_bytes(c.nx, c.precision), c.bytes) << c.nx << " " << c.precision;
  }
}

TEST(CellBracket, CollectsBandsAndDropsRowsBeyondTheImage) {
  CellArrayBracket bracket;
  const CellArrayValues values{
      .nx = 3, .ny = 4, .precision = -8, .draw_mode = 40, .transparent = 1};
  ASSERT_EQ(begin_cell_array(bracket, kTurned, values, true), BracketStart::kCollecting);
  EXPECT_EQ(bracket.precision, 8u);
  EXPECT_EQ(bracket.draw_mode, kDrawModeCopy);         // outside 0..16
  const std::vector<std::uint8_t> band(4 * 3 + 2, 7);  // three rows and a stray part
  EXPECT_EQ(append_cell_band(bracket, band), 12u);
  EXPECT_EQ(append_cell_band(bracket, band), 4u);  // one row of room left
  EXPECT_EQ(append_cell_band(bracket, band), 0u);
  const auto image = end_cell_array(bracket);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->rows.size(), 16u);
  EXPECT_EQ(image->rows.back(), 7);
  EXPECT_EQ(bracket.nx, 0u);
  EXPECT_TRUE(bracket.transparent);
  EXPECT_FALSE(end_cell_array(bracket).has_value());
}

TEST(CellBracket, UprightBandsGoAtOnceAndSizesAreBounded) {
  CellArrayBracket bracket;
  const CellArrayValues values{.nx = 100, .ny = 100, .precision = 24, .draw_mode = 6};
  EXPECT_EQ(begin_cell_array(bracket, kUpright, values, true), BracketStart::kBandsAtOnce);
  EXPECT_TRUE(bracket.rows.empty());
  EXPECT_EQ(append_cell_band(bracket, std::vector<std::uint8_t>(300)), 0u);
  EXPECT_EQ(bracket.draw_mode, 6);
  EXPECT_FALSE(end_cell_array(bracket).has_value());
  EXPECT_EQ(bracket.draw_mode, kDrawModeCopy);  // whether or not it collected
  // Too large: a turned image is refused, an upright one falls back to bands.
  const CellArrayValues huge{.nx = 1 << 20, .ny = 1 << 20, .precision = 24};
  EXPECT_EQ(begin_cell_array(bracket, kTurned, huge, false), BracketStart::kNoMemory);
  EXPECT_EQ(begin_cell_array(bracket, kUpright, huge, false), BracketStart::kBandsAtOnce);
  EXPECT_EQ(begin_cell_array(bracket, kTurned, {.nx = 0, .ny = 5}, false), BracketStart::kNothing);
  // A second BEGIN replaces the image still collected.
  ASSERT_EQ(begin_cell_array(bracket, kTurned, {.nx = 4, .ny = 2, .precision = 8}, false),
            BracketStart::kCollecting);
  ASSERT_EQ(begin_cell_array(bracket, kTurned, {.nx = 1, .ny = 1, .precision = 1}, false),
            BracketStart::kCollecting);
  EXPECT_EQ(bracket.full_bytes, 4u);
  EXPECT_TRUE(bracket.rows.empty());
}

TEST(CellBracket, OnlyTheRowsThatCameAreKeptAndDrawnOnTheirShare) {
  // P at the origin, the first row along x to R, the columns down to Q.
  const Point turned[3] = {{0, 0, 0}, {100, -1000, 0}, {10, 0, 0}};
  CellArrayBracket bracket;
  ASSERT_EQ(begin_cell_array(bracket, turned, {.nx = 16, .ny = 1000, .precision = 8}, false),
            BracketStart::kCollecting);
  EXPECT_TRUE(bracket.rows.empty());  // nothing is held for rows that have not come
  EXPECT_EQ(append_cell_band(bracket, std::vector<std::uint8_t>(2 * 16, 5)), 32u);
  const auto image = end_cell_array(bracket);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->ny, 2u);
  EXPECT_EQ(image->rows.size(), 32u);
  // Two rows of a thousand: a five-hundredth of the way from R to Q.
  EXPECT_DOUBLE_EQ(image->q.x, 10 + 90 * 0.002);
  EXPECT_DOUBLE_EQ(image->q.y, -1000 * 0.002);
  EXPECT_EQ(image->r.x, 10);
  EXPECT_EQ(image->p.x, 0);

  // A bracket that no band reached draws nothing.
  ASSERT_EQ(begin_cell_array(bracket, turned, {.nx = 16, .ny = 1000, .precision = 8}, false),
            BracketStart::kCollecting);
  EXPECT_FALSE(end_cell_array(bracket).has_value());
}

}  // namespace
}  // namespace metaink::driver
