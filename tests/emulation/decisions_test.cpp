// The capability test, the decisions built on it, and the record-or-process check, on a state
// of their own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = metaink::element;

// Calls the layer's decision and recording functions directly on an EmulationState, with no layer
// attached and no driver behind it. The Decisions fixture wires that state to arrays the test
// owns, so a test clears one capability entry or flag, sets the mode, and reads how the answer
// changes. The recording tests build records by hand with record() and put(), then look at the
// segment store or record list they should land in. There a return of 1 leaves the element for the
// caller to process, and 0 means the layer has dealt with it, by storing or by dropping it.
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// Starts as a driver that has everything, in a picture body, so a test names just what is lacking.
// The state holds bare pointers into table and flags, so the object must stay where it was built:
// after a move the state would still point at the old arrays.
struct Decisions {
  std::unique_ptr<EmulationState> emu = std::make_unique<EmulationState>();
  std::array<std::uint32_t, DRIVER_CAPABILITY_COUNT> table{};
  std::array<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT> flags{};

  Decisions() {
    table.fill(kAll);
    flags.fill(1);
    emu->core.capabilities = table.data();
    emu->core.capability_flags = flags.data();
    emu->core.mode = kModePictureBody;
  }

  // A segment recorded by the layer (no segments in the driver) in mode `mode`, at metafile
  // level for kModeSegmentInMetafile, else inside the picture.
  Segment& record_segment(std::uint32_t mode) {
    // Entry 35 at 0 is what makes the layer record. A test that sets it back to kAll gets its
    // elements passed on, although the mode still says a segment is open.
    table[35] = 0;
    Segment& s = *segments.emplace_back(std::make_unique<Segment>());
    (mode == kModeSegmentInMetafile ? emu->core.metafile_store : emu->core.picture_store) = &s;
    emu->core.mode = mode;
    return s;
  }
  // Each segment has its own allocation, so the reference record_segment() returns and the pointer
  // in the state stay valid when a second segment makes this vector grow.
  std::vector<std::unique_ptr<Segment>> segments;
};

// A 32-bit record: header {code, length, handle, reserved} and the parameters.
std::vector<std::uint8_t> record(el::Code code, std::vector<std::uint8_t> params) {
  // The length word counts the parameter bytes without the header. Handle and reserved stay zero
  // from the fill.
  std::vector<std::uint8_t> r(el::kHeader32 + params.size(), 0);
  const std::uint32_t c = code, n = static_cast<std::uint32_t>(params.size());
  std::memcpy(r.data(), &c, 4);
  std::memcpy(r.data() + 4, &n, 4);
  std::copy(params.begin(), params.end(), r.begin() + el::kHeader32);
  return r;
}

// Offsets count from the start of the record, header included. Writing past the end grows the
// record with zeros but leaves the length word as record() wrote it. The copy goes through memcpy
// because offsets such as 110 are not aligned for a 64-bit value.
template <typename T>
void put(std::vector<std::uint8_t>& r, std::size_t at, T value) {
  if (r.size() < at + sizeof value) r.resize(at + sizeof value);
  std::memcpy(r.data() + at, &value, sizeof value);
}

// An entry of 0 is missing in kModeClosed too, so zero is not taken as covering an empty mode.
// 0x0C covers a picture and its body, but adding the figure bit asks for a bit it lacks, and then
// the whole capability is missing.
TEST(LayerDecisions, AnEntryMustCoverEveryBitOfTheModeWord) {
  const struct {
    std::uint32_t entry, mode;
    bool missing;
  } cases[] = {
      {kAll, kModeMetafile, false},    {kAll, kModePictureBody | kModeFigure, false},
      {0, kModeClosed, true},          {0, kModePictureBody, true},
      {0x0C, kModeMetafile, true},     {0x0C, kModePicture, false},
      {0x0C, kModePictureBody, false}, {0x0C, kModePictureBody | kModeFigure, true},
  };
  for (const auto& c : cases) {
    Decisions d;
    d.table[9] = c.entry;
    d.emu->core.mode = c.mode;
    EXPECT_EQ(emu_capability_missing(*d.emu, 9), c.missing) << c.entry << " " << c.mode;
  }
  // With the whole table at 0, indexes 101 and 5000 still come back as present, so a zero entry
  // does not decide the answer there.
  Decisions d;
  d.table.fill(0);
  EXPECT_FALSE(emu_capability_missing(*d.emu, 101));
  EXPECT_FALSE(emu_capability_missing(*d.emu, 5000));
}

// The capability table is full throughout, so the state's flags alone decide. An active warp
// spares text (4), while capturing a path takes text as well.
TEST(LayerDecisions, AWarpEmulatesTheLayersOwnOutputButNotText) {
  Decisions d;
  d.emu->core.warp_active = true;
  EXPECT_FALSE(emu_must_emulate(*d.emu, 4));
  EXPECT_TRUE(emu_must_emulate(*d.emu, -1));
  EXPECT_TRUE(emu_must_emulate(*d.emu, 9));
  d.emu->core.warp_active = false;
  EXPECT_FALSE(emu_must_emulate(*d.emu, -1));
  d.emu->core.path_capture = true;
  EXPECT_TRUE(emu_must_emulate(*d.emu, 4));
}

// Fill style 6 is looked up in entry 58 and style 5 in entry 56. Text is exempt, and so is an arc
// until the figure bit is set. Style 5 has a second condition: with entry 45 also at 0 the answer
// turns back to false.
TEST(LayerDecisions, FillStylesThatTheDriverLacksAreEmulatedExceptForExemptElements) {
  Decisions d;
  d.emu->core.fill_style = 6;
  d.table[58] = 0;
  EXPECT_TRUE(emu_fill_needs_emulation(*d.emu, 9));
  EXPECT_FALSE(emu_fill_needs_emulation(*d.emu, 4));   // text
  EXPECT_FALSE(emu_fill_needs_emulation(*d.emu, 16));  // an arc outside a figure
  d.emu->core.mode |= kModeFigure;
  EXPECT_TRUE(emu_fill_needs_emulation(*d.emu, 16));
  // A geometric pattern is never emulated here while protection regions are.
  Decisions p;
  p.emu->core.fill_style = 5;
  p.table[56] = 0;
  EXPECT_TRUE(emu_fill_needs_emulation(*p.emu, 9));
  p.table[45] = 0;
  EXPECT_FALSE(emu_fill_needs_emulation(*p.emu, 9));
}

// The origin of a definition picks the source of the answer: origin 1 reads the flag at the
// hatch's index, origin 2 reads capability entry 55. That is why hatch 9 changes its answer when
// entry 55 is cleared, and hatch 3 already needs emulation through flag 3.
TEST(LayerDecisions, HatchesFollowTheirDefinitionOrTheFlags) {
  Decisions d;
  d.emu->core.hatch_defs = {
      {.index = 3, .origin = 1}, {.index = 9, .origin = 2}, {.index = 200, .origin = 1}};
  // The map from hatch index to position has to match the list, since the two are filled
  // separately here.
  for (std::size_t i = 0; i < d.emu->core.hatch_defs.size(); ++i)
    d.emu->core.hatch_def_at[d.emu->core.hatch_defs[i].index] = i;
  d.flags[3] = 0;
  EXPECT_TRUE(emu_hatch_needs_emulation(*d.emu, 3));
  EXPECT_FALSE(emu_hatch_needs_emulation(*d.emu, 9));
  d.table[55] = 0;
  EXPECT_TRUE(emu_hatch_needs_emulation(*d.emu, 9));
  // Beyond the 50 flags a default counts as unsupported.
  EXPECT_TRUE(emu_hatch_needs_emulation(*d.emu, 200));
  // Without a definition only the flagged negative ranges are asked.
  d.flags[10 + 18] = 0;
  // Hatch -18 reads flag 28, which is 10 + 18. Flag 15 is cleared for -5 in the same way, yet -5
  // lies outside the flagged ranges and the flag has no effect.
  EXPECT_TRUE(emu_hatch_needs_emulation(*d.emu, -18));
  d.flags[10 + 5] = 0;
  EXPECT_FALSE(emu_hatch_needs_emulation(*d.emu, -5));
  // Entry 45 at 0 overrides the rest: flag 3 is still cleared, but hatch 3 no longer asks for
  // emulation.
  d.table[45] = 0;
  EXPECT_FALSE(emu_hatch_needs_emulation(*d.emu, 3));
}

// A positive type t is bit t and a negative one is bit 32 + t, so 0xE000003E holds 1 to 5 and -1
// to -3 (bits 31 to 29). Type -4 is bit 28, the bit that 28 would name as well.
TEST(LayerDecisions, LineTypesAreBitsOfEntry75) {
  Decisions d;
  d.table[75] = 0xE000003Eu;
  for (int t : {1, 2, 3, 4, 5, -1, -2, -3}) EXPECT_FALSE(emu_line_type_missing(*d.emu, t)) << t;
  for (int t : {0, 6, 28, -4}) EXPECT_TRUE(emu_line_type_missing(*d.emu, t)) << t;
  d.table[75] = 1u << 28;
  EXPECT_FALSE(emu_line_type_missing(*d.emu, -4));
}

// The count is entry 0 times the length over the extent's diagonal, held between 2 and 32767. A
// length of 0.01 gives 0.4 and is raised to 2. A zero diagonal, an infinite length and a NaN also
// end at 2, whereas a huge finite length such as 1e12 ends at the upper limit.
TEST(LayerDecisions, CurveSegmentsScaleWithTheResolutionAlongTheDiagonal) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double extent[4];
    double length;
    std::int32_t segments;
  } cases[] = {
      {{0, 0, 3, 4}, 10, 400},  // 200 / 5 * 10
      {{0, 0, 3, 4}, 0.01, 2},         {{0, 0, 0, 0}, 1000, 2},     {{0, 0, 3, 4}, inf, 2},
      {{0, 0, 3, 4}, std::nan(""), 2}, {{0, 0, 3, 4}, 1e12, 32767},
  };
  for (const auto& c : cases) {
    Decisions d;
    d.table[0] = 200;
    std::memcpy(d.emu->descriptors.vdc_extent, c.extent, sizeof c.extent);
    EXPECT_EQ(emu_curve_segments(*d.emu, c.length), c.segments) << c.length;
  }
}

TEST(LayerDecisions, ColoursGoOutInTheOutputsForms) {
  Decisions d;
  BindingContext out{};
  out.precision.colour = 32;
  out.precision.integer = 16;
  out.extent_maximum = {255, 255, 255};
  d.emu->core.output = &out;
  ColourSpec rgb;
  const std::uint32_t model = 1;
  // 70000 - 65536 leaves 4464 in 16 bits.
  const std::int32_t tint = 70000;  // narrowed to the output's 16-bit integers
  std::memcpy(rgb.bytes.data(), &model, 4);
  std::memcpy(rgb.bytes.data() + 4, &tint, 4);
  // The three channels are single bytes from offset 24 on. With an output extent of 0 to 255 they
  // keep their numbers, even though the output's colours are 32 bits wide.
  rgb.bytes[24] = 10, rgb.bytes[25] = 20, rgb.bytes[26] = 255;
  const CgiColour c = emu_colr_to_output(*d.emu, rgb);
  EXPECT_EQ(c.first, 1u);
  EXPECT_EQ(c.second, static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(c.channel[0], 10u);
  EXPECT_EQ(c.channel[1], 20u);
  EXPECT_EQ(c.channel[2], 255u);
}

TEST(LayerRecording, NothingIsStoredDuringTheExtentPass) {
  Decisions d;
  const Segment& segment = d.record_segment(kModeSegmentInMetafile);
  const auto r = record(el::kPolyline, std::vector<std::uint8_t>(24));
  const EmuElement e{r, el::kPolyline};
  d.emu->core.spool_mode = kSpoolExtentPass;
  EXPECT_EQ(rec_record_or_process(*d.emu, e, kStoreMost), 1u);
  EXPECT_EQ(segment.store.items, 0u);
  d.emu->core.spool_mode = 0;
  EXPECT_EQ(rec_record_or_process(*d.emu, e, kStoreMost), 0u);
  EXPECT_EQ(segment.store.items, 1u);
  // The 48 bytes are the header and the 24 parameter bytes.
  EXPECT_EQ(segment.store.used, 48u);
  // BEGIN PICTURE's mask admits only segments begun in metafile state.
  d.record_segment(kModeSegmentInBody);
  EXPECT_EQ(rec_record_or_process(*d.emu, e, kStoreMetafileSegment), 1u);
  EXPECT_EQ(rec_record_or_process(*d.emu, e, kStoreMost), 0u);
  // A driver that keeps segments gets the element.
  d.table[35] = kAll;
  EXPECT_EQ(rec_record_or_process(*d.emu, e, kStoreMost), 1u);
}

// The record and its cells become two items, each padded to 8 bytes. For the first case the record
// is 118 bytes and takes 120, and 5 rows of 4 bytes take 24, so 144 are used. Cell array rows are
// padded to 4 bytes, pattern table rows end on a whole byte, and a pel array is one run.
TEST(LayerRecording, CellsPassedByReferenceAreCopiedBehindTheRecord) {
  const struct {
    el::Code code;
    std::size_t nx_at, ny_at, precision_at, pointer_at;
    std::int32_t nx, ny, precision;
    std::size_t row;  // bytes per stored row
  } cases[] = {
      {el::kCellArray, 96, 100, 104, 110, 3, 5, -8, 4},
      {el::kCellArray, 96, 100, 104, 110, 7, 2, -32768, 4},
      {el::kPatternTable, 28, 32, 36, 40, 10, 3, -32768, 2},
      {el::kPatternTable, 28, 32, 36, 40, 3, 2, -8, 3},
      {el::kPelArray, 48, 52, 76, 80, 5, 3, -8, 5},  // no row ends: 5 x 3 bytes
  };
  for (const auto& c : cases) {
    Decisions d;
    const Segment& segment = d.record_segment(kModeSegmentInBody);
    std::vector<std::uint8_t> cells(c.row * static_cast<std::size_t>(c.ny));
    // Counting from 1 leaves no zero among the cells, so a zero-filled area cannot pass for a
    // copy.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i + 1);
    auto r = record(c.code, {});
    put<std::int32_t>(r, c.nx_at, c.nx);
    put<std::int32_t>(r, c.ny_at, c.ny);
    put<std::int32_t>(r, c.precision_at, c.precision);
    put<std::uint64_t>(r, c.pointer_at, reinterpret_cast<std::uintptr_t>(cells.data()));
    const EmuElement e{r, c.code};
    ASSERT_EQ(rec_record_or_process(*d.emu, e, kStoreMost), 0u) << c.code;
    EXPECT_EQ(segment.store.items, 2u);
    const std::size_t first = (r.size() + 7) / 8 * 8;
    EXPECT_EQ(segment.store.used, first + (cells.size() + 7) / 8 * 8) << c.code;
    EXPECT_EQ(0, std::memcmp(segment.store.data.data() + first, cells.data(), cells.size()));
  }
}

TEST(LayerRecording, ACellArrayWithImpossibleSizesIsDroppedAndRaises300) {
  Decisions d;
  const Segment& segment = d.record_segment(kModeSegmentInBody);
  auto r = record(el::kCellArray, {});
  put<std::int32_t>(r, 96, -3);
  put<std::int32_t>(r, 100, 5);
  put<std::int32_t>(r, 104, -8);
  // The address belongs to nothing the test owns, so the sizes must be rejected before a cell is
  // read.
  put<std::uint64_t>(r, 110, 0x1000);
  EXPECT_EQ(rec_record_or_process(*d.emu, EmuElement{r, el::kCellArray}, kStoreMost), 0u);
  EXPECT_EQ(segment.store.items, 0u);
  EXPECT_EQ(d.emu->core.element_error, kErrorNoMemory);
}

TEST(LayerRecording, RegionsAndPatchesCopyWholeRecords) {
  Decisions d;
  d.table[45] = 0;
  d.table[31] = 0;
  StoredRecords region, patch;
  d.emu->core.region_recording = &region;
  d.emu->core.patch_recording = &patch;
  d.emu->core.mode = kModePictureBody | kModeRecordingRegion | kModePatchDefinition;
  const auto r = record(el::kPolyline, {1, 2, 3});
  EXPECT_EQ(rec_record_or_process(*d.emu, EmuElement{r, el::kPolyline}, kStoreMost), 0u);
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0], r);
  EXPECT_TRUE(patch.empty());  // only GDPs reach a patch definition
  // A row of one point; one that announces more points than it holds is dropped, not drawn.
  auto row = record(el::kGdp, std::vector<std::uint8_t>(8 + 24 + 4, 0));
  put<std::int32_t>(row, 28, 1);
  put<double>(row, 32, 7.5);
  EXPECT_EQ(rec_record_or_process(*d.emu, EmuElement{row, el::kGdp}, kStoreWithPatch), 0u);
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_EQ(patch[0], row);
  // Two points of 24 bytes from offset 32 would need 48 bytes, and the record has room for one.
  // The return is still 0, so the caller does not draw the bad row.
  put<std::int32_t>(row, 28, 2);
  EXPECT_EQ(rec_record_or_process(*d.emu, EmuElement{row, el::kGdp}, kStoreWithPatch), 0u);
  EXPECT_EQ(patch.size(), 1u);
}

// Five bytes take 8, and the first growth is the 4096 minimum. The next item needs 5008 bytes in
// total, so the store grows by the item's 5000, the larger of the two amounts.
TEST(LayerRecording, StoresGrowByAtLeast4096BytesAndAlignEachItem) {
  Decisions d;
  SegmentStore store;
  const std::vector<std::uint8_t> five(5, 9);
  ASSERT_TRUE(seg_store_append(*d.emu, store, five));
  EXPECT_EQ(store.data.capacity(), 4096u);
  EXPECT_EQ(store.used, 8u);
  const std::vector<std::uint8_t> big(5000, 1);
  ASSERT_TRUE(seg_store_append(*d.emu, store, big));
  EXPECT_EQ(store.data.capacity(), 4096u + 5000u);
  EXPECT_EQ(store.used, 8u + 5000u);
  EXPECT_EQ(store.items, 2u);
}

}  // namespace
}  // namespace metaink::emulation
