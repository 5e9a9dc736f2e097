// Cell arrays: raster images that a picture places on a parallelogram.
//
// The handler copies the caller's cells (it never changes them), turns 24-bit cells into the
// metafile's blue-green-red order after the "Color Mode" translation, counts them for the
// picture's palette, and places the image. An upright image (rows along x or y, no slant) is
// mirrored and flipped as its corners ask and written into their bounding box; a turned one is
// resampled into that box and clipped to its parallelogram (drawing/turned_cells.cpp).
//
// Between BEGIN and END CELL ARRAY the images of the CELL ARRAY elements are bands of one image,
// collected and drawn at the end, or drawn one by one when they are upright and "Band Raster
// Data" is on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "base/palette.h"
#include "driver/drawing/cell_bracket.h"

namespace metaink::driver {

struct Driver;

// The parallelogram of an image in VDC: P at the first cell of the first row, Q diagonally
// opposite at the last cell of the last row, R at the end of the first row.
struct CellPlacement {
  Point p;
  Point q;
  Point r;
};

// An image: `ny` rows of `nx` cells of `precision` bits (0 and 1 both one bit), top row first,
// each row padded to 4 bytes.
struct CellImage {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t precision = 0;
  std::span<const std::uint8_t> cells;
};

// The cell-array state of a driver context.
struct CellArrayState {
  std::uint16_t mode = 3;    // chooses the raster operation; 3 copies the source
  bool transparent = false;  // the auxiliary colour is see-through (palette images)
  bool saw_24_bit = false;   // a 24-bit image was drawn in this picture
  QuantState histogram;      // its colours, for the palette at END PICTURE
  CellArrayBracket bracket;  // the image that BEGIN CELL ARRAY opened
};

// Colour translation by "Color Mode" (1 to 4; others leave the cells) of `count` 3-byte cells.
void dd_translate_colors(std::int32_t count, std::uint8_t* row, std::uint32_t mode);

// Cell `i` of a row of cells of `bits` bits (1, 4, 8 or 24), and its replacement; bytes of
// larger cells in order.
void copy_cell(const std::uint8_t* from_row, std::int32_t from, std::uint8_t* to_row,
               std::int32_t to, std::int32_t bits);

// Bytes of one row, padded to 4; 0 when the size overflows.
std::uint32_t cell_row_bytes(std::int32_t nx, std::int32_t precision);

// The raster operation of a cell-array mode; modes outside the table copy the source.
std::uint32_t cell_array_rop(std::uint32_t mode);

// Places an image (rows as CellImage describes them) on its parallelogram. Pushes 300 when a
// working image cannot be had.
void dd_draw_cell_array(Driver& d, const CellPlacement& placement, double edge_extension,
                        const CellImage& image);

// Places an image whose rows do not run along x or whose columns do not run along y: every cell
// of the corners' device bounding box takes the image cell under its centre, and the box is
// clipped to the parallelogram. A parallelogram without area, and precisions other than 0, 1,
// 4, 8 and 24, draw nothing.
void dd_draw_turned_cells(Driver& d, const CellPlacement& placement, double edge_extension,
                          const CellImage& image);

// P, Q, R and S = P + Q - R in device units.
std::array<Point, 4> device_corners(const Driver& d, const CellPlacement& placement);

// The device rectangle that an image with device corners P, Q, R, S covers: the edge with the
// larger y moved down by the edge extension, then the rounded bounding box, one unit larger.
struct TargetBox {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};
TargetBox cell_target(const std::array<Point, 4>& corners, double edge_extension);

// BEGIN CELL ARRAY with its corners (VDC) and values; END CELL ARRAY draws what it collected.
void dd_begin_cell_bracket(Driver& d, const Point corners[3], const CellArrayValues& values);
void dd_end_cell_bracket(Driver& d);

// The cell-array output slot: one image of width x height cells, rows bottom first, into the
// target rectangle (device units), with its palette from the colour table.
void dd_out_cell_array(Driver& d, std::int32_t precision, std::int32_t width, std::int32_t height,
                       std::int32_t x, std::int32_t y, std::int32_t target_width,
                       std::int32_t target_height, std::span<const std::uint8_t> bits);

}  // namespace metaink::driver
