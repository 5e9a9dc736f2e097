// Rational B-spline curves and polysplines flattened to polylines, for drivers that cannot draw
// them.
//
// A curve of order k (degree p = k - 1) over n control points has n + k knots; it is defined on
// [knot p, knot n], and every parameter is clamped into that range before it is evaluated. Only
// the k basis functions that are non-zero on a parameter's span are computed, so a sample costs
// O(k^2) whatever n is. Curves whose knots decrease or are not finite, whose range is empty, or
// whose order exceeds the control point count draw nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/geometry.h"
#include "emulation/geometry/output.h"

namespace metaink::emulation {

struct EmulationState;

// Samples taken of every curve, from its first parameter to its last.
inline constexpr std::int32_t kNurbsSamples = 100;

// Whether the curve of `order` over `count` points with `knots` (count + order values) can be
// evaluated: finite, non-decreasing knots and a non-empty range.
bool nurbs_valid(std::int32_t order, std::int32_t count, std::span<const double> knots);

// The span index i (degree <= i < count) with knot i <= u < knot i + 1 and knot i < knot i + 1,
// for u clamped into [knot degree, knot count]; u at the top of the range takes the last
// non-empty span. The knots must be valid (`nurbs_valid`); NaN counts as the bottom.
std::int32_t nurbs_find_span(std::int32_t count, std::int32_t degree, double u,
                             std::span<const double> knots);

// The degree + 1 basis functions that are non-zero at u on `span`, into the first degree + 1
// values of `work`, which holds 3 x (degree + 1) values (the rest is scratch).
void nurbs_basis(std::int32_t span, double u, std::int32_t degree, std::span<const double> knots,
                 std::span<double> work);

// The curve's samples in x and y: at t0 + i x (t1 - t0) / 99, the last exactly t1, each clamped
// into the curve's range. A sample below the first knot, or whose weighted basis sums to 0, is
// left out. Returns the sample count (0 when the curve cannot be evaluated or t1 < t0); `out`
// holds kNurbsSamples points.
std::int32_t nurbs_sample_curve(std::int32_t order, std::int32_t count,
                                std::span<const double> knots, std::span<const double> weights,
                                const Point* points, double t0, double t1, Point* out);
// The same in space.
std::int32_t nurbs_sample_curve(std::int32_t order, std::int32_t count,
                                std::span<const double> knots, std::span<const double> weights,
                                const PathPoint* points, double t0, double t1, PathPoint* out);

// Samples the curve and draws the samples as one polyline through the layer's outline road. 0,
// or 300 after the layer's memory error.
std::uint16_t nurbs_eval_curve(EmulationState& emu, std::int32_t order, std::int32_t count,
                               std::span<const double> knots, std::span<const double> weights,
                               const Point* points, double t0, double t1);

// The polylines of the polyspline through n points, each handed to the sink as it is made
// (17, 9 or 25 points, repeated points kept; the sink may change them).
using PolySplineSink = std::function<void(std::int32_t n, Point* points)>;
void geo_polyspline_lines(const Point* points, std::int32_t n, const PolySplineSink& sink);

// Draws the polyspline through n points: parabolas through consecutive triples, blended span
// by span, 8 segments a span; fewer than 3 points draw nothing.
void geo_flatten_polyspline(EmulationState& emu, const Point* points, std::int32_t n);

// Draws the NURBS surface of the 3-D object being ended: its control points are the object's
// vertices (u fastest), its weights those collected (or all 1), its orders, knots and flags
// those of the surface attributes. The net is refined by knot insertion until it follows the
// surface, and every few rows and columns of it are drawn as 3-D polylines, so that RULINGS
// (a, b) gives a curves of constant u and b of constant v (one more for a uniform direction).
// Inconsistent counts draw nothing.
void nurbs_draw_surface(EmulationState& emu);

}  // namespace metaink::emulation
