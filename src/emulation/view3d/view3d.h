// The layer's 3-D views: the view descriptions it keeps for a driver without 3-D, the
// projection of points, vectors and text through them, and the one drawing road of every 3-D
// outline.
//
// Without 3-D in the driver, each 3-D primitive is drawn once for every view whose status is 1,
// in the order the views were described, projected by the view's matrix into 2-D output VDC
// and sent as POLYLINE, POLYGON, POLYGON SET, ELLIPSE or ELLIPTICAL ARC. With the 3-D
// pass-through flag (the core's `pass_3d`, set when the driver has 3-D views) the same roads
// send LINE 3-D and the other 3-D elements on, and flatten only the curves the driver lacks.
//
// Points are `PathPoint`s; their flags are the edge flags of POLYGON SET. Work lists are the
// state's own, so that no road scribbles over an object being collected or a record being
// replayed; none allocates per element once they have grown.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "emulation/attributes/areas.h"
#include "emulation/geometry/output.h"
#include "metaink/binding.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;

// A 3 x 4 affine map stored as rows of four: x' = row 0 . (x, y, z, 1), and so on.
using Affine3 = std::array<std::array<double, 4>, 3>;

// One view description, as BEGIN VIEW DESCRIPTION, the view elements and END VIEW DESCRIPTION
// give it.
struct ViewRecord {
  std::uint32_t id = 0;
  std::uint16_t kind = 0;  // 1 a drawing view; any other kind is not kept
  PathPoint reference;     // the view reference point
  std::array<double, 3> normal{};
  std::array<double, 3> up{};
  std::array<PathPoint, 2> mapping{};  // the window corners of VIEW MAPPING
  double mapping_distance = 0;
  std::uint16_t mapping_kind = 0;
  PathPoint mapping_reference;
  Affine3 matrix{};                // the projection; row 3 is (0, 0, 0, 1)
  std::uint32_t matrix_given = 0;  // VIEW ORIENTATION MATRIX supplied `matrix`
  bool usable = false;             // the matrix is finite (a zero normal or up vector gives none)
  std::array<PathPoint, 2> extent{};  // VDC EXTENT 3-D, corner 1 and corner 2
};

// Bits of the word that steers the drawing road.
enum V3dDrawFlags : std::uint32_t {
  kV3dWidePiece = 0x1,     // a piece of a wide line: filled in the line colour seen face on
  kV3dEdgeFlags = 0x2,     // per-point edge flags and per-run edge visibility count
  kV3dClosed = 0x4,        // the last point joins the first
  kV3dOpen = 0x8,          // POLYLINE instead of POLYGON
  kV3dWideLines = 0x10,    // a wide line is drawn by the wide-line emulation
  kV3dIndexed = 0x20,      // an object's vertex-index polygon is drawn whole
  kV3dPoints = 0x40,       // draw the points
  kV3dCopy = 0x80,         // draw the extruded copy (the second half of the points)
  kV3dJoins = 0x100,       // draw the edges between each point and its extruded copy
  kV3dWidePiece2 = 0x200,  // as kV3dWidePiece
  kV3dFlagged = 0x400,     // the points carry edge flags: POLYGON SET
  kV3dPairs = 0x800,       // the points are pairs: one two-point POLYLINE each
};

// Bits of the object state word: the kind being collected, and where it goes.
enum Object3dBits : std::uint32_t {
  kObjectPolyline = 0x1,  // kinds 1 and 7: a polyline with circular arcs
  kObjectIndexedLines = 0x2,
  kObjectPolylines = 0x4,
  kObjectFaces = 0x8,
  kObjectToDriver = 0x10,  // collected, drawn as LINE 3-D
  kObjectToViews = 0x20,   // collected, drawn through the views
  kObjectMesh = 0x40,
  kObjectPolygon = 0x80,
  kObjectClosed = 0x800,  // kind 7
  kObjectSurface = 0x8000,
  kObjectRuled = 0x10000,
};

// An object between BEGIN and END OBJECT 3-D while the layer collects it.
struct Object3dState {
  std::uint32_t word = 0;
  bool open = false;  // between BEGIN and END OBJECT 3-D, collected or not
  std::vector<PathPoint> vertices;
  // 1-based vertex numbers (kinds 2 and 4), or where each circular arc starts (kinds 1, 7).
  std::vector<std::uint32_t> indices;
  // Kinds 2 and 4: the number of indices before each NEW FACE, which ends an outline.
  std::vector<std::size_t> faces;
  std::size_t sent_vertices = 0;  // a mesh given to the driver as a face set: its vertices
  std::vector<std::array<PathPoint, 3>> ellipses;  // kind 9, through the transformations
  std::vector<double> weights;
};

// The 3-D area of the state.
struct View3dState {
  // The records allocated; there is always one past `count`, the one being described.
  std::vector<ViewRecord> views;
  std::int32_t count = 0;          // committed drawing views
  std::vector<PathPoint> line;     // the outline being drawn, then its extruded copy
  std::vector<PathPoint> scratch;  // one view's projected copy
  std::vector<PathPoint> flattening;
  std::vector<Point> projected;  // one view's 2-D points
  std::vector<Point> curve;      // 2-D control points of a curve in one view
  std::vector<CgiPoint3> out3;   // 3-D output points
  Object3dState object;
};

// Capability entries of the 3-D roads.
namespace v3dcap {
inline constexpr std::int32_t kEllipse = 15;
inline constexpr std::int32_t kEllipticalArc = 16;
inline constexpr std::int32_t kViews = 76;
inline constexpr std::int32_t kEllipses = 77;
inline constexpr std::int32_t kExtrusion = 85;
inline constexpr std::int32_t kCircularArc = 88;
inline constexpr std::int32_t kNurb = 89;
inline constexpr std::int32_t kPolySpline = 90;
inline constexpr std::int32_t kCadRay = 91;
inline constexpr std::int32_t kEllipticalArc3D = 92;
}  // namespace v3dcap

// Fields of the 3-D elements: the 32-byte point at `at` (its flag word kept); n of them
// appended to `out` (false when the bytes do not hold them, or after error 300); a point in
// the output's VDC form; and whether the layer extrudes what it draws.
PathPoint v3d_point_at(std::span<const std::uint8_t> bytes, std::size_t at);
bool v3d_read_points(EmulationState& emu, std::span<const std::uint8_t> bytes, std::size_t at,
                     std::size_t n, std::vector<PathPoint>& out);
CgiPoint3 v3d_vdc3(EmulationState& emu, const PathPoint& p);
bool v3d_extruding(const EmulationState& emu);

// View descriptions.
void emu_begin_view_description(EmulationState& emu, const EmuElement& e);
void emu_end_view_description(EmulationState& emu, const EmuElement& e);
// The view elements while the layer keeps the views: into the record being described (VDC
// EXTENT 3-D also before any view, into the record the next description takes).
void v3d_keep_view_orientation(EmulationState& emu, const EmuElement& e);
void v3d_keep_view_mapping(EmulationState& emu, const EmuElement& e);
void v3d_keep_view_matrix(EmulationState& emu, const EmuElement& e);
void v3d_keep_vdc_extent(EmulationState& emu, const EmuElement& e);

// The view matrix of reference point R, normal N and up vector U: R goes to the origin, N to
// the z axis and U into the y-z plane; false when N or U is zero or U lies along N.
bool v3d_view_matrix(const PathPoint& reference, const std::array<double, 3>& normal,
                     const std::array<double, 3>& up, Affine3& out);
// Whether the view is drawn: SET VIEW STATUS gave it 1 and its matrix is usable.
bool v3d_view_drawn(const EmulationState& emu, const ViewRecord& view);
// Index of the first drawn view, or 0 when there is none.
std::int32_t v3d_first_view(const EmulationState& emu);

// Maps n points in place (x, y, z; flags kept) and n vectors (no translation).
void v3d_transform_points(std::int32_t n, PathPoint* points, const Affine3& m);
void v3d_transform_vectors(std::int32_t n, double (*vectors)[3], const Affine3& m);
// Projects n points by the view's matrix in place; x' and y' go to `out` with flag 1.
void v3d_project_points(const ViewRecord& view, std::int32_t n, PathPoint* points, Point* out);

// Whether the line width in effect is above 0.
bool v3d_line_is_wide(const EmulationState& emu);

// The road of a 3-D outline held in the state's `line` list: extrusion (when the layer
// emulates it), the transformation stack (`transform`), then LINE 3-D to the driver or the
// drawn views. The list is left as it was drawn.
void v3d_put_line(EmulationState& emu, std::uint32_t flags, bool transform);
// Draws m points (n, or 2n with the extruded copy) once per drawn view.
void v3d_put_views(EmulationState& emu, const PathPoint* points, std::int32_t m, std::int32_t n,
                   std::uint32_t flags);
// Draws the state's `line` list as a wide line: one quadrilateral a segment, mitred where the
// segments meet, with the output's line and edge widths at 0 meanwhile. Points of a run with a
// line width above 0 take that width, the others the width in effect. The list is kept.
void v3d_wide_line(EmulationState& emu, std::uint32_t flags, std::span<const ObjectRun> runs = {});
// The road of an object's outline with its run records (none, or records that cover the points
// exactly, `v3d_check_runs`): the edges of a run drawn invisible are hidden, a run with a width
// makes the outline a wide line, and the rest goes to `v3d_put_line`. A running figure capture
// takes the points instead.
void v3d_put_polyline(EmulationState& emu, std::vector<PathPoint> points, std::uint32_t flags,
                      std::span<const ObjectRun> runs);
// The run records when their point counts add up to n exactly, all of them used; else none.
std::span<const ObjectRun> v3d_check_runs(std::size_t n, std::span<const ObjectRun> runs);
// Sends projected points as POLYLINE (kV3dOpen), pairs (kV3dPairs) or POLYGON, in chunks that
// the 16-bit counts hold: a polyline's next chunk repeats the previous chunk's last point.
void v3d_emit_2d(EmulationState& emu, std::uint32_t flags, std::int32_t n, Point* points);
// Sends n points as LINE 3-D, in chunks that each repeat the previous chunk's last point.
void v3d_send_line3d(EmulationState& emu, std::int32_t n, const PathPoint* points);

// Plane curves in space, flattened: `step` in radians, 0 to let the device resolution decide.
// The whole ellipse Z + a cos t + b sin t (a = P1 - Z, b = P2 - Z), closed by its first point.
bool v3d_circle_points(EmulationState& emu, const PathPoint& z, const PathPoint& p1,
                       const PathPoint& p2, double step, std::vector<PathPoint>& out);
// The arc of that ellipse from the direction `from` to the direction `to` (vectors from Z,
// counter-clockwise from a towards b), appended.
bool v3d_ellip_arc_points(EmulationState& emu, const PathPoint& z, const PathPoint& p1,
                          const PathPoint& p2, const double from[3], const double to[3],
                          double step, std::vector<PathPoint>& out);
// The circular arc from a through b to c, appended; collinear points give the three points.
bool v3d_arc3pt_points(EmulationState& emu, const PathPoint p[3], double step,
                       std::vector<PathPoint>& out);
// The ends of two conjugate radii of the circle about Z of radius r perpendicular to N; false
// for a zero normal.
bool v3d_circle_conjugates(const PathPoint& z, const double normal[3], double r, PathPoint out[2]);
// The 2-D bounds (minimum, maximum) of the box grown by 1 % a side, through the matrix.
void v3d_box_bounds(const std::array<PathPoint, 2>& box, Point out[2], const Affine3& m);

// The 3-D ellipse road (ELLIPSE 3-D, CIRCLE 3-D): centre and two conjugate points.
void v3d_put_ellipse_entry(EmulationState& emu, const PathPoint p[3]);
// The same for an ellipse through the transformation stack already (a ruled surface's rims).
void v3d_put_ellipse(EmulationState& emu, const PathPoint p[3]);

// 3-D text, for the text handlers while views are drawn: per drawn view, the character
// orientation and height that the view shows, then TEXT at the projected position (APPEND TEXT
// without one) or RESTRICTED TEXT with the projected width and height. `text` is ready for the
// output.
void v3d_put_text(EmulationState& emu, const double* position, std::uint16_t final_flag,
                  std::span<const std::uint8_t> text);
void v3d_put_restr_text(EmulationState& emu, const double position[2], const double extent[2],
                        std::uint16_t final_flag, std::span<const std::uint8_t> text);
// The pieces of one whole text (a TEXT or, with `extent`, a RESTRICTED TEXT at `position`, or
// an APPEND TEXT without one, then APPEND TEXT for the rest), all of them in one drawn view
// before the next, so that no view's text is broken by another's. Positions and extents are
// the client's, before the transformation.
struct V3dTextPiece {
  std::uint16_t final_flag = 1;
  std::span<const std::uint8_t> text;
};
void v3d_put_text_pieces(EmulationState& emu, const double* position, const double* extent,
                         std::span<const V3dTextPiece> pieces);
// How many views are drawn.
std::int32_t v3d_drawn_views(const EmulationState& emu);
// The three corners of a cell array through the transformations and the first drawn view (the
// transformations alone while no view exists), in place.
void v3d_cell_array_corners(EmulationState& emu, PathPoint corners[3]);

// 3-D objects. The collectors take a circular arc of a kind 1/7 object or an ellipse of a
// ruled surface while the layer collects one; false when it does not.
void emu_begin_object3d(EmulationState& emu, const EmuElement& e);
void emu_end_object3d(EmulationState& emu, const EmuElement& e);
void emu_vertex3d(EmulationState& emu, const EmuElement& e);
void emu_vertex_ind(EmulationState& emu, const EmuElement& e);
void emu_cvpoint3d(EmulationState& emu, const EmuElement& e);
void emu_weights(EmulationState& emu, const EmuElement& e);
// NEW FACE: passed on inside an object that the driver builds; in a collected face set or
// indexed polyline it ends the outline (unless run records group the points).
void v3d_new_face(EmulationState& emu);
bool v3d_collect_arc(EmulationState& emu, const PathPoint p[3]);
bool v3d_collect_ellipse(EmulationState& emu, const PathPoint p[3]);

// The 3-D primitives' handlers and the 3-D rows of the dispatch table.
void emu_line3d(EmulationState& emu, const EmuElement& e);
void emu_ellip3d(EmulationState& emu, const EmuElement& e);
void emu_circ3d(EmulationState& emu, const EmuElement& e);
void emu_circ_arc_3pt_3d(EmulationState& emu, const EmuElement& e);
void emu_ellip_arc_3d(EmulationState& emu, const EmuElement& e);
void emu_nurb3d(EmulationState& emu, const EmuElement& e);
void emu_poly_spline3d(EmulationState& emu, const EmuElement& e);
void emu_cad_ray(EmulationState& emu, const EmuElement& e);

}  // namespace metaink::emulation
