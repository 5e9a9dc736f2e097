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
  if (!size || *size > limit) return upright ? BracketStart::kBandsAtOnce : BracketStart::kNoMemory;
  bracket.rows.assign(*size, 0);
  bracket.collecting = true;
  return BracketStart::kCollecting;
}

std::size_t append_cell_band(CellArrayBracket& bracket, std::span<const std::uint8_t> band) {
  if (!bracket.collecting) return 0;
  const auto row = cell_row_bytes(bracket.nx, bracket.precision);
  if (!row) return 0;
  const std::size_t room = bracket.rows.size() - bracket.band_end;
  const std::size_t taken = std::min(band.size(), room) / *row * *row;
  std::copy_n(band.begin(), taken,
              bracket.rows.begin() + static_cast<std::ptrdiff_t>(bracket.band_end));
  bracket.band_end += taken;
  return taken;
}

std::optional<CollectedImage> end_cell_array(CellArrayBracket& bracket) {
  std::optional<CollectedImage> image;
  if (bracket.collecting) {
    image = CollectedImage{.p = bracket.p,
                           .q = bracket.q,
                           .r = bracket.r,
                           .nx = bracket.nx,
                           .ny = bracket.ny,
                           .precision = bracket.precision,
                           .rows = std::move(bracket.rows)};
  }
  bracket.rows = {};
  bracket.collecting = false;
  bracket.band_end = 0;
  bracket.draw_mode = kDrawModeCopy;
  bracket.nx = bracket.ny = 0;
  return image;
}

}  // namespace metaink::driver
