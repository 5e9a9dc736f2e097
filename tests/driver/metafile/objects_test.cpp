/*
 * Checks what the object table, the image records and the attribute levels write, mostly by
 * recording a WMF or EMF into memory, finishing it and parsing the bytes back. Numbers returned by
 * the create functions are fed to select and delete, and the parsed records then show how each
 * format names the object. Failure tests arm platform::fail_allocation_at with the number of the
 * allocation to fail and disarm it with 0; the setting is global, so it has to be reset before the
 * test goes on. Errors are collected in the recording's own error state, or in a local one where
 * no output is needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/metafile/levels.h"
#include "driver/metafile/recording.h"
#include "driver/metafile/records.h"
#include "platform/platform.h"

namespace metaink::driver {
namespace {

using metaink::testing::Format;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;
using testing::Recording;

constexpr std::uint32_t kWmfSelect = 0x012D, kWmfDelete = 0x01F0, kEmfSelect = 37, kEmfDelete = 40;

TEST(ObjectTable, NumbersAreReusedAndTheTableGrowsByTen) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    std::vector<std::int16_t> numbers;
    // The first ten numbers fill the table as it starts out; the eleventh makes it grow.
    for (int i = 0; i < 11; ++i) numbers.push_back(mf_create_brush(rec.output(), 0, 0, 0));
    EXPECT_EQ(numbers, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // This count is the table's capacity, not the eleven objects in use.
    EXPECT_EQ(rec.out->objects.count, 20);
    mf_delete_object(rec.output(), 3);
    // The freed place is taken before a new one at the end, and by another kind of object: pens
    // and brushes share one numbering.
    EXPECT_EQ(mf_create_pen(rec.output(), 0, 1, 0), 3);
    mf_select_object(rec.output(), 3);
    // Number 3 is deleted a second time here, now as the pen. With the single deletion above, that
    // makes the 12 delete records counted at the end.
    for (std::int16_t n : numbers) mf_delete_object(rec.output(), static_cast<std::uint32_t>(n));
    // The header's table: the highest index + 1 (WMF), the highest number + 1 (EMF).
    EXPECT_EQ(rec.out->object_count, format == Format::kWmf ? 11 : 12);
    const auto file = must_read(rec.finish());
    if (format == Format::kWmf) {
      // WMF records name the object-table index, the place the player gave the object.
      EXPECT_EQ(file.only(kWmfSelect).u16(0), 2);
      EXPECT_EQ(file.all(kWmfDelete).front()->u16(0), 2);
    } else {
      EXPECT_EQ(file.only(kEmfSelect).u32(0), 3u);
      EXPECT_EQ(file.all(38).front()->u32(0), 3u) << "the pen record names its number";
    }
    EXPECT_EQ(file.count(format == Format::kWmf ? kWmfDelete : kEmfDelete), 12u);
  }
}

TEST(ObjectTable, AFailedGrowthPushes21AndKeepsTheTable) {
  Recording rec(Format::kEmf);
  // Fills the table exactly, so that the next creation has to grow it and meets the armed failure.
  for (int i = 0; i < 10; ++i) mf_create_brush(rec.output(), 0, 0, 0);
  for (std::uint64_t nth : {1, 2}) {  // either array
    platform::fail_allocation_at(nth);
    EXPECT_EQ(mf_create_brush(rec.output(), 0, 0, 0), 0);
    platform::fail_allocation_at(0);
    EXPECT_EQ(rec.errors.error_word, 21);
    // Growth takes effect as a whole or not at all: a failure in the second array must not leave
    // the first one longer.
    EXPECT_EQ(rec.out->objects.count, 10);
  }
  mf_select_object(rec.output(), 0);  // the failed creation's number
  // The header and the ten brushes. Neither the failed creations nor selecting 0 added a record.
  EXPECT_EQ(rec.out->record_count, 11u);
  // The failures used up no number, and growth works again once allocations succeed.
  EXPECT_EQ(mf_create_brush(rec.output(), 0, 0, 0), 11);
  for (int n = 1; n <= 11; ++n) mf_delete_object(rec.output(), static_cast<std::uint32_t>(n));
  must_read(rec.finish());
}

TEST(ObjectTable, StockObjectsAreMadeOnceInWmfAndNamedByBitInEmf) {
  Recording wmf(Format::kWmf);
  const std::uint32_t pen = mf_stock_object(wmf.output(), kStockNullPen);
  // WMF has no stock objects, so the first request creates a real pen and later ones return its
  // number. The file must therefore hold a single pen record.
  EXPECT_EQ(mf_stock_object(wmf.output(), kStockNullPen), pen);
  const std::uint32_t font = mf_stock_object(wmf.output(), kStockSystemFont);
  EXPECT_EQ(mf_stock_object(wmf.output(), 4), 0u) << "a stock id the driver does not use";
  mf_select_object(wmf.output(), pen);
  mf_select_object(wmf.output(), font);
  auto file = must_read(wmf.finish());
  ASSERT_EQ(file.count(0x02FA), 1u);
  const MetaRecord& p = file.only(0x02FA);
  EXPECT_EQ(p.u16(0), 5) << "null pen style";
  EXPECT_EQ(p.i16(2), 1) << "width 1";
  const MetaRecord& f = file.only(0x02FB);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data.data() + 18)), "System");

  Recording emf(Format::kEmf);
  // The high bit marks a stock object and the low bits carry its id, here 5. Nothing is created,
  // so the object count stays at 0.
  EXPECT_EQ(mf_stock_object(emf.output(), kStockNullBrush), 0x80000005u);
  mf_select_object(emf.output(), 0x80000005u);
  mf_delete_object(emf.output(), 0x80000005u);  // stock objects are never deleted
  EXPECT_EQ(emf.out->object_count, 0);
  file = must_read(emf.finish());
  EXPECT_EQ(file.only(kEmfSelect).u32(0), 0x80000005u);
  EXPECT_EQ(file.count(kEmfDelete), 0u);
}

TEST(ObjectTable, PenBrushAndFontRecordsFollowTheFormats) {
  LogicalFont font;
  font.height = -120;
  font.escapement = 900;
  font.weight = 700;
  font.italic = 1;
  font.char_set = 2;
  const std::string face = "A face name well beyond thirty-one characters";
  // Leaves the last place of the face for its ending zero.
  std::copy_n(face.begin(), kFaceSize - 1, font.face.begin());
  Recording wmf(Format::kWmf);
  // 70000 does not fit WMF's signed 16-bit width and is cut to 32767 there. EMF has 32 bits for it
  // and keeps the full value.
  mf_create_pen(wmf.output(), 2, 70000, 0x020000FF);
  mf_create_brush(wmf.output(), 2, 0x02FF0000, 3);
  mf_create_font(wmf.output(), font);
  auto file = must_read(wmf.finish());
  const MetaRecord& pen = file.only(0x02FA);
  // Two bytes of style, two for each half of the width and four of colour.
  EXPECT_EQ(pen.size(), 10u);
  EXPECT_EQ(pen.u16(0), 2);
  EXPECT_EQ(pen.i16(2), 32767) << "width saturates";
  EXPECT_EQ(pen.i16(4), 0);
  EXPECT_EQ(pen.u32(6), 0x020000FFu);
  const MetaRecord& brush = file.only(0x02FC);
  EXPECT_EQ(brush.size(), 8u);
  EXPECT_EQ(brush.u32(2), 0x02FF0000u);
  EXPECT_EQ(brush.i16(6), 3);
  const MetaRecord& f = file.only(0x02FB);
  EXPECT_EQ(f.i16(0), -120);
  EXPECT_EQ(f.i16(4), 900);
  EXPECT_EQ(f.i16(8), 700);
  EXPECT_EQ(f.u8(10), 1);
  EXPECT_EQ(f.u8(13), 2);
  // The face name follows 18 bytes of fixed font fields.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data.data() + 18)), face.substr(0, 31));
  EXPECT_EQ(f.size(), 18u + 32u) << "31 characters, a zero, nothing more";

  Recording emf(Format::kEmf);
  mf_create_pen(emf.output(), 2, 70000, 0x020000FF);
  mf_create_brush(emf.output(), 2, 0x02FF0000, 3);
  // Set after the WMF is finished, so it affects the EMF alone. The EMF record must take this name
  // and not the narrow face, which is still filled in.
  font.wide_face = {u'\u00c9', u'c', u'r', u'i', u't'};
  mf_create_font(emf.output(), font);
  file = must_read(emf.finish());
  const MetaRecord& epen = file.only(38);
  // Here size() leaves out the 8 bytes of type and length that open an EMF record, so they are
  // added to get the record's full length.
  EXPECT_EQ(epen.size() + 8, 28u);
  EXPECT_EQ(epen.u32(0), 1u);
  EXPECT_EQ(epen.u32(4), 2u);
  EXPECT_EQ(epen.i32(8), 70000);
  EXPECT_EQ(epen.i32(12), 0);
  EXPECT_EQ(epen.u32(16), 0x020000FFu);
  const MetaRecord& ebrush = file.only(39);
  EXPECT_EQ(ebrush.size() + 8, 24u);
  EXPECT_EQ(ebrush.u32(0), 2u);
  EXPECT_EQ(ebrush.u32(8), 0x02FF0000u);
  const MetaRecord& efont = file.only(82);
  EXPECT_EQ(efont.size() + 8, 332u);
  EXPECT_EQ(efont.u32(0), 3u);
  EXPECT_EQ(efont.i32(4), -120);
  EXPECT_EQ(efont.i32(20), 700);
  // The object number takes bytes 0 to 3 and the fixed font fields 28 more, so the name starts at
  // 32. Its five UTF-16 units end at 41, and the zero follows at 42.
  EXPECT_EQ(efont.u16(32), 0x00C9);
  EXPECT_EQ(efont.u16(40), u't');
  EXPECT_EQ(efont.u16(42), 0);
  // Three objects, plus the reserved place 0.
  EXPECT_EQ(file.emf.handles, 4);
}

TEST(ObjectTable, SelectingAnUnknownNumberWritesNothing) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    // Neither 0, which a failed creation returns, nor 7, which was not created, may reach the
    // file: a player would look up an object that does not exist.
    mf_select_object(rec.output(), 0);
    mf_select_object(rec.output(), 7);
    mf_delete_object(rec.output(), 7);
    mf_select_palette(rec.output(), 0);
    EXPECT_TRUE(rec.records().records.empty());
  }
}

constexpr BitmapHeader kImage3x2{.width = 3, .height = 2, .bit_count = 24};

TEST(Images, StretchDibCarriesHeaderPaletteAndPaddedRows) {
  const std::vector<std::uint8_t> rows(2 * 12, 0x5A);  // 9 bytes a row, padded to 12
  const DibPlacement place{
      .x = 10, .y = 20, .width = 300, .height = 200, .raster_operation = 0xCC0020};
  Recording wmf(Format::kWmf), emf(Format::kEmf);
  mf_stretch_dib(wmf.output(), place, kImage3x2, {}, rows);
  mf_stretch_dib(emf.output(), place, kImage3x2, {}, rows);
  // Held by value, so the record does not depend on how long the parsed file lives.
  const auto w = must_read(wmf.finish()).only(0x0F43);
  // WMF lengths count 16-bit words. Three words of record header and 11 of parameters make 14, and
  // the 64 bytes of bitmap add 32, so the record has 46.
  EXPECT_EQ(w.size() / 2 + 3, 14u + (40 + 24) / 2);
  EXPECT_EQ(w.u32(0), 0xCC0020u);
  // WMF stores these parameters in reverse order, so a height comes before its width and y before
  // x.
  EXPECT_EQ(w.i16(6), 2);  // source height
  EXPECT_EQ(w.i16(8), 3);  // source width
  EXPECT_EQ(w.i16(14), 200);
  EXPECT_EQ(w.i16(16), 300);
  EXPECT_EQ(w.i16(18), 20);
  EXPECT_EQ(w.i16(20), 10);
  EXPECT_EQ(w.u32(22), 40u);
  EXPECT_EQ(w.u16(36), 24);  // bit count
  const auto e = must_read(emf.finish()).only(81);
  EXPECT_EQ(e.size() + 8, 80u + 40u + 24u);
  EXPECT_EQ(e.i32(16), 10);
  EXPECT_EQ(e.i32(32), 3);
  EXPECT_EQ(e.i32(36), 2);
  // The stored offsets count from the start of the record, unlike the reader's, which start 8
  // bytes later. The bitmap header lies at 80 for 40 bytes and the rows at 120 for 24.
  EXPECT_EQ(e.u32(40), 80u);
  EXPECT_EQ(e.u32(44), 40u);
  EXPECT_EQ(e.u32(48), 120u);
  EXPECT_EQ(e.u32(52), 24u);
  EXPECT_EQ(e.u32(60), 0xCC0020u);
  EXPECT_EQ(e.i32(64), 300);
  EXPECT_EQ(e.i32(68), 200);
}

TEST(Images, APaletteOrRowsOfTheWrongSizeWriteNothing) {
  const std::vector<std::uint8_t> short_rows(20);
  const std::vector<std::uint32_t> two = {0, 0xFFFFFF};
  const std::vector<std::uint8_t> mono_rows(2 * 4);
  Recording rec(Format::kEmf);
  // The image needs two rows of 12 bytes, 24 in all, and gets 20.
  mf_stretch_dib(rec.output(), {}, kImage3x2, {}, short_rows);
  // The rows fit here, but one bit per pixel needs a palette of two colours and none is given.
  mf_stretch_dib(rec.output(), {}, {.width = 3, .height = 2, .bit_count = 1}, {}, mono_rows);
  // The one record is the header.
  EXPECT_EQ(rec.out->record_count, 1u);
  EXPECT_EQ(rec.errors.error_word, 303);
  mf_stretch_dib(rec.output(), {}, {.width = 3, .height = 2, .bit_count = 1}, two, mono_rows);
  EXPECT_EQ(rec.out->record_count, 2u);
  EXPECT_EQ(dib_palette_entries(8), 256u);
  EXPECT_EQ(dib_palette_entries(16), 0u);
  // Three pixels of one bit fit in a byte, which is padded to the four-byte boundary that bitmap
  // rows need.
  EXPECT_EQ(dib_row_bytes(3, 1), 4u);
  EXPECT_EQ(dib_row_bytes(0x7FFFFFFF, 32), 0u) << "overflowing rows";
}

TEST(AttributeLevels, PushSavesAndPopReselectsDeletesAndRestores) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    AttributeLevels levels;
    ASSERT_TRUE(dd_init_levels(levels, rec.errors));
    current_level(levels).pen = mf_create_pen(rec.output(), 0, 1, 0);
    mf_select_object(rec.output(), current_level(levels).pen);
    current_level(levels).background_colour = 0x02010203;
    // Pushing copies the attributes but not the object numbers. If the new level had the pen's
    // number as well, popping it would delete a pen that the level below still uses.
    ASSERT_EQ(dd_push_level(levels, rec.output(), rec.errors), 0);
    EXPECT_EQ(current_level(levels).pen, 0u) << "a new level owns no objects";
    EXPECT_EQ(current_level(levels).background_colour, 0x02010203u);
    current_level(levels).brush = mf_create_brush(rec.output(), 0, 0xFF, 0);
    mf_select_object(rec.output(), current_level(levels).brush);
    dd_pop_level(levels, rec.output());
    EXPECT_EQ(levels.current, 0);
    const std::size_t records = rec.out->record_count;
    dd_pop_level(levels, rec.output());
    EXPECT_EQ(rec.out->record_count, records) << "the base level is never popped";
    // The base level's pen is not deleted by any pop, so the test does it.
    mf_delete_object(rec.output(), levels.block[0].pen);
    const auto file = must_read(rec.finish());
    const bool w = format == Format::kWmf;
    std::vector<std::uint32_t> want;
    if (w) {
      // The pop selects three objects, deletes the popped level's brush and then restores the
      // player's state. Selecting comes first because a player cannot delete an object that is
      // still selected. WMF needs two records more than EMF, since it has to create a brush and a
      // font that EMF names as stock objects.
      want = {0x02FA, 0x012D, 0x001E, 0x02FC, 0x012D, 0x012D, 0x02FC,
              0x012D, 0x02FB, 0x012D, 0x01F0, 0x0127, 0x01F0};
    } else {
      want = {38, 37, 33, 39, 37, 37, 37, 37, 40, 34, 40};
    }
    EXPECT_EQ(file.types(), want);
  }
}

// What a pop restores in the player is what the restored level remembers, so a background
// changed inside the popped level is written again at its next use.
TEST(AttributeLevels, BackgroundRecordsAreWrittenOnlyWhenThePlayerHoldsAnotherValue) {
  Recording rec(Format::kEmf);
  AttributeLevels levels;
  ASSERT_TRUE(dd_init_levels(levels, rec.errors));
  dd_level_bkcolor(levels, rec.output(), 0x02000000);  // the player's own is not known
  dd_level_bkcolor(levels, rec.output(), 0x02000000);
  dd_level_bkmode(levels, rec.output(), 1);
  dd_push_level(levels, rec.output(), rec.errors);
  // The new level inherits the remembered colour, so this writes nothing.
  dd_level_bkcolor(levels, rec.output(), 0x02000000);
  dd_level_bkcolor(levels, rec.output(), 0x02FFFFFF);
  dd_level_bkmode(levels, rec.output(), 2);
  dd_pop_level(levels, rec.output());
  // The pop brought back 0x02000000 in the player, so white has to be written again. Mode 1 on the
  // next line matches what was restored and is left out.
  dd_level_bkcolor(levels, rec.output(), 0x02FFFFFF);
  dd_level_bkmode(levels, rec.output(), 1);
  std::vector<std::uint32_t> background;
  for (std::uint32_t type : rec.records().types()) {
    // Keeps the background records and the save and restore around them; the selects that a pop
    // writes would only blur the order.
    if (type == 25 || type == 18 || type == 33 || type == 34) background.push_back(type);
  }
  EXPECT_EQ(background, (std::vector<std::uint32_t>{25, 18, 33, 25, 18, 34, 25}));
}

TEST(AttributeLevels, AFailedGrowthPushes300AndStaysAtTheLevel) {
  ErrorState errors;
  AttributeLevels levels;
  ASSERT_TRUE(dd_init_levels(levels, errors));
  // Armed after the levels are set up, so that the failure hits the push and not the first block.
  platform::fail_allocation_at(1);
  EXPECT_EQ(dd_push_level(levels, nullptr, errors), 300);
  platform::fail_allocation_at(0);
  EXPECT_EQ(levels.current, 0);
  EXPECT_EQ(errors.error_word, 300);
  // No output is passed, so these pushes test the growth of the level block by itself.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(dd_push_level(levels, nullptr, errors), 0);
  EXPECT_EQ(levels.current, 5);
}

TEST(ColourList, GrowsPastItsFirstBlockAndKeepsItOnFailure) {
  ErrorState errors;
  ColourList list;
  std::vector<Rgb> colours;
  for (int i = 0; i < 300; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7});
  }
  EXPECT_EQ(dd_add_colors(list, std::span(colours).first(200), errors), 0);
  EXPECT_EQ(dd_add_colors(list, std::span(colours).subspan(200), errors), 0);
  ASSERT_EQ(list.count, 300u);
  for (std::size_t i = 0; i < colours.size(); ++i) ASSERT_EQ(list.block[i], colours[i]);
  const std::uint32_t capacity = list.capacity;
  // As many colours as the whole capacity cannot fit beside the 300 already there, so this call
  // must allocate and meets the failure.
  std::vector<Rgb> many(capacity, Rgb{1, 2, 3});
  platform::fail_allocation_at(1);
  EXPECT_EQ(dd_add_colors(list, many, errors), 300);
  platform::fail_allocation_at(0);
  // The old block has to stay in place until the larger one exists; otherwise the failure would
  // lose these colours.
  EXPECT_EQ(list.count, 300u);
  EXPECT_EQ(list.block[299], colours[299]);
}

}  // namespace
}  // namespace metaink::driver

namespace metaink::driver {
namespace {

// Whichever allocation fails, what was written is still a whole metafile: a failed creation
// returns 0, and 0 is never selected or deleted in the file.
TEST(ObjectTable, EachFailingAllocationInTurnLeavesAValidFile) {
  for (metaink::testing::Format format :
       {metaink::testing::Format::kWmf, metaink::testing::Format::kEmf}) {
    for (std::uint64_t nth = 1; nth <= 8; ++nth) {
      testing::Recording rec(format);
      platform::fail_allocation_at(nth);
      std::vector<std::uint32_t> made;
      // Starting from ten places, 35 pens force the table to grow several times, so the failures
      // land on different growths.
      for (int i = 0; i < 35; ++i) {
        const auto pen = static_cast<std::uint32_t>(mf_create_pen(rec.output(), 0, i, 0));
        mf_select_object(rec.output(), pen);
        made.push_back(pen);
      }
      platform::fail_allocation_at(0);
      // The list may contain a 0 from a failed creation; deleting it must write nothing.
      for (std::uint32_t pen : made) mf_delete_object(rec.output(), pen);
      const bool failed = std::count(made.begin(), made.end(), 0u) > 0;
      // When the armed allocation is not one that a creation needs, or is not reached, all pens
      // exist and the error word must stay 0.
      EXPECT_EQ(rec.errors.error_word, failed ? 21 : 0) << nth;
      metaink::testing::must_read(rec.finish());
    }
  }
}

}  // namespace
}  // namespace metaink::driver
