// Extension elements in both protocols, inquiries and the error stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "binding/context.h"
#include "metaink/binding.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

namespace el = element;

// Reads the newest record as an escape, giving its data back and its number through `id`. The
// reader moves forward only, so the number has to be taken before the data. The result is a copy
// that stays valid when later elements are sent. Callers check `id` after this call, as it still
// holds the previous number until then.
std::vector<std::uint8_t> escape_data(const Attached& a, std::int32_t* id) {
  auto r = a.read_last();
  EXPECT_EQ(r.code(), el::kEscape);
  *id = r.integer();
  const auto data = r.data();
  return {data.begin(), data.end()};
}

TEST(Escapes, ExtensionsBecomeEscapesUnderSixteenBits) {
  Attached a(false);
  std::int32_t id = 0;
  C_SetNumCopies(a.ctx, 70000, 0);
  // 70000 keeps only its low 16 bits, 4464 or 0x1170, sent low byte first.
  EXPECT_EQ(escape_data(a, &id), (std::vector<std::uint8_t>{0x70, 0x11}));  // 4464
  EXPECT_EQ(id, -31);
  C_BeginLayer(a.ctx, 9, "a-name-of-forty-characters-to-be-cut-000");
  const auto layer = escape_data(a, &id);
  EXPECT_EQ(id, -50);
  // The 16-bit layer id and the 16-bit name length take 4 bytes, followed by the name cut from 40
  // bytes to 32. Byte 2 is the low byte of that length, which must state the cut size and not the
  // original one.
  EXPECT_EQ(layer.size(), 4u + 32);
  EXPECT_EQ(layer[2], 32);
  C_EndData(a.ctx);
  EXPECT_TRUE(escape_data(a, &id).empty());
  EXPECT_EQ(id, -44);
  CgiColour red = {};
  // In indexed colour selection the index is taken from `first`.
  red.first = 7;
  C_SetUnderlineMode(a.ctx, 2, &red);  // indexed: {mode, index}
  EXPECT_EQ(escape_data(a, &id), (std::vector<std::uint8_t>{2, 0, 7, 0}));
}

TEST(Escapes, NativeUnderThirtyTwoBitsWithWholeValues) {
  Attached a;
  CSetIntPrec(a.ctx, 32);
  C_SetNumCopies(a.ctx, 70000, 0);
  EXPECT_EQ(a.last().code(), el::kNumberOfCopies);
  EXPECT_EQ(a.read_last().integer(), 70000);
  CSetIntPrec(a.ctx, 16);
  const CgiPoint corners[2] = {};
  C_BeginData(a.ctx, corners, 0x12345678, 1);
  auto r = a.read_last();
  r.point();
  r.point();
  EXPECT_EQ(r.integer(), 0x12345678);  // 32 bits whatever the caller's precision
  // Sending a 32-bit value must leave the caller's own precision at 16, or later integers would be
  // handled at the wrong width.
  EXPECT_EQ(a.ctx->precision.integer, 16);
}

TEST(Escapes, ShadowOffsetsAndMediaSizeAreConvertedFromTheCallersForm) {
  Attached a(false);
  CSetVDCType(a.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1000), cgi_f64(500)}};
  CSetVDCExtent(a.ctx, extent);
  std::int32_t id = 0;
  // Scaling by the extent's factor of 16.383 would give 41. Rounding half away from zero gives 3
  // and -3, and -3 is 0xFFFD, stored as FD FF.
  C_SetTextOffset(a.ctx, cgi_f64(2.5), cgi_f64(-2.5));  // rounded, not scaled
  EXPECT_EQ(escape_data(a, &id), (std::vector<std::uint8_t>{3, 0, 0xFD, 0xFF}));
  const CgiPoint corners[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1000), cgi_f64(500)}};
  // Unlike the text offsets, these are scaled by the extent. The six words are the two sizes, then
  // the two corners, so words 4 and 5 hold the second corner.
  C_SetMediaSize(a.ctx, cgi_f64(1000), cgi_f64(500), corners);
  const auto media = escape_data(a, &id);
  ASSERT_EQ(media.size(), 12u);
  std::int16_t values[6];
  std::memcpy(values, media.data(), 12);
  EXPECT_EQ(values[0], 16383);
  EXPECT_EQ(values[4], 16383);
  EXPECT_EQ(values[5], 8192);
}

TEST(Escapes, ElementsWithoutASixteenBitFormAreDroppedWhole) {
  Attached a(false);
  // Counted after attaching, so that elements sent during the set-up do not enter the comparison.
  const std::size_t before = a.driver->elements.size();
  const CgiPoint3 p[2] = {};
  EXPECT_EQ(C_Line3D(a.ctx, 2, p), 0);
  EXPECT_EQ(C_SetOverprintFill(a.ctx, 1), 0);
  const CgiTab tabs[1] = {};
  EXPECT_EQ(C_SetBlockTextParaTabs(a.ctx, 1, tabs), 0);
  EXPECT_EQ(a.driver->elements.size(), before);
  // A dropped element must leave no half-built record behind: exactly one more element may arrive
  // here.
  EXPECT_EQ(C_SetScriptMode(a.ctx, 1), 0);  // and the next element goes through
  EXPECT_EQ(a.driver->elements.size(), before + 1);
}

TEST(Escapes, RepliesAreReadFromTheRecordOrThroughTheReplyOperation) {
  {
    Attached a;
    std::vector<std::uint8_t> reply(16);
    const double x = 12.0, y = -3.0;
    std::memcpy(reply.data(), &x, 8);
    std::memcpy(reply.data() + 8, &y, 8);
    // The reply must be in place before the inquiry is sent. It holds two doubles, which the
    // binding converts to the caller's 16-bit integer VDC.
    a.driver->replies[el::kOrigin] = reply;
    CgiValue origin[2] = {};
    EXPECT_EQ(C_InqOrigin(a.ctx, origin), 0);
    EXPECT_EQ(origin[0].i16, 12);
    EXPECT_EQ(origin[1].i16, -3);
  }
  Attached a(false);
  // Under 16 bits the inquiry itself is an escape, so the reply is filed under that code and
  // consists of two words, low byte first.
  a.driver->replies[el::kEscape] = {5, 0, 6, 0};
  CgiValue origin[2] = {};
  C_InqOrigin(a.ctx, origin);
  EXPECT_EQ(origin[0].i16, 5);
  EXPECT_EQ(origin[1].i16, 6);
  auto r = a.read_last();
  EXPECT_EQ(r.cursor, 12u);
  EXPECT_EQ(r.length(), 4u + 4 + 2 + 2);  // escape bytes, reply bytes, id, empty data
}

TEST(Escapes, SixteenBitPopGivesTheBindingsErrorFirstAndAtMostN) {
  Attached a(false);
  const auto points = std::vector<CgiPoint>(20000);
  // 20000 points of two 16-bit coordinates make 80000 bytes, more than a 16-bit length can
  // express.
  CLine(a.ctx, 20000, points.data());  // 301
  // Driver's reply: count 3, then pairs (code, error).
  a.driver->replies[el::kPopErrorStack] = {3, 0, 9, 0, 1, 0, 9, 0, 2, 0, 9, 0, 3, 0};
  std::int32_t count = 0;
  std::uint32_t entries[2] = {};
  // There is room for two entries while four errors wait. The binding's 301 takes the first place,
  // so just one of the driver's three pairs fits. An entry keeps the error in its low half and the
  // code in its high half: (9, 1) becomes 0x90001.
  CPopErrorStack(a.ctx, 2, &count, entries);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(entries[0] & 0xFFFF, 301u);
  EXPECT_EQ(entries[1], (9u << 16) | 1);
  // Popping clears the binding's own error, so that it is not reported again.
  EXPECT_EQ(a.ctx->first_error, 0);
}

TEST(Escapes, TableInquiriesAnswerFromTheCapabilityTable) {
  Attached a;
  a.ctx->capabilities[5] = 0x12345;
  a.ctx->capabilities[100] = 0xFFFFFFFF;
  a.ctx->capabilities[60] = 0x10007;
  std::uint16_t small = 1;
  std::uint32_t whole = 1;
  // Functions 1272 and 254 both answer from entry 5, cut to its low 16 bits: 0x12345 gives 0x2345.
  // `small` holds a nonzero value before each call that expects 0, so those calls must really
  // write their answer.
  C_InqFunctionSupport(a.ctx, 1272, 0, &small);
  EXPECT_EQ(small, 0x2345);
  C_InqFunctionSupport(a.ctx, 254, 0, &small);
  EXPECT_EQ(small, 0x2345);
  C_InqFunctionSupport(a.ctx, 1029, 0, &small);
  EXPECT_EQ(small, 0);
  C_InqFunctionSupport(a.ctx, 100, 0, &small);
  EXPECT_EQ(small, 0xFFFF);
  // This inquiry has a 32-bit output and gives the entry uncut.
  C_InqSupport(a.ctx, 100, &whole);
  EXPECT_EQ(whole, 0xFFFFFFFFu);
  C_InqSupport(a.ctx, 101, &whole);
  EXPECT_EQ(whole, 0u);
  // Mode 223 reads entry 60, whose low half is 7; 225 does not share that entry.
  C_InqForeignDataMode(a.ctx, 223, &small);
  EXPECT_EQ(small, 7);
  C_InqForeignDataMode(a.ctx, 225, &small);
  EXPECT_EQ(small, 0);
}

TEST(Escapes, RawExtensionsCarryTheirLengthsWhole) {
  Attached a;
  std::vector<double> values(9000, 1.0);  // 72000 bytes: more than 16 bits
  C_SendDoubleArray(a.ctx, 9000, values.data());
  auto r = a.read_last();
  EXPECT_EQ(r.u32(), 9000u);
  // 9000 doubles of 8 bytes make 72000, which a 16-bit length would have turned into 6464.
  EXPECT_EQ(r.data().size(), 72000u);
  const std::uint8_t palette[12] = {};
  // The data size is the product of the two counts, 4 * 3 = 12 bytes. The counts themselves go out
  // as single bytes ahead of it.
  C_SetDeviceNPalette(a.ctx, 4, 3, palette);
  auto p = a.read_last();
  EXPECT_EQ(p.raw(1)[0], 4);
  EXPECT_EQ(p.raw(1)[0], 3);
  EXPECT_EQ(p.data().size(), 12u);
  C_SendDoubleArray(nullptr, 3, values.data());  // a null context returns at once
}

TEST(Escapes, BulletOfKindTwoWritesItsCellAsVdcBothTimes) {
  Attached a;
  CgiBullet bullet = {};
  bullet.kind = 2;
  bullet.u.marker.size = cgi_i16(40);  // integer VDC
  C_SetBlockTextParaBullet(a.ctx, 1, &bullet);
  // The reads follow the record's field order, and each one moves the cursor. Skipping a field or
  // the alignment would make the last two reads land on other bytes.
  auto r = a.read_last();
  r.integer();
  r.word();
  r.vdc();
  r.word();
  r.word();
  r.align(8);
  EXPECT_EQ(r.vdc(), 40);
  EXPECT_EQ(r.vdc(), 40);
}

TEST(Escapes, PelArrayCarriesItsWholeBytesOfColour) {
  Attached a;
  const std::int32_t dims[2] = {3, 5}, counts[2] = {0, 0};
  // One byte more than the 60 bits fill whole, so a size rounded up to 8 would still stay within
  // the array.
  const std::uint8_t data[8] = {};
  const CgiPoint at = {};
  CPelArray(a.ctx, &at, dims, counts, 0, 0, 0, 0, 4, data);
  auto r = a.read_last();
  // Header, point, 2 + 2 integers, words a and b, index, word d and its padding, precision.
  const std::size_t before_colours = 24 + 24 + 8 + 8 + 2 + 2 + 4 + 4 + 4;
  // length() leaves out the 24-byte header that `before_colours` includes, so 24 is added back.
  // The 3 * 5 cells of 4 bits make 60 bits, and 60 / 8 is cut to 7.
  EXPECT_EQ(r.length() + 24 - before_colours, 7u);  // 60 bits in whole bytes, truncated
}

}  // namespace
}  // namespace metaink::test
