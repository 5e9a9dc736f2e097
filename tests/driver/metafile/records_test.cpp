/*
 * Checks the metafile record writers by letting them write into a Recording and reading the result
 * back. A table of cases drives the simple writers in both formats; the later tests take on point
 * rounding, splitting, refused records, failed writes and the running totals. Tests use records()
 * to look at what was written so far, and finish() with must_read() when the file as a whole, head
 * and totals included, has to hold together.
 */
#include "driver/metafile/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "base/numeric.h"
#include "driver/metafile/recording.h"
#include "platform/platform.h"

namespace metaink::driver {
namespace {

using metaink::testing::Format;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;
using metaink::testing::Pair;
using metaink::testing::points_of;
using testing::Bytes;
using testing::Recording;

// Reads the parameters as 16-bit values, two bytes a step, so the size has to be even; the
// record's own size and function fields are not part of `r`.
std::vector<std::int16_t> words(const MetaRecord& r) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < r.size(); i += 2) out.push_back(r.i16(i));
  return out;
}

// The same for EMF parameters, four bytes a step.
std::vector<std::int32_t> longs(const MetaRecord& r) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < r.size(); i += 4) out.push_back(r.i32(i));
  return out;
}

// One writer, and the single record it must give in each format, read from the format's
// definition: WMF function and 16-bit parameters, EMF type and 32-bit parameters. A type of 0
// means the format has no such record.
struct Case {
  const char* name;
  std::function<void(MetafileOutput*)> write;
  std::uint16_t wmf_function;
  std::vector<std::int16_t> wmf;
  std::uint32_t emf_type;
  std::vector<std::int32_t> emf;
  bool whole = true;  // false: the record alone leaves a save or a path open
};

// The four edges all differ, so a swapped parameter shows. WMF stores them in reverse, 400, 300,
// 20, 10, while EMF keeps left, top, right, bottom.
const Box kBox{10, 20, 300, 400};
// Four different bytes, so the word order shows: WMF holds 0x2211 and then 0x0233, EMF a single
// 32-bit value. The top byte is small enough for the value to fit the signed lists below.
constexpr std::uint32_t kColour = 0x02332211;

// Built on the first call and then shared by the tests that walk the table.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"ellipse",
       [](MetafileOutput* o) { mf_ellipse(o, kBox); },
       0x0418,
       {400, 300, 20, 10},
       42,
       {10, 20, 300, 400}},
      {"rectangle",
       [](MetafileOutput* o) { mf_rectangle(o, kBox); },
       0x041B,
       {400, 300, 20, 10},
       43,
       {10, 20, 300, 400}},
      {"roundrect",
       [](MetafileOutput* o) { mf_roundrect(o, kBox, 30, 40); },
       0x061C,
       {40, 30, 400, 300, 20, 10},
       44,
       {10, 20, 300, 400, 30, 40}},
      {"intersect clip",
       [](MetafileOutput* o) { mf_intersect_cliprect(o, kBox); },
       0x0416,
       {400, 300, 20, 10},
       30,
       {10, 20, 300, 400}},
      {"exclude clip",
       [](MetafileOutput* o) { mf_exclude_cliprect(o, kBox); },
       0x0415,
       {400, 300, 20, 10},
       29,
       {10, 20, 300, 400}},
      {"huge box saturates",
       [](MetafileOutput* o) {
         // WMF parameters are clamped to 16 bits: -100000 becomes -32768, 100000 and 70000 become
         // 32767, and 0 stays. EMF has room for the values as they are.
         mf_rectangle(o, {-100000, 0, 100000, 70000});
       },
       0x041B,
       {32767, 32767, 0, -32768},
       43,
       {-100000, 0, 100000, 70000}},
      {"moveto",
       [](MetafileOutput* o) {
         mf_moveto(o, {5, -6});
       },
       0x0214,
       {-6, 5},
       27,
       {5, -6}},
      {"bk colour",
       [](MetafileOutput* o) { mf_set_bkcolor(o, kColour); },
       0x0201,
       {0x2211, 0x0233},
       25,
       {kColour}},
      {"text colour",
       [](MetafileOutput* o) { mf_set_textcolor(o, kColour); },
       0x0209,
       {0x2211, 0x0233},
       24,
       {kColour}},
      {"bk mode", [](MetafileOutput* o) { mf_set_bkmode(o, 1); }, 0x0102, {1}, 18, {1}},
      {"fill mode", [](MetafileOutput* o) { mf_set_polyfillmode(o, 2); }, 0x0106, {2}, 19, {2}},
      {"rop2", [](MetafileOutput* o) { mf_set_rop2(o, 13); }, 0x0104, {13}, 20, {13}},
      {"save", [](MetafileOutput* o) { mf_save_dc(o); }, 0x001E, {}, 33, {}, false},
      {"window origin",
       [](MetafileOutput* o) { mf_set_window_org(o, -50, 70); },
       0x020B,
       {70, -50},
       10,
       {-50, 70}},
      {"window extent",
       [](MetafileOutput* o) { mf_set_window_ext(o, 2000, 1000); },
       0x020C,
       {1000, 2000},
       9,
       {2000, 1000}},
      {"viewport origin",
       [](MetafileOutput* o) { mf_set_viewport_org(o, 3, 4); },
       0,
       {},
       12,
       {3, 4}},
      {"begin path", [](MetafileOutput* o) { mf_begin_path(o); }, 0, {}, 59, {}, false},
      {"end path", [](MetafileOutput* o) { mf_end_path(o); }, 0, {}, 60, {}, false},
      {"close figure", [](MetafileOutput* o) { mf_close_figure(o); }, 0, {}, 61, {}, false},
      {"clip path", [](MetafileOutput* o) { mf_select_clip_path(o, 5); }, 0, {}, 67, {5}},
      {"escape",
       [](MetafileOutput* o) {
         // An odd number of bytes shows the padding: the count stays 5, while the last byte is
         // filled up with a zero to the word 0x0005. Without it the record would not end on a
         // word.
         const std::uint8_t data[] = {1, 2, 3, 4, 5};
         mf_escape(o, 15, data);
       },
       0x0626,
       {15, 5, 0x0201, 0x0403, 0x0005},
       0,
       {}},
  };
  return kCases;
}

TEST(RecordWriter, EachWriterGivesItsRecordInBothFormats) {
  for (const Case& c : cases()) {
    for (Format format : {Format::kWmf, Format::kEmf}) {
      // Each case gets a fresh recording, so the totals checked below come from the head and this
      // one record.
      Recording rec(format);
      c.write(rec.output());
      const auto file = rec.records();
      const bool wmf = format == Format::kWmf;
      if ((wmf ? c.wmf_function : c.emf_type) == 0) {
        EXPECT_TRUE(file.records.empty()) << c.name << " has no record in this format";
        continue;
      }
      // Has to stop the test on a mismatch, since the next line takes the first record.
      ASSERT_EQ(file.records.size(), 1u) << c.name;
      const MetaRecord& r = file.records[0];
      EXPECT_EQ(r.type, wmf ? c.wmf_function : c.emf_type) << c.name;
      if (wmf) {
        EXPECT_EQ(words(r), c.wmf) << c.name;
      } else {
        EXPECT_EQ(longs(r), c.emf) << c.name;
      }
      EXPECT_EQ(rec.out->record_count, wmf ? 1u : 2u) << c.name;  // EMF counts its head
      // A WMF record has 3 words before its parameters, an EMF record 4. The head seeds the
      // maximum with 9 or 50 words, and no case here goes beyond it: the longest, the round
      // rectangle, takes 3 + 12 / 2 = 9 words in WMF and 4 + 24 / 2 = 16 in EMF.
      EXPECT_EQ(rec.out->largest_record, wmf ? std::max<std::uint32_t>(9, 3 + r.size() / 2)
                                             : std::max<std::uint32_t>(50, 4 + r.size() / 2))
          << c.name;
      EXPECT_TRUE(rec.errors.stack.count == 0) << c.name;
      // Comes last because finish() writes the end record, which records() above must not see.
      if (c.whole) must_read(rec.finish());
    }
  }
}

TEST(RecordWriter, WithoutAnOpenOutputNothingIsWrittenOrCounted) {
  for (const Case& c : cases()) c.write(nullptr);
  Recording rec(Format::kWmf);
  // A closed output has to behave like a null one: no bytes, no counts, and 0 in place of an
  // object handle.
  rec.out->open = false;
  for (const Case& c : cases()) c.write(rec.output());
  const std::vector<DevicePair> line = {{0, 0}, {1, 1}};
  mf_polyline(rec.output(), line);
  EXPECT_EQ(mf_create_pen(rec.output(), 0, 1, 0), 0);
  EXPECT_EQ(mf_stock_object(rec.output(), kStockNullPen), 0u);
  // The WMF head is not counted as a record, so 0 here really means that no writer got through.
  EXPECT_EQ(rec.out->record_count, 0u);
  EXPECT_EQ(rec.out->object_count, 0);
  rec.out->open = true;
  EXPECT_TRUE(rec.records().records.empty());
}

TEST(RecordWriter, PointRecordsRoundAndClampTo16Bits) {
  const std::vector<Point> driver_points = {
      {-1.7, 2.5, 0}, {40000.2, -40000, 0}, {std::nan(""), 1e300, 0}, {-0.4, 0.49, 1}};
  std::vector<DevicePair> pairs(driver_points.size());
  mf_round_points(driver_points, pairs);
  // Rounding adds one half and then cuts the fraction off towards zero: -1.7 gives -1.2 and so -1,
  // 2.5 gives 3, and -40000 gives -39999.5 and so -39999. NaN becomes 0 and 1e300 the largest
  // 32-bit value.
  EXPECT_EQ(pairs, (std::vector<DevicePair>{{-1, 3}, {40000, -39999}, {0, 2147483647}, {0, 0}}));
  // The second step, from 32-bit pairs to the 16-bit points in the file: 40000 becomes 32767 and
  // -39999 becomes -32768. The EMF records used here hold 16-bit points too, so both formats share
  // this list.
  const std::vector<Pair> clamped = {{-1, 3}, {32767, -32768}, {0, 32767}, {0, 0}};
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    mf_polyline(rec.output(), pairs);
    mf_polygon(rec.output(), pairs);
    const auto file = must_read(rec.finish());
    // The polyline, the polygon and the end record from finish().
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(points_of(file.records[0], format), clamped);
    EXPECT_EQ(points_of(file.records[1], format), clamped);
    if (format == Format::kEmf) {
      EXPECT_EQ(file.records[0].type, 87u);
      EXPECT_EQ(file.records[1].type, 86u);
      // Bounds of what is drawn.
      EXPECT_EQ(longs(file.records[0]).at(0), -1);
      // Taken after clamping: the lowest y is -32768, not the -39999 of the rounded pair.
      EXPECT_EQ(longs(file.records[0]).at(1), -32768);
      EXPECT_EQ(longs(file.records[0]).at(2), 32767);
      EXPECT_EQ(longs(file.records[0]).at(3), 32767);
    }
  }
}

// Rounding takes a quicker road when every coordinate is well inside the 32-bit range; both
// roads must give what the saturating conversion gives, wherever the list leaves the range.
TEST(RecordWriter, RoundingMatchesTheSaturatingConversionOnBothRoads) {
  // Values on both sides of each place where the result changes. 0.49999999999999994 + 0.5 is
  // already 1.0 in double arithmetic, so the result is 1; -0.50000000000000011 + 0.5 lies just
  // below 0 and is cut to 0, where rounding down would give -1.
  const double edges[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          0.49999999999999994,
                          -0.50000000000000011,
                          2147483646.4,
                          2147483646.5,
                          2147483647.0,
                          2147483647.9,
                          2147483648.0,
                          -2147483647.6,
                          -2147483648.4,
                          -2147483648.5,
                          -2147483649.0,
                          1e300,
                          -1e300,
                          std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double edge : edges) {
    // Ordinary points around one edge value, at each place in the list and in either coordinate.
    for (std::size_t at = 0; at < 9; at += 4) {
      std::vector<Point> points;
      for (std::size_t i = 0; i < 9; ++i) points.push_back({i * 1000.25 - 3000, 17.5 - i, 0});
      // With `at` 0 the edge value is the x of the first point and the y of the last, with 4 both
      // coordinates of the middle point, and with 8 the reverse of the first case. A range check
      // that missed an end of the list or one coordinate would fail here.
      points[at].x = edge;
      points[8 - at].y = edge;
      std::vector<DevicePair> pairs(points.size());
      mf_round_points(points, pairs);
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(pairs[i].x, saturate<std::int32_t>(points[i].x + 0.5)) << edge << " at " << i;
        EXPECT_EQ(pairs[i].y, saturate<std::int32_t>(points[i].y + 0.5)) << edge << " at " << i;
      }
    }
  }
}

// A polyline written straight from its points is the one written from their rounded pairs, on
// either side of the 16-bit range, where its quicker road ends, and past the 32-bit one.
TEST(RecordWriter, APolylineOfPointsIsThePolylineOfTheirPairs) {
  const double inf = std::numeric_limits<double>::infinity();
  // The limit applies to the rounded value: 32767.4 still gives 32767 and fits, while 32767.5
  // gives 32768 and has to be clamped.
  const std::vector<std::vector<Point>> lists = {
      {{1.5, -2.5, 0}, {300.49, 299.5, 0}, {-0.5, 0.4, 0}},
      {{32766.4, -32767.6, 0}, {-32767.4, 32766.6, 0}},
      {{32767.4, 2, 0}, {3, -32768.4, 0}},
      {{32767.5, 2, 0}, {3, -32768.6, 0}, {40000, -1e300, 0}},
      {{std::nan(""), 5, 0}, {inf, -inf, 0}, {2147483647.9, -2147483649.0, 0}},
      {{7, 7, 0}}};
  for (const auto& points : lists) {
    Recording direct(Format::kEmf), through(Format::kEmf);
    mf_polyline_of(direct.output(), points);
    std::vector<DevicePair> pairs(points.size());
    mf_round_points(points, pairs);
    mf_polyline(through.output(), pairs);
    // Compares whole files, so the totals in the head and the bounds in the record must agree as
    // well as the points.
    EXPECT_EQ(direct.finish(), through.finish()) << points[0].x;
  }
  // The direct writer is for EMF only and leaves a WMF output untouched.
  Recording wmf(Format::kWmf);
  mf_polyline_of(wmf.output(), lists[0]);
  EXPECT_TRUE(wmf.records().records.empty());
}

TEST(RecordWriter, NewPointsReportAnEmptyOrFailedAllocation) {
  ErrorState errors;
  // An empty list gives the same null pointer and the same 300 as a failed allocation, so a caller
  // cannot tell the two apart by them.
  EXPECT_EQ(mf_new_points({}, errors), nullptr);
  EXPECT_EQ(errors.error_word, 300);
  const std::vector<Point> one = {{1.5, 2.5, 0}};
  platform::fail_allocation_at(1);
  // Clears the 300 of the empty list; otherwise the check below would pass without a new error.
  errors = {};
  EXPECT_EQ(mf_new_points(one, errors), nullptr);
  // Switches the forced failure off again before the call that has to succeed.
  platform::fail_allocation_at(0);
  EXPECT_EQ(errors.error_word, 300);
  auto pairs = mf_new_points(one, errors);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(pairs[0], (DevicePair{2, 3}));
}

TEST(RecordWriter, BezierAndLineToAreEmfOnlyAndBezierCountsComeInThrees) {
  std::vector<DevicePair> points;
  // Eight points on purpose: each Bezier segment takes three, so the curve record keeps 6 and
  // drops the last 2, while the line record keeps all 8.
  for (int i = 0; i < 8; ++i) points.push_back({i, i * i});
  Recording emf(Format::kEmf);
  mf_polybezierto(emf.output(), points);
  mf_polylineto(emf.output(), points);
  const auto file = emf.records();
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0].type, 88u);
  EXPECT_EQ(points_of(file.records[0], Format::kEmf).size(), 6u);
  EXPECT_EQ(file.records[1].type, 89u);
  EXPECT_EQ(points_of(file.records[1], Format::kEmf).size(), 8u);
  Recording wmf(Format::kWmf);
  mf_polybezierto(wmf.output(), points);
  mf_polylineto(wmf.output(), points);
  EXPECT_TRUE(wmf.records().records.empty());
}

TEST(RecordWriter, LongWmfPolylinesAreSplitIntoPiecesThatShareTheirEnds) {
  std::vector<DevicePair> points;
  // Neighbouring points differ and both coordinates stay inside 16 bits, so a lost or doubled
  // point shows and clamping changes nothing.
  for (int i = 0; i < 70000; ++i) points.push_back({i % 30000, i / 30000});
  Recording rec(Format::kWmf);
  mf_polyline(rec.output(), points);
  const auto file = must_read(rec.finish());
  std::vector<Pair> joined;
  for (const MetaRecord* r : file.all(0x0325)) {
    const auto piece = points_of(*r, Format::kWmf);
    ASSERT_LE(piece.size(), 32767u);
    // Each piece after the first begins with the point that ended the one before. That point is
    // dropped from the joined list once, so the list can be compared with the input point by
    // point.
    if (!joined.empty()) {
      EXPECT_EQ(joined.back(), piece.front());
      joined.pop_back();
    }
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(joined.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(joined[i], (Pair{points[i].x, points[i].y})) << i;
  }
  // A piece holds at most 32767 points and each later one adds at most 32766 new ones: two reach
  // 65533, so 70000 points need a third.
  EXPECT_EQ(file.count(0x0325), 3u);
}

TEST(RecordWriter, RecordsThatCannotBeExpressedAreLeftOutWith303) {
  Recording rec(Format::kWmf);
  // More points than a WMF count can hold. Unlike a polyline, a polygon cannot be cut into pieces,
  // as each piece would be closed as a figure of its own.
  const std::vector<DevicePair> ring(40000, DevicePair{1, 1});
  mf_polygon(rec.output(), ring);
  // 70000 bytes do not fit the 16-bit byte count of an escape record.
  const std::vector<std::uint8_t> data(70000, 7);
  mf_escape(rec.output(), 4096, data);
  EXPECT_EQ(rec.out->record_count, 0u);
  // Two records were refused, yet the stack holds a single 303.
  EXPECT_EQ(rec.error_codes(), (std::vector<std::uint16_t>{303}));
  EXPECT_EQ(rec.errors.error_word, 303);
  // A refused record leaves no partial bytes behind, so the file must still read as a valid, empty
  // one.
  must_read(rec.finish());
}

// A procedure file whose writes fail: each record written pushes 303, and the totals still
// count it.
std::int64_t failing_writes(std::uint64_t, std::uint32_t operation, void*, std::uint32_t count) {
  // Opening has to succeed so that vlsOpen gives a file and the failure first appears in a write.
  if (operation == VLS_IO_OPEN) return 1;
  if (operation == VLS_IO_WRITE) return -1;
  return operation == VLS_IO_SEEK ? 0 : count;
}

TEST(RecordWriter, AFailedWritePushes303AndTheTotalsStillCountTheRecord) {
  VlsOpenContext context{};
  context.procedure = failing_writes;
  VlsFile* file = vlsOpen("out.wmf", &context, VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  ASSERT_NE(file, nullptr);
  ErrorState errors;
  // Made without a Recording, so no head is counted and the totals start from 0.
  auto out = mf_new_output(MetafileFormat::kWmf, file, errors);
  mf_rectangle(out.get(), kBox);
  EXPECT_EQ(errors.error_word, 303);
  // Cleared so that the next check proves a new failure and not the old one.
  errors.error_word = 0;
  mf_write_short(out.get(), 5);
  EXPECT_EQ(errors.error_word, 303) << "the next element fails as well";
  mf_write_long(out.get(), 5);
  const std::int16_t shorts[] = {1, 2};
  mf_write_shorts(out.get(), shorts);
  EXPECT_EQ(out->record_count, 1u);
  // The rectangle is 3 + 4 = 7 words. The short, the long and the array written after it add
  // nothing: the element writers do not count, that is left to the code that writes a whole
  // record.
  EXPECT_EQ(out->total_words, 7u);
  EXPECT_EQ(out->largest_record, 7u);
  EXPECT_EQ(errors.stack.count, 1);
  vlsClose(file);
}

TEST(RecordWriter, HelpersCountWriteAndNameTheDeviceContext) {
  Recording emf(Format::kEmf), wmf(Format::kWmf);
  EXPECT_EQ(mf_dc_type(emf.output()), 12);
  EXPECT_EQ(mf_dc_type(wmf.output()), 4);
  // Counts a record of 100 words without writing any bytes: the total becomes 9 + 100 = 109, and
  // the largest record rises from the 9 of the head to 100.
  mf_count_record(wmf.output(), 100);
  EXPECT_EQ(wmf.out->record_count, 1u);
  EXPECT_EQ(wmf.out->largest_record, 100u);
  EXPECT_EQ(wmf.out->total_words, 109u);
  const std::vector<DevicePair> points = {{5, -2}, {-7, 9}, {3, 3}};
  // Writes four 32-bit values and no record around them, so the file is not given to the reader.
  // They are cut out by position instead, as the 16 bytes after the 100-byte head.
  mf_write_bounds(emf.output(), points);
  Bytes all = emf.finish();
  ASSERT_GE(all.size(), 116u);
  // The type and the other number are only fillers; the record serves to pass the bytes to
  // longs().
  const MetaRecord bounds{0, 0, Bytes(all.begin() + 100, all.begin() + 116)};
  // Lowest x, lowest y, highest x, highest y, gathered from different points.
  EXPECT_EQ(longs(bounds), (std::vector<std::int32_t>{-7, -2, 5, 9}));
}

TEST(RecordWriter, WindowOffsetsAccumulateInTheOutput) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    mf_set_window_org(rec.output(), 100, 200);
    // WMF has a record for the offset itself, y first: -7, 5. The EMF output writes the window
    // origin again with the sum, 100 + 5 = 105 and 200 - 7 = 193, so it depends on the origin kept
    // in the output, which is updated in both formats.
    mf_offset_window_org(rec.output(), 5, -7);
    const auto file = rec.records();
    ASSERT_EQ(file.records.size(), 2u);
    if (format == Format::kWmf) {
      EXPECT_EQ(file.records[1].type, 0x020Fu);
      EXPECT_EQ(words(file.records[1]), (std::vector<std::int16_t>{-7, 5}));
    } else {
      EXPECT_EQ(file.records[1].type, 10u);
      EXPECT_EQ(longs(file.records[1]), (std::vector<std::int32_t>{105, 193}));
    }
    EXPECT_EQ(rec.out->origin_x, 105);
    EXPECT_EQ(rec.out->origin_y, 193);
  }
}

TEST(RecordWriter, RestoreLevelZeroMeansTheLastSaved) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    Recording rec(format);
    mf_save_dc(rec.output());
    // Level 0 is written as -1, which in both formats means the most recent save. The save before
    // it is needed for the pair to balance in the finished file.
    mf_restore_dc(rec.output(), 0);
    const auto file = must_read(rec.finish());
    const MetaRecord& r = file.only(format == Format::kWmf ? 0x0127 : 34);
    EXPECT_EQ(format == Format::kWmf ? r.i16(0) : r.i32(0), -1);
  }
}

}  // namespace
}  // namespace metaink::driver

namespace metaink::driver {
namespace {

TEST(RecordWriter, AnEmfOfMoreThan65535RecordsCountsThemAll) {
  Recording rec(metaink::testing::Format::kEmf);
  // 70000 records pass what a 16-bit counter can hold. The modes alternate between 1 and 2, so no
  // record repeats the one before it.
  for (int i = 0; i < 70000; ++i) mf_set_bkmode(rec.output(), 1 + i % 2);
  const auto file = metaink::testing::must_read(rec.finish());
  // The 70000 written here, plus the head and the end record, which EMF counts as records too.
  EXPECT_EQ(file.emf.records, 70002u);
  EXPECT_EQ(file.count(18), 70000u);
}

}  // namespace
}  // namespace metaink::driver
