// 3-D primitives for a driver that has 3-D views: what it has goes on as it is, the curves it
// lacks reach it as LINE 3-D; and for one without, the views that the layer keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "emulation/view3d/kept_view.h"

namespace metaink::test {
namespace {

constexpr std::int32_t kEllipses3D = 77;
constexpr std::int32_t kNurb3D = 89;
constexpr std::int32_t kCadRay = 91;

struct Xyz {
  double x, y, z;
};
std::vector<Xyz> points3_of(const RecordedElement& e) {
  auto r = e.reader();
  std::vector<Xyz> out;
  while (r.remaining() >= 32) {
    const auto p = r.point3();
    out.push_back({p.x, p.y, p.z});
  }
  return out;
}

TEST(LayerThreeDPassThrough, NativeElementsGoOnAsTheyAre) {
  GeoLayer l;
  const CgiPoint3 line[3] = {p3(1, 2, 3), p3(4, 5, 6), p3(7, 8, 9)};
  C_Line3D(l.ctx, 3, line);
  const CgiPoint3 centre = p3(0, 0, 0), ends[2] = {p3(5, 0, 0), p3(0, 5, 5)};
  C_Ellip3D(l.ctx, &centre, ends);
  const CgiValue direction[3] = {cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  C_CadRay(l.ctx, &centre, direction, 0);
  EXPECT_EQ(l.sent(),
            (std::vector<element::Code>{element::kPolyline3D, element::kEllipse3D, element::kRay}));
  const auto p = points3_of(l.first(element::kPolyline3D));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].x, 7);
  EXPECT_EQ(p[2].z, 9);
}

TEST(LayerThreeDPassThrough, CurvesTheDriverLacksArriveAsLines3D) {
  GeoLayer l([](RecordingDriver& d) {
    d.capabilities[kEllipses3D] = 0;
    d.capabilities[kNurb3D] = 0;
    d.capabilities[kCadRay] = 0;
  });
  const CgiPoint3 centre = p3(10, 20, 30);
  const CgiValue normal[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  C_Circ3D(l.ctx, &centre, cgi_f64(2), normal);
  auto lines = l.of(element::kPolyline3D);
  ASSERT_EQ(lines.size(), 1u);
  auto p = points3_of(lines[0]);
  ASSERT_GT(p.size(), 10u);
  for (const Xyz& q : p) {
    EXPECT_NEAR(std::hypot(q.x - 10, q.y - 20), 2, 1e-9);
    EXPECT_EQ(q.z, 30);
  }
  EXPECT_EQ(p.front().x, p.back().x);  // closed
  EXPECT_EQ(p.front().y, p.back().y);
  l.forget();

  // A quarter circle in the plane x = 5 as a rational quadratic.
  const CgiPoint3 control[3] = {p3(5, 100, 0), p3(5, 100, 100), p3(5, 0, 100)};
  const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                             cgi_f64(1), cgi_f64(1), cgi_f64(1)};
  const CgiValue weights[3] = {cgi_f64(1), cgi_f64(std::sqrt(0.5)), cgi_f64(1)};
  C_NURB3D(l.ctx, 3, 3, control, knots, cgi_f64(0), cgi_f64(1), weights);
  lines = l.of(element::kPolyline3D);
  ASSERT_EQ(lines.size(), 1u);
  p = points3_of(lines[0]);
  ASSERT_EQ(p.size(), 100u);
  for (const Xyz& q : p) {
    EXPECT_NEAR(q.x, 5, 1e-12);
    EXPECT_NEAR(std::hypot(q.y, q.z), 100, 1e-9);
  }
  l.forget();

  // A ray from the centre of its extent along +x ends at the extent grown by nothing: the box
  // itself bounds a driver's 3-D line.
  const CgiPoint3 box[2] = {p3(-100, -100, -100), p3(100, 100, 100)};
  C_SetVDCExtent3D(l.ctx, box);
  const CgiPoint3 origin = p3(0, 0, 0);
  const CgiValue direction[3] = {cgi_f64(3), cgi_f64(0), cgi_f64(0)};
  C_CadRay(l.ctx, &origin, direction, 0);
  C_CadRay(l.ctx, &origin, direction, 1);
  lines = l.of(element::kPolyline3D);
  ASSERT_EQ(lines.size(), 2u);
  p = points3_of(lines[0]);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[1].x, 100);
  p = points3_of(lines[1]);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].x, -100);
  EXPECT_EQ(p[1].x, 100);
  // A zero direction is no ray.
  l.forget();
  const CgiValue zero[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(0)};
  C_CadRay(l.ctx, &origin, zero, 0);
  // Nor is a circle about a zero normal.
  C_Circ3D(l.ctx, &origin, cgi_f64(5), zero);
  EXPECT_TRUE(l.sent().empty());
}

// A ray and a NURB through a view along z moved by +50 in x.
TEST(LayerKeptViews, RaysAndNurbsAreProjectedThroughTheView) {
  KeptView l([](RecordingDriver& d) {
    d.capabilities[kCadRay] = 0;
    d.capabilities[kNurb3D] = 0;
    d.capabilities[22] = 0;  // nor rational curves in 2-D
  });
  const CgiPoint3 origin = p3(50, 25, 5);
  const CgiValue direction[3] = {cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  C_CadRay(l.ctx, &origin, direction, 0);
  const CgiPoint3 control[3] = {p3(100, 0, 0), p3(100, 100, 7), p3(0, 100, 0)};
  const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                             cgi_f64(1), cgi_f64(1), cgi_f64(1)};
  const CgiValue weights[3] = {cgi_f64(1), cgi_f64(std::sqrt(0.5)), cgi_f64(1)};
  C_NURB3D(l.ctx, 3, 3, control, knots, cgi_f64(0), cgi_f64(1), weights);
  // A ray from a point left of the bounds starts at its point all the same.
  const CgiPoint3 outside = p3(-80, 25, 5);
  C_CadRay(l.ctx, &outside, direction, 0);
  const auto lines = l.of(element::kPolyline);
  ASSERT_EQ(lines.size(), 3u);
  const auto from_outside = points_of(lines[2]);
  ASSERT_EQ(from_outside.size(), 2u);
  EXPECT_DOUBLE_EQ(from_outside[0].x, -30);
  EXPECT_DOUBLE_EQ(from_outside[1].x, 151);
  // The view moves x by +50; the box (0..100) grown by 1 % ends at 101, so 151 in the view.
  const auto ray = points_of(lines[0]);
  ASSERT_EQ(ray.size(), 2u);
  EXPECT_DOUBLE_EQ(ray[0].x, 100);
  EXPECT_DOUBLE_EQ(ray[0].y, 25);
  EXPECT_DOUBLE_EQ(ray[1].x, 151);
  EXPECT_DOUBLE_EQ(ray[1].y, 25);
  const auto arc = points_of(lines[1]);
  ASSERT_EQ(arc.size(), 100u);
  for (const Point& q : arc) EXPECT_NEAR(std::hypot(q.x - 50, q.y), 100, 1e-9);
}

TEST(LayerKeptViews, AWideLineIsMitredQuadsFilledInTheLineColourSeenFaceOn) {
  for (bool face_on : {true, false}) {
    KeptView l({}, 0, face_on ? std::array<double, 3>{0, 0, 1} : std::array<double, 3>{0, 1, 1});
    CSetLineWidth(l.ctx, cgi_f64(100));
    l.forget();
    const CgiPoint3 line[3] = {p3(0, 0, 0), p3(1000, 0, 0), p3(1000, 1000, 0)};
    C_Line3D(l.ctx, 3, line);
    const auto codes = l.sent();
    ASSERT_GE(codes.size(), 4u);
    // Thin meanwhile, in one group, and the widths back after it.
    EXPECT_EQ(codes[0], element::kLineWidth);
    EXPECT_EQ(codes[1], element::kEdgeWidth);
    EXPECT_EQ(codes[2], element::kBeginGroup);
    EXPECT_EQ(codes[codes.size() - 3], element::kEndGroup);
    const auto widths = l.of(element::kLineWidth);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].reader().vdc(), 0);
    EXPECT_EQ(widths[1].reader().vdc(), 100);
    const auto quads = l.of(element::kPolygon);
    ASSERT_EQ(quads.size(), 2u) << face_on;
    EXPECT_EQ(l.of(element::kInteriorStyle).size(), face_on ? 4u : 0u);
    if (!face_on) continue;
    const std::vector<std::pair<double, double>> wanted[2] = {
        {{0, 50}, {950, 50}, {1050, -50}, {0, -50}},
        {{950, 50}, {950, 1000}, {1050, 1000}, {1050, -50}}};
    for (std::size_t q = 0; q < 2; ++q) {
      const auto p = points_of(quads[q]);
      ASSERT_EQ(p.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].x, wanted[q][i].first, 1e-9) << q << " " << i;
        EXPECT_NEAR(p[i].y, wanted[q][i].second, 1e-9) << q << " " << i;
      }
    }
  }
}

TEST(LayerObjects, AMeshIsItsQuadsAndVertexNumbersOutsideTheVerticesDrawNothing) {
  const struct {
    std::uint16_t closed_rows, closed_columns;
    std::size_t quads;
  } cases[] = {{0, 0, 6}, {1, 1, 11}, {0, 1, 8}};
  for (const auto& c : cases) {
    KeptView l([](RecordingDriver& d) { d.capabilities[86] = 0; });
    CSetLineWidth(l.ctx, cgi_f64(0));
    const std::uint16_t modes[2] = {c.closed_rows, c.closed_columns};
    C_SetRectMeshAttrs(l.ctx, 3, 4, modes);
    l.forget();
    C_BeginObject3D(l.ctx, 5);
    std::vector<CgiPoint3> grid;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) grid.push_back(p3(100 * j, 100 * i, 0));
    C_Vertex3D(l.ctx, 12, grid.data());
    C_EndObject3D(l.ctx);
    const auto faces = polygons(l);
    ASSERT_EQ(faces.size(), c.quads) << c.closed_rows << c.closed_columns;
    // The first quad is vertices 1, 2, 6, 5, moved by the view.
    const double wanted[4][2] = {{50, 0}, {150, 0}, {150, 100}, {50, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(faces[0][i].x, wanted[i][0]);
      EXPECT_DOUBLE_EQ(faces[0][i].y, wanted[i][1]);
    }
    EXPECT_FALSE(l.sent(element::kBeginObject3D));
  }
  // Faces by vertex numbers: 0 and n + 1 name no vertex, and leave their face out.
  KeptView l([](RecordingDriver& d) { d.capabilities[82] = 0; });
  CSetLineWidth(l.ctx, cgi_f64(0));
  for (const std::vector<std::uint32_t>& numbers :
       {std::vector<std::uint32_t>{1, 2, 3}, {0, 1, 2}, {1, 2, 4}}) {
    l.forget();
    C_BeginObject3D(l.ctx, 4);
    const CgiPoint3 v[3] = {p3(0, 0, 0), p3(100, 0, 0), p3(0, 100, 0)};
    C_Vertex3D(l.ctx, 3, v);
    C_VertexInd(l.ctx, static_cast<std::int32_t>(numbers.size()), numbers.data());
    C_EndObject3D(l.ctx);
    EXPECT_EQ(polygons(l).size(), numbers[0] == 1 && numbers[2] == 3 ? 1u : 0u) << numbers[2];
  }
}

TEST(LayerObjects, AMeshGoesToADriverThatBuildsFaceSetsAsOne) {
  GeoLayer l([](RecordingDriver& d) { d.capabilities[86] = 0; });
  const std::uint16_t modes[2] = {0, 0};
  C_SetRectMeshAttrs(l.ctx, 2, 3, modes);
  l.forget();
  C_BeginObject3D(l.ctx, 5);
  std::vector<CgiPoint3> grid;
  for (int i = 0; i < 6; ++i) grid.push_back(p3(i % 3, i / 3, 0));
  C_Vertex3D(l.ctx, 6, grid.data());
  C_EndObject3D(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<element::Code>{element::kBeginObject3D, element::kVertices3D,
                                                  element::kVertexIndexes, element::kNewFace,
                                                  element::kVertexIndexes, element::kNewFace,
                                                  element::kEndObject3D}));
  const RecordedElement begin = l.first(element::kBeginObject3D);
  auto r = begin.reader();
  EXPECT_EQ(r.word(), 4);
  const RecordedElement face = l.first(element::kVertexIndexes);
  auto f = face.reader();
  const std::uint32_t first[4] = {f.u32(), f.u32(), f.u32(), f.u32()};
  EXPECT_EQ(std::vector<std::uint32_t>(first, first + 4), (std::vector<std::uint32_t>{1, 2, 5, 4}));
  // A mesh larger than its vertices gets no faces.
  const std::uint16_t closed[2] = {1, 1};
  C_SetRectMeshAttrs(l.ctx, 30000, 30000, closed);
  l.forget();
  C_BeginObject3D(l.ctx, 5);
  C_Vertex3D(l.ctx, 6, grid.data());
  C_EndObject3D(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<element::Code>{element::kBeginObject3D, element::kVertices3D,
                                                  element::kEndObject3D}));
}

TEST(LayerObjects, AClosedPolylineWithAnArcIsOneOutlineThroughTheArc) {
  KeptView l([](RecordingDriver& d) { d.capabilities[83] = 0; });
  CSetLineWidth(l.ctx, cgi_f64(0));
  l.forget();
  C_BeginObject3D(l.ctx, 7);
  const CgiPoint3 start[1] = {p3(0, 0, 0)};
  C_Vertex3D(l.ctx, 1, start);
  const CgiPoint3 arc[3] = {p3(100, 0, 0), p3(200, 100, 0), p3(100, 200, 0)};
  C_CircArc3Pt3D(l.ctx, arc);
  const CgiPoint3 end[1] = {p3(0, 200, 0)};
  C_Vertex3D(l.ctx, 1, end);
  C_EndObject3D(l.ctx);
  const auto faces = polygons(l);
  ASSERT_EQ(faces.size(), 1u);
  const auto& p = faces[0];
  ASSERT_GT(p.size(), 6u);
  EXPECT_DOUBLE_EQ(p.front().x, 50);  // moved by the view
  EXPECT_DOUBLE_EQ(p[1].x, 150);
  EXPECT_DOUBLE_EQ(p.back().x, 50);
  EXPECT_DOUBLE_EQ(p.back().y, 200);
  // The points between lie on the arc's circle about (100, 100) of radius 100.
  for (std::size_t i = 1; i + 1 < p.size(); ++i)
    EXPECT_NEAR(std::hypot(p[i].x - 150, p[i].y - 100), 100, 1e-9) << i;
}

TEST(LayerObjects, AConesRulingsEndAtItsApex) {
  KeptView l({});
  CSetLineWidth(l.ctx, cgi_f64(0));
  C_SetRulings(l.ctx, 8, 8);
  l.forget();
  C_BeginObject3D(l.ctx, 9);
  const CgiPoint3 base[3] = {p3(0, 0, 0), p3(300, 0, 0), p3(0, 300, 0)};
  const CgiPoint3 apex[3] = {p3(0, 0, 500), p3(0, 0, 500), p3(0, 0, 500)};
  C_Ellip3D(l.ctx, &base[0], base + 1);
  C_Ellip3D(l.ctx, &apex[0], apex + 1);
  C_EndObject3D(l.ctx);
  // The base rim is an ellipse about the moved centre; the apex is no ellipse; then one
  // ruling from each of 9 rim points (the last on the first) to the apex.
  const auto rims = l.of(element::kEllipse);
  ASSERT_EQ(rims.size(), 1u);
  const auto rim = points_of(rims[0]);
  ASSERT_EQ(rim.size(), 3u);
  EXPECT_NEAR(rim[0].x, 50, 1e-9);
  EXPECT_NEAR(rim[0].y, 0, 1e-9);
  for (const Point& q : {rim[1], rim[2]}) EXPECT_NEAR(std::hypot(q.x - 50, q.y), 300, 1e-9);
  std::vector<std::vector<Point>> lines;
  for (const auto& e : l.of(element::kPolyline)) lines.push_back(points_of(e));
  std::size_t rulings = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() != 2 || (lines[i][0].x == lines[i][1].x && lines[i][0].y == lines[i][1].y))
      continue;
    ++rulings;
    EXPECT_DOUBLE_EQ(lines[i][1].x, 50);  // the apex, moved by the view
    EXPECT_DOUBLE_EQ(lines[i][1].y, 0);
    EXPECT_NEAR(std::hypot(lines[i][0].x - 50, lines[i][0].y), 300, 1e-9);
  }
  EXPECT_EQ(rulings, 9u);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// A bicubic patch of 4 x 4 control points over (0..300) x (0..300), its heights a bump.
TEST(LayerObjects, ABicubicSurfacesBoundaryLinesEndAtItsCornerControlPoints) {
  for (const std::vector<double>& weights : {std::vector<double>{}, std::vector<double>(16, 2.0)}) {
    KeptView l({});
    CSetLineWidth(l.ctx, cgi_f64(0));
    C_SetRulings(l.ctx, 2, 2);
    l.forget();
    C_BeginObject3D(l.ctx, 8);
    const std::uint16_t modes[3] = {1, 1, 0};  // made knots, clamped
    C_SetSurfaceAttrs(l.ctx, 4, 4, modes);
    C_SetCurveSurfaceParameters(l.ctx, 0, 4, cgi_f64(0), cgi_f64(1), 0, nullptr);
    C_SetCurveSurfaceParameters(l.ctx, 1, 4, cgi_f64(0), cgi_f64(1), 0, nullptr);
    std::vector<CgiPoint3> net;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        net.push_back(p3(100 * i, 100 * j, (i == 1 || i == 2) && (j == 1 || j == 2) ? 80 : 0));
    C_Cvpoint3D(l.ctx, 16, net.data());
    if (!weights.empty()) {
      std::vector<CgiValue> w;
      for (double v : weights) w.push_back(cgi_f64(v));
      C_Weights(l.ctx, 16, w.data());
    }
    C_EndObject3D(l.ctx);
    std::vector<std::vector<Point>> lines;
    for (const auto& e : l.of(element::kPolyline)) lines.push_back(points_of(e));
    // Rows 0 and 20 of the 21 x 21 refined net, then columns 0 and 20: the four boundaries.
    ASSERT_EQ(lines.size(), 4u) << weights.size();
    const double corners[4][2][2] = {
        {{0, 0}, {0, 300}}, {{300, 0}, {300, 300}}, {{0, 0}, {300, 0}}, {{0, 300}, {300, 300}}};
    for (std::size_t c = 0; c < 4; ++c) {
      ASSERT_EQ(lines[c].size(), 21u);
      EXPECT_NEAR(lines[c].front().x, corners[c][0][0] + 50, 1e-9) << c;
      EXPECT_NEAR(lines[c].front().y, corners[c][0][1], 1e-9) << c;
      EXPECT_NEAR(lines[c].back().x, corners[c][1][0] + 50, 1e-9) << c;
      EXPECT_NEAR(lines[c].back().y, corners[c][1][1], 1e-9) << c;
      // A boundary of a flat-edged net stays on its edge line.
      for (const Point& q : lines[c])
        EXPECT_NEAR(c < 2 ? q.x : q.y, c < 2 ? corners[c][0][0] + 50 : corners[c][0][1], 1e-9);
    }
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerKeptViews, AnExtrudedLineIsTheLineItsMovedCopyAndTheEdgesBetween) {
  KeptView l([](RecordingDriver& d) { d.capabilities[85] = 0; });
  CSetLineWidth(l.ctx, cgi_f64(0));
  const CgiValue direction[3] = {cgi_f64(10), cgi_f64(20), cgi_f64(0)};
  C_SetExtrusion(l.ctx, direction, 1);
  l.forget();
  const CgiPoint3 line[3] = {p3(0, 0, 0), p3(100, 0, 0), p3(100, 100, 0)};
  C_Line3D(l.ctx, 3, line);
  std::vector<std::vector<Point>> lines;
  for (const auto& e : l.of(element::kPolyline)) lines.push_back(points_of(e));
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(lines[0].size(), 3u);
  ASSERT_EQ(lines[1].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(lines[1][i].x, lines[0][i].x + 10);
    EXPECT_DOUBLE_EQ(lines[1][i].y, lines[0][i].y + 20);
    ASSERT_EQ(lines[2 + i].size(), 2u);
    EXPECT_DOUBLE_EQ(lines[2 + i][0].x, lines[0][i].x);
    EXPECT_DOUBLE_EQ(lines[2 + i][1].x, lines[1][i].x);
  }
}

TEST(LayerKeptViews, AfterInit3DTheDefaultViewDrawsXAndYAsTheyAre) {
  LayerImport im(kEmf);
  C_OpenDevice(im.ctx, "init3d");
  C_Init3D(im.ctx);
  CSetVDCType(im.ctx, 1);
  C_BeginPic(im.ctx, "init3d");
  C_BeginPicBody(im.ctx);
  CSetLineWidth(im.ctx, cgi_f64(0));
  const CgiPoint frame[2] = {at(0, 0), at(1, 1)};
  CLine(im.ctx, 2, frame);
  const CgiPoint3 line[2] = {p3(0, 0, 0.25), p3(1, 1, 0.75)};
  C_Line3D(im.ctx, 2, line);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const auto file = im.file();
  constexpr std::uint32_t kEmfPolyline16 = 87;
  const auto lines = file.all(kEmfPolyline16);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(metaink::testing::points_of(*lines[0], file.format),
            metaink::testing::points_of(*lines[1], file.format));
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// The text handlers hand text to the views; a view tilted 45 degrees about x shows heights and
// y positions shortened by the square root of 1/2.
TEST(LayerKeptViews, TextIsPlacedTurnedAndSizedAsEachViewShowsIt) {
  KeptView l({}, -50, {0, 1, 1});
  CSetCharHt(l.ctx, cgi_f64(100));
  l.forget();
  const double at[2] = {100, 200};
  const std::uint8_t text[3] = {'a', 'b', 'c'};
  emulation::v3d_put_text(l.emu(), at, 1, text);
  const double extent[2] = {300, 40};
  emulation::v3d_put_restr_text(l.emu(), at, extent, 1, text);
  EXPECT_EQ(l.sent(),
            (std::vector<element::Code>{element::kCharacterOrientation, element::kCharacterHeight,
                                        element::kText, element::kCharacterOrientation,
                                        element::kCharacterHeight, element::kRestrictedText}));
  const double shrink = std::sqrt(0.5);
  EXPECT_NEAR(l.of(element::kCharacterHeight)[0].reader().vdc(), 100 * shrink, 1e-9);
  const RecordedElement placed = l.first(element::kText);
  auto r = placed.reader();
  const auto p = r.point();
  EXPECT_NEAR(p.x, 150, 1e-9);
  EXPECT_NEAR(p.y, 200 * shrink, 1e-9);
  const RecordedElement restricted = l.first(element::kRestrictedText);
  auto rr = restricted.reader();
  EXPECT_NEAR(rr.vdc(), 300, 1e-9);
  EXPECT_NEAR(rr.vdc(), 40 * shrink, 1e-9);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// A driver with views of its own gets the view descriptions whole, the normal before the up
// vector as the element carries them.
TEST(LayerThreeDPassThrough, ViewDescriptionsReachADriverWithViews) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  l.forget();
  C_BeginViewDescription(l.ctx, 5, 1);
  const CgiPoint3 reference = p3(1, 2, 3);
  const CgiValue normal[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
  C_SetViewOrientation(l.ctx, &reference, normal, up);
  C_EndViewDescription(l.ctx);
  EXPECT_EQ(l.sent(),
            (std::vector<element::Code>{element::kBeginViewDescription, element::kViewOrientation,
                                        element::kEndViewDescription}));
  for (const auto& e : l.driver->elements) {
    auto r = e.reader();
    if (e.code() == element::kBeginViewDescription) {
      EXPECT_EQ(r.index(), 5);
      EXPECT_EQ(r.word(), 1);
    }
    if (e.code() != element::kViewOrientation) continue;
    EXPECT_EQ(r.point3().z, 3);
    const double n[3] = {r.vdc(), r.vdc(), r.vdc()};
    const double u[3] = {r.vdc(), r.vdc(), r.vdc()};
    EXPECT_EQ(std::vector<double>(n, n + 3), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{0, 1, 0}));
  }
}

// A closed outline that the layer builds for a driver with 3-D ends on its first point, so
// that LINE 3-D draws the closing edge.
TEST(LayerThreeDPassThrough, AClosedObjectReachesTheDriverClosed) {
  GeoLayer l([](RecordingDriver& d) { d.capabilities[83] = 0; });
  C_BeginObject3D(l.ctx, 7);
  const CgiPoint3 v[4] = {p3(0, 0, 0), p3(1, 0, 0), p3(1, 1, 0), p3(0, 1, 0)};
  C_Vertex3D(l.ctx, 4, v);
  C_EndObject3D(l.ctx);
  EXPECT_EQ(l.sent(), std::vector<element::Code>{element::kPolyline3D});
  const auto p = points3_of(l.first(element::kPolyline3D));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p.back().x, 0);
  EXPECT_EQ(p.back().y, 0);
}

// NEW FACE separates the faces of an object that the driver builds; outside an object it
// means nothing.
TEST(LayerThreeDPassThrough, NewFaceGoesOnInsideAnObjectTheDriverBuilds) {
  GeoLayer l;
  C_NewFace(l.ctx);
  C_BeginObject3D(l.ctx, 4);
  const CgiPoint3 v[4] = {p3(0, 0, 0), p3(1, 0, 0), p3(1, 1, 0), p3(0, 1, 0)};
  C_Vertex3D(l.ctx, 4, v);
  const std::uint32_t first[3] = {1, 2, 3}, second[3] = {1, 3, 4};
  C_VertexInd(l.ctx, 3, first);
  C_NewFace(l.ctx);
  C_VertexInd(l.ctx, 3, second);
  C_EndObject3D(l.ctx);
  C_NewFace(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<element::Code>{element::kBeginObject3D, element::kVertices3D,
                                                  element::kVertexIndexes, element::kNewFace,
                                                  element::kVertexIndexes, element::kEndObject3D}));
}

// An image in a picture whose view the layer keeps lands where that view puts its plane: the
// view from (-50, 0, 0) along +z moves x by 50, the one along -z mirrors x about -50. Both a
// lone CELL ARRAY and the opening of a cell-array stream are placed so.
TEST(LayerKeptViews, CellArrayCornersGoThroughTheFirstDrawnView) {
  const struct {
    std::array<double, 3> normal;
    double sign;
  } kViews[] = {{{0, 0, 1}, 1}, {{0, 0, -1}, -1}};
  const double corners[3][2] = {{0, 0}, {30, 20}, {30, 0}};
  for (const auto& v : kViews) {
    KeptView l({}, -50, v.normal);
    const CgiPoint c[3] = {at(corners[0][0], corners[0][1]), at(corners[1][0], corners[1][1]),
                           at(corners[2][0], corners[2][1])};
    const std::int32_t dimensions[2] = {1, 1};
    const std::uint8_t cells[4] = {1, 2, 3, 0};
    C_BeginCellArray(l.ctx, c, dimensions, 24, 1, 0, 0, 0);
    CCellArray(l.ctx, c, dimensions, 24, 0, cells);
    C_EndCellArray(l.ctx);
    const RecordedElement image_element = l.first(element::kCellArray);
    const RecordedElement stream_element = l.first(element::kGdp);
    auto image = image_element.reader();
    auto stream = stream_element.reader();
    EXPECT_EQ(stream.integer(), -5);
    stream.integer();
    for (const auto& corner : corners) {
      const double x = v.sign * (corner[0] + 50), y = corner[1];
      const element::Point a = image.point(), b = stream.point();
      EXPECT_DOUBLE_EQ(a.x, x) << v.sign;
      EXPECT_DOUBLE_EQ(a.y, y) << v.sign;
      EXPECT_DOUBLE_EQ(b.x, x) << v.sign;
      EXPECT_DOUBLE_EQ(b.y, y) << v.sign;
    }
  }
}

// A pattern-filled face in space, drawn through two views, whose pattern tile draws a long 3-D
// line of its own: the tile reuses the layer's 3-D buffers while the face is still being drawn,
// and the second view must still get the face.
TEST(LayerKeptViews, APatternTileDrawnIn3DLeavesTheOuterFaceWhole) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kViewCapability] = 0;
    d.capabilities[82] = 0;  // nor face sets: the layer draws them
    d.capabilities[35] = 0;  // nor segments or geometric patterns: the layer tiles them
    d.capabilities[56] = 0;
  });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  const CgiPoint extent[2] = {at(-1000, -1000), at(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  const CgiValue along_z[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
  for (const std::int32_t id : {7, 8}) {
    C_BeginViewDescription(l.ctx, id, 1);
    const CgiPoint3 reference = p3(id == 7 ? -50 : 50, 0, 0);  // x moved by +50 or -50
    C_SetViewOrientation(l.ctx, &reference, along_z, up);
    C_EndViewDescription(l.ctx);
  }
  C_BeginPicBody(l.ctx);
  C_SetViewStatus(l.ctx, 7, 1);
  C_SetViewStatus(l.ctx, 8, 1);
  CSetLineWidth(l.ctx, cgi_f64(0));
  const CgiPoint box[2] = {at(0, 0), at(10, 10)};
  CBeginSeg(l.ctx, 5, box, "tile");
  std::vector<CgiPoint3> stroke;
  for (int i = 0; i < 4000; ++i) stroke.push_back(p3(i % 10, i % 7, 0));
  C_Line3D(l.ctx, static_cast<std::int32_t>(stroke.size()), stroke.data());
  CEndSeg(l.ctx);
  CSetGeoPatDef(l.ctx, 3, 5, box);
  const CgiPoint size[2] = {at(0, 40), at(40, 0)};
  CSetPatSize(l.ctx, size);
  CSetFillIntStyle(l.ctx, 5);
  CSetFillPatInd(l.ctx, 3);
  l.forget();
  C_BeginObject3D(l.ctx, 4);
  const CgiPoint3 corners[4] = {p3(0, 0, 0), p3(100, 0, 0), p3(100, 100, 0), p3(0, 100, 0)};
  C_Vertex3D(l.ctx, 4, corners);
  const std::uint32_t face[4] = {1, 2, 3, 4};
  C_VertexInd(l.ctx, 4, face);
  C_EndObject3D(l.ctx);
  // The face in each view, moved by that view.
  for (const double dx : {50.0, -50.0}) {
    bool seen = false;
    for (const auto& e : l.of(element::kPolygon)) {
      const auto p = points_of(e);
      seen = seen || (p.size() >= 4 && std::all_of(p.begin(), p.end(), [&](const Point& q) {
                        return (std::fabs(q.x - dx) < 1e-6 || std::fabs(q.x - dx - 100) < 1e-6) &&
                               (std::fabs(q.y) < 1e-6 || std::fabs(q.y - 100) < 1e-6);
                      }));
    }
    EXPECT_TRUE(seen) << dx;
  }
}

}  // namespace
}  // namespace metaink::test
