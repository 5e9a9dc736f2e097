// The layer's own 2-D geometry output: point buffers, the emitters, figure capture, arcs and
// Beziers, and the handlers of the 2-D primitives.
//
// Every outline the layer draws by itself takes one of three roads: into a running figure
// capture, cut into short edges while a warp is active (so that the warp can bend them), or
// straight to the emitters. The emitters (`geo_polyline_emit`, `geo_disjoint_polyline_emit`,
// `fill_polygon_out`, `fill_polygon_set_out`) are the only places where the layer itself sends
// POLYLINE, POLYGON and POLYGON SET to the output context; they convert every coordinate to the
// output's VDC form through one reused buffer.
//
// Point lists are arrays of 24-byte `Point`s {f64 x, f64 y, u16 flag}; in polygon-set and
// figure lists the flag is the POLYGON SET edge flag (bit 0 visible edge to the next point,
// bit 1 the point closes its subpath). Polylines and polygons carry flag 1 and the emitters
// ignore it. All functions act on the calling thread's state and raise the layer's error 300
// (memory) or 301 (a POLYGON SET too large) on the front context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "metaink/binding.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;

// A point of a 3-D or path list: the edge flags are those of POLYGON SET.
struct PathPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  std::uint16_t flags = 0;
};
static_assert(sizeof(PathPoint) == 32);

// Edge flags of POLYGON SET and of the figure path.
inline constexpr std::uint16_t kEdgeInvisible = 0;
inline constexpr std::uint16_t kEdgeVisible = 1;
inline constexpr std::uint16_t kEdgeCloseInvisible = 2;
inline constexpr std::uint16_t kEdgeCloseVisible = 3;

// Closure of an arc.
inline constexpr std::uint16_t kClosePie = 0;
inline constexpr std::uint16_t kCloseChord = 1;
inline constexpr std::uint16_t kCloseOpen = 65535;

// A POLYGON SET of this many points or more is refused with error 301.
inline constexpr std::int32_t kPolygonSetLimit = 32767;

// Capability entries that the geometry handlers test (`emu_must_emulate`).
namespace geocap {
inline constexpr std::int32_t kOwnOutput = -1;  // the layer's own output: only forcing counts
inline constexpr std::int32_t kDisjointPolyline = 2;
inline constexpr std::int32_t kPolymarker = 3;
inline constexpr std::int32_t kBlockTextRegion = 5;
inline constexpr std::int32_t kRectangle = 9;
inline constexpr std::int32_t kCircle = 10;
inline constexpr std::int32_t kCircularArc3Point = 11;
inline constexpr std::int32_t kCircularArc3PointClose = 12;
inline constexpr std::int32_t kCircularArcCentre = 13;
inline constexpr std::int32_t kCircularArcCentreClose = 14;
inline constexpr std::int32_t kEllipse = 15;
inline constexpr std::int32_t kEllipticalArc = 16;
inline constexpr std::int32_t kEllipticalArcClose = 17;
inline constexpr std::int32_t kNonUniformBSpline = 21;
inline constexpr std::int32_t kNonUniformRationalBSpline = 22;
inline constexpr std::int32_t kPolyBezier = 23;
inline constexpr std::int32_t kPolySpline = 28;
inline constexpr std::int32_t kRoundRectangle = 29;
inline constexpr std::int32_t kEndCellArray = 33;
inline constexpr std::int32_t kInsertFile = 34;
inline constexpr std::int32_t kFigure = 36;
inline constexpr std::int32_t kGdp = 37;
inline constexpr std::int32_t kNewRegion = 45;
inline constexpr std::int32_t kEllipticalArc3Point = 46;
inline constexpr std::int32_t kInterpolatedInterior = 58;
inline constexpr std::int32_t kEllipse3D = 77;
}  // namespace geocap

// The signature of the emitters, so that shape tables can pick among them.
using GeoEmitter = void (*)(EmulationState& emu, std::int32_t n, Point* points);

// A growable list of items (points, indices, records) on the runtime heap. `count` is the
// number of items appended since the buffer was last emptied, `used` the bytes they take.
struct PointBuffer {
  std::uint32_t capacity = 0;  // bytes allocated
  std::uint32_t used = 0;
  std::uint32_t count = 0;
  std::uint8_t* data = nullptr;
};

// `ptbuf_append` mode that empties the buffer before appending.
inline constexpr std::uint32_t kPtbufReplace = 2;

// The outlines of a figure (or a compound text path) while the layer captures them: a ready
// POLYGON SET list, one closed subpath after another. It has buffers of its own, so scratch
// uses elsewhere in the layer never touch a capture's points.
// The capture flag is the core's `path_capture`, which the capability decisions read.
struct FigurePath {
  std::vector<Point> points;  // the 2-D block; size() is its count
  std::int32_t subpath_start = 0;
  bool overflow = false;  // an append was refused for want of memory; the figure is dropped
};

inline constexpr std::uint32_t kArcLimit = 32767 / sizeof(Point) - 3;

// Where a figure was begun, so that it ends there: on the driver or in the capture.
enum class FigureRoute : std::uint8_t { kNone, kDriver, kCapture };

// The emulations that other modules lend to the emitters: the fills that draw an interior the
// driver lacks, the restoring of the attributes they change, and the warp. Each is installed by
// its module; while one is absent, an emulated fill draws only its edge and points stay unbent.
struct GeoHooks {
  GeoEmitter hatch = nullptr;
  GeoEmitter pattern = nullptr;
  GeoEmitter gradient = nullptr;  // sets up an interpolated interior for the polygon
  void (*put_attributes)(EmulationState&) = nullptr;  // sends the fill, edge and line areas
  GeoEmitter warp = nullptr;                          // bends n points in place
  GeoEmitter markers = nullptr;                       // draws markers at n points
};

// The warp flag, the Bezier-chain flag and the capture flag are the core's (`warp_active`,
// `bezier_output`, `path_capture`), since the capability decisions read them.
struct GeometryState {
  GeoHooks hooks;
  // Where the client's figure went; END FIGURE follows it whatever the capability test
  // answers by then.
  FigureRoute figure_route = FigureRoute::kNone;
  FigurePath figure;
  // The most points one flattened arc has: those of the front's record buffer, less the three
  // that a closure may add.
  std::uint32_t arc_limit = kArcLimit;
  std::vector<Point> arc;  // points of the last flattened arc
  // Reused for every warp subdivision and every output list, so that sending points does not
  // allocate per element once the buffers have grown. Each is filled and read by one call with
  // no emitter nested in between.
  std::vector<Point> subdivided;
  // While an emulated fill draws: the pieces that its outlines may still take under a warp in
  // all (negative while no fill draws), and the most that one outline of it may take.
  std::int64_t fill_pieces_left = -1;
  std::int64_t fill_pieces_each = 0;
  std::vector<Point> curve;           // a poly-Bezier being flattened
  std::vector<Point> element_points;  // the geometry of the element being handled
  std::vector<CgiPoint> out;
  std::vector<CgiFlaggedPoint> out_flagged;
};

// Bits of the current-position mode.
inline constexpr std::uint16_t kCurrentKeepLast = 1;  // the element's end becomes current
inline constexpr std::uint16_t kCurrentStartAt = 2;   // the first point is the current point
inline constexpr std::uint16_t kCurrentRelative = 4;  // later points are offsets (POLYLINE)

// Appends n items of `item_size` bytes from `source` (null: only reserves them, zeroed or
// kept); mode kPtbufReplace empties the buffer first. 1, or 0 after error 300.
std::uint32_t ptbuf_append(EmulationState& emu, PointBuffer& buffer, const void* source,
                           std::uint32_t n, std::uint32_t item_size, std::uint32_t mode);
void ptbuf_free(PointBuffer& buffer);

// The roads of an outline: capture, warp subdivision, or the emitters.
void geo_polyline_out(EmulationState& emu, std::int32_t n, Point* points);
void geo_disjoint_polyline_out(EmulationState& emu, std::int32_t n, Point* points);
void geo_polygon_out(EmulationState& emu, std::int32_t n, Point* points);

// The emitters; they share one signature so that shape tables can pick among them.
void fill_polygon_out(EmulationState& emu, std::int32_t n, Point* points);
void fill_polygon_set_out(EmulationState& emu, std::int32_t n, Point* points);
void geo_polyline_emit(EmulationState& emu, std::int32_t n, Point* points);
void geo_disjoint_polyline_emit(EmulationState& emu, std::int32_t n, Point* points);

// Removes every point whose x and y equal those of the point before it; the new count (0 for
// an empty list).
std::int32_t geo_drop_repeated_points(std::int32_t n, Point* points);

// Outcode bits of a point against a rectangle; within 1e-5 of a side counts as inside.
inline constexpr std::uint32_t kOutLeft = 1;
inline constexpr std::uint32_t kOutRight = 2;
inline constexpr std::uint32_t kOutBelow = 4;
inline constexpr std::uint32_t kOutAbove = 8;
std::uint32_t geo_outcode(double x, double y, double xmin, double ymin, double xmax, double ymax);
// Whether the segment meets the rectangle (min point, max point); false for non-finite input.
bool geo_clip_line(const Point segment[2], const Point rectangle[2]);

// Figure capture.
void fig_begin(EmulationState& emu);
void fig_add_points(EmulationState& emu, std::int32_t n, const Point* points);
// 3-D outlines join the figure by their x and y.
void fig_add_path_points(EmulationState& emu, std::int32_t n, const PathPoint* points);
void fig_close_subpath(EmulationState& emu);
void fig_end(EmulationState& emu);
// The body of NEW REGION, without the record-or-process check.
void fig_new_region(EmulationState& emu);
// The common exit of every closed polygon: into the capture as a subpath of its own, cut into
// short edges under a warp, or to `fill_polygon_out`.
void geo_closed_polygon_out(EmulationState& emu, std::int32_t n, Point* points);

// Opens a figure for a closed shape of the layer (an arc chain, a rounded rectangle), or, when
// the client's figure or a capture is already open, closes the current subpath and returns
// kNone. `geo_end_own_figure` ends what it opened, where it opened it.
FigureRoute geo_begin_own_figure(EmulationState& emu);
void geo_end_own_figure(EmulationState& emu, FigureRoute route);

// Arcs: centre Z, ends P and Q of two conjugate diameters, start and end directions relative to
// the centre, and a closure.
struct ArcVector {
  double dx = 0;
  double dy = 0;
};
struct ArcGeometry {
  Point centre;
  Point p;
  Point q;
  ArcVector start;
  ArcVector end;
};
void geo_arc_out(EmulationState& emu, const ArcGeometry& arc, std::uint16_t closure);
void geo_arc_to_bezier_chain(EmulationState& emu, const ArcGeometry& arc, std::uint16_t closure);
// Principal semi-axes and the direction of the first (radians) of the ellipse with the
// conjugate semi-diameters a and b; false when they are zero or parallel.
bool geo_ellipse_axes(double ax, double ay, double bx, double by, double& rx, double& ry,
                      double& theta);
// One cubic segment of the axis-aligned ellipse (rx, ry) about `centre` from parametric angle
// a0 through `sweep` radians: 4 points, x and y written.
void geo_arc_to_bezier(double a0, double sweep, double rx, double ry, const Point& centre,
                       Point out[4]);
void geo_rotate_points(const Point& centre, Point* points, std::int32_t n, double angle);
// Poly-Bezier of degree d (segments share their end points), flattened to polylines.
void geo_poly_bezier_out(EmulationState& emu, const Point* points, std::int32_t d, std::int32_t n);
void geo_flatten_bezier(EmulationState& emu, std::int32_t d, const Point* control);
// The three-point elliptical arc: from p[0] through p[1] to p[2] on the image of a circle under
// the linear map with columns (e[0], e[3]) and (e[2], e[1]).
void geo_ellip_arc_3pt_out(EmulationState& emu, const Point p[3], const double e[4]);
// atan2 in [0, 2 pi), with x nudged by 1e-5 when it is 0; 0 for (0, 0).
double geo_angle(double y, double x);

// Flattens an arc into the arc buffer (`GeometryState::arc`); `step` in radians, 0 to let the
// device resolution decide. Returns the point count.
std::int32_t geo_flatten_ellip_arc(EmulationState& emu, const ArcGeometry& arc,
                                   std::uint16_t closure, double step);
// The circular arc from p[0] through p[1] to p[2]: drawn when `draw` is set (as a Bezier chain,
// which returns 0), else only flattened into the arc buffer; the point count.
std::int32_t geo_arc3pt_points(EmulationState& emu, const Point p[3], std::uint16_t closure,
                               bool draw, double step);

// The handlers of the 2-D primitives.
void emu_polyline(EmulationState& emu, const EmuElement& e);
void emu_disjoint_polyline(EmulationState& emu, const EmuElement& e);
void emu_polymarker(EmulationState& emu, const EmuElement& e);
void emu_polygon(EmulationState& emu, const EmuElement& e);
void emu_polygon_set(EmulationState& emu, const EmuElement& e);
void emu_rectangle(EmulationState& emu, const EmuElement& e);
void emu_circle(EmulationState& emu, const EmuElement& e);
void emu_circ_arc_3pt(EmulationState& emu, const EmuElement& e);
void emu_circ_arc_3pt_close(EmulationState& emu, const EmuElement& e);
void emu_circ_arc_ctr(EmulationState& emu, const EmuElement& e);
void emu_circ_arc_ctr_close(EmulationState& emu, const EmuElement& e);
void emu_ellipse(EmulationState& emu, const EmuElement& e);
void emu_ellip_arc(EmulationState& emu, const EmuElement& e);
void emu_ellip_arc_close(EmulationState& emu, const EmuElement& e);
void emu_ellip_arc_3pt(EmulationState& emu, const EmuElement& e);
void emu_gdp(EmulationState& emu, const EmuElement& e);
void emu_nub(EmulationState& emu, const EmuElement& e);
void emu_nurb(EmulationState& emu, const EmuElement& e);
void emu_marker3d(EmulationState& emu, const EmuElement& e);
void emu_begin_figure(EmulationState& emu, const EmuElement& e);
void emu_end_figure(EmulationState& emu, const EmuElement& e);
void emu_new_region(EmulationState& emu, const EmuElement& e);

}  // namespace metaink::emulation
