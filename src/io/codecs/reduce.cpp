// Reduce: bytes coded by follower sets (the bytes likely after the previous one), then
// expanded by a run-length scheme whose escape byte 144 introduces a match.
#include "io/codecs/lzw.h"

namespace metaink::io::codecs {
namespace {

constexpr std::uint8_t kEscape = 144;
constexpr unsigned kCountBits = 6;
enum Expansion : std::uint8_t { kPlain, kEscaped, kLongLength, kDistance };

// Bits of an index into a set of n followers: 1 for up to 2, 2 for up to 4, and so on.
unsigned index_bits(unsigned n) {
  unsigned bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

// The next intermediate byte; false when the input ended, `failed` for an index past the set.
bool next_byte(Reduce& r, std::uint8_t& byte, bool& failed) {
  BitReader& in = r.in;
  const unsigned n = r.follower_count[r.last];
  if (n != 0) {
    if (!in.need(1)) return false;
    if (in.take(1) == 0) {
      const unsigned bits = index_bits(n);
      if (!in.need(bits)) return false;
      const std::uint32_t index = in.take(bits);
      if (index >= n) {
        failed = true;
        return false;
      }
      byte = r.followers[r.last][index];
      r.last = byte;
      return true;
    }
  }
  if (!in.need(8)) return false;
  byte = static_cast<std::uint8_t>(in.take(8));
  r.last = byte;
  return true;
}

Status decode(Reduce& r) {
  const std::uint32_t mask = 0xFFu >> r.factor;
  while (r.out.room()) {
    std::uint8_t byte = 0;
    bool failed = false;
    if (!next_byte(r, byte, failed)) return failed ? Status::kFailed : Status::kEnded;
    switch (r.expansion) {
      case kPlain:
        if (byte == kEscape) {
          r.expansion = kEscaped;
        } else {
          r.out.put(byte);
        }
        break;
      case kEscaped:
        if (byte == 0) {
          r.out.put(kEscape);
          r.expansion = kPlain;
          break;
        }
        r.value = byte;
        r.length = byte & mask;
        r.expansion = r.length == mask ? kLongLength : kDistance;
        break;
      case kLongLength:
        r.length += byte;
        r.expansion = kDistance;
        break;
      default: {
        const std::uint32_t distance = ((r.value >> (8 - r.factor)) << 8) + byte + 1;
        r.out.copy(distance, r.length + 3);
        r.expansion = kPlain;
        break;
      }
    }
  }
  return Status::kOk;
}

}  // namespace

Status reduce_start(Reduce& r, ByteSource source, unsigned factor) {
  r.in.reset(source);
  r.out.reset();
  r.factor = factor;
  r.last = 0;
  r.expansion = kPlain;
  r.length = r.value = 0;
  for (unsigned byte = 256; byte-- > 0;) {
    if (!r.in.need(kCountBits)) return r.state = Status::kEnded;
    const std::uint32_t n = r.in.take(kCountBits);
    r.follower_count[byte] = static_cast<std::uint8_t>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!r.in.need(8)) return r.state = Status::kEnded;
      r.followers[byte][i] = static_cast<std::uint8_t>(r.in.take(8));
    }
  }
  return r.state = Status::kOk;
}

std::size_t reduce_read(Reduce& r, std::uint8_t* destination, std::size_t count) {
  return drain(r.out, r.state, destination, count, [&r] { return decode(r); });
}

}  // namespace metaink::io::codecs
