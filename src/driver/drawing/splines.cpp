#include "driver/drawing/splines.h"

#include <algorithm>
#include <cmath>

#include "base/budget.h"

namespace metaink::driver {
namespace {

constexpr double kSampleSteps = kSplineSamples - 1;

}  // namespace

bool spline_is_complete(const SplineCurve& curve) {
  if (curve.order < 1 || curve.order > kMostSplineOrder || curve.points.empty()) return false;
  const std::size_t n = curve.points.size();
  const auto k = static_cast<std::size_t>(curve.order);
  if (k > n) return false;
  return curve.knots.size() == n + k && (curve.weights.empty() || curve.weights.size() == n);
}

std::size_t spline_basis(const SplineCurve& curve, double t, std::span<double> basis) {
  const std::span<const double> u = curve.knots;
  const std::size_t count = u.size();  // n + k
  const std::size_t n = curve.points.size();
  const auto k = static_cast<std::size_t>(curve.order);
  std::fill(basis.begin(), basis.end(), 0.0);
  // Order 1: the half-open intervals that hold t. Knots out of order may give several, so the
  // functions that can be non-zero run from the first of them to the last.
  std::size_t low = count, high = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (u[i] <= t && t < u[i + 1]) {
      basis[i] = 1;
      low = std::min(low, i);
      high = i;
    }
  }
  std::size_t work = 0;
  if (low <= high) {
    work = (high - low + k) * k;
    // Order m widens the window by one to the left. N[i] needs N[i] and N[i + 1] of the order
    // before, so an ascending sweep in place reads only old values. A term whose function is 0
    // counts 0, so a zero-length interval never divides.
    for (std::size_t m = 2; m <= k; ++m) {
      const std::size_t top = count - 1 - m;  // N[0 .. top] exist at order m
      const std::size_t from = low >= m - 1 ? low - (m - 1) : 0;
      for (std::size_t i = from; i <= std::min(high, top); ++i) {
        const double rising = basis[i] == 0 ? 0 : (t - u[i]) * basis[i] / (u[i + m - 1] - u[i]);
        const double falling =
            basis[i + 1] == 0 ? 0 : (u[i + m] - t) * basis[i + 1] / (u[i + m] - u[i + 1]);
        basis[i] = rising + falling;
      }
    }
  }
  // The half-open intervals give the end of the curve no weight.
  if (t == u[count - 1]) basis[n - 1] = 1;
  return work;
}

std::vector<Point> spline_samples(const SplineCurve& curve) {
  std::vector<Point> samples;
  if (!spline_is_complete(curve) || !(curve.t0 <= curve.t1)) return samples;
  const std::size_t n = curve.points.size();
  std::vector<double> basis(curve.knots.size());
  const bool rational = !curve.weights.empty();
  const double dt = (curve.t1 - curve.t0) / kSampleSteps;
  samples.reserve(kSplineSamples);
  // What knots that never fall cost, k^2 a sample, is always allowed.
  const auto k = static_cast<std::int64_t>(curve.order);
  const std::int64_t allowed =
      std::max(kPiecesOfOneElement, static_cast<std::int64_t>(kSplineSamples) * k * k);
  std::int64_t work = 0;
  for (std::size_t s = 0; s < kSplineSamples; ++s) {
    const double t = s + 1 == kSplineSamples
                         ? curve.t1
                         : std::min(curve.t0 + static_cast<double>(s) * dt, curve.t1);
    work += static_cast<std::int64_t>(spline_basis(curve, t, basis));
    if (work > allowed) return {};
    double total = 1;
    if (rational) {
      total = 0;
      for (std::size_t i = 0; i < n; ++i) total += basis[i] * curve.weights[i];
    }
    Point sample;
    if (total != 0) {
      for (std::size_t i = 0; i < n; ++i) {
        const double c = rational ? basis[i] * curve.weights[i] / total : basis[i];
        sample.x += c * curve.points[i].x;
        sample.y += c * curve.points[i].y;
      }
    }
    samples.push_back(sample);
  }
  return samples;
}

}  // namespace metaink::driver
