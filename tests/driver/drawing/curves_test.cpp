/*
 * Samples Bézier segments, poly-splines, rounded-rectangle corners and B-splines and compares them
 * with slower textbook constructions written out here. de_casteljau gives the reference points for
 * Béziers and for a clamped cubic spline, and full_basis gives the reference for the shortened
 * basis evaluation. Other tests pin down how point lists are cut into pieces, where pieces must
 * meet exactly, and which incomplete curves yield no samples.
 */
#include "driver/drawing/curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "driver/drawing/splines.h"

namespace metaink::driver {
namespace {

Point xy(double x, double y) { return {.x = x, .y = y}; }

// De Casteljau's construction: repeated linear interpolation of the control polygon.
Point de_casteljau(std::vector<Point> c, double t) {
  // c is a copy, so it can be overwritten. Going up in i, c[i + 1] still holds the previous level
  // when c[i] needs it. The polygon must have at least one point, or size() - 1 wraps round.
  for (std::size_t level = c.size() - 1; level > 0; --level)
    for (std::size_t i = 0; i < level; ++i)
      c[i] = xy(c[i].x + t * (c[i + 1].x - c[i].x), c[i].y + t * (c[i + 1].y - c[i].y));
  return c[0];
}

// Exact on purpose: where pieces join or a curve ends, the coordinates must be identical, since
// even a rounding difference would leave a gap.
bool same_place(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

// Points, knots and weights are passed on as views, so the caller's arrays must outlive the curve.
// Without weights the curve is not rational.
SplineCurve curve(std::int32_t order, std::span<const Point> points, std::span<const double> knots,
                  double t0, double t1, std::span<const double> weights = {}) {
  SplineCurve c;
  c.order = order;
  c.points = points;
  c.knots = knots;
  c.weights = weights;
  c.t0 = t0;
  c.t1 = t1;
  return c;
}

TEST(Bezier, SegmentsFollowDeCasteljausPointsAtEveryDegree) {
  const std::vector<Point> control = {xy(0, 0),    xy(1000, 3000), xy(4000, -2000),
                                      xy(5000, 0), xy(7000, 900),  xy(8000, 100)};
  for (std::int32_t d = 2; d <= kMaxBezierDegree; ++d) {
    // Degree d takes d + 1 control points, so the six points above serve up to degree 5.
    const std::vector<Point> c(control.begin(), control.begin() + d + 1);
    std::array<Point, kBezierSamples> out{};
    ASSERT_EQ(bezier_segment(d, c, out), kBezierSamples) << d;
    for (std::size_t i = 0; i < kBezierSamples; ++i) {
      // The parameter advances in sixteenths, both ends included.
      const Point wanted = de_casteljau(c, static_cast<double>(i) / 16);
      EXPECT_NEAR(out[i].x, wanted.x, 1e-9) << d << " " << i;
      EXPECT_NEAR(out[i].y, wanted.y, 1e-9) << d << " " << i;
    }
    EXPECT_TRUE(same_place(out.front(), c.front()) && same_place(out.back(), c.back()));
  }
}

TEST(Bezier, ADegenerateSegmentLosesItsRepeatedPoints) {
  const std::vector<Point> c = {xy(5, 5), xy(5, 5), xy(5, 5), xy(5, 5)};
  std::array<Point, kBezierSamples> out{};
  // Samples that fall on one another are dropped, so a segment shrunk to a point returns 1 and not
  // kBezierSamples.
  EXPECT_EQ(bezier_segment(3, c, out), 1u);
}

TEST(Bezier, PointsSplitIntoSharedEndSegmentsAndAPaddedRest) {
  struct Case {
    std::uint32_t n;
    std::int32_t degree;
    std::uint32_t complete, left_over;
  };
  // Each segment after the first shares a point, so complete = (n - 1) / degree and the remainder
  // is left over: 9 points of degree 5 give 8 / 5 = 1 and 3. A single point and degree 0 both give
  // nothing.
  for (const Case& c : {Case{7, 3, 2, 0}, Case{4, 2, 1, 1}, Case{2, 3, 0, 1}, Case{1, 3, 0, 0},
                        Case{9, 5, 1, 3}, Case{5, 0, 0, 0}}) {
    const BezierPieces pieces = bezier_pieces(c.n, c.degree);
    EXPECT_EQ(pieces.complete, c.complete) << c.n << " " << c.degree;
    EXPECT_EQ(pieces.left_over, c.left_over) << c.n << " " << c.degree;
  }
  // A quadratic of 4 points: P0 .. P2, then P2, P3, P3.
  const std::vector<Point> p = {xy(0, 0), xy(1, 1), xy(2, 0), xy(3, 3)};
  const auto last = bezier_piece(p, 2, 1);
  EXPECT_TRUE(same_place(last[0], p[2]) && same_place(last[1], p[3]) && same_place(last[2], p[3]));
}

TEST(Bezier, NativeRecordsKeepTheLeftOverPointsAsAPaddedCubic) {
  std::vector<Point> p;
  for (int i = 0; i < 7; ++i) p.push_back(xy(i * 10, i % 2 * 10));
  EXPECT_EQ(native_bezier_points(p).size(), 7u);
  const std::vector<Point> five(p.begin(), p.begin() + 5);
  // Five points make one cubic P0 .. P3 and leave P4, so the second is P3, P4, P4, P4: 4 + 3 = 7
  // points, the last three equal.
  const std::vector<Point> padded = native_bezier_points(five);
  ASSERT_EQ(padded.size(), 7u);
  for (int i = 4; i < 7; ++i) EXPECT_TRUE(same_place(padded[i], p[4]));
  const std::vector<Point> two(p.begin(), p.begin() + 2);
  ASSERT_EQ(native_bezier_points(two).size(), 4u);
  // One point has no segment to start, so it is not padded.
  EXPECT_TRUE(native_bezier_points(std::span(p).first(1)).empty());
}

std::vector<std::vector<Point>> spline_pieces(const std::vector<Point>& p) {
  std::vector<std::vector<Point>> pieces;
  for (std::uint32_t i = 0; i < poly_spline_piece_count(static_cast<std::uint32_t>(p.size()));
       ++i) {
    std::array<Point, kSplinePieceRoom> out{};
    // Only the first count entries of the fixed array are filled, and these alone are kept.
    const std::uint32_t count = poly_spline_piece(p, i, out);
    pieces.emplace_back(out.begin(), out.begin() + count);
  }
  return pieces;
}

TEST(PolySpline, PassesThroughItsPointsInPiecesThatMeet) {
  const std::vector<Point> p = {xy(0, 0),       xy(800, 1600), xy(1600, 0),
                                xy(2400, 1600), xy(3200, 0),   xy(4000, 1600)};
  struct Case {
    std::size_t n;
    std::vector<std::size_t> sizes;
  };
  // Each span between neighbouring control points takes 8 steps, and a piece has one sample more
  // than its steps. Three points give 2·8 + 1 = 17. Six points have five spans, split 2, 1, 2 into
  // 17, 9 and 17. Two points give no piece.
  for (const Case& c :
       {Case{2, {}}, Case{3, {17}}, Case{4, {25}}, Case{5, {17, 17}}, Case{6, {17, 9, 17}}}) {
    const std::vector<Point> points(p.begin(), p.begin() + c.n);
    const auto pieces = spline_pieces(points);
    ASSERT_EQ(pieces.size(), c.sizes.size()) << c.n;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].size(), c.sizes[i]) << c.n;
      if (i > 0) {
        EXPECT_TRUE(same_place(pieces[i - 1].back(), pieces[i].front())) << c.n;
      }
    }
    // Two points leave no pieces, and front() on an empty vector is undefined.
    if (pieces.empty()) continue;
    EXPECT_TRUE(same_place(pieces.front().front(), points.front()));
    EXPECT_TRUE(same_place(pieces.back().back(), points.back()));
    // Every control point is a sample: P1 is sample 8 of the first piece.
    EXPECT_TRUE(same_place(pieces[0][8], points[1]));
    for (const Point& control : points) {
      bool met = false;
      for (const auto& piece : pieces)
        for (const Point& s : piece)
          met = met || (std::fabs(s.x - control.x) < 1e-9 && std::fabs(s.y - control.y) < 1e-9);
      EXPECT_TRUE(met) << c.n << " " << control.x;
    }
  }
}

TEST(RoundedRectangle, QuarterArcsTurnEachCornerAndMeetTheSides) {
  // The corners are given right to left and one radius is negative, yet the arcs must come out as
  // for an ordered rectangle with radii 200 and 100: the first centre is (1000 - 200, 600 - 100).
  const auto arcs = rounded_rect_arcs(1000, 0, 0, 600, 200, -100);
  PointTransformState identity;
  // The quadrant, seen from its centre, in which each arc must stay, in the order the arcs are
  // returned.
  const DevicePoint corner_sign[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    const VdcArc& a = arcs[i];
    std::vector<Point> out(kArcCapacity);
    out.resize(dd_flatten_ellipse(
        arc_to_device(identity, false, a.centre, a.p, a.q, a.start, a.end), kOpenArc, out));
    ASSERT_GT(out.size(), 2u);
    for (const Point& v : out) {
      EXPECT_GE((v.x - a.centre.x) * corner_sign[i].x, -1e-6) << i;
      EXPECT_GE((v.y - a.centre.y) * corner_sign[i].y, -1e-6) << i;
      // The ellipse equation with radii 200 and 100 puts every vertex on the curve itself.
      EXPECT_NEAR(std::pow((v.x - a.centre.x) / 200, 2) + std::pow((v.y - a.centre.y) / 100, 2), 1,
                  1e-6);
    }
  }
  EXPECT_TRUE(arcs[0].centre.x == 800 && arcs[0].centre.y == 500);
  EXPECT_TRUE(arcs[2].centre.x == 200 && arcs[2].centre.y == 100);
}

// The basis as the full Cox-de Boor recursion over every index.
std::vector<double> full_basis(const SplineCurve& c, double t) {
  const std::span<const double> u = c.knots;
  const std::size_t count = u.size(), n = c.points.size();
  std::vector<double> N(count, 0.0);
  // The intervals are half open, so a repeated knot makes an empty one that never holds t. When
  // knots fall, several intervals can hold t at once.
  for (std::size_t i = 0; i + 1 < count; ++i) N[i] = (u[i] <= t && t < u[i + 1]) ? 1 : 0;
  for (std::size_t m = 2; m <= static_cast<std::size_t>(c.order); ++m) {
    for (std::size_t i = 0; i + m < count; ++i) {
      // A zero function is skipped before dividing, since repeated knots would give 0 / 0. N is
      // updated in place: N[i + 1] is still of the lower order when N[i] reads it. Entries from n
      // on keep stale values, and the comparison doesn't read them.
      const double first = N[i] == 0 ? 0 : (t - u[i]) * N[i] / (u[i + m - 1] - u[i]);
      const double second = N[i + 1] == 0 ? 0 : (u[i + m] - t) * N[i + 1] / (u[i + m] - u[i + 1]);
      N[i] = first + second;
    }
  }
  // No half-open interval holds the last knot, so all functions would be 0 there. Setting the last
  // to 1 makes a clamped curve end on its last point.
  if (t == u[count - 1]) N[n - 1] = 1;
  return N;
}

TEST(Spline, OnlyTheNonZeroBasisIsEvaluatedWithTheSameResult) {
  // A fixed seed repeats the same trials on every run.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % 1000;
  };
  std::vector<Point> points(12);
  for (Point& p : points) p = xy(next(), next());
  for (int trial = 0; trial < 200; ++trial) {
    const std::int32_t order = 1 + next() % 5;
    // The order is 1 to 5 and n at most order + 6 = 11, within the 12 points.
    const std::size_t n = static_cast<std::size_t>(order) + next() % 7;
    std::vector<double> knots(n + order);
    for (double& u : knots) u = next() % 10;  // repeated knots, often out of order
    if (trial % 2 == 0) std::sort(knots.begin(), knots.end());
    const SplineCurve c = curve(order, std::span(points).first(n), knots, -1, 11);
    // Not cleared between steps, so spline_basis has to reset whatever the previous t left in the
    // first n entries.
    std::vector<double> sparse(knots.size());
    // From -1 to 11 in quarters: t falls before, between, exactly on and after the knots, which
    // lie in 0 to 9.
    for (int step = 0; step <= 48; ++step) {
      const double t = -1 + step * 0.25;
      spline_basis(c, t, sparse);
      const std::vector<double> full = full_basis(c, t);
      // Bytes are compared, not values: falling knots can divide by zero, and a NaN would differ
      // from itself under ==.
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(std::memcmp(&sparse[i], &full[i], sizeof(double)), 0)
            << trial << " t " << t << " i " << i;
    }
  }
}

TEST(Spline, ClampedCubicIsTheBezierAndEndsOnItsLastPoint) {
  const std::vector<Point> p = {xy(0, 0), xy(1000, 3000), xy(4000, -2000), xy(5000, 0)};
  const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  const std::vector<Point> s = spline_samples(curve(4, p, knots, 0, 1));
  ASSERT_EQ(s.size(), kSplineSamples);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // In steps of 1/99 the last sample is exactly t = 1, the last knot, which needs the special
    // case seen in full_basis.
    const Point wanted = de_casteljau(p, static_cast<double>(i) / 99);
    EXPECT_NEAR(s[i].x, wanted.x, 1e-9);
    EXPECT_NEAR(s[i].y, wanted.y, 1e-9);
  }
  EXPECT_TRUE(same_place(s.back(), p.back()));
  EXPECT_TRUE(same_place(s.front(), p.front()));
}

TEST(Spline, RationalQuarterCircleKeepsItsRadius) {
  const std::vector<Point> p = {xy(1000, 0), xy(1000, 1000), xy(0, 1000)};
  const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
  // A middle weight of cos 45° makes the quadratic an exact quarter circle. At t = 0.5 the weight
  // sum is 0.25 + 0.3536 + 0.25 = 0.8536 and x = 603.6 / 0.8536 = 707.1, the same as y.
  const std::vector<double> weights = {1, std::numbers::sqrt2 / 2, 1};
  const std::vector<Point> s = spline_samples(curve(3, p, knots, 0, 1, weights));
  ASSERT_EQ(s.size(), kSplineSamples);
  for (const Point& v : s) EXPECT_NEAR(std::hypot(v.x, v.y), 1000, 1e-9);
  EXPECT_TRUE(same_place(s.back(), p.back()));
}

// Knots that fall put a parameter in intervals far apart, and every function between them is
// evaluated: a short curve so is sampled, a long one past one element's budget is not.
TEST(Spline, FallingKnotsAreFollowedWithinTheBudget) {
  for (const std::size_t n : {4, 20000}) {
    std::vector<Point> p;
    std::vector<double> knots;
    for (std::size_t i = 0; i < n; ++i) p.push_back(xy(static_cast<double>(i), 0));
    // Knots 0, 1, 0, 1 and so on: every rising pair holds each t below 1, three pairs for 4 points
    // but 10001 for 20000.
    for (std::size_t i = 0; i < n + 3; ++i) knots.push_back(static_cast<double>(i % 2));
    EXPECT_EQ(spline_samples(curve(3, p, knots, 0, 1)).size(), n == 4 ? kSplineSamples : 0) << n;
  }
}

TEST(Spline, IncompleteCurvesAndReversedRangesDrawNothing) {
  const std::vector<Point> p = {xy(0, 0), xy(10, 10)};
  const std::vector<double> knots = {0, 0, 1, 1};
  const std::vector<double> one = {1};
  EXPECT_TRUE(spline_samples(curve(2, p, knots, 1, 0)).empty());
  EXPECT_TRUE(spline_samples(curve(0, p, knots, 0, 1)).empty());
  // Order 3 on two points would need five knots, and there are four.
  EXPECT_TRUE(spline_samples(curve(3, p, knots, 0, 1)).empty());
  // Weights, if given, must cover every point; here there is one for two.
  EXPECT_TRUE(spline_samples(curve(2, p, knots, 0, 1, one)).empty());
  // NaN fails every ordered comparison, so a plain t0 > t1 test would not catch it.
  EXPECT_TRUE(spline_samples(curve(2, p, knots, NAN, 1)).empty());
  // An order above the point count, or above the highest drawn, whose knots are all there.
  const std::vector<double> five = {0, 0, 0, 1, 1};
  EXPECT_TRUE(spline_samples(curve(3, p, five, 0, 1)).empty());
  constexpr std::int32_t kOver = kMostSplineOrder + 1;
  const std::vector<Point> many(kOver, xy(1, 1));
  std::vector<double> clamped(2 * kOver, 0.0);
  std::fill(clamped.begin() + kOver, clamped.end(), 1.0);
  EXPECT_TRUE(spline_samples(curve(kOver, many, clamped, 0, 1)).empty());
  // Dropping one knot at each end leaves kOver - 1 zeros and as many ones, a full clamped set for
  // the highest order still drawn. All points coincide, yet the count stays full: unlike
  // bezier_segment, repeats are kept.
  EXPECT_EQ(spline_samples(curve(kOver - 1, std::span(many).first(kOver - 1),
                                 std::span(clamped).subspan(1, 2 * kOver - 2), 0, 1))
                .size(),
            kSplineSamples);
  // An empty range repeats one point; a zero weight sum gives the origin.
  const std::vector<Point> same = spline_samples(curve(2, p, knots, 0.5, 0.5));
  ASSERT_EQ(same.size(), kSplineSamples);
  // With knots 0, 0, 1, 1 and order 2 the curve is the straight line, so t = 0.5 is halfway
  // between 0 and 10.
  EXPECT_TRUE(same.front().x == 5 && same.back().x == 5);
}

}  // namespace
}  // namespace metaink::driver
