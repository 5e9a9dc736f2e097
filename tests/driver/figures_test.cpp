// Figures as the metafile shows them: an EMF path filled and stroked by the player, or the
// collected outline drawn as one polygon set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/handlers.h"
#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolygon = 0x0324, kWmfPolyPolygon = 0x0538, kWmfPolyline = 0x0325;
constexpr std::uint32_t kEmfMoveTo = 27, kEmfBeginPath = 59, kEmfEndPath = 60, kEmfCloseFigure = 61,
                        kEmfFillPath = 62, kEmfStrokeAndFillPath = 63, kEmfStrokePath = 64,
                        kEmfPolygon16 = 86, kEmfPolyline16 = 87, kEmfPolyBezier16 = 85,
                        kEmfPolyBezierTo16 = 88, kEmfPolylineTo16 = 89, kEmfPolyPolygon16 = 91;
constexpr const char* kExactLines = "Line Mode=120\n";

Metafile picture(int kind, const std::function<void(BindingContext*)>& draw,
                 const std::string& profile = "") {
  return direct_picture(kind, 1000, draw, profile);
}

const CgiPoint kSquare[5] = {point(100, 100), point(900, 100), point(900, 900), point(100, 900),
                             point(100, 100)};

// The records from BeginPath to the end of the picture (its RestoreDC), without those that only
// set objects.
std::vector<std::uint32_t> path_types(const Metafile& file) {
  constexpr std::uint32_t kEmfRestoreDc = 34;
  std::vector<std::uint32_t> out;
  bool started = false;
  for (std::uint32_t t : file.types()) {
    if (t == kEmfRestoreDc) break;
    started = started || t == kEmfBeginPath;
    const bool object = t == 37 || t == 38 || t == 39 || t == 40;  // select, pen, brush, delete
    if (started && !object) out.push_back(t);
  }
  return out;
}

TEST(Figures, AnEmfFigureIsAPathFilledAndStrokedByItsInteriorAndEdges) {
  const struct {
    std::uint16_t interior, edges;
    std::vector<std::uint32_t> end;  // after EndPath
  } cases[] = {{1, 1, {kEmfStrokeAndFillPath}},
               {1, 0, {kEmfFillPath}},
               {0, 1, {kEmfStrokeAndFillPath}},
               {4, 1, {kEmfStrokePath}},
               {4, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "interior " << c.interior << " edges " << c.edges);
    const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
      CSetFillIntStyle(ctx, c.interior);
      CSetEdgeVis(ctx, c.edges);
      CBeginFigure(ctx);
      CLine(ctx, 5, kSquare);
      CEndFigure(ctx);
    });
    std::vector<std::uint32_t> wanted = {kEmfBeginPath, kEmfMoveTo, kEmfPolylineTo16,
                                         kEmfCloseFigure, kEmfEndPath};
    wanted.insert(wanted.end(), c.end.begin(), c.end.end());
    EXPECT_EQ(path_types(file), wanted);
    EXPECT_EQ(file.count(kEmfPolyline16) + file.count(kEmfPolygon16), 0u);
  }
}

TEST(Figures, AWmfFigureIsOnePolygonAndItsOutline) {
  const Metafile file = picture(kStandardWmf, [](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CSetEdgeVis(ctx, 1);
    CBeginFigure(ctx);
    CLine(ctx, 3, kSquare);
    CLine(ctx, 3, kSquare + 2);
    CEndFigure(ctx);
  });
  const std::vector<Pair> ring = metaink::testing::points_of(file.only(kWmfPolygon), file.format);
  ASSERT_EQ(ring.size(), 6u);  // the two lines joined, and closed
  EXPECT_EQ(ring.front(), ring.back());
  // The outline runs once round, closing edge included.
  const std::vector<Pair> outline =
      metaink::testing::points_of(file.only(kWmfPolyline), file.format);
  EXPECT_EQ(outline.size(), 7u);
  EXPECT_EQ(outline.front(), outline.back());
}

// A figure whose line no pen draws (a wide line under exact lines), or with a gradient, collects
// its points in EMF too; NEW REGION closes each subpolygon with a visible closing edge, and a
// polygon set keeps its own flags.
TEST(Figures, CollectedFiguresCloseEachRegionAndKeepAPolygonSetsFlags) {
  const CgiFlaggedPoint set[6] = {
      {cgi_i16(300), cgi_i16(300), 1, {}}, {cgi_i16(400), cgi_i16(300), 0, {}},
      {cgi_i16(400), cgi_i16(400), 3, {}}, {cgi_i16(600), cgi_i16(600), 1, {}},
      {cgi_i16(700), cgi_i16(600), 1, {}}, {cgi_i16(700), cgi_i16(700), 1, {}}};
  for (int kind : {kStandardWmf, kEmf}) {
    for (bool gradient : {false, true}) {
      SCOPED_TRACE(::testing::Message() << kind << " gradient " << gradient);
      std::vector<Point> outline;
      const Metafile file = picture(
          kind,
          [&](BindingContext* ctx) {
            CSetFillIntStyle(ctx, gradient ? 6 : 1);
            CSetLineWidth(ctx, cgi_i16(20));
            CBeginFigure(ctx);
            CLine(ctx, 3, kSquare);
            CNewRegion(ctx);
            CPolygonSet(ctx, 6, set);
            CLine(ctx, 2, kSquare + 3);
            const auto collected = driver::figure_outline(*driver::open_driver());
            outline.assign(collected.begin(), collected.end());
            CEndFigure(ctx);
          },
          kExactLines);
      // Not a path: no fill or stroke of one (a gradient clips itself to a path of its own).
      for (std::uint32_t t : {kEmfFillPath, kEmfStrokeAndFillPath, kEmfStrokePath})
        EXPECT_EQ(file.count(t), 0u);
      // The square's three corners and its closing point; the set as it came, closed at its
      // end; then the open last line.
      const std::vector<std::uint16_t> flags = {1, 1, 1, 3, 1, 0, 3, 1, 1, 3, 1, 1};
      ASSERT_EQ(outline.size(), flags.size());
      for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(outline[i].flag, flags[i]) << i;
      if (!gradient) {
        const auto rings = metaink::testing::polygons_of(
            file.only(kind == kEmf ? kEmfPolyPolygon16 : kWmfPolyPolygon), file.format);
        EXPECT_EQ(rings.size(), 4u);
      }
    }
  }
}

TEST(Figures, ArcsAndCurvesJoinTheFigure) {
  const CgiPoint arc[3] = {point(900, 500), point(500, 900), point(100, 500)};
  const CgiPoint curve[4] = {point(100, 500), point(100, 100), point(900, 100), point(900, 500)};
  // WMF collects: the arc's and the flattened curve's points are one ring.
  const Metafile wmf = picture(kStandardWmf, [&](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CBeginFigure(ctx);
    CCircArc3Pt(ctx, arc);
    C_PolyBezier(ctx, 4, curve, 3);
    CEndFigure(ctx);
  });
  const auto ring = metaink::testing::points_of(wmf.only(kWmfPolygon), wmf.format);
  EXPECT_GT(ring.size(), 30u);
  EXPECT_EQ(wmf.count(kWmfPolyline), 0u);
  // EMF draws the path: the arc as lines, then the curve natively from the arc's end; a curve
  // that starts elsewhere is reached by a line first.
  const CgiPoint away[4] = {point(200, 200), point(300, 300), point(400, 300), point(500, 200)};
  const Metafile emf = picture(kEmf, [&](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CBeginFigure(ctx);
    CCircArc3Pt(ctx, arc);
    C_PolyBezier(ctx, 4, curve, 3);
    C_PolyBezier(ctx, 4, away, 3);
    CEndFigure(ctx);
  });
  const std::vector<std::uint32_t> wanted = {
      kEmfBeginPath,      kEmfMoveTo,      kEmfPolylineTo16, kEmfPolyBezierTo16, kEmfPolylineTo16,
      kEmfPolyBezierTo16, kEmfCloseFigure, kEmfEndPath,      kEmfFillPath};
  EXPECT_EQ(path_types(emf), wanted);
  const auto& bridge = *emf.all(kEmfPolylineTo16).back();
  EXPECT_EQ(bridge.u32(16), 1u);  // one point: the second curve's start
  EXPECT_EQ(emf.all(kEmfPolyBezierTo16).back()->u32(16), 3u);
  EXPECT_EQ(emf.count(kEmfPolyBezier16), 0u);
}

TEST(Figures, AnEmptyFigureWritesOnlyThePathInEmfAndNothingInWmf) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(kind, [](BindingContext* ctx) {
      CSetFillIntStyle(ctx, 1);
      CBeginFigure(ctx);
      CEndFigure(ctx);
    });
    if (kind == kEmf) {
      EXPECT_EQ(path_types(file), (std::vector<std::uint32_t>{kEmfBeginPath, kEmfCloseFigure,
                                                              kEmfEndPath, kEmfFillPath}));
    } else {
      EXPECT_EQ(file.count(kWmfPolygon) + file.count(kWmfPolyPolygon), 0u);
    }
  }
}

}  // namespace
}  // namespace metaink::test
