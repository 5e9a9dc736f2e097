// Segments that reach the driver directly, and the replay of COPY SEGMENT.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "driver/import.h"
#include "driver/state.h"
#include "element/codes.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::must_read;

constexpr std::uint32_t kEmfPolyline16 = 87;

std::uint32_t state_word() { return driver::open_driver()->state.state_word; }

// A picture body of 1000 x 1000 VDC; indexes, segment identifiers among them, of `index_bits`.
void open_body(Import& im, std::uint16_t index_bits = 16) {
  C_OpenDevice(im.ctx, "seg");
  if (index_bits != 16) CSetIndPrec(im.ctx, index_bits);
  C_BeginPic(im.ctx, "seg");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
}

TEST(Segments, ALineInASegmentBeforeThePictureGoesThroughTheIdentity) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "seg");
  const CgiPoint box[2] = {point(0, 0), point(1, 1)};
  CBeginSeg(im.ctx, 1, box, "early");
  const CgiPoint line[2] = {point(10, 20), point(30, 40)};
  EXPECT_EQ(CLine(im.ctx, 2, line), 0);
  CEndSeg(im.ctx);
  C_CloseDevice(im.ctx);
  const auto file = must_read(im.result());
  EXPECT_EQ(metaink::testing::points_of(file.only(kEmfPolyline16), Format::kEmf),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 20}, {30, 40}}));
}

TEST(Segments, BeginAndEndNestInTheStateTheyWereBegunIn) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "seg");
  const CgiPoint box[2] = {point(0, 0), point(1, 1)};
  EXPECT_EQ(CBeginSeg(im.ctx, 1, box, "outside"), 0);
  EXPECT_EQ(state_word(), driver::kStateSegmentInMetafile);
  CEndSeg(im.ctx);
  EXPECT_EQ(state_word(), driver::kStateMetafile);
  C_BeginPic(im.ctx, "seg");
  C_BeginPicBody(im.ctx);
  CBeginSeg(im.ctx, 2, box, "inside");
  EXPECT_EQ(state_word(), driver::kStateSegmentInBody);
  // A segment already open takes no second one.
  CBeginSeg(im.ctx, 3, box, "nested");
  EXPECT_EQ(driver::open_driver()->state.segments.inside.segments.items.size(), 1u);
  CEndSeg(im.ctx);
  EXPECT_EQ(state_word(), driver::kStatePictureBody);
  // Copies of the empty segments and of one never begun draw nothing and leave the
  // transformation as it was.
  const driver::PointTransform before = driver::open_driver()->state.transform.current;
  const CgiValue matrix[4] = {cgi_f64(2), cgi_f64(0), cgi_f64(0), cgi_f64(2)};
  const CgiValue shift[2] = {cgi_i16(10), cgi_i16(10)};
  for (std::uint32_t id : {1u, 2u, 99u}) EXPECT_EQ(CCopySeg(im.ctx, id, matrix, shift, 1), 0);
  const driver::PointTransform after = driver::open_driver()->state.transform.current;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(driver::open_driver()->state.transform.depth, 0u);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

// A stored POLYLINE from (100, 100) to (200, 100), as a segment would keep it.
std::vector<std::uint8_t> stored_polyline() {
  std::vector<std::uint8_t> record(element::kHeader32 + 2 * element::kPoint32, 0);
  ElementHeader32 header{};
  header.code = element::kPolyline;
  header.length = 2 * element::kPoint32;
  std::memcpy(record.data(), &header, sizeof header);
  const double xy[4] = {100, 100, 200, 100};
  for (int i = 0; i < 2; ++i)
    std::memcpy(record.data() + element::kHeader32 + i * element::kPoint32, xy + 2 * i, 16);
  return record;
}

// A stored COPY SEGMENT of `id` under the identity, without its transformation applied.
std::vector<std::uint8_t> stored_copy(std::uint32_t id) {
  constexpr std::size_t kParameters = 58;  // i32 id, 4 reals and 2 VDC values from 8, u16 flag
  std::vector<std::uint8_t> record(element::kHeader32 + kParameters, 0);
  ElementHeader32 header{};
  header.code = element::kCopySegment;
  header.length = kParameters;
  std::memcpy(record.data(), &header, sizeof header);
  std::memcpy(record.data() + element::kHeader32, &id, 4);
  const double identity[4] = {1, 0, 0, 1};
  std::memcpy(record.data() + element::kHeader32 + 8, identity, sizeof identity);
  return record;
}

// A segment that copies a segment draws that one's elements in its place; one that copies
// itself, at any depth, draws its own elements once for each copy asked from outside.
TEST(Segments, ACopyWithinACopyDrawsTheInnerSegmentAndACycleEnds) {
  struct Case {
    std::vector<std::vector<std::uint32_t>> copies;  // the copies each segment holds, 1 and 2
    std::size_t lines;                               // drawn by one copy of segment 1
  };
  const Case cases[] = {
      {{{2}, {}}, 2},   // 1 copies 2, then draws its line: two lines
      {{{1}, {}}, 1},   // 1 copies itself
      {{{2}, {1}}, 2},  // 1 copies 2, which copies 1 again
  };
  for (const Case& c : cases) {
    Import im(kEmf);
    open_body(im);
    const CgiPoint box[2] = {point(0, 0), point(1, 1)};
    for (std::uint32_t id : {1u, 2u}) {
      CBeginSeg(im.ctx, static_cast<std::int32_t>(id), box, "s");
      CEndSeg(im.ctx);
      auto& elements = driver::open_driver()->state.segments.inside.segments.items[id - 1].elements;
      for (std::uint32_t copied : c.copies[id - 1]) elements.push_back(stored_copy(copied));
      elements.push_back(stored_polyline());
    }
    const CgiValue matrix[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
    const CgiValue shift[2] = {cgi_i16(0), cgi_i16(0)};
    EXPECT_EQ(CCopySeg(im.ctx, 1, matrix, shift, 0), 0);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    EXPECT_EQ(must_read(im.result()).count(kEmfPolyline16), c.lines);
  }
}

TEST(Segments, CopiesReplayTheStoredElementsUnderTheCopyTransformation) {
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> lines;
  for (std::uint16_t apply : {0, 1}) {
    Import im(kEmf);
    open_body(im);
    const CgiPoint box[2] = {point(0, 0), point(1, 1)};
    CBeginSeg(im.ctx, 5, box, "kept");
    CEndSeg(im.ctx);
    driver::open_driver()->state.segments.inside.segments.items[0].elements.push_back(
        stored_polyline());
    // Doubled about the origin and moved right by 300.
    const CgiValue matrix[4] = {cgi_f64(2), cgi_f64(0), cgi_f64(0), cgi_f64(2)};
    const CgiValue shift[2] = {cgi_i16(300), cgi_i16(0)};
    CCopySeg(im.ctx, 5, matrix, shift, apply);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const auto file = must_read(im.result());
    lines.push_back(metaink::testing::points_of(file.only(kEmfPolyline16), Format::kEmf));
  }
  ASSERT_EQ(lines[0].size(), 2u);
  ASSERT_EQ(lines[1].size(), 2u);
  // Without the flag the line stands where it was stored; with it, its length doubles and its
  // start moves from x = 100 to 2 x 100 + 300 in VDC.
  const double scale = (lines[0][1].first - lines[0][0].first) / 100.0;
  EXPECT_NEAR(lines[1][1].first - lines[1][0].first, 2 * (lines[0][1].first - lines[0][0].first),
              1);
  EXPECT_NEAR(lines[1][0].first - lines[0][0].first, 400 * scale, 1);
}

// A filter may begin segments by the thousand and copy them as often: each copy finds its
// segment at the same cost however many there are; an identifier begun twice copies the first.
TEST(Segments, ManySegmentsAreFoundWithoutSearchingThemAll) {
  Import im(kEmf);
  open_body(im, 32);
  constexpr int kSegments = 150000;
  const CgiPoint box[2] = {point(0, 0), point(1, 1)};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSegments; ++i) {
    CBeginSeg(im.ctx, i, box, "s");
    CEndSeg(im.ctx);
  }
  CBeginSeg(im.ctx, kSegments - 1, box, "twice");
  CEndSeg(im.ctx);
  auto& segments = driver::open_driver()->state.segments.inside.segments.items;
  ASSERT_EQ(segments.size(), kSegments + 1u);
  segments[kSegments - 1].elements.push_back(stored_polyline());
  const CgiValue matrix[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  const CgiValue shift[2] = {cgi_i16(0), cgi_i16(0)};
  for (int i = 0; i < kSegments; ++i)
    CCopySeg(im.ctx, static_cast<std::uint32_t>(kSegments - 1), matrix, shift, 1);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 5.0);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  EXPECT_EQ(must_read(im.result()).count(kEmfPolyline16), static_cast<std::size_t>(kSegments));
}

}  // namespace
}  // namespace metaink::test
