/*
 * Checks the typed reads and writes and the record format strings. Expected bytes come from
 * Python's struct module or are written out by hand, and a memory file set to a byte order
 * supplies the actual ones. File bytes and memory bytes are compared separately, because a swap or
 * padding mistake made alike in both directions would cancel out in a plain round trip. Further
 * tests cover short transfers, malformed formats and the exact memory bytes that a record read
 * touches. python3 must be on the command path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "io/io_support.h"

namespace metaink::io::testing {
namespace {

constexpr std::uint16_t kLittle = VLS_LITTLE_ENDIAN;
constexpr std::uint16_t kBig = VLS_BIG_ENDIAN;

// What Python's struct module packs for `format` and the argument list `arguments`.
Bytes python_pack(const std::string& format, const std::string& arguments) {
  // Writes through sys.stdout.buffer, since print would encode the bytes as text. The script
  // stands inside double quotes for the shell, so neither argument may contain one.
  const std::string command =
      "python3 -c \"import struct, sys; sys.stdout.buffer.write(struct.pack('" + format + "', " +
      arguments + "))\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  Bytes out;
  // A failed start gives an empty result, which expect_like_python reports through its check that
  // the expected bytes are not empty.
  if (pipe == nullptr) return out;
  // `c` is an int so that a data byte of 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(pipe)) != EOF;) out.push_back(static_cast<std::uint8_t>(c));
  ::pclose(pipe);
  return out;
}

Bytes written_bytes(const void* record, const char* format, std::uint32_t records,
                    std::uint16_t order, std::uint16_t floats = VLS_FLOAT_IEEE) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  // The data format belongs to the file and has to be set before the write that it should govern.
  vlsSetDataFormat(file, order, floats);
  // The result counts whole records, neither members nor bytes.
  EXPECT_EQ(vlsWriteStruct(file, format, record, records), static_cast<std::int32_t>(records));
  Bytes bytes = read_all(file);
  vlsCloseandDelete(file, nullptr);
  return bytes;
}

// Writes `record` by `format` and reads Python's packing of the same values back, in both byte
// orders; the memory layout is the compiler's own for the struct.
template <typename Record>
void expect_like_python(const char* format, const std::string& python_format,
                        const std::string& values, const Record& record) {
  for (const std::uint16_t order : {kLittle, kBig}) {
    // The prefix ">" or "<" also turns off Python's native alignment, so the packing holds data
    // bytes only, just as the file does.
    const Bytes expected = python_pack((order == kBig ? ">" : "<") + python_format, values);
    ASSERT_FALSE(expected.empty()) << python_format;
    // Two records show that the step between them differs on each side: WmfHeader takes 24 bytes
    // in memory but 18 in the file.
    Record two[2];
    // Copied as raw memory because a plain assignment need not preserve the padding, which the
    // comparison at the end includes.
    std::memcpy(&two[0], &record, sizeof record);
    std::memcpy(&two[1], &record, sizeof record);
    Bytes twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(written_bytes(two, format, 2, order), twice) << format << " order " << order;

    VlsFile* file = memory_file_with(twice);
    vlsSetDataFormat(file, order, VLS_FLOAT_IEEE);
    Record back[2];
    // Padding that the reader leaves alone must already be zero to match the zeroed records.
    std::memset(back, 0, sizeof back);
    EXPECT_EQ(vlsReadStruct(file, format, back, 2), 2);
    EXPECT_EQ(std::memcmp(back, two, sizeof two), 0) << format << " order " << order;
    vlsCloseandDelete(file, nullptr);
  }
}

// Holds gaps inside and at the end: `size` moves from offset 6 to 8, `max_record` from 14 to 16,
// and two bytes follow `parameters`.
struct WmfHeader {
  std::int16_t type, header_size, version;
  std::int32_t size;
  std::int16_t objects;
  std::int32_t max_record;
  std::int16_t parameters;
};
// The members lie without gaps up to offset 22, so only the two bytes at the end are padding.
struct PlaceableHeader {
  std::uint32_t key;
  std::int16_t handle, bounds[4], inch;
  std::uint32_t reserved;
  std::int16_t checksum;
};
// Each alignment step occurs here: `word` lies at 4, `real` at 8, `wide` at 16 and `longs` at 24,
// so 25 data bytes take 32 in memory.
struct Mixed {
  std::uint8_t bytes[3];
  std::int16_t word;
  float real;
  double wide;
  std::int32_t longs[2];
};
// The formats used with these structs assume this layout; a compiler that aligns differently stops
// here and not in a puzzling comparison.
static_assert(sizeof(WmfHeader) == 24 && sizeof(PlaceableHeader) == 24 && sizeof(Mixed) == 32);

TEST(RecordFormat, RecordsInBothByteOrdersAreWhatPythonStructPacks) {
  // Records are zeroed whole first, so that their padding compares equal.
  WmfHeader wmf;
  std::memset(&wmf, 0, sizeof wmf);
  wmf.type = 1, wmf.header_size = 9, wmf.version = 0x300, wmf.size = 123456789;
  wmf.objects = -2, wmf.max_record = 0x7FFFFFFF, wmf.parameters = -32768;
  expect_like_python("3s1l1s1l1s", "hhhihih", "1, 9, 0x300, 123456789, -2, 0x7FFFFFFF, -32768",
                     wmf);

  PlaceableHeader placeable;
  std::memset(&placeable, 0, sizeof placeable);
  placeable.key = 0x9AC6CDD7, placeable.handle = 0, placeable.inch = 1440;
  placeable.bounds[0] = -10, placeable.bounds[1] = 20, placeable.bounds[2] = 3000;
  placeable.bounds[3] = 4000, placeable.reserved = 0, placeable.checksum = 0x1234;
  // S moves two bytes and L four, like the small letters. The negative bound passes through S with
  // its bits unchanged.
  expect_like_python("1L1S4S1S1L1S", "IhhhhhhIh",
                     "0x9AC6CDD7, 0, -10, 20, 3000, 4000, 1440, 0, 0x1234", placeable);

  Mixed mixed;
  std::memset(&mixed, 0, sizeof mixed);
  mixed.bytes[0] = 0xFF, mixed.bytes[1] = 0, mixed.bytes[2] = 0x7F;
  mixed.word = -300;
  // This is -5/32, which a float holds exactly, so no rounding can separate it from Python's
  // value.
  mixed.real = -0.15625f;
  mixed.wide = 1234.5e10;
  mixed.longs[0] = -1, mixed.longs[1] = 65536;
  expect_like_python("3c1s1f1d2l", "BBBhfdii", "255, 0, 127, -300, -0.15625, 1234.5e10, -1, 65536",
                     mixed);
}

TEST(TypedValues, FixedPointFloatsAndDoublesRoundTripInTheFileOrder) {
  // In 16.16 form a value is multiplied by 65536: -1.5 becomes -98304, or FF FE 80 00 with the
  // high byte first. 32767.5 becomes 2147450880, which still fits in a signed 32-bit integer.
  const float fixed[] = {-1.5f, 0.25f, 32767.5f};
  EXPECT_EQ(written_bytes(fixed, "1f", 1, kBig, VLS_FLOAT_FIXED_16_16),
            (Bytes{0xFF, 0xFE, 0x80, 0x00}));
  EXPECT_EQ(written_bytes(fixed, "3f", 1, kLittle, VLS_FLOAT_FIXED_16_16),
            python_pack("<3i", "-98304, 16384, 2147450880"));

  // NaN and values out of range do not reach an integer conversion: 0 and saturation.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), 1e10f, -1e10f};
  EXPECT_EQ(written_bytes(odd, "3f", 1, kBig, VLS_FLOAT_FIXED_16_16),
            python_pack(">3i", "0, 2147483647, -2147483648"));

  VlsFile* file = memory_file_with(Bytes{0xFF, 0xFE, 0x80, 0x00});
  vlsSetDataFormat(file, kBig, VLS_FLOAT_FIXED_16_16);
  float back = 0;
  EXPECT_EQ(vlsReadFloat(file, &back, 1), 1);
  EXPECT_EQ(back, -1.5f);
  std::uint16_t order = 0, floats = 0;
  EXPECT_EQ(vlsGetDataFormat(file, &order, &floats), 0);
  EXPECT_EQ(order, kBig);
  EXPECT_EQ(floats, VLS_FLOAT_FIXED_16_16);
  vlsCloseandDelete(file, nullptr);

  const double value = -2.75e-3;
  // The decimal value has no exact binary form, but writing and reading only move its eight bytes,
  // so exact equality can be demanded below.
  const Bytes wide = written_bytes(&value, "1d", 1, kBig);
  EXPECT_EQ(wide, python_pack(">d", "-2.75e-3"));
  EXPECT_EQ(wide[0], 0xBF) << "the sign and exponent byte comes first";
  file = memory_file_with(wide);
  vlsSetDataFormat(file, kBig, 0);
  double read = 0;
  EXPECT_EQ(vlsReadDouble(file, &read, 1), 1);
  EXPECT_EQ(read, value);
  vlsCloseandDelete(file, nullptr);
}

TEST(TypedValues, ShortTransfersAndBadCountsGiveZero) {
  VlsFile* file = memory_file_with(Bytes{1, 2, 3, 4, 5});
  std::int16_t shorts[3] = {};
  // Three shorts need six bytes and the file has five. The result is 0, not the two that would
  // fit, so a caller cannot learn from it how much arrived.
  EXPECT_EQ(vlsReadShort(file, shorts, 3), 0);
  EXPECT_EQ(vlsSeek(file, 0, 0), 0);
  // 0x40000000 longs of four bytes make 2^32, which wraps to 0 in 32 bits. The count has to be
  // refused before the six-byte array is touched.
  EXPECT_EQ(vlsReadLong(file, shorts, 0x40000000u), 0);
  EXPECT_EQ(vlsWriteShort(file, shorts, 0), 0);
  EXPECT_EQ(vlsWriteShort(nullptr, shorts, 1), 0);
  vlsCloseandDelete(file, nullptr);

  // A procedure that takes 1 byte of each transfer.
  const auto stingy = [](std::uint64_t, std::uint32_t operation, void*,
                         std::uint32_t count) -> std::int64_t {
    return operation == VLS_IO_WRITE ? std::min<std::uint32_t>(count, 1) : 0;
  };
  // The handle 1 is no address; the procedure ignores it.
  VlsFile* partial = OpenVlsBuffer(1, stingy);
  const std::int32_t longs[2] = {1, 2};
  // The array, a multi-byte member and a run of bytes must each report 0 when only part of the
  // data is taken.
  EXPECT_EQ(vlsWriteLong(partial, longs, 2), 0);
  EXPECT_EQ(vlsWriteStruct(partial, "1l", longs, 1), 0);
  EXPECT_EQ(vlsWriteStruct(partial, "4c", longs, 1), 0);
  vlsClose(partial);

  // A last byte member that comes short, an unbalanced format, a count that overflows.
  file = memory_file_with(Bytes{1, 2, 3});
  std::uint8_t record[16] = {};
  // The format needs six bytes: the short is filled, then only one of the four characters is left.
  EXPECT_EQ(vlsReadStruct(file, "1s4c", record, 1), 0);
  vlsSeek(file, 0, 0);
  // Each of these calls has to be refused before the first byte is read, even though the formats
  // begin with a valid "1c"; the position check at the end covers them together.
  EXPECT_EQ(vlsReadStruct(file, "1c(1s", record, 1), 0);
  EXPECT_EQ(vlsReadStruct(file, "1c}", record, 1), 0);
  EXPECT_EQ(vlsReadStruct(file, "99999999999999999999c", record, 1), 0);
  EXPECT_EQ(vlsReadStruct(file, "1c", record, 0), 0);
  EXPECT_EQ(vlsSeek(file, 0, 1), 0) << "nothing was read";
  vlsCloseandDelete(file, nullptr);
}

TEST(RecordFormat, MembersLandAtAlignedOffsetsWithPaddingZeroedOrLeft) {
  constexpr std::uint8_t kOld = 0xAA;  // what the caller's record held before
  // Parts in ( ) or [ ] take nothing from the file; room for the widest alternative is kept and
  // left untouched. Parts in { } are nested records and are read. In "1c(1l|1d)1s" the c lies at
  // 0, the room for the d at 8 to 15 and the s at 16; the size is rounded up to 24, and the file
  // supplies 3 bytes.
  struct Case {
    const char* format;
    std::size_t file_bytes;
    std::size_t record_bytes;
    const char* layout;  // per memory byte: d data, z zeroed padding, u untouched
  } const cases[] = {
      {"3s1l1s1l1s", 18, 24, "ddddddzzddddddzzddddddzz"},
      {"1c1s", 3, 4, "dudd"},
      {"1c(1l|1d)1s", 3, 24, "dzzzzzzzuuuuuuuuddzzzzzz"},
      {"1c[1l]1c", 2, 12, "dzzzuuuudzzz"},
      {"{1s}1l", 6, 8, "ddzzdddd"},
      {"1c{1c1d}1c", 11, 32,
       "dzzzzzzzdzzzzzzzddddddddd"
       "zzzzzzz"},
      {"1c(1c|(1s|3c)1l)1c", 2, 16, "dzzzuuuuuuuudzzz"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(std::strlen(c.layout), c.record_bytes) << c.format;
    Bytes source(c.file_bytes);
    // Numbering from 1 keeps the data distinct from zeroed padding, and the sources are too short
    // to reach kOld.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);
    VlsFile* file = memory_file_with(source);
    // Longer than the largest record, 32 bytes, so that the byte just behind each record can be
    // checked too.
    Bytes record(48, kOld);
    ASSERT_EQ(vlsReadStruct(file, c.format, record.data(), 1), 1) << c.format;
    EXPECT_EQ(vlsSeek(file, 0, 1), static_cast<std::int32_t>(c.file_bytes)) << c.format;
    // Moves on only at data bytes, so the loop proves their order as well as their places.
    std::size_t next = 0;
    for (std::size_t i = 0; i < c.record_bytes; ++i) {
      switch (c.layout[i]) {
        case 'd':
          EXPECT_EQ(record[i], source[next++]) << c.format << " byte " << i;
          break;
        case 'z':
          EXPECT_EQ(record[i], 0) << c.format << " byte " << i;
          break;
        default:
          EXPECT_EQ(record[i], kOld) << c.format << " byte " << i;
      }
    }
    EXPECT_EQ(record[c.record_bytes], kOld) << c.format << ": the record is " << c.record_bytes;
    // Written back, the same record gives the same file bytes (the writer knows no unions).
    if (std::strchr(c.format, '(') == nullptr) {
      // The untouched gaps still hold kOld here, so this also shows that padding never gets into
      // the file.
      EXPECT_EQ(written_bytes(record.data(), c.format, 1, kLittle), source) << c.format;
    }
    vlsCloseandDelete(file, nullptr);
  }
}

TEST(RecordFormat, PadWidthAndByteHelpers) {
  // The width is that of the widest member, but a group at the front settles it alone: "{1s}1l"
  // gives 2 and "(1c|1l)1d" gives 4, although wider members follow. An empty format gives 1.
  struct Case {
    const char* format;
    std::int32_t width;
  } const cases[] = {{"4c", 1},        {"1c2s", 2}, {"1s1F", 4},   {"2L1d1c", 8}, {"{1s}1l", 2},
                     {"(1c|1l)1d", 4}, {"[1d]", 8}, {"1s(1c)", 2}, {"", 1}};
  for (const Case& c : cases) EXPECT_EQ(GetPadWidth(c.format), c.width) << c.format;

  std::uint8_t bytes[6];
  // Beyond the four bytes of the value the rest is filled with zeros. With a count of 3 the low
  // bytes are kept and 0x11 is dropped, so the high-first form starts at 0x22.
  EXPECT_EQ(vlsNativeToLE(bytes, 0x11223344, 6), 6);
  EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes{0x44, 0x33, 0x22, 0x11, 0, 0}));
  EXPECT_EQ(vlsNativeToBE(bytes, 0x11223344, 3), 3);
  EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0x22, 0x33, 0x44}));
  EXPECT_EQ(vlsNativeToLE(bytes, 1, 0), 0);
}

}  // namespace
}  // namespace metaink::io::testing
