#include "driver/drawing/gradient_bands.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/budget.h"
#include "driver/drawing/arcs.h"

namespace metaink::driver {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::uint16_t kTwoColourCircular = 0;
constexpr std::uint16_t kTwoColourSquare = 2;

using Area = GradientArea;

Point at(double x, double y) { return {.x = x, .y = y, .flag = kPointEdgeVisible}; }

std::vector<Point> box_outline(const Area& b) {
  return {at(b.x0, b.y0), at(b.x1, b.y0), at(b.x1, b.y1), at(b.x0, b.y1), at(b.x0, b.y0)};
}

std::vector<Point> quad(Point a, Point b, Point c, Point d) { return {a, b, c, d, a}; }

void add_band(const BandSink& bands, std::size_t step, std::vector<Point> outline,
              std::span<const Point> inner = {}) {
  outline.insert(outline.end(), inner.begin(), inner.end());
  bands(step, outline);
}

// A closed ellipse outline about `centre` with conjugate semi-diameters to p and q (device units).
std::vector<Point> ellipse_outline(DevicePoint centre, DevicePoint p, DevicePoint q) {
  std::vector<Point> out(kArcCapacity);
  out.resize(dd_flatten_ellipse({.centre = centre, .p = p, .q = q}, kCloseChord, out));
  return out;
}

std::vector<Point> circle_outline(DevicePoint centre, double r) {
  return ellipse_outline(centre, {centre.x + r, centre.y}, {centre.x, centre.y + r});
}

// The two band lines of a linear gradient: where each crosses the box's top (y0) and bottom (y1)
// edges, or, for horizontal strips, the y of each.
struct BandLines {
  bool horizontal = false;
  double top[2] = {0, 0};
  double bottom[2] = {0, 0};
  double y[2] = {0, 0};
};

struct LineSnap {
  double tolerance;     // an axis this close to horizontal or vertical snaps
  double strip_extent;  // lines of at most this vertical extent give horizontal strips
  double flat_slope;    // band lines flatter than this count as horizontal
  bool whole_units;     // the crossings are rounded
};
constexpr LineSnap kTwoColourSnap = {16, 4, 0, false};
constexpr LineSnap kMultiStopSnap = {32, 32, 0.015, true};

// The lines through p1 and p2, perpendicular to p1 -> p2.
BandLines band_lines(DevicePoint p1, DevicePoint p2, const Area& box, const LineSnap& snap) {
  BandLines lines;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  const DevicePoint ends[2] = {p1, p2};
  if (std::fabs(dy) <= snap.tolerance) {
    for (int i = 0; i < 2; ++i) lines.top[i] = lines.bottom[i] = ends[i].x;
  } else if (std::fabs(dx) <= snap.tolerance || std::fabs(dx / dy) <= snap.flat_slope) {
    lines.horizontal = true;
  } else {
    for (int i = 0; i < 2; ++i) {
      lines.top[i] = ends[i].x - (box.y0 - ends[i].y) * dy / dx;
      lines.bottom[i] = ends[i].x - (box.y1 - ends[i].y) * dy / dx;
    }
  }
  if (!lines.horizontal && box.y1 - box.y0 <= snap.strip_extent) lines.horizontal = true;
  for (int i = 0; i < 2; ++i) {
    lines.y[i] = ends[i].y;
    if (snap.whole_units) {
      lines.top[i] = std::round(lines.top[i]);
      lines.bottom[i] = std::round(lines.bottom[i]);
      lines.y[i] = std::round(lines.y[i]);
    }
  }
  return lines;
}

// n bands between and beyond the two lines; the box before the first line takes the first
// colour, the box after the last band the last.
void linear_bands(std::size_t n, const BandLines& lines, const Area& box, const BandSink& bands) {
  if (n == 0) return;
  if (n == 1) {
    add_band(bands, 0, box_outline(box));
    return;
  }
  const double count = static_cast<double>(n);
  if (lines.horizontal) {
    const double h = (lines.y[1] - lines.y[0]) / count;
    const bool down = h >= 0;
    const double before = down ? box.y0 : box.y1, after = down ? box.y1 : box.y0;
    auto strip = [&](double ya, double yb) {
      return quad(at(box.x0, ya), at(box.x1, ya), at(box.x1, yb), at(box.x0, yb));
    };
    add_band(bands, 0, strip(before, lines.y[0]));
    for (std::size_t k = 0; k < n; ++k) {
      const double kk = static_cast<double>(k);
      add_band(bands, k, strip(lines.y[0] + kk * h, lines.y[0] + (kk + 1) * h));
    }
    add_band(bands, n - 1, strip(lines.y[0] + count * h, after));
    return;
  }
  const double s = (lines.top[1] - lines.top[0]) / (count - 1);
  const bool right = s >= 0;
  const double low =
      std::min({box.x0, lines.top[0], lines.bottom[0], lines.top[1] + s, lines.bottom[1] + s});
  const double high =
      std::max({box.x1, lines.top[0], lines.bottom[0], lines.top[1] + s, lines.bottom[1] + s});
  const double before = right ? low : high, after = right ? high : low;
  auto band = [&](double ta, double ba, double tb, double bb) {
    return quad(at(ta, box.y0), at(tb, box.y0), at(bb, box.y1), at(ba, box.y1));
  };
  add_band(bands, 0, band(before, before, lines.top[0], lines.bottom[0]));
  for (std::size_t k = 0; k < n; ++k) {
    const double a = static_cast<double>(k) * s, b = static_cast<double>(k + 1) * s;
    add_band(bands, k,
             band(lines.top[0] + a, lines.bottom[0] + a, lines.top[0] + b, lines.bottom[0] + b));
  }
  add_band(bands, n - 1, band(lines.top[0] + count * s, lines.bottom[0] + count * s, after, after));
}

double farthest_corner(DevicePoint c, const Area& b) {
  return std::max({std::hypot(b.x0 - c.x, b.y0 - c.y), std::hypot(b.x1 - c.x, b.y0 - c.y),
                   std::hypot(b.x0 - c.x, b.y1 - c.y), std::hypot(b.x1 - c.x, b.y1 - c.y)});
}

// Rings about the first point, the last colour at the centre and the first outermost.
void circular_bands(std::size_t n, DevicePoint c, double length, const Area& box,
                    const BandSink& bands) {
  std::vector<Point> inner;
  const double width = length / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    double r = width * static_cast<double>(j + 1);
    if (j + 1 == n) r = std::max(r, farthest_corner(c, box));
    std::vector<Point> outer = circle_outline(c, r);
    add_band(bands, n - 1 - j, outer, inner);
    inner = std::move(outer);
  }
}

// Squares about the first point, turned towards the second, each a step smaller.
void square_bands(std::size_t n, DevicePoint c, DevicePoint to, const Area& box,
                  const BandSink& bands) {
  if (n < 2) {
    add_band(bands, 0, box_outline(box));
    return;
  }
  const double dx = std::fabs(to.x - c.x), dy = std::fabs(to.y - c.y);
  const double length = std::hypot(dx, dy);
  const double turn = (dx == 0 ? kPi / 2 : std::atan(dy / dx)) + kPi / 4;
  auto square = [&](double h) {
    Point corner[4];
    for (int m = 0; m < 4; ++m) {
      const double a = turn + m * kPi / 2;
      corner[m] = at(c.x + h * std::cos(a), c.y + h * std::sin(a));
    }
    return quad(corner[0], corner[1], corner[2], corner[3]);
  };
  std::vector<Point> outer = box_outline(box);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    std::vector<Point> next =
        square(length - static_cast<double>(k) * length / static_cast<double>(n));
    add_band(bands, k, outer, next);
    outer = std::move(next);
  }
  add_band(bands, n - 2, outer);
}

}  // namespace

void two_colour_bands(const TwoColourGradient& g, DevicePoint p1, DevicePoint p2, std::size_t n,
                      const GradientArea& box, const BandSink& bands) {
  if (n == 0) return;
  switch (g.style) {
    case kTwoColourCircular:
      circular_bands(n, p1, std::hypot(p2.x - p1.x, p2.y - p1.y), box, bands);
      return;
    case kTwoColourSquare:
      square_bands(n, p1, p2, box, bands);
      return;
    default:  // linear, mirrored, and styles without a geometry of their own
      linear_bands(n, band_lines(p1, p2, box, kTwoColourSnap), box, bands);
      return;
  }
}

namespace {

constexpr std::uint32_t kMultiElliptical = 2;
constexpr std::uint32_t kMultiRectangular = 3;
constexpr std::uint32_t kMultiConical = 4;
constexpr std::int32_t kTurnTenths = 3600;
constexpr double kRadiansPerTenth = kPi / 1800;
constexpr std::int32_t kQuarterTenths = 900;
constexpr std::int32_t kEighthTenths = 450;
constexpr double kConicalRay = 1000;

std::int32_t tenths_in_turn(std::int64_t tenths) {
  return static_cast<std::int32_t>(((tenths % kTurnTenths) + kTurnTenths) % kTurnTenths);
}

struct MultiFrame {
  double c = 1, s = 0;       // direction of the gradient
  double d = 1;              // 1 when device y grows from the device window's first corner
  double yA = 0, yB = 0;     // the box's y edges in that order
  std::int32_t a = 0;        // the turned angle, tenths in 0..3600
  DevicePoint centre;        // O
  DevicePoint ref_a, ref_b;  // the reference points A and B
};

MultiFrame multi_frame(const MultiStopGradient& g, const Area& box, double direction) {
  MultiFrame f;
  f.d = direction;
  const bool half = g.style == kMultiElliptical || g.style == kMultiConical;
  f.a = tenths_in_turn(std::int64_t{static_cast<std::int32_t>(g.angle)} + kQuarterTenths +
                       (half ? kEighthTenths : 0));
  const double theta = f.a * kRadiansPerTenth;
  f.c = std::cos(theta);
  f.s = std::sin(theta);
  f.yA = f.d > 0 ? box.y0 : box.y1;
  f.yB = f.d > 0 ? box.y1 : box.y0;
  const double hw = (box.x1 - box.x0) / 2, hh = (f.yB - f.yA) / 2;
  const double ox = (static_cast<std::int32_t>(g.offset_x) - 50) / 25.0 * hw;
  const double oy = (static_cast<std::int32_t>(g.offset_y) - 50) / 25.0;
  f.centre = {box.x0 + hw + ox, f.yA + hh - oy * hh};
  const double rx = std::fabs(ox) + hw, ry = std::fabs(oy * hh) * f.d + hh;
  const double edge = static_cast<std::int32_t>(g.edge);
  double u, w;
  if (g.style == kMultiRectangular) {
    const double r = std::max(rx, std::fabs(ry));
    u = w = r - edge * r / 50;
  } else {
    u = ry - edge * ry / 50;
    w = rx - edge * rx / 50;
  }
  const double value = g.style_value == 0 || !std::isfinite(g.style_value) ? 1 : g.style_value;
  const double c = f.c, s = f.s, dd = f.d;
  f.ref_a = {f.centre.x - c * u + s * w * dd, f.centre.y + s * u * dd + c * w};
  f.ref_b = {f.centre.x + (s * u * dd + c * w) / value, f.centre.y + c * u - s * w * dd};
  return f;
}

void multi_linear_bands(const MultiStopGradient& g, const MultiFrame& f, std::size_t n,
                        const Area& box, const BandSink& bands) {
  const double edge = static_cast<std::int32_t>(g.edge) / 100.0;
  const double ex = edge * (box.x1 - box.x0), ey = edge * (f.yB - f.yA);
  const double low = f.yA + ey, high = f.yB - ey;
  const bool up = f.d > 0;
  DevicePoint corner;
  if (f.a >= 900 && f.a < 1800) {
    corner = {box.x0 + ex, up ? high : low};
  } else if (f.a >= 1800 && f.a < 2700) {
    corner = {box.x0 + ex, up ? low : high};
  } else if (f.a >= 2700) {
    corner = {box.x1 - ex, up ? low : high};
  } else {
    corner = {box.x1 - ex, up ? high : low};
  }
  const DevicePoint m = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  const double t = (corner.x - m.x) * f.c + (corner.y - m.y) * f.s;
  const DevicePoint p1 = {m.x - t * f.c, m.y - t * f.s * f.d};
  const DevicePoint p2 = {m.x + t * f.c, m.y + t * f.s * f.d};
  linear_bands(n, band_lines(p1, p2, box, kMultiStopSnap), box, bands);
}

// The direction from the centre towards a reference point: angle and distance.
struct Reach {
  double angle = 0;
  double distance = 0;
};
Reach reach(DevicePoint o, DevicePoint p) {
  return {o.x == p.x ? kPi / 2 : std::atan((o.y - p.y) / (o.x - p.x)),
          std::hypot(o.x - p.x, o.y - p.y)};
}

// The points that the bands of one gradient fill may write in all. The ramp's steps come from
// the filter's values, and each elliptical band is a whole flattened outline, so a gradient
// whose bands would write more is drawn in fewer, wider bands instead.
constexpr std::size_t kBandPointBudget = kPiecesOfOneElement;

// How many of `n` bands whose outlines hold up to `points` points each stay within the budget:
// n unless the gradient is huge, and never fewer than two.
std::size_t bands_in_budget(std::size_t n, std::size_t points) {
  return std::min(n, std::max<std::size_t>(2, kBandPointBudget / std::max<std::size_t>(points, 1)));
}

// The ramp step of band j of `drawn` bands spread over a ramp of n steps: the first and the last
// steps stay, those between are taken evenly.
std::size_t spread_step(std::size_t j, std::size_t drawn, std::size_t n) {
  if (drawn == n || drawn < 2) return j;
  return static_cast<std::size_t>(std::llround(static_cast<double>(j) * static_cast<double>(n - 1) /
                                               static_cast<double>(drawn - 1)));
}

void elliptical_bands(const MultiFrame& f, std::size_t steps, const Area& box, bool emf,
                      const BandSink& sink) {
  const Reach rb = reach(f.centre, f.ref_b), ra = reach(f.centre, f.ref_a);
  const double db = std::ceil(rb.distance), da = std::ceil(ra.distance);
  auto ellipse = [&](double left) {
    const DevicePoint p = {f.centre.x - db * left * std::cos(rb.angle),
                           f.centre.y - db * left * std::sin(rb.angle)};
    const DevicePoint q = {f.centre.x - da * left * std::cos(ra.angle),
                           f.centre.y - da * left * std::sin(ra.angle)};
    return ellipse_outline(f.centre, p, q);
  };
  // The full-size ellipse holds the most points that any band's outline can. A WMF band is two
  // outlines, and the fill paints its bands twice.
  const std::size_t per_band = emf ? 1 : 4;
  std::size_t n = steps;
  if (steps * kArcCapacity * per_band > kBandPointBudget)
    n = bands_in_budget(steps, ellipse(1).size() * per_band);
  const BandSink bands = [&](std::size_t band, std::span<const Point> points) {
    sink(spread_step(band, n, steps), points);
  };
  const double count = static_cast<double>(n);
  std::vector<Point> outer = box_outline(box);
  if (emf) add_band(bands, 0, outer);
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<Point> next = ellipse(1 - static_cast<double>(k + 1) / count);
    if (emf) {
      // Each ellipse over the ones before it, in the colour of the ring that it starts.
      if (k + 1 < n) add_band(bands, k + 1, next);
    } else {
      add_band(bands, k, outer, next);
    }
    outer = std::move(next);
  }
}

void rectangular_bands(const MultiFrame& f, std::size_t n, const Area& box, bool emf,
                       const BandSink& bands) {
  if (n < 2) {
    add_band(bands, 0, box_outline(box));
    return;
  }
  const Reach rb = reach(f.centre, f.ref_b), ra = reach(f.centre, f.ref_a);
  const double step = ra.distance / static_cast<double>(n);
  auto corners = [&](double db, double da) {
    const double bx = db * std::cos(rb.angle), by = -db * std::sin(rb.angle);
    const double ax = da * std::cos(ra.angle), ay = -da * std::sin(ra.angle);
    const DevicePoint o = f.centre;
    return quad(at(o.x + bx, o.y + by), at(o.x + ax, o.y + ay), at(o.x - bx, o.y - by),
                at(o.x - ax, o.y - ay));
  };
  std::vector<Point> outer = box_outline(box);
  if (emf) add_band(bands, 0, outer);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double less = static_cast<double>(k) * step;
    std::vector<Point> next = corners(rb.distance - less, ra.distance - less);
    if (emf) {
      add_band(bands, k + 1, next);
    } else {
      add_band(bands, k, outer, next);
    }
    outer = std::move(next);
  }
  if (!emf) add_band(bands, n - 1, outer);
}

void conical_bands(const MultiStopGradient& g, const MultiFrame& f, const GradientRamp& ramp,
                   const Area& box, bool emf, const BandSink& bands) {
  const std::size_t n = ramp.size();
  DevicePoint p = f.ref_a, q = f.ref_b;
  const DevicePoint o = f.centre;
  // The slices turn from each ray to the next towards growing device angles.
  if ((p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x) < 0) std::swap(p, q);
  if (emf) {
    add_band(bands, 0, box_outline(box));
  } else {
    add_band(bands, 0, box_outline(box), ellipse_outline(o, p, q));
  }
  const double slice = 2 * kPi / static_cast<double>(n);
  double angle = tenths_in_turn(std::int64_t{static_cast<std::int32_t>(g.angle)} - kQuarterTenths) *
                 kRadiansPerTenth;
  std::vector<Point> pie(kArcCapacity);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t first = k;
    double turn = slice;
    while (k + 2 < n && ramp[k + 1] == ramp[first]) {
      ++k;
      turn += slice;
    }
    const double from = angle;
    angle -= turn;
    if (angle < 0) angle += 2 * kPi;
    const DevicePoint start = {kConicalRay * std::cos(from), -kConicalRay * std::sin(from)};
    const DevicePoint end = {kConicalRay * std::cos(angle), -kConicalRay * std::sin(angle)};
    pie.resize(kArcCapacity);
    pie.resize(dd_flatten_ellipse({.centre = o, .p = p, .q = q, .start = start, .end = end},
                                  kClosePie, pie));
    add_band(bands, first, pie);
  }
}

}  // namespace

void multi_stop_bands(const MultiStopGradient& g, const GradientRamp& ramp, const GradientArea& box,
                      double direction, bool emf, const BandSink& bands) {
  const std::size_t n = ramp.size();
  if (n == 0) return;
  const MultiFrame f = multi_frame(g, box, direction);
  switch (g.style) {
    case kMultiElliptical:
      elliptical_bands(f, n, box, emf, bands);
      return;
    case kMultiRectangular:
      rectangular_bands(f, n, box, emf, bands);
      return;
    case kMultiConical:
      conical_bands(g, f, ramp, box, emf, bands);
      return;
    default:
      multi_linear_bands(g, f, n, box, bands);
      return;
  }
}

}  // namespace metaink::driver
