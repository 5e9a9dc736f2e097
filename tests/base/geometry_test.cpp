#include "base/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using metaink::Point;

Point at(double x, double y, std::uint16_t flag = 0) { return {.x = x, .y = y, .flag = flag}; }

TEST(VectorAngle, UsesTheTruncatedConstantsOnTheAxesAndForTheWrap) {
  const struct {
    double y, x, angle;
  } cases[] = {
      {0, 0, 1.5705},
      {5, 0, 1.5705},
      {-1, 0, 4.7115},
      {0, 2, 0.0},
      {0, -2, 3.141},
      {-1, 1, std::atan2(-1.0, 1.0) + 6.282},
      {1, -1, std::atan2(1.0, -1.0)},
      {-3, -4, std::atan2(-3.0, -4.0) + 6.282},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(metaink::vector_angle(c.y, c.x), c.angle) << c.y << ", " << c.x;
  }
}

TEST(RemoveDuplicatePoints, DropsRepeatsOfThePreviousPointAndMovesOnlyCoordinates) {
  std::vector<Point> points = {at(0, 0, 1), at(0, 0, 2), at(1, 0, 3), at(1, 0, 4), at(0, 0, 5)};
  ASSERT_EQ(metaink::remove_duplicate_points(5, points), 3);
  const double expected[][2] = {{0, 0}, {1, 0}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].x, expected[i][0]) << i;
    EXPECT_EQ(points[i].y, expected[i][1]) << i;
    EXPECT_EQ(points[i].flag, i + 1) << "the flags of a slot stay";
  }

  // Only an exact repeat of the incoming previous point goes.
  std::vector<Point> near = {at(0, 0), at(0, 1e-12), at(0, 1e-12), at(0, 0)};
  EXPECT_EQ(metaink::remove_duplicate_points(4, near), 3);
  EXPECT_EQ(near[2].y, 0.0);

  std::vector<Point> one = {at(7, 7)};
  EXPECT_EQ(metaink::remove_duplicate_points(1, one), 1);
  EXPECT_EQ(metaink::remove_duplicate_points(0, one), 0);
  EXPECT_EQ(metaink::remove_duplicate_points(-3, one), 0);
  EXPECT_EQ(metaink::remove_duplicate_points(9, one), 1) << "never past the array";
}

TEST(PointBounds, GivesMinimumAndMaximumCornersOrTheInvertedEmptyBox) {
  const std::vector<Point> points = {at(3, -1), at(-2, 4), at(0.5, 9)};
  Point bounds[2] = {at(0, 0, 77), at(0, 0, 88)};
  EXPECT_EQ(metaink::point_bounds(points, 3, bounds), 3);
  EXPECT_EQ(bounds[0].x, -2);
  EXPECT_EQ(bounds[0].y, -1);
  EXPECT_EQ(bounds[1].x, 3);
  EXPECT_EQ(bounds[1].y, 9);
  EXPECT_EQ(bounds[0].flag, 77);
  EXPECT_EQ(bounds[1].flag, 88);

  for (const std::int32_t n : {0, -4}) {
    EXPECT_EQ(metaink::point_bounds(points, n, bounds), n);
    EXPECT_EQ(bounds[0].x, 2147483647.0);
    EXPECT_EQ(bounds[0].y, 2147483647.0);
    EXPECT_EQ(bounds[1].x, -2147483648.0);
    EXPECT_EQ(bounds[1].y, -2147483648.0);
  }
}

TEST(LineIntersect, MeetsOnBothLinesOrRefusesParallelAndDegenerateLines) {
  struct Case {
    Point a[2], b[2];
    bool meets;
    double x, y;
  };
  const Case cases[] = {
      {{at(0, 0), at(5, 0)}, {at(3, -1), at(3, 1)}, true, 3, 0},          // x axis and x = 3
      {{at(3, 7), at(3, 1)}, {at(0, 0), at(5, 0)}, true, 3, 0},           // the vertical one first
      {{at(0, 0), at(1, 1)}, {at(0, 4), at(4, 0)}, true, 2, 2},           // general
      {{at(-1, 2), at(4, 2)}, {at(0, 0), at(1, 2)}, true, 1, 2},          // A horizontal
      {{at(0, 0), at(1, 2)}, {at(-1, 2), at(4, 2)}, true, 1, 2},          // B horizontal
      {{at(0, 0), at(1, 1)}, {at(0, 1), at(1, 2.001)}, false, 0, 0},      // slopes 0.001 apart
      {{at(0, 0), at(0.001, 5)}, {at(2, 0), at(2, 5)}, false, 0, 0},      // both nearly vertical
      {{at(1, 1), at(1.001, 1.001)}, {at(0, 4), at(4, 0)}, false, 0, 0},  // A is a point
      {{at(0, 4), at(4, 0)}, {at(2, 2), at(2, 2.0015)}, false, 0, 0},     // B is a point
  };
  for (const Case& c : cases) {
    double x = -99;
    double y = -99;
    ASSERT_EQ(metaink::line_intersect(c.a, c.b, x, y), c.meets) << c.a[1].x << " " << c.b[1].y;
    if (!c.meets) {
      EXPECT_EQ(x, -99) << "nothing is written";
      continue;
    }
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
  }
}

}  // namespace
