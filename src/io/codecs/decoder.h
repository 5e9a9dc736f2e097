// What every decoder of the codec layers shares: where its coded bytes come from, the bit reader
// over them, and the output buffer that doubles as the sliding window.
//
// A decoder pulls its input synchronously from the layer below, so running out of input means
// the coded data has ended: no decoder ever waits for more. It stops only between whole items
// (a literal, a match, a string, a run), when its output buffer is full, which keeps its state
// small: no item is ever left half decoded.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace metaink::io::codecs {

// The bit reader loads eight input bytes as one word.
static_assert(std::endian::native == std::endian::little);

// Outcome of preparing or running a decoder.
enum class Status : std::uint8_t {
  kOk,      // more may follow
  kEnded,   // the coded data ended (normally, or cut short: both end the output)
  kFailed,  // the coded data is damaged; the bytes decoded before the damage stand
};

// The layer below: up to `count` bytes into `destination`; 0 at the end of the input, negative
// (the lower layer's error) on a failure.
struct ByteSource {
  void* context = nullptr;
  std::int32_t (*read)(void* context, std::uint8_t* destination, std::int32_t count) = nullptr;
};

// Bits least significant first, as the ZIP methods, deflate and (after a reversal) fax data
// store them. Holds up to 64 bits; refills from a chunk of input read ahead of the decoder.
struct BitReader {
  static constexpr std::size_t kChunk = 16384;

  ByteSource source;
  std::uint64_t bits = 0;
  unsigned count = 0;
  const std::uint8_t* next = nullptr;
  const std::uint8_t* end = nullptr;
  bool exhausted = false;  // the source has given its last byte
  std::int32_t error = 0;  // the source's negative result, when it failed
  std::vector<std::uint8_t> chunk;

  void reset(ByteSource from) {
    source = from;
    bits = 0;
    count = 0;
    chunk.resize(kChunk);
    next = end = chunk.data();
    exhausted = false;
    error = 0;
  }

  // Reads the next chunk; false when the input has ended or failed.
  bool load() {
    if (exhausted) return false;
    const std::int32_t got =
        source.read(source.context, chunk.data(), static_cast<std::int32_t>(chunk.size()));
    if (got <= 0) {
      exhausted = true;
      if (got < 0) error = got;
      return false;
    }
    next = chunk.data();
    end = next + got;
    return true;
  }

  // Tops the buffer up to at least 57 bits, or to all the input that is left.
  void refill() {
    if (end - next >= 8) {
      std::uint64_t word;
      std::memcpy(&word, next, sizeof word);
      bits |= word << count;
      next += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56) {
      if (next == end && !load()) return;
      bits |= static_cast<std::uint64_t>(*next++) << count;
      count += 8;
    }
  }

  // Whether `n` (at most 57) bits are held, refilling when needed.
  bool need(unsigned n) {
    if (count < n) refill();
    return count >= n;
  }
  std::uint32_t peek(unsigned n) const {
    return static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << n) - 1));
  }
  void drop(unsigned n) {
    bits >>= n;
    count -= n;
  }
  // Takes `n` bits (at most 32) that `need` has made sure of.
  std::uint32_t take(unsigned n) {
    const std::uint32_t value = peek(n);
    drop(n);
    return value;
  }
  // Drops the bits up to the next byte boundary of the input.
  void align() { drop(count & 7); }
};

// Decoded bytes, with the history that matches copy from in front of them. Bytes from `read` to
// `write` are decoded and not yet delivered. The history starts as zeros, so a match that
// reaches before the start of the data copies zeros, as the ZIP methods mean it.
struct Output {
  static constexpr std::size_t kHistory = 32768;    // the farthest a match reaches back
  static constexpr std::size_t kSpan = 65536;       // decoded ahead between two slides
  static constexpr std::size_t kSlack = 8192 + 64;  // the longest item, plus overlong copies

  std::vector<std::uint8_t> data;
  std::size_t read = kHistory;
  std::size_t write = kHistory;
  std::size_t first = kHistory;  // the first delivered byte still held

  void reset() {
    data.assign(kHistory + kSpan + kSlack, 0);
    read = write = first = kHistory;
  }
  // Whether another item fits before the buffer must slide.
  bool room() const { return write < kHistory + kSpan; }
  std::size_t pending() const { return write - read; }

  // Moves the last history to the front once everything decoded has been delivered.
  void slide() {
    if (read != write || write <= kHistory + kSpan / 2) return;
    std::memmove(data.data(), data.data() + write - kHistory, kHistory);
    read = write = kHistory;
    first = 0;
  }

  // Takes back `count` delivered bytes, so they are delivered again; false when fewer are held.
  bool unread(std::size_t count) {
    if (read - first < count) return false;
    read -= count;
    return true;
  }

  // Delivers up to `count` bytes (stored unless `destination` is null); returns how many.
  std::size_t deliver(std::uint8_t* destination, std::size_t count) {
    const std::size_t n = pending() < count ? pending() : count;
    if (destination != nullptr) std::memcpy(destination, data.data() + read, n);
    read += n;
    return n;
  }

  void put(std::uint8_t byte) { data[write++] = byte; }

  // Copies `length` bytes from `distance` back (1 to kHistory); the source may overlap.
  void copy(std::size_t distance, std::size_t length) {
    std::uint8_t* to = data.data() + write;
    const std::uint8_t* from = to - distance;
    write += length;
    if (distance >= 8) {
      // Eight bytes at a time; the last step may write past the match into the slack.
      for (std::size_t done = 0; done < length; done += 8) std::memcpy(to + done, from + done, 8);
      return;
    }
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  }
};

// Delivers up to `count` bytes into `destination` (counted only when it is null): decoded bytes
// first, then more from `decode`, which fills `out` while it has room and returns the state
// that follows. Once `state` is not kOk only the bytes already decoded come out.
template <typename Decode>
std::size_t drain(Output& out, Status& state, std::uint8_t* destination, std::size_t count,
                  Decode decode) {
  std::size_t done = 0;
  for (;;) {
    done += out.deliver(destination == nullptr ? nullptr : destination + done, count - done);
    if (done == count || state != Status::kOk) return done;
    out.slide();
    state = decode();
  }
}

}  // namespace metaink::io::codecs
