// Implode: a flag bit per item, then a literal (a plain byte, or Shannon-Fano coded with the
// third tree) or a match whose distance and length are Shannon-Fano coded. The trees come first,
// each as runs of code lengths.
#include "io/codecs/lzw.h"

namespace metaink::io::codecs {
namespace {

// Expands imploded data item by item. implode_start fixes the parameters and reads the trees in
// stream order: literals if present, then lengths, then distances. Its status is kept in the
// state, so implode_read decodes only after all of them were built. decode then takes one whole
// item per pass while the output has room.
constexpr unsigned kPrimary = 9;
constexpr std::size_t kLiterals = 256;
constexpr std::size_t kLengthsAndDistances = 64;
constexpr std::uint32_t kLongLength = 63;  // eight more bits follow

// Each symbol stands for itself in all three trees; the two smaller ones use the first 64 entries.
// decode turns the plain numbers into distances and lengths.
struct Meanings {
  std::array<Entry, kLiterals> symbols;
};
constexpr Meanings make_meanings() {
  Meanings m{};
  for (std::uint16_t s = 0; s < kLiterals; ++s)
    m.symbols[s] = {.value = s, .bits = 0, .op = kOpLiteral};
  return m;
}
constexpr Meanings kMeanings = make_meanings();

// Reads a tree of `symbols` code lengths and builds its table.
Status read_tree(BitReader& in, Table& table, std::size_t symbols) {
  if (!in.need(8)) return Status::kEnded;
  const std::uint32_t bytes = in.take(8) + 1;
  std::vector<std::uint8_t> lengths;
  for (std::uint32_t i = 0; i < bytes; ++i) {
    if (!in.need(8)) return Status::kEnded;
    const std::uint32_t byte = in.take(8);
    // High four bits: how many symbols in a row, less one; low four: their code length, less one.
    // 0x35 gives four symbols a length of 6.
    const std::uint32_t run = (byte >> 4) + 1;
    if (lengths.size() + run > symbols) return Status::kFailed;
    lengths.insert(lengths.end(), run, static_cast<std::uint8_t>((byte & 15) + 1));
  }
  if (lengths.size() != symbols) return Status::kFailed;
  const Lengths kind =
      build_table(table, lengths, std::span(kMeanings.symbols).first(symbols), kPrimary, true);
  // An incomplete tree is accepted: its unused patterns hold kOpInvalid, and decode fails only if
  // the data reaches one.
  return kind == Lengths::kOversubscribed ? Status::kFailed : Status::kOk;
}

Status decode(Implode& z) {
  BitReader& in = z.in;
  Output& out = z.out;
  while (out.room()) {
    in.need(32);
    // Items have no end marker, so input that runs out between two of them is the regular end.
    if (in.count == 0) return Status::kEnded;
    const bool literal = in.take(1) != 0;
    Entry entry;
    if (literal) {
      if (!z.literal_tree) {
        if (!in.need(8)) return Status::kEnded;
        out.put(static_cast<std::uint8_t>(in.take(8)));
        continue;
      }
      if (!decode_symbol(in, z.literal, entry)) return Status::kEnded;
      if (entry.op == kOpInvalid) return Status::kFailed;
      out.put(static_cast<std::uint8_t>(entry.value));
      continue;
    }
    if (!in.need(z.low_distance_bits)) return Status::kEnded;
    const std::uint32_t low = in.take(z.low_distance_bits);
    if (!decode_symbol(in, z.distance, entry)) return Status::kEnded;
    if (entry.op == kOpInvalid) return Status::kFailed;
    // With 7 low bits, symbol 2 and low bits 5 give ((2 << 7) | 5) + 1 = 262. The largest is 8192,
    // well within the history.
    const std::uint32_t distance = ((std::uint32_t{entry.value} << z.low_distance_bits) | low) + 1;
    if (!decode_symbol(in, z.length, entry)) return Status::kEnded;
    if (entry.op == kOpInvalid) return Status::kFailed;
    std::uint32_t length = entry.value;
    // Symbol 63 with a following byte of 10 and a minimum of 3 copies 76 bytes; the longest match
    // is 63 + 255 + 3 = 321.
    if (length == kLongLength) {
      if (!in.need(8)) return Status::kEnded;
      length += in.take(8);
    }
    out.copy(distance, length + z.minimum_match);
  }
  return Status::kOk;
}

}  // namespace

Status implode_start(Implode& z, ByteSource source, bool large_window, bool literal_tree) {
  z.in.reset(source);
  z.out.reset();
  z.literal_tree = literal_tree;
  z.low_distance_bits = large_window ? 7 : 6;
  z.minimum_match = literal_tree ? 3 : 2;
  Status status = Status::kOk;
  if (literal_tree) status = read_tree(z.in, z.literal, kLiterals);
  if (status == Status::kOk) status = read_tree(z.in, z.length, kLengthsAndDistances);
  if (status == Status::kOk) status = read_tree(z.in, z.distance, kLengthsAndDistances);
  return z.state = status;
}

std::size_t implode_read(Implode& z, std::uint8_t* destination, std::size_t count) {
  return drain(z.out, z.state, destination, count, [&z] { return decode(z); });
}

}  // namespace metaink::io::codecs
