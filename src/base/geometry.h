// Points and the geometry helpers that the driver and the emulation layer share.
//
// A `Point` is the 24-byte point of element records and of every point array: the helpers read
// and write x and y only and leave `flag` as it is. The emulation
// layer relies on the exact results stated here, including the truncated angle constants and the
// tolerance of `line_intersect`.
#pragma once

#include <cstdint>
#include <span>

namespace metaink {

inline constexpr std::uint16_t kPointEdgeVisible = 0x0001;  // the edge from this point is drawn
inline constexpr std::uint16_t kPointClosesSubpolygon = 0x0002;

struct Point {
  double x = 0;
  double y = 0;
  std::uint16_t flag = 0;  // kPointEdgeVisible, kPointClosesSubpolygon
};
static_assert(sizeof(Point) == 24);

// The highest spline order that is drawn, by the driver and by the emulation layer alike. A
// sample costs the square of the order, which an element's size does not pay for: a spline of
// higher order draws nothing.
inline constexpr std::int32_t kMostSplineOrder = 64;

// Direction of the vector (x, y) in radians, 0 to about 2 pi. The axes and the wrap use the
// truncated constants below, not multiples of pi, and the zero vector points up.
inline constexpr double kAngleUp = 1.5705;
inline constexpr double kAngleLeft = 3.141;
inline constexpr double kAngleDown = 4.7115;
inline constexpr double kAngleTurn = 6.282;
double vector_angle(double y, double x);

// Removes in place every point whose x and y both equal those of the point before it in the
// incoming array, moving only x and y of the kept points down. Returns the new count: 0 for an
// empty or negative count, at most `points.size()`.
std::int32_t remove_duplicate_points(std::int32_t n, std::span<Point> points);

// The bounding box of the first n points (n clamped to the span) as two points: minimum x and y,
// then maximum x and y; their flags are not written. With no points the box stays inverted, from
// kBoundsEmptyMin to kBoundsEmptyMax. Returns n.
inline constexpr double kBoundsEmptyMin = 2147483647.0;
inline constexpr double kBoundsEmptyMax = -2147483648.0;
std::int32_t point_bounds(std::span<const Point> points, std::int32_t n, Point bounds[2]);

// Intersection of the unbounded line through a[0], a[1] with the line through b[0], b[1]. True
// with the point in `x`, `y`; false, writing nothing, when the lines are parallel or one of them
// is degenerate. Differences within kIntersectTolerance count as zero.
inline constexpr double kIntersectTolerance = 0.0019;
bool line_intersect(const Point a[2], const Point b[2], double& x, double& y);

}  // namespace metaink
