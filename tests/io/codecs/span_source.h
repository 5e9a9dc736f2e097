// Coded bytes for the decoders, from memory, and a writer of least-significant-first bits.
#pragma once

#include <cstdint>
#include <vector>

#include "io/codecs/decoder.h"

namespace metaink::io::codecs::testing {

struct SpanSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
  std::int32_t piece = 1 << 30;  // most bytes one read gives

  static std::int32_t read(void* context, std::uint8_t* destination, std::int32_t count) {
    auto& self = *static_cast<SpanSource*>(context);
    std::size_t n = self.bytes->size() - self.at;
    if (n > static_cast<std::size_t>(count)) n = static_cast<std::size_t>(count);
    if (n > static_cast<std::size_t>(self.piece)) n = static_cast<std::size_t>(self.piece);
    for (std::size_t i = 0; i < n; ++i) destination[i] = (*self.bytes)[self.at + i];
    self.at += n;
    return static_cast<std::int32_t>(n);
  }
  ByteSource source() { return {this, &SpanSource::read}; }
};

struct BitWriter {
  std::vector<std::uint8_t> bytes;
  unsigned used = 0;  // bits used in the last byte

  void put(std::uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      if (used == 0) bytes.push_back(0);
      bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << used);
      used = (used + 1) & 7;
    }
  }
  // A prefix code: its bits most significant first.
  void code(std::uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) put((code >> i) & 1, 1);
  }
};

// Text, noise and runs, so every kind of block and match appears.
inline std::vector<std::uint8_t> sample_data(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> data;
  data.reserve(size);
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  static constexpr char kWords[] = "the quick brown fox jumps over a lazy dog ";
  while (data.size() < size) {
    const std::uint32_t kind = next() % 4;
    const std::size_t n = 1 + next() % 300;
    for (std::size_t i = 0; i < n && data.size() < size; ++i) {
      if (kind == 0) data.push_back(static_cast<std::uint8_t>(next()));
      if (kind == 1) data.push_back(static_cast<std::uint8_t>(kWords[(i + n) % 42]));
      if (kind == 2) data.push_back(static_cast<std::uint8_t>(n));
      if (kind == 3) data.push_back(static_cast<std::uint8_t>(kWords[next() % 42]));
    }
  }
  return data;
}

}  // namespace metaink::io::codecs::testing
