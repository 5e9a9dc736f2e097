// Decoder of deflate data (RFC 1951), raw or behind a zlib-style two-byte header.
//
// The header variant finds its header by the first byte 0x78 of the input and takes the byte
// after it; the header's check bits, a preset dictionary and the trailing checksum are not
// looked at, since callers know the size of what they read. A cut-off stream ends normally
// with the bytes decoded so far; damaged data ends with kFailed after the bytes before it.
#pragma once

#include "io/codecs/decoder.h"
#include "io/codecs/huffman.h"

namespace metaink::io::codecs {

struct Inflate {
  enum class Block : std::uint8_t { kHeader, kStored, kCodes };

  BitReader in;
  Output out;
  Block block = Block::kHeader;
  bool last = false;              // the block being decoded is the final one
  std::uint32_t stored_left = 0;  // bytes left in a stored block
  bool fixed_codes = false;       // the block uses the fixed codes
  bool reserved_type = false;     // the failure was a block of the reserved type 3
  Status state = Status::kOk;
  Table litlen;
  Table distance;
  Table code_lengths;
  Table fixed_litlen;  // built once, on the first fixed block
  Table fixed_distance;
};

// Starts decoding from the beginning of `source`: skips the header when `zlib_header` is set,
// and reads the first block's header and codes. kOk, kEnded (nothing, or a header cut short)
// or kFailed (a damaged first block header).
Status inflate_start(Inflate& inflate, ByteSource source, bool zlib_header);

// Delivers up to `count` decoded bytes into `destination` (counted only when it is null);
// returns how many. Fewer than asked means `inflate.state` is no longer kOk.
std::size_t inflate_read(Inflate& inflate, std::uint8_t* destination, std::size_t count);

}  // namespace metaink::io::codecs
