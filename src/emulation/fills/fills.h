// The fills, markers and warps that the layer draws itself when the real driver cannot:
// hatches as families of parallel lines, picture hatches, geometric patterns tiled from a
// segment, gradients turned into an interpolated interior, markers drawn from the shared
// marker table, and warps that bend every point through a grid of Bezier patches.
//
// Every emulated fill draws over the polygon's bounding box and is kept inside the polygon by a
// protection region that the layer opens around it (`fill_begin_clip_region`). The fills change
// the line, edge and fill attributes on the output while they draw; `emu_put_line_attrs`,
// `emu_put_edge_attrs` and `emu_put_fill_attrs` send a saved set back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/budget.h"
#include "base/geometry.h"
#include "emulation/attributes/areas.h"
#include "emulation/fills/hatch_types.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;
struct PathPoint;
struct HatchStyleDef;

// Region ids that fill clips take: 0 to 31999; `kFreshRegion` asks for the lowest unused.
inline constexpr std::int32_t kFreshRegion = -32000;
inline constexpr std::int32_t kRegionIds = 32000;

// Origins of a hatch style definition.
inline constexpr std::uint16_t kHatchBuiltIn = 1;
inline constexpr std::uint16_t kHatchDefined = 2;

// A family that would need more lines than twice this across a polygon (its periods both ways
// from the polygon's corner, times its line records) draws none.
inline constexpr double kHatchLineLimit = 100000;

// One cell of a pattern lattice: corners P0, P0 + H, P0 + H + W, P0 + W, its integer lattice
// position (steps along W, along H) and whether it is drawn mirrored.
struct PatternTile {
  Point corners[4];
  std::int64_t column = 0;
  std::int64_t row = 0;
  std::uint32_t mirror = 0;
};

// A patch in force as a warp: the rectangle it maps from (after the transformation stack),
// degrees m across its rows and n along them, its kind (only kind 1 warps), and the control
// rows, one recorded GDP element record (24-byte header; identifier, point count, 24-byte
// points) each, already through the transformation stack.
struct WarpPatch {
  std::int32_t id = 0;
  Point corners[2];
  std::int32_t m = 0;
  std::int32_t n = 0;
  std::uint16_t kind = 0;
  const std::vector<std::vector<std::uint8_t>>* rows = nullptr;
  // The grid's size in points along a row when the caller has checked every row already; 0
  // has the warp check them.
  std::int32_t checked_points = 0;
};
inline constexpr std::uint16_t kWarpingPatch = 1;

// What the fills keep between elements.
struct FillState {
  // By region id: whether a fill clip holds it, and whether that clip is switched off again
  // (so that its id may be taken once every id is in use).
  std::vector<std::uint8_t> regions;
  std::int32_t lowest_free = 0;  // no id below it is free
  // Work lists of their own, so that a fill never writes into a list its caller still reads.
  std::vector<HatchFamily> families;
  std::vector<Point> clip;
  std::vector<Point> line;
  std::vector<Point> shape;
  std::vector<Point> run;
  std::vector<Point> marker;
  std::vector<PathPoint> marker3d;             // one list of a 3-D marker, in design units
  std::vector<WarpPatch> warps;                // the warp stack: the last pushed last
  std::vector<std::int32_t> patterns_drawing;  // pattern indexes being tiled, innermost last
  // The work that the outermost pattern or picture hatch being drawn has left, for itself and
  // for the fills inside its tiles, in pieces; -1 while none is drawn.
  std::int64_t tile_pieces_left = -1;
  // Where each pattern index lies in the kept geometric pattern definitions, for the definitions
  // it was built from (they are replaced in place or appended, never removed).
  std::unordered_map<std::int32_t, std::size_t> pattern_position;
  std::size_t pattern_positions_of = 0;
};

// The work of one tiled fill (a pattern or a picture hatch) with the tiled fills drawn inside its
// tiles: its tiles times the pieces each one draws, a piece being about one point. As many as
// the points that a warp may cut one fill into; a tiled fill that would pass what is left draws
// no tiles.
inline constexpr std::int64_t kTilePieces = kPiecesOfOneElement;

// Holds that work while the outermost tiled fill draws; one drawn inside it takes its share from
// what the outer one has left.
struct TilePieces {
  explicit TilePieces(FillState& state) : f(state), outer(state.tile_pieces_left < 0) {
    if (outer) f.tile_pieces_left = kTilePieces;
  }
  ~TilePieces() {
    if (outer) f.tile_pieces_left = -1;
  }
  TilePieces(const TilePieces&) = delete;
  TilePieces& operator=(const TilePieces&) = delete;
  // The most tiles of `each` pieces that what is left allows.
  std::int64_t most_tiles(std::int64_t each) const {
    return f.tile_pieces_left / std::max<std::int64_t>(each, 1);
  }
  void take(std::int64_t tiles, std::int64_t each) const {
    f.tile_pieces_left -= tiles * std::max<std::int64_t>(each, 1);
  }

  FillState& f;
  bool outer;
};

// Installs the fills, markers and warp on the geometry output's hooks.
void fill_install(EmulationState& emu);

// Sends the saved area back: copies it over the state's area and sends each of its attributes
// to the output context.
void emu_put_line_attrs(EmulationState& emu, const LineArea& saved);
void emu_put_edge_attrs(EmulationState& emu, const EdgeArea& saved);
void emu_put_fill_attrs(EmulationState& emu, const FillArea& saved);

// Fill clips. `fill_begin_clip_region` opens a clip to the polygon (n points; the closing flags
// of a polygon set end its subpaths) with `id`, or with a fresh id for `kFreshRegion`, which it
// writes back; the id is returned. `fill_end_clip_region` switches the clip off again.
std::int32_t fill_begin_clip_region(EmulationState& emu, std::int32_t n, const Point* points,
                                    std::int32_t& id);
void fill_end_clip_region(EmulationState& emu, std::int32_t id);
// Forgets every region id (each picture body starts with none).
void fill_reset_regions(EmulationState& emu);

// Hatch style definitions: from a HATCH STYLE DEFINITION record, or a built-in `def` when
// `e` is null. A built-in style never replaces an existing definition of its index.
void fill_hatch_def_put(EmulationState& emu, const EmuElement* e, HatchStyleDef* def);
// The built-in styles of the picture body, from its VDC extent.
void fill_hatch_def_defaults(EmulationState& emu);
// The hatch emulation for one polygon of n points.
void fill_hatch(EmulationState& emu, std::int32_t n, Point* points);
// Draws the lines of one family through the sweep position p, each `half` long either side,
// at angle `a` (radians).
void fill_hatch_style_lines(EmulationState& emu, const Point& p, double half, double a,
                            const HatchFamily& family);
// Tiles the picture of a hatch index over the polygon's bounding box, inside the open clip.
void fill_picture_hatch(EmulationState& emu, std::int32_t n, const Point* points,
                        std::int32_t index);

// Pattern emulation for one polygon; the gradient as one INTERPOLATED INTERIOR.
void fill_pattern_tiles(EmulationState& emu, std::int32_t n, Point* points);
void fill_gradient_to_interp(EmulationState& emu, std::int32_t n, Point* points);

// Markers at n positions (24-byte points), and at n 3-D positions.
void geo_polymarker_out(EmulationState& emu, std::int32_t n, Point* points);
void geo_marker3d_out(EmulationState& emu, std::int32_t n, const PathPoint* points);

// Bends n points in place through one patch.
void geo_warp_patch(EmulationState& emu, const WarpPatch& patch, std::int32_t n, Point* points);
// Bends n points in place through every warp on the warp stack, the last pushed first.
void geo_warp_points(EmulationState& emu, std::int32_t n, Point* points);
// One tensor-product Bezier patch of degrees m (across rows) and n (along them) at u, v in
// [0, 1]: rows[j][i] for j 0..m, i 0..n; writes x and y of the result.
void geo_warp_eval(double u, double v, std::int32_t m, std::int32_t n, const Point* const* rows,
                   Point& out);

}  // namespace metaink::emulation
