// Rational B-spline curves and polysplines, flattened for drivers that lack them.
#include "emulation/geometry/nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "base/budget.h"
#include "emulation/geometry/output.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {

bool nurbs_valid(std::int32_t order, std::int32_t count, std::span<const double> knots) {
  if (order < 1 || order > kMostSplineOrder || count < order) return false;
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

// The basis functions of `order` at t over every knot interval (Cox and de Boor), for the
// functions that do not vanish there: on return basis[j - first] is N[j] for j from `first` to
// the interval's index, and the result is that index, or -1 when t lies below the first knot.
// Outside [U[p], U[n]] the functions do not sum to 1; the rational sum normalises them.
std::int32_t whole_range_basis(std::int32_t order, std::int32_t count,
                               std::span<const double> knots, double t, std::int32_t& first,
                               std::vector<double>& basis) {
  const auto total = static_cast<std::size_t>(count) + static_cast<std::size_t>(order);
  const double* u = knots.data();
  // The interval i with U[i] <= t < U[i + 1]; a binary search, so it ends for every t.
  const auto i = static_cast<std::int32_t>(std::upper_bound(u, u + total, t) - u) - 1;
  if (i < 0) return -1;
  const auto last = static_cast<std::int32_t>(total) - 1;
  first = std::max(0, i - (order - 1));
  std::fill(basis.begin(), basis.end(), 0.0);
  if (i >= last) return i;  // t is the last knot: every interval is closed on the right
  basis[static_cast<std::size_t>(i - first)] = 1;
  for (std::int32_t d = 2; d <= order; ++d) {
    // Functions of order d exist for j up to total - d - 1.
    const std::int32_t top = std::min(i, last - d);
    for (std::int32_t j = first; j <= top; ++j) {
      const auto at = static_cast<std::size_t>(j - first);
      const double here = basis[at], next = basis[at + 1];
      double v = 0;
      if (here != 0) v += (t - u[j]) * here / (u[j + d - 1] - u[j]);
      if (next != 0) v += (u[j + d] - t) * next / (u[j + d] - u[j + 1]);
      basis[at] = v;
    }
    for (std::int32_t j = std::max(first, top + 1); j <= i; ++j)
      basis[static_cast<std::size_t>(j - first)] = 0;
  }
  return i;
}

// The samples of a curve over points of type P (x and y, and z when P has it): t from t0 to t1
// in equal steps, a value beyond the last knot taken at the last knot, where the curve ends on
// its last control point.
template <typename P>
std::int32_t sample_curve(std::int32_t order, std::int32_t count, std::span<const double> knots,
                          std::span<const double> weights, const P* points, double t0, double t1,
                          P* out) {
  if (!nurbs_valid(order, count, knots) || weights.size() < static_cast<std::size_t>(count))
    return 0;
  if (!std::isfinite(t0) || !std::isfinite(t1) || t1 < t0) return 0;
  const double end = knots[static_cast<std::size_t>(count) + static_cast<std::size_t>(order) - 1];
  // One slot beyond the order: the recursion reads the function after the interval's.
  std::vector<double> basis(static_cast<std::size_t>(order) + 1);
  const double step = (t1 - t0) / (kNurbsSamples - 1);
  std::int32_t kept = 0;
  for (std::int32_t s = 0; s < kNurbsSamples; ++s) {
    const double t = std::min(s == kNurbsSamples - 1 ? t1 : t0 + s * step, end);
    std::int32_t first = 0;
    const std::int32_t i = whole_range_basis(order, count, knots, t, first, basis);
    if (i < 0) continue;
    double sum = 0;
    P at{};
    const auto add = [&](std::int32_t j, double n) {
      const auto index = static_cast<std::size_t>(j);
      const double b = n * weights[index];
      sum += b;
      at.x += b * points[index].x;
      at.y += b * points[index].y;
      if constexpr (requires { at.z; }) at.z += b * points[index].z;
    };
    if (t == end) {
      add(count - 1, 1);
    } else {
      for (std::int32_t j = first; j <= std::min(i, count - 1); ++j)
        add(j, basis[static_cast<std::size_t>(j - first)]);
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

namespace metaink::emulation {
namespace {

using Homogeneous = std::array<double, 4>;  // (w x, w y, w z, w)

// The most points of a refined net (32 bytes each, so 32 MB); a larger one is refused as memory
// the layer cannot have. A net of about a thousand rows and columns draws two hundred curves of
// a thousand points each way, far more than a picture shows.
constexpr std::uint64_t kMostNetPoints = kPiecesOfOneElement;
// Curves of a surface are drawn from every c-th refined row: 4, or 1 for dense nets.
constexpr std::int32_t kDenseLimit = 20;
constexpr std::int32_t kLeastRefinement = 5;

// The place of point (i, j) in a net of `columns` columns.
std::size_t cell(std::int32_t i, std::int32_t columns, std::int32_t j) {
  return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
         static_cast<std::size_t>(j);
}

// Knot refinement of one curve of `count` homogeneous points and degree p: the knots X
// (sorted, inside the range) are merged into U, and `q` receives count + X.size() points.
void refine_curve(std::int32_t p, std::span<const double> u, std::span<const Homogeneous> pw,
                  std::span<const double> x, std::vector<double>& ubar,
                  std::vector<Homogeneous>& q) {
  const auto count = static_cast<std::int32_t>(pw.size());
  const std::int32_t n = count - 1, m = n + p + 1;
  const auto r = static_cast<std::int32_t>(x.size()) - 1;
  const std::int32_t knots = m + r + 2, points = count + r + 1;
  ubar.assign(static_cast<std::size_t>(knots), 0);
  q.assign(static_cast<std::size_t>(points), {});
  const auto at = [](auto& v, std::int32_t i) -> auto& { return v[static_cast<std::size_t>(i)]; };
  const std::int32_t a = nurbs_find_span(count, p, x.front(), u);
  const std::int32_t b = nurbs_find_span(count, p, x.back(), u) + 1;
  for (std::int32_t j = 0; j <= a - p; ++j) at(q, j) = at(pw, j);
  for (std::int32_t j = b - 1; j <= n; ++j) at(q, j + r + 1) = at(pw, j);
  for (std::int32_t j = 0; j <= a; ++j) at(ubar, j) = at(u, j);
  for (std::int32_t j = b + p; j <= m; ++j) at(ubar, j + r + 1) = at(u, j);
  std::int32_t i = b + p - 1, k = b + p + r;
  for (std::int32_t j = r; j >= 0; --j) {
    while (at(x, j) <= at(u, i) && i > a) {
      at(q, k - p - 1) = at(pw, i - p - 1);
      at(ubar, k) = at(u, i);
      --k;
      --i;
    }
    at(q, k - p - 1) = at(q, k - p);
    for (std::int32_t l = 1; l <= p; ++l) {
      const std::int32_t ind = k - p + l;
      double alpha = at(ubar, k + l) - at(x, j);
      if (alpha == 0) {
        at(q, ind - 1) = at(q, ind);
        continue;
      }
      alpha /= at(ubar, k + l) - at(u, i - p + l);
      for (std::size_t c = 0; c < 4; ++c)
        at(q, ind - 1)[c] = alpha * at(q, ind - 1)[c] + (1 - alpha) * at(q, ind)[c];
    }
    at(ubar, k) = at(x, j);
    --k;
  }
}

// A homogeneous net of rows (u) by columns (v), point (i, j) at i x columns + j.
struct Net {
  std::int32_t rows = 0, columns = 0;
  std::vector<Homogeneous> points;
  std::array<std::vector<double>, 2> knots;  // u, then v
  std::array<std::int32_t, 2> degree{};
};

// Inserts the knots X in one direction (0 u, 1 v) of the net.
void refine_net(Net& net, std::int32_t direction, std::span<const double> x) {
  const bool along_u = direction == 0;
  const std::int32_t lines = along_u ? net.columns : net.rows;
  const std::int32_t length = along_u ? net.rows : net.columns;
  const auto grown = length + static_cast<std::int32_t>(x.size());
  std::vector<Homogeneous> result(static_cast<std::size_t>(lines) *
                                  static_cast<std::size_t>(grown));
  std::vector<Homogeneous> curve(static_cast<std::size_t>(length)), refined;
  std::vector<double> ubar;
  const auto index = [&](std::int32_t line, std::int32_t i, std::int32_t columns) {
    return along_u ? cell(i, columns, line) : cell(line, columns, i);
  };
  for (std::int32_t line = 0; line < lines; ++line) {
    for (std::int32_t i = 0; i < length; ++i)
      curve[static_cast<std::size_t>(i)] = net.points[index(line, i, net.columns)];
    refine_curve(net.degree[static_cast<std::size_t>(direction)],
                 net.knots[static_cast<std::size_t>(direction)], curve, x, ubar, refined);
    const std::int32_t columns = along_u ? net.columns : grown;
    for (std::int32_t i = 0; i < grown; ++i)
      result[index(line, i, columns)] = refined[static_cast<std::size_t>(i)];
  }
  net.points.swap(result);
  (along_u ? net.rows : net.columns) = grown;
  net.knots[static_cast<std::size_t>(direction)] = ubar;
}

// The knots of one direction: given, or made (uniform 0, 1, 2 ...; else clamped on [0, 1]).
bool direction_knots(const ExtensionState& x, std::size_t d, std::int32_t n, bool uniform,
                     std::vector<double>& out, bool& generated) {
  const SurfaceDirection& s = x.surface.directions[d];
  const auto k = static_cast<std::int32_t>(s.order);
  if (k < 1 || k > n) return false;
  const std::size_t total = static_cast<std::size_t>(n) + static_cast<std::size_t>(k);
  generated = s.knot_count == 0;
  if (!generated) {
    if (s.knot_count != total || s.first_knot > x.knots.size() ||
        x.knots.size() - s.first_knot < total)
      return false;
    out.assign(x.knots.begin() + static_cast<std::ptrdiff_t>(s.first_knot),
               x.knots.begin() + static_cast<std::ptrdiff_t>(s.first_knot + total));
  } else if (uniform) {
    out.resize(total);
    for (std::size_t i = 0; i < total; ++i) out[i] = static_cast<double>(i);
  } else {
    out.assign(static_cast<std::size_t>(k), 0.0);
    for (std::int32_t j = 1; j <= n - k; ++j) out.push_back(static_cast<double>(j) / (n - k + 1));
    out.resize(total, 1.0);
  }
  return nurbs_valid(k, n, out);
}

void draw_surface(EmulationState& emu) {
  const ExtensionState& x = emu.attributes.extension;
  const SurfaceBlock& s = x.surface;
  const std::vector<PathPoint>& vertices = emu.view3d.object.vertices;
  const std::vector<double>& given = emu.view3d.object.weights;
  const auto nu = static_cast<std::int32_t>(s.nu), nv = static_cast<std::int32_t>(s.nv);
  if (nu < 1 || nv < 1 || s.third != 0) return;
  const std::uint64_t count = std::uint64_t{s.nu} * s.nv;
  if (count != vertices.size() || (!given.empty() && given.size() != count)) return;
  Net net;
  net.rows = nu;
  net.columns = nv;
  const bool uniform[2] = {s.uniform_u != 0, s.uniform_v != 0};
  bool generated[2] = {};
  for (std::size_t d = 0; d < 2; ++d) {
    if (!direction_knots(x, d, d == 0 ? nu : nv, uniform[d], net.knots[d], generated[d])) return;
    net.degree[d] = static_cast<std::int32_t>(s.directions[d].order) - 1;
  }
  net.points.resize(count);
  for (std::int32_t i = 0; i < nu; ++i)
    for (std::int32_t j = 0; j < nv; ++j) {
      const auto at = static_cast<std::size_t>(j) * s.nu + static_cast<std::size_t>(i);
      const PathPoint& p = vertices[at];
      const double w = given.empty() ? 1.0 : given[at];
      net.points[cell(i, nv, j)] = {w * p.x, w * p.y, w * p.z, w};
    }
  // Made uniform knots are clamped first, so that the surface reaches its corners.
  for (std::int32_t d = 0; d < 2; ++d) {
    const auto du = static_cast<std::size_t>(d);
    if (!generated[du] || !uniform[du] || net.degree[du] == 0) continue;
    const std::int32_t p = net.degree[du], n = d == 0 ? nu : nv;
    const std::vector<double> old = net.knots[du];
    std::vector<double> extra(static_cast<std::size_t>(p), old[static_cast<std::size_t>(p)]);
    extra.resize(2 * static_cast<std::size_t>(p), old[static_cast<std::size_t>(n)]);
    refine_net(net, d, extra);
    // The middle of the refined net and knots: the clamped curve.
    const std::size_t total = old.size();
    std::vector<double> clamped(net.knots[du].begin() + p,
                                net.knots[du].begin() + p + static_cast<std::ptrdiff_t>(total));
    Net cut = net;
    (d == 0 ? cut.rows : cut.columns) = n;
    cut.points.assign(static_cast<std::size_t>(cut.rows) * static_cast<std::size_t>(cut.columns),
                      {});
    for (std::int32_t i = 0; i < cut.rows; ++i)
      for (std::int32_t j = 0; j < cut.columns; ++j)
        cut.points[cell(i, cut.columns, j)] =
            net.points[d == 0 ? cell(i + p, net.columns, j) : cell(i, net.columns, j + p)];
    cut.knots[du] = clamped;
    net = std::move(cut);
  }
  const std::int32_t a = std::max(2, x.rulings[1]), b = std::max(2, x.rulings[0]);
  const std::int32_t c = a + nu >= kDenseLimit && b + nv >= kDenseLimit ? 1 : 4;
  const std::int64_t lu = std::int64_t{a - 1 + (uniform[0] ? 1 : 0)} * c;
  const std::int64_t lv = std::int64_t{b - 1 + (uniform[1] ? 1 : 0)} * c;
  std::int64_t m = kLeastRefinement;
  while (m * lu < nu || m * lv < nv) ++m;
  // Each side alone is bounded first, so that their product cannot wrap.
  const auto rows = static_cast<std::uint64_t>(m * lu + 1);
  const auto columns = static_cast<std::uint64_t>(m * lv + 1);
  if (rows > kMostNetPoints || columns > kMostNetPoints || rows * columns > kMostNetPoints) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  const std::int64_t sizes[2] = {m * lu, m * lv};
  for (std::int32_t d = 0; d < 2; ++d) {
    const auto du = static_cast<std::size_t>(d);
    const std::vector<double>& u = net.knots[du];
    const std::int32_t n = d == 0 ? net.rows : net.columns;
    const double start = u[static_cast<std::size_t>(net.degree[du])],
                 end = u[static_cast<std::size_t>(n)];
    const std::int64_t inserted = sizes[du] - n + 1;
    if (inserted < 1) continue;
    const double h = (end - start) / static_cast<double>(inserted + 1);
    std::vector<double> extra(static_cast<std::size_t>(inserted));
    for (std::int64_t j = 0; j < inserted; ++j)
      extra[static_cast<std::size_t>(j)] = start + static_cast<double>(j + 1) * h;
    refine_net(net, d, extra);
  }
  const auto step = static_cast<std::int32_t>(m * c);
  std::vector<PathPoint>& line = emu.view3d.line;
  const auto point = [&net](std::int32_t i, std::int32_t j) {
    const Homogeneous& h = net.points[cell(i, net.columns, j)];
    const double w = h[3] == 0 ? 1 : h[3];
    return PathPoint{h[0] / w, h[1] / w, h[2] / w, kEdgeVisible};
  };
  for (std::int32_t i = 0; i < net.rows; i += step) {
    line.clear();
    for (std::int32_t j = 0; j < net.columns; ++j) line.push_back(point(i, j));
    v3d_put_line(emu, kV3dOpen, true);
  }
  for (std::int32_t j = 0; j < net.columns; j += step) {
    line.clear();
    for (std::int32_t i = 0; i < net.rows; ++i) line.push_back(point(i, j));
    v3d_put_line(emu, kV3dOpen, true);
  }
  line.clear();
}

}  // namespace

void nurbs_draw_surface(EmulationState& emu) {
  try {
    draw_surface(emu);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}

}  // namespace metaink::emulation
