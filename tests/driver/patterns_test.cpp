// The pattern table and the font list that the driver keeps between their definition and use.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>

#include "driver/import.h"
#include "driver/state.h"

namespace metaink::test {
namespace {

std::size_t cells_on(const driver::Pattern& p) {
  std::size_t n = 0;
  for (std::uint8_t byte : p.rows) n += static_cast<std::size_t>(std::popcount(byte));
  return n;
}

TEST(Patterns, PicturesStartWithEightRisingGreysAndDefinitionsReplaceInPlace) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  const auto& patterns = driver::open_driver()->state.picture.patterns.items;
  ASSERT_EQ(patterns.size(), 8u);
  for (std::size_t k = 1; k < patterns.size(); ++k) {
    EXPECT_EQ(patterns[k].index, static_cast<std::int32_t>(k + 1));
    EXPECT_GT(cells_on(patterns[k]), cells_on(patterns[k - 1]));
  }
  // 3 x 2 cells of 8 bits; each kept row is padded to 4 bytes.
  const std::uint8_t cells[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CSetPatTable(im.ctx, 2, 3, 2, 8, cells), 0);
  EXPECT_EQ(patterns.size(), 8u);
  EXPECT_EQ(patterns[1].rows, (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(CSetPatTable(im.ctx, 20, 3, 2, 8, cells), 0);
  EXPECT_EQ(patterns.back().index, 20);
  // A depth that no bitmap has is refused.
  EXPECT_EQ(CSetPatTable(im.ctx, 21, 3, 2, 3, cells), DRIVER_ERROR_WRITE);
  EXPECT_EQ(patterns.size(), 9u);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

// A picture may define patterns by the thousand: each definition and each fill finds its
// pattern at the same cost however many came before.
TEST(Patterns, ManyDefinitionsAreKeptAndFoundWithoutSearchingThemAll) {
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "x");
  CSetIndPrec(im.ctx, 32);
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  constexpr int kPatterns = 200000;
  const std::uint8_t grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const std::uint8_t full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPatterns; ++i) CSetPatTable(im.ctx, 100 + i, 8, 8, 0, grey);
  // The last one defined again, and a fill with it.
  EXPECT_EQ(CSetPatTable(im.ctx, 100 + kPatterns - 1, 8, 8, 0, full), 0);
  CSetFillIntStyle(im.ctx, CGI_INTERIOR_PATTERN);
  CSetFillPatInd(im.ctx, 100 + kPatterns - 1);
  const CgiPoint square[4] = {point(10, 10), point(90, 10), point(90, 90), point(10, 90)};
  EXPECT_EQ(CPolygon(im.ctx, 4, square), 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 5.0);
  const auto& patterns = driver::open_driver()->state.picture.patterns.items;
  ASSERT_EQ(patterns.size(), 8u + kPatterns);
  EXPECT_EQ(patterns.back().index, 100 + kPatterns - 1);
  EXPECT_EQ(cells_on(patterns.back()), 64u);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(FontList, TheFirstListDefinesThePictureFontsAndEveryListIsMatchedToThem) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  const char* first[] = {"Arial", "Times New Roman Bold", "Courier New"};
  EXPECT_EQ(CSetFontList(im.ctx, 3, first), 0);
  const auto& s = driver::open_driver()->state;
  ASSERT_EQ(s.picture_fonts.size(), 3u);
  EXPECT_EQ(s.picture_fonts[1].attributes.weight, 7u);  // bold
  const char* second[] = {"Courier New", "Times New Roman Bold", "Arial"};
  CSetFontList(im.ctx, 3, second);
  EXPECT_EQ(s.picture_fonts.size(), 3u);
  ASSERT_EQ(s.font_matches.size(), 3u);
  EXPECT_EQ(s.font_matches[0].picture_font, 2);
  EXPECT_EQ(s.font_matches[1].picture_font, 1);
  EXPECT_EQ(s.font_matches[2].picture_font, 0);
  EXPECT_EQ(s.font_matches[0].name, "Courier New");
  C_CloseDevice(im.ctx);
}

}  // namespace
}  // namespace metaink::test
