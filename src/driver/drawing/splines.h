// Non-uniform B-splines, plain and rational, sampled into a polyline.
//
// A spline of order k over n control points has n + k knots; it is sampled at 100 parameters
// from t0 to t1, the last exactly t1. Each sample weighs the control points with the Cox-de
// Boor basis of order k (half-open knot intervals; at the last knot all weight is on the last
// point); a parameter outside the knots gives every weight 0, hence the origin. Only the basis
// functions that can be non-zero at a parameter are evaluated, with the same arithmetic as the
// full recursion, so the samples are those of the full recursion bit for bit. Knots that fall
// may put a parameter in intervals far apart, all of which are evaluated; a curve whose basis
// would then pass one element's budget of work gives no samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace metaink::driver {

inline constexpr std::size_t kSplineSamples = 100;

struct SplineCurve {
  std::int32_t order = 0;           // k, from 1 to n
  std::span<const Point> points;    // n control points, device units
  std::span<const double> knots;    // n + k
  std::span<const double> weights;  // empty, or n for a rational spline
  double t0 = 0;
  double t1 = 0;
};

// True when the counts agree: order from 1 to n (and at most kMostSplineOrder), n + k knots, no
// weights or n of them. Over fewer points than its order the basis sums to one nowhere.
bool spline_is_complete(const SplineCurve& curve);

// The samples (none when t1 < t0, the curve is incomplete or a value is not a number).
std::vector<Point> spline_samples(const SplineCurve& curve);

// The basis of a complete curve at t into `basis` (n + k values; the first n weigh the control
// points, the rest are left-overs of the recursion); the values computed, orders times entries.
std::size_t spline_basis(const SplineCurve& curve, double t, std::span<double> basis);

}  // namespace metaink::driver
