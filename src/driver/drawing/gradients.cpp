#include "driver/drawing/gradients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "base/numeric.h"
#include "driver/drawing/arcs.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr double kPi = std::numbers::pi;

// ---- Colours -------------------------------------------------------------------------------

constexpr std::uint32_t kModelRgb = 1;
constexpr std::uint32_t kModelCmyk = 2;
constexpr std::uint32_t kModelGrey = 16;
constexpr std::size_t kComponents = 24;  // the first component of a colour value
constexpr std::uint16_t kColourValues = 3;

std::uint8_t byte_clamped(double v) {
  return static_cast<std::uint8_t>(std::clamp(saturate<std::int32_t>(v), 0, 255));
}

Rgb colour_value_rgb(const ColourValue& c) {
  std::uint32_t model = 0;
  std::memcpy(&model, c.data(), sizeof model);
  const std::uint8_t* k = c.data() + kComponents;
  switch (model) {
    case kModelRgb:
      return {k[0], k[1], k[2]};
    case kModelCmyk: {
      auto minus = [&](int i) {
        return static_cast<std::uint8_t>(255 - std::min(255, int{k[i]} + int{k[3]}));
      };
      return {minus(0), minus(1), minus(2)};
    }
    case kModelGrey:
      return {k[0], k[0], k[0]};
    default:
      return {0, 0, 0};
  }
}

// ---- Ramps ---------------------------------------------------------------------------------

constexpr std::size_t kTwoColourSteps = 32;
constexpr std::size_t kMirroredSteps = 31;
constexpr std::size_t kMirroredComputed = 16;
constexpr std::uint16_t kTwoColourCircular = 0;
constexpr std::uint16_t kTwoColourSquare = 2;
constexpr std::uint16_t kTwoColourMirrored = 3;
constexpr std::size_t kStepsPerStop = 16;
constexpr std::int32_t kMaxRampSteps = 32767;

// `count` colours from `from` by (to - from) / `divisor` each, truncated.
void append_run(GradientRamp& ramp, Rgb from, Rgb to, std::size_t count, double divisor) {
  const double dr = (static_cast<double>(to.r) - from.r) / divisor,
               dg = (static_cast<double>(to.g) - from.g) / divisor,
               db = (static_cast<double>(to.b) - from.b) / divisor;
  for (std::size_t i = 0; i < count; ++i) {
    const double k = static_cast<double>(i);
    ramp.push_back({byte_clamped(from.r + k * dr), byte_clamped(from.g + k * dg),
                    byte_clamped(from.b + k * db)});
  }
}

double position_at(const MultiStopGradient& g, std::size_t i) {
  double v = 0;
  std::memcpy(&v, &g.positions[i], sizeof v);
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// ---- Geometry ------------------------------------------------------------------------------

struct Area {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // minimum, then maximum
};

// One band: the step whose brush paints it, and one or two closed outlines; with two, the
// alternate rule paints only the ring between them.
struct Band {
  std::size_t step = 0;
  std::vector<Point> points;
};

Point at(double x, double y) { return {.x = x, .y = y, .flag = kPointEdgeVisible}; }

std::vector<Point> box_outline(const Area& b) {
  return {at(b.x0, b.y0), at(b.x1, b.y0), at(b.x1, b.y1), at(b.x0, b.y1), at(b.x0, b.y0)};
}

std::vector<Point> quad(Point a, Point b, Point c, Point d) { return {a, b, c, d, a}; }

void add_band(std::vector<Band>& bands, std::size_t step, std::vector<Point> outline,
              std::span<const Point> inner = {}) {
  outline.insert(outline.end(), inner.begin(), inner.end());
  bands.push_back({step, std::move(outline)});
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
std::vector<Band> linear_bands(std::size_t n, const BandLines& lines, const Area& box) {
  std::vector<Band> bands;
  if (n == 0) return bands;
  if (n == 1) {
    add_band(bands, 0, box_outline(box));
    return bands;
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
    return bands;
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
  return bands;
}

double farthest_corner(DevicePoint c, const Area& b) {
  return std::max({std::hypot(b.x0 - c.x, b.y0 - c.y), std::hypot(b.x1 - c.x, b.y0 - c.y),
                   std::hypot(b.x0 - c.x, b.y1 - c.y), std::hypot(b.x1 - c.x, b.y1 - c.y)});
}

// Rings about the first point, the last colour at the centre and the first outermost.
std::vector<Band> circular_bands(std::size_t n, DevicePoint c, double length, const Area& box) {
  std::vector<Band> bands;
  std::vector<Point> inner;
  const double width = length / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    double r = width * static_cast<double>(j + 1);
    if (j + 1 == n) r = std::max(r, farthest_corner(c, box));
    std::vector<Point> outer = circle_outline(c, r);
    add_band(bands, n - 1 - j, outer, inner);
    inner = std::move(outer);
  }
  return bands;
}

// Squares about the first point, turned towards the second, each a step smaller.
std::vector<Band> square_bands(std::size_t n, DevicePoint c, DevicePoint to, const Area& box) {
  std::vector<Band> bands;
  if (n < 2) {
    add_band(bands, 0, box_outline(box));
    return bands;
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
  return bands;
}

DevicePoint device(const Driver& d, const Point& vdc) {
  DevicePoint out;
  dd_xform_to_device(d.state.transform, std::span(&vdc, 1), std::span(&out, 1));
  return out;
}

std::vector<Band> two_colour_bands(const Driver& d, const TwoColourGradient& g, std::size_t n,
                                   const Area& box) {
  const DevicePoint p1 = device(d, g.first), p2 = device(d, g.second);
  if (n == 0) return {};
  switch (g.style) {
    case kTwoColourCircular:
      return circular_bands(n, p1, std::hypot(p2.x - p1.x, p2.y - p1.y), box);
    case kTwoColourSquare:
      return square_bands(n, p1, p2, box);
    default:  // linear, mirrored, and styles without a geometry of their own
      return linear_bands(n, band_lines(p1, p2, box, kTwoColourSnap), box);
  }
}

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

MultiFrame multi_frame(const Driver& d, const MultiStopGradient& g, const Area& box) {
  MultiFrame f;
  const Corners& window = d.state.picture.device_window;
  f.d = window.second.y > window.first.y ? 1 : -1;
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

std::vector<Band> multi_linear_bands(const MultiStopGradient& g, const MultiFrame& f, std::size_t n,
                                     const Area& box) {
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
  return linear_bands(n, band_lines(p1, p2, box, kMultiStopSnap), box);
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

std::vector<Band> elliptical_bands(const MultiFrame& f, std::size_t n, const Area& box, bool emf) {
  std::vector<Band> bands;
  const Reach rb = reach(f.centre, f.ref_b), ra = reach(f.centre, f.ref_a);
  const double db = std::ceil(rb.distance), da = std::ceil(ra.distance);
  const double count = static_cast<double>(n);
  std::vector<Point> outer = box_outline(box);
  if (emf) add_band(bands, 0, outer);
  for (std::size_t k = 0; k < n; ++k) {
    const double left = 1 - static_cast<double>(k + 1) / count;
    const DevicePoint p = {f.centre.x - db * left * std::cos(rb.angle),
                           f.centre.y - db * left * std::sin(rb.angle)};
    const DevicePoint q = {f.centre.x - da * left * std::cos(ra.angle),
                           f.centre.y - da * left * std::sin(ra.angle)};
    std::vector<Point> next = ellipse_outline(f.centre, p, q);
    if (emf) {
      // Each ellipse over the ones before it, in the colour of the ring that it starts.
      if (k + 1 < n) add_band(bands, k + 1, next);
    } else {
      add_band(bands, k, outer, next);
    }
    outer = std::move(next);
  }
  return bands;
}

std::vector<Band> rectangular_bands(const MultiFrame& f, std::size_t n, const Area& box, bool emf) {
  std::vector<Band> bands;
  if (n < 2) {
    add_band(bands, 0, box_outline(box));
    return bands;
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
  return bands;
}

std::vector<Band> conical_bands(const MultiStopGradient& g, const MultiFrame& f,
                                const GradientRamp& ramp, const Area& box, bool emf) {
  std::vector<Band> bands;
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
  return bands;
}

std::vector<Band> multi_stop_bands(const Driver& d, const MultiStopGradient& g,
                                   const GradientRamp& ramp, const Area& box, bool emf) {
  const std::size_t n = ramp.size();
  if (n == 0) return {};
  const MultiFrame f = multi_frame(d, g, box);
  switch (g.style) {
    case kMultiElliptical:
      return elliptical_bands(f, n, box, emf);
    case kMultiRectangular:
      return rectangular_bands(f, n, box, emf);
    case kMultiConical:
      return conical_bands(g, f, ramp, box, emf);
    default:
      return multi_linear_bands(g, f, n, box);
  }
}

// ---- Records -------------------------------------------------------------------------------

constexpr std::int32_t kEscapeComment = 15;
constexpr std::int32_t kEscapePostScriptIgnore = 38;
constexpr std::int32_t kEscapeBeginPath = 4096;
constexpr std::int32_t kEscapeClipToPath = 4097;
constexpr std::int32_t kEscapeEndPath = 4098;
constexpr std::uint32_t kClipSave = 0, kClipRestore = 1, kClipInclusive = 2;
constexpr std::size_t kEndPathBytes = 48;
constexpr std::int32_t kRop2NotXorPen = 10;
constexpr std::int32_t kRop2CopyPen = 13;
constexpr std::int32_t kFillAlternate = 1, kFillWinding = 2;
constexpr std::int32_t kRegionAnd = 1;
constexpr std::uint32_t kBrushSolid = 0;
constexpr std::size_t kEscapeDataLimit = 65535;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
void put_real(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  put_le(out, bits, sizeof bits);
}

void comment(MetafileOutput* out, std::string_view text) {
  mf_escape(out, kEscapeComment,
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void escape_value(MetafileOutput* out, std::int32_t escape, std::uint64_t value,
                  std::size_t bytes) {
  std::vector<std::uint8_t> data;
  put_le(data, value, bytes);
  mf_escape(out, escape, data);
}

Colour remembered(Driver& d, const Rgb& rgb) {
  dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
  return colour_of_rgb(rgb);
}

std::uint16_t device_coordinate(double v) {
  return static_cast<std::uint16_t>(saturate<std::int32_t>(v + 0.5));
}

// "GINFO": the two points in device units, the two colours, the style.
void write_two_colour_definition(Driver& d, const TwoColourGradient& g) {
  std::vector<std::uint8_t> data;
  put_text(data, "GINFO");
  for (const Point& p : {g.first, g.second}) {
    const DevicePoint at = device(d, p);
    put_le(data, device_coordinate(at.x), 2);
    put_le(data, device_coordinate(at.y), 2);
  }
  for (const ColourValue& c : g.colours) put_le(data, remembered(d, gradient_rgb(d, c)), 4);
  put_le(data, g.style, 2);
  mf_escape(d.context.output.get(), kEscapeComment, data);
}

// "GRADIENT": the multi-stop definition, its 2-byte fields the low 16 bits of each value.
void write_multi_stop_definition(Driver& d, const MultiStopGradient& g) {
  const std::size_t n = g.positions.size();
  std::vector<std::uint8_t> data;
  put_text(data, "GRADIENT");
  put_le(data, g.style, 2);
  put_real(data, g.style_value);
  for (std::uint32_t v : {g.angle, g.edge, g.offset_x, g.offset_y})
    put_le(data, static_cast<std::uint16_t>(v), 2);
  put_le(data, g.offset_kind, 2);
  put_le(data, static_cast<std::uint16_t>(g.description), 2);
  put_le(data, static_cast<std::uint16_t>(n), 2);
  for (std::size_t i = 0; i < n; ++i) put_real(data, position_at(g, i));
  for (const ColourValue& c : g.colours) put_le(data, remembered(d, gradient_rgb(d, c)), 4);
  // A definition that no escape can hold is left out; the bands still follow.
  if (data.size() <= kEscapeDataLimit) mf_escape(d.context.output.get(), kEscapeComment, data);
}

struct Paint {
  std::vector<Band> bands;
  std::vector<Colour> colours;  // of each ramp step
};

// One pass of bands: a null pen, each band in its step's brush, then the level's objects again.
// `definition` marks the first WMF pass, which writes the definition comment first.
void paint_bands(Driver& d, const Paint& paint, bool definition) {
  MetafileOutput* out = d.context.output.get();
  const bool wmf = !is_emf(*out);
  if (definition && wmf) {
    if (d.state.bundles.fill.interior_style == kTwoColourGradient) {
      write_two_colour_definition(d, d.state.extras.two_colour);
    } else {
      write_multi_stop_definition(d, d.state.extras.multi_stop);
    }
  }
  mf_select_object(out, mf_stock_object(out, kStockNullPen));
  if (wmf) comment(out, "Begin Skip");
  const bool winding = current_level(d.context.levels).fill_rule == kFillWinding;
  if (winding) mf_set_polyfillmode(out, kFillAlternate);
  if (wmf) mf_set_rop2(out, kRop2NotXorPen);
  std::uint32_t brush = 0;
  std::size_t brush_step = paint.colours.size();
  for (const Band& band : paint.bands) {
    if (band.step != brush_step) {
      const auto next = static_cast<std::uint32_t>(
          mf_create_brush(out, kBrushSolid, paint.colours[band.step], 0));
      mf_select_object(out, next);
      mf_delete_object(out, brush);
      brush = next;
      brush_step = band.step;
    }
    std::vector<DevicePair> pairs(band.points.size());
    mf_round_points(band.points, pairs);
    mf_polygon(out, pairs);
  }
  if (definition) {
    mf_set_rop2(out, kRop2CopyPen);
  } else if (wmf) {
    dd_apply_draw_mode(d, current_level(d.context.levels).draw_mode);
  }
  reselect_level_objects(d);
  mf_delete_object(out, brush);
  if (winding) mf_set_polyfillmode(out, kFillWinding);
  if (wmf) comment(out, "End Skip");
}

Area bounds_of(std::span<const Point> points) {
  Point b[2];
  point_bounds(points, static_cast<std::int32_t>(points.size()), b);
  return {b[0].x, b[0].y, b[1].x, b[1].y};
}

}  // namespace

Rgb gradient_rgb(const Driver& d, const ColourValue& colour) {
  switch (d.state.picture.colour_selection) {
    case kColourIndexed:
      return d.state.picture.current_table[colour[0]];
    case kColourDirect:
      return {colour[0], colour[1], colour[2]};
    case kColourValues:
      return colour_value_rgb(colour);
    default:
      return {0, 0, 0};
  }
}

GradientRamp two_colour_ramp(const Driver& d, const TwoColourGradient& g) {
  const Rgb from = gradient_rgb(d, g.colours[0]), to = gradient_rgb(d, g.colours[1]);
  GradientRamp ramp;
  if (g.style == kTwoColourMirrored) {
    append_run(ramp, from, to, kMirroredComputed, kMirroredComputed);
    for (std::size_t i = kMirroredComputed - 1; i-- > 0 && ramp.size() < kMirroredSteps;)
      ramp.push_back(ramp[i]);
    return ramp;
  }
  append_run(ramp, from, to, kTwoColourSteps, kTwoColourSteps);
  return ramp;
}

GradientRamp multi_stop_ramp(const Driver& d, const MultiStopGradient& g) {
  GradientRamp ramp;
  const std::size_t n = g.positions.size();
  if (n == 0 || g.colours.size() != n + 1) return ramp;
  const auto given = static_cast<std::int32_t>(g.description);
  const std::size_t steps = given > 0 ? static_cast<std::size_t>(std::min(given, kMaxRampSteps))
                                      : std::min(kStepsPerStop * n, std::size_t{kMaxRampSteps});
  double previous = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double position = position_at(g, k);
    const std::int32_t share =
        round_nearest(static_cast<double>(steps) * (position - (k == 0 ? 0 : previous)));
    previous = position;
    if (share < 1 || (k > 0 && share < 2)) continue;
    const auto count = static_cast<std::size_t>(share);
    const Rgb from = gradient_rgb(d, g.colours[k]), to = gradient_rgb(d, g.colours[k + 1]);
    // One entry is the start colour; otherwise the segment runs onto its end colour.
    append_run(ramp, from, to, count, count == 1 ? 1.0 : static_cast<double>(count - 1));
  }
  if (ramp.size() > steps) ramp.resize(steps);
  return ramp;
}

void dd_gradient_polygons(Driver& d, std::span<const Point> points,
                          std::span<const std::uint32_t> counts) {
  MetafileOutput* out = writable(d.context.output.get());
  if (out == nullptr || points.size() < 2) return;
  const bool emf = is_emf(*out);
  const bool pass_through = d.state.pass_through.eps_mode;
  const bool escapes = !emf && !pass_through;
  // The clip rectangle holds around the whole frame, clip path and bands alike.
  const bool clipped = dd_emit_clip_rect(d);
  const bool saved = emf && dd_push_level(d.context.levels, out, d.state.errors) == 0;
  if (emf) {
    mf_begin_path(out);
  } else if (escapes) {
    escape_value(out, kEscapeClipToPath, kClipSave, 4);
    mf_escape(out, kEscapeBeginPath, {});
  }
  const Area box = bounds_of(points);
  Paint paint;
  const bool two = d.state.bundles.fill.interior_style == kTwoColourGradient;
  const GradientRamp ramp = two ? two_colour_ramp(d, d.state.extras.two_colour)
                                : multi_stop_ramp(d, d.state.extras.multi_stop);
  dd_add_colors(d.context.colours, ramp, d.state.errors);
  for (const Rgb& rgb : ramp) paint.colours.push_back(colour_of_rgb(rgb));
  paint.bands = two ? two_colour_bands(d, d.state.extras.two_colour, ramp.size(), box)
                    : multi_stop_bands(d, d.state.extras.multi_stop, ramp, box, emf);
  if (!emf) {
    if (escapes) escape_value(out, kEscapePostScriptIgnore, 1, 2);
    paint_bands(d, paint, true);
    if (escapes) escape_value(out, kEscapePostScriptIgnore, 0, 2);
    // The shape in white: what the two passes of bands leave coloured.
    comment(out, "Begin Skip");
    select_stock_brush(d, kStockWhiteBrush);
    select_stock_pen(d, kStockNullPen);
    comment(out, "End Skip");
  }
  write_polygon_records(d, points, counts);
  if (emf) {
    mf_end_path(out);
    mf_select_clip_path(out, kRegionAnd);
  } else if (escapes) {
    escape_value(out, kEscapeClipToPath, kClipInclusive, 4);
    mf_escape(out, kEscapeEndPath, std::vector<std::uint8_t>(kEndPathBytes, 0));
  }
  paint_bands(d, paint, false);
  if (saved) dd_pop_level(d.context.levels, out);
  if (escapes) escape_value(out, kEscapeClipToPath, kClipRestore, 4);
  if (clipped) dd_pop_level(d.context.levels, out);
}

}  // namespace metaink::driver
