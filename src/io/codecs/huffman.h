// Prefix-code decoding tables built from code lengths, for deflate and implode.
//
// Codes are the canonical codes of the lengths (shorter first, then by symbol); implode's
// Shannon-Fano codes are the same codes with every bit complemented. Code bits arrive most
// significant first in a stream read least significant bit first, so a table is indexed by the
// next `primary` stream bits; a longer code goes on through a subtable indexed by the bits after
// those. One lookup (two for a long code) replaces the bit-by-bit walk of a tree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace metaink::io::codecs {

inline constexpr unsigned kMaxCodeBits = 16;  // implode's longest code; deflate's is 15

// What a table entry stands for. The low four bits of `op` carry the extra bits of a base value
// or the index width of a subtable.
enum Op : std::uint8_t {
  kOpSubtable = 0x00,  // `value` is the subtable's first entry; the low bits its index width
  kOpLiteral = 0x10,   // `value` is the symbol itself
  kOpBase = 0x20,      // `value` is a length or distance base; the low bits give its extra bits
  kOpEnd = 0x40,       // the end of a deflate block
  kOpInvalid = 0x80,   // no code leads here, or the symbol is not allowed
};

// The low `length` bits of `code` in the opposite order.
inline std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
  std::uint32_t reversed = 0;
  for (unsigned i = 0; i < length; ++i) {
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

struct Entry {
  std::uint16_t value = 0;
  std::uint8_t bits = 0;  // stream bits the code takes (for a subtable link: `primary`)
  std::uint8_t op = kOpInvalid;
};

struct Table {
  std::vector<Entry> entries;
  unsigned primary = 0;
};

enum class Lengths : std::uint8_t {
  kComplete,        // every bit pattern ends in a code
  kSingle,          // one code of one bit: the lone distance code that deflate allows
  kEmpty,           // no codes at all
  kIncomplete,      // some bit patterns end in no code
  kOversubscribed,  // more codes than bit patterns: no table can be built
};

// Builds `table` for the symbols 0 .. lengths.size() - 1; `meaning[s]` gives symbol s's value
// and op (its `bits` is ignored). Unused patterns get kOpInvalid. The table is left empty for
// kOversubscribed.
Lengths build_table(Table& table, std::span<const std::uint8_t> lengths,
                    std::span<const Entry> meaning, unsigned primary, bool complement);

// The entry for the next stream bits; its `bits` may exceed the bits still held when the input
// is cut short, which the caller checks.
inline Entry look_up(const Table& table, std::uint64_t bits) {
  const Entry first = table.entries[bits & ((1u << table.primary) - 1)];
  if (first.op >= kOpLiteral) return first;
  const std::uint32_t index =
      static_cast<std::uint32_t>(bits >> table.primary) & ((1u << (first.op & 15)) - 1);
  return table.entries[first.value + index];
}

// Decodes one symbol of `reader`'s next bits: false when the input ended inside its code. An
// entry with kOpInvalid is returned as it is, its bits not taken.
template <typename Reader>
bool decode_symbol(Reader& in, const Table& table, Entry& entry) {
  in.need(kMaxCodeBits);
  entry = look_up(table, in.bits);
  if (entry.op == kOpInvalid) return true;
  if (entry.bits > in.count) return false;
  in.drop(entry.bits);
  return true;
}

}  // namespace metaink::io::codecs
