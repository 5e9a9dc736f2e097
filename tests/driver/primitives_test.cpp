// The primitive handlers as the metafile shows them.
#include <gtest/gtest.h>

#include <functional>

#include "driver/import.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::must_read;

constexpr std::uint32_t kWmfPolyline = 0x0325, kWmfPolygon = 0x0324, kWmfRectangle = 0x041B,
                        kWmfIntersect = 0x0416;

// A standard WMF of a 1000 x 1000 picture whose body `draw` fills.
Metafile picture(const std::function<void(BindingContext*)>& draw) {
  Import im(kStandardWmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  // Mode 1 is direct colour in CGM, so the background below is given as RGB, not as a table index.
  // Mode, extent and background belong to the picture descriptor, which comes before the body.
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  const CgiDirectColour grey = {128, 128, 128};
  CSetBackgColr(im.ctx, &grey);
  C_BeginPicBody(im.ctx);
  draw(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return must_read(im.result());
}

// Each case gets a picture of its own, so the counts belong to it alone. CDisjLine takes points in
// pairs: four give (0, 0)-(100, 0) and (200, 200)-(300, 200), hence two polylines, while an odd
// count draws nothing, not even its complete first pair.
TEST(Primitives, EachShapeWritesTheRecordsItShould) {
  const CgiPoint four[4] = {point(0, 0), point(100, 0), point(200, 200), point(300, 200)};
  // Both corners have y = 500, so the rectangle has no height: with edges it comes down to one
  // line, and without them nothing is left to draw.
  const CgiPoint flat[2] = {point(100, 500), point(400, 500)};
  const CgiPoint same[3] = {point(50, 50), point(50, 50), point(50, 50)};
  struct Case {
    const char* what;
    std::function<void(BindingContext*)> draw;
    std::size_t polylines, polygons;
  } cases[] = {
      {"disjoint pairs", [&](BindingContext* c) { CDisjLine(c, 4, four); }, 2, 0},
      {"disjoint odd count", [&](BindingContext* c) { CDisjLine(c, 3, four); }, 0, 0},
      {"flat rectangle without edges", [&](BindingContext* c) { QUEN_CRect(c, flat); }, 0, 0},
      {"flat rectangle with edges",
       [&](BindingContext* c) {
         CSetEdgeVis(c, 1);
         QUEN_CRect(c, flat);
       },
       1, 0},
      {"solid rectangle",
       [&](BindingContext* c) {
         // Interior style 1 is solid. The corners start at the second point, (100, 0) and (200,
         // 200), so the rectangle has an area and becomes one polygon.
         CSetFillIntStyle(c, 1);
         QUEN_CRect(c, four + 1);
       },
       0, 1},
      // A line that collapses to one point leaves a pixel (see the line tests), no polyline.
      {"a line of one point", [&](BindingContext* c) { CLine(c, 3, same); }, 0, 0},
  };
  for (const Case& c : cases) {
    const Metafile file = picture(c.draw);
    EXPECT_EQ(file.count(kWmfPolyline), c.polylines) << c.what;
    EXPECT_EQ(file.count(kWmfPolygon), c.polygons) << c.what;
    // A rectangle is drawn as a polygon: the one Rectangle record is the background, which
    // covers the picture's clip.
    const auto background = metaink::testing::box_of(file.only(kWmfRectangle), file.format);
    const auto body = metaink::testing::box_of(*file.all(kWmfIntersect).at(0), file.format);
    ASSERT_TRUE(background && body);
    EXPECT_NEAR(background->left, body->left, 1) << c.what;
    EXPECT_NEAR(background->top, body->top, 1) << c.what;
    EXPECT_NEAR(background->right, body->right, 1) << c.what;
    EXPECT_NEAR(background->bottom, body->bottom, 1) << c.what;
  }
}

TEST(Primitives, AColourTableKeepsTheBackgroundInTheCurrentTable) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  const CgiDirectColour grey = {128, 128, 128};
  CSetBackgColr(im.ctx, &grey);
  C_BeginPicBody(im.ctx);
  const CgiDirectColour table[2] = {{255, 0, 0}, {0, 255, 0}};
  CSetColrTable(im.ctx, 0, 2, table);
  // A reference to the live state, so the checks below also see what later calls change.
  const auto& pic = driver::open_driver()->state.picture;
  // Entry 0 holds the background: the current table keeps its grey 128 and only the defined table
  // takes the red 255.
  EXPECT_EQ(pic.current_table[0].r, 128);
  EXPECT_EQ(pic.defined_table[0].r, 255);
  EXPECT_EQ(pic.current_table[1].g, 255);
  EXPECT_EQ(pic.defined_count, 2u);
  // CLIP INDICATOR 3 is no indicator.
  CSetClipInd(im.ctx, 3);
  EXPECT_EQ(pic.clip_indicator, driver::kClipRectangle);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

}  // namespace
}  // namespace metaink::test
