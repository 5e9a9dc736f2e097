// Segments through the layer: recorded for a driver without segments and replayed under the
// copy's transformation, or passed on to a driver that keeps its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "emulation/records.h"
#include "emulation/watched_layer.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Records segments through the layer and checks what reaches the driver when they are copied. With
// a driver that has no segments, the elements between begin and end are stored, and a copy replays
// them under its matrix and translation; with one that has them, the elements pass through. The
// helpers below build the shapes, and the tests compare encoded polygons, cells or EMF records. A
// body or metafile has to be open before a segment is begun. The later tests cover replacement,
// cycles, retained segments and the limits on nested copies.
constexpr std::size_t kNoRetainedSegments = 48;
constexpr std::uint32_t kEmrPolyline16 = 87;

// The ring starts at (x, y), so the first two doubles of a recorded polygon are the corner given
// here. The tests read it that way.
void square(BindingContext* ctx, double x, double y, double side) {
  const CgiPoint ring[4] = {real_point(x, y), real_point(x + side, y),
                            real_point(x + side, y + side), real_point(x, y + side)};
  CPolygon(ctx, 4, ring);
}

constexpr std::int32_t kCellDimensions[2] = {3, 2};
// Each row of 3 cells is filled up to 4 bytes, so 6 cells take 8 bytes.
constexpr std::uint8_t kCells[8] = {1, 2, 3, 0, 4, 5, 6, 0};

// An image of 3 x 2 cells passed by reference, freed before the call returns to the caller.
void image(BindingContext* ctx, const double corners[6]) {
  const CgiPoint c[3] = {real_point(corners[0], corners[1]), real_point(corners[2], corners[3]),
                         real_point(corners[4], corners[5])};
  auto cells = std::make_unique<std::uint8_t[]>(sizeof kCells);
  std::memcpy(cells.get(), kCells, sizeof kCells);
  CCellArray(ctx, c, kCellDimensions, -8, 0, cells.get());
  // Overwritten before it is freed, so a recording that kept the caller's pointer in place of the
  // cells would not replay the right values.
  std::memset(cells.get(), 0xEE, sizeof kCells);
}

// Passes a matrix without cross terms, so a point goes to x' = a * x + tx and y' = d * y + ty. The
// last argument is handed on as it is.
void copy(BindingContext* ctx, std::uint32_t id, double a, double d, double tx, double ty,
          std::uint16_t apply) {
  const CgiValue m[4] = {cgi_f64(a), cgi_f64(0), cgi_f64(0), cgi_f64(d)};
  const CgiValue t[2] = {cgi_f64(tx), cgi_f64(ty)};
  CCopySeg(ctx, id, m, t, apply);
}

// The corners are the same for each segment and do not limit what is recorded; other tests draw
// far outside them.
void begin_segment(BindingContext* ctx, std::int32_t id) {
  const CgiPoint corners[2] = {real_point(0, 0), real_point(100, 100)};
  CBeginSeg(ctx, id, corners, "s");
}

TEST(LayerSegments, ACopyUnderAMatrixAndFromInsideAnotherEqualsDirectDrawing) {
  constexpr double kImage[6] = {0, 0, 30, 20, 30, 0};
  constexpr double kMapped[6] = {10, 5, 70, 45, 70, 5};  // x' = 2x + 10, y' = 2y + 5
  // Declared outside the block so that the bytes outlive the direct layer, which ends before the
  // emulated one attaches.
  std::vector<std::uint8_t> direct_polygon, direct_image;
  {
    WatchedLayer direct;
    open_body(direct.ctx);
    // The square worked out by hand: corner (40, 40) goes to (90, 85) and the side from 10 to 20.
    square(direct.ctx, 10 + 2 * 40, 5 + 2 * 40, 2 * 10);
    image(direct.ctx, kMapped);
    direct_polygon = direct.sent(el::kPolygon).at(0);
    direct_image = direct.sent(el::kCellArray).at(0);
  }

  WatchedLayer emulated(without_segments);
  open_body(emulated.ctx);
  begin_segment(emulated.ctx, 1);
  square(emulated.ctx, 40, 40, 10);
  image(emulated.ctx, kImage);
  CEndSeg(emulated.ctx);
  begin_segment(emulated.ctx, 2);
  // While segment 2 is open, the copy is recorded and not carried out.
  copy(emulated.ctx, 1, 2, 2, 10, 5, 1);
  CEndSeg(emulated.ctx);
  EXPECT_TRUE(emulated.sent(el::kPolygon).empty());  // recording draws nothing

  copy(emulated.ctx, 1, 2, 2, 10, 5, 1);
  // An identity copy of segment 2 must still apply the matrix of the copy inside it, so both
  // polygons come out the same.
  copy(emulated.ctx, 2, 1, 1, 0, 0, 0);
  const auto polygons = emulated.sent(el::kPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  // Encoded bytes are compared, which covers the number of points as well as each coordinate.
  EXPECT_EQ(polygons[0], direct_polygon);
  EXPECT_EQ(polygons[1], polygons[0]);

  const auto images = emulated.sent(el::kCellArray);
  ASSERT_EQ(images.size(), 2u);
  for (const auto& sent : images) {
    // The corners, sizes and precision agree; the cell pointer is the layer's own copy.
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 86, direct_image.begin()));
  }
  // The cells are checked by value, because the pointers in the two records cannot agree.
  ASSERT_EQ(cells_seen().size(), 2u);
  const std::vector<std::uint8_t> wanted(kCells, kCells + sizeof kCells);
  for (const auto& cells : cells_seen()) EXPECT_EQ(cells, wanted);
}

TEST(LayerSegments, TheThreeDimensionalCopyMapsTheSegmentByItsMatrix) {
  WatchedLayer l(without_segments);
  open_body(l.ctx);
  begin_segment(l.ctx, 1);
  square(l.ctx, 10, 0, 10);
  CEndSeg(l.ctx);
  // x' = 3x + 5, y' = 3y - 1
  const double m[16] = {3, 0, 0, 5, 0, 3, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
  CgiValue values[16];
  for (int i = 0; i < 16; ++i) values[i] = cgi_f64(m[i]);
  C_CopySeg3D(l.ctx, 1, values);
  const auto polygons = l.sent(el::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  double first[2];
  std::memcpy(first, polygons[0].data(), sizeof first);
  EXPECT_EQ(first[0], 35);
  EXPECT_EQ(first[1], -1);
  // The copy's map ends with it.
  square(l.ctx, 10, 0, 10);
  std::memcpy(first, l.sent(el::kPolygon).at(1).data(), sizeof first);
  EXPECT_EQ(first[0], 10);
}

TEST(LayerSegments, ASegmentAtMetafileLevelStartsBodySpoolingForAnIndexOnlyDriver) {
  LayerOnRecorder l([](RecordingDriver& d) {
    without_segments(d);
    d.capabilities[38] = 0;
  });
  C_OpenDevice(l.ctx, "m");
  begin_segment(l.ctx, 1);
  // Spooling begins with the segment itself, before any element is recorded.
  EXPECT_EQ(l.emu().core.spool_mode, 1u);
  square(l.ctx, 0, 0, 10);
  CEndSeg(l.ctx);
  // The segment was replayed into its store when it ended.
  EXPECT_EQ(l.emu().core.spool_mode, 0u);
  EXPECT_EQ(l.emu().core.mode, 2u);
  ASSERT_EQ(l.emu().core.metafile_segments.size(), 1u);
  // The square is the one item, so the replay into the store neither lost it nor added anything.
  EXPECT_EQ(l.emu().core.metafile_segments[0]->store.items, 1u);
  C_CloseDevice(l.ctx);
}

TEST(LayerSegments, ASegmentThatCopiesItselfDrawsOnceAndEnds) {
  WatchedLayer l(without_segments);
  open_body(l.ctx);
  begin_segment(l.ctx, 1);
  square(l.ctx, 0, 0, 10);
  // The segment is still open when it names itself, so the cycle exists only once it is replayed.
  copy(l.ctx, 1, 1, 1, 0, 0, 0);
  begin_segment(l.ctx, 2);  // not a nested segment: BEGIN SEGMENT needs an open picture
  CEndSeg(l.ctx);
  // Two segments that copy each other.
  begin_segment(l.ctx, 3);
  square(l.ctx, 20, 0, 10);
  // Segment 4 does not exist yet at this point; it is recorded afterwards and copies 3 in turn.
  copy(l.ctx, 4, 1, 1, 0, 0, 0);
  CEndSeg(l.ctx);
  begin_segment(l.ctx, 4);
  copy(l.ctx, 3, 1, 1, 0, 0, 0);
  CEndSeg(l.ctx);

  copy(l.ctx, 1, 1, 1, 0, 0, 1);
  // The square is drawn once and the inner copy of the same segment is dropped.
  EXPECT_EQ(l.sent(el::kPolygon).size(), 1u);
  copy(l.ctx, 3, 1, 1, 0, 0, 0);
  // One more polygon: 3 draws its square and calls 4, whose copy of 3 ends the round.
  EXPECT_EQ(l.sent(el::kPolygon).size(), 2u);
}

TEST(LayerSegments, ARecordingReplacesTheSegmentOfItsIdAndUnknownIdsDrawNothing) {
  WatchedLayer l(without_segments);
  open_body(l.ctx);
  for (double x : {0.0, 50.0}) {
    begin_segment(l.ctx, 7);
    square(l.ctx, x, 0, 10);
    CEndSeg(l.ctx);
  }
  // Two recordings were made under id 7, at 0 and then at 50. One polygon at 50 shows that the
  // second replaced the first and was not added to it.
  copy(l.ctx, 7, 1, 1, 0, 0, 0);
  copy(l.ctx, 8, 1, 1, 0, 0, 0);
  const auto polygons = l.sent(el::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  double x = 0;
  std::memcpy(&x, polygons[0].data(), sizeof x);  // the first point
  EXPECT_EQ(x, 50.0);
}

// Recording a segment again costs the same however many segments there are, and each copy
// draws the last recording of its id.
TEST(LayerSegments, RecordingManySegmentsAgainTakesTimeInProportion) {
  WatchedLayer l(without_segments);
  open_body(l.ctx);
  // Large enough for a search through the list to show: going through half of 20000 entries for
  // each of 20000 ids would be 200 million steps in a pass.
  constexpr int kSegments = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (double shift : {0.0, 0.5}) {
    for (int i = 0; i < kSegments; ++i) {
      // The second pass records the ids in reverse, so the segment to replace is not found simply
      // by following the order of the first pass.
      const int id = shift == 0 ? i : kSegments - 1 - i;
      begin_segment(l.ctx, id);
      square(l.ctx, id + shift, 0, 1);
      CEndSeg(l.ctx);
    }
  }
  // Taken before the copies below, so the limit covers recording alone. The steady clock is not
  // affected when the system time is set.
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0);
  for (const int id : {0, 1, kSegments / 2, kSegments - 1}) {
    copy(l.ctx, static_cast<std::uint32_t>(id), 1, 1, 0, 0, 0);
    double x = 0;
    std::memcpy(&x, l.sent(el::kPolygon).back().data(), sizeof x);
    // The half comes from the second pass: id 1 was recorded at 1 and then at 1.5, and the copy
    // must show 1.5.
    EXPECT_EQ(x, id + 0.5) << id;
  }
  EXPECT_EQ(l.sent(el::kPolygon).size(), 4u);
}

TEST(LayerSegments, ADriverWithSegmentsGetsThemAsTheyCame) {
  WatchedLayer l;
  open_body(l.ctx);
  // Drops what opening the body sent, so that the list below starts with the segment.
  l.driver->clear();
  begin_segment(l.ctx, 5);
  square(l.ctx, 0, 0, 10);
  CEndSeg(l.ctx);
  copy(l.ctx, 5, 2, 2, 1, 1, 1);
  EXPECT_EQ(l.codes(), (std::vector<el::Code>{el::kBeginSegment, el::kPolygon, el::kEndSegment,
                                              el::kCopySegment}));
  const auto copied = l.sent(el::kCopySegment).at(0);
  double a = 0;
  // The matrix begins at byte 8, after the id. Its first entry is still 2, so the driver gets the
  // matrix itself and not transformed points.
  std::memcpy(&a, copied.data() + 8, sizeof a);
  EXPECT_EQ(a, 2.0);
}

TEST(LayerSegments, TheRecordingStateDropsFlagsAndAStrayEndClosesNothing) {
  LayerOnRecorder l(without_segments);
  open_body(l.ctx);
  // Noted first, because a stray END SEGMENT must leave the colour table level alone as well as
  // the mode.
  const std::int32_t level = l.emu().core.colour_tables.level;
  CEndSeg(l.ctx);
  EXPECT_EQ(l.emu().core.mode, 8u);
  EXPECT_EQ(l.emu().core.colour_tables.level, level);
  CBeginFigure(l.ctx);
  begin_segment(l.ctx, 1);
  // The whole word is compared: the flags of the body and the open figure must be gone while
  // recording, not merely joined by a new one.
  EXPECT_EQ(l.emu().core.mode, 0x1000u);
  EXPECT_EQ(l.emu().core.colour_tables.level, level + 1);
  CEndSeg(l.ctx);
  // The end goes back to the plain body word 8, without the figure that was open when the segment
  // began.
  EXPECT_EQ(l.emu().core.mode, 8u);
  EXPECT_EQ(l.emu().core.colour_tables.level, level);
}

TEST(LayerSegments, ARetainedSegmentIsRedrawnAtTheNextBodyOnly) {
  LayerOnRecorder l([](RecordingDriver& d) {
    without_segments(d);
    d.capabilities[kNoRetainedSegments] = 0;
  });
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  // Recorded before any picture, so it belongs to the metafile and is there for both pictures.
  begin_segment(l.ctx, 9);
  square(l.ctx, 0, 0, 10);
  CEndSeg(l.ctx);
  for (int picture = 0; picture < 2; ++picture) {
    C_BeginPic(l.ctx, "p");
    // Only the first picture names segment 9. The second must draw nothing, so the request may not
    // carry over.
    if (picture == 0) C_SetBackgStyle(l.ctx, 9);
    // The record is emptied just before the body opens, so a polygon found afterwards was sent by
    // C_BeginPicBody.
    l.forget();
    C_BeginPicBody(l.ctx);
    EXPECT_EQ(all_sent(l, el::kPolygon).size(), picture == 0 ? 1u : 0u) << picture;
    C_EndPic(l.ctx);
  }
  C_CloseDevice(l.ctx);
}

TEST(LayerSegments, RetainedSegmentsAreRedrawnOnlyForADriverOfDirectColour) {
  constexpr struct {
    std::uint32_t selection;
    std::size_t copies;
  } kCases[] = {{1, 1}, {3, 1}, {2, 0}, {0xFFFFFFFF, 0}};
  // Selections 1 and 3 give one redrawn polygon; 2 and the all-ones answer give none, although
  // each case records and names the segment alike.
  for (const auto& c : kCases) {
    LayerOnRecorder l([&](RecordingDriver& d) {
      without_segments(d);
      d.capabilities[kNoRetainedSegments] = 0;
      d.capabilities[38] = c.selection;
    });
    C_OpenDevice(l.ctx, "m");
    CSetVDCType(l.ctx, 1);
    begin_segment(l.ctx, 9);
    square(l.ctx, 0, 0, 10);
    CEndSeg(l.ctx);
    C_BeginPic(l.ctx, "p");
    C_SetBackgStyle(l.ctx, 9);
    l.forget();
    C_BeginPicBody(l.ctx);
    EXPECT_EQ(all_sent(l, el::kPolygon).size(), c.copies) << c.selection;
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
  }
}

// Segments that copy segments nest on the stack, and each link of a chain that copies the one
// before twice doubles the work: a chain too deep for the stack, or one whose copies would
// outgrow any picture, ends with what fits, with the library's own driver too.
TEST(LayerSegments, CopiesNestedTooDeepOrTooOftenEndWithWhatFits) {
  const struct {
    int links;
    int copies_per_link;
    std::size_t most_lines;  // 0: the chain is drawn whole, one line per path
  } kCases[] = {{20, 1, 0}, {8, 2, 0}, {5000, 1, 1}, {60, 2, 1u << 21}};
  for (const auto& c : kCases) {
    LayerImport l(kEmf);
    open_body(l.ctx);
    const CgiPoint corners[2] = {real_point(0, 0), real_point(100, 100)};
    CBeginSeg(l.ctx, 1, corners, "s");
    const CgiPoint stroke[2] = {real_point(10, 10), real_point(90, 90)};
    CLine(l.ctx, 2, stroke);
    CEndSeg(l.ctx);
    for (int k = 2; k <= c.links; ++k) {
      CBeginSeg(l.ctx, k, corners, "s");
      // Each link copies the one before it, so the copy of the last link reaches the single line
      // in segment 1 through the whole chain.
      for (int i = 0; i < c.copies_per_link; ++i) copy(l.ctx, k - 1, 1, 1, 0, 0, 0);
      CEndSeg(l.ctx);
    }
    copy(l.ctx, static_cast<std::uint32_t>(c.links), 1, 1, 0, 0, 0);
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    const testing::Metafile file = l.file();
    std::size_t lines = 0;
    for (const auto& r : file.records) lines += r.type == kEmrPolyline16 ? 1 : 0;
    if (c.most_lines == 0) {
      std::size_t paths = 1;
      // Starts at the second link, as the first holds the line itself and copies nothing.
      for (int k = 1; k < c.links; ++k) paths *= static_cast<std::size_t>(c.copies_per_link);
      EXPECT_EQ(lines, paths) << c.links << " links of " << c.copies_per_link;
    } else {
      // An upper limit is enough here, since the point at which a chain is cut off is not fixed by
      // the test.
      EXPECT_LE(lines, c.most_lines) << c.links << " links of " << c.copies_per_link;
    }
  }
}

}  // namespace
}  // namespace metaink::test
