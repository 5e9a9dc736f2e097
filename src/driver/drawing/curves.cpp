/*
 * Samples curves as weighted sums of their control points and lays out the arcs of a rounded
 * rectangle. For Beziers, bezier_pieces splits a point list, bezier_piece fetches the control
 * points of one piece, and bezier_segment samples such a set. The spline is built from parabola
 * and blend, whose samples poly_spline_piece strings together through Samples. Nothing is kept
 * between calls, so pieces can be asked for in any order.
 */
#include "driver/drawing/curves.h"

#include <algorithm>
#include <cmath>

namespace metaink::driver {
namespace {

// Parameter steps per Bezier segment and per parabola, and the middle of a parabola.
constexpr double kSixteenths = 16;
constexpr double kParabolaMiddle = 8;
constexpr double kParabolaScale = 128;  // 16 x 8: the weights' common denominator
constexpr std::uint32_t kMiddleSamples = 9;

constexpr double binomial(std::int32_t n, std::int32_t k) {
  double r = 1;
  // Multiplying before dividing keeps every step a whole number: for n = 5, k = 2 the values are
  // 4, then 4 * 5 / 2 = 10.
  for (std::int32_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// Integer powers by repeated products: exact for the sample weights, which stay below 2^53.
double power(double base, std::int32_t exponent) {
  double r = 1;
  for (std::int32_t i = 0; i < exponent; ++i) r *= base;
  return r;
}

Point xy(double x, double y) { return {.x = x, .y = y}; }

// Parabola j through points[j], points[j + 1], points[j + 2] at t (0..16); t = 8 is the middle.
Point parabola(std::span<const Point> points, std::uint32_t j, double t) {
  // The weights w0 + w1 - w2 add up to 128 for every t. At t = 0, 8 and 16 just one of them is
  // left, which gives a, b and c exactly; at t = 4 they are 48, 96 and 16.
  const double w0 = (kSixteenths - t) * (kParabolaMiddle - t);
  const double w1 = 2 * t * (kSixteenths - t);
  const double w2 = t * (kParabolaMiddle - t);
  const Point& a = points[j];
  const Point& b = points[j + 1];
  const Point& c = points[j + 2];
  return xy((w0 * a.x + w1 * b.x - w2 * c.x) / kParabolaScale,
            (w0 * a.y + w1 * b.y - w2 * c.y) / kParabolaScale);
}

// Where parabolas j and j + 1 overlap, between points[j + 1] and points[j + 2], s in 0..8.
Point blend(std::span<const Point> points, std::uint32_t j, double s) {
  // Both parabolas pass through the two end points of the overlap, so s = 0 gives points[j + 1]
  // and s = 8 gives points[j + 2]. In between the weight moves from the first to the second; s = 4
  // takes half of each.
  const Point first = parabola(points, j, kParabolaMiddle + s);
  const Point second = parabola(points, j + 1, s);
  return xy(((kParabolaMiddle - s) * first.x + s * second.x) / kParabolaMiddle,
            ((kParabolaMiddle - s) * first.y + s * second.y) / kParabolaMiddle);
}

struct Samples {
  std::span<Point> out;
  std::uint32_t count = 0;
  // There is no bounds check: a piece must fit in the kSplinePieceRoom points of `out`.
  void add(const Point& p) { out[count++] = p; }
};

void add_parabola(Samples& s, std::span<const Point> points, std::uint32_t j, int from, int to) {
  for (int t = from; t <= to; ++t) s.add(parabola(points, j, t));
}

void add_blend(Samples& s, std::span<const Point> points, std::uint32_t j, int to) {
  for (int t = 0; t <= to; ++t) s.add(blend(points, j, t));
}

}  // namespace

std::uint32_t bezier_segment(std::int32_t degree, std::span<const Point> control,
                             std::span<Point, kBezierSamples> out) {
  // `control` must hold at least d + 1 points for the clamped degree.
  const std::int32_t d = std::clamp(degree, 1, kMaxBezierDegree);
  const double scale = power(kSixteenths, d);
  out[0] = xy(control[0].x, control[0].y);
  for (std::size_t t = 1; t + 1 < kBezierSamples; ++t) {
    const double u = static_cast<double>(t);
    double x = 0, y = 0;
    for (std::int32_t i = 0; i <= d; ++i) {
      // These are Bernstein weights times 16^d, divided out by `scale` below. For degree 2 at t =
      // 8 they are 64, 128 and 64 over 256.
      const double w = binomial(d, i) * power(kSixteenths - u, d - i) * power(u, i);
      x += w * control[i].x;
      y += w * control[i].y;
    }
    out[t] = xy(x / scale, y / scale);
  }
  out[kBezierSamples - 1] = xy(control[d].x, control[d].y);
  return static_cast<std::uint32_t>(remove_duplicate_points(kBezierSamples, out));
}

BezierPieces bezier_pieces(std::uint32_t n, std::int32_t degree) {
  // Also keeps n - 1 from wrapping at n = 0 and the division from meeting a zero degree.
  if (n < 2 || degree < 1) return {};
  const auto d = static_cast<std::uint32_t>(degree);
  // Neighbouring segments share a point, so 8 points of degree 3 have 7 steps: 2 complete segments
  // and 1 step left over, 3 pieces in all.
  return {.complete = (n - 1) / d, .left_over = (n - 1) % d};
}

std::array<Point, kMaxBezierDegree + 1> bezier_piece(std::span<const Point> points,
                                                     std::int32_t degree, std::uint32_t piece) {
  std::array<Point, kMaxBezierDegree + 1> control{};
  // Without this, size() - 1 below would wrap for an empty list.
  if (points.empty()) return control;
  const std::size_t first = static_cast<std::size_t>(piece) * static_cast<std::size_t>(degree);
  // For piece 2 of 8 cubic points the indices are 6, 7, 7, 7. Slots past `degree` stay default
  // points.
  for (std::int32_t i = 0; i <= degree && i <= kMaxBezierDegree; ++i)
    control[i] = points[std::min(first + static_cast<std::size_t>(i), points.size() - 1)];
  return control;
}

std::vector<Point> native_bezier_points(std::span<const Point> points) {
  constexpr std::int32_t kCubic = 3;
  const BezierPieces pieces = bezier_pieces(static_cast<std::uint32_t>(points.size()), kCubic);
  std::vector<Point> out;
  if (pieces.count() == 0) return out;
  out.reserve(kCubic * pieces.count() + 1);
  out.push_back(points[0]);
  for (std::uint32_t i = 0; i < pieces.count(); ++i) {
    const auto control = bezier_piece(points, kCubic, i);
    // Skips the first control point, which the piece before has already written as its last.
    out.insert(out.end(), control.begin() + 1, control.begin() + kCubic + 1);
  }
  return out;
}

std::uint32_t poly_spline_piece_count(std::uint32_t n) {
  if (n < 3) return 0;
  return n <= 4 ? 1 : n - 3;
}

std::uint32_t poly_spline_piece(std::span<const Point> points, std::uint32_t piece,
                                std::span<Point, kSplinePieceRoom> out) {
  // For n >= 5, piece 0 runs from P0 to P2, inner piece i from P(i + 1) to P(i + 2), and the last
  // from P(n - 3) to P(n - 1). Each piece starts on the point where the one before ended, so the
  // polylines meet.
  const auto n = static_cast<std::uint32_t>(points.size());
  Samples s{.out = out};
  if (piece >= poly_spline_piece_count(n)) return 0;
  constexpr int kLast = 16, kBeforeMiddle = 7, kMiddle = 8;
  if (n == 3) {
    add_parabola(s, points, 0, 0, kLast);
  } else if (n == 4) {
    // Each run stops one step short of the next, because the next begins on that same point; a
    // joint is written once, giving 8 + 8 + 9 = 25 samples.
    add_parabola(s, points, 0, 0, kBeforeMiddle);
    add_blend(s, points, 0, kBeforeMiddle);
    add_parabola(s, points, 1, kMiddle, kLast);
  } else if (piece == 0) {
    add_parabola(s, points, 0, 0, kBeforeMiddle);
    add_blend(s, points, 0, kMiddle);
  } else if (piece + 1 < poly_spline_piece_count(n)) {
    add_blend(s, points, piece, kMiddle);
  } else {
    add_blend(s, points, n - 4, kBeforeMiddle);
    add_parabola(s, points, n - 3, kMiddle, kLast);
  }
  static_assert(kMiddleSamples == kMiddle + 1);
  return s.count;
}

std::array<VdcArc, 4> rounded_rect_arcs(double x1, double y1, double x2, double y2, double rx,
                                        double ry) {
  constexpr double kReach = 1000;  // length of the direction vectors; only their angle counts
  // The corners may come in any order and the radii with any sign.
  const double xmin = std::min(x1, x2), xmax = std::max(x1, x2);
  const double ymin = std::min(y1, y2), ymax = std::max(y1, y2);
  const double a = std::fabs(rx), b = std::fabs(ry);
  // In each arc p lies in the start direction and q in the end direction, and each arc ends in the
  // direction where the next starts. For corners (0, 0), (100, 60) and radii 10, the first has
  // centre (90, 50), p (90, 60) and q (100, 50).
  return {{
      {xy(xmax - a, ymax - b), xy(xmax - a, ymax), xy(xmax, ymax - b), {0, kReach}, {kReach, 0}},
      {xy(xmax - a, ymin + b), xy(xmax, ymin + b), xy(xmax - a, ymin), {kReach, 0}, {0, -kReach}},
      {xy(xmin + a, ymin + b), xy(xmin + a, ymin), xy(xmin, ymin + b), {0, -kReach}, {-kReach, 0}},
      {xy(xmin + a, ymax - b), xy(xmin, ymax - b), xy(xmin + a, ymax), {-kReach, 0}, {0, kReach}},
  }};
}

}  // namespace metaink::driver
