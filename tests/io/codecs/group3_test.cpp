#include "io/codecs/group3.h"

#include <gtest/gtest.h>

#include "io/codecs/span_source.h"
#include "io/codecs/tiff_judge.h"

namespace metaink::io::codecs {
namespace {

using testing::BitWriter;
using testing::SpanSource;

std::vector<std::uint8_t> decode_all(const std::vector<std::uint8_t>& coded, std::size_t piece,
                                     Status* end = nullptr, bool counted_only = false) {
  SpanSource source{&coded};
  Group3 fax;
  group3_start(fax, source.source());
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    const std::size_t n = group3_read(fax, counted_only ? nullptr : buffer.data(), piece);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < piece) break;
  }
  if (end != nullptr) *end = fax.state;
  return out;
}

// Rows of every kind: plain, solid, long runs that need make-up codes, and noise.
std::vector<std::uint8_t> test_bitmap(std::uint32_t width, std::uint32_t rows) {
  std::vector<std::uint8_t> bitmap(width / 8 * rows);
  std::uint32_t state = 77;
  for (std::uint32_t row = 0; row < rows; ++row) {
    std::uint8_t* line = bitmap.data() + row * (width / 8);
    std::uint32_t x = 0;
    std::uint8_t colour = 0;
    while (x < width) {
      state = state * 1103515245u + 12345u;
      std::uint32_t run = row % 4 == 0   ? width
                          : row % 4 == 1 ? (state >> 16) % 3000
                                         : (state >> 16) % 40;
      if (row % 8 == 4) colour = 1;
      for (std::uint32_t i = 0; i < run && x < width; ++i, ++x) {
        if (colour != 0) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      colour ^= 1;
    }
  }
  return bitmap;
}

TEST(Group3, DecodesTheBitmapThatLibtiffEncoded) {
  constexpr std::uint32_t kWidth = 2624;  // longer than the longest make-up code
  constexpr std::uint32_t kRows = 40;
  const auto bitmap = test_bitmap(kWidth, kRows);
  const auto coded = testing::tiff_group3(bitmap, kWidth, kRows);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
    Status end = Status::kOk;
    EXPECT_EQ(decode_all(coded, piece, &end), bitmap) << piece;
    EXPECT_EQ(end, Status::kEnded);
  }
  EXPECT_EQ(decode_all(coded, 333, nullptr, true).size(), bitmap.size());
}

TEST(Group3, LinesAreNotPaddedAndTheLastByteIsPaddedWithWhite) {
  BitWriter w;
  // Line 1: 13 pixels, white 3 (1000), black 10 (0000100); then EOL after fill bits;
  // line 2: white 2 (0111), black 1 (010).
  w.code(0b1000, 4);
  w.code(0b0000100, 7);
  w.code(0, 5);
  w.code(1, 12);
  w.code(0b0111, 4);
  w.code(0b010, 3);
  // Pixels: 000 1111111111 | 00 1, padded: 00011111 11111001 00000000? 16 pixels fill 2 bytes.
  const std::vector<std::uint8_t> wanted = {0b00011111, 0b11111001};
  EXPECT_EQ(decode_all(w.bytes, 10), wanted);
  // Line 2's first pixel lies in bit 2 of the second byte.
  BitWriter odd;
  odd.code(0b1000, 4);
  odd.code(0b0000100, 7);
  odd.code(1, 12);
  odd.code(0b1000, 4);  // white 3
  odd.code(0b11, 2);    // black 2
  const std::vector<std::uint8_t> padded = {0b00011111, 0b11111000, 0b11000000};
  EXPECT_EQ(decode_all(odd.bytes, 10), padded);
}

TEST(Group3, InvalidCodeFailsAfterTheBytesBeforeIt) {
  BitWriter w;
  w.code(0b10011, 5);           // white 8
  w.code(0b11, 2);              // black 2
  w.code(0b0000000010000, 13);  // eight zeros and a one: no code, and too few for a fill
  Status end = Status::kOk;
  const auto out = decode_all(w.bytes, 100, &end);
  EXPECT_EQ(end, Status::kFailed);
  EXPECT_EQ(out, std::vector<std::uint8_t>{0x00});
}

}  // namespace
}  // namespace metaink::io::codecs
