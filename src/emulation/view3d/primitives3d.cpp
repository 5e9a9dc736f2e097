// The handlers of the 3-D primitives: LINE 3-D, the conics and arcs, NURB 3-D, POLYSPLINE 3-D
// and CAD RAY. Each offers its element to the record-or-process check, then sends it on when
// the driver has both 3-D and the primitive, flattens it to LINE 3-D when the driver has 3-D
// but not the primitive, and otherwise projects it through every drawn view.
#include <algorithm>
#include <cmath>

#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/nurbs.h"
#include "emulation/geometry/work.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// The stride of a point in a record. Handlers that take as many points as the record holds divide
// its length by this, so 70 bytes give two points and the odd 6 bytes are left out.
constexpr std::size_t kPoint3Bytes = 32;
constexpr std::size_t kValueBytes = 8;
// The fixed flattening step of conics drawn as thin outlines and of the extent pass, radians.
constexpr double kFixedStep = 0.2;
// The value of the kind word of CAD RAY that gives a half line from the origin; with another value
// the line runs both ways.
constexpr std::uint16_t kRay = 0;

View3dState& v3d(EmulationState& emu) { return emu.view3d; }

// Reads three consecutive doubles at byte offset `at`. There is no length check in here, so a
// caller first compares the record's size with the end of the vector.
void vector_at(std::span<const std::uint8_t> p, std::size_t at, double out[3]) {
  for (std::size_t i = 0; i < 3; ++i) out[i] = binding::load<double>(&p[at + i * kValueBytes]);
}

bool drawn(EmulationState& emu, std::int32_t i) {
  return v3d_view_drawn(emu, v3d(emu).views[static_cast<std::size_t>(i)]);
}
// The index must lie within the view list; the loops below keep it under the state's view count.
// The reference points into that list and does not outlive a change of its size.
const ViewRecord& view_at(EmulationState& emu, std::int32_t i) {
  return v3d(emu).views[static_cast<std::size_t>(i)];
}

void transform_points(EmulationState& emu, PathPoint* p, std::size_t n) {
  xf_transform_points(emu, p, n, XfPointKind::kPathPoint);
}
// One vector is three doubles, so the count passed is 1 and not 3. The vector kind keeps
// directions apart from positions, which go through transform_points.
void transform_vector(EmulationState& emu, double v[3]) {
  xf_transform_points(emu, v, 1, XfPointKind::kVector3);
}

// Projects n points by one view into the state's 2-D list.
Point* project(EmulationState& emu, const ViewRecord& view, const PathPoint* points,
               std::size_t n) {
  // The result lies in a buffer of the state that the next call fills again, so a caller finishes
  // with it or copies it before it projects anything else. Null means that a buffer could not be
  // made large enough.
  View3dState& v = v3d(emu);
  if (!geo_fit(emu, v.scratch, n) || !geo_fit(emu, v.projected, n)) return nullptr;
  // The projection works on a copy, so the caller's points stay as they are and can be projected
  // again for the next view.
  std::copy(points, points + n, v.scratch.begin());
  v3d_project_points(view, static_cast<std::int32_t>(n), v.scratch.data(), v.projected.data());
  return v.projected.data();
}

// Whether the projected conjugate radii from the centre p[0] to p[1] and p[2] are parallel.
bool parallel_radii(const Point p[3]) {
  // Takes the two radii as lines through p[0] and asks for their crossing. With p[0] at (0,0) and
  // ends at (2,0) and (4,0), both lines are the x axis, no crossing is found and the ellipse
  // counts as seen edge on.
  const Point a[2] = {p[0], p[1]}, b[2] = {p[0], p[2]};
  double x = 0, y = 0;
  return !line_intersect(a, b, x, y);
}

// A curve flattened by `flatten` into the line list, on the common road: through the
// transformation stack (`transform`, for a curve not yet through it) and extrusion.
template <typename Flatten>
void flattened(EmulationState& emu, std::uint32_t flags, Flatten flatten, bool transform) {
  // v3d_put_line takes its points from this shared list and not from an argument. It is emptied
  // before the curve is added, as `flatten` may append, and again afterwards, so that no points
  // stay for the next element.
  std::vector<PathPoint>& line = v3d(emu).line;
  line.clear();
  if (flatten(line) && line.size() >= 2) v3d_put_line(emu, flags, transform);
  line.clear();
}

// The points of a curve flattened in space go to a running figure capture by their x and y.
template <typename Flatten>
bool captured(EmulationState& emu, Flatten flatten) {
  // True means that a capture is running and has dealt with the curve, even when the flattening
  // gave nothing. The caller then stops, because an element inside a figure capture is not drawn
  // by itself.
  if (!emu.core.path_capture) return false;
  std::vector<PathPoint>& f = v3d(emu).flattening;
  f.clear();
  if (flatten(f)) fig_add_path_points(emu, static_cast<std::int32_t>(f.size()), f.data());
  return true;
}

}  // namespace

// The points come straight from the record, so v3d_put_line is told to take them through the
// transformation stack. A capture is tested before the line width, since the figure takes the bare
// points and not a widened outline.
void emu_line3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  std::vector<PathPoint>& line = v3d(emu).line;
  line.clear();
  if (!v3d_read_points(emu, p, 0, p.size() / kPoint3Bytes, line) || line.size() < 2) return;
  if (emu.core.path_capture) {
    fig_add_path_points(emu, static_cast<std::int32_t>(line.size()), line.data());
  } else if (v3d_line_is_wide(emu) && !emu.core.pass_3d) {
    // A driver with 3-D draws the width of its own lines.
    v3d_wide_line(emu, kV3dOpen | kV3dEdgeFlags);
  } else {
    v3d_put_line(emu, kV3dOpen | kV3dEdgeFlags | kV3dWideLines, true);
  }
  line.clear();
}

namespace {

// An ellipse of centre and conjugate points; `mapped` when they are through the transformation
// stack already.
void put_ellipse(EmulationState& emu, const PathPoint in[3], bool mapped) {
  // Builds a flattening function for a given set of three points and a step. It keeps the pointer
  // and not the points, so the array must live until the function has run; here it is used within
  // the same call.
  const auto whole = [&emu](const PathPoint* q, double step) {
    return [&emu, q, step](std::vector<PathPoint>& out) {
      return v3d_circle_points(emu, q[0], q[1], q[2], step, out);
    };
  };
  if (captured(emu, whole(in, 0))) return;
  // A copy, so that `in` stays as it was given. The roads below that flatten `in` leave the
  // transformation to v3d_put_line by passing !mapped; those that use `p` transform it first and
  // pass false. Mixing the two would transform the curve twice or not at all.
  PathPoint p[3] = {in[0], in[1], in[2]};
  const bool native = emu.core.pass_3d && !emu_must_emulate(emu, v3dcap::kEllipses);
  // Extrusion rules out the driver's own ellipse, because the moved copy and the joining edges are
  // made from the flattened outline.
  if (native && !v3d_extruding(emu)) {
    if (!mapped) transform_points(emu, p, 3);
    const CgiPoint3 centre = v3d_vdc3(emu, p[0]);
    const CgiPoint3 ends[2] = {v3d_vdc3(emu, p[1]), v3d_vdc3(emu, p[2])};
    C_Ellip3D(&geo_output(emu), &centre, ends);
    return;
  }
  // A wide line draws the conic as a thin outline; an extruded one is a closed outline with
  // its moved copy and the edges between them.
  if (v3d_line_is_wide(emu)) return flattened(emu, kV3dOpen, whole(in, kFixedStep), !mapped);
  if (v3d_extruding(emu)) return flattened(emu, kV3dClosed, whole(in, kFixedStep), !mapped);
  // From here the curve is neither wide nor extruded, so its three points can be transformed once
  // and then serve each view.
  if (!mapped) transform_points(emu, p, 3);
  if (emu.core.pass_3d) return flattened(emu, kV3dClosed, whole(p, kFixedStep), false);
  // Asks for the plain ellipse, which CEllip needs in the loop below, and not for the 3-D ellipse
  // tested above. Without it the outline is flattened in space and goes the common road.
  if (emu_must_emulate(emu, v3dcap::kEllipse))
    return flattened(emu, kV3dClosed, whole(p, 0), false);
  for (std::int32_t i = 0; i < v3d(emu).count; ++i) {
    if (!drawn(emu, i)) continue;
    const Point* q = project(emu, view_at(emu, i), p, 3);
    if (q == nullptr) return;
    // The driver gets just the projected centre and the two conjugate ends. They describe an
    // ellipse while the radii span a plane; parallel radii would leave it a figure without area.
    if (!parallel_radii(q)) {
      const CgiPoint centre = geo_vdc_point(emu, q[0]);
      const CgiPoint ends[2] = {geo_vdc_point(emu, q[1]), geo_vdc_point(emu, q[2])};
      CEllip(&geo_output(emu), &centre, ends);
      continue;
    }
    // Seen edge on: the flattened outline, a flat polygon.
    std::vector<PathPoint>& f = v3d(emu).flattening;
    if (!v3d_circle_points(emu, p[0], p[1], p[2], 0, f)) return;
    // This projection overwrites the buffer behind `q`, which is no longer needed here. The
    // flattened points lie in another list, `flattening`, so they are not disturbed.
    Point* flat = project(emu, view_at(emu, i), f.data(), f.size());
    if (flat != nullptr) v3d_emit_2d(emu, kV3dPoints, static_cast<std::int32_t>(f.size()), flat);
  }
}

}  // namespace

// For points as a record gives them, not yet through the transformation stack.
void v3d_put_ellipse_entry(EmulationState& emu, const PathPoint in[3]) {
  put_ellipse(emu, in, false);
}

// For points already through the stack, such as the rims of a ruled object, which
// v3d_collect_ellipse transforms as it stores them.
void v3d_put_ellipse(EmulationState& emu, const PathPoint p[3]) { put_ellipse(emu, p, true); }

void emu_ellip3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  if (p.size() < 3 * kPoint3Bytes) return;
  const PathPoint q[3] = {v3d_point_at(p, 0), v3d_point_at(p, kPoint3Bytes),
                          v3d_point_at(p, 2 * kPoint3Bytes)};
  // Inside a collected ruled object the ellipse becomes a rim and is drawn at the object's end.
  // The points are handed over untransformed, since the collector transforms them itself.
  if (v3d_collect_ellipse(emu, q)) return;
  v3d_put_ellipse_entry(emu, q);
}

void emu_circ3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  // The record holds the centre, the radius and the normal: the radius is at byte 32, the normal
  // at 40, and a record shorter than 64 bytes is left out.
  constexpr std::size_t kNormalAt = kPoint3Bytes + kValueBytes;
  if (p.size() < kNormalAt + 3 * kValueBytes) return;
  PathPoint q[3] = {v3d_point_at(p, 0), {}, {}};
  double normal[3];
  vector_at(p, kNormalAt, normal);
  // A zero normal bounds no plane: nothing is drawn.
  if (!v3d_circle_conjugates(q[0], normal, binding::load<double>(&p[kPoint3Bytes]), q + 1)) return;
  // The circle is now a centre with two conjugate points, so it takes the same road as an ellipse.
  v3d_put_ellipse_entry(emu, q);
}

void emu_circ_arc_3pt_3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  if (p.size() < 3 * kPoint3Bytes) return;
  PathPoint q[3] = {v3d_point_at(p, 0), v3d_point_at(p, kPoint3Bytes),
                    v3d_point_at(p, 2 * kPoint3Bytes)};
  // Inside a collected polyline object the three points are stored as vertices with the index of
  // the first, and the arc is flattened at the object's end. This comes before the capture and the
  // drawing, so that the arc is not also drawn alone.
  if (v3d_collect_arc(emu, q)) return;
  const auto arc = [&emu](const PathPoint* at, double step) {
    return [&emu, at, step](std::vector<PathPoint>& out) {
      return v3d_arc3pt_points(emu, at, step, out);
    };
  };
  if (captured(emu, arc(q, 0))) return;
  if (emu.core.pass_3d && !emu_must_emulate(emu, v3dcap::kEllipses) && !v3d_extruding(emu)) {
    transform_points(emu, q, 3);
    const CgiPoint3 list[3] = {v3d_vdc3(emu, q[0]), v3d_vdc3(emu, q[1]), v3d_vdc3(emu, q[2])};
    C_CircArc3Pt3D(&geo_output(emu), list);
    return;
  }
  // The untransformed points are flattened and v3d_put_line transforms the result. Otherwise the
  // three points are transformed first and the arc is flattened afterwards, with the fixed step
  // when the driver has 3-D.
  if (v3d_line_is_wide(emu) || v3d_extruding(emu))
    return flattened(emu, kV3dOpen, arc(q, kFixedStep), true);
  transform_points(emu, q, 3);
  flattened(emu, kV3dOpen, arc(q, emu.core.pass_3d ? kFixedStep : 0), false);
}

void emu_ellip_arc_3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  // Three points fill bytes 0 to 95, then come two vectors of 24 bytes each, so the record needs
  // at least 144 bytes.
  constexpr std::size_t kVectorsAt = 3 * kPoint3Bytes;
  if (p.size() < kVectorsAt + 6 * kValueBytes) return;
  PathPoint q[3] = {v3d_point_at(p, 0), v3d_point_at(p, kPoint3Bytes),
                    v3d_point_at(p, 2 * kPoint3Bytes)};
  double v[2][3];
  vector_at(p, kVectorsAt, v[0]);
  vector_at(p, kVectorsAt + 3 * kValueBytes, v[1]);
  const auto arc = [&emu](const PathPoint* at, const double(*d)[3], double step) {
    return [&emu, at, d, step](std::vector<PathPoint>& out) {
      return v3d_ellip_arc_points(emu, at[0], at[1], at[2], d[0], d[1], step, out);
    };
  };
  if (captured(emu, arc(q, v, 0))) return;
  const bool native = emu.core.pass_3d && !emu_must_emulate(emu, v3dcap::kEllipticalArc3D);
  // A driver that has the 3-D arc draws the width of its own line, so width alone does not force
  // the flattening there. Extrusion does so even for such a driver.
  if ((v3d_line_is_wide(emu) && !native) || v3d_extruding(emu))
    return flattened(emu, kV3dOpen, arc(q, v, kFixedStep), true);
  transform_points(emu, q, 3);
  // The two vectors must follow the points through the stack, or they would no longer fit the
  // transformed ellipse.
  transform_vector(emu, v[0]);
  transform_vector(emu, v[1]);
  if (emu.core.pass_3d) {
    if (!native) return flattened(emu, kV3dOpen, arc(q, v, kFixedStep), false);
    const CgiPoint3 centre = v3d_vdc3(emu, q[0]);
    const CgiPoint3 ends[2] = {v3d_vdc3(emu, q[1]), v3d_vdc3(emu, q[2])};
    CgiValue values[6];
    // The two vectors are laid out one after the other: i = 4 takes v[1][1], the second value of
    // the second vector.
    for (std::size_t i = 0; i < 6; ++i)
      values[i] = binding::real_value(geo_output(emu), v[i / 3][i % 3]);
    C_EllipArc3D(&geo_output(emu), &centre, ends, values);
    return;
  }
  if (emu_must_emulate(emu, v3dcap::kEllipticalArc))
    return flattened(emu, kV3dOpen, arc(q, v, 0), false);
  for (std::int32_t i = 0; i < v3d(emu).count; ++i) {
    if (!drawn(emu, i)) continue;
    const ViewRecord& view = view_at(emu, i);
    const Point* s = project(emu, view, q, 3);
    if (s == nullptr) return;
    // Copied out of the shared projection buffer, which the edge-on road below fills again.
    const Point c[3] = {s[0], s[1], s[2]};
    if (parallel_radii(c)) {
      std::vector<PathPoint>& f = v3d(emu).flattening;
      f.clear();
      if (!v3d_ellip_arc_points(emu, q[0], q[1], q[2], v[0], v[1], 0, f)) return;
      Point* flat = project(emu, view, f.data(), f.size());
      if (flat != nullptr) v3d_emit_2d(emu, kV3dOpen, static_cast<std::int32_t>(f.size()), flat);
      continue;
    }
    // A fresh copy for each view: the view's matrix changes the vectors in place, and the next
    // view must start from the ones that came out of the stack.
    double d[2][3] = {{v[0][0], v[0][1], v[0][2]}, {v[1][0], v[1][1], v[1][2]}};
    v3d_transform_vectors(2, d, view.matrix);
    const CgiPoint centre = geo_vdc_point(emu, c[0]);
    const CgiPoint ends[2] = {geo_vdc_point(emu, c[1]), geo_vdc_point(emu, c[2])};
    // Only x and y of the turned vectors are sent, since the 2-D arc has no depth.
    const CgiValue vectors[4] = {geo_vdc(emu, d[0][0]), geo_vdc(emu, d[0][1]),
                                 geo_vdc(emu, d[1][0]), geo_vdc(emu, d[1][1])};
    CEllipArc(&geo_output(emu), &centre, ends, vectors);
  }
}

namespace {

// The fields of NURB 3-D, checked against the record's length.
struct Nurb3 {
  std::int32_t order = 0, n = 0;
  std::vector<double> knots, weights;
  double t0 = 0, t1 = 0;
};

bool read_nurb(EmulationState& emu, std::span<const std::uint8_t> p, Nurb3& c,
               std::vector<PathPoint>& points) {
  constexpr std::size_t kPointsAt = 8;
  if (p.size() < kPointsAt) return false;
  c.order = binding::load<std::int32_t>(&p[0]);
  c.n = binding::load<std::int32_t>(&p[4]);
  // Checked while the numbers are still signed: a negative count would turn into a huge size in
  // the casts below and spoil the offsets.
  if (c.order < 1 || c.order > kMostSplineOrder || c.n < 1) return false;
  const auto n = static_cast<std::size_t>(c.n), k = static_cast<std::size_t>(c.order);
  // The record is the order and the count, n points, n + order knots, the two parameter limits and
  // n weights. For n = 4 and order 3 the knots start at byte 136, the limits at 192 and the
  // weights at 208, and the record needs 240 bytes.
  const std::size_t knots_at = kPointsAt + n * kPoint3Bytes;
  const std::size_t limits_at = knots_at + (n + k) * kValueBytes;
  const std::size_t weights_at = limits_at + 2 * kValueBytes;
  // The weights come last, so this one test covers the knots, limits and weights read below. On a
  // false return `c` and `points` may be partly filled and are not to be used.
  if (weights_at + n * kValueBytes > p.size()) return false;
  if (!v3d_read_points(emu, p, kPointsAt, n, points) || !geo_fit(emu, c.knots, n + k) ||
      !geo_fit(emu, c.weights, n))
    return false;
  for (std::size_t i = 0; i < n + k; ++i)
    c.knots[i] = binding::load<double>(&p[knots_at + i * kValueBytes]);
  c.t0 = binding::load<double>(&p[limits_at]);
  c.t1 = binding::load<double>(&p[limits_at + kValueBytes]);
  for (std::size_t i = 0; i < n; ++i)
    c.weights[i] = binding::load<double>(&p[weights_at + i * kValueBytes]);
  return true;
}

std::vector<CgiValue> reals(EmulationState& emu, const std::vector<double>& v) {
  std::vector<CgiValue> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = binding::real_value(geo_output(emu), v[i]);
  return out;
}

std::vector<CgiPoint3> vdc3_list(EmulationState& emu, const std::vector<PathPoint>& p) {
  std::vector<CgiPoint3> out(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) out[i] = v3d_vdc3(emu, p[i]);
  return out;
}

}  // namespace

void emu_nurb3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  // The lists of this handler are vectors that grow with the record; a failed allocation is turned
  // into the layer's own memory error here and does not leave the handler as an exception.
  try {
    Nurb3 c;
    std::vector<PathPoint> points;
    if (!read_nurb(emu, e.parameters(), c, points)) return;
    // The control points are transformed and not the finished curve, so that one transformed set
    // serves the driver's own curve, the sampling and each view.
    transform_points(emu, points.data(), points.size());
    if (emu.core.pass_3d && !emu_must_emulate(emu, v3dcap::kNurb)) {
      const auto list = vdc3_list(emu, points);
      const auto knots = reals(emu, c.knots), weights = reals(emu, c.weights);
      C_NURB3D(&geo_output(emu), c.order, c.n, list.data(), knots.data(),
               binding::real_value(geo_output(emu), c.t0),
               binding::real_value(geo_output(emu), c.t1), weights.data());
      return;
    }
    if (emu.core.pass_3d) {
      std::vector<PathPoint>& line = v3d(emu).line;
      // nurbs_sample_curve writes through a bare pointer, so the list is first made as long as the
      // largest number of samples and then cut to the number returned.
      line.resize(kNurbsSamples);
      line.resize(static_cast<std::size_t>(nurbs_sample_curve(
          c.order, c.n, c.knots, c.weights, points.data(), c.t0, c.t1, line.data())));
      if (line.size() >= 2) v3d_put_line(emu, kV3dOpen, false);
      line.clear();
      return;
    }
    std::vector<Point>& curve = v3d(emu).curve;
    for (std::int32_t i = 0; i < v3d(emu).count; ++i) {
      if (!drawn(emu, i)) continue;
      const Point* q = project(emu, view_at(emu, i), points.data(), points.size());
      if (q == nullptr) return;
      // The evaluator gets a copy in the state's curve list, not the projection buffer itself. A
      // result other than 0 ends the element for the remaining views as well.
      curve.assign(q, q + points.size());
      if (nurbs_eval_curve(emu, c.order, c.n, c.knots, c.weights, curve.data(), c.t0, c.t1) != 0)
        return;
    }
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}

void emu_poly_spline3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  std::vector<PathPoint> points;
  if (!v3d_read_points(emu, p, 0, p.size() / kPoint3Bytes, points) || points.empty()) return;
  transform_points(emu, points.data(), points.size());
  const auto n = static_cast<std::int32_t>(points.size());
  if (!emu_must_emulate(emu, v3dcap::kPolySpline) && emu.core.pass_3d) {
    const auto list = vdc3_list(emu, points);
    C_PolySpline3D(&geo_output(emu), n, list.data());
    return;
  }
  std::vector<Point>& curve = v3d(emu).curve;
  if (emu.core.pass_3d) {
    // The blend is linear in each coordinate: x and y are flattened as one plane, z with y 0.
    std::vector<Point> zs(points.size());
    if (!geo_fit(emu, curve, points.size())) return;
    for (std::size_t i = 0; i < points.size(); ++i) {
      curve[i] = {points[i].x, points[i].y, kEdgeVisible};
      zs[i] = {points[i].z, 0, kEdgeVisible};
    }
    std::vector<std::vector<Point>> planes, depths;
    // The callback copies each piece, as the points are needed after the call. The two passes are
    // matched by position, so they must split the spline into the same pieces with the same number
    // of points.
    geo_polyspline_lines(curve.data(), n,
                         [&](std::int32_t k, Point* l) { planes.emplace_back(l, l + k); });
    geo_polyspline_lines(zs.data(), n,
                         [&](std::int32_t k, Point* l) { depths.emplace_back(l, l + k); });
    std::vector<PathPoint>& line = v3d(emu).line;
    for (std::size_t j = 0; j < planes.size(); ++j) {
      line.clear();
      for (std::size_t i = 0; i < planes[j].size(); ++i) {
        // The depth is the x of the second pass, where z was put in place of x.
        const PathPoint q = {planes[j][i].x, planes[j][i].y, depths[j][i].x, kEdgeVisible};
        // A point equal to the one before it in all three coordinates is dropped, so a piece that
        // stays in one place ends with a single point and is not drawn.
        if (line.empty() || q.x != line.back().x || q.y != line.back().y || q.z != line.back().z)
          line.push_back(q);
      }
      if (line.size() >= 2) v3d_put_line(emu, kV3dOpen, false);
    }
    line.clear();
    return;
  }
  for (std::int32_t i = 0; i < v3d(emu).count; ++i) {
    if (!drawn(emu, i)) continue;
    const Point* q = project(emu, view_at(emu, i), points.data(), points.size());
    if (q == nullptr) return;
    curve.assign(q, q + points.size());
    geo_flatten_polyspline(emu, curve.data(), n);
  }
}

namespace {

// The part of the line P + t D inside the box (t from 0 for a ray): false when it misses it.
bool clip_to_box(const double p[3], const double d[3], double lo[3], double hi[3], bool ray,
                 double& t0, double& t1) {
  // Narrows the range of t axis by axis. From (0,0,0) along (1,1,0) in a box from (-2,-1,-1) to
  // (4,3,1), x allows -2 to 4 and y allows -1 to 3: a line gets -1 to 3, a ray 0 to 3.
  t0 = ray ? 0 : -INFINITY;
  t1 = INFINITY;
  for (std::size_t i = 0; i < 3; ++i) {
    // The corners may come in either order and are sorted in the caller's arrays, which is why
    // callers pass copies.
    if (lo[i] > hi[i]) std::swap(lo[i], hi[i]);
    // A line parallel to this pair of sides never crosses them, so it either misses the box or is
    // not limited by this axis; a division would give no usable t.
    if (d[i] == 0) {
      if (p[i] < lo[i] || p[i] > hi[i]) return false;
      continue;
    }
    double a = (lo[i] - p[i]) / d[i], b = (hi[i] - p[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  // A range that no axis has limited is still infinite, as with a zero direction, and counts as a
  // miss.
  return t0 <= t1 && std::isfinite(t0) && std::isfinite(t1);
}

// Where the ray from p along d (2-D, d not zero) leaves the bounds: at the side it runs
// towards, or at the top or bottom when it leaves through them first.
Point ray_end(const Point& p, double dx, double dy, const Point b[2]) {
  const double x0 = std::min(b[0].x, b[1].x), x1 = std::max(b[0].x, b[1].x);
  const double y0 = std::min(b[0].y, b[1].y), y1 = std::max(b[0].y, b[1].y);
  // Upright and level rays are taken first: the slope below divides by dx, and the step back from
  // y to x divides by the slope, which is zero when dy is.
  if (dx == 0) return {p.x, dy > 0 ? y1 : y0, kEdgeVisible};
  if (dy == 0) return {dx > 0 ? x1 : x0, p.y, kEdgeVisible};
  const double m = dy / dx, c = p.y - m * p.x;
  // Tries the side first. From (0,0) along (1,2) in bounds 0 to 10 by 0 to 5, the side x = 10
  // gives y = 20, which is too high, so y becomes 5 and x = 5 / 2 = 2.5.
  double x = dx > 0 ? x1 : x0, y = m * x + c;
  if (y < y0 || y > y1) {
    y = dy > 0 ? y1 : y0;
    x = (y - c) / m;
  }
  return {x, y, kEdgeVisible};
}

// The segment of the ray or line through p along d (2-D, d not zero) within the bounds; a ray
// starts at p wherever p lies.
void ray_in_bounds(const Point& p, double dx, double dy, const Point b[2], bool ray, Point out[2]) {
  if (ray) {
    out[0] = {p.x, p.y, kEdgeVisible};
    out[1] = ray_end(p, dx, dy, b);
    return;
  }
  // The 3-D clipping is used for the plane by adding a z range from -1 to 1 with the line at z =
  // 0, which that axis neither rejects nor limits.
  const double lo[3] = {b[0].x, b[0].y, -1}, hi[3] = {b[1].x, b[1].y, 1};
  const double at[3] = {p.x, p.y, 0}, d[3] = {dx, dy, 0};
  double l[3] = {lo[0], lo[1], lo[2]}, h[3] = {hi[0], hi[1], hi[2]};
  double t0 = 0, t1 = 0;
  // A line that misses the bounds shrinks to p, so both ends of the segment are the same point.
  if (!clip_to_box(at, d, l, h, ray, t0, t1)) t0 = t1 = 0;
  out[0] = {p.x + t0 * dx, p.y + t0 * dy, kEdgeVisible};
  out[1] = {p.x + t1 * dx, p.y + t1 * dy, kEdgeVisible};
}

}  // namespace

void emu_cad_ray(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  constexpr std::size_t kDirectionAt = kPoint3Bytes;
  // The kind word follows the 32 bytes of the origin and the 24 of the direction, at byte 56, so
  // the record needs at least 58 bytes.
  constexpr std::size_t kKindAt = kDirectionAt + 3 * kValueBytes;
  if (p.size() < kKindAt + 2) return;
  PathPoint at = v3d_point_at(p, 0);
  double d[3];
  vector_at(p, kDirectionAt, d);
  const bool ray = binding::load<std::uint16_t>(&p[kKindAt]) == kRay;
  transform_points(emu, &at, 1);
  transform_vector(emu, d);
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A zero direction gives no ray.
  if (!(length > 0) || !std::isfinite(length)) return;
  // With a unit direction, t in the clipping to the extent is a distance from the origin: (3,0,4)
  // has length 5 and becomes (0.6,0,0.8). It comes after the transformation, which may change the
  // length.
  for (double& x : d) x /= length;
  View3dState& v = v3d(emu);
  if (emu.core.pass_3d) {
    if (!emu_must_emulate(emu, v3dcap::kCadRay)) {
      const CgiPoint3 origin = v3d_vdc3(emu, at);
      const CgiValue direction[3] = {binding::real_value(geo_output(emu), d[0]),
                                     binding::real_value(geo_output(emu), d[1]),
                                     binding::real_value(geo_output(emu), d[2])};
      C_CadRay(&geo_output(emu), &origin, direction, ray ? kRay : 1);
      return;
    }
    // To LINE 3-D within the extent that the next view description takes.
    if (v.views.empty()) return;
    const auto& box = v.views[static_cast<std::size_t>(v.count)].extent;
    // Copies, because clip_to_box may swap the corners and the view's own extent must not change.
    double lo[3] = {box[0].x, box[0].y, box[0].z}, hi[3] = {box[1].x, box[1].y, box[1].z};
    const double origin[3] = {at.x, at.y, at.z};
    double t0 = 0, t1 = 0;
    if (!clip_to_box(origin, d, lo, hi, ray, t0, t1)) return;
    v.line = {{at.x + t0 * d[0], at.y + t0 * d[1], at.z + t0 * d[2], kEdgeVisible},
              {at.x + t1 * d[0], at.y + t1 * d[1], at.z + t1 * d[2], kEdgeVisible}};
    // The ends are built from the transformed origin and direction, so they must not pass through
    // the stack again.
    v3d_put_line(emu, kV3dOpen, false);
    v.line.clear();
    return;
  }
  if (!emu_must_emulate(emu, v3dcap::kCadRay)) return;
  for (std::int32_t i = 0; i < v.count; ++i) {
    if (!drawn(emu, i)) continue;
    const ViewRecord& view = view_at(emu, i);
    PathPoint q = at;
    Point projected;
    v3d_project_points(view, 1, &q, &projected);
    double dv[1][3] = {{d[0], d[1], d[2]}};
    // The direction is turned by the matrix alone and not projected as a point. Its x and y need
    // not have unit length, as ray_in_bounds works out its own t from them.
    v3d_transform_vectors(1, dv, view.matrix);
    // Seen end on, the ray is a point.
    if (dv[0][0] == 0 && dv[0][1] == 0) continue;
    Point bounds[2];
    // The view's extent box becomes a rectangle in the projected plane, and the ray or line ends
    // at it.
    v3d_box_bounds(view.extent, bounds, view.matrix);
    Point segment[2];
    ray_in_bounds(projected, dv[0][0], dv[0][1], bounds, ray, segment);
    geo_send_points(emu, element::kPolyline, 2, segment);
  }
}

namespace {
// Ties each element to its handler. The view description and object handlers are defined apart
// from this file, so a new 3-D element needs its row here wherever its handler lies.
constexpr EmuRow kView3dRows[] = {
    {element::kBeginViewDescription, emu_begin_view_description},
    {element::kEndViewDescription, emu_end_view_description},
    {element::kPolyline3D, emu_line3d},
    {element::kEllipse3D, emu_ellip3d},
    {element::kCircle3D, emu_circ3d},
    {element::kCircularArc3Point3D, emu_circ_arc_3pt_3d},
    {element::kEllipticalArc3D, emu_ellip_arc_3d},
    {element::kRationalBSpline3D, emu_nurb3d},
    {element::kPolySpline3D, emu_poly_spline3d},
    {element::kRay, emu_cad_ray},
    {element::kBeginObject3D, emu_begin_object3d},
    {element::kEndObject3D, emu_end_object3d},
    {element::kVertices3D, emu_vertex3d},
    {element::kVertexIndexes, emu_vertex_ind},
    {element::kControlPoints3D, emu_cvpoint3d},
    {element::kWeights, emu_weights},
};
}  // namespace

// The span refers to a constant table of static lifetime, so a caller may keep it.
std::span<const EmuRow> emu_rows_view3d() { return kView3dRows; }

}  // namespace metaink::emulation
