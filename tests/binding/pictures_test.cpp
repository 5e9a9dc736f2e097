// What the binding sends around pictures, and the colour state that pictures carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "binding/context.h"
#include "metaink/binding.h"
#include "platform/platform.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

namespace el = element;

// Runs under both protocols, because the order of the elements is the same while the precisions
// they declare differ.
TEST(Pictures, BeginPicAloneSendsTheMetafileDefaultsInOrderOnce) {
  for (bool long_protocol : {true, false}) {
    Attached a(long_protocol);
    a.driver->clear();
    C_BeginPic(a.ctx, "one");
    const std::vector<el::Code> wanted = {
        el::kMetafileVersion,   el::kMetafileDescription,  el::kVdcType,
        el::kIntegerPrecision,  el::kRealPrecision,        el::kIndexPrecision,
        el::kColourPrecision,   el::kColourIndexPrecision, el::kMaximumColourIndex,
        el::kColourValueExtent, el::kMetafileElementList,  el::kFontSelectionMode,
        el::kBeginPicture};
    EXPECT_EQ(a.driver->codes(), wanted) << long_protocol;
    const auto& e = a.driver->elements;
    EXPECT_EQ(e[2].reader().word(), long_protocol ? 1 : 0);  // VDC TYPE describes the records
    EXPECT_EQ(e[3].reader().word(), long_protocol ? 32 : 16);
    auto description = e[1].reader();
    EXPECT_EQ(description.string(), "Velloran Software Labs v03.01");
    // The extent holds two colours, the lowest and the highest. The first is read only to step
    // over it.
    auto extent = e[9].reader();
    extent.direct_colour();
    EXPECT_EQ(extent.direct_colour().g, 255);
    // The elements above describe the records as sent, 32-bit real ones under the long protocol.
    // The caller's own settings must stay at 16-bit integers, or its next arguments would be
    // misread.
    EXPECT_EQ(a.ctx->precision.vdc_type, 0);
    EXPECT_EQ(a.ctx->precision.integer, 16);
    C_BeginPicBody(a.ctx);
    C_EndPic(a.ctx);
    a.driver->clear();
    // The metafile defaults belong to the file and not to the picture, so a second picture starts
    // with its own element alone.
    C_BeginPic(a.ctx, "two");
    EXPECT_EQ(a.driver->codes(), std::vector<el::Code>{el::kBeginPicture});
  }
}

TEST(Pictures, DescriptionIsWrittenByItsByteLengthUnderWideCodings) {
  Attached a;
  // Both zero bytes are written out, since a string in this coding ends with a whole 2-byte unit.
  // The literal's implicit terminator does the same for the empty picture name.
  const CgiCharSetEntry wide = {2, "\0\0"};
  CSetCharSetList(a.ctx, 1, &wide);
  C_BeginPic(a.ctx, "\0");                  // an empty string of 2-byte units
  auto r = a.driver->elements[2].reader();  // CHARACTER SET LIST, VERSION, DESCRIPTION
  EXPECT_EQ(a.driver->elements[2].code(), el::kMetafileDescription);
  // The description is 29 single bytes. Measured by the caller's 2-byte units it would come out
  // with another length.
  EXPECT_EQ(r.string().size(), 29u);
}

TEST(Pictures, BodyDefaultsDescribeAnUndeclaredPicture) {
  Attached a;
  C_BeginPic(a.ctx, "p");
  a.driver->clear();
  C_BeginPicBody(a.ctx);
  // Eight elements come before the start of the body and five after it. The positions used below
  // depend on this order: 5 is the extent, 7 the viewport, 11 the line width and 13 the marker
  // size.
  const std::vector<el::Code> wanted = {el::kDeviceViewportSpecMode,
                                        el::kColourSelectionMode,
                                        el::kLineWidthSpecMode,
                                        el::kMarkerSizeSpecMode,
                                        el::kEdgeWidthSpecMode,
                                        el::kVdcExtent,
                                        el::kCharHeightSpecMode,
                                        el::kDeviceViewport,
                                        el::kBeginPictureBody,
                                        el::kVdcRealPrecision,
                                        el::kMitreLimit,
                                        el::kLineWidth,
                                        el::kEdgeWidth,
                                        el::kMarkerSize};
  EXPECT_EQ(a.driver->codes(), wanted);
  const auto& e = a.driver->elements;
  auto extent = e[5].reader();
  extent.point();
  EXPECT_EQ(extent.point().x, 32767);
  EXPECT_EQ(e[11].reader().vdc(), 32);   // line width: the extent / 1000, truncated
  EXPECT_EQ(e[13].reader().vdc(), 327);  // marker size: / 100
  auto viewport = e[7].reader();
  viewport.point();
  EXPECT_EQ(viewport.point().y, 32767);
}

TEST(Pictures, CallerDescriptorsSuppressTheirDefaultsForOnePicture) {
  Attached a;
  C_BeginPic(a.ctx, "p");
  // Set after the picture begins and before its body, the place where a caller's own value
  // replaces the default.
  CSetMiterLimit(a.ctx, cgi_f64(4));
  a.driver->clear();
  C_BeginPicBody(a.ctx);
  for (el::Code code : a.driver->codes()) EXPECT_NE(code, el::kMitreLimit);
  C_EndPic(a.ctx);
  // The suppression ends with the picture, so the second one, which sets nothing, gets the default
  // limit again.
  C_BeginPic(a.ctx, "q");
  a.driver->clear();
  C_BeginPicBody(a.ctx);
  const auto codes = a.driver->codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), el::kMitreLimit), codes.end());
}

TEST(Pictures, ThreeDimensionalPicturesGetViewZeroInsteadOfAnExtent) {
  Attached a;
  C_Init3D(a.ctx);
  C_BeginPic(a.ctx, "p");
  a.driver->clear();
  C_BeginPicBody(a.ctx);
  const auto codes = a.driver->codes();
  // The view description comes first, ahead of the specification modes that open a flat picture.
  EXPECT_EQ(codes.front(), el::kBeginViewDescription);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), el::kVdcExtent), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), el::kDeviceViewport), 0);
}

// The driver takes direct colours (capability 38 = 1) while the caller gives indexes.
struct IndexedCaller : Attached {
  IndexedCaller() : Attached(true) {}
  // Opens a picture up to its body and clears the recorder last, so the codes seen by a test are
  // those of its own calls. The capability is set before the picture begins.
  void start() {
    ctx->capabilities[38] = 1;
    C_BeginPic(ctx, "p");
    C_BeginPicBody(ctx);
    driver->clear();
  }
};

TEST(Pictures, IndexedColoursWaitForTheFirstColourTable) {
  IndexedCaller a;
  a.start();
  CgiColour line = {};
  line.first = 5;
  // The call succeeds although nothing is sent: index 5 cannot be turned into a direct colour
  // while no table is known. The symbol colour goes out at once.
  EXPECT_EQ(CSetLineColr(a.ctx, &line), 0);
  EXPECT_EQ(CSetSymbolColr(a.ctx, &line), 0);
  EXPECT_EQ(a.driver->codes(), std::vector<el::Code>{el::kSymbolColour});  // never deferred
  a.driver->clear();
  const CgiDirectColour table[2] = {{1, 2, 3}, {4, 5, 6}};
  CSetColrTable(a.ctx, 0, 2, table);
  // The first table releases all six held colours, not just the line colour that the caller set,
  // and it goes before them because they are looked up in it.
  const std::vector<el::Code> replay = {el::kColourTable,    el::kTextColour,   el::kFillColour,
                                        el::kLineColour,     el::kMarkerColour, el::kEdgeColour,
                                        el::kAuxiliaryColour};
  EXPECT_EQ(a.driver->codes(), replay);
  a.driver->clear();
  CSetColrTable(a.ctx, 0, 2, table);
  // Nothing is waiting any more, so a later table travels alone.
  EXPECT_EQ(a.driver->codes(), std::vector<el::Code>{el::kColourTable});
}

// Returns the colours of a recorded table. The start index is read first to step over it, and
// fewer than three bytes at the end are padding, not a colour.
std::vector<el::Rgb> palette_of(const RecordedElement& table) {
  auto r = table.reader();
  r.colour_index();
  std::vector<el::Rgb> out;
  while (r.remaining() >= 3) out.push_back(r.direct_colour());
  return out;
}

TEST(Pictures, LargeTablesWithFewKeysBecomeAPaletteAndAMap) {
  IndexedCaller a;
  a.start();
  std::vector<CgiDirectColour> table(300);
  // Entry i repeats key i % 40, so 300 entries hold only 40 colours. Key 39, for example, is red
  // 56 and green 8.
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t key = static_cast<std::uint32_t>(i % 40);
    table[i] = {(key % 32) * 8, (key / 32) * 8, 0};  // 40 distinct histogram keys
  }
  CSetColrTable(a.ctx, 0, 300, table.data());
  const auto palette = palette_of(a.driver->elements.front());
  ASSERT_EQ(palette.size(), 41u);  // the keys from the highest down, after entry 0
  // Entry 0 is the caller's last colour (no colour fell on the top key); then the colours
  // from red 31 x 8 and green 8 down to black, each non-zero channel with its low bits set.
  EXPECT_EQ(palette[0].r, table[299].red);
  EXPECT_EQ(palette[0].g, table[299].green);
  // Sets the three low bits that a key does not keep, so 8 becomes 15 and 248 becomes 255. Zero
  // stays zero, which keeps black black.
  const auto filled = [](std::uint32_t channel) { return channel ? channel | 7 : 0; };
  std::vector<std::uint32_t> keys;
  for (std::uint32_t key = 0; key < 40; ++key) keys.push_back(key);
  // Sorts from the highest key down with red weighing 32 times as much as green. Key 39 counts 7 *
  // 32 + 1 = 225 and so comes just before key 7 with 224.
  std::sort(keys.begin(), keys.end(), [](std::uint32_t x, std::uint32_t y) {
    return (x % 32) * 32 + x / 32 > (y % 32) * 32 + y / 32;  // red is the high part of a key
  });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(palette[i + 1].r, filled((keys[i] % 32) * 8)) << i;
    EXPECT_EQ(palette[i + 1].g, filled((keys[i] / 32) * 8)) << i;
    EXPECT_EQ(palette[i + 1].b, 0) << i;
  }
  ASSERT_TRUE(a.ctx->map_in_use);
  // The map has an entry for each colour of the caller's table, not for each palette entry.
  ASSERT_EQ(a.ctx->reduction_count, 300);
  // Each caller colour maps to a palette colour less than one key step (8) away in each channel.
  for (int i = 0; i < 300; ++i) {
    // The checked access turns a map entry outside the palette into a failure instead of a read
    // past the end.
    const el::Rgb& mapped = palette.at(a.ctx->reduction_map[i]);
    // Both sides are made signed first, since an unsigned difference would wrap when the mapped
    // channel is the smaller one.
    EXPECT_LT(std::abs(int{mapped.r} - static_cast<int>(table[i].red)), 8) << i;
    EXPECT_LT(std::abs(int{mapped.g} - static_cast<int>(table[i].green)), 8) << i;
    EXPECT_EQ(mapped.b, 0) << i;
  }
  C_EndPic(a.ctx);
  // The map belongs to the picture, so indexes of the next one must not pass through it.
  EXPECT_FALSE(a.ctx->map_in_use);
}

TEST(Pictures, ManyKeysAreCutToAPaletteEndingInWhite) {
  Attached a;
  CSetColrSelMode(a.ctx, 1);  // a direct caller: every large table is reduced
  std::vector<CgiDirectColour> table;
  // The multipliers spread the channels over many different keys, far more than a palette of 256
  // can hold.
  for (std::uint32_t i = 0; i < 1000; ++i)
    table.push_back({(i * 37) % 256, (i * 11) % 256, (i * 5) % 256});
  table.push_back({120, 120, 121});  // near grey
  CSetColrTable(a.ctx, 0, static_cast<std::int32_t>(table.size()), table.data());
  const auto palette = palette_of(a.last());
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[255].r, 255);
  EXPECT_EQ(palette[255].b, 255);
  // The near grey was added after the 1000 others, so its index is 1000. Its channels must come
  // out equal although blue was one higher.
  const std::uint32_t grey = a.ctx->reduction_map[1000];
  EXPECT_EQ(palette[grey].r, palette[grey].g);
  EXPECT_EQ(palette[grey].g, palette[grey].b);
  // Entry 1 is (37, 11, 5), which is plainly coloured and must not be drawn into the greys.
  const std::uint32_t coloured = a.ctx->reduction_map[1];
  EXPECT_FALSE(palette[coloured].r == palette[coloured].g &&
               palette[coloured].g == palette[coloured].b);
}

TEST(Pictures, BoxesThatCannotBeMadeLeaveBlackEntries) {
  Attached a;
  CSetColrSelMode(a.ctx, 1);
  std::vector<CgiDirectColour> table;
  for (std::uint32_t key = 0; key < 254; ++key)
    table.push_back({(key % 32) * 8, (key / 32) * 8, 0});
  table.push_back({255, 255, 255});  // 255 keys, one of them white
  // The repeats add no key but bring the table to 265 entries, more than a palette has. The source
  // elements lie in the same vector, which push_back allows even when it reallocates.
  for (int i = 0; i < 10; ++i) table.push_back(table[i]);
  CSetColrTable(a.ctx, 0, static_cast<std::int32_t>(table.size()), table.data());
  const auto palette = palette_of(a.last());
  ASSERT_EQ(palette.size(), 256u);
  // With fewer distinct colours than places, the entry before the last stays black while the
  // palette keeps its full 256 entries.
  EXPECT_EQ(palette[254].r + palette[254].g + palette[254].b, 0);
}

TEST(Pictures, ReductionWithoutMemorySendsTheTableWhole) {
  Attached a;
  CSetColrSelMode(a.ctx, 1);
  std::vector<CgiDirectColour> table(300, CgiDirectColour{1, 2, 3});
  // Armed after the table is built and directly before the call, so the allocation that fails is
  // one of the reduction's own.
  platform::fail_allocation_at(1);
  CSetColrTable(a.ctx, 0, 300, table.data());
  platform::fail_allocation_at(0);
  EXPECT_EQ(palette_of(a.last()).size(), 300u);
  // No map may be left in use, because the indexes still refer to the caller's complete table. The
  // failure is kept as the context's first error all the same.
  EXPECT_FALSE(a.ctx->map_in_use);
  EXPECT_EQ(a.ctx->first_error, 300);
}

TEST(Pictures, ColourSlotsFollowTheDriversSelectionMode) {
  Attached a;
  a.ctx->capabilities[38] = 1;  // direct
  CSetColrSelMode(a.ctx, 1);
  EXPECT_EQ(a.read_last().word(), 1);
  // In direct mode the first fields are the channels themselves. In indexed mode the same first
  // field holds the index.
  const CgiColour red = {200, 10, 0, 0, 0, {}};
  CSetFillColr(a.ctx, &red);
  auto r = a.read_last();
  // The colour slot starts at a multiple of 8, so the reader has to skip to it before the channels
  // are read.
  r.align(8);
  const auto rgb = r.direct_colour();
  EXPECT_EQ(rgb.r, 200);
  EXPECT_EQ(rgb.g, 10);
  EXPECT_EQ(a.read_last().length(), 32u);
}

TEST(Pictures, ScaledWidthsAreFractionsOfTheExtent) {
  Attached a;
  CSetVDCType(a.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(2000), cgi_f64(100)}};
  CSetVDCExtent(a.ctx, extent);
  CSetLineWidthSpecMode(a.ctx, 1);
  CSetLineWidth(a.ctx, cgi_f64(1.5));
  // A scaled line width counts thousandths of the extent: 1.5 * 2000 / 1000 = 3. The marker size
  // below counts hundredths: 1.0 * 2000 / 100 = 20.
  EXPECT_EQ(a.read_last().vdc(), 3.0);
  CSetMarkerSizeSpecMode(a.ctx, 1);
  CSetMarkerSize(a.ctx, cgi_f64(1.0));
  EXPECT_EQ(a.read_last().vdc(), 20.0);
}

TEST(Pictures, ClipInquiryAnswersTheRectangleOrTheExtent) {
  Attached a;
  const CgiPoint extent[2] = {{cgi_i16(0), cgi_i16(0)}, {cgi_i16(100), cgi_i16(50)}};
  const CgiPoint clip[2] = {{cgi_i16(5), cgi_i16(6)}, {cgi_i16(7), cgi_i16(8)}};
  CSetVDCExtent(a.ctx, extent);
  CSetClipRect(a.ctx, clip);
  CgiPoint out[2] = {};
  CInqClipRect(a.ctx, out);
  EXPECT_EQ(out[1].y.i16, 8);
  // Switching the clip indicator off keeps the inquiry from giving the rectangle, and the extent
  // is reported in its place.
  CSetClipInd(a.ctx, 0);
  CInqClipRect(a.ctx, out);
  EXPECT_EQ(out[1].x.i16, 100);
}

TEST(Pictures, ProtocolChoosesTheCodeOfFiguresRegionsAndProtection) {
  // The 16-bit protocol has other codes for the figure and region elements, and the end of a
  // protection region becomes an escape there.
  const struct {
    std::uint16_t (*call)(BindingContext*);
    el::Code code32, code16;
  } cases[] = {{CBeginFigure, el::kBeginFigure, el::kBeginFigure16},
               {CEndFigure, el::kEndFigure, el::kEndFigure16},
               {CNewRegion, el::kNewRegion, el::kNewRegion16},
               {CEndProtRegion, el::kEndProtectionRegion, el::kEscape}};
  for (const auto& k : cases) {
    for (bool long_protocol : {true, false}) {
      Attached a(long_protocol);
      k.call(a.ctx);
      EXPECT_EQ(a.last().code(), long_protocol ? k.code32 : k.code16);
    }
  }
  Attached a(false);
  CBegProtRegion(a.ctx, 7);
  auto r = a.read_last();
  // The start of a region is an escape too: its identifier comes first and then the region's index
  // as two bytes, low byte first, so 7 gives 7 and 0.
  EXPECT_EQ(r.integer(), -32757);
  const auto bytes = r.data();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{7, 0}));
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// The default DEVICE VIEWPORT spans the VDC extent, whatever clip rectangle came after it: real
// VDC by the default extent (0, 0)-(1, 1) in f64 device points, integer VDC by the caller's own.
TEST(Pictures, DefaultViewportIsTheExtentNotTheClipRectangle) {
  for (const bool real_vdc : {true, false}) {
    Attached a;
    // The real case sets no extent, so the default applies. The integer case declares 1000 by
    // 1000, and in both the clip rectangle is smaller, so a viewport taken from it would fail
    // below.
    if (real_vdc) {
      CSetVDCType(a.ctx, 1);
      C_BeginPic(a.ctx, "p");
      const CgiPoint clip[2] = {{cgi_f64(0.25), cgi_f64(0.25)}, {cgi_f64(0.5), cgi_f64(0.75)}};
      CSetClipRect(a.ctx, clip);
    } else {
      C_BeginPic(a.ctx, "p");
      const CgiPoint extent[2] = {{cgi_i16(0), cgi_i16(0)}, {cgi_i16(1000), cgi_i16(1000)}};
      CSetVDCExtent(a.ctx, extent);
      const CgiPoint clip[2] = {{cgi_i16(100), cgi_i16(100)}, {cgi_i16(200), cgi_i16(300)}};
      CSetClipRect(a.ctx, clip);
    }
    a.driver->clear();
    C_BeginPicBody(a.ctx);
    const auto& e = a.driver->elements;
    // Searched by code, because the elements in front of the viewport depend on what the caller
    // has already declared.
    const auto viewport = std::find_if(e.begin(), e.end(), [](const RecordedElement& r) {
      return r.code() == element::kDeviceViewport;
    });
    ASSERT_NE(viewport, e.end()) << real_vdc;
    auto r = viewport->reader();
    const auto near = r.point();
    const auto far = r.point();
    const double side = real_vdc ? 1.0 : 1000.0;
    EXPECT_EQ(near.x, 0.0) << real_vdc;
    EXPECT_EQ(near.y, 0.0) << real_vdc;
    EXPECT_EQ(far.x, side) << real_vdc;
    EXPECT_EQ(far.y, side) << real_vdc;
  }
}

TEST(Pictures, PatternTablesCarryTheirWholeLength) {
  Attached a;
  // A 16-bit count would not do here: 256 * 256 is 65536, which wraps to 0 in 16 bits.
  CSetIntPrec(a.ctx, 32);
  std::vector<std::uint8_t> cells(256 * 256, 1);
  CSetPatTable(a.ctx, 1, 256, 256, 8, cells.data());
  auto r = a.read_last();
  // Four integers precede the cells. What remains after them is the cell data alone.
  for (int i = 0; i < 4; ++i) r.integer();
  EXPECT_EQ(r.remaining(), 65536u);
  const std::uint8_t small[4] = {};
  // Rows are padded to whole bytes: 5 cells of one bit take 1 byte, and 4 rows make 4. Packed
  // without padding, the 20 bits would need only 3.
  CSetPatTable(a.ctx, 1, 5, 4, 1, small);
  auto s = a.read_last();
  for (int i = 0; i < 4; ++i) s.integer();
  EXPECT_EQ(s.remaining(), 4u);
}

TEST(Pictures, CallerIndexesMeetTheMapOnceFromTheTablesStart) {
  Attached a;
  a.ctx->capabilities[38] = 0xFFFFFFFF;  // the driver takes indexes too
  C_BeginPic(a.ctx, "p");
  C_BeginPicBody(a.ctx);
  std::vector<CgiDirectColour> table(300);
  // Only three different colours, so the table is certain to shrink and the map to differ from the
  // plain order.
  for (int i = 0; i < 300; ++i) table[i] = {static_cast<std::uint32_t>((i % 3) * 100), 0, 0};
  CSetColrTable(a.ctx, 10, 300, table.data());
  ASSERT_TRUE(a.ctx->map_in_use);
  // The table covers indexes 10 to 309. Index 14 is its entry 4 and is mapped, with the start
  // added back, while 5 lies before the table and 310 just after it, so both pass unchanged.
  const struct {
    std::uint32_t index;
    std::uint32_t sent;
  } cases[] = {{10 + 4, 10 + a.ctx->reduction_map[4]}, {5, 5}, {310, 310}};
  for (const auto& k : cases) {
    CgiColour colour = {};
    colour.first = k.index;
    CSetLineColr(a.ctx, &colour);
    auto r = a.read_last();
    r.align(8);
    // The expected value has gone through the map exactly once. A second pass would look up an
    // index that already belongs to the palette.
    EXPECT_EQ(r.u32(), k.sent) << k.index;
  }
}

TEST(Pictures, ATableThatIsNotReducedEndsTheEarlierMap) {
  // Indexed and direct callers, each with a second table that goes out as it stands: the
  // small one, and for the indexed caller also a large one after the picture's first table.
  const struct {
    std::uint16_t caller_mode;
    std::int32_t second_size;
  } cases[] = {{0, 4}, {0, 300}, {1, 4}};
  for (const auto& k : cases) {
    Attached a;
    a.ctx->capabilities[38] = 0xFFFFFFFF;  // the driver takes the caller's mode
    C_BeginPic(a.ctx, "p");
    CSetColrSelMode(a.ctx, k.caller_mode);
    C_BeginPicBody(a.ctx);
    std::vector<CgiDirectColour> table(300);
    for (int i = 0; i < 300; ++i) table[i] = {static_cast<std::uint32_t>((i % 3) * 100), 0, 0};
    CSetColrTable(a.ctx, 10, 300, table.data());
    ASSERT_TRUE(a.ctx->map_in_use);
    // Guards the test itself: if entry 4 mapped to itself, index 14 would be sent unchanged with
    // or without the old map.
    ASSERT_NE(a.ctx->reduction_map[4], 4u);  // index 14 would be mapped
    CSetColrTable(a.ctx, 0, k.second_size, table.data());
    EXPECT_EQ(palette_of(a.last()).size(), static_cast<std::size_t>(k.second_size));
    EXPECT_FALSE(a.ctx->map_in_use) << k.caller_mode << " " << k.second_size;
    // A direct caller sends channels and no index, so the rest does not apply to it.
    if (k.caller_mode != 0) continue;
    CgiColour colour = {};
    colour.first = 14;
    CSetLineColr(a.ctx, &colour);
    auto r = a.read_last();
    r.align(8);
    // With the earlier map ended, the caller's index goes out as given, although it lies within
    // the range of the first table.
    EXPECT_EQ(r.u32(), 14u) << k.second_size;
  }
}

}  // namespace
}  // namespace metaink::test
