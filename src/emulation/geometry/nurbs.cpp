// Rational B-spline curves and polysplines, flattened for drivers that lack them.
#include "emulation/geometry/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "emulation/geometry/output.h"
#include "emulation/state.h"

namespace metaink::emulation {

bool nurbs_valid(std::int32_t order, std::int32_t count, std::span<const double> knots) {
  if (order < 1 || count < order) return false;
  const auto total = static_cast<std::size_t>(count) + static_cast<std::size_t>(order);
  if (knots.size() < total) return false;
  for (std::size_t i = 0; i < total; ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i > 0 && knots[i] < knots[i - 1]) return false;
  }
  return knots[static_cast<std::size_t>(order - 1)] < knots[static_cast<std::size_t>(count)];
}

std::int32_t nurbs_find_span(std::int32_t count, std::int32_t degree, double u,
                             std::span<const double> knots) {
  const auto at = [&knots](std::int32_t i) { return knots[static_cast<std::size_t>(i)]; };
  if (!(u > at(degree))) u = at(degree);  // NaN as well
  if (u >= at(count)) {
    std::int32_t i = count - 1;
    while (i > degree && at(i) == at(i + 1)) --i;
    return i;
  }
  std::int32_t low = degree, high = count;
  std::int32_t mid = (low + high) / 2;
  while (low < high && (u < at(mid) || u >= at(mid + 1))) {
    if (u < at(mid)) {
      high = mid;
    } else {
      low = mid;
    }
    const std::int32_t next = (low + high) / 2;
    if (next == mid) break;
    mid = next;
  }
  return mid;
}

void nurbs_basis(std::int32_t span, double u, std::int32_t degree, std::span<const double> knots,
                 std::span<double> work) {
  const auto k = static_cast<std::size_t>(degree) + 1;
  double* n = work.data();
  double* left = n + k;
  double* right = left + k;
  const auto at = [&knots](std::int64_t i) { return knots[static_cast<std::size_t>(i)]; };
  n[0] = 1;
  for (std::size_t j = 1; j < k; ++j) {
    left[j] = u - at(span + 1 - static_cast<std::int64_t>(j));
    right[j] = at(span + static_cast<std::int64_t>(j)) - u;
    double saved = 0;
    for (std::size_t r = 0; r < j; ++r) {
      // Never 0: the span is non-empty and lies inside every denominator's interval.
      const double temp = n[r] / (right[r + 1] + left[j - r]);
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
}

namespace {

// The samples of a curve over points of type P (x and y, and z when P has it).
template <typename P>
std::int32_t sample_curve(std::int32_t order, std::int32_t count, std::span<const double> knots,
                          std::span<const double> weights, const P* points, double t0, double t1,
                          P* out) {
  if (!nurbs_valid(order, count, knots) || weights.size() < static_cast<std::size_t>(count))
    return 0;
  if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0) return 0;
  const std::int32_t degree = order - 1;
  std::vector<double> work(3 * static_cast<std::size_t>(order));
  const double step = (t1 - t0) / (kNurbsSamples - 1);
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < kNurbsSamples; ++i) {
    const double t = i == kNurbsSamples - 1 ? t1 : t0 + i * step;
    // Below the first knot no basis function is defined.
    if (t < knots[0]) continue;
    const std::int32_t span = nurbs_find_span(count, degree, t, knots);
    const double u = std::clamp(t, knots[static_cast<std::size_t>(degree)],
                                knots[static_cast<std::size_t>(count)]);
    nurbs_basis(span, u, degree, knots, work);
    double sum = 0;
    P at{};
    for (std::int32_t j = 0; j <= degree; ++j) {
      const auto index = static_cast<std::size_t>(span - degree + j);
      const double b = work[static_cast<std::size_t>(j)] * weights[index];
      sum += b;
      at.x += b * points[index].x;
      at.y += b * points[index].y;
      if constexpr (requires { at.z; }) at.z += b * points[index].z;
    }
    if (sum == 0 || !std::isfinite(sum)) continue;
    at.x /= sum;
    at.y /= sum;
    if constexpr (requires { at.z; }) {
      at.z /= sum;
      at.flags = kEdgeVisible;
    } else {
      at.flag = kEdgeVisible;
    }
    out[kept++] = at;
  }
  return kept;
}

}  // namespace

std::int32_t nurbs_sample_curve(std::int32_t order, std::int32_t count,
                                std::span<const double> knots, std::span<const double> weights,
                                const Point* points, double t0, double t1, Point* out) {
  return sample_curve(order, count, knots, weights, points, t0, t1, out);
}

std::int32_t nurbs_sample_curve(std::int32_t order, std::int32_t count,
                                std::span<const double> knots, std::span<const double> weights,
                                const PathPoint* points, double t0, double t1, PathPoint* out) {
  return sample_curve(order, count, knots, weights, points, t0, t1, out);
}

std::uint16_t nurbs_eval_curve(EmulationState& emu, std::int32_t order, std::int32_t count,
                               std::span<const double> knots, std::span<const double> weights,
                               const Point* points, double t0, double t1) {
  try {
    std::vector<Point> samples(kNurbsSamples);
    const std::int32_t n =
        nurbs_sample_curve(order, count, knots, weights, points, t0, t1, samples.data());
    if (n > 0) geo_polyline_out(emu, n, samples.data());
    return 0;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return kErrorNoMemory;
  }
}

namespace {

// Segments of one polyspline span; the parabolas' weights are in eighths.
constexpr std::int32_t kSpanSteps = 8;
constexpr std::int32_t kParabolaSteps = 2 * kSpanSteps;
constexpr double kParabolaDivisor = 128;
// The longest polyline one call draws: the 25 points of a four-point spline.
constexpr std::size_t kMostPoints = 28;

// Point i (0 to 16) of the parabola through e (i = 0), f (i = 8) and g (i = 16).
Point parabola(const Point& e, const Point& f, const Point& g, std::int32_t i) {
  const double a = (kParabolaSteps - i) * (kSpanSteps - i);
  const double b = 2.0 * (kParabolaSteps - i) * i;
  const double c = -(kSpanSteps - i) * i;
  return {(a * e.x + b * f.x + c * g.x) / kParabolaDivisor,
          (a * e.y + b * f.y + c * g.y) / kParabolaDivisor, kEdgeVisible};
}

// Point j (0 to 8) of the span from f to g, blended between the parabolas through (e, f, g)
// and (f, g, h).
Point blended(const Point* p, std::int32_t j) {
  const Point a = parabola(p[0], p[1], p[2], kSpanSteps + j);
  const Point b = parabola(p[1], p[2], p[3], j);
  return {((kSpanSteps - j) * a.x + j * b.x) / kSpanSteps,
          ((kSpanSteps - j) * a.y + j * b.y) / kSpanSteps, kEdgeVisible};
}

struct SplineLine {
  std::array<Point, kMostPoints> points{};
  std::int32_t n = 0;
  void parabola_part(const Point* p, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i <= to; ++i)
      points[static_cast<std::size_t>(n++)] = parabola(p[0], p[1], p[2], i);
  }
  void span_part(const Point* p, std::int32_t from, std::int32_t to) {
    for (std::int32_t j = from; j <= to; ++j) points[static_cast<std::size_t>(n++)] = blended(p, j);
  }
  void draw(const PolySplineSink& sink) {
    sink(n, points.data());
    n = 0;
  }
};

}  // namespace

void geo_polyspline_lines(const Point* p, std::int32_t n, const PolySplineSink& sink) {
  if (n < 3) return;
  SplineLine line;
  if (n == 3) {
    line.parabola_part(p, 0, kParabolaSteps);
    return line.draw(sink);
  }
  if (n == 4) {
    line.parabola_part(p, 0, kSpanSteps - 1);
    line.span_part(p, 0, kSpanSteps - 1);
    line.parabola_part(p + 1, kSpanSteps, kParabolaSteps);
    return line.draw(sink);
  }
  line.parabola_part(p, 0, kSpanSteps - 1);
  line.span_part(p, 0, kSpanSteps);
  line.draw(sink);
  for (std::int32_t s = 1; s <= n - 5; ++s) {
    line.span_part(p + s, 0, kSpanSteps);
    line.draw(sink);
  }
  line.span_part(p + n - 4, 0, kSpanSteps - 1);
  line.parabola_part(p + n - 3, kSpanSteps, kParabolaSteps);
  line.draw(sink);
}

void geo_flatten_polyspline(EmulationState& emu, const Point* points, std::int32_t n) {
  geo_polyspline_lines(points, n, [&emu](std::int32_t count, Point* line) {
    const std::int32_t kept = geo_drop_repeated_points(count, line);
    if (kept >= 2) geo_polyline_out(emu, kept, line);
  });
}

}  // namespace metaink::emulation
