// The drawing road of every 3-D outline: extrusion, the transformation stack, then LINE 3-D to
// a driver that has 3-D, or projection through each drawn view into 2-D output; and the plane
// curves of the 3-D primitives, flattened in space.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "binding/raw.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// The most points one POLYLINE, POLYGON or LINE 3-D carries.
constexpr std::int32_t kChunk = 32767;
constexpr double kTurn = 2 * std::numbers::pi;
constexpr std::size_t kPoint3Bytes = 32;

View3dState& v3d(EmulationState& emu) { return emu.view3d; }

// Appends the copy of the list's points moved by the extrusion vector.
bool extrude(EmulationState& emu, std::vector<PathPoint>& list, const double e[3]) {
  const std::size_t n = list.size();
  if (!geo_fit(emu, list, 2 * n)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const PathPoint& p = list[i];
    list[n + i] = {p.x + e[0], p.y + e[1], p.z + e[2], p.flags};
  }
  return true;
}

void send_pairs(EmulationState& emu, std::int32_t n, const Point* a, const Point* b) {
  for (std::int32_t i = 0; i < n; ++i) {
    Point pair[2] = {a[i], b[i]};
    geo_polyline_emit(emu, 2, pair);
  }
}

// An open outline with hidden edges: the stretches of visible edges, each as a polyline (as
// POLYGON SET it would be closed and filled).
void send_visible(EmulationState& emu, std::int32_t n, Point* p) {
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool visible = i + 1 < n && (p[i].flag == kEdgeVisible || p[i].flag == kEdgeCloseVisible);
    if (visible) continue;
    if (i > start) v3d_emit_2d(emu, kV3dOpen, i - start + 1, p + start);
    start = i + 1;
  }
}

double length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Segments of a turn of `sweep` radians of a curve of radius r: by the step, or by the device;
// at least 2 and at most what the 2-D arcs take, however small a step the file asks for.
std::int32_t segments(const EmulationState& emu, double sweep, double r, double step) {
  const double most = std::max<double>(emu.geometry.arc_limit, 2);
  const double count = step > 0 ? binding::round_half_away(sweep / step)
                                : static_cast<double>(emu_curve_segments(emu, sweep * r));
  if (!(count > 2)) return 2;
  return static_cast<std::int32_t>(std::min(count, most));
}

// Appends Z + a cos t + b sin t for k + 1 values of t from t0 through `sweep`.
bool append_arc(EmulationState& emu, const PathPoint& z, const double a[3], const double b[3],
                double t0, double sweep, std::int32_t k, std::vector<PathPoint>& out) {
  const std::size_t first = out.size();
  if (!geo_fit(emu, out, first + static_cast<std::size_t>(k) + 1)) return false;
  for (std::int32_t i = 0; i <= k; ++i) {
    const double t = t0 + sweep * i / k;
    const double c = std::cos(t), s = std::sin(t);
    out[first + static_cast<std::size_t>(i)] = {z.x + a[0] * c + b[0] * s,
                                                z.y + a[1] * c + b[1] * s,
                                                z.z + a[2] * c + b[2] * s, kEdgeVisible};
  }
  return true;
}

// The parameter t at which Z + a cos t + b sin t points along v (least squares in the plane).
double angle_in(const double a[3], const double b[3], const double v[3]) {
  const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double av = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
  const double bv = b[0] * v[0] + b[1] * v[1] + b[2] * v[2];
  const double det = aa * bb - ab * ab;
  if (!(det > 0)) return 0;
  const double c = (bb * av - ab * bv) / det, s = (aa * bv - ab * av) / det;
  return std::atan2(s, c);
}

// Runs `draw` with a solid interior in the line colour, then puts the interior style and the
// fill colour in effect back on the output.
template <typename Draw>
void line_coloured(EmulationState& emu, Draw draw) {
  const AttributeState& a = emu.attributes;
  binding::Context* out = &geo_output(emu);
  const CgiColour line =
      emu_colr_to_output(emu, bundle_entry(a.line.entries, a.line.colour_selector).colour);
  const CgiColour fill =
      emu_colr_to_output(emu, bundle_entry(a.fill.entries, a.fill.colour_selector).colour);
  CSetFillIntStyle(out, kInteriorSolid);
  CSetFillColr(out, &line);
  // The pieces are solid whatever fill the layer would emulate for the style in effect.
  const std::int32_t style = emu.core.fill_style;
  emu.core.fill_style = kInteriorSolid;
  draw();
  emu.core.fill_style = style;
  CSetFillIntStyle(out, fill_style_entry(a).interior_style);
  CSetFillColr(out, &fill);
}

}  // namespace

PathPoint v3d_point_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint8_t* q = &bytes[at];
  return {binding::load<double>(q), binding::load<double>(q + 8), binding::load<double>(q + 16),
          binding::load<std::uint16_t>(q + 24)};
}

bool v3d_read_points(EmulationState& emu, std::span<const std::uint8_t> bytes, std::size_t at,
                     std::size_t n, std::vector<PathPoint>& out) {
  if (at > bytes.size() || n > (bytes.size() - at) / kPoint3Bytes) return false;
  const std::size_t first = out.size();
  if (!geo_fit(emu, out, first + n)) return false;
  for (std::size_t i = 0; i < n; ++i) out[first + i] = v3d_point_at(bytes, at + i * kPoint3Bytes);
  return true;
}

CgiPoint3 v3d_vdc3(EmulationState& emu, const PathPoint& p) {
  return {geo_vdc(emu, p.x), geo_vdc(emu, p.y), geo_vdc(emu, p.z)};
}

bool v3d_extruding(const EmulationState& emu) {
  return emu.attributes.extension.extrusion_on != 0 && emu_must_emulate(emu, v3dcap::kExtrusion);
}

bool v3d_line_is_wide(const EmulationState& emu) {
  const LineArea& line = emu.attributes.line;
  return bundle_entry(line.entries, line.width_selector).width > 0;
}

void v3d_send_line3d(EmulationState& emu, std::int32_t n, const PathPoint* points) {
  if (n < 2) return;
  std::vector<CgiPoint3>& out = v3d(emu).out3;
  for (std::int32_t start = 0; start + 1 < n; start += kChunk - 1) {
    const std::int32_t count = std::min(kChunk, n - start);
    if (!geo_fit(emu, out, static_cast<std::size_t>(count))) return;
    for (std::int32_t i = 0; i < count; ++i)
      out[static_cast<std::size_t>(i)] = v3d_vdc3(emu, points[start + i]);
    C_Line3D(&geo_output(emu), count, out.data());
  }
}

void v3d_emit_2d(EmulationState& emu, std::uint32_t flags, std::int32_t n, Point* points) {
  if ((flags & kV3dPairs) != 0) {
    for (std::int32_t i = 0; i + 1 < n; i += 2) geo_polyline_emit(emu, 2, points + i);
    return;
  }
  if (n <= 0) return;
  if ((flags & kV3dOpen) == 0) {
    for (std::int32_t start = 0; start < n; start += kChunk)
      fill_polygon_out(emu, std::min(kChunk, n - start), points + start);
    return;
  }
  for (std::int32_t start = 0; start == 0 || start + 1 < n; start += kChunk - 1)
    geo_polyline_emit(emu, std::min(kChunk, n - start), points + start);
}

void v3d_put_views(EmulationState& emu, const PathPoint* points, std::int32_t m, std::int32_t n,
                   std::uint32_t flags) {
  View3dState& v = v3d(emu);
  const bool closing = (flags & (kV3dClosed | kV3dOpen)) == (kV3dClosed | kV3dOpen) && n >= 2;
  // The lists are this call's own: the fill of one view's polygon may replay a pattern tile whose
  // 3-D elements refill the layer's buffers (the caller's list among them) before the next view.
  std::vector<PathPoint> own, scratch;
  std::vector<Point> projected;
  if (m <= 0 || !geo_fit(emu, own, static_cast<std::size_t>(m)) ||
      !geo_fit(emu, scratch, static_cast<std::size_t>(m)) ||
      !geo_fit(emu, projected, static_cast<std::size_t>(m) + 1))
    return;
  std::copy(points, points + m, own.begin());
  for (std::int32_t i = 0; i < v.count && static_cast<std::size_t>(i) < v.views.size(); ++i) {
    const ViewRecord view = v.views[static_cast<std::size_t>(i)];
    if (!v3d_view_drawn(emu, view)) continue;
    std::copy(own.begin(), own.end(), scratch.begin());
    v3d_project_points(view, m, scratch.data(), projected.data());
    Point* p = projected.data();
    // The pieces of a wide line seen face on are filled in the line colour.
    if ((flags & (kV3dWidePiece | kV3dWidePiece2)) != 0 && view.matrix[2][0] == 0 &&
        view.matrix[2][1] == 0) {
      line_coloured(emu, [&] { v3d_emit_2d(emu, flags & ~kV3dOpen, n, p); });
      continue;
    }
    if ((flags & kV3dFlagged) != 0) {
      if ((flags & kV3dOpen) != 0) {
        send_visible(emu, n, p);
      } else {
        fill_polygon_set_out(emu, n, p);
      }
      continue;
    }
    // A closed polyline ends where it began; the point after the list is scratch for it.
    const auto outline = [&](Point* at) {
      if (!closing) return v3d_emit_2d(emu, flags, n, at);
      const Point after = at[n];
      at[n] = at[0];
      v3d_emit_2d(emu, flags, n + 1, at);
      at[n] = after;
    };
    if ((flags & kV3dPoints) != 0) outline(p);
    if ((flags & kV3dCopy) != 0 && m >= 2 * n) outline(p + n);
    if ((flags & kV3dJoins) != 0 && m >= 2 * n) send_pairs(emu, n, p, p + n);
  }
}

void v3d_put_line(EmulationState& emu, std::uint32_t flags, bool transform) {
  std::vector<PathPoint>& line = v3d(emu).line;
  const auto n = static_cast<std::int32_t>(line.size());
  if (n < 1) return;
  flags |= kV3dPoints;
  bool extruded = false;
  if (v3d_extruding(emu)) {
    extruded = extrude(emu, line, emu.attributes.extension.extrusion);
    if (extruded) flags |= kV3dPoints | kV3dCopy | kV3dJoins;
  }
  if (transform) xf_transform_points(emu, line.data(), line.size(), XfPointKind::kPathPoint);
  const auto m = static_cast<std::int32_t>(line.size());
  if (!emu.core.pass_3d) return v3d_put_views(emu, line.data(), m, n, flags);
  // A closed outline repeats its first point, so that its closing edge is drawn.
  const bool closed = (flags & kV3dClosed) != 0;
  const auto send = [&](const PathPoint* at) {
    if (!closed) return v3d_send_line3d(emu, n, at);
    std::vector<PathPoint>& s = v3d(emu).scratch;
    if (!geo_fit(emu, s, static_cast<std::size_t>(n) + 1)) return;
    std::copy(at, at + n, s.begin());
    s[static_cast<std::size_t>(n)] = at[0];
    v3d_send_line3d(emu, n + 1, s.data());
  };
  send(line.data());
  if (!extruded) return;
  send(line.data() + n);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const PathPoint pair[2] = {line[i], line[i + static_cast<std::size_t>(n)]};
    v3d_send_line3d(emu, 2, pair);
  }
}

std::span<const ObjectRun> v3d_check_runs(std::size_t n, std::span<const ObjectRun> runs) {
  std::uint64_t total = 0;
  for (const ObjectRun& run : runs) total += run.points;
  if (n == 0 || total != n) return {};
  return runs;
}

void v3d_put_polyline(EmulationState& emu, std::vector<PathPoint> points, std::uint32_t flags,
                      std::span<const ObjectRun> runs) {
  if (points.size() < 2) return;
  if (emu.core.path_capture) {
    fig_add_path_points(emu, static_cast<std::int32_t>(points.size()), points.data());
    return;
  }
  if (!runs.empty() && (flags & kV3dEdgeFlags) != 0) {
    std::size_t at = 0;
    for (const ObjectRun& run : runs) {
      const std::size_t end = std::min<std::size_t>(points.size(), at + run.points);
      if (run.edge_visible == 0) {
        for (std::size_t i = at; i < end; ++i) points[i].flags = kEdgeInvisible;
        flags |= kV3dFlagged;
      }
      at = end;
    }
    // POLYGON SET ends a closed outline on a closing edge.
    PathPoint& last = points.back();
    if ((flags & (kV3dFlagged | kV3dClosed)) == (kV3dFlagged | kV3dClosed)) {
      if (last.flags == kEdgeInvisible) last.flags = kEdgeCloseInvisible;
      if (last.flags == kEdgeVisible) last.flags = kEdgeCloseVisible;
    }
  }
  // A driver with 3-D draws the width of its own lines.
  const bool wide = runs.empty() ? v3d_line_is_wide(emu)
                                 : std::any_of(runs.begin(), runs.end(), [](const ObjectRun& run) {
                                     return run.line_width > 0;
                                   });
  std::vector<PathPoint>& line = v3d(emu).line;
  line.swap(points);
  if ((flags & kV3dWideLines) != 0 && wide && !emu.core.pass_3d) {
    v3d_wide_line(emu, flags & ~kV3dWideLines, runs);
  } else {
    v3d_put_line(emu, flags, true);
  }
  line.clear();
}

bool v3d_circle_points(EmulationState& emu, const PathPoint& z, const PathPoint& p1,
                       const PathPoint& p2, double step, std::vector<PathPoint>& out) {
  out.clear();
  const double a[3] = {p1.x - z.x, p1.y - z.y, p1.z - z.z};
  const double b[3] = {p2.x - z.x, p2.y - z.y, p2.z - z.z};
  const double r = std::max(length3(a[0], a[1], a[2]), length3(b[0], b[1], b[2]));
  if (!std::isfinite(r)) return false;
  if (!append_arc(emu, z, a, b, 0, kTurn, segments(emu, kTurn, r, step), out)) return false;
  out.back() = out.front();  // exactly closed
  return true;
}

bool v3d_ellip_arc_points(EmulationState& emu, const PathPoint& z, const PathPoint& p1,
                          const PathPoint& p2, const double from[3], const double to[3],
                          double step, std::vector<PathPoint>& out) {
  const double a[3] = {p1.x - z.x, p1.y - z.y, p1.z - z.z};
  const double b[3] = {p2.x - z.x, p2.y - z.y, p2.z - z.z};
  const double r = std::max(length3(a[0], a[1], a[2]), length3(b[0], b[1], b[2]));
  if (!std::isfinite(r)) return false;
  const double t0 = angle_in(a, b, from);
  double sweep = angle_in(a, b, to) - t0;
  while (sweep <= 0) sweep += kTurn;
  return append_arc(emu, z, a, b, t0, sweep, segments(emu, sweep, r, step), out);
}

bool v3d_arc3pt_points(EmulationState& emu, const PathPoint p[3], double step,
                       std::vector<PathPoint>& out) {
  const double u[3] = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
  const double v[3] = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
  const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Collinear points (relative to their spread) bound no circle: the arc is its three points.
  constexpr double kCollinear = 1e-12;
  if (!(ww > kCollinear * uu * vv)) {
    const std::size_t first = out.size();
    if (!geo_fit(emu, out, first + 3)) return false;
    for (std::size_t i = 0; i < 3; ++i) out[first + i] = {p[i].x, p[i].y, p[i].z, kEdgeVisible};
    return true;
  }
  // The centre: A + (|u|^2 (v x w) + |v|^2 (w x u)) / (2 |w|^2).
  const double vxw[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2],
                         v[0] * w[1] - v[1] * w[0]};
  const double wxu[3] = {w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2],
                         w[0] * u[1] - w[1] * u[0]};
  PathPoint centre = p[0];
  double* c[3] = {&centre.x, &centre.y, &centre.z};
  for (std::size_t i = 0; i < 3; ++i) *c[i] += (uu * vxw[i] + vv * wxu[i]) / (2 * ww);
  const double a[3] = {p[0].x - centre.x, p[0].y - centre.y, p[0].z - centre.z};
  const double length = std::sqrt(ww);
  const double n[3] = {w[0] / length, w[1] / length, w[2] / length};
  // b is a turned a quarter about the normal, so that the arc runs from A towards B.
  const double b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2],
                       n[0] * a[1] - n[1] * a[0]};
  const double to[3] = {p[2].x - centre.x, p[2].y - centre.y, p[2].z - centre.z};
  double sweep = angle_in(a, b, to);
  if (sweep <= 0) sweep += kTurn;
  const double r = length3(a[0], a[1], a[2]);
  const std::size_t first = out.size();
  if (!append_arc(emu, centre, a, b, 0, sweep, segments(emu, sweep, r, step), out)) return false;
  out[first] = {p[0].x, p[0].y, p[0].z, kEdgeVisible};
  out.back() = {p[2].x, p[2].y, p[2].z, kEdgeVisible};
  return true;
}

bool v3d_circle_conjugates(const PathPoint& z, const double normal[3], double r, PathPoint out[2]) {
  const double x = normal[0], y = normal[1], zz = normal[2];
  const double ax = std::abs(x), ay = std::abs(y), az = std::abs(zz);
  double u[3];
  if (ax >= ay && ay >= az) {
    u[0] = y, u[1] = -x, u[2] = 0;
  } else if (ax >= az && az >= ay) {
    u[0] = zz, u[1] = 0, u[2] = -x;
  } else if (ay >= ax && ax >= az) {
    u[0] = -y, u[1] = x, u[2] = 0;
  } else if (az >= ax && ax >= ay) {
    u[0] = -zz, u[1] = 0, u[2] = x;
  } else if (ay >= az && az >= ax) {
    u[0] = 0, u[1] = zz, u[2] = -y;
  } else {
    u[0] = 0, u[1] = -zz, u[2] = y;
  }
  const double v[3] = {y * u[2] - zz * u[1], zz * u[0] - x * u[2], x * u[1] - y * u[0]};
  const double lu = length3(u[0], u[1], u[2]), lv = length3(v[0], v[1], v[2]);
  if (!(lu > 0) || !(lv > 0) || !std::isfinite(lu * lv) || !std::isfinite(r)) return false;
  out[0] = {z.x + r * u[0] / lu, z.y + r * u[1] / lu, z.z + r * u[2] / lu, z.flags};
  out[1] = {z.x + r * v[0] / lv, z.y + r * v[1] / lv, z.z + r * v[2] / lv, z.flags};
  return true;
}

}  // namespace metaink::emulation
