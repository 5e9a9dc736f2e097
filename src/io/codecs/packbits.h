// PackBits run-length coding of one row, the encoder half of the format layer 0x4001.
//
// A run of 2 to 128 equal bytes becomes two bytes, 1 - n and the byte; 1 to 128 bytes that
// repeat nothing become n - 1 and the bytes. The scan keeps a byte in a literal run until the
// byte after it equals it, so two equal bytes already form a run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace metaink::io::codecs {

// Appends the packed form of `row` to `out`.
void packbits_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace metaink::io::codecs
