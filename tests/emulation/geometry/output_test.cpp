// The geometry helpers that stand alone: point buffers, repeated points, the clip test, Bezier
// segments of arcs, ellipse axes and arc flattening, judged by the curves they must lie on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "emulation/geometry/output.h"
#include "emulation/state.h"
#include "geo_support.h"
#include "platform/platform.h"

namespace metaink::test {
namespace {

namespace em = metaink::emulation;
constexpr double kPi = std::numbers::pi;

std::unique_ptr<em::EmulationState> bare_state() { return std::make_unique<em::EmulationState>(); }

// Growth adds the bytes requested plus 1024 to the capacity: 10 items of 32 bytes give 320 + 1024
// = 1344. Replacing starts again from zero items but fits in the same allocation, so the count is
// 10, not 20.
TEST(PointBuffer, GrowsBySizeAndSlackAndKeepsItsAllocationWhenEmptied) {
  auto emu = bare_state();
  em::PointBuffer b;
  const std::vector<std::uint8_t> items(320, 7);
  ASSERT_EQ(em::ptbuf_append(*emu, b, items.data(), 10, 32, 0), 1u);
  EXPECT_EQ(b.capacity, 1344u);
  EXPECT_EQ(b.used, 320u);
  EXPECT_EQ(b.count, 10u);
  ASSERT_EQ(em::ptbuf_append(*emu, b, items.data(), 10, 32, em::kPtbufReplace), 1u);
  EXPECT_EQ(b.capacity, 1344u);
  EXPECT_EQ(b.count, 10u);
  // A null source copies nothing but still counts as used: 320 + 1280 = 1600 bytes, more than the
  // 1344 held.
  ASSERT_EQ(em::ptbuf_append(*emu, b, nullptr, 40, 32, 0), 1u);  // reserved, past capacity
  EXPECT_EQ(b.capacity, 1344u + 1280u + 1024u);
  EXPECT_EQ(b.used, 1600u);
  EXPECT_EQ(b.data[0], 7);
  // A failed growth raises 300 and leaves the buffer as it was.
  platform::fail_allocation_at(1);
  // 32000 bytes exceed the 2048 still spare, so this call must allocate and meets the armed
  // failure.
  EXPECT_EQ(em::ptbuf_append(*emu, b, nullptr, 1000, 32, 0), 0u);
  platform::fail_allocation_at(0);
  EXPECT_EQ(emu->core.element_error, em::kErrorNoMemory);
  EXPECT_EQ(b.used, 1600u);
  EXPECT_EQ(b.data[0], 7);
  em::ptbuf_free(b);
  EXPECT_EQ(b.data, nullptr);
}

// Compacts the array in place and returns the new count; the vector keeps its size, so only the
// first three entries count afterwards.
TEST(RepeatedPoints, EveryRunShrinksToItsFirstPoint) {
  std::vector<Point> p = {{0, 0, 1}, {0, 0, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 2, 1}};
  ASSERT_EQ(em::geo_drop_repeated_points(6, p.data()), 3);
  EXPECT_EQ(p[1].x, 1);
  EXPECT_EQ(p[2].x, 2);
  EXPECT_EQ(em::geo_drop_repeated_points(0, p.data()), 0);
  EXPECT_EQ(em::geo_drop_repeated_points(1, p.data()), 1);
}

TEST(ClipTest, OutcodesAndSegmentsAgainstARectangle) {
  // A point a few millionths beyond the edge still counts as inside, while 0.1 beyond does not.
  EXPECT_EQ(em::geo_outcode(10.000005, 5, 0, 0, 10, 10), 0u);
  EXPECT_EQ(em::geo_outcode(10.1, 5, 0, 0, 10, 10), em::kOutRight);
  EXPECT_EQ(em::geo_outcode(-1, 11, 0, 0, 10, 10), em::kOutLeft | em::kOutAbove);
  const Point box[2] = {{0, 0, 0}, {10, 10, 0}};
  const struct {
    Point a, b;
    bool meets;
  } cases[] = {
      {{-5, 5, 0}, {15, 5, 0}, true},     // crosses through
      {{-5, -5, 0}, {-1, 20, 0}, false},  // passes by on the left
      {{-5, 6, 0}, {6, -5, 0}, true},     // cuts the corner
      {{-5, 3, 0}, {3, -5, 0}, false},    // misses the corner
      {{2, 2, 0}, {3, 3, 0}, true},       // inside
      {{NAN, 2, 0}, {3, 3, 0}, false},    // not a segment
  };
  // The two corner cases differ only in offset. The first runs along x + y = 1 and crosses the box
  // from (0, 1) to (1, 0). The second runs along x + y = -2 and misses it, although its ends, one
  // left and one below, share no outcode bit, so outcodes alone can't reject it.
  for (const auto& c : cases) {
    const Point s[2] = {c.a, c.b};
    EXPECT_EQ(em::geo_clip_line(s, box), c.meets) << c.a.x << "," << c.a.y;
  }
}

TEST(BezierArcs, AQuarterHasTheCircleHandleAndEndsOnTheCurve) {
  Point seg[4];
  em::geo_arc_to_bezier(0, kPi / 2, 100, 100, {0, 0, 0}, seg);
  EXPECT_NEAR(seg[0].x, 100, 1e-9);
  EXPECT_NEAR(seg[1].y, 55.228, 1e-3);  // 4/3 (r - r cos 45) / sin 45
  EXPECT_NEAR(seg[3].y, 100, 1e-9);
  EXPECT_NEAR(seg[3].x, 0, 1e-9);
  // Half way along, the cubic lies within 0.03 % of the radius.
  const double x = (seg[0].x + 3 * seg[1].x + 3 * seg[2].x + seg[3].x) / 8;
  // The weights 1, 3, 3, 1 over 8 are the cubic's at t = 1/2. Each coordinate comes to (400 + 3 *
  // 55.228) / 8 = 70.71, which puts the midpoint at radius 100.
  const double y = (seg[0].y + 3 * seg[1].y + 3 * seg[2].y + seg[3].y) / 8;
  EXPECT_NEAR(std::hypot(x, y), 100, 0.03);
}

TEST(EllipseAxes, ConjugateDiametersGiveTheTrueAxes) {
  double rx = 0, ry = 0, theta = 0;
  // Conjugate semi-diameters keep two sums that check the expected axes: the product rx * ry is
  // the determinant 100 * 50 = 5000, and the squares add up to 10000 + 5000 = 15000.
  ASSERT_TRUE(em::geo_ellipse_axes(100, 0, 50, 50, rx, ry, theta));
  EXPECT_NEAR(rx, 114.4, 0.05);
  EXPECT_NEAR(ry, 43.7, 0.05);
  EXPECT_NEAR(theta * 180 / kPi, 13.28, 0.01);
  ASSERT_TRUE(em::geo_ellipse_axes(10, 0, 0, 5, rx, ry, theta));
  EXPECT_EQ(rx, 10);
  EXPECT_EQ(ry, 5);
  EXPECT_EQ(theta, 0);
  EXPECT_FALSE(em::geo_ellipse_axes(10, 0, 20, 0, rx, ry, theta));  // parallel
}

// Positive for a counter-clockwise turn with y up. No closing term is added, so the last point
// must repeat the first.
double signed_area(const std::vector<Point>& p) {
  double twice = 0;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) twice += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
  return twice / 2;
}

TEST(ArcFlattening, AFullCircleByStepTurnsTheWayItsConjugatesDo) {
  auto emu = bare_state();
  for (const double qy : {10.0, -10.0}) {
    em::ArcGeometry arc;
    arc.p = {10, 0, 1};
    arc.q = {0, qy, 1};
    // Equal start and end directions mean a full turn, not an empty arc. They are directions in
    // the plane, so both turns begin near y = 10 even when q points down.
    arc.start = arc.end = {0, 100};
    const std::int32_t n = em::geo_flatten_ellip_arc(*emu, arc, em::kCloseOpen, 0.2);
    ASSERT_EQ(n, 32);  // 2 pi / 0.2 = 31.4 segments
    const std::vector<Point> p(emu->geometry.arc.begin(), emu->geometry.arc.begin() + n);
    for (const Point& v : p) EXPECT_NEAR(std::hypot(v.x, v.y), 10, 1e-9);
    EXPECT_NEAR(p.front().x, p.back().x, 1e-9);
    EXPECT_NEAR(p.front().y, 10, 0.05);  // the direction constants are rounded
    // Only the side of p on which q lies sets the turn: q at (0, -10) makes the same circle run
    // clockwise.
    EXPECT_EQ(signed_area(p) > 0, qy > 0) << qy;
  }
}

TEST(ArcFlattening, ClosuresAndSmallSweeps) {
  auto emu = bare_state();
  em::ArcGeometry arc;
  arc.centre = {5, 5, 1};
  arc.p = {15, 5, 1};
  arc.q = {5, 15, 1};
  arc.start = {1, 0};
  arc.end = {0, 1};
  const std::int32_t open = em::geo_flatten_ellip_arc(*emu, arc, em::kCloseOpen, 0.1);
  const std::int32_t pie = em::geo_flatten_ellip_arc(*emu, arc, em::kClosePie, 0.1);
  // A reference to the state's own point list, which each call refills, so the checks below see
  // the latest arc. Here that is the pie, with the centre added at both ends; a chord only repeats
  // its first point.
  const auto& p = emu->geometry.arc;
  EXPECT_EQ(pie, open + 2);
  EXPECT_EQ(p.front().x, 5);
  EXPECT_EQ(p.back().y, 5);
  const std::int32_t chord = em::geo_flatten_ellip_arc(*emu, arc, em::kCloseChord, 0.1);
  EXPECT_EQ(chord, open + 1);
  EXPECT_EQ(p.back().x, p.front().x);
  // A step of 10 radians is longer than the quarter sweep, but the minimum of two segments still
  // gives three points.
  EXPECT_EQ(em::geo_flatten_ellip_arc(*emu, arc, em::kCloseOpen, 10), 3);  // 2 segments at least
}

// Here p and q are parallel, so their determinant 10 * 20 - 20 * 10 is zero and directions can't
// be turned into parameters by dividing by it. The points must still be finite and keep x equal to
// y.
TEST(ArcFlattening, AFlatEllipseStaysOnItsLine) {
  auto emu = bare_state();
  em::ArcGeometry arc;
  arc.p = {10, 10, 1};
  arc.q = {20, 20, 1};
  arc.start = {1, 1};
  arc.end = {-1, -1};
  const std::int32_t n = em::geo_flatten_ellip_arc(*emu, arc, em::kCloseOpen, 0.5);
  ASSERT_GT(n, 2);
  for (std::int32_t i = 0; i < n; ++i) {
    const Point& v = emu->geometry.arc[i];
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_NEAR(v.x, v.y, 1e-9);
  }
}

TEST(ThreePointArcs, TheCircleThroughThePointsAndTheCollinearCase) {
  auto emu = bare_state();
  // The checks need vertices on the circle itself; Bezier control points would lie off it.
  emu->core.bezier_output = false;
  const Point bend[3] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
  const std::int32_t n = em::geo_arc3pt_points(*emu, bend, em::kCloseOpen, false, 0.05);
  ASSERT_GT(n, 3);
  const auto& p = emu->geometry.arc;
  // The circle through the three points has centre (1, 0) and radius 1.
  for (std::int32_t i = 0; i < n; ++i) EXPECT_NEAR(std::hypot(p[i].x - 1, p[i].y), 1, 1e-9);
  EXPECT_NEAR(p[0].x, 0, 0.005);
  EXPECT_NEAR(p[n - 1].x, 2, 0.005);
  // The middle vertex tells the two half circles apart: the wrong one would pass through y = -1.
  EXPECT_NEAR(p[n / 2].y, 1, 0.01);  // over the top, clockwise
  const Point line[3] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};
  // No circle passes through collinear points, so the result is three points ending at the last
  // one given.
  ASSERT_EQ(em::geo_arc3pt_points(*emu, line, em::kCloseOpen, false, 0), 3);
  EXPECT_EQ(p[2].x, 2);
}

}  // namespace
}  // namespace metaink::test
