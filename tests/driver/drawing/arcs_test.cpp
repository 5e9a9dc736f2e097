/*
 * Flattens ellipses, circles and arcs into polylines and measures the result against geometry
 * worked out here by other means: the distance of vertices from the parametric curve, the enclosed
 * area and exact point counts. An arc is a centre, two radius ends p and q, and start and end
 * directions; flatten hands it to dd_flatten_ellipse with a close type and keeps as many points as
 * that reports. Three-point arcs and arcs passed through the VDC transformation have entry points
 * of their own and are tested last.
 */
#include "driver/drawing/arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace metaink::driver {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

std::vector<Point> flatten(const ConicArc& arc, std::uint16_t close_type,
                           std::size_t capacity = kArcCapacity) {
  // The outline is written into storage that must already exist, so the vector starts at full
  // capacity and is then cut to the returned count. A count of 0 gives an empty vector.
  std::vector<Point> out(capacity);
  out.resize(dd_flatten_ellipse(arc, close_type, out));
  return out;
}

// How far v lies from the ellipse c + p cos t + q sin t: v's coordinates in the frame (p, q)
// give the parameter, and the distance to that curve point bounds the true distance.
double off_curve(const ConicArc& arc, const Point& v) {
  const DevicePoint p = {arc.p.x - arc.centre.x, arc.p.y - arc.centre.y};
  const DevicePoint q = {arc.q.x - arc.centre.x, arc.q.y - arc.centre.y};
  // Zero when p and q are parallel, which would make u and w non-finite, so the ellipse must have
  // some area.
  const double det = p.x * q.y - q.x * p.y;
  const double dx = v.x - arc.centre.x, dy = v.y - arc.centre.y;
  // Cramer's rule solves v - c = u p + w q. On the curve u = cos t and w = sin t; off it, atan2
  // still gives a direction. For a circle of radius 100 and v 110 to the right of the centre, u =
  // 1.1, w = 0, t = 0 and the distance is 10.
  const double u = (dx * q.y - q.x * dy) / det, w = (p.x * dy - dx * p.y) / det;
  const double t = std::atan2(w, u);
  return std::hypot(arc.centre.x + p.x * std::cos(t) + q.x * std::sin(t) - v.x,
                    arc.centre.y + p.y * std::cos(t) + q.y * std::sin(t) - v.y);
}

// Adds no closing edge, so the last point must repeat the first. Either way round gives a positive
// area.
double shoelace_area(const std::vector<Point>& points) {
  double twice = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    twice += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
  return std::fabs(twice) / 2;
}

double distance_to_polyline(const std::vector<Point>& line, DevicePoint v) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ex = line[i + 1].x - line[i].x, ey = line[i + 1].y - line[i].y;
    const double length2 = ex * ex + ey * ey;
    // s is where the foot of the perpendicular falls along the edge, 0 to 1. An edge of no length
    // would divide by zero, so its first point stands for it, and the clamp keeps the foot from
    // sliding past an end.
    double s = length2 == 0 ? 0 : ((v.x - line[i].x) * ex + (v.y - line[i].y) * ey) / length2;
    s = std::clamp(s, 0.0, 1.0);
    best = std::min(best, std::hypot(line[i].x + s * ex - v.x, line[i].y + s * ey - v.y));
  }
  return best;
}

// q is a quarter turn from p, so these are the true axes. The directions keep their defaults,
// which must mean a full turn for the area check to hold.
ConicArc turned_ellipse(double rx, double ry, double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  const DevicePoint centre = {5000, 4000};
  return {.centre = centre,
          .p = {centre.x + rx * c, centre.y + rx * s},
          .q = {centre.x - ry * s, centre.y + ry * c}};
}

TEST(Ellipse, VerticesLieOnTheCurveAtEveryRotation) {
  for (int degrees = 0; degrees < 360; degrees += 5) {
    const ConicArc arc = turned_ellipse(2000, 500, degrees);
    const std::vector<Point> outline = flatten(arc, kCloseChord);
    // An empty outline would leave worst at 0 and pass, and front() below needs a point.
    ASSERT_GT(outline.size(), 10u) << degrees;
    double worst = 0;
    for (const Point& v : outline) worst = std::max(worst, off_curve(arc, v));
    EXPECT_LT(worst, 1.0) << degrees;
    // The slack is 5000 in about 3141593, room for the little that chords cut off the curve.
    EXPECT_NEAR(shoelace_area(outline), std::numbers::pi * 2000 * 500, 0.005 * 2000 * 500)
        << degrees;
    // Exact equality: the closing point must be the first one again, not a recomputed neighbour.
    EXPECT_EQ(outline.front().x, outline.back().x);
    EXPECT_EQ(outline.front().y, outline.back().y);
  }
}

TEST(Ellipse, ShearedConjugateDiametersSpanTheirEllipse) {
  const ConicArc arcs[] = {
      {.centre = {0, 0}, .p = {1000, 200}, .q = {300, 700}},
      {.centre = {100, -50}, .p = {-400, 900}, .q = {1200, 100}},
      {.centre = {0, 0}, .p = {0, 3000}, .q = {-40, 0}},
  };
  for (const ConicArc& arc : arcs) {
    const std::vector<Point> outline = flatten(arc, kOpenArc);
    for (const Point& v : outline) EXPECT_LT(off_curve(arc, v), 1.0);
  }
}

TEST(Ellipse, AxesOfAxisEndsAreTheirOwn) {
  const EllipseAxes axes = ellipse_axes({2000, 0}, {0, -500});
  // An axis turned by π is the same line, so the angle counts only modulo π.
  EXPECT_NEAR(std::fmod(axes.angle, std::numbers::pi), 0, 1e-12);
  EXPECT_NEAR(axes.a, 2000, 1e-9);
  EXPECT_NEAR(axes.b, 500, 1e-9);
}

TEST(Circle, StepCountFollowsTheTolerance) {
  // δ = 2·atan2(sqrt(100² - 99.75²), 99.75) ≈ 0.1415: 44 steps, 45 arc points and the closure.
  EXPECT_EQ(flatten(circle_arc({.x = 500, .y = 500}, 100), kCloseChord).size(), 46u);
  // A pie has the centre at both ends in place of the closing point, 45 + 2, and an open arc has
  // the 45 arc points alone.
  EXPECT_EQ(flatten(circle_arc({.x = 500, .y = 500}, 100), kClosePie).size(), 47u);
  EXPECT_EQ(flatten(circle_arc({.x = 500, .y = 500}, 100), kOpenArc).size(), 45u);
}

TEST(Circle, TinyRadiusGivesTheCentreThreeTimes) {
  const std::vector<Point> outline = flatten(circle_arc({.x = 7, .y = 9}, 0.3), kCloseChord);
  ASSERT_EQ(outline.size(), 3u);
  for (const Point& v : outline) EXPECT_TRUE(v.x == 7 && v.y == 9);
}

TEST(Circle, HugeRadiusStaysWithinTheBuffer) {
  for (std::uint16_t close : {kClosePie, kCloseChord, kOpenArc}) {
    EXPECT_LE(flatten(circle_arc({}, 1e9), close).size(), kArcCapacity);
    // At a tolerance of 0.25 this radius would ask for some 140000 steps, so here the room has to
    // set the count.
    EXPECT_LE(flatten(circle_arc({}, 1e9), close, 40).size(), 40u);
  }
  // Too little room gives no outline at all, not a shortened one.
  EXPECT_EQ(flatten(circle_arc({}, 100), kCloseChord, 4).size(), 0u);
  flatten(circle_arc({.x = NAN, .y = 0}, INFINITY), kClosePie);  // no fault; values saturate later
}

TEST(Arc, SignOfTheRadiusChoosesTheWayRound) {
  // From direction (1, 0) to (0, 1): a quarter one way, three quarters the other.
  for (double r : {300.0, -300.0}) {
    const std::vector<Point> arc = flatten(circle_arc({}, r, {1, 0}, {0, 1}), kOpenArc);
    EXPECT_NEAR(arc.front().x, 300, 1e-6);
    EXPECT_NEAR(arc.front().y, 0, 1e-6);
    EXPECT_NEAR(arc.back().x, 0, 1e-6);
    EXPECT_NEAR(arc.back().y, 300, 1e-6);
    // The ends are the same for both signs, so the middle vertex tells the ways apart: near 45°
    // for the quarter, near 225° for the three quarters.
    const Point& middle = arc[arc.size() / 2];
    if (r > 0) {
      EXPECT_GT(middle.x, 0);
      EXPECT_GT(middle.y, 0);
    } else {
      EXPECT_LT(middle.x, 0);
      EXPECT_LT(middle.y, 0);
    }
  }
}

TEST(Arc, EqualDirectionsGiveAFullTurnAndAPieStartsAndEndsAtTheCentre) {
  const std::vector<Point> pie =
      flatten(circle_arc({.x = 10, .y = 20}, 500, {0, 1}, {0, 1}), kClosePie);
  EXPECT_TRUE(pie.front().x == 10 && pie.front().y == 20);
  EXPECT_TRUE(pie.back().x == 10 && pie.back().y == 20);
  // Without the centre at each end and with its first point repeated, the rim is a closed polygon,
  // and its area shows a full turn, not an empty one.
  std::vector<Point> rim(pie.begin() + 1, pie.end() - 1);
  rim.push_back(rim.front());
  EXPECT_NEAR(shoelace_area(rim), std::numbers::pi * 500 * 500, 0.005 * 500 * 500);
  for (const Point& v : pie) EXPECT_EQ(v.flag, kPointEdgeVisible);
}

TEST(Arc, ThreePointArcsStartAndEndOnTheirPointsAndPassTheMiddle) {
  struct Case {
    DevicePoint first, middle, last;
    double aspect;
  };
  const Case cases[] = {
      {{0, 0}, {100, 100}, {200, 0}, 1},
      {{200, 0}, {100, 100}, {0, 0}, 1},
      {{0, 0}, {2500, 10}, {5000, 0}, 1},  // shallow: radius about 312500
      {{0, 0}, {2500, -10}, {5000, 0}, 1},
      {{-300, 40}, {0, -260}, {300, 40}, 1},  // more than a half turn
      {{0, 0}, {400, 100}, {800, 0}, 2},      // twice as many x units per y unit
  };
  for (const Case& c : cases) {
    std::vector<Point> out(kArcCapacity);
    out.resize(arc_3point_outline(c.first, c.middle, c.last, c.aspect, kOpenArc, out));
    ASSERT_GT(out.size(), 3u);
    EXPECT_NEAR(out.front().x, c.first.x, 1.0);
    EXPECT_NEAR(out.front().y, c.first.y, 1.0);
    EXPECT_NEAR(out.back().x, c.last.x, 1.0);
    EXPECT_NEAR(out.back().y, c.last.y, 1.0);
    // The middle point need not be a vertex, so it is measured against the edges.
    EXPECT_LT(distance_to_polyline(out, c.middle), 1.0) << c.middle.x << "," << c.middle.y;
  }
}

TEST(Arc, CollinearThreePointsAreDrawnAsThemselves) {
  std::vector<Point> out(kArcCapacity);
  // No circle passes through points on a line. The three come back unchanged, and even kCloseChord
  // adds no fourth.
  ASSERT_EQ(arc_3point_outline({0, 0}, {50, 50}, {100, 100}, 1, kCloseChord, out), 3u);
  EXPECT_TRUE(out[1].x == 50 && out[1].y == 50 && out[2].x == 100);
}

TEST(Arc, VdcConicsReachTheDeviceThroughTheTransformation) {
  PointTransformState state;
  dd_set_xform(state, 2, -2, 0, 0, 1, 0, 1, 1);
  state.current.offset_x = 100;
  state.current.offset_y = 1000;
  const ConicArc arc = arc_to_device(state, false, {.x = 10, .y = 10}, {.x = 20, .y = 10},
                                     {.x = 10, .y = 20}, {1, 1}, {-1, 0});
  // Points take scale and offset: x = 2·10 + 100 = 120, y = -2·10 + 1000 = 980.
  EXPECT_TRUE(arc.centre.x == 120 && arc.centre.y == 980);
  EXPECT_TRUE(arc.p.x == 140 && arc.q.y == 960);
  // Directions take the scale but not the offset: (1, 1) becomes (2, -2).
  EXPECT_TRUE(arc.start.x == 2 && arc.start.y == -2 && arc.end.x == -2 && arc.end.y == 0);
  // With the flag true the same state is ignored and the coordinates pass unchanged.
  const ConicArc raw = arc_to_device(state, true, {.x = 10, .y = 10}, {.x = 20, .y = 10},
                                     {.x = 10, .y = 20}, {1, 1}, {-1, 0});
  EXPECT_TRUE(raw.centre.x == 10 && raw.start.x == 1);
}

}  // namespace
}  // namespace metaink::driver
