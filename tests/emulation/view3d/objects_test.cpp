// 3-D objects that the layer collects for a driver without them, drawn through a kept view: run
// records that group, hide and widen the outline, NEW FACE between faces, and ruled surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "emulation/view3d/kept_view.h"

namespace metaink::test {
namespace {

constexpr std::int32_t kPolylineObjects = 83;
constexpr std::int32_t kPolylineSets = 81;
constexpr std::int32_t kFaceSets = 82;
constexpr std::uint16_t kRunAttributes = 3;

void no_objects(RecordingDriver& d) {
  for (std::int32_t c : {kPolylineObjects, kPolylineSets, kFaceSets}) d.capabilities[c] = 0;
}

struct Run {
  std::uint32_t points;
  double width;
  std::uint16_t visible, starts_polyline;
};

void runs(const KeptView& l, const std::vector<Run>& list) {
  std::vector<CgiObjectAttribute> sent;
  for (const Run& r : list)
    sent.push_back({r.points, cgi_f64(r.width), r.visible, r.starts_polyline});
  C_SetObjectAttributes(l.ctx, kRunAttributes, static_cast<std::uint32_t>(sent.size()),
                        sent.data());
}

void vertices(const KeptView& l, const std::vector<CgiPoint3>& v) {
  C_Vertex3D(l.ctx, static_cast<std::int32_t>(v.size()), v.data());
}

std::vector<std::vector<Point>> all_points(const KeptView& l, element::Code code) {
  std::vector<std::vector<Point>> out;
  for (const auto& e : l.of(code)) out.push_back(points_of(e));
  return out;
}

// The view moves x by +50 and keeps y.
std::vector<std::pair<double, double>> xy(const std::vector<Point>& p) {
  std::vector<std::pair<double, double>> out;
  for (const Point& q : p) out.emplace_back(q.x - 50, q.y);
  return out;
}
using Xy = std::vector<std::pair<double, double>>;

TEST(LayerObjectRuns, ARecordThatStartsAPolylineSplitsTheSet) {
  KeptView l(no_objects);
  CSetLineWidth(l.ctx, cgi_f64(0));
  C_BeginObject3D(l.ctx, 3);
  runs(l, {{3, 0, 1, 0}, {3, 0, 1, 1}});
  vertices(l, {p3(0, 0, 0), p3(100, 0, 0), p3(0, 100, 0), p3(200, 0, 0), p3(300, 0, 0),
               p3(200, 100, 0)});
  C_EndObject3D(l.ctx);
  const auto faces = polygons(l);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(xy(faces[0]), (Xy{{0, 0}, {100, 0}, {0, 100}}));
  EXPECT_EQ(xy(faces[1]), (Xy{{200, 0}, {300, 0}, {200, 100}}));
  // Records that do not cover the vertices are ignored: one outline.
  l.forget();
  C_BeginObject3D(l.ctx, 3);
  runs(l, {{3, 0, 1, 0}, {2, 0, 1, 1}});
  vertices(l, {p3(0, 0, 0), p3(100, 0, 0), p3(0, 100, 0), p3(200, 0, 0), p3(300, 0, 0),
               p3(200, 100, 0)});
  C_EndObject3D(l.ctx);
  ASSERT_EQ(polygons(l).size(), 1u);
  EXPECT_EQ(polygons(l)[0].size(), 6u);
}

TEST(LayerObjectRuns, AHiddenRunHidesItsEdges) {
  const std::vector<CgiPoint3> square = {p3(0, 0, 0), p3(100, 0, 0), p3(100, 100, 0),
                                         p3(0, 100, 0)};
  // Closed: one POLYGON SET whose hidden run's edges are invisible, the last one closing.
  {
    KeptView l(no_objects);
    CSetLineWidth(l.ctx, cgi_f64(0));
    C_BeginObject3D(l.ctx, 7);
    runs(l, {{2, 0, 1, 0}, {2, 0, 0, 0}});
    vertices(l, square);
    C_EndObject3D(l.ctx);
    EXPECT_TRUE(polygons(l).empty());
    const auto sets = all_points(l, element::kPolygonSet);
    ASSERT_EQ(sets.size(), 1u);
    std::vector<std::uint16_t> flags;
    for (const Point& q : sets[0]) flags.push_back(q.flag);
    EXPECT_EQ(flags, (std::vector<std::uint16_t>{1, 1, 0, 2}));
  }
  // Open: the visible stretch alone, as a polyline.
  {
    KeptView l(no_objects);
    CSetLineWidth(l.ctx, cgi_f64(0));
    C_BeginObject3D(l.ctx, 1);
    runs(l, {{2, 0, 1, 0}, {2, 0, 0, 0}});
    vertices(l, square);
    C_EndObject3D(l.ctx);
    EXPECT_TRUE(l.of(element::kPolygonSet).empty());
    const auto lines = all_points(l, element::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(xy(lines[0]), (Xy{{0, 0}, {100, 0}, {100, 100}}));
  }
}

// An arc inside a run lengthens that run by the points of its flattening, so the runs still
// cover the outline: here the hidden run is the arc, and only the edge before it shows.
TEST(LayerObjectRuns, AnArcStaysInTheRunItStartsIn) {
  KeptView l(no_objects);
  CSetLineWidth(l.ctx, cgi_f64(0));
  C_BeginObject3D(l.ctx, 1);
  runs(l, {{1, 0, 1, 0}, {3, 0, 0, 0}, {1, 0, 1, 0}});
  vertices(l, {p3(0, 0, 0)});
  const CgiPoint3 arc[3] = {p3(100, 0, 0), p3(200, 100, 0), p3(100, 200, 0)};
  C_CircArc3Pt3D(l.ctx, arc);
  vertices(l, {p3(0, 200, 0)});
  C_EndObject3D(l.ctx);
  const auto lines = all_points(l, element::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(xy(lines[0]), (Xy{{0, 0}, {100, 0}}));
}

// A run's own width makes a wide line of a thin one; a segment between two widths tapers.
TEST(LayerObjectRuns, RunsWidenTheirPoints) {
  KeptView l(no_objects, 0);
  CSetLineWidth(l.ctx, cgi_f64(0));
  C_BeginObject3D(l.ctx, 1);
  runs(l, {{2, 100, 1, 0}, {1, 40, 1, 0}});
  vertices(l, {p3(0, 0, 0), p3(1000, 0, 0), p3(1000, 1000, 0)});
  C_EndObject3D(l.ctx);
  const auto quads = polygons(l);
  ASSERT_EQ(quads.size(), 2u);
  // The second quad runs from half width 50 at (1000, 0) to 20 at (1000, 1000); the mitre
  // meets its sides x = 950 + 0.03 y and x = 1050 - 0.03 y at y = 50 and y = -50.
  const Xy wanted[2] = {{{0, 50}, {951.5, 50}, {1051.5, -50}, {0, -50}},
                        {{951.5, 50}, {980, 1000}, {1020, 1000}, {1051.5, -50}}};
  for (std::size_t q = 0; q < 2; ++q) {
    ASSERT_EQ(quads[q].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(quads[q][i].x, wanted[q][i].first, 1e-9) << q << " " << i;
      EXPECT_NEAR(quads[q][i].y, wanted[q][i].second, 1e-9) << q << " " << i;
    }
  }
}

TEST(LayerObjectFaces, NewFaceEndsAFaceOfACollectedFaceSet) {
  KeptView l(no_objects);
  CSetLineWidth(l.ctx, cgi_f64(0));
  C_BeginObject3D(l.ctx, 4);
  vertices(l, {p3(0, 0, 0), p3(100, 0, 0), p3(100, 100, 0), p3(0, 100, 0)});
  const std::uint32_t first[3] = {1, 2, 3}, second[4] = {1, 3, 4, 9};
  C_VertexInd(l.ctx, 3, first);
  C_NewFace(l.ctx);
  C_VertexInd(l.ctx, 3, second);
  C_NewFace(l.ctx);
  C_VertexInd(l.ctx, 1, second + 3);  // names no vertex: that face alone is left out
  C_EndObject3D(l.ctx);
  const auto faces = polygons(l);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(xy(faces[0]), (Xy{{0, 0}, {100, 0}, {100, 100}}));
  EXPECT_EQ(xy(faces[1]), (Xy{{0, 0}, {100, 100}, {0, 100}}));
  EXPECT_FALSE(l.sent(element::kNewFace));
}

// A ruled surface between two circles about the z axis: radius 300 at z = 300 and radius 150
// at z = 150.
void frustum(const KeptView& l) {
  C_BeginObject3D(l.ctx, 9);
  for (const double r : {300.0, 150.0}) {
    const CgiPoint3 e[3] = {p3(0, 0, r), p3(r, 0, r), p3(0, r, r)};
    C_Ellip3D(l.ctx, &e[0], e + 1);
  }
  C_EndObject3D(l.ctx);
}

// A frustum's rims and rulings meet under a translation that the layer applies: the ellipses
// go through it once.
TEST(LayerRuledSurfaces, RimsAndRulingsMoveTogether) {
  constexpr std::int32_t kTransformations = 63;
  for (const bool ruled : {true, false}) {
    KeptView l([](RecordingDriver& d) { d.capabilities[kTransformations] = 0; });
    CSetLineWidth(l.ctx, cgi_f64(0));
    if (ruled) C_SetRulings(l.ctx, 4, 4);
    const CgiValue by[3] = {cgi_f64(100), cgi_f64(30), cgi_f64(0)};
    C_SetTranTranslation3D(l.ctx, by, 0);
    l.forget();
    frustum(l);
    // The rims are ellipses that the interior style fills (a cylinder's lids), seen along z
    // about the moved centre; then one ruling from each of 5 points (the last on the first)
    // unless the rulings were never set.
    const auto radius = [](const Point& q) { return std::hypot(q.x - 150, q.y - 30); };
    const auto rims = all_points(l, element::kEllipse);
    ASSERT_EQ(rims.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      ASSERT_EQ(rims[i].size(), 3u);
      EXPECT_NEAR(radius(rims[i][0]), 0, 1e-9) << i;
      for (const std::size_t end : {1u, 2u})
        EXPECT_NEAR(radius(rims[i][end]), i == 0 ? 300 : 150, 1e-9) << i;
    }
    const auto lines = all_points(l, element::kPolyline);
    ASSERT_EQ(lines.size(), ruled ? 5u : 0u);
    for (const auto& line : lines) {
      ASSERT_EQ(line.size(), 2u);
      EXPECT_NEAR(radius(line[0]), 300, 1e-9);
      EXPECT_NEAR(radius(line[1]), 150, 1e-9);
    }
  }
}

// The rulings start at the points of the first rim flattened with a step of 6.28 / u radians,
// whose count is capped at the 2-D arc's buffer maximum (32767 / 24 - 3 = 1362 segments): a
// file's count draws no more than that, and more rulings never draw fewer lines.
TEST(LayerRuledSurfaces, RulingCountsGrowUpToTheArcLimit) {
  constexpr double kBufferMaximum = 32767 / 24 - 3;
  std::size_t before = 0;
  for (const std::int32_t u : {2, 5, 900, 1361, 1362, 1400, 100000, 2147483647}) {
    KeptView l([](RecordingDriver&) {});
    CSetIntPrec(l.ctx, 32);
    CSetLineWidth(l.ctx, cgi_f64(0));
    C_SetRulings(l.ctx, u, 2);
    l.forget();
    frustum(l);
    const double segments = std::min(std::round(2 * std::numbers::pi / (6.28 / u)), kBufferMaximum);
    const std::size_t lines = all_points(l, element::kPolyline).size();
    EXPECT_EQ(lines, static_cast<std::size_t>(segments) + 1) << u;
    EXPECT_GE(lines, before) << u;
    before = lines;
  }
}

// A bicubic patch of 4 x 4 control points whose u direction the case describes; only a
// consistent one is drawn (its four boundary curves), and a net too large to refine raises the
// memory error instead of being allocated.
TEST(LayerSurfaces, InconsistentSurfacesDrawNothing) {
  const double nan = std::nan("");
  const struct {
    const char* what;
    std::int32_t order;
    std::vector<double> knots;
    std::size_t weights;
    std::int32_t rulings;
    std::size_t lines;
    std::uint16_t error;
  } cases[] = {
      {"consistent", 4, {0, 0, 0, 0, 1, 1, 1, 1}, 16, 2, 4, 0},
      {"decreasing knots", 4, {0, 0, 0, 0, 1, 0.5, 1, 1}, 16, 2, 0, 0},
      {"a NaN knot", 4, {0, 0, 0, 0, nan, 1, 1, 1}, 16, 2, 0, 0},
      {"an empty range", 4, std::vector<double>(8, 0.0), 16, 2, 0, 0},
      {"a knot count that is not order plus points", 4, {0, 0, 0, 1, 1, 1}, 16, 2, 0, 0},
      {"an order above the points", 5, {}, 0, 2, 0, 0},
      {"weights neither none nor one a point", 4, {}, 15, 2, 0, 0},
      {"rulings past any net", 4, {}, 0, 30000, 0, 300},
      // 3996 x 3996 refined points: half a gigabyte of net for 1600 curves of 4000 points.
      {"rulings past the memory of a net", 4, {}, 0, 800, 0, 300},
  };
  for (const auto& c : cases) {
    KeptView l({});
    CSetLineWidth(l.ctx, cgi_f64(0));
    C_SetRulings(l.ctx, c.rulings, c.rulings);
    l.forget();
    C_BeginObject3D(l.ctx, 8);
    const std::uint16_t modes[3] = {1, 1, 0};
    C_SetSurfaceAttrs(l.ctx, 4, 4, modes);
    std::vector<CgiValue> knots;
    for (double k : c.knots) knots.push_back(cgi_f64(k));
    C_SetCurveSurfaceParameters(l.ctx, 0, c.order, cgi_f64(0), cgi_f64(1),
                                static_cast<std::uint32_t>(knots.size()), knots.data());
    C_SetCurveSurfaceParameters(l.ctx, 1, 4, cgi_f64(0), cgi_f64(1), 0, nullptr);
    std::vector<CgiPoint3> net;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) net.push_back(p3(100 * i, 100 * j, 0));
    C_Cvpoint3D(l.ctx, 16, net.data());
    if (c.weights > 0) {
      const std::vector<CgiValue> w(c.weights, cgi_f64(1));
      C_Weights(l.ctx, static_cast<std::int32_t>(w.size()), w.data());
    }
    C_EndObject3D(l.ctx);
    EXPECT_EQ(l.of(element::kPolyline).size(), c.lines) << c.what;
    EXPECT_EQ(l.emu().core.front->first_error, c.error) << c.what;
  }
}

TEST(LayerObjects, AMeshLargerThanItsVerticesDrawsNothing) {
  KeptView l([](RecordingDriver& d) { d.capabilities[86] = 0; });
  CSetLineWidth(l.ctx, cgi_f64(0));
  const std::uint16_t open[2] = {0, 0};
  C_SetRectMeshAttrs(l.ctx, 3, 4, open);
  l.forget();
  C_BeginObject3D(l.ctx, 5);
  std::vector<CgiPoint3> grid;
  for (int i = 0; i < 11; ++i) grid.push_back(p3(100 * (i % 4), 100 * (i / 4), 0));
  vertices(l, grid);
  C_EndObject3D(l.ctx);
  EXPECT_TRUE(l.sent().empty());
}

// The wide-line emulation keeps a finely sampled line, skips a segment along z, and with fewer
// than two points left still closes its group and puts the widths back.
TEST(LayerWideLines, FineStepsSegmentsAlongZAndTooFewPoints) {
  std::vector<CgiPoint3> fine;
  for (int i = 0; i <= 2000; ++i) fine.push_back(p3(0.5 * i, 0, 0));  // steps of 1/2000
  const struct {
    const char* what;
    std::vector<CgiPoint3> line;
    std::size_t quads;
  } cases[] = {
      {"fine steps", fine, 666},  // every third point is 1.5 from the last kept
      {"a segment along z", {p3(0, 0, 0), p3(0, 0, 500), p3(1000, 0, 500)}, 1},
      {"one point left", {p3(5, 5, 5), p3(5, 5, 5)}, 0},
  };
  for (const auto& c : cases) {
    KeptView l({}, 0);
    CSetLineWidth(l.ctx, cgi_f64(100));
    l.forget();
    C_Line3D(l.ctx, static_cast<std::int32_t>(c.line.size()), c.line.data());
    const auto quads = polygons(l);
    EXPECT_EQ(quads.size(), c.quads) << c.what;
    const auto codes = l.sent();
    ASSERT_GE(codes.size(), 6u) << c.what;
    EXPECT_EQ(codes[2], element::kBeginGroup) << c.what;
    EXPECT_EQ(codes[codes.size() - 3], element::kEndGroup) << c.what;
    EXPECT_EQ(l.of(element::kLineWidth).back().reader().vdc(), 100) << c.what;
    if (quads.empty()) continue;
    // The quads run the whole line, up to the thousandth of its extent that counts as one point.
    EXPECT_NEAR(quads.front()[0].x, 0, 1e-9) << c.what;
    EXPECT_NEAR(quads.back()[1].x, 1000, 1) << c.what;
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// Twelve views, each along z from its own reference point, the eighth given by its matrix
// instead: every one draws, past the ten records allocated at first, and the given matrix is
// kept as it is.
TEST(LayerKeptViews, EveryViewDrawsAndAGivenMatrixIsKept) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kViewCapability] = 0; });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  constexpr int kViews = 12, kGiven = 8;
  for (int i = 1; i <= kViews; ++i) {
    C_BeginViewDescription(l.ctx, i, 1);
    const CgiPoint3 reference = p3(-10 * i, 0, 0);
    const CgiValue normal[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
    const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
    C_SetViewOrientation(l.ctx, &reference, normal, up);
    if (i == kGiven) {
      // x and y swapped, then moved by (1000, 2000).
      const double m[16] = {0, 1, 0, 1000, 1, 0, 0, 2000, 0, 0, 1, 0, 0, 0, 0, 1};
      std::vector<CgiValue> values;
      for (double v : m) values.push_back(cgi_f64(v));
      C_SetViewOrientationMatrix(l.ctx, values.data());
    }
    C_EndViewDescription(l.ctx);
  }
  C_BeginPicBody(l.ctx);
  for (int i = 1; i <= kViews; ++i) C_SetViewStatus(l.ctx, i, 1);
  CSetLineWidth(l.ctx, cgi_f64(0));
  l.forget();
  const CgiPoint3 line[2] = {p3(0, 0, 0), p3(100, 50, 0)};
  C_Line3D(l.ctx, 2, line);
  std::vector<std::vector<Point>> lines;
  for (const auto& e : l.driver->elements)
    if (e.code() == element::kPolyline) lines.push_back(points_of(e));
  ASSERT_EQ(lines.size(), std::size_t{kViews});
  for (int i = 1; i <= kViews; ++i) {
    const auto& p = lines[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(p.size(), 2u);
    const double x = i == kGiven ? 1050 : 100 + 10 * i, y = i == kGiven ? 2100 : 50;
    EXPECT_DOUBLE_EQ(p[1].x, x) << i;
    EXPECT_DOUBLE_EQ(p[1].y, y) << i;
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// Under a hatch that the layer draws itself, a 3-D polygon is hatched, but a wide line's pieces
// stay solid in the line colour and an open thin line gets no hatch.
TEST(LayerWideLines, PiecesStaySolidUnderAnEmulatedHatch) {
  KeptView l(no_objects, 0);
  constexpr int kHatchFlags = 48;
  for (int i = 1; i < kHatchFlags; ++i) l.emu().core.capability_flags[i] = 0;
  CSetFillIntStyle(l.ctx, 3);
  CSetFillHatchInd(l.ctx, 1);
  CSetLineWidth(l.ctx, cgi_f64(0));
  l.forget();
  C_BeginObject3D(l.ctx, 3);
  vertices(l, {p3(0, 0, 0), p3(500, 0, 0), p3(500, 500, 0)});
  C_EndObject3D(l.ctx);
  EXPECT_TRUE(l.sent(element::kBeginProtectionRegion));
  const CgiPoint3 line[2] = {p3(0, 0, 0), p3(1000, 0, 0)};
  l.forget();
  C_Line3D(l.ctx, 2, line);
  EXPECT_FALSE(l.sent(element::kBeginProtectionRegion));
  EXPECT_EQ(l.of(element::kPolyline).size(), 1u);
  CSetLineWidth(l.ctx, cgi_f64(100));
  l.forget();
  C_Line3D(l.ctx, 2, line);
  EXPECT_FALSE(l.sent(element::kBeginProtectionRegion));
  ASSERT_EQ(polygons(l).size(), 1u);
  // The interior style last sent before the piece is solid.
  std::uint16_t style = 0;
  for (const auto& e : l.driver->elements) {
    if (e.code() == element::kPolygon) break;
    if (e.code() == element::kInteriorStyle) style = e.reader().word();
  }
  EXPECT_EQ(style, 1);
}

// A wide closed outline whose points are all distinct gets its closing segment as a piece of
// its own, built on one point more than the outline holds.
TEST(LayerWideLines, AClosedOutlineOfDistinctPointsGetsItsClosingPiece) {
  KeptView l(no_objects, 0);
  CSetLineWidth(l.ctx, cgi_f64(20));
  l.forget();
  C_BeginObject3D(l.ctx, 3);
  vertices(l, {p3(0, 0, 0), p3(500, 0, 0), p3(500, 500, 0), p3(0, 500, 0)});
  C_EndObject3D(l.ctx);
  const auto pieces = polygons(l);
  ASSERT_EQ(pieces.size(), 4u);  // four sides, the last from (0, 500) back to (0, 0)
  const auto& closing = pieces.back();
  ASSERT_EQ(closing.size(), 4u);
  for (const Point& q : closing) EXPECT_NEAR(std::fabs(q.x), 10, 1e-6);
}

}  // namespace
}  // namespace metaink::test
