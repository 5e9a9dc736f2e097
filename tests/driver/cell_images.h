// Images for cell-array tests: cells packed at any precision the way a filter sends them, rows
// top first, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "driver/cells.h"

namespace metaink::test {

// `value(x, y)` gives each cell: a 0xRRGGBB colour at precision 24, else a colour index (one bit
// at precisions 0 and 1).
inline std::vector<std::uint8_t> pack_cells(
    std::int32_t precision, std::int32_t nx, std::int32_t ny,
    const std::function<std::uint32_t(std::int32_t, std::int32_t)>& value) {
  const std::uint32_t row = driver::cell_row_bytes(nx, precision);
  std::vector<std::uint8_t> cells(std::size_t{row} * static_cast<std::size_t>(ny), 0);
  for (std::int32_t y = 0; y < ny; ++y) {
    std::uint8_t* r = cells.data() + std::size_t{row} * static_cast<std::size_t>(y);
    for (std::int32_t x = 0; x < nx; ++x) {
      const std::uint32_t v = value(x, y);
      switch (precision) {
        case 24:
          r[3 * x] = static_cast<std::uint8_t>(v >> 16);
          r[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          r[3 * x + 2] = static_cast<std::uint8_t>(v);
          break;
        case 8:
          r[x] = static_cast<std::uint8_t>(v);
          break;
        case 4:
          r[x / 2] |= static_cast<std::uint8_t>(v << (x % 2 == 0 ? 4 : 0));
          break;
        default:
          r[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
      }
    }
  }
  return cells;
}

}  // namespace metaink::test
