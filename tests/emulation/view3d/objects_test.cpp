// 3-D objects that the layer collects for a driver without them, drawn through a kept view: run
// records that group, hide and widen the outline, NEW FACE between faces, and ruled surfaces.
#include <gtest/gtest.h>

#include <cmath>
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
  for (const Run& r : list) sent.push_back({r.points, cgi_f64(r.width), r.visible, r.starts_polyline});
  C_SetObjectAttributes(l.ctx, kRunAttributes, static_cast<std::uint32_t>(sent.size()), sent.data());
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
    C_BeginObject3D(l.ctx, 9);
    for (const double r : {300.0, 150.0}) {
      const CgiPoint3 e[3] = {p3(0, 0, r), p3(r, 0, r), p3(0, r, r)};
      C_Ellip3D(l.ctx, &e[0], e + 1);
    }
    C_EndObject3D(l.ctx);
    const auto lines = all_points(l, element::kPolyline);
    // Two rims, then one ruling from each of 5 points (the last on the first) unless the
    // rulings were never set; seen along z, about the moved centre.
    ASSERT_EQ(lines.size(), ruled ? 7u : 2u);
    const auto radius = [](const Point& q) { return std::hypot(q.x - 150, q.y - 30); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_GE(lines[i].size(), 2u);
      if (i < 2) {
        for (const Point& q : lines[i]) EXPECT_NEAR(radius(q), i == 0 ? 300 : 150, 1e-9) << i;
        continue;
      }
      ASSERT_EQ(lines[i].size(), 2u);
      EXPECT_NEAR(radius(lines[i][0]), 300, 1e-9) << i;
      EXPECT_NEAR(radius(lines[i][1]), 150, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace metaink::test
