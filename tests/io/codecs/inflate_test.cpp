#include "io/codecs/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "io/codecs/span_source.h"

namespace metaink::io::codecs {
namespace {

using testing::BitWriter;
using testing::sample_data;
using testing::SpanSource;

// zlib's deflate of `data`: window bits 15 gives the zlib header, -15 raw blocks. A sync flush
// every `flush_every` bytes when it is not 0.
std::vector<std::uint8_t> zlib_deflate(const std::vector<std::uint8_t>& data, int level,
                                       int strategy, int window_bits, std::size_t flush_every) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, window_bits, 9, strategy), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + data.size() / 8 + 1024);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t at = 0;
  for (;;) {
    std::size_t piece = data.size() - at;
    if (flush_every != 0 && piece > flush_every) piece = flush_every;
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = static_cast<uInt>(piece);
    at += piece;
    const bool last = at == data.size();
    EXPECT_NE(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), Z_STREAM_ERROR);
    if (last) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's reading of raw deflate data, the judge of hand-made streams.
std::vector<std::uint8_t> zlib_inflate_raw(const std::vector<std::uint8_t>& coded) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<std::uint8_t> out(1 << 20);
  z.next_in = const_cast<Bytef*>(coded.data());
  z.avail_in = static_cast<uInt>(coded.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Everything the decoder gives, read `piece` bytes at a time.
std::vector<std::uint8_t> decode_all(const std::vector<std::uint8_t>& coded, bool header,
                                     std::size_t piece, Status* end = nullptr) {
  SpanSource source{&coded};
  Inflate z;
  std::vector<std::uint8_t> out;
  if (inflate_start(z, source.source(), header) == Status::kOk) {
    std::vector<std::uint8_t> buffer(piece);
    for (;;) {
      const std::size_t n = inflate_read(z, buffer.data(), piece);
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      if (n < piece) break;
    }
  }
  if (end != nullptr) *end = z.state;
  return out;
}

TEST(Inflate, DecodesWhatZlibWritesAtEveryReadSize) {
  const std::vector<std::uint8_t> data = sample_data(300000);
  struct Case {
    const char* name;
    int level, strategy;
    std::size_t flush_every;
  };
  const Case cases[] = {
      {"stored", 0, Z_DEFAULT_STRATEGY, 0},
      {"fixed", 6, Z_FIXED, 0},
      {"dynamic", 9, Z_DEFAULT_STRATEGY, 0},
      {"fast", 1, Z_DEFAULT_STRATEGY, 0},
      {"runs", 6, Z_RLE, 0},
      {"sync flushes", 6, Z_DEFAULT_STRATEGY, 7777},
      {"stored flushes", 0, Z_DEFAULT_STRATEGY, 5000},
  };
  for (const Case& c : cases) {
    for (const bool header : {false, true}) {
      const auto coded = zlib_deflate(data, c.level, c.strategy, header ? 15 : -15, c.flush_every);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        Status end = Status::kOk;
        EXPECT_EQ(decode_all(coded, header, piece, &end), data)
            << c.name << " header " << header << " piece " << piece;
        EXPECT_EQ(end, Status::kEnded) << c.name;
      }
    }
  }
}

// A stored block of 32768 bytes, then a fixed block copying 258 bytes from 32768 back: the
// farthest distance, which zlib itself never writes.
std::vector<std::uint8_t> farthest_match_stream(const std::vector<std::uint8_t>& first) {
  BitWriter w;
  w.put(0, 1);
  w.put(0, 2);
  w.used = 0;
  w.put(32768, 16);
  w.put(32768 ^ 0xFFFF, 16);
  for (const std::uint8_t byte : first) w.bytes.push_back(byte);
  w.put(1, 1);
  w.put(1, 2);
  w.code(0xC5, 8);  // length symbol 285: 258
  w.code(29, 5);    // distance symbol 29: 24577 + 13 extra bits
  w.put(32768 - 24577, 13);
  w.code(0, 7);  // end of block
  return w.bytes;
}

TEST(Inflate, CopiesFromTheFarthestDistance) {
  const auto first = sample_data(32768, 7);
  const auto coded = farthest_match_stream(first);
  const auto wanted = zlib_inflate_raw(coded);
  ASSERT_EQ(wanted.size(), 32768u + 258u);
  EXPECT_EQ(decode_all(coded, false, 1000), wanted);
}

TEST(Inflate, HeaderVariantSearchesOnceForItsFirstByte) {
  // Raw data whose later stored block starts with 0x78: searching again would drop it.
  const std::vector<std::uint8_t> raw = {0xFA, 0xF0, 0xE1, 0x03, 0x00, 0x0F, 0x00, 0xF0, 0xFF,
                                         0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,
                                         0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x03, 0x00};
  std::vector<std::uint8_t> wanted(18, 0x41);
  wanted[0] = wanted[1] = wanted[2] = 0xF0;
  ASSERT_EQ(zlib_inflate_raw(raw), wanted);
  std::vector<std::uint8_t> with_header = {0x11, 0x22, 0x78, 0x9C};
  for (const std::uint8_t byte : raw) with_header.push_back(byte);
  EXPECT_EQ(decode_all(with_header, true, 5), wanted);
  EXPECT_EQ(decode_all(raw, false, 5), wanted);
}

// A dynamic block for "AB" and a match of 3: the literal/length code gives 65, 66, 256 and
// 257 two bits each. With `lone_distance` the distance code is one code of one bit; otherwise
// four codes of two bits, the first three given by a repeat 16 that reaches back to the
// literal/length lengths. With `leading_repeat` (and four distance codes) the lengths open
// with a repeat 16 of the previous length, which has none yet.
std::vector<std::uint8_t> small_dynamic_block(bool lone_distance, bool leading_repeat = false) {
  BitWriter w;
  w.put(1, 1);
  w.put(2, 2);
  w.put(1, 5);                        // 258 literal/length lengths
  w.put(lone_distance ? 0 : 3, 5);    // 1 or 4 distance lengths
  w.put(lone_distance ? 14 : 12, 4);  // 18 or 16 code length code lengths
  // In the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 takes 1 bit (code 0), then
  // 2 and 16 (or 1 and 2) take 2 bits.
  const unsigned order_lengths[] = {
      lone_distance ? 0u : 2u, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (unsigned i = 0; i < (lone_distance ? 18u : 16u); ++i) w.put(order_lengths[i], 3);
  const unsigned two = lone_distance ? 0b11 : 0b10;  // the code of length 2
  auto zeros = [&w](unsigned n) {
    w.code(0, 1);
    w.put(n - 11, 7);
  };
  if (leading_repeat) {
    w.code(0b11, 2);  // repeat the previous length 3 times
    w.put(0, 2);
    zeros(62);
  } else {
    zeros(65);
  }
  w.code(two, 2);
  w.code(two, 2);
  zeros(138);
  zeros(51);
  w.code(two, 2);
  w.code(two, 2);
  if (lone_distance) {
    w.code(0b10, 2);  // length 1
  } else {
    w.code(0b11, 2);  // repeat the previous length 3 times
    w.put(0, 2);
    w.code(two, 2);
  }
  w.code(0b00, 2);  // A
  w.code(0b01, 2);  // B
  w.code(0b11, 2);  // length 3
  if (lone_distance) {
    w.code(0, 1);  // distance 1
  } else {
    w.code(0b01, 2);  // distance 2
  }
  w.code(0b10, 2);  // end of block
  return w.bytes;
}

TEST(Inflate, LoneDistanceCodeAndRepeatAcrossTheTwoLengthLists) {
  for (const bool lone : {true, false}) {
    const auto coded = small_dynamic_block(lone);
    const auto wanted = zlib_inflate_raw(coded);
    const std::string text = lone ? "ABBBB" : "ABABA";
    ASSERT_EQ(wanted, std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(decode_all(coded, false, 3), wanted) << lone;
  }
}

// A repeat of the previous length before any length repeats 0: the block decodes as the one
// that spells those lengths out, which zlib reads.
TEST(Inflate, ARepeatBeforeAnyLengthRepeatsZero) {
  const auto wanted = zlib_inflate_raw(small_dynamic_block(false));
  ASSERT_EQ(wanted, (std::vector<std::uint8_t>{'A', 'B', 'A', 'B', 'A'}));
  Status end = Status::kFailed;
  EXPECT_EQ(decode_all(small_dynamic_block(false, true), false, 3, &end), wanted);
  EXPECT_NE(end, Status::kFailed);
}

TEST(Inflate, DamagedDataEndsWithAFailureAfterTheGoodBytes) {
  const auto data = sample_data(5000, 3);
  auto stored = zlib_deflate(data, 0, Z_DEFAULT_STRATEGY, -15, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> coded;
  };
  auto bad_complement = stored;
  bad_complement[3] ^= 0x01;  // NLEN of the first stored block
  BitWriter reserved;
  reserved.put(1, 1);
  reserved.put(3, 2);
  BitWriter too_many_lengths;  // HLIT 30
  too_many_lengths.put(1, 1);
  too_many_lengths.put(2, 2);
  too_many_lengths.put(30, 5);
  too_many_lengths.put(0, 5);
  too_many_lengths.put(0, 4);
  too_many_lengths.put(0, 32);
  BitWriter oversubscribed;  // every code length code 1 bit long
  oversubscribed.put(1, 1);
  oversubscribed.put(2, 2);
  oversubscribed.put(0, 5);
  oversubscribed.put(0, 5);
  oversubscribed.put(15, 4);
  for (int i = 0; i < 19; ++i) oversubscribed.put(1, 3);
  oversubscribed.put(0, 32);
  BitWriter literal_286;  // fixed block: literal 65, then length symbol 286
  literal_286.put(1, 1);
  literal_286.put(1, 2);
  literal_286.code(0x30 + 65, 8);
  literal_286.code(0xC6, 8);
  literal_286.put(0, 16);
  BitWriter distance_30;  // fixed block: literal, length 3, distance symbol 30
  distance_30.put(1, 1);
  distance_30.put(1, 2);
  distance_30.code(0x30 + 65, 8);
  distance_30.code(1, 7);
  distance_30.code(30, 5);
  distance_30.put(0, 16);
  const Case cases[] = {
      {"complement", bad_complement},      {"reserved type", reserved.bytes},
      {"HLIT 30", too_many_lengths.bytes}, {"oversubscribed", oversubscribed.bytes},
      {"symbol 286", literal_286.bytes},   {"distance 30", distance_30.bytes},
  };
  for (const Case& c : cases) {
    Status end = Status::kOk;
    const auto out = decode_all(c.coded, false, 100, &end);
    EXPECT_EQ(end, Status::kFailed) << c.name;
    EXPECT_LE(out.size(), 1u) << c.name;
  }
}

TEST(Inflate, CutOffOrMutatedStreamsEndQuickly) {
  const auto data = sample_data(20000, 5);
  const auto coded = zlib_deflate(data, 9, Z_DEFAULT_STRATEGY, -15, 0);
  for (std::size_t cut = 0; cut < coded.size(); cut += 97) {
    std::vector<std::uint8_t> part(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto out = decode_all(part, false, 4096);
    EXPECT_LE(out.size(), data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << cut;
  }
  std::uint32_t state = 9;
  for (int round = 0; round < 300; ++round) {
    auto mutated = coded;
    for (int flips = 0; flips < 4; ++flips) {
      state = state * 1103515245u + 12345u;
      mutated[(state >> 8) % mutated.size()] ^= static_cast<std::uint8_t>(1u << (state % 8));
    }
    const auto out = decode_all(mutated, false, 65536);
    EXPECT_LE(out.size(), 258u * 8 * mutated.size()) << round;
  }
}

}  // namespace
}  // namespace metaink::io::codecs
