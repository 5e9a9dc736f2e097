/*
 * Checks the Shrink, Implode and Reduce decoders against streams built here in memory. Two small
 * encoders make the Shrink and Implode data, and in their own tests unzip_accepts must agree with
 * that data before the decoders are asked to reproduce it. Reduce streams and damaged ones are
 * written bit by bit with BitWriter. Reading goes through decode_all at several piece sizes, and
 * the final test sends the encoders' output through the public vls calls, rewinding between
 * passes. The coded data carries no length, so many comparisons cover only the leading bytes.
 */
#include "io/codecs/lzw.h"

#include <gtest/gtest.h>

#include <map>

#include "io/codecs/span_source.h"
#include "io/codecs/zip_judge.h"
#include "io/formats/files.h"
#include "metaink/io.h"

namespace metaink::io::codecs {
namespace {

using testing::BitWriter;
using testing::sample_data;
using testing::SpanSource;
using Bytes = std::vector<std::uint8_t>;

// Reads until a call returns less than `piece`, which marks the end or a failure; `piece` must not
// be 0, or the loop would never stop. If `start` does not give kOk, the result is empty but `end`
// still receives the decoder's state.
template <typename Decoder, typename Start, typename Read>
Bytes decode_all(const Bytes& coded, std::size_t piece, Start start, Read read,
                 Status* end = nullptr) {
  SpanSource source{&coded};
  Decoder decoder;
  Bytes out;
  if (start(decoder, source.source()) == Status::kOk) {
    Bytes buffer(piece);
    for (;;) {
      const std::size_t n = read(decoder, buffer.data(), piece);
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      if (n < piece) break;
    }
  }
  if (end != nullptr) *end = decoder.state;
  return out;
}

Bytes unshrink(const Bytes& coded, std::size_t piece, Status* end = nullptr) {
  return decode_all<Shrink>(coded, piece, shrink_start, shrink_read, end);
}

// A Shrink encoder that keeps the decoder's own table: it only sends strings the decoder
// already knows, widens the code when a code needs it, and clears partially as soon as the
// table is full (unzip accepts no other code then). `clears` counts the clears.
Bytes shrink(const Bytes& data, int& clears) {
  constexpr std::uint32_t kSize = 8192;
  std::vector<std::int32_t> parent(kSize, -1);
  std::vector<std::uint8_t> last(kSize, 0);
  std::map<std::uint32_t, std::uint32_t> child;  // parent << 8 | byte -> code
  std::uint32_t next_free = 257;
  unsigned size = 9;
  BitWriter w;
  std::int64_t previous = -1;
  auto used = [&](std::uint32_t code) { return code < 256 || parent[code] >= 0; };
  // Walks the codes upwards, and emplace keeps the first entry for a key, so of two codes with the
  // same string the lower one is used.
  auto rebuild = [&] {
    child.clear();
    for (std::uint32_t c = 257; c < kSize; ++c) {
      if (parent[c] >= 0) child.emplace(static_cast<std::uint32_t>(parent[c]) << 8 | last[c], c);
    }
  };
  auto send = [&](std::uint32_t code, std::uint8_t first) {
    // Announces each wider size in the old one: for code 512 at size 9 it writes 256 and 1 in 9
    // bits, then 512 in 10.
    while (code >= (1u << size)) {
      w.put(256, size);
      w.put(1, size);
      ++size;
    }
    w.put(code, size);
    // The new string is the previous one plus the first byte of this one, so nothing is defined on
    // the first send. Duplicates do occur: "aaaa" goes out as 'a', 'a', 257, where the second send
    // defines 257 as "aa" and the third defines 258 as "aa" again. emplace then leaves 257 in
    // `child`.
    if (previous >= 0 && next_free < kSize) {
      parent[next_free] = static_cast<std::int32_t>(previous);
      last[next_free] = first;
      child.emplace(static_cast<std::uint32_t>(previous) << 8 | first, next_free);
      while (next_free < kSize && used(next_free)) ++next_free;
    }
    previous = code;
  };
  std::size_t i = 0;
  while (i < data.size()) {
    // Tested before a string is matched, because the clear removes codes that the match could
    // otherwise have picked.
    if (next_free == kSize) {
      ++clears;
      w.put(256, size);
      w.put(2, size);
      // Only codes that are no other code's parent are freed. Leaves are found first and freed in
      // a second loop, so a parent whose children go in this clear stays until the next one.
      // Parents below 257 need no mark, since bytes are never freed.
      std::vector<bool> has_child(kSize, false);
      for (std::uint32_t c = 257; c < kSize; ++c) {
        if (parent[c] >= 257) has_child[static_cast<std::size_t>(parent[c])] = true;
      }
      for (std::uint32_t c = 257; c < kSize; ++c) {
        if (!has_child[c]) parent[c] = -1;
      }
      next_free = 257;
      while (next_free < kSize && used(next_free)) ++next_free;
      // `child` still names freed codes until it is rebuilt. `previous` is kept, so the next send
      // still defines a string from the last code before the clear.
      rebuild();
      continue;
    }
    std::uint32_t code = data[i];
    std::size_t j = i + 1;
    // Follows `child` one byte at a time to the longest string in the table.
    for (; j < data.size(); ++j) {
      const auto found = child.find(code << 8 | data[j]);
      if (found == child.end()) break;
      code = found->second;
    }
    send(code, data[i]);
    i = j;
  }
  return w.bytes;
}

TEST(Shrink, DecodesWhatUnzipAcceptsWithPartialClears) {
  // Text fills the table quickly; noise makes the clears free many leaves.
  Bytes data = sample_data(400000, 21);
  int clears = 0;
  const Bytes coded = shrink(data, clears);
  EXPECT_GE(clears, 3);
  ASSERT_TRUE(testing::unzip_accepts(coded, data, 1, 0));
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
    const Bytes out = unshrink(coded, piece);
    ASSERT_GE(out.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << piece;
  }
}

// The cases feed codes that the encoder above would not send. In the last one 'a', 'b' defines 257
// as "ab", and sending 257 defines 258 as "ba". Neither is a parent, so the clear frees both, and
// the final 257 would have to extend itself.
TEST(Shrink, TheStringBeingDefinedAndDamagedCodes) {
  BitWriter w;  // 'a', then 257 while it is being defined: "a" + "aa"
  w.put('a', 9);
  w.put(257, 9);
  EXPECT_EQ(unshrink(w.bytes, 10), (Bytes{'a', 'a', 'a'}));
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, unsigned>> codes;
  };
  const Case cases[] = {
      {"first code not a byte", {{300, 9}}},
      {"code size beyond 13",
       {{'a', 9},
        {256, 9},
        {1, 9},
        {256, 10},
        {1, 10},
        {256, 11},
        {1, 11},
        {256, 12},
        {1, 12},
        {256, 13},
        {1, 13}}},
      {"freed previous code", {{'a', 9}, {'b', 9}, {257, 9}, {256, 9}, {2, 9}, {257, 9}}},
  };
  for (const Case& c : cases) {
    BitWriter bad;
    for (const auto& [code, bits] : c.codes) bad.put(code, bits);
    Status end = Status::kOk;
    unshrink(bad.bytes, 100, &end);
    EXPECT_EQ(end, Status::kFailed) << c.name;
  }
  Status end = Status::kOk;
  // No input at all counts as a plain end, not as damage. The test owns this vector and deletes it
  // below.
  SpanSource empty{new Bytes{}};
  Shrink s;
  EXPECT_EQ(shrink_start(s, empty.source()), Status::kEnded);
  delete empty.bytes;
  // Noise ends quickly, never outside the table.
  std::uint32_t state = 3;
  for (int round = 0; round < 50; ++round) {
    Bytes noise(3000);
    for (auto& byte : noise) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 16);
    }
    // A code takes at least 9 bits, so 3000 bytes hold fewer than 3000 codes, and a string without
    // a loop in its parents is no longer than the table of 8192.
    EXPECT_LE(unshrink(noise, 4096, &end).size(), 8192u * 3000u);
  }
}

// The canonical codes of `lengths` (shorter first, then by symbol).
std::vector<std::uint32_t> canonical(const std::vector<std::uint8_t>& lengths) {
  // Lengths {2, 1, 2} give symbol 1 the code 0, then symbols 0 and 2 the codes 10 and 11 in
  // binary. A symbol of length 0 keeps the value 0 and has no code.
  std::vector<std::uint32_t> codes(lengths.size());
  std::uint32_t code = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == length) codes[s] = code++;
    }
    code <<= 1;
  }
  return codes;
}

// Complete code lengths for `symbols` (64 or 256) in a scrambled order.
std::vector<std::uint8_t> tree_lengths(std::size_t symbols) {
  std::vector<std::uint8_t> lengths;
  // Both sets fill the code space exactly: 4/16 + 36/64 + 24/128 = 1 and 32/128 + 160/256 + 64/512
  // = 1. Other counts would leave the tree incomplete or oversubscribed.
  if (symbols == 64) {
    lengths.insert(lengths.end(), 4, 4);
    lengths.insert(lengths.end(), 36, 6);
    lengths.insert(lengths.end(), 24, 7);
  } else {
    lengths.insert(lengths.end(), 32, 7);
    lengths.insert(lengths.end(), 160, 8);
    lengths.insert(lengths.end(), 64, 9);
  }
  std::vector<std::uint8_t> scrambled(symbols);
  // 37 is odd and the size a power of two, so each symbol is hit exactly once.
  for (std::size_t s = 0; s < symbols; ++s) scrambled[(s * 37 + 11) % symbols] = lengths[s];
  return scrambled;
}

// An Implode encoder: its trees as runs of lengths, codes complemented, greedy matches.
Bytes implode(const Bytes& data, bool large_window, bool literal_tree) {
  BitWriter w;
  const auto literal_lengths = tree_lengths(256);
  const auto other_lengths = tree_lengths(64);
  auto put_tree = [&w](const std::vector<std::uint8_t>& lengths) {
    std::vector<std::uint8_t> runs;
    for (std::size_t s = 0; s < lengths.size();) {
      std::size_t run = 1;
      while (s + run < lengths.size() && run < 16 && lengths[s + run] == lengths[s]) ++run;
      // High four bits hold the run less 1, low four the length less 1: three symbols of length 7
      // give 0x26.
      runs.push_back(static_cast<std::uint8_t>((run - 1) << 4 | (lengths[s] - 1)));
      s += run;
    }
    w.put(static_cast<std::uint32_t>(runs.size() - 1), 8);
    for (const std::uint8_t byte : runs) w.put(byte, 8);
  };
  if (literal_tree) put_tree(literal_lengths);
  // The length and distance trees are the same, which is why put_symbol can use other_codes for
  // both.
  put_tree(other_lengths);
  put_tree(other_lengths);
  const auto literal_codes = canonical(literal_lengths);
  const auto other_codes = canonical(other_lengths);
  auto put_symbol = [&w](const std::vector<std::uint32_t>& codes,
                         const std::vector<std::uint8_t>& lengths, std::uint32_t s) {
    w.code(~codes[s] & ((1u << lengths[s]) - 1), lengths[s]);
  };
  // A distance is one of 64 symbols plus these low bits, so 64 * 64 and 64 * 128 are exactly the
  // two windows.
  const unsigned low_bits = large_window ? 7 : 6;
  const std::size_t window = large_window ? 8192 : 4096;
  const std::size_t minimum = literal_tree ? 3 : 2;
  const std::size_t longest = minimum + 63 + 255;
  std::map<std::uint32_t, std::vector<std::size_t>> seen;
  for (std::size_t i = 0; i < data.size();) {
    std::size_t best = 0, best_distance = 0;
    if (i + 1 < data.size()) {
      auto& candidates = seen[data[i] << 8 | data[i + 1]];
      // Looks at the 32 newest positions, nearest first. Older ones are farther away, so the first
      // beyond the window ends the search, and equal lengths keep the nearer match. A match may
      // run into the bytes it produces, as with distance 1 in a run.
      for (std::size_t k = candidates.size(); k-- > 0 && candidates.size() - k <= 32;) {
        const std::size_t from = candidates[k];
        if (i - from > window) break;
        std::size_t n = 0;
        while (i + n < data.size() && n < longest && data[from + n] == data[i + n]) ++n;
        if (n > best) {
          best = n;
          best_distance = i - from;
        }
      }
      candidates.push_back(i);
    }
    if (best >= minimum) {
      w.put(0, 1);
      // Distance 200 in the small window gives d = 199: low bits 7, symbol 3.
      const std::size_t d = best_distance - 1;
      w.put(static_cast<std::uint32_t>(d & ((1u << low_bits) - 1)), low_bits);
      put_symbol(other_codes, other_lengths, static_cast<std::uint32_t>(d >> low_bits));
      const std::size_t length = best - minimum;
      put_symbol(other_codes, other_lengths,
                 static_cast<std::uint32_t>(std::min<std::size_t>(length, 63)));
      // Symbol 63 always brings an extra byte, even when that byte is 0.
      if (length >= 63) w.put(static_cast<std::uint32_t>(length - 63), 8);
      // Starts at 1 because position i was recorded during the search.
      for (std::size_t k = 1; k < best && i + k + 1 < data.size(); ++k) {
        seen[data[i + k] << 8 | data[i + k + 1]].push_back(i + k);
      }
      i += best;
      continue;
    }
    w.put(1, 1);
    if (literal_tree) {
      put_symbol(literal_codes, literal_lengths, data[i]);
    } else {
      w.put(data[i], 8);
    }
    ++i;
  }
  return w.bytes;
}

TEST(Implode, DecodesAllFourVariantsThatUnzipAccepts) {
  Bytes data = sample_data(60000, 31);
  data.insert(data.end(), 2000, 'q');  // the longest matches
  for (const bool large : {false, true}) {
    for (const bool three : {false, true}) {
      const Bytes coded = implode(data, large, three);
      const auto flags = static_cast<std::uint16_t>((large ? 2 : 0) | (three ? 4 : 0));
      ASSERT_TRUE(testing::unzip_accepts(coded, data, 6, flags)) << large << three;
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        const Bytes out = decode_all<Implode>(
            coded, piece,
            [&](Implode& z, ByteSource s) { return implode_start(z, s, large, three); },
            implode_read);
        ASSERT_GE(out.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << large << three;
      }
    }
  }
}

// Each 0xF5 stands for 16 symbols of length 6.
TEST(Implode, TreesOfTheWrongSizeFail) {
  BitWriter w;  // a length tree of 16 + 16 + 16 symbols: 48, not 64
  w.put(2, 8);
  for (int i = 0; i < 3; ++i) w.put(0xF5, 8);
  w.put(0, 32);
  SpanSource source{&w.bytes};
  Implode z;
  EXPECT_EQ(implode_start(z, source.source(), false, false), Status::kFailed);
}

Bytes unreduce(const Bytes& coded, unsigned factor, Status* end = nullptr) {
  // Pieces of 3 bytes are shorter than the longer matches, so these must carry on across reads.
  return decode_all<Reduce>(
      coded, 3, [factor](Reduce& r, ByteSource s) { return reduce_start(r, s, factor); },
      reduce_read, end);
}

// Follower sets: empty, except `count` of 'b', 'c', 'd' after 'a'.
BitWriter with_followers(std::uint32_t count = 2) {
  // Sets are stored from byte 255 down to 0, each a 6-bit count and its members. After a byte with
  // an empty set the next one is a plain 8 bits, without the flag bit.
  BitWriter w;
  for (int byte = 255; byte >= 0; --byte) {
    if (byte == 'a') {
      w.put(count, 6);
      for (std::uint32_t i = 0; i < count; ++i) w.put('b' + i, 8);
    } else {
      w.put(0, 6);
    }
  }
  return w;
}

TEST(Reduce, FollowerSetsAndTheExpansionOfMatches) {
  BitWriter w = with_followers();
  w.put('a', 8);
  w.put(0, 1);  // from the set of 'a': index 1 of 2 (one bit)
  w.put(1, 1);
  // At factor 4, 144 and 0 mean a literal 144. In 144, 0x02, 1 the low four bits give length 2 + 3
  // = 5 and the distance is 1 + 1 = 2, so "xy" becomes "xyxyx". Low bits of 15 take a further
  // length byte, here 5.
  for (const int byte :
       std::initializer_list<int>{144, 0, 'x', 'y', 144, 0x02, 1, 144, 0x1F, 5, 0, 'z'}) {
    w.put(static_cast<std::uint32_t>(byte), 8);
  }
  Bytes wanted = {'a', 'c', 144, 'x', 'y', 'x', 'y', 'x', 'y', 'x'};
  wanted.insert(wanted.end(), 23, 0);  // 20 + 3 bytes from 257 back: before the data
  wanted.push_back('z');
  Status end = Status::kOk;
  const Bytes out = unreduce(w.bytes, 4, &end);
  ASSERT_GE(out.size(), wanted.size());
  EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), out.begin()));
  EXPECT_EQ(end, Status::kEnded);

  // Factor 1 leaves seven bits for the length: 0x03 and 2 copy 6 bytes from 3 back.
  BitWriter one = with_followers();
  for (const int byte : std::initializer_list<int>{'p', 'q', 'r', 144, 0x03, 2})
    one.put(static_cast<std::uint32_t>(byte), 8);
  const Bytes factor1 = unreduce(one.bytes, 1);
  const Bytes wanted1 = {'p', 'q', 'r', 'p', 'q', 'r', 'p', 'q', 'r'};
  ASSERT_GE(factor1.size(), wanted1.size());
  EXPECT_TRUE(std::equal(wanted1.begin(), wanted1.end(), factor1.begin()));

  // A set of 3 needs two index bits, which can also hold the invalid 3.
  BitWriter bad = with_followers(3);  // 'a', then index 3 of a set of 3
  bad.put('a', 8);
  bad.put(0, 1);
  bad.put(3, 2);
  bad.put(0, 16);
  EXPECT_EQ(unreduce(bad.bytes, 2, &end), Bytes{'a'});
  EXPECT_EQ(end, Status::kFailed);
}

TEST(ZipMethods, LayersDecodeAgainAfterARestart) {
  Bytes data = sample_data(30000, 41);
  int clears = 0;
  struct Case {
    std::uint32_t id;
    Bytes coded;
  };
  const Case cases[] = {
      {VLS_FORMAT_SHRINK, shrink(data, clears)},
      {VLS_FORMAT_IMPLODE_4K_2, implode(data, false, false)},
      {VLS_FORMAT_IMPLODE_8K_3, implode(data, true, true)},
  };
  for (const Case& c : cases) {
    const io::testing::TempFile temp(c.coded);
    VlsFile* file = temp.open();
    ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
    ASSERT_EQ(vlsAddIOFormat(file, c.id), 0);
    // The second pass must give the same bytes, so the seek has to bring tables and window back to
    // their starting state.
    for (int pass = 0; pass < 2; ++pass) {
      Bytes out(data.size());
      ASSERT_EQ(vlsRead(file, out.data(), static_cast<std::int32_t>(out.size())),
                static_cast<std::int32_t>(out.size()));
      EXPECT_EQ(out, data) << c.id << " pass " << pass;
      ASSERT_EQ(vlsSeek(file, 0, 0), 0);
    }
    vlsClose(file);
  }
}

}  // namespace
}  // namespace metaink::io::codecs
