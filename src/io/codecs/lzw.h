// Decoders of the three older ZIP methods: Shrink (method 1, dynamic LZW), Reduce (methods 2
// to 5, follower sets and a run-length expansion) and Implode (method 6, Shannon-Fano coded
// literals and matches). Each starts from the beginning of its input with a cleared window, so
// a match that reaches before the data reads zeros on every pass.
#pragma once

#include <array>

#include "io/codecs/decoder.h"
#include "io/codecs/huffman.h"

namespace metaink::io::codecs {

struct Shrink {
  static constexpr std::uint32_t kTableSize = 8192;  // codes of at most 13 bits

  BitReader in;
  Output out;
  Status state = Status::kOk;
  std::vector<std::uint16_t> parent;  // kFreeCode for an entry not in use
  std::vector<std::uint8_t> character;
  std::vector<std::uint8_t> stack;  // a string, built from its end
  std::uint32_t previous = 0;
  std::uint8_t last_character = 0;  // the first byte of the string decoded last
  std::uint32_t next_free = 0;
  unsigned code_size = 0;
};

// kOk; kEnded when not even the first code is there; kFailed when it is not a byte.
Status shrink_start(Shrink& shrink, ByteSource source);
std::size_t shrink_read(Shrink& shrink, std::uint8_t* destination, std::size_t count);

struct Reduce {
  BitReader in;
  Output out;
  Status state = Status::kOk;
  unsigned factor = 1;  // 1 to 4: methods 2 to 5
  std::array<std::array<std::uint8_t, 64>, 256> followers{};
  std::array<std::uint8_t, 256> follower_count{};
  std::uint8_t last = 0;  // the last intermediate byte: the context of the follower sets
  std::uint8_t expansion = 0;
  std::uint32_t length = 0;
  std::uint32_t value = 0;
};

Status reduce_start(Reduce& reduce, ByteSource source, unsigned factor);
std::size_t reduce_read(Reduce& reduce, std::uint8_t* destination, std::size_t count);

struct Implode {
  BitReader in;
  Output out;
  Status state = Status::kOk;
  bool literal_tree = false;
  unsigned low_distance_bits = 6;
  unsigned minimum_match = 2;
  Table literal;
  Table length;
  Table distance;
};

// `large_window`: an 8K dictionary (7 low distance bits), else 4K; `literal_tree`: three
// trees, else literals are plain bytes.
Status implode_start(Implode& implode, ByteSource source, bool large_window, bool literal_tree);
std::size_t implode_read(Implode& implode, std::uint8_t* destination, std::size_t count);

}  // namespace metaink::io::codecs
