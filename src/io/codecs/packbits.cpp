// PackBits row encoding.
#include "io/codecs/packbits.h"

namespace metaink::io::codecs {
namespace {

// Splits a row into stretches without equal neighbours and runs of equal bytes, and appends both
// to the caller's vector in pieces of at most 128. Nothing already in the vector is cleared, so
// rows can be packed one after another into it. An empty row adds nothing.
constexpr std::size_t kLongestPiece = 128;

void put_literal(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  while (!bytes.empty()) {
    const std::size_t n = bytes.size() < kLongestPiece ? bytes.size() : kLongestPiece;
    out.push_back(static_cast<std::uint8_t>(n - 1));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
  }
}

void put_run(std::uint8_t byte, std::size_t count, std::vector<std::uint8_t>& out) {
  while (count > 0) {
    const std::size_t n = count < kLongestPiece ? count : kLongestPiece;
    // A lone byte left over from a long run is a literal of one.
    out.push_back(static_cast<std::uint8_t>(n == 1 ? 0 : 257 - n));
    out.push_back(byte);
    count -= n;
  }
}

}  // namespace

void packbits_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
  std::size_t start = 0;
  while (start < row.size()) {
    std::size_t j = start;
    while (j + 1 < row.size() && row[j + 1] != row[j]) ++j;
    if (j + 1 >= row.size()) {
      put_literal(row.subspan(start), out);
      return;
    }
    // For the row 5 7 7 7 the scan stops at j = 1: this writes 0 5, and the run below writes 254
    // 7. When the run begins at start, the literal is empty and writes nothing.
    put_literal(row.subspan(start, j - start), out);
    std::size_t end = j;
    while (end < row.size() && row[end] == row[j]) ++end;
    put_run(row[j], end - j, out);
    start = end;
  }
}

}  // namespace metaink::io::codecs
