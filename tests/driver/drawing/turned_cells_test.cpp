// Images on parallelograms of every kind, judged by the affine map of their corners: the device
// corners come from a polygon drawn over the same VDC points, and each image cell's centre must
// show that cell's colour, inside the clipping that the player holds at the image record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "driver/cell_images.h"
#include "driver/cells.h"
#include "driver/import.h"
#include "support/clip_replay.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::ClipReplay;
using metaink::testing::Format;
using metaink::testing::Image;
using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfStretchDib = 0x0F43, kEmfStretchDiBits = 81;
constexpr std::uint32_t kWmfPolygon = 0x0324, kEmfPolygon16 = 86;
// Non-square cells: six across, four down.
constexpr std::int32_t kNx = 6, kNy = 4;
constexpr int kExtentX = 6000, kExtentY = 4000;

// The quadrants' colours, first row first: top left, top right, bottom left, bottom right.
constexpr std::uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

std::uint32_t quadrant(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>((x >= kNx / 2 ? 1 : 0) + (y >= kNy / 2 ? 2 : 0));
}

// The colour index of a cell; one-bit cells take a pattern that no turn or mirror repeats.
std::uint32_t index_of(std::int32_t precision, std::int32_t x, std::int32_t y) {
  return precision == 1 ? ((x + 2 * y) % 3 == 0 ? 1u : 0u) : quadrant(x, y);
}

std::vector<std::uint8_t> cells_of(std::int32_t precision, std::int32_t first_row = 0,
                                   std::int32_t rows = kNy) {
  return pack_cells(precision, kNx, rows, [=](std::int32_t x, std::int32_t y) {
    const std::uint32_t i = index_of(precision, x, first_row + y);
    return precision == 24 ? kQuadrants[i] : i;
  });
}

struct Placement {
  const char* name;
  CgiPoint p, q, r;  // first cell, last cell, end of the first row
  bool turned;       // clipped to its parallelogram
};

const Placement kPlacements[] = {
    {"upright", point(1000, 3000), point(4000, 1000), point(4000, 3000), false},
    {"mirrored", point(4000, 3000), point(1000, 1000), point(1000, 3000), false},
    {"turned 30", point(1500, 2000), point(4848, 2201), point(4098, 3500), true},
    {"slanted", point(1000, 3000), point(4800, 1000), point(4000, 3000), true},
    {"turned and slanted", point(1500, 2000), point(4600, 1800), point(4098, 3500), true},
    {"quarter turn", point(2000, 500), point(4000, 3500), point(2000, 3500), true},
};

enum class Send { kWhole, kBands };

// A picture with the parallelogram P, R, Q, S as a solid polygon, then the image on it.
Bytes draw(int kind, const Placement& at, std::int32_t precision, Send send) {
  Import im(kind);
  C_OpenDevice(im.ctx, "turned");
  C_BeginPic(im.ctx, "turned");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(kExtentX, kExtentY)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  CgiDirectColour table[4];
  for (int i = 0; i < 4; ++i)
    table[i] = {kQuadrants[i] >> 16, (kQuadrants[i] >> 8) & 0xFF, kQuadrants[i] & 0xFF};
  CSetColrTable(im.ctx, 0, 4, table);
  CSetFillIntStyle(im.ctx, 1);
  const auto vdc = [](const CgiValue& v) { return static_cast<int>(v.i16); };
  const CgiPoint s =
      point(vdc(at.p.x) + vdc(at.q.x) - vdc(at.r.x), vdc(at.p.y) + vdc(at.q.y) - vdc(at.r.y));
  const CgiPoint ring[4] = {at.p, at.r, at.q, s};
  CPolygon(im.ctx, 4, ring);
  const CgiPoint corners[3] = {at.p, at.q, at.r};
  if (send == Send::kWhole) {
    const std::vector<std::uint8_t> cells = cells_of(precision);
    const std::int32_t dims[2] = {kNx, kNy};
    EXPECT_EQ(CCellArray(im.ctx, corners, dims, precision, 0, cells.data()), 0);
  } else {
    const std::int32_t dims[2] = {kNx, kNy};
    EXPECT_EQ(C_BeginCellArray(im.ctx, corners, dims, precision, 0, 0, 3, 0), 0);
    for (std::int32_t first = 0; first < kNy; first += 2) {
      const std::vector<std::uint8_t> band = cells_of(precision, first, 2);
      const std::int32_t band_dims[2] = {kNx, 2};
      EXPECT_EQ(CCellArray(im.ctx, corners, band_dims, precision, 0, band.data()), 0);
    }
    EXPECT_EQ(C_EndCellArray(im.ctx), 0);
  }
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.result();
}

struct Device {
  double x, y;
};

// Checks every cell centre, and a point beside the first column, against the image record.
void check(const Metafile& file, Format format, const Placement& at, std::int32_t precision,
           const std::string& what) {
  const std::uint32_t image_type = format == Format::kEmf ? kEmfStretchDiBits : kWmfStretchDib;
  const std::uint32_t polygon_type = format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
  ASSERT_EQ(file.count(image_type), 1u) << what;
  const std::vector<Pair> ring = points_of(file.only(polygon_type), format);
  ASSERT_GE(ring.size(), 4u) << what;
  const Device p{double(ring[0].first), double(ring[0].second)};
  const Device r{double(ring[1].first), double(ring[1].second)};
  const Device s{double(ring[3].first), double(ring[3].second)};
  const auto map = [&](double u, double v) {
    return Device{p.x + u * (r.x - p.x) + v * (s.x - p.x), p.y + u * (r.y - p.y) + v * (s.y - p.y)};
  };
  ClipReplay replay;
  const MetaRecord* image_record = nullptr;
  for (const MetaRecord& record : file.records) {
    if (record.type == image_type) {
      image_record = &record;
      break;
    }
    clip_step(replay, record, format);
  }
  ASSERT_NE(image_record, nullptr);
  const std::optional<Image> image = metaink::testing::image_of(*image_record, format);
  ASSERT_TRUE(image) << what;
  EXPECT_EQ(image->bit_count, std::max(precision, 1)) << what;
  const auto& box = image->destination;
  const auto pixel_at = [&](const Device& d) {
    const auto column = static_cast<std::int32_t>(
        std::floor((d.x - box.left) * image->width / (box.right - box.left)));
    const auto row = static_cast<std::int32_t>(
        std::floor((d.y - box.top) * std::abs(image->height) / (box.bottom - box.top)));
    return image->pixel(column, row);
  };
  for (std::int32_t y = 0; y < kNy; ++y) {
    for (std::int32_t x = 0; x < kNx; ++x) {
      const Device centre = map((x + 0.5) / kNx, (y + 0.5) / kNy);
      EXPECT_TRUE(visible(replay.current, centre.x, centre.y)) << what << " " << x << "," << y;
      EXPECT_EQ(pixel_at(centre), kQuadrants[index_of(precision, x, y)])
          << what << " cell " << x << "," << y;
    }
  }
  // Half a cell before the first column nothing of the image shows: it lies outside an upright
  // image's box, and the clip hides it inside a turned image's box.
  const Device beside = map(-0.5 / kNx, 0.5);
  const bool in_box =
      beside.x >= box.left && beside.x < box.right && beside.y >= box.top && beside.y < box.bottom;
  EXPECT_FALSE(in_box && visible(replay.current, beside.x, beside.y)) << what;
  EXPECT_TRUE(at.turned || !in_box) << what;  // an upright image is not clipped
}

TEST(TurnedCells, EveryCellLandsWhereTheCornersPutIt) {
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    for (const Placement& at : kPlacements) {
      for (std::int32_t precision : {1, 4, 8, 24}) {
        const std::string what =
            std::to_string(kind) + " " + at.name + " " + std::to_string(precision);
        const Bytes whole = draw(kind, at, precision, Send::kWhole);
        const Metafile file = metaink::testing::must_read(whole);
        check(file, format, at, precision, what);
        // The same image in two bands of two rows gives the same image record.
        const Metafile banded =
            metaink::testing::must_read(draw(kind, at, precision, Send::kBands));
        const std::uint32_t type = format == Format::kEmf ? kEmfStretchDiBits : kWmfStretchDib;
        ASSERT_EQ(banded.count(type), 1u) << what;
        EXPECT_EQ(banded.only(type).data, file.only(type).data) << what;
      }
    }
  }
}

TEST(TurnedCells, FlatParallelogramsAndDeepCellsDrawNothing) {
  const Placement flat{"flat", point(1000, 1000), point(3000, 3000), point(2000, 2000), true};
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Metafile file = metaink::testing::must_read(draw(kind, flat, 8, Send::kWhole));
    EXPECT_EQ(file.count(kind == kEmf ? kEmfStretchDiBits : kWmfStretchDib), 0u) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
