// Rational curves and polysplines that the driver lacks, flattened by the layer: the samples
// must lie on the curve the filter described, and malformed curves must draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emulation/geometry/geo_support.h"
#include "emulation/geometry/nurbs.h"

namespace metaink::test {
namespace {

constexpr std::int32_t kRationalCapability = 22;
constexpr std::int32_t kPolySplineCapability = 28;
constexpr std::int32_t kGdpCapability = 37;
const double kHalfRoot2 = std::sqrt(0.5);

std::vector<CgiValue> values(const std::vector<double>& v) {
  std::vector<CgiValue> out;
  for (double x : v) out.push_back(cgi_f64(x));
  return out;
}

struct Curve {
  std::int32_t order;
  std::vector<CgiPoint> points;
  std::vector<double> knots;
  std::vector<double> weights;
  double t0, t1;
};

// The nine-point rational circle of radius r about (cx, cy): quadratic, four double knots.
Curve circle(double cx, double cy, double r) {
  const double w = kHalfRoot2;
  const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  Curve c{3, {}, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, {1, w, 1, w, 1, w, 1, w, 1}, 0, 4};
  for (const auto& p : corners) c.points.push_back(at(cx + r * p[0], cy + r * p[1]));
  return c;
}

void send(BindingContext* ctx, const Curve& c) {
  const auto knots = values(c.knots), weights = values(c.weights);
  CNURB(ctx, c.order, static_cast<std::int32_t>(c.points.size()), c.points.data(), knots.data(),
        cgi_f64(c.t0), cgi_f64(c.t1), weights.data());
}

void no_rational_curves(RecordingDriver& d) { d.capabilities[kRationalCapability] = 0; }

TEST(LayerNurbs, TheNinePointCircleLiesOnItsCircleAndCloses) {
  GeoLayer l(no_rational_curves);
  send(l.ctx, circle(5000, 4000, 3000));
  const auto lines = l.of(element::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  const auto p = points_of(lines[0]);
  ASSERT_EQ(p.size(), 100u);
  for (const Point& v : p) EXPECT_NEAR(std::hypot(v.x - 5000, v.y - 4000), 3000, 1e-6);
  EXPECT_NEAR(p.front().x, 8000, 1e-9);
  EXPECT_NEAR(p.back().x, p.front().x, 1e-9);
  EXPECT_NEAR(p.back().y, p.front().y, 1e-9);
  EXPECT_FALSE(l.sent(element::kNonUniformRationalBSpline));
}

TEST(LayerNurbs, AClampedCurveRunsFromItsFirstToItsLastControlPoint) {
  // A cubic on clamped knots with an interior knot, sampled past its end: the samples beyond
  // the last knot stay at the last control point.
  GeoLayer l(no_rational_curves);
  Curve c{4,
          {at(0, 0), at(1000, 3000), at(4000, 3000), at(6000, 0), at(9000, 2000)},
          {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
          {1, 2, 0.5, 1, 1},
          0,
          2};
  send(l.ctx, c);
  const auto p = points_of(l.first(element::kPolyline));
  ASSERT_EQ(p.size(), 100u);
  EXPECT_EQ(p.front().x, 0);
  EXPECT_EQ(p.front().y, 0);
  EXPECT_NEAR(p.back().x, 9000, 1e-9);
  EXPECT_NEAR(p.back().y, 2000, 1e-9);
  EXPECT_NEAR(p[50].x, 9000, 1e-9);  // t = 1.0101: beyond the range, clamped to its end
  EXPECT_LT(p[48].x, 9000 - 1);
}

TEST(LayerNurbs, MalformedCurvesDrawNothing) {
  const double nan = std::nan("");
  const Curve good = circle(5000, 5000, 1000);
  struct Case {
    const char* what;
    Curve curve;
  } cases[] = {
      {"decreasing knots",
       {3, good.points, {0, 0, 0, 1, 1, 2, 2, 3, 3, 2, 4, 4}, good.weights, 0, 4}},
      {"a NaN knot", {3, good.points, {0, 0, 0, 1, nan, 2, 2, 3, 3, 4, 4, 4}, good.weights, 0, 4}},
      {"an empty range", {3, good.points, std::vector<double>(12, 1.0), good.weights, 0, 4}},
      {"an order above the count",
       {12, {at(0, 0), at(1, 1)}, std::vector<double>(14, 0.0), {1, 1}, 0, 1}},
      {"an end before the start", {3, good.points, good.knots, good.weights, 3, 1}},
      {"all weights 0", {3, good.points, good.knots, std::vector<double>(9, 0.0), 0, 4}},
  };
  for (const Case& c : cases) {
    GeoLayer l(no_rational_curves);
    send(l.ctx, c.curve);
    EXPECT_TRUE(l.of(element::kPolyline).empty()) << c.what;
  }
}

TEST(LayerNurbs, AUniformKnotCurveOverItsWholeRangeRunsFromItsFirstToItsLastControlPoint) {
  GeoLayer l(no_rational_curves);
  // A quadratic over 4 points on the uniform knots 0..6, sampled from 0 to 6. On [0, 1) only the
  // first function is non-zero, on [5, 6) only the last: the normalised curve sits on the first
  // and last control points there; on [1, 2) it lies on the first leg of the control polygon.
  Curve c{3,
          {at(1000, 1000), at(3000, 5000), at(5000, 5000), at(7000, 1000)},
          {0, 1, 2, 3, 4, 5, 6},
          {1, 1, 1, 1},
          0,
          6};
  send(l.ctx, c);
  const auto p = points_of(l.first(element::kPolyline));
  ASSERT_EQ(p.size(), 99u);  // t = 0: every function vanishes, the sample is dropped
  for (const std::size_t i : {0u, 5u, 14u}) {  // t = 6 (i + 1) / 99 < 1
    EXPECT_NEAR(p[i].x, 1000, 1e-9) << i;
    EXPECT_NEAR(p[i].y, 1000, 1e-9) << i;
  }
  for (const std::size_t i : {83u, 90u, 98u}) {  // t > 5
    EXPECT_NEAR(p[i].x, 7000, 1e-9) << i;
    EXPECT_NEAR(p[i].y, 1000, 1e-9) << i;
  }
  for (std::size_t i = 17; i < 32; ++i) {  // 1 < t < 2: on the segment (1000, 1000)-(3000, 5000)
    EXPECT_NEAR(p[i].y - 1000, 2 * (p[i].x - 1000), 1e-6) << i;
    EXPECT_GT(p[i].x, 1000) << i;
  }
}

// Polylines of a polyspline through n points on a circle of radius 3000.
std::vector<std::vector<Point>> polyspline(std::int32_t n) {
  GeoLayer l([](RecordingDriver& d) {
    d.capabilities[kPolySplineCapability] = 0;
    d.capabilities[kGdpCapability] = 0;
  });
  std::vector<CgiPoint> p;
  for (std::int32_t i = 0; i < n; ++i)
    p.push_back(at(5000 + 3000 * std::cos(0.5 * i), 5000 + 3000 * std::sin(0.5 * i)));
  C_PolySpline(l.ctx, n, p.data());
  std::vector<std::vector<Point>> out;
  for (const auto& e : l.of(element::kPolyline)) out.push_back(points_of(e));
  EXPECT_FALSE(l.sent(element::kGdp));
  return out;
}

TEST(LayerPolySpline, SpansArePolylinesThroughTheGivenPoints) {
  const struct {
    std::int32_t n;
    std::vector<std::size_t> sizes;
  } cases[] = {{2, {}},       {3, {17}},        {4, {25}},
               {5, {17, 17}}, {6, {17, 9, 17}}, {8, {17, 9, 9, 9, 17}}};
  for (const auto& c : cases) {
    const auto lines = polyspline(c.n);
    std::vector<std::size_t> sizes;
    for (const auto& line : lines) sizes.push_back(line.size());
    EXPECT_EQ(sizes, c.sizes) << c.n;
    if (lines.empty()) continue;
    // The curve passes through every given point, starts on the first and ends on the last;
    // the polylines meet end to start.
    EXPECT_NEAR(lines.front().front().x, 8000, 1e-9) << c.n;
    const double last = 0.5 * (c.n - 1);
    EXPECT_NEAR(lines.back().back().x, 5000 + 3000 * std::cos(last), 1e-9) << c.n;
    EXPECT_NEAR(lines.back().back().y, 5000 + 3000 * std::sin(last), 1e-9) << c.n;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].front().x, lines[i - 1].back().x, 1e-9) << c.n;
      EXPECT_NEAR(lines[i].front().y, lines[i - 1].back().y, 1e-9) << c.n;
    }
    // A spline through points on a circle stays close to it.
    for (const auto& line : lines)
      for (const Point& v : line) EXPECT_NEAR(std::hypot(v.x - 5000, v.y - 5000), 3000, 30) << c.n;
  }
}

}  // namespace
}  // namespace metaink::test
