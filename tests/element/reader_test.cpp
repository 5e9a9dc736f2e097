// The record reader never reads outside its record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "element/reader.h"

namespace metaink::element {
namespace {

std::vector<std::uint8_t> record32(Code code, std::uint32_t stated, std::size_t present) {
  std::vector<std::uint8_t> bytes(kHeader32 + present, 0);
  const std::uint32_t wide = code;
  std::memcpy(bytes.data(), &wide, 4);
  std::memcpy(bytes.data() + 4, &stated, 4);
  return bytes;
}

TEST(RecordReader, FieldsPastTheRecordReadAsZeroAndMarkItShort) {
  auto bytes = record32(kPolyline, 1000, 30);  // states more than it holds
  const double x = 3.5;
  std::memcpy(bytes.data() + 24, &x, 8);
  RecordReader r = RecordReader::open(bytes, Protocol::k32);
  EXPECT_EQ(r.length(), 30u);
  const Point p = r.point();  // 24 bytes fit
  EXPECT_EQ(p.x, 3.5);
  EXPECT_FALSE(r.short_read);
  EXPECT_EQ(r.real(), 0);  // at 48, past the 54 bytes with alignment
  EXPECT_TRUE(r.short_read);
  EXPECT_TRUE(r.data().empty());
}

// A list read at once gives what one point() after another gives, the ones past the record
// included, in both protocols.
TEST(RecordReader, AListOfPointsReadsAsItsPointsOneByOne) {
  struct Flagged {
    double x = -1, y = -1;
    std::uint16_t flag = 9;
  };
  auto wide = record32(kPolyline, 3 * kPoint32 - 4, 3 * kPoint32);  // the third does not fit
  for (std::size_t i = 0; i < 3 * kPoint32; ++i) wide[kHeader32 + i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> narrow = {0x01, 0x04, 10, 0,    0,    0, 0, 0, 1,
                                      0,    2,    0,  0xFD, 0xFF, 4, 0, 5};
  for (auto [bytes, protocol] :
       {std::pair{wide, Protocol::k32}, std::pair{narrow, Protocol::k16}}) {
    RecordReader one = RecordReader::open(bytes, protocol);
    RecordReader all = RecordReader::open(bytes, protocol);
    std::vector<Flagged> list(4);
    all.points(std::span(list));
    for (const Flagged& got : list) {
      const Point wanted = one.point();
      EXPECT_EQ(std::memcmp(&got.x, &wanted.x, 8), 0);
      EXPECT_EQ(std::memcmp(&got.y, &wanted.y, 8), 0);
      EXPECT_EQ(got.flag, wanted.flag);
    }
    EXPECT_TRUE(all.short_read);
    EXPECT_EQ(all.cursor, one.cursor);
  }
}

TEST(RecordReader, DataLongerThanTheRecordComesBackEmpty) {
  auto bytes = record32(kData, 8, 8);
  const std::uint32_t claimed = 0xFFFFFFF0u;
  std::memcpy(bytes.data() + 24, &claimed, 4);
  RecordReader r = RecordReader::open(bytes, Protocol::k32);
  EXPECT_TRUE(r.data().empty());
  EXPECT_TRUE(r.short_read);
}

TEST(RecordReader, SixteenBitFieldsAndFontNames) {
  std::vector<std::uint8_t> bytes = {0x0A, 0x04, 6, 0, 0, 0, 0, 0, 0xFE, 0xFF, 3, 0, 9, 0};
  RecordReader r = RecordReader::open(bytes, Protocol::k16);
  EXPECT_EQ(r.code(), 0x040A);
  EXPECT_EQ(r.integer(), -2);
  const Point p = r.point();
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 9);
  auto font = record32(kTextFontByName, 68, 68);
  const std::uint32_t length = 200;  // not 1..64: the name runs to its first zero
  std::memcpy(font.data() + 24, &length, 4);
  std::memcpy(font.data() + 28, "Arial", 6);
  RecordReader f = RecordReader::open(font, Protocol::k32);
  std::string_view name;
  f.font(&name);
  EXPECT_EQ(name, "Arial");
}

}  // namespace
}  // namespace metaink::element
