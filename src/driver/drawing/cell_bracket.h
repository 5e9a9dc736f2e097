// The cell-array bracket: BEGIN CELL ARRAY opens an image of nx x ny cells over the corners P,
// Q, R, the CELL ARRAY elements that follow bring it band by band, and END CELL ARRAY draws the
// rows that came, on their share of the parallelogram. When the image is upright and "Band Raster
// Data" is on, each band is drawn at once instead and nothing is collected.
//
// Rows are whole bytes, padded to 4 bytes. Bands beyond the image's last row are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace metaink::driver {

// The raster operation of a cell array, 1..16 as the draw modes; others fall back to copy.
inline constexpr std::int32_t kDrawModeCopy = 3;
inline constexpr std::int32_t kDrawModeLast = 16;

struct CellArrayValues {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t precision = 0;  // local colour precision; its magnitude counts, -32768 is 0
  std::int32_t a = 0;          // kept, not used in drawing
  std::int32_t b = 0;
  std::int32_t draw_mode = kDrawModeCopy;
  std::int32_t transparent = 0;  // 1: the auxiliary colour is transparent
};

struct CellArrayBracket {
  Point p, q, r;
  std::uint32_t nx = 0;
  std::uint32_t ny = 0;
  std::uint32_t precision = 0;
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t draw_mode = kDrawModeCopy;
  bool transparent = false;        // outlives the bracket
  std::vector<std::uint8_t> rows;  // the rows that the bands brought
  std::size_t band_end = 0;        // bytes filled
  std::size_t full_bytes = 0;      // bytes of the whole image
  bool collecting = false;
};

// Bytes of one padded row, or nothing when the sizes are not positive or do not fit.
std::optional<std::size_t> cell_row_bytes(std::int64_t nx, std::uint32_t precision);

// Whether P, Q, R span an upright rectangle: P.y = R.y and Q.x = R.x.
bool cell_array_upright(const Point& p, const Point& q, const Point& r);

enum class BracketStart {
  kCollecting,   // the bands are gathered for END CELL ARRAY
  kBandsAtOnce,  // each band is drawn as it comes
  kNoMemory,     // nothing will be drawn: report 300
  kNothing,      // sizes without an image
};

// Opens the bracket, dropping any image still collected. `limit` bounds the buffer in bytes.
inline constexpr std::size_t kCellBufferLimit = std::size_t{1} << 30;
BracketStart begin_cell_array(CellArrayBracket& bracket, const Point corners[3],
                              const CellArrayValues& values, bool band_raster_data,
                              std::size_t limit = kCellBufferLimit);

// Appends a band's rows while collecting; returns the bytes taken, whole rows only.
std::size_t append_cell_band(CellArrayBracket& bracket, std::span<const std::uint8_t> band);

// Closes the bracket: the collected image, if any, for the caller to draw. The draw mode goes
// back to copy and the sizes to 0 in every case.
struct CollectedImage {
  Point p, q, r;
  std::uint32_t nx = 0, ny = 0, precision = 0;
  std::vector<std::uint8_t> rows;
};
std::optional<CollectedImage> end_cell_array(CellArrayBracket& bracket);

}  // namespace metaink::driver
