// Cell arrays through the layer: corners through the transformation stack, the cells of a
// stream in a colour model the driver lacks turned into RGB, and pattern cells collected.
#include <gtest/gtest.h>

#include <cstring>

#include "emulation/attributes/attribute_support.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// The colour model number given when a cell stream begins.
constexpr std::int16_t kCmyk = 2;

// The corners span 20 by 10 units: the first two are opposite each other, and the third ends the
// first row.
const CgiPoint kCorners[3] = {
    {cgi_i16(0), cgi_i16(0)}, {cgi_i16(20), cgi_i16(10)}, {cgi_i16(20), cgi_i16(0)}};

void begin_stream(AttributeLayer& l, std::int32_t nx, std::int32_t ny, std::int32_t precision,
                  std::int16_t model) {
  const std::int32_t dimensions[2] = {nx, ny};
  C_BeginCellArray(l.ctx, kCorners, dimensions, precision, model, 0, 0, 0);
}

// The sign of the precision tells which member is filled: `rows` for cells inside the record,
// `pointer` for cells handed over by address.
struct SentCells {
  std::int32_t nx = 0, ny = 0, precision = 0;
  std::vector<std::uint8_t> rows;
  std::uint64_t pointer = 0;
  element::Point corners[3];
};

// The fields are read in record order, since the reader can only be advanced past them: three
// corners, the dimensions, the precision, a word that is skipped, then the cells or their address.
// If no record was sent, the check fails and the empty defaults come back.
SentCells sent_cells(const AttributeLayer& l) {
  SentCells s;
  const auto records = l.of(el::kCellArray);
  EXPECT_EQ(records.size(), 1u);
  if (records.empty()) return s;
  auto r = records.front().reader();
  for (auto& c : s.corners) c = r.point();
  s.nx = r.integer();
  s.ny = r.integer();
  s.precision = r.integer();
  r.word();
  if (s.precision < 0) {
    // The address is copied as a number for comparison. Nothing here reads through it.
    std::memcpy(&s.pointer, r.raw(8).data(), 8);
  } else {
    const auto rows = r.raw(r.remaining());
    s.rows.assign(rows.begin(), rows.end());
  }
  return s;
}

// The model is announced by the stream's begin call and not by the cell array. The layer must
// remember it until the stream ends, and meanwhile turns 32-bit CMYK cells into 24-bit RGB.
TEST(CellArrays, ACmykStreamBecomesRgbForADriverWithoutCmykCells) {
  AttributeLayer l([](RecordingDriver& d) { d.capabilities[52] = 1; });
  begin_stream(l, 2, 1, 32, kCmyk);
  auto begin = l.only(el::kGdp);
  EXPECT_EQ(begin.integer(), -5);
  const std::int32_t dimensions[2] = {2, 1};
  // Two cells: no ink, which becomes white (255, 255, 255), and full cyan, which becomes (0, 255,
  // 255).
  const std::uint8_t cmyk[8] = {0, 0, 0, 0, 255, 0, 0, 0};
  CCellArray(l.ctx, kCorners, dimensions, 32, 0, cmyk);
  const SentCells s = sent_cells(l);
  EXPECT_EQ(s.precision, 24);
  ASSERT_EQ(s.rows.size(), 8u);  // 6 bytes rounded up to 4
  EXPECT_EQ(std::vector<std::uint8_t>(s.rows.begin(), s.rows.begin() + 6),
            (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255}));

  // The stream ends: the next image goes as it is.
  C_EndCellArray(l.ctx);
  l.forget();
  // With no stream open the layer has no model for these bytes, so the same 32-bit cells pass
  // unconverted.
  CCellArray(l.ctx, kCorners, dimensions, 32, 0, cmyk);
  EXPECT_EQ(sent_cells(l).precision, 32);
}

TEST(CellArrays, AStreamInAModelTheDriverTakesPassesUnchanged) {
  // The value 3 makes the driver accept CMYK cells, where 1 in the test above led to conversion.
  AttributeLayer l([](RecordingDriver& d) { d.capabilities[52] = 3; });
  begin_stream(l, 2, 1, 32, kCmyk);
  const std::int32_t dimensions[2] = {2, 1};
  const std::uint8_t cmyk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CCellArray(l.ctx, kCorners, dimensions, 32, 0, cmyk);
  const SentCells s = sent_cells(l);
  EXPECT_EQ(s.precision, 32);
  EXPECT_EQ(s.rows, std::vector<std::uint8_t>(cmyk, cmyk + 8));
  auto begin = l.only(el::kGdp);
  // The begin record holds an identifier, a point count, the points and then a data block. The
  // first three are read past to reach the model at byte 12 of the data.
  begin.integer();
  const std::int32_t n = begin.integer();
  for (std::int32_t i = 0; i < n; ++i) begin.point();
  const auto description = begin.data();
  ASSERT_EQ(description.size(), 28u);
  EXPECT_EQ(description[12], kCmyk);
}

// The scale of (2, 3) moves the corner (20, 10) to (40, 30). An active warp does not hold the
// image back; a path capture does.
TEST(CellArrays, CornersAreTransformedAndOnlyACapturedFigureDropsTheImage) {
  const struct {
    bool capture, warp, sent;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    AttributeLayer l;
    l.scale(2, 3);
    l.emu().core.path_capture = c.capture;
    l.emu().core.warp_active = c.warp;
    const std::int32_t dimensions[2] = {1, 1};
    const std::uint8_t cells[4] = {9};
    CCellArray(l.ctx, kCorners, dimensions, 8, 0, cells);
    l.emu().core.path_capture = false;
    l.emu().core.warp_active = false;
    EXPECT_EQ(l.of(el::kCellArray).size(), c.sent ? 1u : 0u);
    // A dropped image has no record to read, and reading one would fail the check inside the
    // helper.
    if (!c.sent) continue;
    const SentCells s = sent_cells(l);
    EXPECT_DOUBLE_EQ(s.corners[1].x, 40.0);
    EXPECT_DOUBLE_EQ(s.corners[1].y, 30.0);
    EXPECT_EQ(s.rows[0], 9);
  }
}

// A negative precision means that the cells are passed by address. The converted cells need their
// own buffer: writing RGB over this cyan cell would turn its first two bytes from 255, 0 into 0,
// 255, which the last two checks would catch.
TEST(CellArrays, RowsGivenByPointerAreCopiedAndTheCallersAreLeftAlone) {
  AttributeLayer l([](RecordingDriver& d) { d.capabilities[52] = 1; });
  begin_stream(l, 1, 1, -32, kCmyk);
  const std::int32_t dimensions[2] = {1, 1};
  std::uint8_t cmyk[4] = {255, 0, 0, 0};
  CCellArray(l.ctx, kCorners, dimensions, -32, 0, cmyk);
  const SentCells s = sent_cells(l);
  EXPECT_EQ(s.precision, -24);
  EXPECT_NE(s.pointer, reinterpret_cast<std::uintptr_t>(cmyk));
  EXPECT_EQ(cmyk[0], 255);
  EXPECT_EQ(cmyk[1], 0);
}

// Source rows are padded to 4 bytes, while a collected row of eight one-bit cells takes 1 byte.
// Two rows thus give A5 5A and a fill position of 2.
TEST(CellArrays, InsideAPatternDefinitionTheCellsAreCollectedPacked) {
  AttributeLayer l;
  // Setting the mode bit directly puts the layer inside a definition without a begin call, so the
  // bit is removed by hand at the end.
  l.emu().core.mode |= emulation::kModePatternDefinition;
  begin_stream(l, 8, 2, 1, 0);
  const auto& p = l.attributes().cells.pattern;
  EXPECT_TRUE(p.dimensions_fixed);
  EXPECT_TRUE(p.buffer.empty());  // nothing is held before the rows come
  const std::int32_t dimensions[2] = {8, 2};
  const std::uint8_t rows[8] = {0xA5, 0, 0, 0, 0x5A, 0, 0, 0};
  CCellArray(l.ctx, kCorners, dimensions, 1, 0, rows);
  EXPECT_EQ(p.fill_position, 2u);
  EXPECT_EQ(p.buffer[0], 0xA5);
  EXPECT_EQ(p.buffer[1], 0x5A);
  // Rows beyond a pattern of fixed size have no place.
  const std::int32_t more[2] = {8, 10};
  const std::uint8_t many[40] = {1};
  CCellArray(l.ctx, kCorners, more, 1, 0, many);
  EXPECT_EQ(p.buffer.size(), 2u);  // two packed rows of one byte
  l.emu().core.mode &= ~emulation::kModePatternDefinition;
  EXPECT_TRUE(l.of(el::kCellArray).empty());
}

TEST(CellArrays, APatternBegunLargeSendsTheRowsThatCame) {
  AttributeLayer l;
  C_BeginPattern(l.ctx, 4);
  // A pattern of 8 x 1000000 one-bit cells claims a megabyte; two rows come.
  begin_stream(l, 8, 1000000, 1, 0);
  EXPECT_TRUE(l.attributes().cells.pattern.buffer.empty());
  const std::int32_t dimensions[2] = {8, 2};
  const std::uint8_t rows[8] = {0xA5, 0, 0, 0, 0x5A, 0, 0, 0};
  CCellArray(l.ctx, kCorners, dimensions, 1, 0, rows);
  // Whatever went out while the rows were collected is dropped, leaving the table that the end
  // call sends.
  l.forget();
  C_EndPattern(l.ctx);
  auto table = l.only(el::kPatternTable);
  EXPECT_EQ(table.integer(), 4);  // the pattern's index
  EXPECT_EQ(table.integer(), 8);
  // The height is the number of rows received, 2, and not the 1000000 that was announced.
  EXPECT_EQ(table.integer(), 2);
  EXPECT_EQ(table.integer(), -1);  // packed one-bit cells, handed by address
}

// ---- Through the library's own driver ----------------------------------------------------------

constexpr std::uint32_t kEmfStretchDiBits = 81;
constexpr std::int32_t kNx = 3, kNy = 2;
// Cells in row order as 0xRRGGBB. The last has three different components, 10, 20 and 30, so
// exchanged channels cannot go unnoticed.
constexpr std::uint32_t kColours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x0A141E};

// The one image of an EMF picture of 300 x 200 VDC attached in `mode`, running `draw`.
testing::Image drawn_image(std::uint16_t mode, const std::function<void(BindingContext*)>& draw) {
  const testing::Metafile file = drawn(kEmf, mode, 300, 200, draw);
  EXPECT_EQ(file.count(kEmfStretchDiBits), 1u);
  // The check above does not stop the test, so a wrong count returns an empty image here. Callers
  // check the width before they read pixels.
  if (file.count(kEmfStretchDiBits) != 1) return {};
  return testing::image_of(file.only(kEmfStretchDiBits), testing::Format::kEmf)
      .value_or(testing::Image{});
}

// The corners cover the full 300 x 200 picture, with the first row running along y = 200.
const CgiPoint kPlaced[3] = {point(0, 200), point(300, 0), point(300, 200)};

std::vector<std::uint8_t> rgb_cells() {
  std::vector<std::uint8_t> cells(12 * kNy, 0);  // rows of 9 bytes rounded up to 12
  for (std::int32_t i = 0; i < kNx * kNy; ++i) {
    // Row and column come from the cell number: cell 4 is row 1, column 1, so it starts at byte 12
    // + 3 = 15.
    std::uint8_t* c = cells.data() + 12 * (i / kNx) + 3 * (i % kNx);
    c[0] = static_cast<std::uint8_t>(kColours[i] >> 16);
    c[1] = static_cast<std::uint8_t>(kColours[i] >> 8);
    c[2] = static_cast<std::uint8_t>(kColours[i]);
  }
  return cells;
}

TEST(CellArraysDrawn, AnImageThroughTheLayerIsTheImageWithoutIt) {
  // The same cells go in both ways, inside the call (24) and by address (-24), and must give the
  // same picture.
  for (const bool addressed : {false, true}) {
    const std::vector<std::uint8_t> sent = rgb_cells();
    std::vector<std::uint8_t> cells = sent;
    const auto draw = [&](BindingContext* ctx) {
      const std::int32_t dims[2] = {kNx, kNy};
      CCellArray(ctx, kPlaced, dims, addressed ? -24 : 24, 0, cells.data());
    };
    const testing::Image layer = drawn_image(0, draw);
    // Mode 1 attaches without the layer, which gives the reference for both the pixels and the
    // placement.
    const testing::Image direct = drawn_image(1, draw);
    // The caller's buffer must not be altered, least of all when the layer works from its address.
    EXPECT_EQ(cells, sent);
    ASSERT_EQ(layer.width, kNx) << addressed;
    EXPECT_EQ(layer.destination, direct.destination);
    for (std::int32_t y = 0; y < kNy; ++y)
      for (std::int32_t x = 0; x < kNx; ++x) {
        EXPECT_EQ(layer.pixel(x, y), kColours[y * kNx + x]) << x << " " << y;
        EXPECT_EQ(layer.pixel(x, y), direct.pixel(x, y));
      }
  }
}

TEST(CellArraysDrawn, ACmykImageByPointerComesOutInItsColours) {
  std::vector<std::uint8_t> cmyk(4 * kNx * kNy);
  for (std::int32_t i = 0; i < kNx * kNy; ++i) {
    // K takes the common part, as the layer's conversion expects it back: 255 - max(C, K).
    const std::uint8_t r = kColours[i] >> 16, g = (kColours[i] >> 8) & 0xFF, b = kColours[i] & 0xFF;
    // K is set by the brightest component. For (10, 20, 30) it is 255 - 30 = 225.
    const std::uint8_t k = 255 - std::max({r, g, b});
    std::uint8_t* c = cmyk.data() + 4 * i;
    // A component equal to the brightest is already given by K and gets 0; the others get their
    // full complement. (10, 20, 30) becomes (245, 235, 0, 225), and 255 - max(245, 225) returns
    // 10, with 20 and 30 following in the same way.
    c[0] = r == 255 - k ? 0 : static_cast<std::uint8_t>(255 - r);
    c[1] = g == 255 - k ? 0 : static_cast<std::uint8_t>(255 - g);
    c[2] = b == 255 - k ? 0 : static_cast<std::uint8_t>(255 - b);
    c[3] = k;
  }
  const std::vector<std::uint8_t> sent = cmyk;
  const testing::Image image = drawn_image(0, [&](BindingContext* ctx) {
    const std::int32_t dims[2] = {kNx, kNy};
    // The begin call is what marks the cells as CMYK; the cell array call has no argument for the
    // model.
    C_BeginCellArray(ctx, kPlaced, dims, -32, kCmyk, 0, 0, 0);
    CCellArray(ctx, kPlaced, dims, -32, 0, cmyk.data());
    C_EndCellArray(ctx);
  });
  EXPECT_EQ(cmyk, sent);
  ASSERT_EQ(image.width, kNx);
  for (std::int32_t y = 0; y < kNy; ++y)
    for (std::int32_t x = 0; x < kNx; ++x)
      EXPECT_EQ(image.pixel(x, y), kColours[y * kNx + x]) << x << " " << y;
}

}  // namespace
}  // namespace metaink::test
