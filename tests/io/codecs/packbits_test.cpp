/*
 * Checks packbits_row twice: against packed bytes written out by hand, and by letting libtiff
 * unpack generated rows back to their source.
 */
#include "io/codecs/packbits.h"

#include <gtest/gtest.h>

#include "io/codecs/span_source.h"
#include "io/codecs/tiff_judge.h"

namespace metaink::io::codecs {
namespace {

std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& row) {
  std::vector<std::uint8_t> out;
  packbits_row(row, out);
  return out;
}

TEST(PackBits, RunsAndLiteralsHaveTheirFixedForm) {
  struct Case {
    std::vector<std::uint8_t> row, packed;
  };
  // A first byte of 0x81 to 0xFF repeats the next byte 257 minus that many times, so 0xFE means 3
  // and 0x81 the maximum of 128. Of 129 equal bytes one is left over and becomes a literal.
  const Case cases[] = {
      {{0x41, 0x41, 0x41, 0x42, 0x43}, {0xFE, 0x41, 0x01, 0x42, 0x43}},
      {std::vector<std::uint8_t>(130, 7), {0x81, 7, 0xFF, 7}},
      {std::vector<std::uint8_t>(129, 7), {0x81, 7, 0x00, 7}},
      {{9}, {0x00, 9}},
      {{}, {}},
      {{1, 2, 2}, {0x00, 1, 0xFF, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(pack(c.row), c.packed) << c.row.size();
}

TEST(PackBits, LibtiffUnpacksEveryRowToItsSource) {
  constexpr std::uint32_t kWidth = 700;
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<std::vector<std::uint8_t>> packed;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    auto row = testing::sample_data(kWidth, seed);
    // Every third row gets 300 equal bytes, too long for one run.
    if (seed % 3 == 0) std::fill(row.begin() + 100, row.begin() + 400, 0x55);
    rows.push_back(row);
    packed.push_back(pack(row));
  }
  EXPECT_EQ(testing::tiff_unpack_rows(packed, kWidth), rows);
}

}  // namespace
}  // namespace metaink::io::codecs
