// The records that element functions hand to a driver, in both protocols.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "binding/context.h"
#include "metaink/binding.h"
#include "platform/platform.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

using element::RecordReader;

// Checks that CEsc's parameters start past a run of reserved bytes, at offset 32 in the long
// protocol and 12 in the other. The loop near the end reads each byte from the header's end up to
// that start and expects zero.
TEST(Records, EscapeParametersFollowItsReservedBytes) {
  for (bool long_protocol : {true, false}) {
    Attached a(long_protocol);
    const std::uint8_t bytes[3] = {7, 8, 9};
    CEsc(a.ctx, -5, 3, bytes);
    const auto& record = a.last().bytes;
    const std::size_t first = long_protocol ? 32 : 12;
    RecordReader r = a.read_last();
    EXPECT_EQ(r.cursor, first) << long_protocol;
    EXPECT_EQ(r.integer(), -5);
    const auto data = r.data();
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()),
              std::vector<std::uint8_t>(bytes, bytes + 3));
    // The length field leaves out the header, so header plus length must give the record's size,
    // with nothing trailing after the three data bytes.
    EXPECT_EQ(record.size(), r.header() + r.length());
    for (std::size_t i = r.header(); i < first; ++i)
      EXPECT_EQ(record[i], 0) << i;  // reserved, zero
  }
}

// The first three calls leave non-zero bytes where the last one pads. For example,
// C_SetTextPathAlign puts its second word, 2, at byte 26. C_SetGradientStyle then writes its word
// at 24 and its real at 32, so bytes 26 to 31 must be cleared and not just skipped. The order of
// the calls matters: the gradient style has to come last.
TEST(Records, PaddingIsCountedAndZero) {
  Attached a;
  C_SetGradientOffset(a.ctx, 0x11111111, 0x22, 3);  // integer, integer, word
  C_SetPatchID(a.ctx, 5, 1);                        // index, word
  C_SetTextPathAlign(a.ctx, 1, 2);                  // two words
  C_SetGradientStyle(a.ctx, 4, cgi_f64(2.5));       // word, then a real at the next 8
  const auto& record = a.last().bytes;
  ASSERT_EQ(record.size(), 24u + 8 + 8);
  for (int i = 26; i < 32; ++i) EXPECT_EQ(record[i], 0) << i;
  double real = 0;
  std::memcpy(&real, record.data() + 32, 8);
  EXPECT_EQ(real, 2.5);
}

// Drives the slot writer directly as begin, raw, raw, end. The size must follow the bytes written:
// 24 of header plus 40000 gives 40024, and three more give 40027. The second raw call has to grow
// a buffer that already holds data, so the first and last of the 0xAB bytes are checked afterwards
// along with the tail.
TEST(Records, BufferGrowsToExactlyTheRecordAndKeepsWhatWasWritten) {
  Attached a;
  BindingContext& c = *a.ctx;
  std::vector<std::uint8_t> bytes(40000, 0xAB);
  c.slots.begin(c, element::kData);
  c.slots.raw(c, 40000, bytes.data());
  EXPECT_EQ(c.record_size, 40024u);
  const std::uint8_t tail[3] = {1, 2, 3};
  c.slots.raw(c, 3, tail);
  EXPECT_EQ(c.record_size, 40027u);
  EXPECT_EQ(c.slots.end(c), 0);
  const auto& record = a.last().bytes;
  ASSERT_EQ(record.size(), 40027u);
  EXPECT_EQ(record[24], 0xAB);
  EXPECT_EQ(record[40023], 0xAB);
  EXPECT_EQ(record[40024], 1);
  EXPECT_EQ(record[40026], 3);
}

// With n = 100000, x runs from -50000 to 49999 and y up to 99999. Both leave the signed 16-bit
// range, so these points need VDC integer precision 32.
std::vector<CgiPoint> line_i32(int n) {
  std::vector<CgiPoint> points(n);
  for (int i = 0; i < n; ++i) points[i] = {cgi_i32(i - 50000), cgi_i32(i)};
  return points;
}

// At 24 bytes a point the long record holds 2400000 bytes of parameters. The 16-bit protocol
// cannot carry that, so the same call must answer 301, send nothing and leave the context usable.
TEST(Records, LongLineArrivesWholeAtPrecision32AndA16BitDriverGets301Once) {
  const auto points = line_i32(100000);
  {
    Attached a;
    CSetIntPrec(a.ctx, 32);
    CSetVDCIntPrec(a.ctx, 32);
    ASSERT_EQ(CLine(a.ctx, 100000, points.data()), 0);
    EXPECT_EQ(a.read_last().length(), 100000u * 24);
  }
  Attached a(false);
  CSetIntPrec(a.ctx, 32);
  CSetVDCIntPrec(a.ctx, 32);
  // Taken after the precision calls, so that an element sent by them is not mistaken for one sent
  // by CLine.
  const std::size_t before = a.driver->elements.size();
  EXPECT_EQ(CLine(a.ctx, 100000, points.data()), 301);
  EXPECT_EQ(a.driver->elements.size(), before);
  EXPECT_EQ(a.ctx->record_size, 32767u);  // nothing grown
  std::int32_t count = 0;
  std::uint32_t entries[4] = {};
  // There is room for four entries, so a second report of the same failure would show in count. An
  // entry packs the status into its low 16 bits and the element code into its high 16 bits.
  CPopErrorStack(a.ctx, 4, &count, entries);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(entries[0] & 0xFFFF, 301u);
  EXPECT_EQ(entries[0] >> 16, element::kPolyline);
  // The refusal belongs to the one element: a line of three points goes out straight afterwards.
  EXPECT_EQ(CLine(a.ctx, 3, points.data()), 0);
  EXPECT_EQ(a.driver->elements.back().code(), element::kPolyline);
}

// 2000 points at 24 bytes need 48000 bytes of parameters, which forces the record to grow. The
// list is built before the failure is armed, so its own allocation cannot use the failure up. It
// is disarmed before the expectations run.
TEST(Records, FailedGrowthDropsTheElementAndLaterWritersWriteNothing) {
  Attached a;
  std::vector<CgiPoint> points(2000, CgiPoint{cgi_i16(1), cgi_i16(2)});
  const std::size_t before = a.driver->elements.size();
  platform::fail_allocation_at(1);
  const std::uint16_t status = CPolygon(a.ctx, 2000, points.data());
  platform::fail_allocation_at(0);
  EXPECT_EQ(status, 300);
  EXPECT_EQ(a.driver->elements.size(), before);
  EXPECT_EQ(a.ctx->first_error, 300);
  EXPECT_EQ(C_NoOp(a.ctx, 0, nullptr), 0);  // a true NO-OP still answers 0
  // The failed growth must not stick to the context: a short polygon is accepted again with 0.
  EXPECT_EQ(CPolygon(a.ctx, 3, points.data()), 0);
}

// One picture with whole coordinates in every caller form gives the same records.
TEST(Records, EveryCallerFormGivesTheSamePrimitive) {
  const double xs[] = {-3, 0, 12}, ys[] = {7, -250, 1};
  // One way for a caller to state coordinates: setup switches the context to it and make builds a
  // value in it. Both are plain function pointers, so the lambdas in the table cannot capture
  // anything.
  struct Form {
    const char* name;
    void (*setup)(BindingContext*);
    CgiValue (*make)(double);
  };
  const Form forms[] = {
      {"i16", [](BindingContext*) {}, [](double v) { return cgi_i16(static_cast<int16_t>(v)); }},
      {"i32", [](BindingContext* c) { CSetVDCIntPrec(c, 32); },
       [](double v) { return cgi_i32(static_cast<int32_t>(v)); }},
      {"f32",
       [](BindingContext* c) {
         CSetVDCType(c, 1);
         CSetVDCRealPrec(c, 0, 9, 23);
       },
       [](double v) { return cgi_f32(static_cast<float>(v)); }},
      {"f64", [](BindingContext* c) { CSetVDCType(c, 1); }, [](double v) { return cgi_f64(v); }},
      {"16.16",
       [](BindingContext* c) {
         CSetVDCType(c, 1);
         CSetVDCRealPrec(c, 1, 16, 16);
       },
       [](double v) {
         // The value is sign and magnitude, not two's complement: the top bit of the whole part is
         // the sign and the rest is the absolute value. So -3 becomes 0x8003 and -250 becomes
         // 0x80FA, with a zero fraction.
         return cgi_fixed16(
             static_cast<uint16_t>((v < 0 ? 0x8000 : 0) | static_cast<int>(v < 0 ? -v : v)), 0);
       }},
      {"32.32",
       [](BindingContext* c) {
         CSetVDCType(c, 1);
         CSetVDCRealPrec(c, 1, 32, 32);
       },
       [](double v) {
         // Sign and magnitude again, with the sign in bit 31: -3 becomes 0x80000003.
         return cgi_fixed32((v < 0 ? 0x80000000u : 0) | static_cast<uint32_t>(v < 0 ? -v : v), 0);
       }},
  };
  std::vector<std::uint8_t> first;
  for (const Form& f : forms) {
    Attached a;
    f.setup(a.ctx);
    CgiPoint points[3];
    for (int i = 0; i < 3; ++i) points[i] = {f.make(xs[i]), f.make(ys[i])};
    CLine(a.ctx, 3, points);
    // The first form's record becomes the reference that the later forms are compared with.
    if (first.empty()) first = a.last().bytes;
    EXPECT_EQ(a.last().bytes, first) << f.name;
  }
  // Agreement alone would also hold if all forms were wrong in the same way, so the reference is
  // decoded too. The points given to CLine have no flag of their own, yet the record carries 1.
  RecordReader r = RecordReader::open(first, element::Protocol::k32);
  const auto p = r.point();
  EXPECT_EQ(p.x, -3);
  EXPECT_EQ(p.y, 7);
  EXPECT_EQ(p.flag, 1);
}

// The longer side, 1000, maps onto 16383, and the same factor of 16.383 serves both axes: 500
// becomes 8191.5 and is rounded to 8192.
TEST(Records, SixteenBitScalingMapsTheExtentOntoItsIntegers) {
  Attached a(false);
  CSetVDCType(a.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1000), cgi_f64(500)}};
  CSetVDCExtent(a.ctx, extent);
  RecordReader r = a.read_last();
  EXPECT_EQ(r.code(), element::kVdcExtent);
  // The declarators are initialised from left to right, so low takes the first corner and high the
  // second.
  const auto low = r.point(), high = r.point();
  EXPECT_EQ(low.x, 0);
  EXPECT_EQ(high.x, 16383);
  EXPECT_EQ(high.y, 8192);  // 8191.5 rounds away from zero
  // Scaled by 16.383 this x is -0.5, which must become -1. Truncating, or adding a half and taking
  // the floor, would give 0.
  const CgiPoint tiny = {cgi_f64(-0.5 / 16.383), cgi_f64(0)};
  CMarker(a.ctx, 1, &tiny);
  RecordReader m = a.read_last();
  EXPECT_EQ(m.point().x, -1);
}

// Both corners are the same point, so the extent has no width to divide by. The scale stays at
// 1.0, and the call still succeeds and sends its element.
TEST(Records, DegenerateExtentKeepsTheIdentityScaling) {
  Attached a(false);
  CSetVDCType(a.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(5), cgi_f64(5)}, {cgi_f64(5), cgi_f64(5)}};
  EXPECT_EQ(CSetVDCExtent(a.ctx, extent), 0);
  EXPECT_EQ(a.ctx->scaling.x_scale, 1.0);
  EXPECT_EQ(a.last().code(), element::kVdcExtent);
}

// Each case writes a number of lead bytes and then one flagged point. The padding does not follow
// a single alignment: lengths 4 and 5 are brought to 6, while 3, 6 and 7 go to 8.
TEST(Records, FlaggedPointsUnderSixteenBitsArePaddedByTheOldRule) {
  const struct {
    std::uint32_t length;
    std::uint32_t padding;
  } cases[] = {{3, 5}, {4, 2}, {5, 1}, {6, 2}, {7, 1}, {8, 0}};
  for (const auto& k : cases) {
    Attached a(false);
    BindingContext& c = *a.ctx;
    c.slots.begin(c, element::kPolygonSet);
    std::vector<std::uint8_t> lead(k.length, 0);
    const std::int32_t n = static_cast<std::int32_t>(k.length);
    c.slots.cell_data(c, n, lead.data(), 1);
    const CgiFlaggedPoint p = {cgi_i16(1), cgi_i16(2), 3, {}};
    c.slots.flagged_points(c, 1, &p);
    // The point itself takes 6 bytes, two 16-bit coordinates and a 16-bit flag. For a lead of 3
    // the total is 3 + 5 + 6 = 14.
    EXPECT_EQ(c.length, k.length + k.padding + 6) << k.length;
    c.slots.end(c);
  }
}

// The integer precision decides how a count is taken. At 32 it is used whole; at 16 its low 16
// bits are used, so 70000 becomes 70000 - 65536 = 4464. A negative count gives an element with no
// points.
TEST(Records, CountsAreWholeAtWidePrecisionsAndNeverNegative) {
  const auto points = line_i32(70000);
  Attached a;
  CSetIntPrec(a.ctx, 32);
  CSetVDCIntPrec(a.ctx, 32);
  CLine(a.ctx, 70000, points.data());
  EXPECT_EQ(a.read_last().length(), 70000u * 24);
  CLine(a.ctx, -5, points.data());
  EXPECT_EQ(a.read_last().length(), 0u);
  // The VDC precision stays at 32, so the points remain valid and just the reading of the count
  // changes.
  CSetIntPrec(a.ctx, 16);
  CLine(a.ctx, 70000, points.data());  // the unsigned low 16 bits
  EXPECT_EQ(a.read_last().length(), 4464u * 24);
  C_PolySpline(a.ctx, 70000, points.data());
  RecordReader g = a.read_last();
  g.integer();
  EXPECT_EQ(g.integer(), 4464);  // the count written is the number of points written
}

// Caller arrays long enough for n items of every counted export.
struct Lists {
  // Lists are sized to n so that reading past the count leaves the heap block. The additions to n
  // give room for arguments whose size does not depend on the count, such as the reals of the
  // colour calibration.
  explicit Lists(std::size_t n)
      : points(n),
        flagged(n),
        points3(n),
        values(3 * n + 16),
        ints(2 * n),
        words(n),
        colours(n + 1),
        direct(n),
        bytes(n + 8),
        names(n, "ab"),
        charsets(n, CgiCharSetEntry{4, "ab"}) {}
  std::vector<CgiPoint> points;
  std::vector<CgiFlaggedPoint> flagged;
  std::vector<CgiPoint3> points3;
  std::vector<CgiValue> values;
  std::vector<std::int32_t> ints;
  std::vector<std::uint16_t> words;
  std::vector<CgiColour> colours;
  std::vector<CgiDirectColour> direct;
  std::vector<std::uint8_t> bytes;
  std::vector<const char*> names;
  std::vector<CgiCharSetEntry> charsets;
};

using CountField = std::int64_t (*)(RecordReader&);
constexpr std::size_t kNotLinear = 0;  // the record's length is not a multiple of the count

// One row of the table below. The count_field function takes a fresh reader and must consume the
// fields in front of the count in record order, since each read moves the cursor.
struct CountedCall {
  const char* name;
  void (*send)(BindingContext*, std::int32_t, Lists&);
  CountField count_field;  // null: the element carries no count field
  std::size_t item_bytes;  // 32-bit record bytes per item
};

std::int64_t second_integer(RecordReader& r) {
  r.integer();
  return r.integer();
}

// When adding a row, item_bytes is the sum of all per-item lists in the record: CNURB has a
// 24-byte point and two 8-byte reals, which makes 40 bytes an item.
const CountedCall kCountedCalls[] = {
    {"CLine", [](BindingContext* c, std::int32_t n, Lists& l) { CLine(c, n, l.points.data()); },
     nullptr, 24},
    {"CPolygonSet",
     [](BindingContext* c, std::int32_t n, Lists& l) { CPolygonSet(c, n, l.flagged.data()); },
     nullptr, 24},
    {"C_PolyBezier",
     [](BindingContext* c, std::int32_t n, Lists& l) { C_PolyBezier(c, n, l.points.data(), 1); },
     second_integer, 24},
    {"C_PolySpline",
     [](BindingContext* c, std::int32_t n, Lists& l) { C_PolySpline(c, n, l.points.data()); },
     second_integer, 24},
    {"CGDP",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CGDP(c, 7, n, l.points.data(), 0, nullptr);
     },
     second_integer, 24},
    {"CNUB",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CNUB(c, 0, n, l.points.data(), l.values.data(), cgi_f64(0), cgi_f64(1));
     },
     second_integer, 24 + 8},
    {"CNURB",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CNURB(c, 0, n, l.points.data(), l.values.data(), cgi_f64(0), cgi_f64(1), l.values.data());
     },
     second_integer, 24 + 8 + 8},
    {"C_NURB3D",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       C_NURB3D(c, 0, n, l.points3.data(), l.values.data(), cgi_f64(0), cgi_f64(1),
                l.values.data());
     },
     second_integer, 32 + 8 + 8},
    {"CSetLineEdgeTypeDef",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CSetLineEdgeTypeDef(c, 2, cgi_i32(10), n, l.ints.data());
     },
     [](RecordReader& r) -> std::int64_t {
       r.index();
       r.vdc();
       return r.integer();
     },
     4},
    {"CSetHatchStyleDef",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CSetHatchStyleDef(c, 1, n, l.values.data(), l.values.data(), l.ints.data(), 0, l.ints.data(),
                         nullptr);
     },
     [](RecordReader& r) -> std::int64_t {
       r.index();
       return r.integer();
     },
     16 + 8 + 4 + 4},
    {"C_MFElemList",
     [](BindingContext* c, std::int32_t n, Lists& l) { C_MFElemList(c, n, l.ints.data()); },
     [](RecordReader& r) -> std::int64_t { return r.integer(); }, 8},
    {"C_SetCharMap",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       C_SetCharMap(c, 1, 2, 3, n, l.words.data());
     },
     [](RecordReader& r) -> std::int64_t {
       r.u32();
       r.u32();
       r.word();
       return r.integer();
     },
     2},
    {"C_SetFontWidths",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       C_SetFontWidths(c, 1, 2, n, l.values.data());
     },
     [](RecordReader& r) -> std::int64_t {
       r.index();
       r.word();
       return r.integer();
     },
     8},
    {"C_SetGradientDescription",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       C_SetGradientDescription(c, 1, n, l.values.data(), l.colours.data(), 2);
     },
     [](RecordReader& r) -> std::int64_t {
       // The count is the third integer here: one is dropped on this line and another inside
       // second_integer.
       r.integer();
       return second_integer(r);
     },
     8 + 32},
    {"CSetFontList",
     [](BindingContext* c, std::int32_t n, Lists& l) { CSetFontList(c, n, l.names.data()); },
     nullptr, 4 + 2},
    {"CSetCharSetList",
     [](BindingContext* c, std::int32_t n, Lists& l) { CSetCharSetList(c, n, l.charsets.data()); },
     // No count field: the entries, each a type and a name, fill the record to its end.
     [](RecordReader& r) -> std::int64_t {
       std::int64_t entries = 0;
       while (!r.at_end() && !r.short_read) {
         r.word();
         r.data();
         ++entries;
       }
       // A record that ends inside an entry yields -1, which cannot equal any of the counts tried.
       return r.short_read ? -1 : entries;
     },
     kNotLinear},
    {"CSetPatTable",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CSetPatTable(c, 1, n, 1, 8, l.bytes.data());
     },
     [](RecordReader& r) -> std::int64_t {
       r.index();
       return r.integer();
     },
     1},
    {"CCellArray",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       // The count under test is the first dimension, with a single row of 8-bit cells. The
       // corners come from the points list, which therefore needs three entries even when n is 0.
       const std::int32_t dims[2] = {n, 1};
       CCellArray(c, l.points.data(), dims, 8, 0, l.bytes.data());
     },
     [](RecordReader& r) -> std::int64_t {
       for (int i = 0; i < 3; ++i) r.point();
       return r.integer();
     },
     kNotLinear},
    {"CPelArray",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       const std::int32_t dims[2] = {n, 1}, counts[2] = {0, 0};
       CPelArray(c, l.points.data(), dims, counts, 0, 0, 0, 0, 8, l.bytes.data());
     },
     [](RecordReader& r) -> std::int64_t {
       r.point();
       return r.integer();
     },
     1},
    {"CSetColrCalibration",
     [](BindingContext* c, std::int32_t n, Lists& l) {
       CSetColrCalibration(c, 0, cgi_f64(1), cgi_f64(1), cgi_f64(1), l.values.data(),
                           l.values.data(), 0, nullptr, nullptr, nullptr, n, l.direct.data(),
                           l.values.data());
     },
     // The colour count follows the selection, 21 reals and an empty lookup table.
     [](RecordReader& r) -> std::int64_t {
       r.index();
       for (int i = 0; i < 21; ++i) r.real();
       r.integer();
       return r.integer();
     },
     kNotLinear},
};

// At the default integer precision 16 a count is its unsigned low 16 bits and a negative count
// is none: the count field says how many items follow, and the caller's list is read no further.
TEST(Records, CountsAtTheDefaultPrecisionAreWholeAndNeverNegative) {
  for (const CountedCall& call : kCountedCalls) {
    Attached a;
    ASSERT_EQ(a.ctx->precision.integer, 16);
    Lists three(3);  // CELL ARRAY's corners, whatever the count
    call.send(a.ctx, 0, three);
    // The length with no items is the fixed part of the element. Subtracting it leaves n times
    // item_bytes, whatever fields surround the lists.
    const std::size_t empty_length = a.read_last().length();
    // These straddle the signed limit: 32767 is the largest positive 16-bit value, 32768 would
    // turn negative if read as signed, and 65535 would read as -1.
    for (const std::int32_t n : {32767, 32768, 40000, 65535}) {
      Lists lists(static_cast<std::size_t>(n));
      call.send(a.ctx, n, lists);
      RecordReader r = a.read_last();
      if (call.count_field) {
        EXPECT_EQ(call.count_field(r), n) << call.name << " " << n;
      }
      if (call.item_bytes != kNotLinear) {
        EXPECT_EQ(r.length(), empty_length + call.item_bytes * static_cast<std::size_t>(n))
            << call.name << " " << n;
      }
    }
    // Three items in a heap block: a count read as 65535 would run past them.
    for (const bool long_protocol : {true, false}) {
      Attached b(long_protocol);
      const std::size_t before = b.driver->elements.size();
      call.send(b.ctx, 0, three);
      // If a count of 0 sends no element, last() would belong to something else, so the comparison
      // is skipped.
      if (b.driver->elements.size() == before) continue;  // no 16-bit form
      const std::vector<std::uint8_t> zero = b.last().bytes;
      call.send(b.ctx, -1, three);
      EXPECT_EQ(b.last().bytes, zero) << call.name << " " << long_protocol;
    }
  }
}

TEST(Records, TextFontByNameGoesOutAsIndexUnderSixteenBitsAndIsFollowedUnder32) {
  {
    Attached a(false);
    CSetTextFontInd(a.ctx, 3);
    EXPECT_EQ(a.last().code(), element::kTextFontIndex);
    EXPECT_EQ(a.read_last().index(), 3);
  }
  Attached a;
  CSetTextFontInd(a.ctx, 3);
  const auto& e = a.driver->elements;
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[e.size() - 2].code(), element::kTextFontByName);
  EXPECT_EQ(e.back().code(), element::kTextFontIndex);
  RecordReader r = e.back().reader();
  EXPECT_EQ(r.index(), 3);
}

// The reply overwrites the record with 0xEE while the by-name element is being sent. The decision
// to follow it with an index element, and the index itself, must therefore not be read back from
// that buffer.
TEST(Records, AFontByNameIsFollowedEvenWhenTheDriverWritesOverTheRecord) {
  Attached a;
  a.driver->replies[element::kTextFontByName] = std::vector<std::uint8_t>(32, 0xEE);
  CSetTextFontInd(a.ctx, 4);
  EXPECT_EQ(a.last().code(), element::kTextFontIndex);
}

// Each string is a 4-byte length and its characters. "ab" takes 6 bytes, so the next length starts
// at offset 30, off any 4-byte boundary, and 'c' is at 34.
TEST(Records, StringsFollowEachOtherWithoutPadding) {
  Attached a;
  const char* names[2] = {"ab", "c"};
  CSetFontList(a.ctx, 2, names);
  RecordReader r = a.read_last();
  EXPECT_EQ(r.string(), "ab");
  EXPECT_EQ(r.cursor, 24u + 6);
  EXPECT_EQ(r.raw(4).size(), 4u);
  EXPECT_EQ(r.raw(1)[0], 'c');
}

// Three rows of 10 one-byte cells occupy 36 bytes, as each row is filled up to 12. With precision
// -8 the record ends in the 8-byte address of the caller's cells instead, so it is 28 bytes
// shorter and the cells must outlive the driver's use of it.
TEST(Records, CellDataByAddressForANegativePrecision) {
  Attached a;
  const std::uint8_t cells[36] = {};
  const std::int32_t dims[2] = {10, 3};
  const CgiPoint corners[3] = {};
  CCellArray(a.ctx, corners, dims, 8, 0, cells);
  const std::size_t whole = a.read_last().length();
  CCellArray(a.ctx, corners, dims, -8, 0, cells);
  EXPECT_EQ(whole - a.read_last().length(), 36u - 8);
  std::uint64_t address = 0;
  std::memcpy(&address, a.last().bytes.data() + a.last().bytes.size() - 8, 8);
  EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(cells));
}

// The context is opened by hand and no driver is attached. Every call answers 20 before it changes
// anything: the integer precision stays at 16, and the status is not recorded in first_error.
TEST(Records, NoUsableDriverMeansTwentyForEveryFamily) {
  BindingContext* ctx = C_OpenCGI();
  const CgiPoint p[3] = {};
  const CgiColour colour = {};
  EXPECT_EQ(CLine(ctx, 3, p), 20);
  EXPECT_EQ(C_BeginPic(ctx, "x"), 20);
  EXPECT_EQ(CSetLineColr(ctx, &colour), 20);
  EXPECT_EQ(C_SetOrientation(ctx, 1), 20);
  EXPECT_EQ(C_BlockText(ctx, 0, "x"), 20);
  EXPECT_EQ(CSetIntPrec(ctx, 32), 20);
  EXPECT_EQ(ctx->precision.integer, 16);  // touched nothing
  EXPECT_EQ(ctx->first_error, 0);
  C_CloseCGI(ctx);
}

}  // namespace
}  // namespace metaink::test
