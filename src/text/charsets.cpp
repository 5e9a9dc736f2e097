// Character-set names, the mapping tables of the "MAPRES" resource, and string conversion.
#include "text/charsets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>

#include "platform/binary_resources.h"
#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::text {
namespace {

// Converts strings between character sets by decoding bytes into 16-bit codes, mapping each code
// through a sorted table of pairs and encoding the results for the target set. `cs_convert_string`
// drives this and finds a slot's table on the first conversion: from the cache, else from the
// resource, else by joining two tables at Unicode. Tables go into the shared cache and slots keep
// plain pointers to them, so the cache must outlive the slots. Look-ups are binary searches, so
// whatever builds or reorders a table has to leave it sorted by the column that is searched.
struct NamedSet {
  std::string_view name;
  std::uint32_t mask;
};

// Searched in this order.
constexpr NamedSet kSetNames[] = {
    {"WINDOWS-ANSI", kCharsetAnsi},     {"WINDOWS-DEFAULT", kCharsetDefault},
    {"WINDOWS-SYMBOL", kCharsetSymbol}, {"SHIFT-JIS", kCharsetShiftJis},
    {"HANGEUL", kCharsetHangeul},       {"CHINESEBIG5", kCharsetBig5},
    {"WINDOWS-OEM", kCharsetOem},       {"GB2312", kCharsetGb2312},
    {"PDF_CID", kCharsetPdfCid},
};

// Bytes that lead a 2-byte code, by set; a double-byte set not listed takes 0x80 to 0xFF.
struct LeadBytes {
  std::uint32_t mask;
  // With Shift-JIS, 0x82 falls in the first range and leads a pair, while 0xB1 lies between the
  // two ranges and is a character by itself. No byte is both at least 1 and at most 0, so {1, 0}
  // matches nothing.
  std::array<std::uint8_t, 4> ranges;  // two inclusive ranges; an empty one is {1, 0}
};
constexpr LeadBytes kLeadBytes[] = {
    {kCharsetShiftJis, {0x81, 0x9F, 0xE0, 0xFC}},
    {kCharsetBig5, {0x81, 0xFE, 1, 0}},
    {kCharsetGb2312, {0x81, 0xFE, 1, 0}},
    {kCharsetHangeul, {0x81, 0xFE, 1, 0}},
};
constexpr std::uint8_t kFirstHighByte = 0x80;

constexpr std::string_view kResourceName = "MAPRES";
constexpr std::string_view kResourceType = "BIN";
// The resource opens with a 32-bit size, which `walk_resource` uses as a bound; the first table
// follows it.
constexpr std::size_t kSizeField = 4;
constexpr std::size_t kTableHeader = 16;
constexpr std::size_t kPairBytes = 4;

constexpr std::uint16_t kSpace = 0x20;
constexpr std::uint16_t kFirstPrintable = 0x20;
// Decoding puts the lead byte in the high half, and lead bytes are 0x80 or more, so a code from
// here up was a 2-byte character.
constexpr std::uint16_t kFirstDoubleByteCode = 0x8000;

// The mask is compared whole, not by bits, because the double-byte sets share a flag bit.
bool is_lead_byte(std::uint32_t mask, std::uint8_t byte) {
  for (const LeadBytes& l : kLeadBytes) {
    if (l.mask != mask) continue;
    return (byte >= l.ranges[0] && byte <= l.ranges[1]) ||
           (byte >= l.ranges[2] && byte <= l.ranges[3]);
  }
  return byte >= kFirstHighByte;
}

// Reads low byte first, whatever the host's order; the caller must make sure that four bytes
// remain at `at`.
std::uint32_t load_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t load_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The value that a reversed table is searched by, of a pair or of a searched code.
std::uint16_t second_of(const CodePair& p) { return p.second; }
// The two overloads let `prefer` hand `equal_range` one comparison that takes a pair and a bare
// code in either order.
std::uint16_t second_of(std::uint16_t code) { return code; }

// Ties on the value are ordered by the first code, so the lowest code comes first in its group,
// where `cs_lookup` stops.
bool before(const CodePair& a, const CodePair& b) {
  return a.second != b.second ? a.second < b.second : a.first < b.first;
}

std::vector<std::uint16_t> decode(std::string_view bytes, std::uint32_t mask) {
  std::vector<std::uint16_t> codes;
  // Reading past the end yields zero, so that a lead byte in last place needs no separate bounds
  // check.
  const auto byte = [&](std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
  };
  if (mask & kCharsetWide) {
    const bool big_endian = mask == kCharsetPdfCid;
    codes.reserve(bytes.size() / 2);
    // An odd byte at the end forms no unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // The bytes 0x12 0x34 become 0x1234 for character identifiers and 0x3412 for the other
      // 16-bit sets.
      const std::uint8_t a = byte(i), b = byte(i + 1);
      codes.push_back(static_cast<std::uint16_t>(big_endian ? a << 8 | b : b << 8 | a));
    }
  } else if (mask & kCharsetDoubleByte) {
    codes.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t lead = byte(i);
      if (!is_lead_byte(mask, lead)) {
        codes.push_back(lead);
        continue;
      }
      // A lead byte at the end pairs with the string's terminating zero.
      codes.push_back(static_cast<std::uint16_t>(lead << 8 | byte(i + 1)));
      // Steps over the trail byte, which could itself have the value of a lead byte.
      ++i;
    }
  } else {
    codes.assign(bytes.begin(), bytes.end());
    // Where `char` is signed, byte 0xE9 arrives here as 0xFFE9 and would miss its table entry
    // without the mask.
    for (auto& c : codes) c &= 0xFF;
  }
  return codes;
}

std::string encode(std::span<const std::uint16_t> codes, std::uint32_t mask) {
  std::string out;
  out.reserve(codes.size() * 2);
  for (const std::uint16_t c : codes) {
    if (mask & kCharsetWide) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    } else if ((mask & kCharsetDoubleByte) && c >= kFirstDoubleByteCode) {
      // Code 0x82A0 goes out as 0x82 0xA0, lead byte first; 0x41 takes the single-byte branch even
      // in a double-byte set.
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
    } else {
      out.push_back(static_cast<char>(c & 0xFF));
    }
  }
  return out;
}

// The direction counts: a table loaded for one direction does not answer for the opposite one,
// which gets its own entry sorted by the other column. Composed tables are stored unreversed and
// are found here too.
const CharsetMapTable* cached(const CharsetTableCache& cache, std::uint32_t from,
                              std::uint32_t to) {
  for (const auto& t : cache.tables) {
    if ((t->from == from && t->to == to && t->reverse == 0) ||
        (t->from == to && t->to == from && t->reverse == 1)) {
      return t.get();
    }
  }
  return nullptr;
}

// The tables of the resource, one after another.
struct TableWalk {
  std::span<const std::uint8_t> resource;
  std::size_t at = kSizeField;
  std::size_t end = 0;

  struct Header {
    std::uint32_t from, to, reserved, count;
    std::size_t pairs_at;
  };
  // The next table, or none at the end (also when a table claims more pairs than remain).
  std::optional<Header> next() {
    // Adding on the right instead of subtracting from `end` keeps the unsigned arithmetic from
    // wrapping when `end` is 0.
    if (end < at + kTableHeader) return std::nullopt;
    const Header h{load_u32(resource, at), load_u32(resource, at + 4), load_u32(resource, at + 8),
                   load_u32(resource, at + 12), at + kTableHeader};
    // The remaining bytes are divided rather than the count multiplied, so a huge count cannot
    // overflow into a small size. With 40 bytes left, a count of 10 passes and 11 ends the walk.
    if (h.count > (end - h.pairs_at) / kPairBytes) return std::nullopt;
    // Moves past the pairs before returning, so a caller can ignore a table and simply ask for the
    // next.
    at = h.pairs_at + std::size_t{h.count} * kPairBytes;
    return h;
  }
  // Does no check of its own: `i` must be below the count of a header that `next` returned.
  CodePair pair(const Header& h, std::size_t i) const {
    return {load_u16(resource, h.pairs_at + i * kPairBytes),
            load_u16(resource, h.pairs_at + i * kPairBytes + 2)};
  }
};

TableWalk walk_resource() {
  TableWalk w;
  w.resource = platform::binary_resource(platform::module_handle(), kResourceName, kResourceType);
  // The stated size can shorten the walk but not extend it past the real data. A resource too
  // short for the size field gets an end of 0, and the first `next` finds nothing.
  w.end = w.resource.size() < kSizeField
              ? 0
              : std::min<std::size_t>(w.resource.size(), load_u32(w.resource, 0));
  return w;
}

// Puts the pair that a preference table names first among the pairs that share its value.
void prefer(std::vector<CodePair>& pairs, CodePair preferred) {
  // Needs pairs already sorted by their second code. The preference table runs in the requested
  // direction, so its first code is the value searched for here and its second is the code wanted
  // as the answer.
  const auto [first, last] =
      std::equal_range(pairs.begin(), pairs.end(), preferred.first,
                       [](const auto& a, const auto& b) { return second_of(a) < second_of(b); });
  const auto hit =
      std::find_if(first, last, [&](const CodePair& p) { return p.first == preferred.second; });
  // The rotation moves the hit to the front and keeps the others in order: codes 5, 7, 9 with 9
  // preferred become 9, 5, 7. All share one value, so the table stays sorted by its second column.
  if (hit != last) std::rotate(first, hit, hit + 1);
}

// The table of the resource whose sets are (from, to) or (to, from); null when none is.
std::unique_ptr<CharsetMapTable> read_table(std::uint32_t from, std::uint32_t to) {
  TableWalk w = walk_resource();
  while (const auto h = w.next()) {
    const bool direct = h->from == from && h->to == to;
    if (!direct && !(h->from == to && h->to == from)) continue;
    auto t = std::make_unique<CharsetMapTable>();
    t->from = h->from;
    t->to = h->to;
    t->reverse = static_cast<std::uint16_t>(h->reserved);
    t->pairs.resize(h->count);
    for (std::size_t i = 0; i < h->count; ++i) t->pairs[i] = w.pair(*h, i);
    // The pairs are not sorted here, so the resource must list them in the order that the look-up
    // needs.
    if (direct) return t;
    t->reverse = 1;
    const std::size_t count = t->pairs.size();
    // Builds the heap from the last parent up to the root: for 5 pairs the indices are 1, then 0.
    // The decrement sits in the condition because the index is unsigned.
    for (std::size_t i = count / 2; i-- > 0;) cs_sift_down(t->pairs, i, count);
    // Each round moves the greatest remaining pair behind the heap and repairs the rest, which
    // leaves ascending order. Tables of 0 or 1 pairs skip the loop.
    for (std::size_t n = count; n-- > 1;) {
      std::swap(t->pairs[0], t->pairs[n]);
      cs_sift_down(t->pairs, 0, n);
    }
    // Of several codes with one value, the lowest answers unless a later table in the
    // requested direction names the code that the set's own encoder gives.
    while (const auto p = w.next()) {
      if (p->from != from || p->to != to) continue;
      for (std::size_t i = 0; i < p->count; ++i) prefer(t->pairs, w.pair(*p, i));
    }
    return t;
  }
  return nullptr;
}

// A table from `from` to `to` through Unicode, or null when either half is missing.
const CharsetMapTable* composed(CharsetTableCache& cache, std::uint32_t from, std::uint32_t to) {
  const CharsetMapTable* first = cs_load_table(cache, from, kCharsetUnicode);
  // Loading the second half may grow the cache's vector, but `first` stays valid because the
  // vector holds owning pointers and not the tables themselves.
  const CharsetMapTable* second = first ? cs_load_table(cache, kCharsetUnicode, to) : nullptr;
  if (!second) return nullptr;
  auto t = std::make_unique<CharsetMapTable>();
  t->from = from;
  t->to = to;
  t->pairs.reserve(first->pairs.size());
  for (const CodePair& p : first->pairs) {
    const std::uint16_t source = first->reverse ? p.second : p.first;
    const std::uint16_t unicode = first->reverse ? p.first : p.second;
    // A code whose Unicode value has no counterpart is stored with `kNoMapping`, which the
    // conversion treats like a missing entry.
    t->pairs.push_back({source, cs_lookup(*second, unicode)});
  }
  if (first->reverse) {
    std::ranges::sort(t->pairs, {}, &CodePair::first);
  }
  cache.tables.push_back(std::move(t));
  return cache.tables.back().get();
}

// True when both sets are double-byte or neither is: Shift-JIS and Big5 agree, Shift-JIS and code
// page 1252 do not.
bool same_unit_form(std::uint32_t a, std::uint32_t b) {
  return ((a & kCharsetDoubleByte) != 0) == ((b & kCharsetDoubleByte) != 0);
}

// The sets that the slot's table joins.
std::pair<std::uint32_t, std::uint32_t> table_sets(const CharsetConversion& slot) {
  std::uint32_t from = slot.source;
  // Character identifiers are 16-bit but not Unicode, so as a source they keep their own table.
  if ((from & kCharsetWide) && from != kCharsetPdfCid) from = kCharsetUnicode;
  std::uint32_t to = slot.target;
  if (to & kCharsetWide) to = kCharsetUnicode;
  // The symbol and default sets have no table of their own; code page 1252 stands for them.
  const auto plain = [](std::uint32_t m) {
    return m == kCharsetDefault || m == kCharsetSymbol ? kCharsetAnsi : m;
  };
  // The substitution is made only opposite Unicode: symbol to Unicode looks for 1252 to Unicode,
  // while symbol to OEM keeps its own masks.
  if (from == kCharsetUnicode) to = plain(to);
  if (to == kCharsetUnicode) from = plain(from);
  return {from, to};
}

}  // namespace

std::uint32_t cs_mask_from_name(std::string_view name) {
  for (const NamedSet& s : kSetNames) {
    // Only the caller's name is folded, so entries of `kSetNames` must be in upper case. The
    // lengths must agree as well; a mere prefix does not match.
    if (std::ranges::equal(name, s.name,
                           [](char a, char b) { return platform::ascii_upper(a) == b; })) {
      return s.mask;
    }
  }
  return kCharsetDefault;
}

std::size_t cs_whole_characters(std::string_view bytes, std::size_t limit, std::uint32_t mask) {
  // A string within the limit is returned whole, without checking how it ends.
  if (bytes.size() <= limit) return bytes.size();
  if (mask & kCharsetWide) return limit & ~std::size_t{1};
  if (!(mask & kCharsetDoubleByte)) return limit;
  // The scan starts at the front because a byte alone does not show whether it leads or trails.
  // For Shift-JIS 0x41 0x82 0xA0 and a limit of 2, the pair does not fit and the result is 1.
  std::size_t n = 0;
  while (n < limit) {
    const std::size_t step = is_lead_byte(mask, static_cast<std::uint8_t>(bytes[n])) ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

// Expects the subtrees below `index` to be heaps already, with the greatest pair on top; entries
// from `count` on are not touched.
void cs_sift_down(std::vector<CodePair>& pairs, std::size_t index, std::size_t count) {
  for (;;) {
    std::size_t largest = index;
    const std::size_t left = 2 * index + 1;
    const std::size_t right = left + 1;
    if (left < count && before(pairs[largest], pairs[left])) largest = left;
    if (right < count && before(pairs[largest], pairs[right])) largest = right;
    if (largest == index) return;
    std::swap(pairs[index], pairs[largest]);
    index = largest;
  }
}

std::uint16_t cs_lookup(const CharsetMapTable& table, std::uint16_t code) {
  const auto& p = table.pairs;
  if (table.reverse) {
    // Finds the first pair of a group with equal values, which is why the order inside a group
    // decides the answer.
    const auto it = std::ranges::lower_bound(p, code, {}, &CodePair::second);
    return it != p.end() && it->second == code ? it->first : kNoMapping;
  }
  const auto it = std::ranges::lower_bound(p, code, {}, &CodePair::first);
  return it != p.end() && it->first == code ? it->second : kNoMapping;
}

const CharsetMapTable* cs_load_table(CharsetTableCache& cache, std::uint32_t from,
                                     std::uint32_t to) {
  if (const CharsetMapTable* hit = cached(cache, from, to)) return hit;
  auto t = read_table(from, to);
  if (!t) return nullptr;
  cache.tables.push_back(std::move(t));
  return cache.tables.back().get();
}

bool cs_convert_string(CharsetTableCache& cache, std::string& text, CharsetConversion& slot) {
  if (!slot.needed) return false;
  std::vector<std::uint16_t> codes = decode(text, slot.source);
  // The search for a table runs once per slot, since either a table or `unmapped` is set
  // afterwards. Code that gives a slot other sets must clear both, or the old result stays in use.
  if (!slot.table && !slot.unmapped) {
    const auto [from, to] = table_sets(slot);
    slot.table = cs_load_table(cache, from, to);
    if (!slot.table && from != kCharsetUnicode && to != kCharsetUnicode &&
        same_unit_form(from, to)) {
      slot.table = composed(cache, from, to);
    }
    if (!slot.table) {
      // The driver was told the target form: while the unit sizes differ, strings must still
      // reach it in that form.
      slot.unmapped = true;
      // This call still re-encodes and returns true; the next ones return false at the top.
      if ((slot.source & kCharsetWide) == (slot.target & kCharsetWide)) slot.needed = 0;
    }
  }
  if (slot.table) {
    // Identifiers below 0x20 name glyphs, not control codes, so they go through the table like the
    // rest.
    const bool controls_stay = slot.source != kCharsetPdfCid;
    for (std::uint16_t& c : codes) {
      if (controls_stay && c < kFirstPrintable) continue;
      const std::uint16_t mapped = cs_lookup(*slot.table, c);
      c = mapped == kNoMapping ? kSpace : mapped;
    }
  }
  text = encode(codes, slot.target);
  return true;
}

}  // namespace metaink::text
