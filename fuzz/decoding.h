// Coded bytes from fuzzer input for the decoders, and the loop that drains a decoder.
//
// The first input byte holds the decoder's options and how the input is cut into reads; the
// rest is the coded data. The decoded bytes are taken in reads of changing sizes, up to a cap,
// and each read must keep the decoder's promise: never more than asked, and fewer only once
// the decoder has stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "budget.h"
#include "io/codecs/decoder.h"

namespace metaink::fuzz {

struct InputSource {
  const std::uint8_t* next;
  std::size_t left;
  std::int32_t piece;  // most bytes one read gives

  static std::int32_t read(void* context, std::uint8_t* destination, std::int32_t count) {
    auto& self = *static_cast<InputSource*>(context);
    std::size_t n = self.left < static_cast<std::size_t>(count) ? self.left : count;
    if (n > static_cast<std::size_t>(self.piece)) n = static_cast<std::size_t>(self.piece);
    for (std::size_t i = 0; i < n; ++i) destination[i] = self.next[i];
    self.next += n;
    self.left -= n;
    return static_cast<std::int32_t>(n);
  }
  io::codecs::ByteSource source() { return {this, &InputSource::read}; }
};

// The source of the input after its options byte: whole reads, or reads of 1 to 7 bytes.
inline InputSource source_of(const std::uint8_t* data, std::size_t size) {
  const std::int32_t piece = (data[0] >> 5) == 0 ? 1 << 30 : data[0] >> 5;
  return {data + 1, size - 1, piece};
}

// Drains `read(destination, count)` (which reports whether the decoder still runs) with reads
// of sizes that change by the options byte; a decoder that still runs after `cap` bytes fails.
template <typename Read>
void drain_all(std::uint8_t options, Read read, std::size_t cap = kMostOutputBytes) {
  static constexpr std::size_t kSizes[] = {1, 7, 4096, 65536, 300000};
  std::vector<std::uint8_t> buffer(kSizes[4]);
  std::size_t total = 0;
  for (unsigned turn = options; total < cap; ++turn) {
    const std::size_t want = kSizes[turn % std::size(kSizes)];
    bool running = true;
    const std::size_t got = read(turn % 3 == 0 ? nullptr : buffer.data(), want, running);
    if (got > want) std::abort();
    total += got;
    if (got < want) {
      if (running) std::abort();
      // A stopped decoder gives nothing more.
      if (read(buffer.data(), 16, running) != 0) std::abort();
      return;
    }
  }
  std::abort();
}

}  // namespace metaink::fuzz
