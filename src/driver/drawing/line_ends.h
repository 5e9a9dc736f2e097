// Lines that no metafile pen can draw: line-end shapes (arrow heads, bars, boxes, circles), the
// body of a wide line as filled polygons with caps and joins, and dash patterns.
//
// All of it is in device units. Shapes are drawn in a local frame where 32767 is the full length
// and 16383 half the width; the routines install a point transformation that maps that frame
// onto the line (x from the end point into the line) and take it back before they return.
// Finished pieces go to a `ShapeSink`: polygons for filled shapes and bodies, polylines for
// outlines and dashes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "driver/drawing/sink.h"
#include "driver/transform.h"

namespace metaink::driver {

inline constexpr double kShapeLength = 32767;
inline constexpr double kShapeHalfWidth = 16383;

// Line-end kinds 1 to 14 are shapes 0 to 13; a line-end kind of 0 draws nothing.
inline constexpr std::int32_t kLineEndShapeCount = 14;
struct LineEndShape {
  std::span<const Point> points;
  bool filled = false;
  bool bar = false;  // a bar across the end point, drawn with a hairline after the shape
};
// The shape for an index (kind - 1), or null outside 0..13.
const LineEndShape* line_end_shape(std::int32_t index);
// The pen width of a shape's outline: the line's own for kinds 1 to 7 and 14, else a hairline.
double line_end_pen_width(std::int32_t index, double width);

// A shape through the installed transformation: the outline (filled shapes closed by a copy of
// their first point) and the bar, empty for shapes without one.
struct LineEndPieces {
  std::vector<Point> outline;
  bool filled = false;
  std::vector<Point> bar;
};
LineEndPieces line_end_pieces(const PointTransformState& transform, std::int32_t index);

// Where an arrow's line stops, in the shape frame: the base of kinds 1 to 6.
inline constexpr Point kLineEndBase = {.x = 16384, .y = -1};
inline constexpr std::int32_t kPulledLineEnds = 6;  // kinds 1..6 pull the line back

// Moves the line's end onto `base`: direction +1 the first point, -1 the last. Points after the
// end that lie within the end's reach of the base (taxicab distance) move onto the base too.
void dd_pull_line_end(const Point& base, std::span<Point> points, std::int32_t direction);

// A line end as the line attributes hold it: kind 0 (none) to 14 and two factors.
struct LineEnd {
  std::uint16_t kind = 0;
  double width_factor = 1;
  double length_factor = 1;
};

// Draws the line's start and end shapes and pulls its ends back to their bases. `scale` is the
// line width in device units (the VDC width times the VDC-to-device y scale): a shape is
// scale x width factor wide and that times its length factor long. Needs two points.
void draw_line_end_shapes(PointTransformState& transform, const LineEnd& start, const LineEnd& end,
                          double scale, std::span<Point> points, const ShapeSink& sink);

enum CapKind : std::uint16_t {
  kCapButt = 0,
  kCapRound = 1,
  kCapSquare = 2,
  kCapTriangle = 3,
  kCapPointed = 4,
};
enum JoinKind : std::uint16_t { kJoinMitre = 0, kJoinRound = 1, kJoinBevel = 2 };
enum WideLineMode : std::uint32_t {
  kWideOpen = 0,
  kWideOpenWithoutCaps = 1,
  kWideClosed = 2,  // the last segment joins the first
  kWideCapsOnly = 3,
};

struct LineCap {
  std::uint16_t kind = kCapButt;
  double width_factor = 1;
  double length_factor = 1;
};

// A point whose x is exactly this separates two runs of a line: no segment joins across it.
inline constexpr double kSeparatorX = 32767.0;
// A mitre whose corners lie further apart than this many line widths becomes a bevel.
inline constexpr double kMitreLimit = 10.0;

struct WideLine {
  double width = 0;  // device units; 0 means a hairline of the default scale
  LineCap start;
  LineCap end;
  std::uint16_t join = kJoinMitre;
  std::uint32_t mode = kWideOpen;
  double vdc_larger_side = 0;  // the VDC extent's larger side, for the default scale
  double mitre_limit = kMitreLimit;
};

// Draws the body of a wide line with its caps and joins through the sink's polygons. The points
// are not changed. Nothing is drawn for fewer than two distinct points. Returns 0.
std::int32_t dd_line_ends(PointTransformState& transform, const WideLine& line,
                          std::span<const Point> points, const ShapeSink& sink);

}  // namespace metaink::driver
