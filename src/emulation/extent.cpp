// The extent pass (extent.h): what each element adds to the measured box, the segments and their
// copies, and the VDC extent that each replayed picture takes from its box.
#include "emulation/extent.h"

#include <algorithm>
#include <utility>

#include "binding/families.h"
#include "binding/raw.h"
#include "emulation/geometry/work.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

namespace el = element;

constexpr std::size_t kPoint3Bytes = 32;  // f64 x, y, z and the flag word
constexpr std::size_t kPointBytes = 24;   // f64 x, y and a third word
constexpr std::size_t kValueBytes = 8;
constexpr std::size_t kMatrixValues = 16;
// NURB 3-D: order, control point count, then the control points.
constexpr std::size_t kNurbCountAt = 4;
constexpr std::size_t kNurbPointsAt = 8;
// 3-D segment copy: the segment's index, then its 4 x 4 matrix.
constexpr std::size_t kCopyMatrixAt = 8;
// Conics are measured by their points every 0.2 radians.
constexpr double kStep = 0.2;
constexpr std::int16_t kStartPass = 1;
constexpr std::uint16_t kFinal = 1;
constexpr std::uint16_t kExtrusionOn = 1;
constexpr std::uint16_t kRunAttributes = 3;
constexpr std::uint16_t kSetMark = 1;
constexpr std::uint16_t kAbsoluteSize = 0;
// The id of a picture's own record among the segment records.
constexpr std::int32_t kPictureRecord = 33000;
// Missing when the layer imports embedded files by itself.
constexpr std::int32_t kCapEmbeddedFiles = 34;
constexpr el::Code kInsertObject = 1054;
constexpr el::Code kInsertObject3D = 1254;

ExtentState& pass(EmulationState& emu) { return emu.extent; }

void grow(ExtentBox& box, const PathPoint& p) {
  const double v[3] = {p.x, p.y, p.z};
  for (std::size_t i = 0; i < 3; ++i) {
    if (v[i] < box.min[i]) box.min[i] = v[i];
    if (v[i] > box.max[i]) box.max[i] = v[i];
  }
}

// The eight corners of a box through a 3-D affine map.
void corners_through(const ExtentBox& box, const Matrix4& m, PathPoint out[8]) {
  for (std::size_t i = 0; i < 8; ++i) {
    const double x = (i & 1) ? box.max[0] : box.min[0];
    const double y = (i & 2) ? box.max[1] : box.min[1];
    const double z = (i & 4) ? box.max[2] : box.min[2];
    out[i] = {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
              m[8] * x + m[9] * y + m[10] * z + m[11], 0};
  }
}

// Grows the box by copies of the points: each as the four corners of a square of side `width`
// about it, with their copy along the extrusion, then through the transformations.
void add(EmulationState& emu, std::span<const PathPoint> points, bool transform, double width) {
  ExtentState& x = pass(emu);
  const std::size_t widened = points.size() * (width > 0 ? 4 : 1);
  std::vector<PathPoint>& work = x.work;
  if (!geo_fit(emu, work, widened * (x.extrusion_on ? 2 : 1))) return;
  const double h = width / 2;
  std::size_t n = 0;
  for (const PathPoint& p : points) {
    if (width > 0) {
      work[n++] = {p.x + h, p.y + h, p.z, 0};
      work[n++] = {p.x - h, p.y - h, p.z, 0};
      work[n++] = {p.x + h, p.y - h, p.z, 0};
      work[n++] = {p.x - h, p.y + h, p.z, 0};
    } else {
      work[n++] = p;
    }
  }
  if (x.extrusion_on) {
    for (std::size_t i = 0; i < widened; ++i) {
      const PathPoint& p = work[i];
      work[widened + i] = {p.x + x.extrusion[0], p.y + x.extrusion[1], p.z + x.extrusion[2], 0};
    }
  }
  if (transform) xf_transform_points(emu, work.data(), work.size(), XfPointKind::kPathPoint);
  for (const PathPoint& p : work) grow(x.box, p);
  if (x.segment_open && !work.empty()) x.segment.content = true;
}

// The n 32-byte points at `at` of the parameters, in the pass's input list; empty when the
// parameters do not hold them.
std::span<const PathPoint> points_at(EmulationState& emu, std::span<const std::uint8_t> p,
                                     std::size_t at, std::size_t n) {
  std::vector<PathPoint>& in = pass(emu).input;
  in.clear();
  if (!v3d_read_points(emu, p, at, n, in)) in.clear();
  return in;
}

// Points of 24 bytes {x, y, third word} at the given offsets, at z 0; none unless all are there.
template <std::size_t N>
void add_flat(EmulationState& emu, const Params& p, const std::size_t (&at)[N]) {
  PathPoint q[N];
  for (std::size_t i = 0; i < N; ++i) {
    if (!p.has(at[i], 2 * kValueBytes)) return;
    q[i] = {p.f64(at[i]), p.f64(at[i] + kValueBytes), 0, 0};
  }
  ext_add_points(emu, q, true);
}

// Each marker by the corners of its square, at its own depth.
void add_markers(EmulationState& emu, std::span<const std::uint8_t> params) {
  const ExtentState& x = pass(emu);
  const double h = x.marker_size_mode == kAbsoluteSize ? x.marker_size / 2 : 0;
  const auto markers = points_at(emu, params, 0, params.size() / kPoint3Bytes);
  std::vector<PathPoint> squares;
  if (!geo_fit(emu, squares, 4 * markers.size())) return;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const PathPoint& m = markers[i];
    squares[4 * i] = {m.x - h, m.y - h, m.z, 0};
    squares[4 * i + 1] = {m.x - h, m.y + h, m.z, 0};
    squares[4 * i + 2] = {m.x + h, m.y - h, m.z, 0};
    squares[4 * i + 3] = {m.x + h, m.y + h, m.z, 0};
  }
  ext_add_points(emu, squares, true);
}

// A conic by the points that `flatten` gives.
template <typename Flatten>
void add_flattened(EmulationState& emu, Flatten flatten) {
  std::vector<PathPoint> points;
  if (flatten(points)) ext_add_points(emu, points, true);
}

void add_conic(EmulationState& emu, const EmuElement& e) {
  const auto p = e.parameters();
  const Params q = Params::of(e);
  const auto vector_at = [&q](std::size_t at, double v[3]) {
    for (std::size_t i = 0; i < 3; ++i) v[i] = q.f64(at + i * kValueBytes);
  };
  switch (e.code) {
    case el::kCircularArc3Point3D: {
      const auto three = points_at(emu, p, 0, 3);
      if (three.size() < 3) return;
      const PathPoint arc[3] = {three[0], three[1], three[2]};
      return add_flattened(emu, [&](std::vector<PathPoint>& out) {
        return v3d_arc3pt_points(emu, arc, kStep, out);
      });
    }
    case el::kEllipticalArc3D: {
      constexpr std::size_t kVectorsAt = 3 * kPoint3Bytes;
      const auto three = points_at(emu, p, 0, 3);
      if (three.size() < 3 || !q.has(kVectorsAt, 6 * kValueBytes)) return;
      const PathPoint z = three[0], a = three[1], b = three[2];
      double from[3], to[3];
      vector_at(kVectorsAt, from);
      vector_at(kVectorsAt + 3 * kValueBytes, to);
      return add_flattened(emu, [&](std::vector<PathPoint>& out) {
        return v3d_ellip_arc_points(emu, z, a, b, from, to, kStep, out);
      });
    }
    case el::kCircle3D: {
      constexpr std::size_t kNormalAt = kPoint3Bytes + kValueBytes;
      const auto centre = points_at(emu, p, 0, 1);
      if (centre.empty() || !q.has(kNormalAt, 3 * kValueBytes)) return;
      const PathPoint z = centre[0];
      double normal[3];
      vector_at(kNormalAt, normal);
      PathPoint ends[2];
      if (!v3d_circle_conjugates(z, normal, q.f64(kPoint3Bytes), ends)) return;
      return add_flattened(emu, [&](std::vector<PathPoint>& out) {
        return v3d_circle_points(emu, z, ends[0], ends[1], kStep, out);
      });
    }
    default: {  // ELLIPSE 3-D: centre and two conjugate points
      const auto three = points_at(emu, p, 0, 3);
      if (three.size() < 3) return;
      const PathPoint z = three[0], a = three[1], b = three[2];
      return add_flattened(emu, [&](std::vector<PathPoint>& out) {
        return v3d_circle_points(emu, z, a, b, kStep, out);
      });
    }
  }
}

// SET OBJECT ATTRIBUTES of runs: kind, u32 count, then per run an 8-aligned {u32 points,
// width, two enumerations}. The widest run widens the object's vertices.
void keep_run_width(EmulationState& emu, const EmuElement& e) {
  auto r = e.reader();
  const std::uint16_t kind = r.word();
  const std::uint32_t n = r.u32();
  constexpr std::size_t kRunBytes = 24;
  if (r.short_read || kind != kRunAttributes ||
      std::uint64_t{n} * kRunBytes > r.remaining() + kValueBytes)
    return;
  double widest = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    r.align(kValueBytes);
    r.u32();
    widest = std::max(widest, r.vdc());
    r.word();
    r.word();
  }
  if (!r.short_read) pass(emu).run_width = std::max(pass(emu).run_width, widest);
}

void push_transform(EmulationState& emu, const EmuElement& e) {
  std::uint16_t compose = 0;
  const TransformNode node = xf_element_node(e, compose);
  xf_push(emu.transforms, node, true, compose != 0);
}

// 0 found with content (its box in `out`), 1 found but empty, 2 not measured yet: never
// measured, or its newest record still waits for copies of its own.
enum class Found : std::uint8_t { kContent, kEmpty, kMissing };

Found find_segment(const ExtentState& x, std::int32_t id, ExtentBox& out) {
  const auto it = x.newest.find(id);
  if (it == x.newest.end()) return Found::kMissing;
  const SegmentExtent& s = x.segments[it->second];
  if (s.pending != 0) return Found::kMissing;
  if (!s.content || s.box.empty()) return Found::kEmpty;
  out = s.box;
  return Found::kContent;
}

// A 3-D copy of a segment: its box's corners under the copy's map and the transformations in
// force, or, for a segment not measured yet, a copy that waits for it.
void copy_segment(EmulationState& emu, const EmuElement& e) {
  ExtentState& x = pass(emu);
  const Params p = Params::of(e);
  if (!p.has(kCopyMatrixAt, kMatrixValues * kValueBytes)) return;
  const std::int32_t id = p.i32(0);
  Matrix4 m{};
  for (std::size_t i = 0; i < kMatrixValues; ++i) m[i] = p.f64(kCopyMatrixAt + kValueBytes * i);
  TransformStack& stack = emu.transforms;
  xf_push(stack, xf_matrix_node(kMatrix3D, m), true, true);
  ExtentBox box;
  const Found found = find_segment(x, id, box);
  if (found == Found::kContent) {
    PathPoint corners[8];
    corners_through(box, kIdentity4, corners);
    xf_transform_points(emu, corners, 8, XfPointKind::kPathPoint);
    for (const PathPoint& c : corners) grow(x.box, c);
  } else if (found == Found::kMissing) {
    ExtentCopy copy;
    copy.id = id;
    std::uint16_t kind = 0;
    if (!xf_effective_matrix(stack, copy.matrix, kind)) copy.matrix = kIdentity4;
    std::vector<ExtentCopy>& list = x.segment_open ? x.segment.copies : x.picture_copies;
    geo_push(emu, list, copy);
  }
  xf_pop(stack);
  if (x.segment_open) x.segment.content = true;
}

void begin_segment(ExtentState& x, const EmuElement& e) {
  // A segment begun inside another replaces it; the picture's box stays saved.
  if (!x.segment_open) x.saved = x.box;
  x.segment_open = true;
  x.segment = SegmentExtent{};
  x.segment.id = Params::of(e).i32(0);
  x.box = ExtentBox{};
}

void end_segment(EmulationState& emu) {
  ExtentState& x = pass(emu);
  if (!x.segment_open) return;
  x.segment.box = x.box;
  x.segment.pending = x.segment.copies.size();
  const std::size_t at = x.segments.size();
  const std::int32_t id = x.segment.id;
  const bool waits = x.segment.pending != 0;
  x.box = x.saved;
  x.segment_open = false;
  if (!geo_push(emu, x.segments, x.segment)) return;
  x.newest[id] = at;
  if (waits) geo_push(emu, x.waiting, at);
}

// Adds the box of the copied record `from` under the copy's map to `to`.
void apply_copy(ExtentState& x, std::size_t to, std::size_t from, ExtentCopy& copy) {
  const SegmentExtent& source = x.segments[from];
  if (source.content && !source.box.empty()) {
    PathPoint corners[8];
    corners_through(source.box, copy.matrix, corners);
    for (const PathPoint& c : corners) grow(x.segments[to].box, c);
  }
  copy.done = true;
  --x.segments[to].pending;
}

// Resolves what the waiting records copy: a record whose copies are all in is final, and the
// records that copy it take its box in turn (a work list over who copies whom).
void resolve_waiting(ExtentState& x) {
  struct Dependent {
    std::size_t record, copy;
  };
  std::unordered_map<std::size_t, std::vector<Dependent>> copied_by;
  std::vector<std::size_t> final_records;
  for (std::size_t w : x.waiting) {
    SegmentExtent& s = x.segments[w];
    for (std::size_t c = 0; c < s.copies.size(); ++c) {
      ExtentCopy& copy = s.copies[c];
      if (copy.done) continue;
      const auto it = x.newest.find(copy.id);
      if (it == x.newest.end()) continue;  // never measured: it stays
      if (x.segments[it->second].pending == 0) {
        apply_copy(x, w, it->second, copy);
      } else {
        copied_by[it->second].push_back({w, c});
      }
    }
    if (s.pending == 0) final_records.push_back(w);
  }
  while (!final_records.empty()) {
    const std::size_t r = final_records.back();
    final_records.pop_back();
    const auto it = copied_by.find(r);
    if (it == copied_by.end()) continue;
    for (const Dependent& d : it->second) {
      apply_copy(x, d.record, r, x.segments[d.record].copies[d.copy]);
      if (x.segments[d.record].pending == 0) final_records.push_back(d.record);
    }
  }
  std::erase_if(x.waiting, [&x](std::size_t w) {
    SegmentExtent& s = x.segments[w];
    std::erase_if(s.copies, [](const ExtentCopy& c) { return c.done; });
    return s.pending == 0;
  });
}

// END PICTURE: the picture's copies resolved into its box, which the replay will take.
void end_picture(EmulationState& emu) {
  ExtentState& x = pass(emu);
  if (!x.picture_copies.empty()) {
    const std::size_t at = x.segments.size();
    SegmentExtent picture;
    picture.id = kPictureRecord;
    picture.box = x.box;
    picture.content = true;
    picture.copies.swap(x.picture_copies);
    picture.pending = picture.copies.size();
    // The picture's record is nobody's to copy: it waits, but no id names it.
    if (geo_push(emu, x.segments, picture) && geo_push(emu, x.waiting, at)) {
      resolve_waiting(x);
      if (x.segments[at].pending == 0) {
        x.box = x.segments[at].box;
      } else {
        emu_raise(emu, kErrorNoMemory);
      }
      std::erase(x.waiting, at);
      x.segments.pop_back();
    }
  }
  geo_push(emu, x.pictures, x.box);
}

void begin_object(ExtentState& x) {
  x.vertices.clear();
  x.run_width = 0;
}

void end_object(EmulationState& emu) {
  ExtentState& x = pass(emu);
  // The widest run is the object's line width; the line width in effect stays for what follows.
  add(emu, x.vertices, true, x.run_width > 0 ? x.run_width : x.line_width);
  x.vertices.clear();
  x.run_width = 0;
}

// Whether the element ends a block-text region's text: its final piece.
bool ends_block_text(const EmuElement& e) {
  const Params p = Params::of(e);
  switch (e.code) {
    case el::kAppendText:
    case el::kBlockText:
      return p.u16(0) == kFinal;
    case el::kText:
      return p.u16(3 * kValueBytes) == kFinal;
    default:
      return false;
  }
}

// A picture of the client's own metafile, not one that an import nests inside a body.
bool outer_picture(const EmulationState& emu) {
  return !emu.extent.inserted_3d && emu.replay.spool.pictures_open <= 1;
}

bool is_text_element(el::Code code) {
  return code == el::kText || code == el::kAppendText ||
         (code >= el::kCharacterExpansionFactor && code <= el::kCharacterSetIndex) ||
         code == el::kTextFontByName || code == el::kUnderlineMode;
}

}  // namespace

void ext_init_buffering(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  ExtentState& x = pass(emu);
  const bool replaying = (core.spool_mode & kSpoolReplaying) != 0;
  if (Params::of(e).at<std::int16_t>(0) != kStartPass || replaying || x.started ||
      core.font_lists.depth != 1)
    return;
  const AttributeState& a = emu.attributes;
  x = ExtentState{};
  x.started = true;
  x.measuring = true;
  x.line_width = bundle_entry(a.line.entries, a.line.width_selector).width;
  x.marker_size = bundle_entry(a.marker.entries, a.marker.size_selector).width;
  x.marker_size_mode = emu.descriptors.marker_size_mode;
  x.extrusion_on = a.extension.extrusion_on != 0;
  std::copy(std::begin(a.extension.extrusion), std::end(a.extension.extrusion),
            x.extrusion.begin());
  x.transforms = emu.transforms;
  emu_spool_open(emu, kSpoolExtentPass);
}

std::uint32_t ext_process_element(EmulationState& emu, const EmuElement& e) {
  ExtentState& x = pass(emu);
  if (!x.measuring) return 0;
  if (x.skipping) {
    if (e.code == el::kEndMetafile) x.skipping = x.inserted_3d = false;
    return 0;
  }
  if (x.block_text) {
    // The region's text ends with its final piece; a picture or metafile ends it anyway. A
    // final TEXT, END PICTURE and END METAFILE are then judged as any other element.
    const bool final_piece = ends_block_text(e);
    if (final_piece || e.code == el::kEndPicture || e.code == el::kEndMetafile)
      x.block_text = false;
    if (x.block_text || (final_piece && e.code != el::kText)) return kExtentProcessNow;
  }
  if (is_text_element(e.code)) return kExtentProcessNow;  // the text handlers measure text
  const auto params = e.parameters();
  const Params p = Params::of(e);
  switch (e.code) {
    case el::kBeginMetafile:
      if (emu_must_emulate(emu, kCapEmbeddedFiles) && !x.inserted_3d) x.skipping = true;
      return 0;
    case el::kEndMetafile:
      x.skipping = x.inserted_3d = false;
      return 0;
    case el::kBeginPicture:
      // The pass measures each picture's text in the attributes the picture starts from, as
      // live drawing does.
      if (outer_picture(emu)) emu_picture_defaults(emu);
      return 0;
    case el::kBeginPictureBody:
      if (outer_picture(emu)) emu_attr_body_defaults(emu);
      return 0;
    case el::kEndPicture:
      if (!x.inserted_3d) end_picture(emu);
      return 0;
    case el::kBeginSegment:
      begin_segment(x, e);
      return 0;
    case el::kEndSegment:
      end_segment(emu);
      return 0;
    case el::kBeginObject3D:
      begin_object(x);
      return 0;
    case el::kEndObject3D:
      end_object(emu);
      return 0;
    case el::kVertices3D: {
      const auto points = points_at(emu, params, 0, params.size() / kPoint3Bytes);
      x.vertices.insert(x.vertices.end(), points.begin(), points.end());
      return 0;
    }
    case el::kBeginBlockTextRegion:
      x.block_text = true;
      return kExtentProcessNow;
    case el::kMarkerSizeSpecMode:
      x.marker_size_mode = p.u16(0);
      return 0;
    case el::kRestrictedText: {
      // The box from the position (x, y) to (x + dx, y + dy).
      if (!p.has(0, 4 * kValueBytes)) return 0;
      const double dx = p.f64(0), dy = p.f64(kValueBytes);
      const double px = p.f64(2 * kValueBytes), py = p.f64(3 * kValueBytes);
      const PathPoint box[2] = {{px, py, 0, 0}, {px + dx, py + dy, 0, 0}};
      ext_add_points(emu, box, true);
      return 0;
    }
    case el::kCellArray:
      add_flat(emu, p, {0, kPointBytes, 2 * kPointBytes});
      return 0;
    case kInsertObject:
      add_flat(emu, p, {0, kPointBytes});
      return 0;
    case kInsertObject3D:
      x.inserted_3d = true;
      return 0;
    case el::kPolymarker3D:
      add_markers(emu, params);
      return 0;
    case el::kPolyline3D:
    case el::kPolySpline3D:
      ext_add_points(emu, points_at(emu, params, 0, params.size() / kPoint3Bytes), true);
      return 0;
    case el::kRationalBSpline3D: {
      // The control points: the curve lies in their hull.
      const std::int32_t n = p.i32(kNurbCountAt);
      if (n > 0)
        ext_add_points(emu, points_at(emu, params, kNurbPointsAt, static_cast<std::size_t>(n)),
                       true);
      return 0;
    }
    case el::kCircularArc3Point3D:
    case el::kEllipticalArc3D:
    case el::kCircle3D:
    case el::kEllipse3D:
      add_conic(emu, e);
      return 0;
    case el::kLineWidth:
      if (p.has(0, kValueBytes)) x.line_width = p.f64(0);
      return 0;
    case el::kMarkerSize:
      if (p.has(0, kValueBytes)) x.marker_size = p.f64(0);
      return 0;
    case el::kObjectAttributes:
      keep_run_width(emu, e);
      return 0;
    case el::kExtrusion:
      if (!p.has(0, 3 * kValueBytes + 2)) return 0;
      x.extrusion_on = p.u16(3 * kValueBytes) == kExtrusionOn;
      if (x.extrusion_on) x.extrusion = {p.f64(0), p.f64(kValueBytes), p.f64(2 * kValueBytes)};
      return 0;
    case el::kMatrix2D:
    case el::kMatrix3D:
    case el::kTranslation2D:
    case el::kTranslation3D:
    case el::kRotation2D:
    case el::kRotation3D:
    case el::kScale2D:
    case el::kScale3D:
      push_transform(emu, e);
      return 0;
    case el::kPopTransform:
      xf_pop(emu.transforms);
      return 0;
    case el::kClearTransforms:
      xf_clear(emu.transforms);
      return 0;
    case el::kTransformStackMark:
      if (p.u16(0) == kSetMark) {
        xf_set_mark(emu.transforms);
      } else {
        xf_release_mark(emu.transforms);
      }
      return 0;
    case el::kCopySegment3D:
      copy_segment(emu, e);
      return 0;
    default:
      return 0;
  }
}

void ext_add_points(EmulationState& emu, std::span<const PathPoint> points, bool transform) {
  add(emu, points, transform, pass(emu).line_width);
}

void ext_end_pass(EmulationState& emu) {
  ExtentState& x = pass(emu);
  if (!x.measuring) return;
  x.measuring = false;
  emu.transforms = std::move(x.transforms);
  x.transforms = {};
  x.segments = {};
  x.newest = {};
  x.waiting = {};
  x.picture_copies = {};
  x.vertices = {};
  x.input = {};
  x.work = {};
  x.segment_open = x.skipping = x.block_text = x.inserted_3d = false;
}

void ext_fit_picture(EmulationState& emu) {
  ExtentState& x = pass(emu);
  if (x.next_picture >= x.pictures.size()) return;
  const ExtentBox box = x.pictures[x.next_picture++];
  const View3dState& v = emu.view3d;
  if (box.empty() || v.count < 1 || v.views.empty() || !v.views[0].usable) return;
  const std::array<PathPoint, 2> corners = {PathPoint{box.min[0], box.min[1], box.min[2], 0},
                                            PathPoint{box.max[0], box.max[1], box.max[2], 0}};
  Point bounds[2];
  v3d_box_bounds(corners, bounds, v.views[0].matrix);
  // As the client's own VDC EXTENT, through the layer's entry: the layer keeps it and the
  // output receives it before the picture body, where the binding's defaults would put theirs.
  std::array<std::uint8_t, element::kHeader32 + 2 * kPointBytes> record{};
  binding::store<std::uint32_t>(record.data(), el::kVdcExtent);
  binding::store<std::uint32_t>(record.data() + element::kLengthOffset32, 2 * kPointBytes);
  for (std::size_t i = 0; i < 2; ++i) {
    std::uint8_t* at = record.data() + element::kHeader32 + i * kPointBytes;
    binding::store<double>(at, bounds[i].x);
    binding::store<double>(at + kValueBytes, bounds[i].y);
  }
  emu_entry32(0, DRIVER_OP_ELEMENT, record.data(), static_cast<std::uint32_t>(record.size()));
  // The driver fits the picture's aspect at DEVICE VIEWPORT: one sent already follows.
  binding::Context* out = emu.core.output;
  if (out == nullptr || out->sent[binding::kSlotDeviceViewport] == 0) return;
  const CgiPoint viewport[2] = {
      {binding::vdc_value(*out, bounds[0].x), binding::vdc_value(*out, bounds[0].y)},
      {binding::vdc_value(*out, bounds[1].x), binding::vdc_value(*out, bounds[1].y)}};
  CSetDeviceViewport(out, viewport);
}

}  // namespace metaink::emulation
