/*
 * Gathers the bands of a cell array into one image, or tells the caller to draw them singly. All
 * state sits in the caller's CellArrayBracket: begin fills it and picks the way, append adds rows
 * only while `collecting` is set, and end moves the rows out and resets it. Append and end work
 * out the row size again from `nx` and `precision`, so neither may change while the bracket is
 * open.
 */
#include "driver/drawing/cell_bracket.h"

#include <algorithm>

#include "base/numeric.h"

namespace metaink::driver {
namespace {

constexpr std::int32_t kPrecisionUnset = -32768;
constexpr std::size_t kRowAlignment = 4;
constexpr std::size_t kBitsPerByte = 8;

}  // namespace

std::optional<std::size_t> cell_row_bytes(std::int64_t nx, std::uint32_t precision) {
  if (nx <= 0) return std::nullopt;
  // Precision 0 counts as 1 bit per cell, so a result is never 0 and callers can divide by it.
  // With nx = 3 and 24 bits, 72 bits make 9 bytes, padded to 12.
  const auto bits =
      checked_mul(static_cast<std::size_t>(nx), std::max<std::uint32_t>(precision, 1));
  if (!bits) return std::nullopt;
  const std::size_t bytes = *bits / kBitsPerByte + (*bits % kBitsPerByte != 0 ? 1 : 0);
  const auto padded = checked_add(bytes, kRowAlignment - 1);
  if (!padded) return std::nullopt;
  return *padded / kRowAlignment * kRowAlignment;
}

bool cell_array_upright(const Point& p, const Point& q, const Point& r) {
  return p.y == r.y && q.x == r.x;
}

BracketStart begin_cell_array(CellArrayBracket& bracket, const Point corners[3],
                              const CellArrayValues& values, bool band_raster_data,
                              std::size_t limit) {
  bracket.rows = {};
  bracket.p = corners[0];
  bracket.q = corners[1];
  bracket.r = corners[2];
  bracket.nx = values.nx > 0 ? static_cast<std::uint32_t>(values.nx) : 0;
  bracket.ny = values.ny > 0 ? static_cast<std::uint32_t>(values.ny) : 0;
  // Widened to 64 bits because the lowest 32-bit value cannot be negated in 32 bits.
  const std::int64_t precision = values.precision;
  bracket.precision = values.precision == kPrecisionUnset
                          ? 0
                          : saturate<std::uint32_t>(precision < 0 ? -precision : precision);
  bracket.a = values.a;
  bracket.b = values.b;
  bracket.draw_mode =
      values.draw_mode >= 0 && values.draw_mode <= kDrawModeLast ? values.draw_mode : kDrawModeCopy;
  bracket.transparent = values.transparent == 1;
  bracket.band_end = 0;
  bracket.collecting = false;
  const bool upright = cell_array_upright(corners[0], corners[1], corners[2]);
  if (band_raster_data && upright) return BracketStart::kBandsAtOnce;
  const auto row = cell_row_bytes(values.nx, bracket.precision);
  if (!row || values.ny <= 0) return BracketStart::kNothing;
  const auto size = checked_mul(*row, static_cast<std::size_t>(values.ny));
  // An image that overflows or passes the limit can still go band by band when upright; otherwise
  // it ends as kNoMemory.
  if (!size || *size > limit) return upright ? BracketStart::kBandsAtOnce : BracketStart::kNoMemory;
  // The rows grow as the bands bring them, so that the memory follows the bands that came, not
  // the sizes that BEGIN CELL ARRAY claimed.
  bracket.full_bytes = *size;
  bracket.collecting = true;
  return BracketStart::kCollecting;
}

std::size_t append_cell_band(CellArrayBracket& bracket, std::span<const std::uint8_t> band) {
  if (!bracket.collecting) return 0;
  const auto row = cell_row_bytes(bracket.nx, bracket.precision);
  if (!row) return 0;
  // Cannot wrap: `taken` never exceeds `room`, so `band_end` stays within `full_bytes`.
  const std::size_t room = bracket.full_bytes - bracket.band_end;
  // With 4-byte rows and 8 bytes of room, a band of 7 bytes gives 4; the odd 3 are dropped, not
  // joined to the next band.
  const std::size_t taken = std::min(band.size(), room) / *row * *row;
  bracket.rows.insert(bracket.rows.end(), band.begin(),
                      band.begin() + static_cast<std::ptrdiff_t>(taken));
  bracket.band_end += taken;
  return taken;
}

std::optional<CollectedImage> end_cell_array(CellArrayBracket& bracket) {
  std::optional<CollectedImage> image;
  const auto row = cell_row_bytes(bracket.nx, bracket.precision);
  const std::size_t rows = row ? bracket.band_end / *row : 0;
  if (bracket.collecting && rows > 0) {
    // Rows that no band brought are not drawn: the image ends at the last row that came, on
    // its share of the parallelogram from the first row's edge P R towards Q.
    const double share = static_cast<double>(rows) / bracket.ny;
    // With 5 of 10 rows the new Q lies midway between R and the old Q. A full image keeps the
    // given Q, free of rounding.
    const Point q{bracket.r.x + (bracket.q.x - bracket.r.x) * share,
                  bracket.r.y + (bracket.q.y - bracket.r.y) * share, bracket.q.flag};
    image = CollectedImage{.p = bracket.p,
                           .q = rows == bracket.ny ? bracket.q : q,
                           .r = bracket.r,
                           .nx = bracket.nx,
                           .ny = static_cast<std::uint32_t>(rows),
                           .precision = bracket.precision,
                           .rows = std::move(bracket.rows)};
  }
  // Runs whether or not an image was made, so a second call returns nothing. The corners,
  // `precision`, `a`, `b` and `transparent` stay as they were.
  bracket.rows = {};
  bracket.collecting = false;
  bracket.band_end = 0;
  bracket.full_bytes = 0;
  bracket.draw_mode = kDrawModeCopy;
  bracket.nx = bracket.ny = 0;
  return image;
}

}  // namespace metaink::driver
