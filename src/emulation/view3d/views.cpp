// View descriptions kept by the layer, and the projection through them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "binding/raw.h"
#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// Keeps the view descriptions in a list and projects points through them. BEGIN writes an id and
// kind into the record at `count`, the view elements fill in that same record, and END works out
// whether its matrix is usable and, for a drawing view, commits it by raising `count`. A committed
// view is drawn only while the status kept under its id in the attributes is 1, so drawing depends
// on both stores. The transforms at the end work in place on the caller's points.
constexpr std::uint16_t kDrawingView = 1;
constexpr std::uint16_t kViewOn = 1;
// Views are allocated ten records at a time.
constexpr std::size_t kViewGrowth = 10;
constexpr std::size_t kPoint3Bytes = 32;
constexpr std::size_t kVectorBytes = 24;
constexpr std::size_t kMatrixValues = 16;

View3dState& views_of(EmulationState& emu) { return emu.view3d; }

// No bounds check here: callers compare the parameter size with the last byte they need before
// reading.
double f64_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return binding::load<double>(&bytes[at]);
}

std::array<double, 3> vector_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {f64_at(bytes, at), f64_at(bytes, at + 8), f64_at(bytes, at + 16)};
}

// The head of the two delimiters: a picture open and its body not begun, and not recorded.
// Then either the layer keeps the views (true), or a driver that has views gets the delimiter
// as `send` writes it, so that the view elements between arrive inside their description.
template <typename Send>
bool view_head(EmulationState& emu, const EmuElement& e, Send send) {
  if (emu.core.mode != kModePicture) return false;
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return false;
  if (emu_must_emulate(emu, v3dcap::kViews)) return true;
  send(geo_output(emu));
  return false;
}

// Makes sure the record at `count` exists; false when memory runs out (nothing changes).
bool keep_spare(View3dState& v) {
  // `count` is an index, so the record it names needs a list of `count` + 1: with 9 views, 10
  // records are enough, with 10 the list grows to 20. Growth moves the records, so references
  // taken earlier no longer hold.
  const auto needed = static_cast<std::size_t>(v.count) + 1;
  if (v.views.size() >= needed) return true;
  try {
    v.views.resize(std::max(v.views.size() + kViewGrowth, needed));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The record being described, or null while no description has begun.
ViewRecord* described(EmulationState& emu) {
  // The pointer leads into the list and lasts only until the list next grows.
  View3dState& v = views_of(emu);
  if (v.views.empty() || !keep_spare(v)) return nullptr;
  return &v.views[static_cast<std::size_t>(v.count)];
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool unit(std::array<double, 3>& a) {
  const double length = std::sqrt(dot(a, a));
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(length > 0) || !std::isfinite(length)) return false;
  for (double& x : a) x /= length;
  return true;
}

bool finite(const Affine3& m) {
  for (const auto& row : m)
    for (double x : row)
      if (!std::isfinite(x)) return false;
  return true;
}

// The relative size below which the up vector counts as lying along the normal.
constexpr double kParallelTolerance = 1e-12;

}  // namespace

bool v3d_view_matrix(const PathPoint& reference, const std::array<double, 3>& normal,
                     const std::array<double, 3>& up, Affine3& out) {
  std::array<double, 3> n = normal;
  if (!unit(n)) return false;
  // Takes from `up` its part along the normal, leaving what is perpendicular. With normal (0, 0,
  // 2) and up (0, 3, 4), n is (0, 0, 1), `along` is 4 and u is (0, 3, 0), later scaled to (0, 1,
  // 0); the third axis u x n is then (1, 0, 0).
  const double along = dot(n, up);
  std::array<double, 3> u = {up[0] - along * n[0], up[1] - along * n[1], up[2] - along * n[2]};
  // Relative to the length of `up`, because rounding can leave a tiny remainder of a parallel
  // vector, which `unit` would blow up into an arbitrary axis. A zero `up` also ends here, since 0
  // <= 0.
  if (std::sqrt(dot(u, u)) <= kParallelTolerance * std::sqrt(dot(up, up))) return false;
  if (!unit(u)) return false;
  const std::array<double, 3> r = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2],
                                   u[0] * n[1] - u[1] * n[0]};
  const std::array<double, 3> at = {reference.x, reference.y, reference.z};
  const std::array<double, 3>* rows[3] = {&r, &u, &n};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& a = *rows[i];
    // The last column cancels the rotated reference point, which puts it at the origin: with the
    // axes above and reference (5, 6, 7) the column is -5, -6, -7.
    out[i] = {a[0], a[1], a[2], -dot(a, at)};
  }
  return finite(out);
}

void emu_begin_view_description(EmulationState& emu, const EmuElement& e) {
  auto r = e.reader();
  const std::int32_t index = r.index();
  const std::uint16_t kind = r.word();
  // A short element still passes through `view_head`, so it can be recorded, but is neither sent
  // on nor kept.
  const bool whole = !r.short_read;
  const auto send = [&](binding::Context& out) {
    if (whole) C_BeginViewDescription(&out, out_index(out, index), kind);
  };
  if (!view_head(emu, e, send) || !whole) return;
  const auto id = static_cast<std::uint32_t>(index);
  View3dState& v = views_of(emu);
  if (!keep_spare(v)) return;
  ViewRecord& view = v.views[static_cast<std::size_t>(v.count)];
  view.id = id;
  view.kind = kind;
}

void emu_end_view_description(EmulationState& emu, const EmuElement& e) {
  if (!view_head(emu, e, [](binding::Context& out) { C_EndViewDescription(&out); })) return;
  View3dState& v = views_of(emu);
  if (v.views.empty() || !keep_spare(v)) return;
  ViewRecord& view = v.views[static_cast<std::size_t>(v.count)];
  // A matrix given explicitly wins over orientation vectors and is only checked for finite values.
  if (view.matrix_given == 0) {
    view.usable = v3d_view_matrix(view.reference, view.normal, view.up, view.matrix);
  } else {
    view.usable = finite(view.matrix);
  }
  // Other kinds leave `count` alone, so no loop over the views reaches them.
  if (view.kind != kDrawingView) return;
  // SET VIEW STATUS finds the view by its id among the statuses that the attributes keep.
  try {
    // An id already present keeps its status; a new one starts at 0 and stays undrawn until its
    // status becomes 1. This comes before the commit, so running out of memory here leaves `count`
    // unchanged.
    emu.attributes.extension.views.try_emplace(view.id, std::uint16_t{0});
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  // The next description starts from a fresh record; VDC EXTENT 3-D given before it stays.
  // Growing the records moves them, so the extent is taken first.
  const std::array<PathPoint, 2> extent = view.extent;
  // Raised first because `keep_spare` measures from `count`; taken back if the next record can't
  // be had, so that a spare record exists after every commit. `view` must not be used past this
  // point.
  ++v.count;
  if (!keep_spare(v)) {
    --v.count;
    return;
  }
  v.views[static_cast<std::size_t>(v.count)] = ViewRecord{};
  v.views[static_cast<std::size_t>(v.count)].extent = extent;
}

void v3d_keep_view_orientation(EmulationState& emu, const EmuElement& e) {
  const auto p = e.parameters();
  ViewRecord* view = described(emu);
  // 80 bytes: the point at 0, the normal at 32 and the up vector at 56. A shorter element changes
  // nothing.
  if (view == nullptr || p.size() < kPoint3Bytes + 2 * kVectorBytes) return;
  view->reference = v3d_point_at(p, 0);
  view->normal = vector_at(p, kPoint3Bytes);
  view->up = vector_at(p, kPoint3Bytes + kVectorBytes);
}

void v3d_keep_view_mapping(EmulationState& emu, const EmuElement& e) {
  const auto p = e.parameters();
  // Three points fill bytes 0 to 95, the distance starts at 96 and the kind at 104, so 106 bytes
  // are needed.
  constexpr std::size_t kDistanceAt = 3 * kPoint3Bytes;
  constexpr std::size_t kKindAt = kDistanceAt + 8;
  ViewRecord* view = described(emu);
  if (view == nullptr || p.size() < kKindAt + 2) return;
  view->mapping = {v3d_point_at(p, 0), v3d_point_at(p, kPoint3Bytes)};
  view->mapping_reference = v3d_point_at(p, 2 * kPoint3Bytes);
  view->mapping_distance = f64_at(p, kDistanceAt);
  view->mapping_kind = binding::load<std::uint16_t>(&p[kKindAt]);
}

void v3d_keep_view_matrix(EmulationState& emu, const EmuElement& e) {
  const auto p = e.parameters();
  ViewRecord* view = described(emu);
  // All 16 values must be present although only the first three rows are kept. They lie row by
  // row: row 1, column 2 is value 6, at byte 48.
  if (view == nullptr || p.size() < kMatrixValues * 8) return;
  for (std::size_t row = 0; row < 3; ++row)
    for (std::size_t c = 0; c < 4; ++c) view->matrix[row][c] = f64_at(p, 8 * (4 * row + c));
  view->matrix_given = 1;
}

void v3d_keep_vdc_extent(EmulationState& emu, const EmuElement& e) {
  const auto p = e.parameters();
  View3dState& v = views_of(emu);
  // Allocates the record itself instead of going through `described`, which gives null while the
  // list is empty.
  if (p.size() < 2 * kPoint3Bytes || !keep_spare(v)) return;
  v.views[static_cast<std::size_t>(v.count)].extent = {v3d_point_at(p, 0),
                                                       v3d_point_at(p, kPoint3Bytes)};
}

bool v3d_view_drawn(const EmulationState& emu, const ViewRecord& view) {
  if (!view.usable) return false;
  const auto& statuses = emu.attributes.extension.views;
  const auto s = statuses.find(view.id);
  // An id without a status counts as not drawn. Views that share an id share its status.
  return s != statuses.end() && s->second == kViewOn;
}

std::int32_t v3d_first_view(const EmulationState& emu) {
  const View3dState& v = emu.view3d;
  for (std::int32_t i = 0; i < v.count; ++i)
    if (v3d_view_drawn(emu, v.views[static_cast<std::size_t>(i)])) return i;
  // The same result as when view 0 is drawn; `v3d_drawn_views` tells the two apart.
  return 0;
}

std::int32_t v3d_drawn_views(const EmulationState& emu) {
  const View3dState& v = emu.view3d;
  std::int32_t drawn = 0;
  for (std::int32_t i = 0; i < v.count; ++i)
    if (v3d_view_drawn(emu, v.views[static_cast<std::size_t>(i)])) ++drawn;
  return drawn;
}

void v3d_transform_points(std::int32_t n, PathPoint* points, const Affine3& m) {
  for (std::int32_t i = 0; i < n; ++i) {
    PathPoint& p = points[i];
    // Copies, since each output coordinate needs all three inputs and the point is overwritten on
    // the way.
    const double x = p.x, y = p.y, z = p.z;
    p.x = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    p.y = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    p.z = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
  }
}

void v3d_transform_vectors(std::int32_t n, double (*vectors)[3], const Affine3& m) {
  for (std::int32_t i = 0; i < n; ++i) {
    double* v = vectors[i];
    const double x = v[0], y = v[1], z = v[2];
    // Leaves out column 3, as a direction must not shift with the origin.
    for (std::size_t r = 0; r < 3; ++r) v[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z;
  }
}

void v3d_project_points(const ViewRecord& view, std::int32_t n, PathPoint* points, Point* out) {
  // Overwrites the caller's points, so drawing several views needs a new copy for each. The depth
  // stays in `points`, and `out` takes x, y and the point's own flags.
  v3d_transform_points(n, points, view.matrix);
  for (std::int32_t i = 0; i < n; ++i) out[i] = {points[i].x, points[i].y, points[i].flags};
}

void v3d_box_bounds(const std::array<PathPoint, 2>& box, Point out[2], const Affine3& m) {
  constexpr double kGrowth = 0.01;
  PathPoint lo = box[0], hi = box[1];
  // An extent of 0 to 200 grows by 2 at each end, to -2 and 202; a flat axis doesn't grow.
  const double d[3] = {std::abs(hi.x - lo.x) * kGrowth, std::abs(hi.y - lo.y) * kGrowth,
                       std::abs(hi.z - lo.z) * kGrowth};
  lo = {lo.x - d[0], lo.y - d[1], lo.z - d[2], 0};
  hi = {hi.x + d[0], hi.y + d[1], hi.z + d[2], 0};
  PathPoint corners[8];
  for (std::size_t i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 0};
  v3d_transform_points(8, corners, m);
  out[0] = {corners[0].x, corners[0].y, 0};
  out[1] = out[0];
  for (const PathPoint& c : corners) {
    out[0].x = std::min(out[0].x, c.x);
    out[0].y = std::min(out[0].y, c.y);
    out[1].x = std::max(out[1].x, c.x);
    out[1].y = std::max(out[1].y, c.y);
  }
}

}  // namespace metaink::emulation
