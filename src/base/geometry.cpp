/*
 * Works out directions, duplicate removal, bounding boxes and line crossings on plain point
 * arrays, keeping no state between calls. The helpers that take a count first clamp it to the
 * span, so neither a negative nor an oversized count reaches outside the array. Line crossing
 * deals with vertical lines before it divides by an x difference, and only then compares slopes.
 */
#include "base/geometry.h"

#include <algorithm>
#include <cmath>

namespace metaink {
namespace {

bool counts_as_zero(double d) { return d >= -kIntersectTolerance && d <= kIntersectTolerance; }

// The first n points, none when n is not positive, never past the array.
template <typename T>
std::span<T> first_points(std::span<T> points, std::int32_t n) {
  // The sign test comes before the cast: a negative count cast to size_t would be huge and select
  // the whole span.
  return points.first(n <= 0 ? 0 : std::min(points.size(), static_cast<std::size_t>(n)));
}

// Where the vertical line `v` meets the line `other`, whose x difference is `other_dx`; false when
// `v` is a single point.
bool meet_vertical(const Point v[2], const Point other[2], double other_dx, double& x, double& y) {
  if (counts_as_zero(v[1].y - v[0].y)) return false;
  const double slope = (other[1].y - other[0].y) / other_dx;
  x = v[1].x;
  y = slope * (v[1].x - other[0].x) + other[0].y;
  return true;
}

}  // namespace

double vector_angle(double y, double x) {
  if (x == 0) return y >= 0 ? kAngleUp : kAngleDown;
  if (y == 0) return x >= 0 ? 0.0 : kAngleLeft;
  const double a = std::atan2(y, x);
  // atan2 is negative below the x axis, so a turn is added: y = -1, x = 1 gives -0.7854 + 6.282 =
  // 5.4966.
  return y < 0 ? a + kAngleTurn : a;
}

std::int32_t remove_duplicate_points(std::int32_t n, std::span<Point> points) {
  points = first_points(points, n);
  if (points.empty()) return 0;
  // `previous` is the incoming point before i, which a kept point may already have overwritten.
  double previous_x = points[0].x;
  double previous_y = points[0].y;
  std::size_t kept = 1;
  // Only neighbours are compared: A, A, B, A becomes A, B, A with count 3.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double x = points[i].x;
    const double y = points[i].y;
    if (x != previous_x || y != previous_y) {
      points[kept].x = x;
      points[kept].y = y;
      ++kept;
    }
    previous_x = x;
    previous_y = y;
  }
  return static_cast<std::int32_t>(kept);
}

std::int32_t point_bounds(std::span<const Point> points, std::int32_t n, Point bounds[2]) {
  bounds[0].x = bounds[0].y = kBoundsEmptyMin;
  bounds[1].x = bounds[1].y = kBoundsEmptyMax;
  for (const Point& p : first_points(points, n)) {
    bounds[0].x = std::min(bounds[0].x, p.x);
    bounds[0].y = std::min(bounds[0].y, p.y);
    bounds[1].x = std::max(bounds[1].x, p.x);
    bounds[1].y = std::max(bounds[1].y, p.y);
  }
  return n;
}

bool line_intersect(const Point a[2], const Point b[2], double& x, double& y) {
  const double adx = a[1].x - a[0].x;
  const double bdx = b[1].x - b[0].x;
  const bool a_vertical = counts_as_zero(adx);
  const bool b_vertical = counts_as_zero(bdx);
  if (a_vertical && b_vertical) return false;
  if (a_vertical) return meet_vertical(a, b, bdx, x, y);
  if (b_vertical) return meet_vertical(b, a, adx, x, y);
  const double ma = (a[1].y - a[0].y) / adx;
  const double mb = (b[1].y - b[0].y) / bdx;
  if (counts_as_zero(ma - mb)) return false;
  // The slopes differ by more than the tolerance here, so when one is 0 the other is a valid
  // divisor.
  if (ma == 0) {
    y = a[1].y;
    x = (a[1].y - b[0].y) / mb + b[0].x;
  } else if (mb == 0) {
    y = b[1].y;
    x = (b[1].y - a[0].y) / ma + a[0].x;
  } else {
    // Equates both line equations. Slope 1 through (0, 0) and slope -1 through (0, 4) give x = -4
    // / -2 = 2, then y = 2.
    x = (mb * b[0].x + a[0].y - b[0].y - ma * a[0].x) / (mb - ma);
    y = ma * (x - a[0].x) + a[0].y;
  }
  return true;
}

}  // namespace metaink
