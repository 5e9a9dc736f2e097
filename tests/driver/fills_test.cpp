// Polygon interiors as the metafile shows them: brushes, the background between hatch lines and
// the closed ring.
#include <gtest/gtest.h>

#include <functional>

#include "driver/import.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::must_read;
using metaink::testing::Pair;
using metaink::testing::points_of;

constexpr std::uint32_t kWmfPolygon = 0x0324, kWmfCreateBrush = 0x02FC, kWmfSetBkColor = 0x0201;
constexpr std::uint16_t kBrushHatched = 2;
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

const CgiPoint kTriangle[3] = {point(100, 100), point(900, 100), point(500, 800)};

// A standard WMF of a 1000 x 1000 direct-colour picture whose body `draw` fills.
Metafile picture(const std::function<void(BindingContext*)>& draw) {
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  draw(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return must_read(im.result());
}

TEST(Fills, HatchIndexesChooseTheHatchStyle) {
  // Indexes outside -37 to 6 hatch horizontally.
  const struct {
    std::int32_t index;
    std::uint16_t style;
  } cases[] = {{1, 0},   {2, 1},   {3, 3},   {4, 2},   {5, 4},   {6, 5},  {0, 0}, {-37, 0},
               {-36, 5}, {-35, 2}, {-32, 1}, {-25, 4}, {-23, 3}, {-7, 5}, {7, 0}, {-38, 0}};
  for (const auto& c : cases) {
    const Metafile file = picture([&](BindingContext* ctx) {
      CSetFillIntStyle(ctx, 3);
      CSetFillHatchInd(ctx, c.index);
      CPolygon(ctx, 3, kTriangle);
    });
    std::vector<const metaink::testing::MetaRecord*> hatched;
    for (const auto* r : file.all(kWmfCreateBrush))
      if (r->u16(0) == kBrushHatched) hatched.push_back(r);
    ASSERT_EQ(hatched.size(), 1u) << c.index;
    EXPECT_EQ(hatched[0]->u16(6), c.style) << c.index;
    EXPECT_EQ(file.count(kWmfPolygon), 1u) << c.index;
  }
}

TEST(Fills, OpaqueHatchesShowTheAuxiliaryColourOnce) {
  const Metafile file = picture([&](BindingContext* ctx) {
    const CgiColour aux = rgb(0, 0, 255);
    CSetAuxColr(ctx, &aux);
    CSetTran(ctx, 0);
    CSetFillIntStyle(ctx, 3);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 3, kTriangle);
  });
  const auto polygons = file.all(kWmfPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  const metaink::testing::MetaRecord* last_background = nullptr;
  std::size_t between = 0;
  for (const auto& r : file.records) {
    if (r.offset >= polygons[1]->offset) break;
    if (r.type != kWmfSetBkColor) continue;
    if (r.offset < polygons[0]->offset) {
      last_background = &r;
    } else {
      ++between;
    }
  }
  ASSERT_NE(last_background, nullptr);
  EXPECT_EQ(last_background->u32(0) & kRgbMask, 0xFF0000u);
  EXPECT_EQ(between, 0u);
}

TEST(Fills, APolygonIsClosedOnce) {
  const CgiPoint closed[4] = {kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[0]};
  const Metafile file = picture([&](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 4, closed);
  });
  const auto polygons = file.all(kWmfPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  for (const auto* polygon : polygons) {
    const std::vector<Pair> ring = points_of(*polygon, file.format);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back());
  }
}

}  // namespace
}  // namespace metaink::test
