// Circles, ellipses and arcs that the layer draws itself, and the flattening of Bezier chains.
//
// The layer prefers cubic Bezier chains to straight lines: an arc becomes one cubic segment, or
// two when it sweeps more than a half turn, sent as a poly-Bezier when the driver draws those
// and flattened here when it does not. `geo_flatten_ellip_arc` turns an arc into straight
// pieces for the callers that need points.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "binding/element_io.h"
#include "emulation/geometry/work.h"

namespace metaink::emulation {
namespace {

// Computes circles, ellipses and arcs from centres, radius ends or three points, and emits them as
// native elements, Bezier chains or polylines. An ArcGeometry carries the centre, two conjugate
// radius ends p and q, and the start and end directions; the turn from p to q gives the drawing
// direction, so swapping them reverses the arc. The three-point functions build such a geometry,
// and the Bezier or the flattening path consumes it. Flattened arcs are left in emu.geometry.arc,
// which the next flattening overwrites, so callers must use the points before then.
constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kQuarter = 1.570796326794896;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr double kBezierDegree = 3;
// Below this a determinant or a collinearity measure counts as zero.
constexpr double kTiny = 1e-5;
// Arc angles (degrees) closer than this give no arc.
constexpr double kAngleTolerance = 1;
// Start and end angles at or below this, in degrees, are raised by a full turn, so that 0 counts
// as 360 when the three-point arc compares its angles.
constexpr double kAngleFloor = 0.0001;
// A centre this far from the origin, and outside the VDC extent, is drawn as straight lines.
constexpr double kFarCentre = 50000;
// Pieces at the least per radian of an arc flattened by the device resolution, so that short
// arcs stay round.
constexpr double kMinPiecesPerRadian = 6;

// Adds one turn at most, so the input must not lie below minus one turn; atan2 results meet this.
// For example, -90 degrees becomes 270.
double into_turn(double a) { return a < 0 ? a + kTurn : a; }

ArcVector vector_of(const Point& from, const Point& to) { return {to.x - from.x, to.y - from.y}; }

// Sends the chain as a poly-Bezier when the driver draws them, else flattens it.
void send_chain(EmulationState& emu, std::int32_t n, const Point* chain) {
  if (emu_must_emulate(emu, geocap::kPolyBezier)) {
    geo_poly_bezier_out(emu, chain, static_cast<std::int32_t>(kBezierDegree), n);
    return;
  }
  // A null result means there are no converted points, and the chain is then not sent.
  const CgiPoint* converted = geo_converted(emu, n, chain);
  if (converted != nullptr)
    C_PolyBezier(&geo_output(emu), n, converted, static_cast<std::int32_t>(kBezierDegree));
}

// The three points of a degenerate arc, drawn as straight lines.
void three_point_line(EmulationState& emu, const Point p[3]) {
  Point line[3] = {p[0], p[1], p[2]};
  geo_polyline_out(emu, 3, line);
}

bool outside_extent(const EmulationState& emu, const Point& z) {
  // The two corners of the extent may be stored in either order, so the bounds are sorted for each
  // axis.
  const double* e = emu.descriptors.vdc_extent;
  const double xmin = std::min(e[0], e[2]), xmax = std::max(e[0], e[2]);
  const double ymin = std::min(e[1], e[3]), ymax = std::max(e[1], e[3]);
  return z.x < xmin || z.x > xmax || z.y < ymin || z.y > ymax;
}

double degrees_in_turn(double y, double x) {
  const double a = std::atan2(y, x) * kDegreesPerRadian;
  return a < 0 ? a + 360 : a;
}

}  // namespace

// The zero vector gives 0. A zero x is replaced by kTiny, so the direction (0, 1) comes out about
// 0.00001 radians short of a quarter turn.
double geo_angle(double y, double x) {
  if (x == 0 && y == 0) return 0;
  return into_turn(std::atan2(y, x == 0 ? x + kTiny : x));
}

// Takes two conjugate radii a and b and finds the semi-axes, with rx the longer, and the angle
// theta of the major axis. For a = (2, 0) and b = (0, 1), p is 4, q is 1 and r is 0, which gives
// rx 2, ry 1 and theta 0.
bool geo_ellipse_axes(double ax, double ay, double bx, double by, double& rx, double& ry,
                      double& theta) {
  // The ellipse Z + a cos t + b sin t has the shape matrix a aT + b bT: its eigenvalues are the
  // squared semi-axes, its first eigenvector the direction of the major axis.
  const double p = ax * ax + bx * bx, q = ay * ay + by * by, r = ax * ay + bx * by;
  const double mean = (p + q) / 2;
  const double spread = std::hypot((p - q) / 2, r);
  const double major = mean + spread, minor = mean - spread;
  // Parallel or zero radii span no area and bring the smaller eigenvalue down to zero. The negated
  // tests also catch NaN. The output arguments are not written on this path, so a caller must not
  // rely on them after false.
  if (!(major > 0) || !(minor > 0) || !std::isfinite(major)) return false;
  rx = std::sqrt(major);
  ry = std::sqrt(minor);
  theta = into_turn(0.5 * std::atan2(2 * r, p - q));
  return rx > 0 && ry > 0;
}

// Approximates one arc of an ellipse whose axes lie along x and y; the caller turns the points by
// theta afterwards. Angles are those of the ellipse's parameter, not directions from the centre.
// The arc is built on a circle of radius rx and its y offsets are scaled by ry / rx, so rx must
// not be zero.
void geo_arc_to_bezier(double a0, double sweep, double rx, double ry, const Point& centre,
                       Point out[4]) {
  const double half = sweep / 2;
  // The handle length, equal to 4/3 rx tan(sweep / 4): for a quarter turn with rx 1 it is about
  // 0.5523. A negative sweep makes h negative, which points the handles the other way. With no
  // sweep the sine is zero, the division is skipped and h stays 0.
  double h = (rx - rx * std::cos(half)) * 4 / 3;
  if (std::sin(half) != 0) h /= std::sin(half);
  const double k = ry / rx;
  const double a1 = a0 + sweep;
  const double zx = centre.x, zy = centre.y;
  out[0].x = zx + rx * std::cos(a0);
  out[0].y = zy + k * rx * std::sin(a0);
  out[1].x = zx + rx * std::cos(a0) + h * std::cos(a0 + kQuarter);
  out[1].y = zy + k * (rx * std::sin(a0) + h * std::sin(a0 + kQuarter));
  out[2].x = zx + rx * std::cos(a1) + h * std::cos(a1 - kQuarter);
  out[2].y = zy + k * (rx * std::sin(a1) + h * std::sin(a1 - kQuarter));
  out[3].x = zx + rx * std::cos(a1);
  out[3].y = zy + k * rx * std::sin(a1);
}

// Both offsets are taken before either coordinate is written, since each new coordinate needs both
// old ones. The points' flags are left alone.
void geo_rotate_points(const Point& centre, Point* points, std::int32_t n, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (std::int32_t i = 0; i < n; ++i) {
    const double dx = points[i].x - centre.x, dy = points[i].y - centre.y;
    points[i].x = centre.x + (dx * c - dy * s);
    points[i].y = centre.y + (dy * c + dx * s);
  }
}

void geo_arc_out(EmulationState& emu, const ArcGeometry& arc, std::uint16_t closure) {
  if (emu.core.bezier_output) {
    geo_arc_to_bezier_chain(emu, arc, closure);
    return;
  }
  // A step of 0 lets the flattening choose the number of pieces from the curve's length.
  const std::int32_t n = geo_flatten_ellip_arc(emu, arc, closure, 0);
  std::vector<Point>& points = emu.geometry.arc;
  if (closure == kClosePie || closure == kCloseChord) {
    geo_closed_polygon_out(emu, n, points.data());
  } else {
    geo_polyline_out(emu, n, points.data());
  }
}

// Draws the arc as one or two cubic segments: it finds the axes, turns the end directions into
// parameter angles, builds the chain unrotated and then rotates it. Radii that are zero or nearly
// parallel draw nothing.
void geo_arc_to_bezier_chain(EmulationState& emu, const ArcGeometry& arc, std::uint16_t closure) {
  double as = into_turn(std::atan2(arc.start.dy, arc.start.dx));
  double ae = into_turn(std::atan2(arc.end.dy, arc.end.dx));
  const Point& z = arc.centre;
  const double ax = arc.p.x - z.x, ay = arc.p.y - z.y;
  const double bx = arc.q.x - z.x, by = arc.q.y - z.y;
  if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return;
  const double alpha = std::atan2(ay, ax) * kDegreesPerRadian;
  const double beta = std::atan2(by, bx) * kDegreesPerRadian;
  // The angle between the radii is rounded to whole degrees, so radii within about half a degree
  // of parallel are rejected too: 180.3 rounds to 180.
  const std::int64_t g = std::lround(std::fabs(alpha - beta));
  if (g % 180 == 0) return;  // parallel diameters span no ellipse
  // The sign of the cross product of a and b tells which way the arc runs from start to end.
  const bool counter_clockwise = by * ax - bx * ay > 0;
  double rx = 0, ry = 0, theta = 0;
  if (!geo_ellipse_axes(ax, ay, bx, by, rx, ry, theta)) return;

  as = into_turn(std::atan2(rx * std::sin(as - theta), ry * std::cos(as - theta)));
  // Directions become parameter angles because an ellipse stretches them: with rx 2 and ry 1, a
  // direction 45 degrees from the major axis has the parameter 63.4 degrees.
  ae = into_turn(std::atan2(rx * std::sin(ae - theta), ry * std::cos(ae - theta)));
  // The sweep gets the sign of the drawing direction. Counter-clockwise from 350 to 10 degrees
  // gives -340 + 360 = 20; clockwise from 10 to 30 gives -(360 - 20) = -340. Equal angles give a
  // full turn in either direction.
  double sweep = ae - as;
  if (counter_clockwise) {
    if (as >= ae) sweep += kTurn;
  } else if (ae >= as) {
    sweep = -(kTurn - sweep);
  }

  // Two cubic segments of four points share their joint, so seven points are enough; the second
  // segment writes the joint again at index 3.
  Point chain[7];
  std::int32_t count = 4;
  // Splitting here keeps each segment to a half turn at most, where the sine in the handle length
  // stays well away from its zero at a full turn.
  if (std::fabs(sweep) > std::numbers::pi) {
    geo_arc_to_bezier(as, sweep / 2, rx, ry, z, chain);
    geo_arc_to_bezier(as + sweep / 2, sweep / 2, rx, ry, z, chain + 3);
    count = 7;
  } else {
    geo_arc_to_bezier(as, sweep, rx, ry, z, chain);
  }
  for (Point& p : chain) p.flag = kEdgeVisible;
  geo_rotate_points(z, chain, count, theta);

  const bool closed = closure == kClosePie || closure == kCloseChord;
  // A pie or chord must be one figure, so the chain and the pie's corner are sent between the
  // begin and end calls, and the route returned here is needed to end it.
  const FigureRoute route = closed ? geo_begin_own_figure(emu) : FigureRoute::kNone;
  send_chain(emu, count, chain);
  // A pie adds its centre to the figure as a line of no length; a chord adds no further point.
  if (closure == kClosePie) {
    Point corner[2] = {z, z};
    geo_polyline_out(emu, 2, corner);
  }
  if (closed) geo_end_own_figure(emu, route);
}

// Flattens a chain of segments of degree d in which neighbours share an end point, so s segments
// take s * d + 1 points. Trailing points that do not complete a segment are dropped when n exceeds
// d: nine points of degree 3 give two segments and use seven.
void geo_poly_bezier_out(EmulationState& emu, const Point* points, std::int32_t d, std::int32_t n) {
  if (n <= 0) return;
  std::vector<Point>& list = emu.geometry.curve;
  // Room for at least d + 1 points, because a chain too short for one segment is padded to that
  // length below.
  if (!geo_fit(emu, list, static_cast<std::size_t>(std::max(n, d + 1)))) return;
  std::copy(points, points + n, list.begin());
  if (d > 0 && d < n) {
    // Segments whose points all equal their first point draw nothing and are dropped.
    std::int32_t kept = 0;
    for (std::int32_t s = 0; s * d + d < n; ++s) {
      const Point* seg = points + s * d;
      const bool degenerate = std::all_of(
          seg + 1, seg + d + 1, [&](const Point& p) { return p.x == seg[0].x && p.y == seg[0].y; });
      if (degenerate) continue;
      // Kept segments move up over the dropped ones. The shared end point still fits, since a
      // dropped segment starts and ends at the same place.
      std::copy(seg, seg + d + 1, list.begin() + kept * d);
      ++kept;
    }
    // If every segment was dropped, n becomes 1 and the single point goes out through the polyline
    // branch.
    if (kept == 0) list[0] = points[0];
    n = kept * d + 1;
  }
  if (d < 2 || d > 5 || n < 2) {
    geo_polyline_out(emu, n, list.data());
  } else if (n <= d) {
    // Repeats the last point to fill one segment: with degree 3, the points a, b, c become a, b,
    // c, c.
    std::fill(list.begin() + n, list.begin() + d + 1, list[static_cast<std::size_t>(n - 1)]);
    geo_flatten_bezier(emu, d, list.data());
  } else {
    for (std::int32_t s = 0; s * d + d < n; ++s) geo_flatten_bezier(emu, d, list.data() + s * d);
  }
}

// Samples one segment evenly in its parameter and sends it as its own polyline. The degree must be
// from 1 to 5, because the binomial table has six places.
void geo_flatten_bezier(EmulationState& emu, std::int32_t d, const Point* control) {
  double length = 0;
  for (std::int32_t i = 0; i < d; ++i)
    length += std::hypot(control[i + 1].x - control[i].x, control[i + 1].y - control[i].y);
  // The control polygon is never shorter than the curve, so its length errs towards more points.
  // The minimum of d + 1 also keeps m - 1, the divisor of the step, above zero.
  const std::int32_t m = std::max(emu_curve_segments(emu, length), d + 1);
  std::vector<Point> line;
  if (!geo_fit(emu, line, static_cast<std::size_t>(m))) return;
  double binomial[6] = {1, 0, 0, 0, 0, 0};
  // Builds a row of Pascal's triangle in place, from right to left so that each sum uses values of
  // the previous row; degree 3 gives 1, 3, 3, 1.
  for (std::int32_t i = 1; i <= d; ++i)
    for (std::int32_t j = i; j > 0; --j) binomial[j] += binomial[j - 1];
  const double dt = 1.0 / (m - 1);
  double t = 0;
  for (std::int32_t j = 0; j < m; ++j, t += dt) {
    double x = 0, y = 0;
    for (std::int32_t i = 0; i <= d; ++i) {
      const double w = binomial[i] * std::pow(t, i) * std::pow(1 - t, d - i);
      x += w * control[i].x;
      y += w * control[i].y;
    }
    line[static_cast<std::size_t>(j)] = {x, y, kEdgeVisible};
  }
  geo_polyline_out(emu, m, line.data());
}

// Draws the arc from the first point through the second to the third on an ellipse that is the
// image of a circle. The map has the columns (e[0], e[3]) and (e[2], e[1]); the centre is found in
// the circle's frame and mapped back. Where no usable arc exists, the points are joined by
// straight lines.
void geo_ellip_arc_3pt_out(EmulationState& emu, const Point input[3], const double e[4]) {
  binding::Context& out = geo_output(emu);
  Point p[3];
  for (int i = 0; i < 3; ++i) {
    // Converting to VDC values and back makes the geometry start from coordinates as the output
    // format can hold them.
    const CgiValue x = geo_vdc(emu, input[i].x), y = geo_vdc(emu, input[i].y);
    p[i] = {binding::vdc_to_double(out, &x), binding::vdc_to_double(out, &y), kEdgeVisible};
  }
  const double det = e[1] * e[0] - e[3] * e[2];
  if (std::fabs(det) < kTiny) return three_point_line(emu, p);
  // Into the circle's frame through the adjugate of the map.
  const auto frame = [&](double dx, double dy) {
    return Point{dx * e[1] - dy * e[2], dy * e[0] - dx * e[3], 0};
  };
  const Point q1 = frame(p[1].x - p[0].x, p[1].y - p[0].y);
  const Point q2 = frame(p[2].x - p[0].x, p[2].y - p[0].y);
  // Twice the cross product of the two offsets, near zero when the points are collinear. For q1 =
  // (1, 1) and q2 = (2, 0), k is 4, f is -2 and g is -4, which puts the centre at (1, 0).
  const double k = 2 * (q2.x * q1.y - q2.y * q1.x);
  if (std::fabs(k) <= kTiny) return three_point_line(emu, p);
  const double f = -(q1.x * q1.x + q1.y * q1.y), g = -(q2.x * q2.x + q2.y * q2.y);
  const double cx = (f * q2.y - g * q1.y) / k, cy = (g * q1.x - f * q2.x) / k;
  // The adjugate leaves the frame scaled by det, so the way back divides by it.
  const Point z = {(e[0] * cx + e[2] * cy) / det + p[0].x, (e[3] * cx + e[1] * cy) / det + p[0].y,
                   kEdgeVisible};

  // In this frame the first point is the origin, so its direction from the centre is simply the
  // negated centre.
  double a0 = degrees_in_turn(-cy, -cx);
  const double a1 = degrees_in_turn(q1.y - cy, q1.x - cx);
  double a2 = degrees_in_turn(q2.y - cy, q2.x - cx);
  if (a0 <= kAngleFloor) a0 += 360;
  if (a2 <= kAngleFloor) a2 += 360;
  if (std::fabs(a0 - a2) < kAngleTolerance) return three_point_line(emu, p);
  // True when the angles fall on the way from the first point through the second to the third,
  // counting round the turn: 200, 100, 20 is exchanged and 20, 100, 200 is not.
  const bool exchange = (a0 > a1 && ((a1 > a2 && a0 > a2) || (a2 > a1 && a2 > a0))) ||
                        (a1 > a0 && a1 > a2 && a2 > a0);
  if ((std::fabs(z.x) >= kFarCentre || std::fabs(z.y) >= kFarCentre) && outside_extent(emu, z))
    return three_point_line(emu, p);

  const Point r0 = frame(p[0].x - z.x, p[0].y - z.y);
  // A negative det makes r negative as well. That turns both radius ends half way round, which
  // changes neither the ellipse nor the direction from p to q.
  const double r = std::hypot(r0.x, r0.y) / det;
  ArcGeometry arc;
  arc.centre = z;
  arc.p = {z.x + r * e[0], z.y + r * e[3], kEdgeVisible};
  arc.q = {z.x + r * e[2], z.y + r * e[1], kEdgeVisible};
  if (exchange) std::swap(arc.p, arc.q);
  if (emu_must_emulate(emu, geocap::kEllipticalArc)) {
    arc.start = vector_of(z, p[0]);
    arc.end = vector_of(z, p[2]);
    geo_arc_out(emu, arc, kCloseOpen);
    return;
  }
  const CgiPoint centre = geo_vdc_point(emu, z);
  // The centre is read back from its VDC form so that the start and end vectors are measured from
  // the centre actually sent.
  const double zx = binding::vdc_to_double(out, &centre.x);
  const double zy = binding::vdc_to_double(out, &centre.y);
  const CgiPoint ends[2] = {geo_vdc_point(emu, arc.p), geo_vdc_point(emu, arc.q)};
  const CgiValue vectors[4] = {geo_vdc(emu, p[0].x - zx), geo_vdc(emu, p[0].y - zy),
                               geo_vdc(emu, p[2].x - zx), geo_vdc(emu, p[2].y - zy)};
  CEllipArc(&out, &centre, ends, vectors);
}

// Writes the arc's points to emu.geometry.arc and returns their count, or 0 when there is no room
// for them. A positive step is the parameter angle per piece, in radians; otherwise the length
// decides.
std::int32_t geo_flatten_ellip_arc(EmulationState& emu, const ArcGeometry& arc,
                                   std::uint16_t closure, double step) {
  const Point& z = arc.centre;
  const double ax = arc.p.x - z.x, ay = arc.p.y - z.y;
  const double bx = arc.q.x - z.x, by = arc.q.y - z.y;
  double big = 0, small = 0, theta = 0;
  if (!geo_ellipse_axes(ax, ay, bx, by, big, small, theta)) {
    // A flat ellipse: its one axis along the longer diameter.
    const bool a_longer = std::hypot(ax, ay) >= std::hypot(bx, by);
    // The longer radius serves as the only axis, and the zero minor axis sends the points through
    // the direct formula further down.
    big = std::hypot(a_longer ? ax : bx, a_longer ? ay : by);
    small = 0;
    theta = a_longer ? vector_angle(ay, ax) : vector_angle(by, bx);
  }
  const double A = big, B = small;
  const auto parametric = [&](const ArcVector& v) {
    const double sigma = vector_angle(v.dy, v.dx) - theta;
    return vector_angle(A * std::sin(sigma), B * std::cos(sigma));
  };
  double ts = parametric(arc.start), te = parametric(arc.end);
  const double d = vector_angle(by, bx) - vector_angle(ay, ax);
  // The second test covers a wrap past the full turn: radii at 350 and 80 degrees differ by -270,
  // which is still a counter-clockwise quarter turn.
  const bool counter_clockwise = (d > 0 && d <= std::numbers::pi) || d < -std::numbers::pi;
  double sweep = 0;
  if (counter_clockwise) {
    if (ts >= te) te += kTurn;
    sweep = te - ts;
  } else {
    if (te >= ts) ts += kTurn;
    // Here the sweep is positive in both directions; the sign of h carries the direction.
    sweep = ts - te;
  }

  double pieces = 0;
  if (step > 0) {
    pieces = binding::round_half_away(sweep / step);
  } else {
    // Sweep times the mean radius estimates the arc's length. A quarter turn gets at least
    // ceil(1.5708 * 6) = 10 pieces, unless the limit below is smaller.
    pieces = std::max<double>(emu_curve_segments(emu, sweep * (A + B) / 2),
                              std::ceil(sweep * kMinPiecesPerRadian));
  }
  const double limit = std::max<double>(emu.geometry.arc_limit, 2);
  const auto n = static_cast<std::int32_t>(std::max(2.0, std::min(pieces, limit)));
  const double h = counter_clockwise ? sweep / n : -sweep / n;

  std::vector<Point>& out = emu.geometry.arc;
  // n pieces need n + 1 points, and a pie adds its centre at both ends.
  if (!geo_fit(emu, out, static_cast<std::size_t>(n) + 3)) return 0;
  std::size_t at = 0;
  if (closure == kClosePie) out[at++] = {z.x, z.y, kEdgeVisible};
  const double ct = std::cos(theta), st = std::sin(theta);
  const auto on_curve = [&](double t) {
    const double u = A * std::cos(t), v = B * std::sin(t);
    return Point{z.x + u * ct - v * st, z.y + u * st + v * ct, kEdgeVisible};
  };
  if (A > 0 && B > 0) {
    // One fixed 2 x 2 map per step: R(theta) [[cos h, -(A/B) sin h], [(B/A) sin h, cos h]]
    // R(-theta), applied to the offset from the centre.
    const double ch = std::cos(h), sh = std::sin(h);
    // The ratios divide by both semi-axes, hence the test for nonzero axes above.
    const double k00 = ch, k01 = -(A / B) * sh, k10 = (B / A) * sh, k11 = ch;
    const double m00 = ct * (k00 * ct + k01 * st) - st * (k10 * ct + k11 * st);
    const double m01 = ct * (-k00 * st + k01 * ct) - st * (-k10 * st + k11 * ct);
    const double m10 = st * (k00 * ct + k01 * st) + ct * (k10 * ct + k11 * st);
    const double m11 = st * (-k00 * st + k01 * ct) + ct * (-k10 * st + k11 * ct);
    const Point first = on_curve(ts);
    double x = first.x - z.x, y = first.y - z.y;
    for (std::int32_t i = 0; i <= n; ++i) {
      out[at++] = {z.x + x, z.y + y, kEdgeVisible};
      // The new x waits in nx because the next line still needs the old one.
      const double nx = m00 * x + m01 * y;
      y = m10 * x + m11 * y;
      x = nx;
    }
  } else {
    for (std::int32_t i = 0; i <= n; ++i) out[at++] = on_curve(ts + i * h);
  }
  if (closure == kClosePie) out[at++] = {z.x, z.y, kEdgeVisible};
  // A chord repeats its first curve point at the end, so the outline closes on itself.
  if (closure == kCloseChord) out[at++] = out[closure == kClosePie ? 1 : 0];
  // Trims the places not used, so that the list's size matches the returned count.
  out.resize(at);
  return static_cast<std::int32_t>(at);
}

// Handles the circular arc through three points, leaving its points in emu.geometry.arc and
// drawing them if asked. Collinear points are returned as they are, whatever the step. A result of
// 0 does not always mean failure, since an arc drawn as a Bezier chain also returns 0.
std::int32_t geo_arc3pt_points(EmulationState& emu, const Point p[3], std::uint16_t closure,
                               bool draw, double step) {
  const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
  const double cx = p[2].x - p[0].x, cy = p[2].y - p[0].y;
  // Four times the cross product of the offsets from the first point; its sign is the direction of
  // the arc. For (0, 0), (1, 1), (2, 0) it is -8, the centre is (1, 0) and the arc runs clockwise.
  const double d = (2 * cy) * (2 * ax) - (2 * ay) * (2 * cx);
  std::int32_t n = 0;
  if (std::fabs(d) <= kTiny) {
    std::vector<Point>& out = emu.geometry.arc;
    if (!geo_fit(emu, out, 3)) return 0;
    std::copy(p, p + 3, out.begin());
    n = 3;
  } else {
    const double a2 = ax * ax + ay * ay, c2 = cx * cx + cy * cy;
    const Point z = {p[0].x + (a2 * 2 * cy - c2 * 2 * ay) / d,
                     p[0].y + (c2 * 2 * ax - a2 * 2 * cx) / d, kEdgeVisible};
    const double r = std::hypot(p[0].x - z.x, p[0].y - z.y);
    ArcGeometry arc;
    arc.centre = z;
    arc.p = {z.x + r, z.y, kEdgeVisible};
    // The second radius goes above or below the centre according to the direction, so that the
    // turn from p to q follows the three points.
    arc.q = {z.x, d > 0 ? z.y + r : z.y - r, kEdgeVisible};
    arc.start = vector_of(z, p[0]);
    arc.end = vector_of(z, p[2]);
    // Only a drawing call may take this path; a caller that wants the points always gets the
    // flattened arc.
    if (emu.core.bezier_output && draw) {
      geo_arc_to_bezier_chain(emu, arc, closure);
      return 0;
    }
    n = geo_flatten_ellip_arc(emu, arc, closure, step);
  }
  if (draw) {
    std::vector<Point>& out = emu.geometry.arc;
    if (closure == kClosePie || closure == kCloseChord) {
      geo_closed_polygon_out(emu, n, out.data());
    } else {
      geo_polyline_out(emu, n, out.data());
    }
  }
  return n;
}

}  // namespace metaink::emulation
