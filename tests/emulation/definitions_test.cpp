// Patterns, protection regions, patch definitions and warps through the layer: passed on to a
// driver that has them, kept by the layer for one that lacks them.
#include <gtest/gtest.h>

#include <chrono>

#include "emulation/records.h"
#include "emulation/replay.h"
#include "emulation/watched_layer.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;
namespace emu = metaink::emulation;

// Makes binding calls on a layer over a recording driver, then compares the elements that driver
// received with the definitions kept in the layer's state. The same calls run against a driver
// with the capability and one whose entry is zeroed, which moves the work from the driver to the
// layer. Most tests open a picture body and then empty the driver's record, so the setup elements
// do not count. Two tests also bound the time that very many definitions may take.
constexpr std::size_t kCapPatches = 31;
constexpr std::size_t kCapRegions = 45;
// Bits of core.mode that are set from the begin call to the end call of a definition.
constexpr std::uint32_t kPatternBit = 0x8000, kRegionBit = 0x100, kPatchBit = 0x2000;

// Given to the LayerOnRecorder constructor, which applies it to the driver's capability table for
// the layer to consult.
void without_patches(RecordingDriver& d) { d.capabilities[kCapPatches] = 0; }
void without_regions(RecordingDriver& d) { d.capabilities[kCapRegions] = 0; }

// A protection region records this polygon. An open patch definition does not, and lets it through
// to the driver.
void triangle(BindingContext* ctx) {
  const CgiPoint ring[3] = {real_point(0, 0), real_point(50, 0), real_point(0, 50)};
  CPolygon(ctx, 3, ring);
}

void gdp(BindingContext* ctx) {
  const CgiPoint points[2] = {real_point(0, 0), real_point(10, 10)};
  CGDP(ctx, -3, 2, points, 0, nullptr);
}

// The second corner at 100 is read back later as corners[1].x.
void begin_patch(BindingContext* ctx, std::int32_t id) {
  const CgiPoint corners[2] = {real_point(0, 0), real_point(100, 100)};
  C_BeginPatchDef(ctx, id, corners, 3, 3, 1);
}

// The cell array between begin and end does not reach the driver as such; ending the pattern sends
// one pattern table instead. The row padding is gone by then: at precision 8 the two used bytes of
// each row remain, giving 1, 2, 3, 4. At precision 0 two cells fit in one byte, so each row leaves
// one byte, 1 and 3.
TEST(LayerDefinitions, APatternIsSentAsOneTableOfItsCellsWithANegativePrecision) {
  const struct {
    std::int32_t precision;
    std::int32_t sent;
    std::vector<std::uint8_t> cells;  // packed rows
  } cases[] = {{8, -8, {1, 2, 3, 4}}, {0, -32768, {1, 3}}};
  for (const auto& c : cases) {
    WatchedLayer l;
    open_body(l.ctx);
    l.driver->clear();
    C_BeginPattern(l.ctx, 4);
    EXPECT_EQ(emulation::emu_current()->core.mode & kPatternBit, kPatternBit);
    const CgiPoint corners[3] = {real_point(0, 0), real_point(2, 2), real_point(2, 0)};
    const std::int32_t dimensions[2] = {2, 2};
    const std::uint8_t rows[8] = {1, 2, 0, 0, 3, 4, 0, 0};  // rows padded to 4 bytes
    CCellArray(l.ctx, corners, dimensions, c.precision, 0, rows);
    C_EndPattern(l.ctx);
    EXPECT_EQ(emulation::emu_current()->core.mode & kPatternBit, 0u);
    ASSERT_EQ(l.codes(), (std::vector<el::Code>{el::kPatternTable})) << c.precision;
    auto r = l.driver->elements[0].reader();
    EXPECT_EQ(r.index(), 4);
    EXPECT_EQ(r.integer(), 2);
    EXPECT_EQ(r.integer(), 2);
    EXPECT_EQ(r.integer(), c.sent);
    ASSERT_EQ(cells_seen().size(), 1u);
    EXPECT_EQ(cells_seen()[0], c.cells) << c.precision;
  }
}

// The end call must clear the pattern bit even with nothing to send, or the mode would not come
// back to 8, the plain picture body.
TEST(LayerDefinitions, APatternWithoutCellsSendsNothingAndStillEnds) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  C_BeginPattern(l.ctx, 1);
  C_EndPattern(l.ctx);
  EXPECT_TRUE(l.sent().empty());
  EXPECT_EQ(l.emu().core.mode, 8u);
}

TEST(LayerDefinitions, ARegionTheDriverLacksIsRecordedAndDiscardedByItsIndicator) {
  LayerOnRecorder l(without_regions);
  open_body(l.ctx);
  l.forget();
  CBegProtRegion(l.ctx, 5);
  EXPECT_EQ(l.emu().core.mode & kRegionBit, kRegionBit);
  triangle(l.ctx);
  CEndProtRegion(l.ctx);
  EXPECT_EQ(l.emu().core.mode & kRegionBit, 0u);
  EXPECT_TRUE(l.sent().empty());
  // A reference into the live state, so the later checks see each change without fetching it
  // again.
  const auto& d = l.emu().replay.definitions;
  ASSERT_EQ(d.region_of.count(5), 1u);
  EXPECT_EQ(d.region_of.at(5)->elements.size(), 1u);
  // Indicator 1 leaves the recording in place, while 2 removes it from both the lookup by id and
  // the list of regions. The two have to shrink together.
  CSetProtRegionInd(l.ctx, 5, 1);
  EXPECT_EQ(d.region_of.count(5), 1u);
  CSetProtRegionInd(l.ctx, 5, 2);
  EXPECT_EQ(d.region_of.count(5), 0u);
  EXPECT_TRUE(d.regions.empty());
  // Opening the region again starts it empty.
  CBegProtRegion(l.ctx, 6);
  triangle(l.ctx);
  CEndProtRegion(l.ctx);
  CBegProtRegion(l.ctx, 6);
  CEndProtRegion(l.ctx);
  EXPECT_TRUE(d.region_of.at(6)->elements.empty());
  EXPECT_TRUE(l.sent().empty());
}

// Each discard costs the same however many regions the layer keeps: a filter may define and
// discard as many as it likes.
TEST(LayerDefinitions, DiscardingManyRegionsTakesTimeInProportion) {
  // The even regions go first, so discards hit the middle of what is kept instead of an end. A
  // search through the list for each discard would add up to over a billion steps and miss the
  // time limit. Indicator 3 discards just as 2 does.
  LayerOnRecorder l(without_regions);
  open_body(l.ctx);
  constexpr std::int32_t kRegions = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t i = 0; i < kRegions; ++i) {
    CBegProtRegion(l.ctx, i);
    CEndProtRegion(l.ctx);
  }
  for (std::int32_t i = 0; i < kRegions; i += 2) CSetProtRegionInd(l.ctx, i, 2);
  for (std::int32_t i = 1; i < kRegions; i += 2) CSetProtRegionInd(l.ctx, i, 3);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0);
  const auto& d = l.emu().replay.definitions;
  EXPECT_TRUE(d.region_of.empty());
  EXPECT_TRUE(d.regions.empty());
}

// The layer still makes an entry for region 5 but records nothing in it. Indicator 2 is passed on
// and leaves that entry in place, unlike for a region the layer emulates; at() would throw if it
// were gone.
TEST(LayerDefinitions, ADriverWithRegionsGetsThemAndTheLayersRecordStaysEmpty) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  CBegProtRegion(l.ctx, 5);
  triangle(l.ctx);
  CEndProtRegion(l.ctx);
  CSetProtRegionInd(l.ctx, 5, 2);
  EXPECT_EQ(l.sent(),
            (std::vector<el::Code>{el::kBeginProtectionRegion, el::kPolygon,
                                   el::kEndProtectionRegion, el::kProtectionRegionIndicator}));
  EXPECT_TRUE(l.emu().replay.definitions.region_of.at(5)->elements.empty());
}

TEST(LayerDefinitions, EmulatedPatchesKeepTheirPrimitivesAndDriveTheWarpFlag) {
  LayerOnRecorder l(without_patches);
  open_body(l.ctx);
  l.forget();
  const auto& d = l.emu().replay.definitions;
  begin_patch(l.ctx, 7);
  EXPECT_EQ(l.emu().core.mode & kPatchBit, kPatchBit);
  gdp(l.ctx);
  triangle(l.ctx);  // only generalized drawing primitives belong to a patch
  C_EndPatchDef(l.ctx);
  // The polygon alone gets through: the begin and end calls and the drawing primitive stay in the
  // layer.
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygon}));
  ASSERT_EQ(d.patches.size(), 1u);
  EXPECT_EQ(d.patches[0]->elements.size(), 1u);
  EXPECT_EQ(d.patches[0]->corners[1].x, 100);

  C_SetPatchID(l.ctx, 7, 1);
  EXPECT_TRUE(l.emu().core.warp_active);
  C_SetPatchID(l.ctx, 7, 0);
  EXPECT_FALSE(l.emu().core.warp_active);
  // An unknown id is ignored and does not turn the warp on.
  C_SetPatchID(l.ctx, 99, 1);  // no such patch
  EXPECT_FALSE(l.emu().core.warp_active);

  // Pushing patch 7 turns the warp on, and pushing 8, which has no patch, does not turn it off.
  // The first pop takes 8 and changes nothing. The second takes 7, and the patch itself is deleted
  // with it.
  C_PushTranWarp(l.ctx, 7);
  C_PushTranWarp(l.ctx, 8);
  EXPECT_TRUE(l.emu().core.warp_active);
  C_PopTran(l.ctx);
  EXPECT_TRUE(l.emu().core.warp_active);
  EXPECT_EQ(d.patches.size(), 1u);
  C_PopTran(l.ctx);
  EXPECT_FALSE(l.emu().core.warp_active);
  EXPECT_TRUE(d.patches.empty());
  C_PopTran(l.ctx);  // an empty stack only clears the flag
  EXPECT_FALSE(l.emu().core.warp_active);
}

// Each patch definition, SET PATCH ID and pop costs the same however many patches the layer
// keeps; the warp flag follows the patches in force all the way.
TEST(LayerDefinitions, ManyPatchesTakeTimeInProportion) {
  LayerOnRecorder l(without_patches);
  open_body(l.ctx);
  constexpr std::int32_t kPatches = 100000;
  const auto& d = l.emu().replay.definitions;
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t i = 0; i < kPatches; ++i) {
    C_PushTranWarp(l.ctx, i);
    begin_patch(l.ctx, i);
    C_EndPatchDef(l.ctx);
    C_SetPatchID(l.ctx, i, 1);
  }
  EXPECT_TRUE(l.emu().core.warp_active);
  for (std::int32_t i = 0; i < kPatches; ++i) C_SetPatchID(l.ctx, i, 0);
  EXPECT_FALSE(l.emu().core.warp_active);
  // One patch is in force while the stack empties from the highest id down, so the flag has to
  // fall when id 50000 is popped and its patch deleted.
  C_SetPatchID(l.ctx, kPatches / 2, 1);
  EXPECT_TRUE(l.emu().core.warp_active);
  for (std::int32_t i = 0; i < kPatches; ++i) C_PopTran(l.ctx);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0);
  EXPECT_FALSE(l.emu().core.warp_active);
  EXPECT_TRUE(d.patches.empty());
  C_SetPatchID(l.ctx, kPatches / 2, 1);  // its patch went with its id
  EXPECT_FALSE(l.emu().core.warp_active);
}

// The pop deletes the patch that is still being defined. What follows must neither be written to
// the deleted patch nor be drawn, and the end call still has to clear the patch bit so that the
// mode returns to 8.
TEST(LayerDefinitions, APopInsideTheDefinitionOfItsIdDropsWhatFollows) {
  LayerOnRecorder l(without_patches);
  open_body(l.ctx);
  C_PushTranWarp(l.ctx, 3);
  begin_patch(l.ctx, 3);
  C_PopTran(l.ctx);
  l.forget();
  gdp(l.ctx);
  C_EndPatchDef(l.ctx);
  EXPECT_TRUE(l.sent().empty());
  EXPECT_TRUE(l.emu().replay.definitions.patches.empty());
  EXPECT_EQ(l.emu().core.mode, 8u);
}

TEST(LayerDefinitions, ALayerAttachedInsideAnotherKeepsItsOwnDefinitions) {
  LayerOnRecorder outer(without_patches);
  open_body(outer.ctx);
  begin_patch(outer.ctx, 7);
  gdp(outer.ctx);
  C_EndPatchDef(outer.ctx);
  // The address is kept to show that the outer layer has the same state object after the inner one
  // has come and gone.
  const emu::EmulationState* kept = &outer.emu();
  ASSERT_EQ(kept->replay.definitions.patches.size(), 1u);
  {
    // The block ends the inner layer before the outer one is checked again. Patch 8 must vanish
    // with it, and patch 7 must keep its one element.
    LayerOnRecorder inner(without_patches);
    EXPECT_TRUE(inner.emu().replay.definitions.patches.empty());
    open_body(inner.ctx);
    begin_patch(inner.ctx, 8);
    C_EndPatchDef(inner.ctx);
  }
  // The inner layer's end took only its own.
  ASSERT_EQ(&outer.emu(), kept);
  ASSERT_EQ(outer.emu().replay.definitions.patches.size(), 1u);
  EXPECT_EQ(outer.emu().replay.definitions.patches[0]->id, 7u);
  EXPECT_EQ(outer.emu().replay.definitions.patches[0]->elements.size(), 1u);
}

// All six calls arrive in order, selection, push and pop included. The warp flag stays false
// because the driver does the warping; setting it would make the layer emulate output as well.
TEST(LayerDefinitions, ADriverWithPatchesGetsEveryElement) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  begin_patch(l.ctx, 2);
  gdp(l.ctx);
  C_EndPatchDef(l.ctx);
  C_SetPatchID(l.ctx, 2, 1);
  C_PushTranWarp(l.ctx, 2);
  C_PopTran(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginPatchDef, el::kGdp, el::kEndPatchDef,
                                             el::kPatchIdentifier, el::kPushWarp, el::kPopWarp}));
  EXPECT_FALSE(l.emu().core.warp_active);
}

}  // namespace
}  // namespace metaink::test
