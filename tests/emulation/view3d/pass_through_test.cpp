// 3-D primitives for a driver that has 3-D views: what it has goes on as it is, the curves it
// lacks reach it as LINE 3-D; and for one without, the views that the layer keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emulation/geometry/geo_support.h"

namespace metaink::test {
namespace {

constexpr std::int32_t kEllipses3D = 77;
constexpr std::int32_t kNurb3D = 89;
constexpr std::int32_t kCadRay = 91;
constexpr std::int32_t kViews = 76;

CgiPoint3 p3(double x, double y, double z) { return {cgi_f64(x), cgi_f64(y), cgi_f64(z)}; }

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
  EXPECT_TRUE(l.sent().empty());
}

// A driver without 3-D views: the layer keeps them. One view along z with an x offset, and a
// ray and a NURB drawn through it.
TEST(LayerKeptViews, RaysAndNurbsAreProjectedThroughTheView) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kViews] = 0;
    d.capabilities[kCadRay] = 0;
    d.capabilities[kNurb3D] = 0;
    d.capabilities[22] = 0;  // nor rational curves in 2-D
  });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  const CgiPoint extent[2] = {at(-1000, -1000), at(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  C_BeginViewDescription(l.ctx, 7, 1);
  const CgiPoint3 reference = p3(-50, 0, 0);
  const CgiValue normal[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
  C_SetViewOrientation(l.ctx, &reference, normal, up);
  const CgiPoint3 box[2] = {p3(0, 0, 0), p3(100, 50, 10)};
  C_SetVDCExtent3D(l.ctx, box);
  C_EndViewDescription(l.ctx);
  C_BeginPicBody(l.ctx);
  C_SetViewStatus(l.ctx, 7, 1);
  l.forget();
  const CgiPoint3 origin = p3(50, 25, 5);
  const CgiValue direction[3] = {cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  C_CadRay(l.ctx, &origin, direction, 0);
  const CgiPoint3 control[3] = {p3(100, 0, 0), p3(100, 100, 7), p3(0, 100, 0)};
  const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                             cgi_f64(1), cgi_f64(1), cgi_f64(1)};
  const CgiValue weights[3] = {cgi_f64(1), cgi_f64(std::sqrt(0.5)), cgi_f64(1)};
  C_NURB3D(l.ctx, 3, 3, control, knots, cgi_f64(0), cgi_f64(1), weights);
  std::vector<RecordedElement> lines;
  for (const auto& e : l.driver->elements)
    if (e.code() == element::kPolyline) lines.push_back(e);
  ASSERT_EQ(lines.size(), 2u);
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

}  // namespace
}  // namespace metaink::test
