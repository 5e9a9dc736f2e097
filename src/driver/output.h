// The device output layer: the one way in which the driver's handlers and drawing routines put
// shapes into the metafile.
//
// Points arrive in device units (the handlers transform them first) as 24-byte points whose flag
// says which edges are visible and where a subpolygon closes. Every output function writes the
// picture's temporary clip rectangle around its records, and writes the pen and brush that the
// attribute bundles ask for only when the player does not already hold them.
//
// The slot table lets drawing routines reach the same functions, and lets a routine that paints
// in bands put its own polygon function and loaders in place while it paints.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "base/palette.h"
#include "driver/picture.h"

namespace metaink::driver {

struct Driver;
struct DevicePair;
struct MetafileOutput;

// A colour as the metafile takes it: 0x02bbggrr.
using Colour = std::uint32_t;
inline constexpr Colour kBlack = 0x02000000;
inline constexpr Colour kWhite = 0x02FFFFFF;

enum InteriorStyle : std::uint16_t {
  kHollow = 0,
  kSolid = 1,
  kPattern = 2,
  kHatch = 3,
  kEmpty = 4
};

struct LineBundle {
  std::int32_t type = 1;
  double width = 1;  // VDC
  Colour colour = kBlack;
};

struct FillBundle {
  std::uint16_t interior_style = kHollow;
  Colour colour = kBlack;
  std::int32_t hatch = 1;    // the hatch index of a hatched interior
  std::int32_t pattern = 1;  // the pattern table index of a pattern interior
};

struct EdgeBundle {
  std::int32_t type = 1;
  double width = 1;  // VDC
  Colour colour = kBlack;
  std::uint16_t visible = 0;
};

struct Bundles {
  LineBundle line;
  FillBundle fill;
  EdgeBundle edge;
  // The edges of the next polygon are drawn with its fill: cleared while a polygon set draws its
  // visible edges apart.
  bool polygon_edges = true;
};

using PointsOutput = void (*)(Driver&, std::span<Point>);
using Loader = void (*)(Driver&);

struct DeviceOutputSlots {
  PointsOutput disjoint = nullptr;
  PointsOutput polyline = nullptr;
  PointsOutput polygon = nullptr;
  PointsOutput edges = nullptr;
  PointsOutput polygon_set = nullptr;
  void (*rectangle)(Driver&, const Point& first, const Point& second) = nullptr;
  Loader load_edge = nullptr;
  Loader load_fill = nullptr;
  Loader load_line = nullptr;
  // One image, rows bottom first, into a target rectangle (see dd_out_cell_array).
  void (*cell_array)(Driver&, std::int32_t precision, std::int32_t width, std::int32_t height,
                     std::int32_t x, std::int32_t y, std::int32_t target_width,
                     std::int32_t target_height, std::span<const std::uint8_t> bits) = nullptr;
  // The figure delimiters, for drawing routines that build a figure of their own.
  Loader new_region = nullptr;
  Loader begin_figure = nullptr;
  Loader end_figure = nullptr;
};

// The default functions, which the open puts in the slots.
DeviceOutputSlots default_output_slots();

void dd_out_polyline(Driver& d, std::span<Point> points);
void dd_out_polygon(Driver& d, std::span<Point> points);
void dd_out_disjoint(Driver& d, std::span<Point> points);
void dd_out_edges(Driver& d, std::span<Point> points);
void dd_out_polygon_set(Driver& d, std::span<Point> points);
void dd_out_rect(Driver& d, const Point& first, const Point& second);

// The pen of the line bundle; the brush of the fill bundle; the pen of the edge bundle (drawn
// with the next polygon when edges are visible).
void dd_load_line_attrs(Driver& d);
void dd_load_fill_attrs(Driver& d);
void dd_load_edge_attrs(Driver& d);

// The fill bundle as it is drawn: with the "Gradient Mode" setting off a gradient interior is a
// solid fill in one of its colours.
FillBundle dd_effective_fill(const Driver& d);

// The shape as one Polygon record, or one PolyPolygon for two or more subpolygons of `counts`
// points each, with whatever pen and brush are selected.
void write_polygon_records(Driver& d, std::span<const Point> points,
                           std::span<const std::uint32_t> counts);
// Selects the current level's pen and brush again after a routine selected its own: the level's
// objects, the stock ones it holds, or the black pen and white brush.
void reselect_level_objects(Driver& d);
// Makes the pen of the driver's current line (`DriverState::line`) the selected one.
void dd_realize_line_pen(Driver& d);
// What a line record needs before it: the background of a dashed pen's gaps and, outside
// figures (whose path has its pen), the line's pen.
void dd_prepare_line_record(Driver& d);

// What a closed shape needs besides its brush: the background that a hatch or one-bit pattern
// shows (the auxiliary colour), and the pen. `dd_realize_edge_pen` selects the pen that the
// shape's record is written with and is true when that pen draws the visible edge completely.
// Otherwise (edges invisible, or drawn apart as a closed line) the pen is 1 unit wide in the
// fill colour: inside the frame for a hollow interior and for the pieces of a wide line, null
// for the rest.
void dd_sync_aux_bkcolor(Driver& d);
bool dd_realize_edge_pen(Driver& d);

// Adds a colour that the metafile uses to the picture's palette.
void remember_colour(Driver& d, Colour c);

// Pushes an attribute level with the picture's clip rectangle when one applies; true when it
// did, and the caller pops the level after its records.
bool dd_emit_clip_rect(Driver& d);

// One PolyPolygon record (EMF POLYPOLYGON16) of the subpolygons whose point counts are `counts`.
void write_polypolygon(MetafileOutput& out, std::span<const DevicePair> pairs,
                       std::span<const std::uint32_t> counts);

// The metafile colour of a 32-byte colour slot under the picture's colour selection mode.
Colour colour_of_slot(const Driver& d, std::span<const std::uint8_t> slot);
// The colour of `slot` for `use`: in indexed selection the index is kept, so that the colour
// follows its table entry (see `recolour_indexed`).
Colour take_colour(Driver& d, std::span<const std::uint8_t> slot, ColourUse use);
// Gives `use` the colour of table entry `index` and keeps the index.
void take_colour_index(Driver& d, ColourUse use, std::uint8_t index);
// Every stored colour that names a table entry takes that entry's present colour; run whenever
// the current colour table changes.
void recolour_indexed(Driver& d);
Colour colour_of_rgb(const Rgb& rgb);

// A pen of `width` device units and a Windows pen `style` (0 solid), made and selected unless the
// player holds it already.
void select_pen(Driver& d, std::int32_t width, Colour colour, std::uint32_t style = 0);
// Selects a stock pen or brush, deleting the level's own object.
void select_stock_pen(Driver& d, std::int32_t stock);
void select_stock_brush(Driver& d, std::int32_t stock);

}  // namespace metaink::driver
