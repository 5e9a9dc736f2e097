// 3-D objects: the vertices, indices and ellipses between BEGIN and END OBJECT 3-D, collected
// while the driver cannot build the object kind and drawn whole at its end through the 3-D
// road; passed through to a driver that builds the kind itself.
#include <algorithm>
#include <cmath>

#include "binding/raw.h"
#include "emulation/geometry/nurbs.h"
#include "emulation/geometry/work.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

constexpr std::size_t kPoint3Bytes = 32;
constexpr std::size_t kIndexBytes = 4;
constexpr double kTurn = 6.28;

View3dState& v3d(EmulationState& emu) { return emu.view3d; }
Object3dState& object(EmulationState& emu) { return emu.view3d.object; }

struct KindRow {
  std::uint16_t kind;
  std::int32_t capability;  // -1: none, always built by the layer
  std::uint32_t bits;
};
constexpr KindRow kKinds[] = {
    {1, 83, kObjectPolyline},     {7, 83, kObjectPolyline | kObjectClosed},
    {2, 84, kObjectIndexedLines}, {3, 81, kObjectPolylines},
    {4, 82, kObjectFaces},        {5, 86, kObjectMesh},
    {6, 93, kObjectPolygon},      {8, -1, kObjectSurface},
    {9, -1, kObjectRuled},
};
constexpr std::uint16_t kSurfaceKind = 8;
constexpr std::uint16_t kMeshKind = 5;
constexpr std::uint16_t kFaceSetKind = 4;

bool collecting(const EmulationState& emu) {
  return (emu.view3d.object.word & (kObjectToDriver | kObjectToViews)) != 0;
}

// Empties what an object collects, at its start and its end.
void forget(EmulationState& emu) {
  Object3dState& o = emu.view3d.object;
  o.vertices.clear();
  o.indices.clear();
  o.faces.clear();
  o.sent_vertices = 0;
  o.ellipses.clear();
  o.weights.clear();
  emu.attributes.extension.runs.clear();
}

// n points of the record from `at`, in the output's VDC form, to be sent on.
std::vector<CgiPoint3> sent_points(EmulationState& emu, std::span<const std::uint8_t> p,
                                   std::size_t at, std::size_t n) {
  std::vector<PathPoint> points;
  v3d_read_points(emu, p, at, n, points);
  std::vector<CgiPoint3> list(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    list[i] = {geo_vdc(emu, points[i].x), geo_vdc(emu, points[i].y), geo_vdc(emu, points[i].z)};
  return list;
}

std::vector<ObjectRun>& run_list(EmulationState& emu) { return emu.attributes.extension.runs; }

// Draws points split into the groups of the run records when the records cover them: a record
// with its new-polyline word set starts a group of its own. Otherwise the points are one
// outline.
void vertex_runs(EmulationState& emu, std::vector<PathPoint> points, std::uint32_t flags) {
  const std::span<const ObjectRun> runs = v3d_check_runs(points.size(), run_list(emu));
  if (runs.empty()) return v3d_put_polyline(emu, std::move(points), flags, {});
  std::size_t first_run = 0, first_point = 0, point = 0;
  for (std::size_t i = 0; i <= runs.size(); ++i) {
    if (i == runs.size() || (runs[i].new_polyline != 0 && i > first_run)) {
      std::vector<PathPoint> group(points.begin() + static_cast<std::ptrdiff_t>(first_point),
                                   points.begin() + static_cast<std::ptrdiff_t>(point));
      v3d_put_polyline(emu, std::move(group), flags, runs.subspan(first_run, i - first_run));
      first_run = i;
      first_point = point;
    }
    if (i < runs.size()) point += runs[i].points;
  }
}

// The vertices named by 1-based numbers: drawn whole as one outline (kV3dIndexed), or by the
// run records. A number outside the vertices leaves the outline out.
void vertex_polygons(EmulationState& emu, std::span<const std::uint32_t> numbers,
                     std::uint32_t flags) {
  const Object3dState& o = object(emu);
  if (numbers.empty()) return;
  std::vector<PathPoint> points;
  points.reserve(numbers.size());
  for (std::uint32_t number : numbers) {
    if (number == 0 || number > o.vertices.size()) return;
    points.push_back(o.vertices[number - 1]);
  }
  if ((flags & kV3dIndexed) != 0)
    return v3d_put_polyline(emu, std::move(points), flags & ~kV3dIndexed, {});
  vertex_runs(emu, std::move(points), flags);
}

// An indexed polyline or face set. Without run records that group its points, each NEW FACE
// ends an outline, so that the faces are drawn apart.
void indexed_outlines(EmulationState& emu, std::uint32_t flags) {
  const Object3dState& o = object(emu);
  const std::span<const std::uint32_t> numbers = o.indices;
  if (o.faces.empty() || !v3d_check_runs(numbers.size(), run_list(emu)).empty())
    return vertex_polygons(emu, numbers, flags);
  std::size_t from = 0;
  for (std::size_t end : o.faces) {
    if (end > from) vertex_polygons(emu, numbers.subspan(from, end - from), flags);
    from = std::max(from, end);
  }
  vertex_polygons(emu, numbers.subspan(from), flags);
}

// The quads of the mesh, by 1-based vertex numbers.
std::vector<std::array<std::uint32_t, 4>> mesh_quads(const ExtensionState& x) {
  std::vector<std::array<std::uint32_t, 4>> quads;
  const std::int64_t r = x.mesh_rows, k = x.mesh_columns;
  if (r < 2 || k < 2) return quads;
  const auto q = [&quads](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    quads.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                     static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(d)});
  };
  for (std::int64_t i = 0; i + 1 < r; ++i)
    for (std::int64_t j = 0; j + 1 < k; ++j)
      q(i * k + j + 1, i * k + j + 2, (i + 1) * k + j + 2, (i + 1) * k + j + 1);
  if (x.columns_closed != 0)
    for (std::int64_t i = 0; i + 1 < r; ++i)
      q((i + 1) * k, i * k + 1, (i + 1) * k + 1, (i + 2) * k);
  if (x.rows_closed != 0)
    for (std::int64_t j = 0; j + 1 < k; ++j)
      q((r - 1) * k + j + 1, (r - 1) * k + j + 2, j + 2, j + 1);
  return quads;
}

// A mesh larger than its vertices is not drawn.
bool mesh_fits(const ExtensionState& x, std::size_t vertices) {
  return x.mesh_rows >= 2 && x.mesh_columns >= 2 &&
         static_cast<std::uint64_t>(x.mesh_rows) * static_cast<std::uint64_t>(x.mesh_columns) <=
             vertices;
}

void draw_mesh(EmulationState& emu) {
  const ExtensionState& x = emu.attributes.extension;
  const Object3dState& o = object(emu);
  if (!mesh_fits(x, o.vertices.size())) return;
  for (const auto& quad : mesh_quads(x))
    vertex_polygons(emu, quad, kV3dIndexed | kV3dWideLines | kV3dClosed | kV3dEdgeFlags);
}

// The polyline of a kind 1 or 7 object with its circular arcs flattened in place. Each arc
// lengthens the run in which it starts by the points that its flattening adds, so that the runs
// keep covering the outline; a run that cannot be recounted leaves `runs` empty.
std::vector<PathPoint> with_arcs(EmulationState& emu, std::vector<ObjectRun>& runs) {
  const Object3dState& o = object(emu);
  std::vector<PathPoint> out;
  const bool fixed = v3d_line_is_wide(emu) || (emu.attributes.extension.extrusion_on != 0 &&
                                               emu_must_emulate(emu, v3dcap::kExtrusion));
  std::size_t at = 0, run = 0;
  std::uint64_t run_end = runs.empty() ? 0 : runs[0].points;  // the vertices up to run's end
  for (std::uint32_t start : o.indices) {
    if (start < at || std::size_t{start} + 3 > o.vertices.size()) continue;
    out.insert(out.end(), o.vertices.begin() + static_cast<std::ptrdiff_t>(at),
               o.vertices.begin() + start);
    const std::size_t before = out.size();
    v3d_arc3pt_points(emu, &o.vertices[start], fixed ? 0.2 : 0, out);
    at = start + 3;
    while (run < runs.size() && start >= run_end)
      if (++run < runs.size()) run_end += runs[run].points;
    if (run == runs.size()) continue;
    const std::int64_t count =
        std::int64_t{runs[run].points} + static_cast<std::int64_t>(out.size() - before) - 3;
    if (count < 0 || count > std::int64_t{UINT32_MAX}) {
      runs.clear();
      continue;
    }
    runs[run].points = static_cast<std::uint32_t>(count);
  }
  out.insert(out.end(), o.vertices.begin() + static_cast<std::ptrdiff_t>(at), o.vertices.end());
  return out;
}

void draw_ruled(EmulationState& emu) {
  Object3dState& o = object(emu);
  const std::size_t n = std::min<std::size_t>(o.ellipses.size(), 2);
  std::vector<PathPoint> rims[2];
  const std::int32_t u = emu.attributes.extension.rulings[0];
  for (std::size_t i = 0; i < n; ++i) {
    // Each rim is an ellipse that the interior style fills (a cylinder's lids); the rulings
    // start at u points of it. The ellipses went through the transformations when they were
    // collected.
    const auto& e = o.ellipses[i];
    v3d_put_ellipse(emu, e.data());
    if (u > 0 && !v3d_circle_points(emu, e[0], e[1], e[2], kTurn / u, rims[i])) return;
  }
  // The rulings join the rims point by point; a shorter rim (a cone's apex) repeats its last.
  if (n < 2 || u <= 0 || rims[1].empty()) return;
  for (std::size_t i = 0; i < rims[0].size(); ++i) {
    const PathPoint& far = rims[1][std::min(i, rims[1].size() - 1)];
    std::vector<PathPoint>& line = v3d(emu).line;
    line = {rims[0][i], far};
    v3d_put_line(emu, kV3dOpen, false);
    line.clear();
  }
}

}  // namespace

void emu_begin_object3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  auto r = e.reader();
  const std::uint16_t kind = r.word();
  if (r.short_read) return;
  Object3dState& o = object(emu);
  o.open = true;
  const auto row = std::find_if(std::begin(kKinds), std::end(kKinds),
                                [kind](const KindRow& k) { return k.kind == kind; });
  if (row != std::end(kKinds)) {
    // A driver with 3-D that has the kind builds the object itself.
    const bool native = row->capability >= 0 && !emu_must_emulate(emu, row->capability);
    if (kind == kMeshKind && emu.core.pass_3d && !native && !emu_must_emulate(emu, kCapFaceSets)) {
      // A driver that builds face sets gets the mesh as one: its vertices as they come, and
      // the faces at its end.
      o.word |= kObjectMesh;
      o.sent_vertices = 0;
      C_BeginObject3D(&geo_output(emu), kFaceSetKind);
      return;
    }
    if (!emu.core.pass_3d || !native)
      o.word |= row->bits | (emu.core.pass_3d ? kObjectToDriver : kObjectToViews);
  }
  if (kind == kSurfaceKind) {
    // A surface's attributes and knots are given inside its object.
    emu.attributes.extension.surface = {};
    emu.attributes.extension.knots.clear();
  }
  if (collecting(emu)) {
    forget(emu);
    return;
  }
  C_BeginObject3D(&geo_output(emu), kind);
}

void emu_end_object3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  Object3dState& o = object(emu);
  if (!collecting(emu)) {
    // The faces of a mesh given to a driver as a face set, when its vertices hold the mesh.
    if ((o.word & kObjectMesh) != 0 && mesh_fits(emu.attributes.extension, o.sent_vertices)) {
      for (const auto& quad : mesh_quads(emu.attributes.extension)) {
        C_VertexInd(&geo_output(emu), static_cast<std::int32_t>(quad.size()), quad.data());
        C_NewFace(&geo_output(emu));
      }
    }
    C_EndObject3D(&geo_output(emu));
  } else if ((o.word & kObjectPolyline) != 0) {
    const std::uint32_t flags = (o.word & kObjectClosed) != 0
                                    ? kV3dWideLines | kV3dClosed | kV3dEdgeFlags
                                    : kV3dWideLines | kV3dOpen | kV3dEdgeFlags;
    std::vector<ObjectRun> runs = run_list(emu);
    std::vector<PathPoint> points = o.indices.empty() ? o.vertices : with_arcs(emu, runs);
    const std::size_t n = points.size();
    v3d_put_polyline(emu, std::move(points), flags, v3d_check_runs(n, runs));
  } else if ((o.word & kObjectIndexedLines) != 0) {
    indexed_outlines(emu, kV3dWideLines | kV3dOpen | kV3dEdgeFlags);
  } else if ((o.word & kObjectPolylines) != 0) {
    vertex_runs(emu, o.vertices, kV3dWideLines | kV3dClosed | kV3dEdgeFlags);
  } else if ((o.word & kObjectFaces) != 0) {
    indexed_outlines(emu, kV3dWideLines | kV3dClosed | kV3dEdgeFlags);
  } else if ((o.word & kObjectMesh) != 0) {
    draw_mesh(emu);
  } else if ((o.word & kObjectPolygon) != 0) {
    v3d_put_polyline(emu, o.vertices, kV3dWideLines | kV3dClosed | kV3dEdgeFlags | kV3dWidePiece,
                     v3d_check_runs(o.vertices.size(), run_list(emu)));
  } else if ((o.word & kObjectSurface) != 0) {
    nurbs_draw_surface(emu);
  } else if ((o.word & kObjectRuled) != 0) {
    draw_ruled(emu);
  }
  forget(emu);
  o.word = 0;
  o.open = false;
}

void v3d_new_face(EmulationState& emu) {
  Object3dState& o = object(emu);
  if (!o.open) return;
  if (!collecting(emu)) {
    C_NewFace(&geo_output(emu));
  } else if ((o.word & (kObjectIndexedLines | kObjectFaces)) != 0) {
    o.faces.push_back(o.indices.size());
  }
}

void emu_vertex3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  const std::size_t n = p.size() / kPoint3Bytes;
  if (collecting(emu)) {
    v3d_read_points(emu, p, 0, n, object(emu).vertices);
    return;
  }
  const std::vector<CgiPoint3> list = sent_points(emu, p, 0, n);
  if (list.empty()) return;
  C_Vertex3D(&geo_output(emu), static_cast<std::int32_t>(list.size()), list.data());
  object(emu).sent_vertices += list.size();
}

void emu_vertex_ind(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto p = e.parameters();
  const std::size_t n = p.size() / kIndexBytes;
  std::vector<std::uint32_t> numbers(n);
  for (std::size_t i = 0; i < n; ++i)
    numbers[i] = binding::load<std::uint32_t>(&p[i * kIndexBytes]);
  Object3dState& o = object(emu);
  if ((o.word & (kObjectIndexedLines | kObjectFaces)) != 0 && collecting(emu)) {
    o.indices.insert(o.indices.end(), numbers.begin(), numbers.end());
    return;
  }
  if (n > 0) C_VertexInd(&geo_output(emu), static_cast<std::int32_t>(n), numbers.data());
}

void emu_cvpoint3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  const std::uint32_t n = r.u32();
  r.align(8);
  const auto p = e.parameters();
  const std::size_t at = r.cursor - r.header();
  if (r.short_read || at > p.size() || n > (p.size() - at) / kPoint3Bytes) return;
  if (collecting(emu)) {
    v3d_read_points(emu, p, at, n, object(emu).vertices);
    return;
  }
  const std::vector<CgiPoint3> list = sent_points(emu, p, at, n);
  C_Cvpoint3D(&geo_output(emu), static_cast<std::int32_t>(n), list.data());
}

void emu_weights(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  const std::uint32_t n = r.u32();
  if (r.short_read || n > r.remaining() / sizeof(double)) return;
  std::vector<double> values(n);
  for (double& v : values) v = r.real();
  if (r.short_read) return;
  if (collecting(emu)) {
    auto& w = object(emu).weights;
    w.insert(w.end(), values.begin(), values.end());
    return;
  }
  std::vector<CgiValue> list(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    list[i] = binding::real_value(geo_output(emu), values[i]);
  C_Weights(&geo_output(emu), static_cast<std::int32_t>(n), list.data());
}

bool v3d_collect_arc(EmulationState& emu, const PathPoint p[3]) {
  Object3dState& o = object(emu);
  if ((o.word & kObjectPolyline) == 0 || !collecting(emu) || emu.core.pass_3d) return false;
  o.indices.push_back(static_cast<std::uint32_t>(o.vertices.size()));
  o.vertices.insert(o.vertices.end(), p, p + 3);
  return true;
}

bool v3d_collect_ellipse(EmulationState& emu, const PathPoint p[3]) {
  Object3dState& o = object(emu);
  if ((o.word & kObjectRuled) == 0 || !collecting(emu)) return false;
  std::array<PathPoint, 3> q = {p[0], p[1], p[2]};
  xf_transform_points(emu, q.data(), 3, XfPointKind::kPathPoint);
  o.ellipses.push_back(q);
  return true;
}

}  // namespace metaink::emulation
