/*
 * Drives the format library of a VlsFile through real temporary files, and in one test a memory
 * file, comparing what reads, seeks and writes give with bytes prepared beforehand. Coded data
 * goes into a file, vlsNewIOFormatLib confines the file to a region, and vlsAddIOFormat stacks
 * codecs on top; after that the ordinary calls pass through the stack. The order matters: the
 * library comes before its layers, and vlsDelIOFormatLib gives back the plain file with absolute
 * offsets. Many tests close the file with the library still in place, so vlsClose has to cope with
 * that as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "io/codecs/span_source.h"
#include "io/codecs/tiff_judge.h"
#include "io/formats/files.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

using testing::Bytes;
using testing::read_rest;
using testing::TempFile;

// Coded data between junk, as a member lies inside an archive.
struct Member {
  Bytes file;
  IOFormatRegion region{};
};
// The limit is an absolute, exclusive end, not a length: 20 coded bytes with the default margins
// give start 100, limit 120 and a file of 170 bytes. The filler differs on the two sides and is
// not zero, so bytes taken from outside the region show up in a comparison.
Member embed(const Bytes& coded, std::size_t before = 100, std::size_t after = 50) {
  Member m;
  m.file.assign(before, 0x5A);
  m.file.insert(m.file.end(), coded.begin(), coded.end());
  m.file.insert(m.file.end(), after, 0xA5);
  m.region.start = static_cast<std::uint32_t>(before);
  m.region.limit = static_cast<std::uint32_t>(before + coded.size());
  return m;
}

TEST(FormatLayers, BaseAloneReadsTheRegionAndSeeksFromItsStart) {
  const Bytes data = codecs::testing::sample_data(1000);
  const TempFile temp(data);
  VlsFile* file = temp.open();
  IOFormatRegion region{};
  region.start = 10;
  region.limit = 110;
  ASSERT_EQ(vlsNewIOFormatLib(file, &region), 0);
  // The region holds 100 bytes, so one read of 200 comes back short and ends the loop.
  EXPECT_EQ(read_rest(file, 200), Bytes(data.begin() + 10, data.begin() + 110));
  EXPECT_EQ(vlsSeek(file, 5, 0), 15);  // region-relative offset, absolute position
  std::uint8_t byte = 0;
  EXPECT_EQ(vlsRead(file, &byte, 1), 1);
  EXPECT_EQ(byte, data[15]);
  // The next read must give data[16], which shows that a refused layer leaves both the base and
  // its position as they were.
  EXPECT_EQ(vlsAddIOFormat(file, 0x7777), -1);  // unknown: nothing pushed
  EXPECT_EQ(vlsRead(file, &byte, 1), 1);
  EXPECT_EQ(byte, data[16]);
  EXPECT_EQ(vlsDelIOFormatLib(file), 0);
  EXPECT_EQ(vlsDelIOFormatLib(file), VLS_FORMAT_NO_LIBRARY);
  // With the library gone, offset 0 means the start of the file again and not byte 10.
  EXPECT_EQ(vlsSeek(file, 0, 0), 0);
  EXPECT_EQ(read_rest(file, 4096), data);
  EXPECT_EQ(vlsClose(file), 0);
}

TEST(FormatLayers, ALimitBeyondTheEndNeverWritesAFileBeingRead) {
  const Bytes data = codecs::testing::sample_data(300);
  const TempFile temp(data);
  VlsFile* file = temp.open();
  IOFormatRegion region{};
  region.start = 200;
  region.limit = 0x7FFF0000;  // a hostile limit
  ASSERT_EQ(vlsNewIOFormatLib(file, &region), 0);
  // The limit is cut to the real end: 300 - 200 leaves 100 bytes. The file is open for reading
  // only, so nothing may be added to reach the limit.
  EXPECT_EQ(read_rest(file, 4096), Bytes(data.begin() + 200, data.end()));
  EXPECT_EQ(vlsClose(file), 0);
  EXPECT_EQ(temp.contents(), data);
  // A start beyond the end: nothing at all.
  file = temp.open();
  region.start = 5000;
  ASSERT_EQ(vlsNewIOFormatLib(file, &region), 0);
  EXPECT_EQ(read_rest(file, 100), Bytes{});
  EXPECT_EQ(vlsClose(file), 0);
  // No region at all: from where the file stands to its end.
  file = temp.open();
  ASSERT_EQ(vlsSeek(file, 250, 0), 250);
  ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
  // The 50 remaining bytes come as seven reads of 7 and a last one of 1, whose short count ends
  // the loop.
  EXPECT_EQ(read_rest(file, 7), Bytes(data.begin() + 250, data.end()));
  EXPECT_EQ(vlsClose(file), 0);
}

// A writable file is extended with zeros up to the limit, in a time that does not grow with it;
// a limit from 2^31 on lies past any offset and extends nothing.
TEST(FormatLayers, AWritableFileReachesItsLimitWithZerosAtOnce) {
  const Bytes data = codecs::testing::sample_data(300);
  struct Case {
    std::uint32_t limit;
    std::int64_t length;  // of the file afterwards
  } const cases[] = {{1000, 1000}, {0x7FFFFFF0, 0x7FFFFFF0}, {0x80000000, 300}, {0xFFFFFFF0, 300}};
  for (const Case& c : cases) {
    // A new file for each case, because a case that extends its file would spoil the length the
    // next one expects.
    const TempFile temp(data);
    VlsFile* file = temp.open(VLS_MODE_READ_WRITE);
    IOFormatRegion region{};
    region.start = 200;
    region.limit = c.limit;
    // Only the call that extends the file is timed; the reads and seeks below are left out.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(vlsNewIOFormatLib(file, &region), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << c.limit;
    Bytes want(data.begin() + 200, data.end());
    // For limit 1000 the region holds 800 bytes, so 150 are wanted: 100 of data and 50 zeros. For
    // a limit that extends nothing, 300 - 200 leaves the 100 data bytes alone.
    want.resize(static_cast<std::size_t>(std::min<std::int64_t>(150, c.length - 200)), 0);
    Bytes got(150);
    ASSERT_EQ(vlsRead(file, got.data(), 150), static_cast<std::int32_t>(want.size())) << c.limit;
    got.resize(want.size());
    EXPECT_EQ(got, want) << c.limit;
    EXPECT_EQ(vlsDelIOFormatLib(file), 0);
    EXPECT_EQ(vlsSeek(file, 0, 2), c.length) << c.limit;
    // Starts as neither 0 nor an expected result, so a read that stores nothing cannot pass for an
    // extended zero.
    std::uint8_t last = 0xEE;
    // The largest length less one is 0x7FFFFFEF, which still fits the signed 32-bit offset.
    ASSERT_EQ(vlsSeek(file, static_cast<std::int32_t>(c.length - 1), 0), c.length - 1);
    EXPECT_EQ(vlsRead(file, &last, 1), 1);
    EXPECT_EQ(last, c.length > 300 ? 0 : data.back()) << c.limit;
    EXPECT_EQ(vlsClose(file), 0);
  }
  // A memory file grows to the limit with zeros, and not for a limit past every offset.
  for (const std::uint32_t limit : {5000u, 0xFFFFFFF0u}) {
    VlsFile* memory = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
    ASSERT_EQ(vlsWrite(memory, data.data(), 300), 300);
    IOFormatRegion region{};
    region.start = 100;
    region.limit = limit;
    ASSERT_EQ(vlsNewIOFormatLib(memory, &region), 0);
    EXPECT_EQ(vlsDelIOFormatLib(memory), 0);
    // Limit 5000 grows the 300 bytes to 5000; the other limit leaves them at 300.
    const std::int32_t length = limit > 5000 ? 300 : 5000;
    ASSERT_EQ(vlsSeek(memory, 0, 2), length) << limit;
    ASSERT_EQ(vlsSeek(memory, 0, 0), 0);
    Bytes want = data;
    want.resize(static_cast<std::size_t>(length), 0);
    EXPECT_EQ(read_rest(memory, 4096), want) << limit;
    EXPECT_EQ(vlsCloseandDelete(memory, nullptr), 0);
  }
}

TEST(FormatLayers, DeflateLayerReadsSeeksAndRestartsAlike) {
  const Bytes data = codecs::testing::sample_data(200000);
  for (const std::uint32_t id : {VLS_FORMAT_DEFLATE, VLS_FORMAT_ZLIB}) {
    const Member m = embed(testing::zlib_compress(data, id == VLS_FORMAT_ZLIB ? 15 : -15));
    const TempFile temp(m.file);
    VlsFile* file = temp.open();
    ASSERT_EQ(vlsNewIOFormatLib(file, &m.region), 0);
    ASSERT_EQ(vlsAddIOFormat(file, id), 0);
    // The piece size must not change the result. In pieces of 65536 the 200000 bytes are three
    // full reads and one of 3392; in pieces of 1 the end shows as a read of 0.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
      ASSERT_EQ(vlsSeek(file, 0, 0), 0);
      EXPECT_EQ(read_rest(file, piece), data) << id << " " << piece;
    }
    // Back by one byte, far back, from the end: each pass gives the same bytes.
    const struct {
      // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end,
      // so offset 10 with origin 2 gives 200000 - 10 = 199990. The rows depend on their order: -1
      // is taken from 150000, -100000 from 149999, and -6 from 5 falls before the start and must
      // fail.
      std::int32_t offset;
      std::uint32_t origin;
      std::int32_t position;
    } seeks[] = {{150000, 0, 150000}, {-1, 1, 149999}, {-100000, 1, 49999},
                 {10, 2, 199990},     {5, 0, 5},       {-6, 1, -1}};
    for (const auto& s : seeks) {
      ASSERT_EQ(vlsSeek(file, s.offset, s.origin), s.position) << s.offset;
      if (s.position < 0) continue;
      Bytes got(4);
      const std::int32_t n = vlsRead(file, got.data(), 4);
      const auto at = static_cast<std::size_t>(s.position);
      const std::size_t wanted = std::min<std::size_t>(4, data.size() - at);
      ASSERT_EQ(n, static_cast<std::int32_t>(wanted));
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, data.begin() + s.position));
      // The read moved the position on by up to 4 bytes; this puts it back so that the next
      // relative offset counts from s.position.
      ASSERT_EQ(vlsSeek(file, s.position, 0), s.position);
    }
    EXPECT_EQ(vlsSeek(file, 200001, 0), -1);  // past the end, now that the size is known
    EXPECT_EQ(vlsClose(file), 0);
    EXPECT_EQ(temp.contents(), m.file);
  }
}

TEST(FormatLayers, LinesReadThroughADecoderWithLoneCarriageReturns) {
  std::string text;
  // Even lines end in CR LF and odd ones in a lone CR. The two can be told apart only by the byte
  // after the CR, and after a lone CR that byte is the first of the next line and must not be
  // lost.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 2 ? "\r" : "\r\n");
  const Bytes data(text.begin(), text.end());
  const Member m = embed(testing::zlib_compress(data, -15));
  const TempFile temp(m.file);
  VlsFile* file = temp.open();
  ASSERT_EQ(vlsNewIOFormatLib(file, &m.region), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_DEFLATE), 0);
  char line[64];
  for (int i = 0; i < 3000; ++i) {
    // The last line ends in a lone CR with nothing after it: -1, the line stored all the same.
    EXPECT_EQ(vlsReadLine(file, line, sizeof line) < 0, i == 2999);
    ASSERT_EQ(std::string(line), "line " + std::to_string(i));
  }
  vlsClose(file);
}

TEST(FormatLayers, StackedDecodersGiveTheSameBytesOnEveryPass) {
  const Bytes data = codecs::testing::sample_data(50000, 4);
  // The inner pass compresses at level 1, the outer one wraps the result at level 0. The first
  // layer pushed undoes the outer pass, and the second reads what the first delivers.
  const Bytes twice = testing::zlib_compress(testing::zlib_compress(data, -15, 1), -15, 0);
  const Member m = embed(twice);
  const TempFile temp(m.file);
  VlsFile* file = temp.open();
  ASSERT_EQ(vlsNewIOFormatLib(file, &m.region), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_DEFLATE), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_DEFLATE), 0);
  // Pass 0 reads straight after the pushes, the later ones after a rewind, which has to restart
  // both decoders: restarting just the upper one would feed it from the middle of its input.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(read_rest(file, 999), data) << pass;
    ASSERT_EQ(vlsSeek(file, 0, 0), 0);
  }
  vlsClose(file);
}

TEST(FormatLayers, EmptyAndDamagedDataGiveTheirStatusAndLaterReads) {
  // Here `pushed` is the answer of vlsAddIOFormat, and `read` that of the first read, which must
  // be the same again after a rewind.
  struct Case {
    const char* name;
    Bytes coded;
    std::int32_t pushed, read;
  };
  // VLS_FORMAT_ENDED from the push does not mean good data: the empty member then reads as 0
  // bytes, the bad stored length as an error. A push that answers -1 for damaged data still leaves
  // reads failing, unlike an unknown id, after which the base goes on reading.
  const Case cases[] = {
      {"empty", {}, VLS_FORMAT_ENDED, 0},
      {"reserved block type", {0x07}, -1, -1},
      {"bad stored length", {0x01, 0x05, 0x00, 0x00, 0x00}, VLS_FORMAT_ENDED, -1},
  };
  for (const Case& c : cases) {
    const Member m = embed(c.coded);
    const TempFile temp(m.file);
    VlsFile* file = temp.open();
    ASSERT_EQ(vlsNewIOFormatLib(file, &m.region), 0);
    EXPECT_EQ(vlsAddIOFormat(file, VLS_FORMAT_DEFLATE), c.pushed) << c.name;
    std::uint8_t buffer[16];
    EXPECT_EQ(vlsRead(file, buffer, sizeof buffer), c.read) << c.name;
    EXPECT_EQ(vlsSeek(file, 0, 0), 0) << c.name;
    EXPECT_EQ(vlsRead(file, buffer, sizeof buffer), c.read) << c.name;
    vlsClose(file);
  }
}

TEST(FormatLayers, DirectionsThatACodecDoesNotServePassUnchanged) {
  const Bytes data = codecs::testing::sample_data(100, 2);
  const TempFile temp(data);
  VlsFile* file = temp.open(VLS_MODE_READ_WRITE);
  ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_PACKBITS), 0);  // positioned at the end
  std::uint8_t byte = 0;
  EXPECT_EQ(vlsRead(file, &byte, 1), 0);
  ASSERT_EQ(vlsDelIOFormatLib(file), 0);
  // A library made without a region begins where the file stands, so the file must go back to 0
  // for the write below to land on its first bytes.
  ASSERT_EQ(vlsSeek(file, 0, 0), 0);
  ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_GROUP3), 0);
  const Bytes more = {1, 2, 3};
  // GROUP3 serves reading here, so the three bytes reach the file as they are and replace the
  // first three of its 100.
  EXPECT_EQ(vlsWrite(file, more.data(), 3), 3);
  EXPECT_EQ(vlsClose(file), 0);
  Bytes wanted = data;
  std::copy(more.begin(), more.end(), wanted.begin());
  EXPECT_EQ(temp.contents(), wanted);
}

TEST(FormatLayers, CloseAndDeleteRemovesTheLibraryAndTheFile) {
  const TempFile temp(Bytes(10, 1));
  VlsFile* file = temp.open();
  ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_DEFLATE), VLS_FORMAT_ENDED);
  EXPECT_EQ(vlsCloseandDelete(file, temp.path.c_str()), 0);
  // In this mode vlsOpen answers with a status in place of a pointer, hence the comparison as an
  // integer; the result must not be used as a file.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(vlsOpen(temp.path.c_str(), nullptr, VLS_MODE_TEST)),
            VLS_ATTRIBUTE_MISSING);
}

}  // namespace
}  // namespace metaink::io

namespace metaink::io {
namespace {

// The region begins with a table of two-byte sizes, high byte first, one for each row, and the
// packed rows follow it without gaps. One vlsWrite makes one row, so the caller must write whole
// rows and reserve a table entry for each.
TEST(FormatLayers, PackBitsLayerAppendsRowsAndKeepsTheirSizes) {
  constexpr std::uint32_t kWidth = 300;
  constexpr std::uint32_t kRows = 5;
  constexpr std::uint32_t kStart = 40;  // bytes before the table, kept
  const Bytes before = codecs::testing::sample_data(kStart, 8);
  const TempFile temp(before);
  VlsFile* file = temp.open(VLS_MODE_READ_WRITE);
  IOFormatRegion region{};
  region.start = kStart;
  // 40 + 2 * 5 = 50: the table takes bytes 40 to 49, and the first packed row starts at 50, past
  // the end of the 40-byte file.
  region.limit = kStart + 2 * kRows;  // the caller reserves the size table
  ASSERT_EQ(vlsNewIOFormatLib(file, &region), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_PACKBITS), 0);
  std::vector<Bytes> rows;
  for (std::uint32_t r = 0; r < kRows; ++r) {
    Bytes row = codecs::testing::sample_data(kWidth, r + 20);
    // One row is a single run of 300 equal bytes, longer than the 128 that one PackBits run can
    // hold, so it has to be split.
    if (r == 2) row.assign(kWidth, 0);
    // The count returned is that of the bytes given, not of the packed bytes stored.
    ASSERT_EQ(vlsWrite(file, row.data(), kWidth), static_cast<std::int32_t>(kWidth));
    rows.push_back(row);
  }
  EXPECT_EQ(vlsClose(file), 0);

  const Bytes image = temp.contents();
  ASSERT_TRUE(std::equal(before.begin(), before.end(), image.begin()));
  std::vector<Bytes> packed;
  std::size_t at = kStart + 2 * kRows;
  for (std::uint32_t r = 0; r < kRows; ++r) {
    // Table bytes 0x01 and 0x2C, for instance, give 1 << 8 | 0x2C = 300.
    const std::size_t size = image[kStart + 2 * r] << 8 | image[kStart + 2 * r + 1];
    // Checked before the row is copied, since a wrong size would carry the iterators past the end
    // of the image.
    ASSERT_LE(at + size, image.size());
    packed.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                        image.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  // The sizes must account for the file to its last byte, with nothing left after the final row.
  EXPECT_EQ(at, image.size());
  EXPECT_EQ(codecs::testing::tiff_unpack_rows(packed, kWidth), rows);
}

TEST(FormatLayers, Group3LayerDeliversTheBitmap) {
  constexpr std::uint32_t kWidth = 64;
  // Rows of 64 pixels take 8 bytes, 24 in all. Byte 1 lies in the first row and byte 12 in the
  // second, while the third stays blank.
  Bytes bitmap(kWidth / 8 * 3, 0);
  bitmap[1] = 0xF0;
  bitmap[12] = 0xFF;
  const Bytes coded = codecs::testing::tiff_group3(bitmap, kWidth, 3);
  const TempFile temp(coded);
  VlsFile* file = temp.open();
  ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
  ASSERT_EQ(vlsAddIOFormat(file, VLS_FORMAT_GROUP3), 0);
  // Pieces of 5 do not divide the 8-byte rows, so reads have to stop and resume inside a row.
  EXPECT_EQ(read_rest(file, 5), bitmap);
  ASSERT_EQ(vlsSeek(file, 12, 0), 12);
  std::uint8_t byte = 0;
  EXPECT_EQ(vlsRead(file, &byte, 1), 1);
  EXPECT_EQ(byte, 0xFF);
  vlsClose(file);
}

}  // namespace
}  // namespace metaink::io

namespace metaink::io {
namespace {

TEST(FormatLayers, AFailingReadBelowEndsTheDecodedDataWithAnError) {
  const Bytes data = codecs::testing::sample_data(100000, 6);
  const TempFile temp(testing::zlib_compress(data, -15));
  // Moves the failure one file operation further on each round, so that it strikes during the push
  // and then at later and later reads.
  for (std::uint64_t nth = 1;; ++nth) {
    VlsFile* file = temp.open();
    ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
    // Armed once the library is in place, so the failure falls on the push or the reads after it
    // and not on the setup.
    platform::fail_file_operation_at(nth);
    const std::int32_t pushed = vlsAddIOFormat(file, VLS_FORMAT_DEFLATE);
    const Bytes got = pushed == 0 ? read_rest(file, 4096) : Bytes{};
    // The bytes decoded before the failure come first; the read after them fails.
    std::uint8_t byte = 0;
    const std::int32_t after = vlsRead(file, &byte, 1);
    const bool failed = platform::file_operations_counted() >= nth;
    // Switches the failure off before the rewind, which needs a working file to decode everything
    // again.
    platform::fail_file_operation_at(0);
    // The library stays usable: a seek to 0 starts the decoder again, wherever it failed.
    const std::int32_t rewound = vlsSeek(file, 0, 0);
    const Bytes again = read_rest(file, 4096);
    vlsClose(file);
    // Must hold before std::equal, which would otherwise run past the end of data.
    ASSERT_LE(got.size(), data.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << nth;
    // Output that stops short must be reported, by the push or by the read after the last bytes; a
    // plain 0 there would make cut data look complete.
    if (got.size() < data.size()) {
      EXPECT_TRUE(pushed != 0 || after < 0) << nth;
    }
    EXPECT_EQ(rewound, 0) << nth;
    EXPECT_TRUE(again == data) << nth << ": " << again.size() << " bytes after the rewind";
    // The first round with fewer than nth operations had no failure; it has been checked like the
    // others and ends the loop.
    if (!failed) break;
  }
}

}  // namespace
}  // namespace metaink::io

namespace metaink::io {
namespace {

TEST(FormatLayers, NoiseThroughEveryDecoderEndsInBoundedOutput) {
  const std::uint32_t decoders[] = {
      VLS_FORMAT_GROUP3,       VLS_FORMAT_SHRINK,       VLS_FORMAT_REDUCE1,
      VLS_FORMAT_REDUCE2,      VLS_FORMAT_REDUCE3,      VLS_FORMAT_REDUCE4,
      VLS_FORMAT_IMPLODE_4K_2, VLS_FORMAT_IMPLODE_8K_2, VLS_FORMAT_IMPLODE_4K_3,
      VLS_FORMAT_IMPLODE_8K_3, VLS_FORMAT_ZLIB,         VLS_FORMAT_DEFLATE};
  constexpr std::size_t kNoise = 2000;
  // The state runs on through all rounds and decoders, so each file gets different noise, yet the
  // fixed start makes every run of the test the same.
  std::uint32_t state = 17;
  for (const std::uint32_t id : decoders) {
    for (int round = 0; round < 20; ++round) {
      Bytes noise(kNoise);
      for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        // Mostly zero bits in some rounds, so that long codes and runs come up too.
        byte = static_cast<std::uint8_t>(round % 2 == 0 ? state >> 16 : (state >> 16) & 0x11);
      }
      const TempFile temp(noise);
      VlsFile* file = temp.open();
      ASSERT_EQ(vlsNewIOFormatLib(file, nullptr), 0);
      // The answer is not checked, as a decoder may refuse noise at once; the bound and the equal
      // passes must hold either way.
      vlsAddIOFormat(file, id);
      const Bytes out = read_rest(file, 4096);
      // Allows 400 output bytes for each input bit: 2000 * 8 * 400 = 6,400,000.
      EXPECT_LE(out.size(), kNoise * 8 * 400) << id;
      vlsSeek(file, 0, 0);
      // The other piece size matters when the data ends in an error. If a decoder failed after
      // 1500 bytes and dropped what it had decoded in that read, pieces of 4096 would give nothing
      // and pieces of 999 would give 999 bytes.
      EXPECT_EQ(read_rest(file, 999), out) << id;  // the same bytes on a second pass
      vlsClose(file);
    }
  }
}

}  // namespace
}  // namespace metaink::io
