// Decoder of CCITT Group 3 one-dimensional fax data (the modified Huffman code of ITU-T T.4)
// into a bitmap of one bit per pixel: white 0, black 1, the first pixel in the highest bit.
//
// Input bytes are taken least significant bit first, as fax lines are sent. The decoder knows
// no line width: lines follow one another without padding, each starting white after an EOL.
// Zero fill bits before an EOL are skipped. The last byte is padded with white.
#pragma once

#include "io/codecs/decoder.h"

namespace metaink::io::codecs {

struct Group3 {
  BitReader in;
  Output out;
  Status state = Status::kOk;
  std::uint8_t colour = 0;    // 0 white, 1 black: the colour of the next run
  std::uint32_t carried = 0;  // pixels of the current run still to be put out
  std::uint8_t carried_colour = 0;
  std::uint8_t partial = 0;  // pixels of the byte being filled, from its highest bit
  unsigned partial_bits = 0;
};

// Starts decoding from the beginning of `source`.
void group3_start(Group3& fax, ByteSource source);

// Delivers up to `count` bitmap bytes into `destination` (counted only when it is null);
// returns how many. Fewer than asked means `fax.state` is no longer kOk.
std::size_t group3_read(Group3& fax, std::uint8_t* destination, std::size_t count);

}  // namespace metaink::io::codecs
