// Table building for the prefix codes of deflate and implode.
#include "io/codecs/huffman.h"

#include <array>

namespace metaink::io::codecs {

// Turns a list of code lengths into a flat decoding table in several passes. The lengths are
// counted and checked first, so that an impossible set is turned away before any table is laid
// out. Then each symbol gets its code in stream order, the subtables are sized and linked, and
// every entry is copied to all the patterns that begin with its code. No length may exceed
// kMaxCodeBits, since lengths index the counting array, and `meaning` must cover every symbol.
Lengths build_table(Table& table, std::span<const std::uint8_t> lengths,
                    std::span<const Entry> meaning, unsigned primary, bool complement) {
  std::array<std::uint32_t, kMaxCodeBits + 1> count{};
  for (const std::uint8_t length : lengths) ++count[length];
  count[0] = 0;

  // Kraft's sum, counted in patterns still free at each length.
  std::int64_t left = 1;
  std::uint32_t codes = 0;
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    // Each further bit doubles the free patterns, and each code of that length uses one up.
    // Lengths 1, 2, 2 leave 1, then 0: complete. A third code of length 2 would give -1.
    left = 2 * left - count[length];
    if (left < 0) {
      table.entries.clear();
      return Lengths::kOversubscribed;
    }
    codes += count[length];
  }
  Lengths kind = Lengths::kComplete;
  if (codes == 0) {
    kind = Lengths::kEmpty;
  } else if (left > 0) {
    kind = codes == 1 && count[1] == 1 ? Lengths::kSingle : Lengths::kIncomplete;
  }

  std::array<std::uint32_t, kMaxCodeBits + 2> next{};
  for (unsigned length = 1; length <= kMaxCodeBits; ++length) {
    // The first code of each length: for lengths 1, 2, 2 it is 0 for one bit and (0 + 1) << 1 = 2
    // for two bits, giving the codes 0, 10 and 11.
    next[length + 1] = (next[length] + count[length]) << 1;
  }
  // Each symbol's code as it stands in the stream: the first bit lowest.
  std::vector<std::uint32_t> stream_code(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    std::uint32_t code = next[length]++;
    if (complement) code = ~code & ((1u << length) - 1);
    stream_code[symbol] = reverse_bits(code, length);
  }

  // Subtable widths: the longest code behind each primary pattern.
  const std::uint32_t primary_size = 1u << primary;
  const std::uint32_t primary_mask = primary_size - 1;
  std::vector<std::uint8_t> width(primary_size, 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] <= primary) continue;
    std::uint8_t& w = width[stream_code[symbol] & primary_mask];
    const auto extra = static_cast<std::uint8_t>(lengths[symbol] - primary);
    if (extra > w) w = extra;
  }
  std::uint32_t size = primary_size;
  table.entries.assign(primary_size, Entry{});
  for (std::uint32_t pattern = 0; pattern < primary_size; ++pattern) {
    if (width[pattern] == 0) continue;
    // No short code overwrites this link later, because no code is the beginning of another.
    table.entries[pattern] = {.value = static_cast<std::uint16_t>(size),
                              .bits = static_cast<std::uint8_t>(primary),
                              .op = static_cast<std::uint8_t>(kOpSubtable | width[pattern])};
    size += 1u << width[pattern];
  }
  table.entries.resize(size, Entry{});
  table.primary = primary;

  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) continue;
    Entry entry = meaning[symbol];
    // The whole length even for an entry in a subtable, so the caller drops the code in one step.
    entry.bits = static_cast<std::uint8_t>(length);
    const std::uint32_t code = stream_code[symbol];
    if (length <= primary) {
      for (std::uint32_t i = code; i < primary_size; i += 1u << length) table.entries[i] = entry;
      continue;
    }
    const Entry link = table.entries[code & primary_mask];
    const std::uint32_t sub_size = 1u << (link.op & 15);
    // Inside a subtable only the bits after the primary ones count: with primary 9 and width 3, an
    // 11-bit code fills 2 of the 8 entries, 4 apart.
    for (std::uint32_t i = code >> primary; i < sub_size; i += 1u << (length - primary)) {
      table.entries[link.value + i] = entry;
    }
  }
  return kind;
}

}  // namespace metaink::io::codecs
