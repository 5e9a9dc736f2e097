#include "driver/drawing/arcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.h"

namespace metaink::driver {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// A semi-axis shorter than this is drawn as kThinSemiAxis, so that the step map stays finite.
constexpr double kSmallSemiAxis = 0.5;
constexpr double kThinSemiAxis = 0.49;
// An axis point this much shorter than the other is rounding noise and gives no direction.
constexpr double kNegligibleAxis = 1e-9;

// Direction of (x, y) in 0..2 pi; the zero vector points along x.
double exact_angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0 ? a + kTwoPi : a;
}

Point visible(double x, double y) { return {.x = x, .y = y, .flag = kPointEdgeVisible}; }

// Parametric angle on the axis frame's ellipse of the point that lies in direction v.
double parameter_of(DevicePoint v, const EllipseAxes& axes) {
  const double psi = exact_angle(v.y, v.x) - axes.angle;
  return exact_angle(axes.a * std::sin(psi), axes.b * std::cos(psi));
}

}  // namespace

EllipseAxes ellipse_axes(DevicePoint p, DevicePoint q) {
  // M is the midpoint of q and p turned by -90 degrees; the circle about M through the centre
  // meets the axes at A and B.
  const double mx = (q.x + p.y) / 2;
  const double my = (q.y - p.x) / 2;
  const double rho = std::hypot(mx, my);
  const double phi = exact_angle(my - q.y, q.x - mx);
  const double ax = mx + rho * std::cos(phi), ay = my - rho * std::sin(phi);
  const double bx = mx - rho * std::cos(phi), by = my + rho * std::sin(phi);
  const double a_length = std::hypot(ax, ay), b_length = std::hypot(bx, by);
  EllipseAxes axes;
  // When p and q are already the axis ends, A falls on the centre and only B has a direction.
  axes.angle = a_length <= kNegligibleAxis * b_length
                   ? std::fmod(exact_angle(by, bx) + kPi / 2, kTwoPi)
                   : exact_angle(ay, ax);
  axes.a = std::hypot(bx - q.x, by - q.y);
  axes.b = std::hypot(ax - q.x, ay - q.y);
  return axes;
}

std::uint32_t dd_flatten_ellipse(const ConicArc& arc, std::uint16_t close_type,
                                 std::span<Point> out) {
  if (out.size() < kArcMinimumCapacity) return 0;
  const DevicePoint c = arc.centre;
  const DevicePoint p = {arc.p.x - c.x, arc.p.y - c.y};
  const DevicePoint q = {arc.q.x - c.x, arc.q.y - c.y};
  EllipseAxes axes = ellipse_axes(p, q);
  if (!(axes.a >= kSmallSemiAxis) && !(axes.b >= kSmallSemiAxis)) {
    for (int i = 0; i < 3; ++i) out[i] = visible(c.x, c.y);
    return 3;
  }
  if (!(axes.a >= kSmallSemiAxis)) axes.a = kThinSemiAxis;
  if (!(axes.b >= kSmallSemiAxis)) axes.b = kThinSemiAxis;
  const double a = axes.a, b = axes.b;

  double t1 = parameter_of(arc.start, axes);
  double t2 = parameter_of(arc.end, axes);
  const double alpha_p = exact_angle(p.y, p.x);
  const double alpha_q = exact_angle(q.y, q.x);
  const bool clockwise = (alpha_q <= alpha_p && alpha_p - alpha_q <= kPi) ||
                         (alpha_q > alpha_p && alpha_q - alpha_p > kPi);
  double sweep;
  if (clockwise) {
    if (t2 >= t1) t1 += kTwoPi;
    sweep = t1 - t2;
  } else {
    if (t1 >= t2) t2 += kTwoPi;
    sweep = t2 - t1;
  }

  // The angle of a chord whose sagitta is the tolerance on a circle of radius a.
  const double inner = a - kArcTolerance;
  const double delta = 2 * exact_angle(std::sqrt(a * a - inner * inner), inner);
  const bool pie = close_type == kClosePie;
  const std::size_t limit = out.size() - (pie ? 3 : 2);
  const std::int32_t rounded = round_nearest(sweep / delta);
  const std::size_t n = std::max<std::size_t>(
      std::min<std::size_t>(rounded < 0 ? 0 : static_cast<std::size_t>(rounded), limit), 2);

  const double step = (clockwise ? -sweep : sweep) / static_cast<double>(n);
  const double ct = std::cos(axes.angle), st = std::sin(axes.angle);
  const double cd = std::cos(step), sd = std::sin(step);
  // Rθ · diag(a, b) · R(step) · diag(1/a, 1/b) · Rθᵀ: one step along the ellipse.
  const double m11 = cd + (a / b - b / a) * sd * st * ct;
  const double m12 = -sd * (b * b * st * st + a * a * ct * ct) / (a * b);
  const double m21 = sd * (a * a * st * st + b * b * ct * ct) / (a * b);
  const double m22 = cd + (b / a - a / b) * sd * st * ct;

  std::size_t at = 0;
  if (pie) out[at++] = visible(c.x, c.y);
  double x = a * std::cos(t1) * ct - b * std::sin(t1) * st;
  double y = b * std::sin(t1) * ct + a * std::cos(t1) * st;
  for (std::size_t i = 0; i <= n; ++i) {
    out[at++] = visible(c.x + x, c.y + y);
    const double next_x = m11 * x + m12 * y;
    y = m21 * x + m22 * y;
    x = next_x;
  }
  if (pie) {
    out[at++] = visible(c.x, c.y);
  } else if (close_type == kCloseChord) {
    out[at] = visible(out[0].x, out[0].y);
    ++at;
  }
  return static_cast<std::uint32_t>(at);
}

ConicArc arc_to_device(const PointTransformState& transform, bool device_coordinates,
                       const Point& centre, const Point& p, const Point& q, DevicePoint start,
                       DevicePoint end) {
  ConicArc arc;
  if (device_coordinates) {
    arc.centre = {centre.x, centre.y};
    arc.p = {p.x, p.y};
    arc.q = {q.x, q.y};
    arc.start = start;
    arc.end = end;
    return arc;
  }
  const Point points[3] = {centre, p, q};
  DevicePoint pairs[3];
  dd_xform_to_device(transform, points, pairs);
  arc.centre = pairs[0];
  arc.p = pairs[1];
  arc.q = pairs[2];
  DevicePoint vectors[2] = {start, end};
  dd_xform_vectors(transform.current, vectors);
  arc.start = vectors[0];
  arc.end = vectors[1];
  return arc;
}

ConicArc circle_arc(const Point& centre, double r, DevicePoint start, DevicePoint end) {
  return {.centre = {centre.x, centre.y},
          .p = {centre.x + std::fabs(r), centre.y},
          .q = {centre.x, centre.y + r},
          .start = start,
          .end = end};
}

std::uint32_t arc_3point_outline(DevicePoint first, DevicePoint middle, DevicePoint last,
                                 double aspect, std::uint16_t close_type, std::span<Point> out) {
  if (out.size() < kArcMinimumCapacity) return 0;
  const double k = aspect;
  const double e2 = (middle.x - first.x) / k, f2 = middle.y - first.y;
  const double e3 = (last.x - first.x) / k, f3 = last.y - first.y;
  const double det = 2 * e2 * 2 * f3 - 2 * e3 * 2 * f2;
  if (!(std::fabs(det) > kCollinearDeterminant)) {
    out[0] = visible(first.x, first.y);
    out[1] = visible(middle.x, middle.y);
    out[2] = visible(last.x, last.y);
    return 3;
  }
  const double s2 = e2 * e2 + f2 * f2, s3 = e3 * e3 + f3 * f3;
  const double cx = first.x + k * (s2 * 2 * f3 - s3 * 2 * f2) / det;
  const double cy = first.y + (s3 * 2 * e2 - s2 * 2 * e3) / det;
  const double r = std::hypot((first.x - cx) / k, first.y - cy);
  const double sigma = det > 0 ? 1 : -1;
  const ConicArc arc = {.centre = {cx, cy},
                        .p = {cx + r * k, cy},
                        .q = {cx, cy + sigma * r},
                        .start = {first.x - cx, first.y - cy},
                        .end = {last.x - cx, last.y - cy}};
  return dd_flatten_ellipse(arc, close_type, out);
}

}  // namespace metaink::driver
