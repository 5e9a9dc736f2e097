// The pattern table and the character set list: what the picture defines for later fills and
// texts to use.
#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kPatternHeadBytes = 16;  // index, nx, ny, precision
constexpr std::int32_t kAddressedPrecisionZero = -32768;
constexpr std::int32_t kDefaultPatternSide = 8;
constexpr std::int32_t kDefaultPatterns = 8;
constexpr std::int32_t kCellsPerPattern = kDefaultPatternSide * kDefaultPatternSide;

// The order in which an 8 x 8 ordered dither turns its cells on.
constexpr std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

bool valid_depth(std::int32_t precision) {
  constexpr std::int32_t kDepths[] = {0, 1, 4, 8, 16, 24, 32};
  return std::find(std::begin(kDepths), std::end(kDepths), precision) != std::end(kDepths);
}

// Bytes of one row as the caller sends it, and as the table keeps it; 0 when too large.
std::size_t input_row_bytes(std::int32_t nx, std::int32_t precision) {
  const auto bits =
      checked_mul(static_cast<std::size_t>(nx), static_cast<std::size_t>(std::max(precision, 1)));
  return bits ? (*bits + 7) / 8 : 0;
}
std::size_t kept_row_bytes(std::int32_t nx, std::int32_t precision) {
  const std::size_t row = input_row_bytes(nx, precision);
  return precision == 0 ? row : (row + 3) / 4 * 4;
}

}  // namespace

// Stores pattern `index`, replacing one of the same index in its place. Patterns that no bitmap
// can hold (no cells, an unknown depth, cells shorter than stated) push 303 and are not kept.
void store_pattern(Driver& d, std::int32_t index, std::int32_t nx, std::int32_t ny,
                   std::int32_t precision, std::span<const std::uint8_t> cells) {
  const std::size_t in_row = input_row_bytes(nx, precision);
  const std::size_t row = kept_row_bytes(nx, precision);
  const auto size = checked_mul(row, static_cast<std::size_t>(std::max(ny, 0)));
  if (nx < 1 || ny < 1 || !valid_depth(precision) || in_row == 0 || !size ||
      cells.size() < in_row * static_cast<std::size_t>(ny)) {
    push_error(d.state.errors, DriverError::kWrite);
    return;
  }
  Pattern p{index, nx, ny, precision, std::vector<std::uint8_t>(*size, 0)};
  for (std::int32_t y = 0; y < ny; ++y) {
    std::memcpy(p.rows.data() + row * static_cast<std::size_t>(y),
                cells.data() + in_row * static_cast<std::size_t>(y), in_row);
  }
  d.state.picture.patterns.put(index, std::move(p));
  // A brush made from the old cells is made again at the next fill.
  AttributeLevel& level = current_level(d.context.levels);
  if (level.brush_hatch == index) level.brush_hatch = 0;
}

void store_default_patterns(Driver& d) {
  for (std::int32_t k = 1; k <= kDefaultPatterns; ++k) {
    const std::int32_t on = kCellsPerPattern * k / (kDefaultPatterns + 1);
    std::uint8_t cells[kDefaultPatternSide] = {};
    for (int y = 0; y < kDefaultPatternSide; ++y)
      for (int x = 0; x < kDefaultPatternSide; ++x)
        if (kBayer8[y][x] < on) cells[y] |= static_cast<std::uint8_t>(0x80 >> x);
    store_pattern(d, k, kDefaultPatternSide, kDefaultPatternSide, 0, cells);
  }
}

void dd_pattern_table(Driver& d, const Element& e) {
  const auto index = field_at<std::int32_t>(e, kParameters);
  const auto nx = field_at<std::int32_t>(e, kParameters + 4);
  const auto ny = field_at<std::int32_t>(e, kParameters + 8);
  auto precision = field_at<std::int32_t>(e, kParameters + 12);
  const std::size_t at = kParameters + kPatternHeadBytes;
  std::span<const std::uint8_t> cells = e.record.subspan(std::min(at, e.record.size()));
  if (precision < 0) {
    // The cells stay in the caller's memory; the record carries their address.
    precision = precision == kAddressedPrecisionZero ? 0 : -precision;
    const auto* address = reinterpret_cast<const std::uint8_t*>(field_at<std::uintptr_t>(e, at));
    const std::size_t bytes =
        input_row_bytes(nx, precision) * static_cast<std::size_t>(std::max(ny, 0));
    cells = address != nullptr ? std::span(address, bytes) : std::span<const std::uint8_t>{};
  }
  store_pattern(d, index, nx, ny, precision, cells);
}

void dd_character_set_list(Driver& d, const Element& e) {
  auto& list = d.state.picture.character_sets;
  list.clear();
  auto r = e.reader();
  while (!r.at_end() && list.size() < kListCapacity) {
    CharacterSetEntry entry;
    entry.type = r.word();
    const std::string_view name = r.string();
    if (r.short_read) break;
    std::copy_n(name.begin(), std::min(name.size(), entry.name.size() - 1), entry.name.begin());
    list.push_back(entry);
  }
}

}  // namespace metaink::driver
