// Deflate decoding: block headers, the three code tables, and the symbol loop.
#include "io/codecs/inflate.h"

#include <array>

namespace metaink::io::codecs {
namespace {

// Decodes deflate data as a small state machine over blocks. inflate_start may first look for a
// zlib header and then reads the first block header. inflate_read runs decode through drain, and
// decode acts on `block`: a header selects stored bytes or codes, and the end of either leads back
// to the next header. The position in a block, the tables and the last-block flag all live in
// Inflate, so decoding can pause whenever the output is full.
constexpr std::uint8_t kZlibFirstByte = 0x78;
constexpr unsigned kLitlenPrimary = 10;
constexpr unsigned kDistancePrimary = 8;
constexpr unsigned kCodeLengthPrimary = 7;
constexpr std::size_t kLitlenSymbols = 288;   // 286 and 287 exist in the fixed code only
constexpr std::size_t kDistanceSymbols = 32;  // 30 and 31 likewise
constexpr std::size_t kCodeLengthSymbols = 19;
constexpr std::uint32_t kMostLitlen = 286;
constexpr std::uint32_t kMostDistance = 30;
constexpr std::uint16_t kEndOfBlock = 256;

// Indexed by symbol less 257, together with kLengthExtra: symbol 266 has index 9, base 13 and one
// extra bit, so it means 13 or 14.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Symbol 10 has base 33 and four extra bits, so it covers 33 to 48. The last symbol reaches 24577
// + 8191 = 32768, exactly Output::kHistory.
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives its code length code lengths.
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Symbols below this one are code lengths themselves; this one and the two after it are repeats
// with extra bits.
constexpr std::uint8_t kRepeatPrevious = 16;
constexpr std::uint8_t kRepeatZeros = 17;
constexpr std::uint8_t kRepeatManyZeros = 18;

struct Meanings {
  std::array<Entry, kLitlenSymbols> litlen;
  std::array<Entry, kDistanceSymbols> distance;
  std::array<Entry, kCodeLengthSymbols> code_length;
};

// Symbols 286 and 287, and distances 30 and 31, keep the default kOpInvalid. They take up codes in
// the fixed tables, but meeting one in the data ends in kFailed.
constexpr Meanings make_meanings() {
  Meanings m{};
  for (std::uint16_t s = 0; s < kLitlenSymbols; ++s) {
    if (s < kEndOfBlock) {
      m.litlen[s] = {.value = s, .bits = 0, .op = kOpLiteral};
    } else if (s == kEndOfBlock) {
      m.litlen[s] = {.value = 0, .bits = 0, .op = kOpEnd};
    } else if (s < kMostLitlen) {
      // The extra bit counts, at most 5 here and 13 for distances, fit into the low four bits of
      // `op` beside kOpBase.
      m.litlen[s] = {.value = kLengthBase[s - 257],
                     .bits = 0,
                     .op = static_cast<std::uint8_t>(kOpBase | kLengthExtra[s - 257])};
    }
  }
  for (std::size_t s = 0; s < kMostDistance; ++s) {
    m.distance[s] = {.value = kDistanceBase[s],
                     .bits = 0,
                     .op = static_cast<std::uint8_t>(kOpBase | kDistanceExtra[s])};
  }
  for (std::uint16_t s = 0; s < kCodeLengthSymbols; ++s) {
    m.code_length[s] = {.value = s, .bits = 0, .op = kOpLiteral};
  }
  return m;
}
constexpr Meanings kMeanings = make_meanings();

// A literal/length code must be complete (or a lone one-bit code) and hold the end of block.
bool usable_litlen(Lengths kind, std::span<const std::uint8_t> lengths) {
  // Index 256 exists in the span, because a dynamic header gives at least 257 lengths.
  return (kind == Lengths::kComplete || kind == Lengths::kSingle) && lengths[kEndOfBlock] != 0;
}
// A distance code may be empty (a block of literals only: decoding a distance then fails).
bool usable_distance(Lengths kind) {
  return kind == Lengths::kComplete || kind == Lengths::kSingle || kind == Lengths::kEmpty;
}

void build_fixed(Inflate& z) {
  // The fixed tables never change, so they are built when a block first needs them and kept, also
  // across a new inflate_start on the same object.
  if (!z.fixed_litlen.entries.empty()) return;
  std::array<std::uint8_t, kLitlenSymbols> lengths{};
  for (std::size_t s = 0; s < kLitlenSymbols; ++s) {
    // 152 codes of 8 bits, 112 of 9 and 24 of 7 use up every pattern, so the code is complete.
    lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  }
  build_table(z.fixed_litlen, lengths, kMeanings.litlen, kLitlenPrimary, false);
  std::array<std::uint8_t, kDistanceSymbols> distances{};
  distances.fill(5);
  build_table(z.fixed_distance, distances, kMeanings.distance, kDistancePrimary, false);
}

Status read_dynamic_tables(Inflate& z) {
  BitReader& in = z.in;
  if (!in.need(14)) return Status::kEnded;
  const std::uint32_t litlens = in.take(5) + 257;
  const std::uint32_t distances = in.take(5) + 1;
  const std::uint32_t code_length_count = in.take(4) + 4;
  // The 5-bit fields can express up to 288 and 32, more than a dynamic block may have. The check
  // also keeps both lists within the `lengths` array below.
  if (litlens > kMostLitlen || distances > kMostDistance) return Status::kFailed;

  // Lengths that the header leaves out stay 0, which marks the symbol as unused.
  std::array<std::uint8_t, kCodeLengthSymbols> code_lengths{};
  for (std::uint32_t i = 0; i < code_length_count; ++i) {
    if (!in.need(3)) return Status::kEnded;
    code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(in.take(3));
  }
  if (build_table(z.code_lengths, code_lengths, kMeanings.code_length, kCodeLengthPrimary, false) !=
      Lengths::kComplete) {
    return Status::kFailed;
  }

  // The literal/length and the distance lengths form one sequence, which a repeat may cross.
  std::array<std::uint8_t, kMostLitlen + kMostDistance> lengths{};
  const std::uint32_t total = litlens + distances;
  for (std::uint32_t i = 0; i < total;) {
    Entry entry;
    if (!decode_symbol(in, z.code_lengths, entry)) return Status::kEnded;
    if (entry.op == kOpInvalid) return Status::kFailed;
    const std::uint16_t symbol = entry.value;
    if (symbol < kRepeatPrevious) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    std::uint32_t times = 0;
    if (!in.need(7)) return Status::kEnded;
    // Symbol 16 with extra bits 2 repeats the previous length 5 times; symbols 17 and 18 write 3
    // to 10 and 11 to 138 zeros.
    if (symbol == kRepeatPrevious) {
      // Before any length the previous one is 0, as the writers of such streams meant it.
      value = i == 0 ? 0 : lengths[i - 1];
      times = 3 + in.take(2);
    } else if (symbol == kRepeatZeros) {
      times = 3 + in.take(3);
    } else if (symbol == kRepeatManyZeros) {
      times = 11 + in.take(7);
    }
    // Checked before anything is written: a repeat may run from the literal lengths into the
    // distance lengths, but not past the end of both.
    if (i + times > total) return Status::kFailed;
    while (times-- > 0) lengths[i++] = value;
  }

  const std::span<const std::uint8_t> all(lengths);
  const auto litlen_lengths = all.first(litlens);
  const auto distance_lengths = all.subspan(litlens, distances);
  // When the literal table is unusable the distance table is not rebuilt; the failure stops
  // decoding before the old one could be used.
  if (!usable_litlen(build_table(z.litlen, litlen_lengths, kMeanings.litlen, kLitlenPrimary, false),
                     litlen_lengths) ||
      !usable_distance(
          build_table(z.distance, distance_lengths, kMeanings.distance, kDistancePrimary, false))) {
    return Status::kFailed;
  }
  return Status::kOk;
}

Status read_block_header(Inflate& z) {
  BitReader& in = z.in;
  if (!in.need(3)) return Status::kEnded;
  // Only noted here: the block itself is still decoded, and decode looks at the flag when the next
  // header would be due.
  z.last = in.take(1) != 0;
  switch (in.take(2)) {
    case 0: {
      // Stored data starts on a byte boundary. From here on the bit buffer holds whole bytes only,
      // which copy_stored relies on.
      in.align();
      if (!in.need(32)) return Status::kEnded;
      const std::uint32_t length = in.take(16);
      const std::uint32_t complement = in.take(16);
      // The second field must be the inverse of the first: 0x0005 goes with 0xFFFA, and their
      // exclusive or is 0xFFFF.
      if ((length ^ complement) != 0xFFFF) return Status::kFailed;
      // May be 0; copy_stored then copies nothing and goes straight on to the next header.
      z.stored_left = length;
      z.block = Inflate::Block::kStored;
      return Status::kOk;
    }
    case 1:
      build_fixed(z);
      z.fixed_codes = true;
      z.block = Inflate::Block::kCodes;
      return Status::kOk;
    case 2: {
      const Status status = read_dynamic_tables(z);
      z.fixed_codes = false;
      if (status == Status::kOk) z.block = Inflate::Block::kCodes;
      return status;
    }
    default:
      // Sets this case apart from the other kinds of damage, which return the same kFailed.
      z.reserved_type = true;
      return Status::kFailed;
  }
}

// Copies stored bytes: first the whole bytes still in the bit buffer, then straight from the
// input chunk.
Status copy_stored(Inflate& z) {
  BitReader& in = z.in;
  Output& out = z.out;
  while (z.stored_left > 0 && out.room()) {
    if (in.count >= 8) {
      out.put(static_cast<std::uint8_t>(in.take(8)));
      --z.stored_left;
      continue;
    }
    // The bit buffer may hold copies of the bytes ahead; they go stale once those are taken here.
    in.bits = 0;
    // The bit buffer is empty at this point, so the next byte of the block is at `in.next`.
    if (in.next == in.end && !in.load()) return Status::kEnded;
    std::size_t n = static_cast<std::size_t>(in.end - in.next);
    const std::size_t space = Output::kHistory + Output::kSpan - out.write;
    // The copy is bounded by the chunk, the block and the output space. All three are at least 1
    // here, so each pass moves on.
    if (n > z.stored_left) n = z.stored_left;
    if (n > space) n = space;
    std::memcpy(out.data.data() + out.write, in.next, n);
    out.write += n;
    in.next += n;
    z.stored_left -= static_cast<std::uint32_t>(n);
  }
  // If the output filled up first, the block stays kStored and the next call goes on with the
  // bytes still left.
  if (z.stored_left == 0) z.block = Inflate::Block::kHeader;
  return Status::kOk;
}

Status decode_codes(Inflate& z) {
  BitReader& in = z.in;
  Output& out = z.out;
  const Table& litlen = z.fixed_codes ? z.fixed_litlen : z.litlen;
  const Table& distance = z.fixed_codes ? z.fixed_distance : z.distance;
  while (out.room()) {
    // 48 bits cover the longest item: a 15-bit length code, 5 extra bits, a 15-bit distance code
    // and 13 extra bits. One refill per item is therefore enough, and the checks against `count`
    // below fail only when the input is cut short.
    if (in.count < 48) in.refill();
    const Entry symbol = look_up(litlen, in.bits);
    if (symbol.op == kOpInvalid) return Status::kFailed;
    if (symbol.bits > in.count) return Status::kEnded;
    in.drop(symbol.bits);
    if (symbol.op == kOpLiteral) {
      out.put(static_cast<std::uint8_t>(symbol.value));
      continue;
    }
    if (symbol.op == kOpEnd) {
      z.block = Inflate::Block::kHeader;
      return Status::kOk;
    }
    const unsigned length_extra = symbol.op & 15;
    if (length_extra > in.count) return Status::kEnded;
    // The extra bits of the length come before the distance code, so they must be taken before the
    // distance is looked up.
    const std::size_t length = symbol.value + in.take(length_extra);
    const Entry far = look_up(distance, in.bits);
    if (far.op == kOpInvalid) return Status::kFailed;
    const unsigned distance_extra = far.op & 15;
    // Code and extra bits are checked together, so a match cut off at the end of the input copies
    // nothing.
    if (far.bits + distance_extra > in.count) return Status::kEnded;
    in.drop(far.bits);
    // The room check came before the item, so a match of up to 258 bytes may run past the span
    // into the slack.
    out.copy(far.value + in.take(distance_extra), length);
  }
  return Status::kOk;
}

// Several blocks may be decoded in one call: finishing a block returns kOk with room left, and the
// loop goes on to the next header.
Status decode(Inflate& z) {
  while (z.out.room()) {
    Status status = Status::kOk;
    switch (z.block) {
      case Inflate::Block::kHeader:
        // The regular end of the data; whatever follows the last block is not decoded.
        if (z.last) return Status::kEnded;
        status = read_block_header(z);
        break;
      case Inflate::Block::kStored:
        status = copy_stored(z);
        break;
      case Inflate::Block::kCodes:
        status = decode_codes(z);
        break;
    }
    if (status != Status::kOk) return status;
  }
  return Status::kOk;
}

}  // namespace

Status inflate_start(Inflate& z, ByteSource source, bool zlib_header) {
  z.in.reset(source);
  z.out.reset();
  z.block = Inflate::Block::kHeader;
  z.last = false;
  z.stored_left = 0;
  z.state = Status::kOk;
  z.reserved_type = false;
  if (zlib_header) {
    // The first 0x78 opens the header; whatever comes before it is not deflate data.
    for (;;) {
      if (!z.in.need(8)) return z.state = Status::kEnded;
      // Bytes are dropped until the first 0x78; if none comes, the input counts as ended and no
      // block is read.
      if (z.in.take(8) == kZlibFirstByte) break;
    }
    if (!z.in.need(8)) return z.state = Status::kEnded;
    z.in.drop(8);
  }
  // Reading the first header here lets the caller learn of a damaged start before asking for any
  // output.
  return z.state = read_block_header(z);
}

// After a failure or the end, the bytes already decoded still come out, and later calls return 0
// once they are gone.
std::size_t inflate_read(Inflate& z, std::uint8_t* destination, std::size_t count) {
  return drain(z.out, z.state, destination, count, [&z] { return decode(z); });
}

}  // namespace metaink::io::codecs
