// The record-or-process check and the stores it appends to.
//
// While the layer records a protection region, a segment or a patch definition that the driver
// cannot keep, the elements that belong to it are copied into its store instead of being drawn.
// A CELL ARRAY, PATTERN TABLE or PEL ARRAY that passes its cells by reference is followed in a
// segment store by a copy of those cells, so that a replay never reads the client's memory; the
// record and its cells are stored together or not at all.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "binding/raw.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr std::uint32_t kItemAlignment = 8;
constexpr std::uint32_t kMinimumGrowth = 4096;

std::uint32_t padded(std::uint64_t n) {
  return static_cast<std::uint32_t>((n + kItemAlignment - 1) / kItemAlignment * kItemAlignment);
}

// The cells a record passes by reference: none (an empty span and true) for a record that
// holds its cells; false when its sizes cannot be stored.
bool bulk_of(const EmuElement& e, std::span<const std::uint8_t>* cells) {
  *cells = {};
  const BulkCells bulk = emu_bulk_cells(e.record);
  if (bulk.size == 0 && bulk.valid) return true;
  if (!bulk.valid) return false;
  const auto address =
      static_cast<std::uintptr_t>(load<std::uint64_t>(e.record.data() + bulk.pointer_offset));
  if (address == 0) return false;
  *cells = {reinterpret_cast<const std::uint8_t*>(address), static_cast<std::size_t>(bulk.size)};
  return true;
}

// Makes room for `n` more bytes; false (the store unchanged) when it cannot grow. The room is
// reserved, not filled: only the bytes that items and their padding take are ever written.
bool reserve(SegmentStore& store, std::uint64_t n) {
  const std::uint64_t wanted = std::uint64_t{store.used} + n;
  if (wanted > std::numeric_limits<std::uint32_t>::max()) return false;
  if (wanted < store.data.capacity()) return true;
  // At least doubled, so that a segment of N elements is copied O(N) times in all.
  const std::uint64_t growth = std::max(
      {std::uint64_t{n}, std::uint64_t{kMinimumGrowth}, std::uint64_t{store.data.capacity()}});
  const std::uint64_t capacity = store.data.capacity() + growth;
  if (capacity > std::numeric_limits<std::uint32_t>::max()) return false;
  try {
    store.data.reserve(static_cast<std::size_t>(capacity));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The item's bytes, then zeros up to the next multiple of 8.
void put_item(SegmentStore& store, std::span<const std::uint8_t> bytes) {
  store.data.insert(store.data.end(), bytes.begin(), bytes.end());
  store.used += padded(bytes.size());
  store.data.resize(store.used);
  ++store.items;
}

// The element and its bulk cells as one or two items: 0 when stored, and when its cells
// cannot be held, so that it is dropped; 1 when the store cannot grow, so that it is drawn
// instead. Error 300 unless stored.
std::uint32_t append_with_bulk(EmulationState& emu, SegmentStore& store, const EmuElement& e) {
  std::span<const std::uint8_t> cells;
  if (!bulk_of(e, &cells)) {
    emu_raise(emu, kErrorNoMemory);
    return 0;
  }
  if (!reserve(store, std::uint64_t{padded(e.record.size())} + padded(cells.size()))) {
    emu_raise(emu, kErrorNoMemory);
    return 1;
  }
  put_item(store, e.record);
  if (!cells.empty()) put_item(store, cells);
  ++emu.core.segment_items_stored;
  return 0;
}

// A heap copy of the record for a protection-region or patch list; false (error 300) when
// memory runs out.
bool copy_into(EmulationState& emu, StoredRecords& list, const EmuElement& e) {
  try {
    list.emplace_back(e.record.begin(), e.record.end());
    return true;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return false;
  }
}

// A row of control points for a patch definition, kept as its corners are: after the
// transformation stack, so that the warp maps between two shapes of the same space. False
// when the row does not hold the points it announces, or memory runs out (error 300).
bool copy_patch_row(EmulationState& emu, StoredRecords& list, const EmuElement& e) {
  constexpr std::size_t kCountAt = element::kHeader32 + 4, kPointsAt = element::kHeader32 + 8;
  constexpr std::size_t kPointBytes = 24;
  if (e.code != element::kGdp) return copy_into(emu, list, e);
  const auto params = e.parameters();
  if (params.size() + element::kHeader32 < kPointsAt) return false;
  const std::int32_t n = load<std::int32_t>(e.record.data() + kCountAt);
  const std::uint64_t room = params.size() + element::kHeader32 - kPointsAt;
  if (n < 0 || std::uint64_t{static_cast<std::uint32_t>(n)} * kPointBytes > room) return false;
  if (!copy_into(emu, list, e)) return false;
  xf_transform_points(emu, list.back().data() + kPointsAt, static_cast<std::size_t>(n),
                      XfPointKind::kPoint);
  return true;
}

std::uint32_t entry(const EmulationState& emu, std::uint32_t n) {
  return emu.core.capabilities ? emu.core.capabilities[n] : 0;
}

}  // namespace

bool seg_store_append(EmulationState& emu, SegmentStore& store,
                      std::span<const std::uint8_t> bytes) {
  if (!reserve(store, padded(bytes.size()))) {
    emu_raise(emu, kErrorNoMemory);
    return false;
  }
  put_item(store, bytes);
  ++emu.core.segment_items_stored;
  return true;
}

std::uint32_t rec_store_segment(EmulationState& emu, const EmuElement& e) {
  Segment* segment = emu.core.picture_store;
  if (segment == nullptr) return 1;
  return append_with_bulk(emu, segment->store, e);
}

std::uint32_t rec_record_or_process(EmulationState& emu, const EmuElement& e, std::uint32_t mask) {
  CoreState& core = emu.core;
  if (core.spool_mode & kSpoolExtentPass) return 1;
  const std::uint32_t m = core.mode & mask;
  std::uint32_t result = 1;
  if (entry(emu, kCapProtectionRegions) == 0 && (m & kModeRecordingRegion) &&
      core.region_recording != nullptr && copy_into(emu, *core.region_recording, e))
    result = 0;
  if (entry(emu, kCapSegments) == 0) {
    if (m & kModeSegmentInMetafile) {
      result =
          core.metafile_store != nullptr ? append_with_bulk(emu, core.metafile_store->store, e) : 1;
    } else if (m & (kModeSegmentInPicture | kModeSegmentInBody)) {
      result = rec_store_segment(emu, e);
    }
  }
  if (entry(emu, kCapPatches) == 0 && (m & kModePatchDefinition) &&
      core.patch_recording != nullptr) {
    // A row that cannot be kept is dropped: drawn, it would be a stray figure.
    copy_patch_row(emu, *core.patch_recording, e);
    result = 0;
  }
  return result;
}

}  // namespace metaink::emulation
