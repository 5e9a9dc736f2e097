// The layer in front of the recording driver, with an entry that also copies the cells that each
// CELL ARRAY or PATTERN TABLE points at when the driver receives it: a record that passes its
// cells by reference holds only their address, which is gone once the call returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {

inline constexpr std::size_t kCapSegments = 35;
inline void without_segments(RecordingDriver& d) { d.capabilities[kCapSegments] = 0; }

// The cells of each CELL ARRAY and PATTERN TABLE with negative precision that reached the
// driver, in order.
inline std::vector<std::vector<std::uint8_t>>& cells_seen() {
  static std::vector<std::vector<std::uint8_t>> seen;
  return seen;
}

inline DriverLongEntry& recorder_entry() {
  static DriverLongEntry entry = nullptr;
  return entry;
}

inline std::uint32_t watching_entry(std::uint64_t driver, std::int16_t operation, void* block,
                                    std::uint32_t size) {
  // Offsets of nx, ny, the precision and the cell pointer in 32-bit records, and the rows'
  // padding.
  constexpr struct {
    element::Code code;
    std::size_t nx, ny, precision, pointer, row_alignment;
  } kLayouts[] = {{element::kCellArray, 96, 100, 104, 110, 4},
                  {element::kPatternTable, 28, 32, 36, 40, 1}};
  constexpr std::int32_t kOneBit = -32768;
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  std::uint32_t code = 0;
  if (operation == DRIVER_OP_ELEMENT && size >= 4) std::memcpy(&code, bytes, 4);
  for (const auto& l : kLayouts) {
    if (code != l.code || size < l.pointer + 8) continue;
    std::int32_t nx = 0, ny = 0, precision = 0;
    std::uint64_t address = 0;
    std::memcpy(&nx, bytes + l.nx, 4);
    std::memcpy(&ny, bytes + l.ny, 4);
    std::memcpy(&precision, bytes + l.precision, 4);
    std::memcpy(&address, bytes + l.pointer, 8);
    if (precision >= 0 || address == 0) continue;
    const std::size_t bits = precision == kOneBit ? 1 : static_cast<std::size_t>(-precision);
    std::size_t row = (bits * static_cast<std::size_t>(nx) + 7) / 8;
    row = (row + l.row_alignment - 1) / l.row_alignment * l.row_alignment;
    const auto* cells = reinterpret_cast<const std::uint8_t*>(address);
    cells_seen().emplace_back(cells, cells + row * static_cast<std::size_t>(ny));
  }
  return recorder_entry()(driver, operation, block, size);
}

struct WatchedLayer {
  BindingContext* ctx = nullptr;
  RecordingDriver* driver = nullptr;
  HostRecord host{};

  explicit WatchedLayer(const std::function<void(RecordingDriver&)>& setup = {}) {
    driver = &fresh_recorder();
    native_driver(*driver);
    if (setup) setup(*driver);
    host = driver->host(true);
    recorder_entry() = host.long_entry;
    host.long_entry = watching_entry;
    cells_seen().clear();
    ctx = C_OpenCGI();
    EXPECT_EQ(C_Init(ctx, "out.wmf", "", 0, 0, &host), 0);
  }
  ~WatchedLayer() {
    C_Term(ctx);
    C_CloseCGI(ctx);
  }
  WatchedLayer(const WatchedLayer&) = delete;
  WatchedLayer& operator=(const WatchedLayer&) = delete;

  // The parameters of each element of `code` that reached the driver.
  std::vector<std::vector<std::uint8_t>> sent(element::Code code) const {
    std::vector<std::vector<std::uint8_t>> found;
    for (const RecordedElement& e : driver->elements)
      if (e.code() == code) found.emplace_back(e.bytes.begin() + 24, e.bytes.end());
    return found;
  }
  std::vector<element::Code> codes() const { return driver->codes(); }
};

}  // namespace metaink::test
