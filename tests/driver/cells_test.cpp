// Cell arrays through the exported functions: the images that the metafile reader decodes from
// the file against the cells that the filter sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "driver/cell_images.h"
#include "driver/cells.h"
#include "driver/import.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Image;
using metaink::testing::Metafile;
using metaink::testing::must_read;

constexpr std::uint32_t kWmfStretchDib = 0x0F43, kEmfStretchDiBits = 81, kWmfSetRop2 = 0x0104;
constexpr std::size_t kWmfRopAt = 0, kEmfRopAt = 60;
constexpr std::int32_t kNx = 3, kNy = 2;
constexpr std::uint32_t kExtentX = 300, kExtentY = 200;

// The six colours of the 3 x 2 image, row by row from the first (top) row.
constexpr std::uint32_t kColours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x0A141E};

std::uint32_t image_type(Format f) {
  return f == Format::kEmf ? kEmfStretchDiBits : kWmfStretchDib;
}

std::uint32_t rop_of(const metaink::testing::MetaRecord& r, Format f) {
  return r.u32(f == Format::kEmf ? kEmfRopAt : kWmfRopAt);
}

// The cells of the image at `precision`: 24-bit colours, or indexes into kColours (1 bit: index
// parity).
std::vector<std::uint8_t> cells_of(std::int32_t precision) {
  return pack_cells(precision, kNx, kNy, [precision](std::int32_t x, std::int32_t y) {
    const auto i = static_cast<std::uint32_t>(y * kNx + x);
    return precision == 24 ? kColours[i] : i;
  });
}

std::uint32_t wanted(std::int32_t precision, std::int32_t x, std::int32_t y) {
  const auto i = static_cast<std::uint32_t>(y * kNx + x);
  return kColours[precision == 1 ? i % 2 : i];
}

struct Placement {
  const char* name;
  CgiPoint p, q, r;
  bool mirrored, flipped;  // as seen on the page: columns right to left, rows bottom to top
};

// VDC y runs up: the first row at the top means P and R at y = kExtentY.
const Placement kPlacements[] = {
    {"upright", point(0, kExtentY), point(kExtentX, 0), point(kExtentX, kExtentY), false, false},
    {"mirrored", point(kExtentX, kExtentY), point(0, 0), point(0, kExtentY), true, false},
    {"flipped", point(0, 0), point(kExtentX, kExtentY), point(kExtentX, 0), false, true},
};

struct Drawn {
  Bytes bytes;
  std::vector<std::uint16_t> statuses;
};

// One picture of extent kExtentX x kExtentY in `kind` with the colour table of kColours, running
// `draw` in its body.
template <typename Draw>
Drawn picture(int kind, Draw draw, const std::string& extra = "") {
  Import im(kind, Target::kMemory, extra);
  C_OpenDevice(im.ctx, "cells");
  C_BeginPic(im.ctx, "cells");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(kExtentX, kExtentY)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  CgiDirectColour table[6];
  for (int i = 0; i < 6; ++i)
    table[i] = {kColours[i] >> 16, (kColours[i] >> 8) & 0xFF, kColours[i] & 0xFF};
  CSetColrTable(im.ctx, 0, 6, table);
  Drawn out;
  draw(im, out.statuses);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  out.bytes = im.result();
  return out;
}

std::uint16_t cell_array(Import& im, const Placement& at, std::int32_t precision, bool addressed,
                         const std::vector<std::uint8_t>& cells) {
  const CgiPoint corners[3] = {at.p, at.q, at.r};
  const std::int32_t dims[2] = {kNx, kNy};
  return CCellArray(im.ctx, corners, dims, addressed ? -precision : precision, 0, cells.data());
}

TEST(CellArray, ImagesKeepTheirColoursAndOrientationAndTheCallersCells) {
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    for (std::int32_t precision : {24, 8, 4, 1}) {
      for (bool addressed : {false, true}) {
        for (const Placement& at : kPlacements) {
          const std::string what = std::to_string(kind) + " " + std::to_string(precision) +
                                   (addressed ? " by address " : " inline ") + at.name;
          const std::vector<std::uint8_t> sent = cells_of(precision);
          std::vector<std::uint8_t> cells = sent;
          const Drawn drawn = picture(kind, [&](Import& im, std::vector<std::uint16_t>& s) {
            s.push_back(cell_array(im, at, precision, addressed, cells));
          });
          EXPECT_EQ(drawn.statuses[0], 0) << what;
          EXPECT_EQ(cells, sent) << what;
          const Metafile file = must_read(drawn.bytes);
          ASSERT_EQ(file.count(image_type(format)), 1u) << what;
          const auto& record = file.only(image_type(format));
          EXPECT_EQ(rop_of(record, format), 0xCC0020u) << what;
          const std::optional<Image> image = metaink::testing::image_of(record, format);
          ASSERT_TRUE(image) << what;
          ASSERT_EQ(image->width, kNx);
          ASSERT_EQ(image->height, kNy);
          EXPECT_EQ(image->bit_count, precision);
          for (std::int32_t y = 0; y < kNy; ++y) {
            for (std::int32_t x = 0; x < kNx; ++x) {
              const std::int32_t cx = at.mirrored ? kNx - 1 - x : x;
              const std::int32_t cy = at.flipped ? kNy - 1 - y : y;
              EXPECT_EQ(image->pixel(x, y), wanted(precision, cx, cy))
                  << what << " at " << x << "," << y;
            }
          }
          // The whole picture width, and a height in proportion.
          const auto& box = image->destination;
          EXPECT_GT(box.right - box.left, 0) << what;
          EXPECT_NEAR(double(box.right - box.left) / (box.bottom - box.top), 1.5, 0.05) << what;
        }
      }
    }
  }
}

TEST(CellArray, ColourModesTranslateEachCellOnce) {
  const struct {
    int mode;
    std::uint32_t in, out;
  } cases[] = {
      {104, 0x0A141E, 0xF5EBE1},  // inverse
      {105, 0x787D82, 0x87827D},  // near-grey: inverted
      {105, 0x788782, 0x788782},  // not grey: kept
      {106, 0x0A141E, 0x121212},  // grey (3 R + 6 G + B) / 10
      {107, 0x0A141E, 0xEDEDED}, {103, 0x0A141E, 0x0A141E},
  };
  for (const auto& c : cases) {
    const std::uint8_t cells[4] = {static_cast<std::uint8_t>(c.in >> 16),
                                   static_cast<std::uint8_t>(c.in >> 8),
                                   static_cast<std::uint8_t>(c.in), 0};
    const Drawn drawn = picture(
        kEmf,
        [&](Import& im, std::vector<std::uint16_t>&) {
          const CgiPoint corners[3] = {point(0, kExtentY), point(kExtentX, 0),
                                       point(kExtentX, kExtentY)};
          const std::int32_t dims[2] = {1, 1};
          CCellArray(im.ctx, corners, dims, 24, 0, cells);
        },
        "Color Mode=" + std::to_string(c.mode) + "\n");
    const Metafile file = must_read(drawn.bytes);
    const auto image = metaink::testing::image_of(file.only(kEmfStretchDiBits), Format::kEmf);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(0, 0), c.out) << c.mode << " " << std::hex << c.in;
  }
}

TEST(CellArray, ModesChooseTheRasterOperation) {
  const struct {
    std::uint32_t mode, rop;
  } cases[] = {{0, 0x000042}, {3, 0xCC0020},  {5, 0xAA0029},  {8, 0x1100A6},
               {9, 0x990066}, {16, 0xE20746}, {17, 0xCC0020}, {900, 0xCC0020}};
  for (const auto& c : cases) EXPECT_EQ(driver::cell_array_rop(c.mode), c.rop) << c.mode;
  const Drawn drawn = picture(kPlaceableWmf, [&](Import& im, std::vector<std::uint16_t>&) {
    driver::open_driver()->context.cells.mode = 12;
    cell_array(im, kPlacements[0], 8, false, cells_of(8));
  });
  const Metafile file = must_read(drawn.bytes);
  EXPECT_EQ(rop_of(file.only(kWmfStretchDib), Format::kWmf), 0x330008u);
  // The image is drawn in draw mode 7, and the picture's copy mode comes back after it.
  std::vector<std::uint16_t> rop2;
  for (const auto* r : file.all(kWmfSetRop2)) rop2.push_back(r->u16(0));
  EXPECT_EQ(rop2, (std::vector<std::uint16_t>{15, 13}));
}

TEST(CellArray, ImagesThatNoBitmapHoldsAreRefused) {
  const std::vector<std::uint8_t> cells = cells_of(8);
  const Drawn drawn = picture(kEmf, [&](Import& im, std::vector<std::uint16_t>& s) {
    const CgiPoint corners[3] = {kPlacements[0].p, kPlacements[0].q, kPlacements[0].r};
    const std::int32_t none[2] = {0, kNy};
    const std::int32_t huge[2] = {0x7FFFFFFF, 0x7FFFFFFF};
    const std::int32_t dims[2] = {kNx, kNy};
    s.push_back(CCellArray(im.ctx, corners, none, 8, 0, cells.data()));
    s.push_back(CCellArray(im.ctx, corners, dims, 3, 0, cells.data()));
    s.push_back(CCellArray(im.ctx, corners, dims, 2, 0, cells.data()));
    // Too large for any record: the binding refuses it before the driver sees it.
    s.push_back(CCellArray(im.ctx, corners, huge, -8, 0, cells.data()));
    s.push_back(CCellArray(im.ctx, corners, dims, -8, 0, nullptr));
  });
  EXPECT_EQ(drawn.statuses,
            (std::vector<std::uint16_t>{0, DRIVER_ERROR_WRITE, DRIVER_ERROR_WRITE,
                                        DRIVER_ERROR_GLOBAL_MEMORY, DRIVER_ERROR_WRITE}));
  EXPECT_EQ(must_read(drawn.bytes).count(kEmfStretchDiBits), 0u);
}

TEST(CellArray, SeeThroughCellsKeepTheBackground) {
  // One-bit cells: 1 is the auxiliary colour and stays see-through.
  const Drawn drawn = picture(
      kEmf,
      [&](Import& im, std::vector<std::uint16_t>&) {
        const CgiColour aux = rgb(0, 0, 255);
        CSetAuxColr(im.ctx, &aux);
        driver::open_driver()->context.cells.transparent = true;
        const CgiPoint corners[3] = {kPlacements[0].p, kPlacements[0].q, kPlacements[0].r};
        const std::int32_t dims[2] = {kNx, kNy};
        const std::uint8_t cells[8] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
        CCellArray(im.ctx, corners, dims, 0, 0, cells);
      },
      "Emulate Transparency=TRUE\n");
  const Metafile file = must_read(drawn.bytes);
  const auto passes = file.all(kEmfStretchDiBits);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(rop_of(*passes[0], Format::kEmf), 0xEE0086u);
  EXPECT_EQ(rop_of(*passes[1], Format::kEmf), 0x8800C6u);
  const auto mask = metaink::testing::image_of(*passes[0], Format::kEmf);
  const auto paint = metaink::testing::image_of(*passes[1], Format::kEmf);
  ASSERT_TRUE(mask && paint);
  // OR with white then AND with the colours: see-through cells are black then white.
  EXPECT_EQ(mask->palette, (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
  EXPECT_EQ(paint->palette[1], 0xFFFFFFu);
  EXPECT_EQ(paint->pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(paint->pixel(1, 0), paint->palette[0]);
}

TEST(CellArray, TheImagesColoursBecomeThePalette) {
  // Channels whose low three bits are all set come through the histogram exactly.
  constexpr std::uint32_t kKept[] = {0xFF0F0F, 0x0FFF0F, 0x0F0FFF};
  std::vector<Rgb> palette;
  picture(kEmf, [&](Import& im, std::vector<std::uint16_t>&) {
    std::uint8_t cells[12] = {};
    for (int i = 0; i < 3; ++i) {
      cells[3 * i] = static_cast<std::uint8_t>(kKept[i] >> 16);
      cells[3 * i + 1] = static_cast<std::uint8_t>(kKept[i] >> 8);
      cells[3 * i + 2] = static_cast<std::uint8_t>(kKept[i]);
    }
    const CgiPoint corners[3] = {kPlacements[0].p, kPlacements[0].q, kPlacements[0].r};
    const std::int32_t dims[2] = {3, 1};
    CCellArray(im.ctx, corners, dims, 24, 0, cells);
    C_EndPic(im.ctx);
    palette = driver::open_driver()->context.palette;
    C_BeginPic(im.ctx, "next");
    C_BeginPicBody(im.ctx);
  });
  for (std::uint32_t c : kKept) {
    const Rgb rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                  static_cast<std::uint8_t>(c)};
    EXPECT_NE(std::find(palette.begin(), palette.end(), rgb), palette.end()) << std::hex << c;
  }
  EXPECT_LE(palette.size(), 255u);
}

// Cells and pattern cells name the entries that COLOUR TABLE defined: entry 0 is the table's own
// after BACKGROUND COLOUR, which keeps entry 0 only for the colours of lines and fills, and a
// pattern's entries beyond the defined ones are black.
TEST(CellArray, ImagesAndPatternsTakeTheDefinedTableNotTheBackgroundsEntry) {
  constexpr std::uint32_t kWmfPatternBrush = 0x0142;
  constexpr std::size_t kWmfBrushPalette = 4 + 40;  // after the style, usage and the header
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "cells");
  C_BeginPic(im.ctx, "cells");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(kExtentX, kExtentY)};
  CSetVDCExtent(im.ctx, extent);
  const CgiDirectColour grey = {128, 128, 128};
  CSetBackgColr(im.ctx, &grey);
  C_BeginPicBody(im.ctx);
  const CgiDirectColour table[2] = {{255, 0, 0}, {0, 255, 0}};
  CSetColrTable(im.ctx, 0, 2, table);
  const std::uint8_t pattern[8] = {0, 1, 2, 3};  // 2 x 2 cells, rows padded to 4 bytes
  CSetPatTable(im.ctx, 9, 2, 2, 8, pattern);
  CSetFillIntStyle(im.ctx, 2);
  CSetFillPatInd(im.ctx, 9);
  const CgiPoint triangle[3] = {point(10, 10), point(200, 10), point(100, 150)};
  CPolygon(im.ctx, 3, triangle);
  cell_array(im, kPlacements[0], 8, false, cells_of(8));
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const Metafile file = must_read(im.result());
  const auto image = metaink::testing::image_of(file.only(kWmfStretchDib), Format::kWmf);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(image->pixel(1, 0), 0x00FF00u);
  const auto& brush = file.only(kWmfPatternBrush);
  const std::uint32_t wanted_palette[4] = {0xFF0000, 0x00FF00, 0, 0};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(brush.u32(kWmfBrushPalette + 4 * i), wanted_palette[i]) << i;
}

// A picture that uses more colours than its list holds at once (they are counted and the list
// emptied as it fills) gets the palette of the whole list reduced in one go, beside its image.
TEST(CellArray, APictureOfManyColourUsesReducesAsIfItsListWereWhole) {
  std::vector<Rgb> palette, whole;
  std::uint32_t longest = 0;
  picture(kEmf, [&](Import& im, std::vector<std::uint16_t>&) {
    std::uint8_t cells[12] = {0xFF, 0x0F, 0x0F, 0x0F, 0xFF, 0x0F, 0x0F, 0x0F, 0xFF};
    const CgiPoint corners[3] = {kPlacements[0].p, kPlacements[0].q, kPlacements[0].r};
    const std::int32_t dims[2] = {3, 1};
    CCellArray(im.ctx, corners, dims, 24, 0, cells);
    driver::Driver& d = *driver::open_driver();
    driver::ColourList& list = d.context.colours;
    whole.assign(list.block.get(), list.block.get() + list.count);
    // Uneven uses of a few thousand colours, so that the counts steer the median cut.
    for (std::uint32_t i = 0; i < 3 * driver::kColourListFolded + 77; ++i) {
      const std::uint32_t k = i % 4099 * (i % 7 == 0 ? 3 : 1);
      const Rgb c{static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k >> 4),
                  static_cast<std::uint8_t>(k * 11)};
      whole.push_back(c);
      driver::dd_add_colors(list, std::span(&c, 1), d.state.errors);
      longest = std::max(longest, list.count);
    }
    C_EndPic(im.ctx);
    palette = d.context.palette;
    C_BeginPic(im.ctx, "next");
    C_BeginPicBody(im.ctx);
  });
  EXPECT_LT(longest, driver::kColourListFolded);
  // The same reduction over the image and the whole list held at once.
  QuantState state;
  std::uint32_t count = 0;
  const std::uint8_t image[12] = {0xFF, 0x0F, 0x0F, 0x0F, 0xFF, 0x0F, 0x0F, 0x0F, 0xFF};
  ASSERT_EQ(quant_reduce(state, image, 3, 1, count, QuantMode::kCount, {}), 0);
  std::vector<std::uint8_t> row(whole.size() * 3);
  std::memcpy(row.data(), whole.data(), row.size());
  std::vector<Rgb> reduced(255);
  count = 255;
  ASSERT_EQ(quant_reduce(state, row, static_cast<std::uint32_t>(whole.size()), 1, count,
                         QuantMode::kReduce, reduced),
            0);
  reduced.resize(count);
  EXPECT_EQ(palette, reduced);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// One cell under scalings that put its corners a hundred or ten million times the picture's size
// away: an image is one record of about its own cells whatever its size on the device, one whose
// Q is its R has no area and draws nothing, nor does one beyond the device plane.
TEST(CellArray, AnImageFarBeyondThePageIsAFewSmallRecords) {
  struct Case {
    const char* what;
    int scalings;
    CgiPoint q;
    std::size_t images;
  };
  const Case kCases[] = {
      {"no area, far beyond the plane", 3, point(4219, 4219), 0},
      {"a sliver beyond the plane", 3, point(4220, 4219), 0},
      {"a sliver on the plane", 1, point(4220, 4219), 1},
  };
  for (const Case& c : kCases) {
    Import im(kEmf, Target::kMemory, "", 0);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    const CgiPoint extent[2] = {point(0, 0), point(10000, 4400)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    const CgiValue first[2] = {cgi_f64(269.047), cgi_f64(269.047)};
    const CgiValue second[2] = {cgi_f64(404.516), cgi_f64(269.391)};
    C_SetTranScale2D(im.ctx, first, 1);
    if (c.scalings == 3) {
      C_SetTranScale2D(im.ctx, second, 1);
      C_SetTranScale2D(im.ctx, first, 2);
    }
    const CgiPoint corners[3] = {point(1928, -1000), c.q, point(4219, 4219)};
    const std::int32_t dimensions[2] = {1, 1};
    const std::uint8_t cell[4] = {10, 20, 30, 0};
    EXPECT_EQ(CCellArray(im.ctx, corners, dimensions, 24, 0, cell), 0) << c.what;
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Bytes file = im.result();
    EXPECT_LT(file.size(), 64u * 1024) << c.what;
    EXPECT_EQ(must_read(file).count(kEmfStretchDiBits), c.images) << c.what;
  }
}

}  // namespace
}  // namespace metaink::test
