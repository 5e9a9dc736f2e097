// Definitions for later use: patterns, protection regions, patch definitions and the warp id
// stack. A driver that has the capability gets the elements; for one that lacks it the layer
// keeps the definition, and the record-or-process check fills it with the elements between
// the brackets. A pattern is always the layer's: its cells come from the CELL ARRAY inside it
// and go out as one PATTERN TABLE.
#include <algorithm>
#include <new>

#include "emulation/attributes/send.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/transform.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

constexpr std::uint32_t kCapPatchDefinitions = kCapPatches;
// PATTERN TABLE takes packed cells under a negative precision; 0 is sent as this.
constexpr std::int32_t kPackedOneBit = -32768;
constexpr std::uint16_t kPatchInForce = 1;
// Indicators that discard a region.
constexpr std::uint32_t kDiscardRegion = 2, kDiscardRegionToo = 3;

bool regions_native(const EmulationState& emu) {
  return !emu_capability_missing(emu, kCapProtectionRegions);
}
bool patches_native(const EmulationState& emu) {
  return !emu_capability_missing(emu, kCapPatchDefinitions);
}

// Sweeps out the patches that no id names any more once they outnumber the named ones, so that
// each definition and each pop costs the same however many patches there are. The patch being
// recorded stays whatever its id.
void sweep_patches(EmulationState& emu) {
  DefinitionState& d = emu.replay.definitions;
  if (d.patches.size() - d.patch_of.size() <= d.patch_of.size()) return;
  std::erase_if(d.patches, [&](const std::unique_ptr<PatchRecord>& r) {
    if (r == nullptr) return true;
    if (emu.core.patch_recording == &r->elements) return false;
    const auto named = d.patch_of.find(r->id);
    return named == d.patch_of.end() || named->second != r.get();
  });
}

void emu_begin_pattern(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  emu.replay.definitions.pattern_index = Params::of(e).i32(0);
  emu.attributes.cells.pattern = {};
  emu.core.mode |= kModePatternDefinition;
}

void emu_end_pattern(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  PatternCells& cells = emu.attributes.cells.pattern;
  binding::Context* out = emu.core.output;
  // A pattern of fixed size ends at the last row that came.
  const std::uint64_t row = (std::uint64_t{cells.nx} * std::max(cells.precision, 1u) + 7) / 8;
  const std::uint64_t rows = cells.dimensions_fixed && row != 0
                                 ? std::min<std::uint64_t>(cells.ny, cells.buffer.size() / row)
                                 : cells.ny;
  if (cells.fill_position != 0 && rows != 0 && out != nullptr) {
    const std::int32_t precision =
        cells.precision == 0 ? kPackedOneBit : -static_cast<std::int32_t>(cells.precision);
    CSetPatTable(out, emu.replay.definitions.pattern_index, static_cast<std::int32_t>(cells.nx),
                 static_cast<std::int32_t>(rows), precision, cells.buffer.data());
  }
  cells = {};
  emu.core.mode &= ~kModePatternDefinition;
}

void emu_begin_prot_region(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  const std::uint32_t id = Params::of(e).u32(0);
  emu.core.mode |= kModeRecordingRegion;
  emu_open_prot_region(emu, id);
  if (regions_native(emu) && emu.core.output != nullptr)
    CBegProtRegion(emu.core.output, static_cast<std::int32_t>(id));
}

void emu_end_prot_region(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  emu.core.mode &= ~kModeRecordingRegion;
  emu.core.region_recording = nullptr;
  if (regions_native(emu) && emu.core.output != nullptr) CEndProtRegion(emu.core.output);
}

void emu_set_prot_region_ind(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const Params p = Params::of(e);
  const std::uint32_t id = p.u32(0), indicator = p.u32(4);
  if (regions_native(emu)) {
    if (emu.core.output != nullptr)
      CSetProtRegionInd(emu.core.output, static_cast<std::int32_t>(id),
                        static_cast<std::int32_t>(indicator));
    return;
  }
  if (indicator != kDiscardRegion && indicator != kDiscardRegionToo) return;
  DefinitionState& d = emu.replay.definitions;
  const auto found = d.region_of.find(id);
  if (found == d.region_of.end()) return;
  ProtRegionRecord* region = found->second;
  if (emu.core.region_recording == &region->elements) emu.core.region_recording = nullptr;
  d.region_of.erase(found);
  // Its id is free for a fill clip again.
  if (id < static_cast<std::uint32_t>(emu.fills.lowest_free))
    emu.fills.lowest_free = static_cast<std::int32_t>(id);
  // The record gives up its elements at once and leaves the list together with the others
  // discarded since, once they outnumber the regions kept: each discard costs the same however
  // many regions there are.
  region->elements = {};
  if (d.regions.size() - d.region_of.size() > d.region_of.size()) {
    std::erase_if(d.regions, [&d](const std::unique_ptr<ProtRegionRecord>& r) {
      const auto kept = d.region_of.find(r->id);
      return kept == d.region_of.end() || kept->second != r.get();
    });
  }
}

void emu_begin_patch_def(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const Params p = Params::of(e);
  XyzPoint corners[2] = {p.point(8), p.point(32)};
  xf_transform_points(emu, corners, 2, XfPointKind::kPoint);
  const std::uint32_t id = p.u32(0);
  const std::int32_t first = p.i32(56), second = p.i32(60);
  const std::uint16_t kind = p.u16(64);
  if (patches_native(emu)) {
    binding::Context* out = emu.core.output;
    if (out == nullptr) return;
    const CgiPoint sent[2] = {out_point(*out, corners[0].x, corners[0].y),
                              out_point(*out, corners[1].x, corners[1].y)};
    C_BeginPatchDef(out, static_cast<std::int32_t>(id), sent, first, second, kind);
    return;
  }
  emu.core.mode |= kModePatchDefinition;
  try {
    auto patch = std::make_unique<PatchRecord>();
    patch->id = id;
    patch->corners[0] = corners[0];
    patch->corners[1] = corners[1];
    patch->first = first;
    patch->second = second;
    patch->kind = kind;
    DefinitionState& d = emu.replay.definitions;
    d.patches.push_back(std::move(patch));
    PatchRecord* kept = d.patches.back().get();
    d.patch_of.try_emplace(id, kept);
    emu.core.patch_recording = &kept->elements;
    sweep_patches(emu);
  } catch (const std::bad_alloc&) {
    // Without a record the GENERALIZED DRAWING PRIMITIVEs of the definition are drawn.
    emu.core.patch_recording = nullptr;
    emu_raise(emu, kErrorNoMemory);
  }
}

void emu_end_patch_def(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (patches_native(emu)) {
    if (emu.core.output != nullptr) C_EndPatchDef(emu.core.output);
    return;
  }
  emu.core.mode &= ~kModePatchDefinition;
  emu.core.patch_recording = nullptr;
  emu.replay.definitions.orphan.reset();
}

void emu_set_patch_id(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const Params p = Params::of(e);
  const std::uint32_t id = p.u32(0);
  const std::uint16_t state = p.u16(4);
  if (patches_native(emu)) {
    if (emu.core.output != nullptr)
      C_SetPatchID(emu.core.output, static_cast<std::int32_t>(id), state);
    return;
  }
  DefinitionState& d = emu.replay.definitions;
  const auto found = d.patch_of.find(id);
  if (found != d.patch_of.end()) {
    PatchRecord& patch = *found->second;
    if (patch.state == kPatchInForce) --d.patches_in_force;
    patch.state = state;
    if (patch.state == kPatchInForce) ++d.patches_in_force;
  }
  emu.core.warp_active = d.patches_in_force > 0;
}

void emu_push_tran_warp(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const std::uint32_t id = Params::of(e).u32(0);
  if (patches_native(emu)) {
    if (emu.core.output != nullptr) C_PushTranWarp(emu.core.output, static_cast<std::int32_t>(id));
    return;
  }
  try {
    emu.replay.definitions.warp_ids.push_back(id);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  emu.core.warp_active = true;
}

void emu_pop_tran(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (patches_native(emu)) {
    if (emu.core.output != nullptr) C_PopTran(emu.core.output);
    return;
  }
  DefinitionState& d = emu.replay.definitions;
  const std::size_t depth = d.warp_ids.size();
  if (depth > 0) {
    const std::uint32_t id = d.warp_ids.back();
    d.warp_ids.pop_back();
    // Every patch of the id goes; a definition still open keeps receiving its elements, which
    // are dropped with it. The one being recorded is the last begun.
    const auto named = d.patch_of.find(id);
    if (named != d.patch_of.end()) {
      if (named->second->state == kPatchInForce) --d.patches_in_force;
      d.patch_of.erase(named);
    }
    if (!d.patches.empty() && d.patches.back() != nullptr && d.patches.back()->id == id &&
        emu.core.patch_recording == &d.patches.back()->elements)
      d.orphan = std::move(d.patches.back());
    sweep_patches(emu);
  }
  if (depth <= 1) emu.core.warp_active = false;
}

constexpr EmuRow kRows[] = {
    {element::kBeginPattern, emu_begin_pattern},
    {element::kEndPattern, emu_end_pattern},
    {element::kBeginProtectionRegion, emu_begin_prot_region},
    {element::kEndProtectionRegion, emu_end_prot_region},
    {element::kProtectionRegionIndicator, emu_set_prot_region_ind},
    {element::kBeginPatchDef, emu_begin_patch_def},
    {element::kEndPatchDef, emu_end_patch_def},
    {element::kPatchIdentifier, emu_set_patch_id},
    {element::kPushWarp, emu_push_tran_warp},
    {element::kPopWarp, emu_pop_tran},
};

}  // namespace

std::span<const EmuRow> emu_rows_definitions() { return kRows; }

void emu_open_prot_region(EmulationState& emu, std::uint32_t id) {
  DefinitionState& d = emu.replay.definitions;
  try {
    ProtRegionRecord*& region = d.region_of[id];
    if (region == nullptr) {
      auto made = std::make_unique<ProtRegionRecord>();
      made->id = id;
      d.regions.push_back(std::move(made));
      region = d.regions.back().get();
    }
    region->elements.clear();
    region->active = true;
    emu.core.region_recording = &region->elements;
  } catch (const std::bad_alloc&) {
    d.region_of.erase(id);
    emu.core.region_recording = nullptr;
    emu_raise(emu, kErrorNoMemory);
  }
}

void emu_replay_release(EmulationState& emu) {
  emu_spool_discard(emu);
  emu.core.region_recording = nullptr;
  emu.core.patch_recording = nullptr;
  emu.replay.definitions = {};
}

}  // namespace metaink::emulation
