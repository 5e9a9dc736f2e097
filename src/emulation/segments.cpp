// BEGIN SEGMENT, END SEGMENT, COPY SEGMENT and the 3-D segment copy, and the replay of the
// segments that the layer records for a driver without segments of its own.
//
// A replay sends each stored record through the layer's entry, so a replayed element is
// dispatched as a live one: it may be stored again (a segment copied while another is
// recorded), spooled or drawn. Each copy opens a colour level of its own, so that a COLOUR
// TABLE inside the segment ends with the copy.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>
#include <vector>

#include "binding/raw.h"
#include "emulation/attributes/send.h"
#include "emulation/descriptors.h"
#include "emulation/dispatch.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr std::uint32_t kItemAlignment = 8;
constexpr std::int32_t kOneBitPrecision = -32768;
// The largest block of cells a record may pass by reference.
constexpr std::uint64_t kMaxBulk = 0x7FFFFFFF;
constexpr std::size_t kMatrixValues = 16;
// Copies nest (a segment copies others, a pattern's tile fills with another pattern), each
// level on the stack: a copy nested deeper than this draws nothing.
constexpr std::size_t kMaxReplayDepth = 32;
// Nested copies multiply: in a chain of segments that each copy the one before twice, every
// link doubles the work. One outermost copy, with all it nests, sends at most kReplayFloor
// records and kReplayPerStoredItem more for each item stored in segments so far; the rest is
// not drawn.
constexpr std::uint64_t kReplayFloor = 1u << 18;
constexpr std::uint64_t kReplayPerStoredItem = 64;

struct BulkLayout {
  element::Code code;
  std::size_t nx, ny, precision, pointer;  // byte offsets in the record
  std::uint32_t row_alignment;             // rows are padded to this many bytes
  bool packed;                             // the cells run on without row ends
};
constexpr BulkLayout kBulkLayouts[] = {
    {element::kCellArray, 96, 100, 104, 110, 4, false},
    {element::kPatternTable, 28, 32, 36, 40, 1, false},
    {element::kPelArray, 48, 52, 76, 80, 1, true},
};

std::uint64_t padded(std::uint64_t n) {
  return (n + kItemAlignment - 1) / kItemAlignment * kItemAlignment;
}

SegmentIndex& index_of(SegmentIndex& index, const SegmentList& list) {
  if (index.list != &list || index.size != list.size()) {
    index.list = &list;
    index.size = 0;
    index.position.clear();
    for (const auto& segment : list) index.position.emplace(segment->id, index.size++);
  }
  return index;
}

Segment* find_in(SegmentIndex& index, SegmentList* list, std::int32_t id) {
  if (list == nullptr) return nullptr;
  const SegmentIndex& ix = index_of(index, *list);
  const auto found = ix.position.find(id);
  if (found == ix.position.end()) return nullptr;
  return (*list)[found->second].get();
}

SegmentIndex& index_for(EmulationState& emu, const SegmentList* list) {
  return list == &emu.core.metafile_segments ? emu.replay.metafile_index : emu.replay.picture_index;
}

Segment* find_segment(EmulationState& emu, std::int32_t id) {
  if (Segment* s = find_in(emu.replay.metafile_index, &emu.core.metafile_segments, id)) return s;
  return find_in(emu.replay.picture_index, emu.core.picture_segments.get(), id);
}

void open_colour_level(CoreState& core) {
  ColourTableStack& s = core.colour_tables;
  ++s.level;
  if (s.level >= 0 && static_cast<std::size_t>(s.level) >= s.level_has_table.size())
    s.level_has_table.resize(static_cast<std::size_t>(s.level) + 1, 0);
  s.level_has_table[static_cast<std::size_t>(s.level)] = 0;
}

bool segments_native(const EmulationState& emu) {
  return !emu_capability_missing(emu, kCapSegments);
}

// Replays `segment` unless it is already being replayed; the caller brackets it.
void replay_guarded(EmulationState& emu, const Segment& segment) {
  auto& replaying = emu.replay.replaying;
  if (replaying.size() >= kMaxReplayDepth ||
      std::find(replaying.begin(), replaying.end(), &segment) != replaying.end())
    return;
  if (replaying.empty())
    emu.core.replay_records_left =
        kReplayFloor + kReplayPerStoredItem * emu.core.segment_items_stored;
  replaying.push_back(&segment);
  seg_replay_store(emu, segment.store);
  replaying.pop_back();
}

// A copy: replayed here for a driver without segments, else sent to it.
void copy_segment(EmulationState& emu, std::int32_t id, const double matrix[4],
                  const double translation[2], std::uint16_t apply) {
  if (!segments_native(emu)) {
    seg_replay(emu, id, matrix, translation, apply);
    return;
  }
  binding::Context* out = emu.core.output;
  if (out == nullptr) return;
  CgiValue m[4], t[2];
  for (std::size_t i = 0; i < 4; ++i) m[i] = out_real(*out, matrix[i]);
  for (std::size_t i = 0; i < 2; ++i) t[i] = out_vdc(*out, translation[i]);
  CCopySeg(out, static_cast<std::uint32_t>(id), m, t, apply);
}

void emu_begin_seg(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  const Params p = Params::of(e);
  const std::uint32_t was = core.mode;
  if (was & kModeMetafile) {
    core.mode = kModeSegmentInMetafile;
  } else if (was & kModePicture) {
    core.mode = kModeSegmentInPicture;
  } else if (was & kModePictureBody) {
    core.mode = kModeSegmentInBody;
  } else {
    return;  // no level is opened that no END SEGMENT would close
  }
  open_colour_level(core);
  const std::int32_t id = p.i32(0);
  if (segments_native(emu)) {
    binding::Context* out = core.output;
    const std::uint32_t length = p.u32(56);
    const auto name = p.span(60, length);
    std::string converted;
    if (out != nullptr && emu_convert(emu, name, converted)) {
      const XyzPoint c1 = p.point(8), c2 = p.point(32);
      const CgiPoint corners[2] = {out_point(*out, c1.x, c1.y), out_point(*out, c2.x, c2.y)};
      CBeginSeg(out, id, corners, converted.c_str());
    }
  } else {
    SegmentList* list = &core.metafile_segments;
    if (core.mode != kModeSegmentInMetafile) {
      if (!core.picture_segments) core.picture_segments = std::make_unique<SegmentList>();
      list = core.picture_segments.get();
    }
    // A segment of the same identifier is replaced: the index finds it and the last segment
    // of the list takes its place (the order of the list means nothing), so that beginning a
    // segment costs the same however many there are.
    SegmentIndex& index = index_of(index_for(emu, list), *list);
    const auto& replaying = emu.replay.replaying;
    if (const auto found = index.position.find(id); found != index.position.end()) {
      const std::size_t at = found->second;
      if (std::find(replaying.begin(), replaying.end(), (*list)[at].get()) == replaying.end()) {
        index.position.erase(found);
        if (at + 1 != list->size()) {
          (*list)[at] = std::move(list->back());
          const auto moved = index.position.find((*list)[at]->id);
          if (moved != index.position.end() && moved->second + 1 == list->size())
            moved->second = at;
        }
        list->pop_back();
        --index.size;
      }
    }
    auto segment = std::make_unique<Segment>();
    segment->id = id;
    Segment* current = segment.get();
    list->push_back(std::move(segment));
    index.position.emplace(id, index.size++);
    (core.mode == kModeSegmentInMetafile ? core.metafile_store : core.picture_store) = current;
  }
  if (core.mode == kModeSegmentInMetafile) {
    if (core.real_colour_selection == 0) {
      emu_spool_open(emu, kSpoolBody);
    } else if (core.real_font_selection == 0) {
      emu_spool_open(emu, kSpoolPicture);
    }
  }
}

void emu_end_seg(EmulationState& emu, const EmuElement&) {
  CoreState& core = emu.core;
  std::uint32_t restored = 0;
  switch (core.mode) {
    case kModeSegmentInMetafile:
      restored = kModeMetafile;
      break;
    case kModeSegmentInPicture:
      restored = kModePicture;
      break;
    case kModeSegmentInBody:
      restored = kModePictureBody;
      break;
    default:
      return;  // an END SEGMENT without its BEGIN closes nothing
  }
  emu_pop_colr_level(emu);
  core.mode = restored;
  if (segments_native(emu)) {
    if (core.output != nullptr) CEndSeg(core.output);
    return;
  }
  Segment*& current = restored == kModeMetafile ? core.metafile_store : core.picture_store;
  if (current != nullptr) seg_store_trim(current->store);
  current = nullptr;
}

void emu_copy_seg(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  const Params p = Params::of(e);
  const std::int32_t id = p.i32(0);
  const double matrix[4] = {p.f64(8), p.f64(16), p.f64(24), p.f64(32)};
  const double translation[2] = {p.f64(40), p.f64(48)};
  const std::uint16_t apply = p.u16(56);
  copy_segment(emu, id, matrix, translation, apply);
}

void emu_copy_seg3d(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  const Params p = Params::of(e);
  const std::int32_t id = p.i32(0);
  Matrix4 m{};
  for (std::size_t i = 0; i < kMatrixValues; ++i) m[i] = p.f64(8 + 8 * i);
  CoreState& core = emu.core;
  if (!core.pass_3d || !segments_native(emu)) {
    const Segment* segment = find_segment(emu, id);
    if (segment == nullptr) return;
    open_colour_level(core);
    const std::size_t depth = emu.transforms.nodes.size();
    xf_push(emu.transforms, xf_matrix_node(kMatrix3D, m), true, true);
    replay_guarded(emu, *segment);
    // Nodes that the replayed elements left go with the copy's own.
    while (emu.transforms.nodes.size() > depth) xf_pop(emu.transforms);
    emu_pop_colr_level(emu);
    return;
  }
  if (core.output == nullptr) return;
  CgiValue values[kMatrixValues];
  for (std::size_t i = 0; i < kMatrixValues; ++i) values[i] = out_real(*core.output, m[i]);
  C_CopySeg3D(core.output, static_cast<std::uint32_t>(id), values);
}

constexpr EmuRow kRows[] = {
    {element::kBeginSegment, emu_begin_seg},
    {element::kEndSegment, emu_end_seg},
    {element::kCopySegment, emu_copy_seg},
    {element::kCopySegment3D, emu_copy_seg3d},
};

}  // namespace

std::span<const EmuRow> emu_rows_segments() { return kRows; }

BulkCells emu_bulk_cells(std::span<const std::uint8_t> record) {
  if (record.size() < sizeof(std::uint32_t)) return {};
  const element::Code code = static_cast<element::Code>(load<std::uint32_t>(record.data()));
  const auto layout = std::find_if(std::begin(kBulkLayouts), std::end(kBulkLayouts),
                                   [&](const BulkLayout& l) { return l.code == code; });
  if (layout == std::end(kBulkLayouts)) return {};
  if (record.size() < layout->pointer + sizeof(std::uint64_t)) return {};
  const std::int32_t precision = load<std::int32_t>(record.data() + layout->precision);
  if (precision >= 0) return {};
  BulkCells bulk{.pointer_offset = layout->pointer};
  const std::int64_t nx = load<std::int32_t>(record.data() + layout->nx);
  const std::int64_t ny = load<std::int32_t>(record.data() + layout->ny);
  const std::uint64_t bits =
      precision == kOneBitPrecision ? 1 : static_cast<std::uint64_t>(-std::int64_t{precision});
  std::uint64_t size = 0;
  if (nx >= 0 && ny >= 0) {
    const auto x = static_cast<std::uint64_t>(nx), y = static_cast<std::uint64_t>(ny);
    if (layout->packed) {
      size = x * y * bits / 8;
    } else {
      std::uint64_t row = (bits * x + 7) / 8;
      row = (row + layout->row_alignment - 1) / layout->row_alignment * layout->row_alignment;
      size = row * y;
    }
  }
  bulk.size = size;
  bulk.valid = nx >= 0 && ny >= 0 && size > 0 && size <= kMaxBulk;
  return bulk;
}

void seg_replay(EmulationState& emu, std::int32_t id, const double matrix[4],
                const double translation[2], std::uint16_t apply) {
  CoreState& core = emu.core;
  const Segment* segment = find_segment(emu, id);
  if (segment == nullptr) return;
  open_colour_level(core);
  if (apply != 0) {
    Matrix4 m = kIdentity4;
    m[0] = matrix[0];
    m[1] = matrix[1];
    m[2] = translation[0];
    m[4] = matrix[2];
    m[5] = matrix[3];
    m[6] = translation[1];
    xf_push_identity(emu.transforms);
    xf_push(emu.transforms, xf_matrix_node(kMatrix2D, m), true, true);
  }
  replay_guarded(emu, *segment);
  if (apply != 0) xf_pop_chain(emu.transforms);
  emu_pop_colr_level(emu);
}

const SegmentStore* seg_find_store(EmulationState& emu, std::int32_t id) {
  const Segment* segment = find_segment(emu, id);
  return segment != nullptr ? &segment->store : nullptr;
}

void seg_replay_store(EmulationState& emu, const SegmentStore& store) {
  // A copy of this level's own: the records stay put whatever the handlers store or free.
  std::vector<std::uint8_t> items;
  try {
    items.assign(store.data.begin(), store.data.begin() + store.used);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  std::uint64_t at = 0;
  for (std::uint32_t item = 0; item < store.items; ++item) {
    if (emu.core.replay_records_left == 0) return;
    --emu.core.replay_records_left;
    if (at + element::kHeader32 > items.size()) return;
    std::uint8_t* record = items.data() + at;
    const std::uint64_t size =
        std::uint64_t{load<std::uint32_t>(record + element::kLengthOffset32)} + element::kHeader32;
    if (size > items.size() - at) return;
    at += padded(size);
    const BulkCells bulk = emu_bulk_cells({record, static_cast<std::size_t>(size)});
    if (bulk.size != 0) {
      // The cells follow as the next item.
      if (!bulk.valid || bulk.size > items.size() - at) return;
      const std::uint64_t address = reinterpret_cast<std::uintptr_t>(items.data() + at);
      std::memcpy(record + bulk.pointer_offset, &address, sizeof address);
      at += padded(bulk.size);
      ++item;
    }
    emu_entry32(0, DRIVER_OP_ELEMENT, record, static_cast<std::uint32_t>(size));
  }
}

void seg_store_trim(SegmentStore& store) {
  if (store.used + 1 < store.data.capacity()) {
    store.data.shrink_to_fit();
  }
}

void seg_redraw_retained(EmulationState& emu) {
  auto& retained = emu.descriptors.background_segments;
  if (retained.empty() || !emu_must_emulate(emu, kCapRetainedSegments)) return;
  // Redrawn once: the list is emptied before the copies, which may name segments again.
  const std::vector<std::uint32_t> ids = std::move(retained);
  retained.clear();
  constexpr double kIdentity[4] = {1, 0, 0, 1};
  constexpr double kNoTranslation[2] = {0, 0};
  for (const std::uint32_t id : ids)
    copy_segment(emu, static_cast<std::int32_t>(id), kIdentity, kNoTranslation, 0);
}

}  // namespace metaink::emulation
