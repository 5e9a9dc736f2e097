// Geometric patterns tiled by the layer from a recorded segment, and gradients turned into an
// interpolated interior.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "emulation/fills/fills.h"
#include "emulation/state.h"
#include "fill_support.h"

namespace metaink::test {
namespace {

namespace em = metaink::emulation;
namespace el = metaink::element;

constexpr std::size_t kSegments = 35, kGeometricPatterns = 56;

// A driver without segments or geometric patterns: the layer keeps and tiles them.
void no_patterns(RecordingDriver& d) {
  d.capabilities[kSegments] = 0;
  d.capabilities[kGeometricPatterns] = 0;
}

// Segment 5 draws one stroke (2, 2)-(8, 8) inside its box (0, 0)-(10, 10); pattern 3 draws it
// in cells of width w and height h.
void define_pattern(BindingContext* ctx, double w, double h, std::int32_t segment = 5,
                    bool self = false, double lean = 0) {
  const CgiPoint box[2] = {at(0, 0), at(10, 10)};
  CBeginSeg(ctx, segment, box, "tile");
  const CgiPoint stroke[2] = {at(2, 2), at(8, 8)};
  CLine(ctx, 2, stroke);
  if (self) {
    CSetFillIntStyle(ctx, 5);
    CSetFillPatInd(ctx, 3);
    const CgiPoint ring[4] = {at(0, 0), at(10, 0), at(10, 10), at(0, 10)};
    CPolygon(ctx, 4, ring);
  }
  CEndSeg(ctx);
  CSetGeoPatDef(ctx, 3, segment, box);
  const CgiPoint vectors[2] = {at(lean, h), at(w, 0)};  // height, then width
  CSetPatSize(ctx, vectors);
  CSetFillIntStyle(ctx, 5);
  CSetFillPatInd(ctx, 3);
}

// The lower left end of each stroke that reached the driver, less (2, 2) scaled by `scale`.
std::set<std::pair<double, double>> cells(const FillLayer& l, double scale = 1) {
  std::set<std::pair<double, double>> out;
  for (const auto& e : l.of(el::kPolyline)) {
    const auto p = points_of(e);
    if (p.size() == 2) out.insert({std::round(p[0].x - 2 * scale), std::round(p[0].y - 2 * scale)});
  }
  return out;
}

std::set<std::pair<double, double>> grid(double step, double x0 = 0, double y0 = 0) {
  std::set<std::pair<double, double>> out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.insert({x0 + step * i, y0 + step * j});
  return out;
}

TEST(PatternTiles, NineCellsCoverTheBoxOnceEachInsideTheClip) {
  FillLayer l(1000, 1000, no_patterns);
  define_pattern(l.ctx, 10, 10);
  l.forget();
  polygon(l.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
  EXPECT_EQ(cells(l), grid(10));
  EXPECT_EQ(l.of(el::kPolyline).size(), 9u);
  EXPECT_TRUE(l.sent(el::kBeginProtectionRegion));
}

TEST(PatternTiles, TheSameNineCellsUnderAScaleAndATranslation) {
  FillLayer l(1000, 1000, no_patterns);
  em::xf_push(l.emu().transforms, em::xf_translation_node(em::kMatrix2D, 100, 50), true, false);
  em::xf_push(l.emu().transforms, em::xf_scale_node(em::kMatrix2D, 2, 2), true, true);
  define_pattern(l.ctx, 10, 10);
  l.forget();
  polygon(l.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
  EXPECT_EQ(cells(l, 2), grid(20, 100, 50));
}

TEST(PatternTiles, CellsLeftOfTheReferenceAreFoundAndGapsSpreadThem) {
  FillLayer l(1000, 1000, no_patterns);
  define_pattern(l.ctx, 10, 10);
  const CgiPoint reference = at(100, 100);
  CSetFillRefPt(l.ctx, &reference);
  l.forget();
  polygon(l.ctx, {{-4, -4}, {-1, -4}, {-1, -1}, {-4, -1}});  // wholly inside one cell
  EXPECT_EQ(cells(l), (std::set<std::pair<double, double>>{{-10, -10}}));

  CgiPatternDrawStyle style{};
  style.scale = cgi_f64(0);
  style.x = cgi_f64(5);  // the gap along W
  style.y = cgi_f64(0);
  C_SetGeoPatDrawStyle(l.ctx, &style);
  const CgiPoint origin = at(0, 0);
  CSetFillRefPt(l.ctx, &origin);
  l.forget();
  polygon(l.ctx, {{0, 0}, {40, 0}, {40, 5}, {0, 5}});
  std::set<double> xs;
  for (const auto& [x, y] : cells(l)) xs.insert(x);
  EXPECT_EQ(xs, (std::set<double>{0, 15, 30}));
}

TEST(PatternTiles, APatternThatUsesItselfAndADegenerateLatticeEnd) {
  FillLayer l(1000, 1000, no_patterns);
  define_pattern(l.ctx, 10, 10, 6, true);
  l.forget();
  polygon(l.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
  // Each cell's own polygon asks for the pattern being drawn: it gets no tiles of its own.
  EXPECT_EQ(cells(l), grid(10));
  for (const auto& vectors : {std::pair{0.0, 10.0}, std::pair{10.0, 0.0}}) {
    const CgiPoint size[2] = {at(0, vectors.first), at(vectors.second, 0)};
    CSetPatSize(l.ctx, size);
    l.forget();
    polygon(l.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
    EXPECT_TRUE(cells(l).empty());
  }
}

TEST(PatternTiles, ADriverWithSegmentsGetsEachTilesMapInTheCopy) {
  FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[kGeometricPatterns] = 0; });
  define_pattern(l.ctx, 10, 10);
  l.forget();
  polygon(l.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
  std::set<std::pair<double, double>> placed;
  for (const auto& e : l.of(el::kCopySegment)) {
    auto r = e.reader();
    EXPECT_EQ(r.integer(), 5);
    for (int i = 0; i < 4; ++i) r.real();
    const double tx = r.vdc(), ty = r.vdc();
    placed.insert({std::round(tx), std::round(ty)});
  }
  // The definition's box (0, 0)-(10, 10) lands on each cell: the map's translation is the
  // cell's corner.
  EXPECT_EQ(placed, grid(10));

  // A leaning height vector (5, 10) shears the copy: x' = x + 0.5 y + tx.
  FillLayer leaning(1000, 1000, [](RecordingDriver& d) { d.capabilities[kGeometricPatterns] = 0; });
  define_pattern(leaning.ctx, 10, 10, 5, false, 5);
  leaning.forget();
  polygon(leaning.ctx, {{0, 0}, {25, 0}, {25, 25}, {0, 25}});
  const auto copies = leaning.of(el::kCopySegment);
  ASSERT_FALSE(copies.empty());
  for (const auto& e : copies) {
    auto r = e.reader();
    r.integer();
    std::vector<double> m;
    for (int i = 0; i < 4; ++i) m.push_back(r.real());
    EXPECT_EQ(m, (std::vector<double>{1, 0.5, 0, 1}));
  }
}

// The most that filling one polygon may take: the fuzz targets' limit, which leaves room for a
// sanitizer build on a busy machine (a release build takes a tenth of it).
constexpr double kSeconds = 2;

// Pattern 3 draws segment 5, whose box is `box`, in square cells of side `cell`; it fills the
// 10000 x 4400 page, and the picture ends. The seconds that filling took.
double fill_page(BindingContext* ctx, const CgiPoint box[2], int cell) {
  CSetGeoPatDef(ctx, 3, 5, box);
  const CgiPoint vectors[2] = {point(0, cell), point(cell, 0)};
  CSetPatSize(ctx, vectors);
  CSetFillIntStyle(ctx, 5);
  CSetFillPatInd(ctx, 3);
  const CgiPoint page[4] = {point(0, 0), point(10000, 0), point(10000, 4400), point(0, 4400)};
  const auto start = std::chrono::steady_clock::now();
  CPolygon(ctx, 4, page);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  C_EndPic(ctx);
  C_CloseDevice(ctx);
  return took.count();
}

// A pattern's work is its tiles times its drawing. Through the library's own driver, a drawing of
// 50 strokes tiled every 31 units over a 10000 x 4400 polygon (some 46 000 tiles, 2.3 million
// strokes) draws no tiles rather than tens of MB; a coarser lattice still draws every stroke
// of every tile.
TEST(PatternTiles, TilesTimesTheDrawingStayWithinOneBudget) {
  constexpr int kStrokes = 50;
  for (const int cell : {31, 620}) {
    LayerImport im(kEmf);
    ASSERT_EQ(im.init_status, 0);
    open_picture_body(im.ctx, "pattern", 10000, 4400);
    const CgiPoint box[2] = {point(0, 0), point(cell, cell)};
    CBeginSeg(im.ctx, 5, box, "strokes");
    for (int i = 0; i < kStrokes; ++i) {
      const int x = cell * (i + 1) / (kStrokes + 1);
      const CgiPoint stroke[2] = {point(x, 0), point(x, cell)};
      CLine(im.ctx, 2, stroke);
    }
    CEndSeg(im.ctx);
    const double took = fill_page(im.ctx, box, cell);
    const testing::Metafile file = im.file();
    const std::size_t strokes = file.count(87) + file.count(4);  // Polyline16, Polyline
    EXPECT_LT(took, kSeconds) << cell;
    EXPECT_LT(im.result().size(), std::size_t{4} << 20) << cell;
    if (cell == 31) {
      EXPECT_LT(strokes, std::size_t{kStrokes}) << cell;
    } else {
      // 17 columns and 8 rows of cells reach into the polygon.
      EXPECT_GE(strokes, std::size_t{kStrokes} * 16 * 7) << cell;
    }
  }
}

// A fill inside a tile takes its work from the pattern's: a drawing of one hatched square, its
// 300 or so hatch lines shrunk into cells of 62 units over a 10000 x 4400 polygon (some 11 000
// tiles, 3.4 million lines, 120 MB and 3.4 s), stays within a few MB and the time limit.
TEST(PatternTiles, AHatchInsideEachTileSharesThePatternsBudget) {
  LayerImport im(kEmf);
  ASSERT_EQ(im.init_status, 0);
  open_picture_body(im.ctx, "pattern", 10000, 4400);
  const CgiPoint box[2] = {point(0, 0), point(10000, 10000)};
  // A hatch of the picture's own, which the layer draws line by line: across, 35 units apart.
  const CgiValue direction[2] = {cgi_i16(1), cgi_i16(0)};
  const CgiValue spacing[1] = {cgi_i16(35)};
  const std::int32_t offset[1] = {0}, lines[1] = {1};
  CgiHatchEntry line{};
  line.first = 3, line.second = 1, line.index = 1;
  CSetHatchStyleDef(im.ctx, 9, 1, direction, spacing, offset, 1, lines, &line);
  CBeginSeg(im.ctx, 5, box, "hatched");
  CSetFillIntStyle(im.ctx, 3);
  CSetFillHatchInd(im.ctx, 9);
  const CgiPoint square[4] = {point(0, 0), point(10000, 0), point(10000, 10000), point(0, 10000)};
  CPolygon(im.ctx, 4, square);
  CEndSeg(im.ctx);
  // The size tells the budget; the time only that it ends: a sanitizer build on a busy machine
  // takes ten times a release build's quarter second here.
  EXPECT_LT(fill_page(im.ctx, box, 62), 2 * kSeconds);
  EXPECT_LT(im.result().size(), std::size_t{16} << 20);
}

TEST(GradientInterior, ALinearGradientRunsAcrossTheBox) {
  FillLayer l(1000, 1000);
  em::EmulationState& emu = l.emu();
  emu.attributes.gradient.style = 1;
  emu.attributes.gradient.angle = 0;
  emu.attributes.gradient.edge = 0;
  emu.attributes.gradient.colours.resize(2);
  Point box[4] = {{0, 0, 1}, {100, 0, 1}, {100, 50, 1}, {0, 50, 1}};
  l.forget();
  em::fill_gradient_to_interp(emu, 4, box);
  const auto found = l.of(el::kInterpolatedInterior);
  ASSERT_EQ(found.size(), 1u);
  auto r = found[0].reader();
  const auto a = r.point(), b = r.point();
  EXPECT_NEAR(a.x, 50, 1e-9);
  EXPECT_NEAR(a.y, 0, 1e-9);
  EXPECT_NEAR(b.x, 50, 1e-9);
  EXPECT_NEAR(b.y, 50, 1e-9);
}

}  // namespace
}  // namespace metaink::test
