// Segments, spools and definitions that the layer keeps for a driver that cannot.
//
// - Segments: BEGIN SEGMENT opens a `SegmentStore` that the record-or-process check fills until
//   END SEGMENT; COPY SEGMENT replays the stored records through the layer's own entry under
//   the copy's transformation. A segment already being replayed is not replayed again, so a
//   segment that copies itself (directly, through others or through a pattern) ends.
// - Spools: a picture is written to a temporary file while the colour and font lists fill up,
//   and replayed at its end after the COLOUR TABLE or FONT LIST that the driver needs first.
// - Definitions: patterns, protection regions, patch definitions and the warp id stack.
//
// Each replay level works on a copy of its own records, so that a nested replay, or a handler
// that writes into the front context's record buffer, never changes the record being replayed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulation/core.h"
#include "emulation/descriptors.h"
#include "metaink/io.h"

namespace metaink::emulation {

// The cells that a CELL ARRAY, PATTERN TABLE or PEL ARRAY record passes by reference: where the
// record holds the pointer and how many bytes follow it in a store or spool.
struct BulkCells {
  std::size_t pointer_offset = 0;  // of the 8-byte pointer in the record
  std::uint64_t size = 0;          // 0: the record holds its cells (or passes none)
  bool valid = true;               // false: the announced sizes cannot be held
};
BulkCells emu_bulk_cells(std::span<const std::uint8_t> record);

// Replays the stored segment `id` (metafile-level segments first); with `apply`, under the
// map [a b tx; c d ty] in a chain of its own. Nothing for an unknown id or one already being
// replayed.
void seg_replay(EmulationState& emu, std::int32_t id, const double matrix[4],
                const double translation[2], std::uint16_t apply);
// The store of segment `id` as `seg_replay` would find it, or null.
const SegmentStore* seg_find_store(EmulationState& emu, std::int32_t id);
// Sends every record of the store through the layer's entry, each with its cells.
void seg_replay_store(EmulationState& emu, const SegmentStore& store);
// Shrinks a store's allocation to what it uses.
void seg_store_trim(SegmentStore& store);
// Redraws, once, the segments that BACKGROUND STYLE named; for a picture body.
void seg_redraw_retained(EmulationState& emu);
// BEGIN PICTURE BODY's redraw: left to the spool replay when it sends a COLOUR TABLE first.
void seg_redraw_at_body(EmulationState& emu);

// Spooling kinds, as the `EmuSpoolMode` bits.
// Opens spooling of `kind`; 1 when a file could not be created (what was written has then been
// replayed), else 0. Nothing during a replay.
std::int32_t emu_spool_open(EmulationState& emu, std::uint8_t kind);
// Writes one element to the open spool; true when the caller must not process it now.
bool emu_spool_record(EmulationState& emu, const EmuElement& e);
// Replays the spool through the layer's entry and removes its files.
void emu_spool_replay(EmulationState& emu);
// END PICTURE while spooling: the picture's colour list is written, or the spool replayed.
void emu_spool_colr_list(EmulationState& emu);
// Closes and deletes what the spool holds without replaying it: the layer ends.
void emu_spool_discard(EmulationState& emu);
// The entry's spooling: starts a spool where the element asks for one, then offers the element
// to the open spool; true when the element is not to be processed now.
bool emu_spool_entry(EmulationState& emu, const EmuElement& e);
// An embedded import attaches or detaches: while a spool is written its place in the spool is
// marked, and the pictures it leaves open are closed with it.
void emu_spool_attach(EmulationState& emu);
void emu_spool_detach(EmulationState& emu);
// Whether elements are being written to a spool (not replayed from one).
bool emu_spool_writing(const EmulationState& emu);
// The 16-bit entry's spooling: the element goes to a spool that is open, and none is started.
bool emu_spool_offer(EmulationState& emu, const EmuElement& e);

// A protection region the layer keeps: the elements recorded inside it, drawn later as a clip.
struct ProtRegionRecord {
  std::uint32_t id = 0;
  bool active = true;
  StoredRecords elements;
};

// A patch definition the layer keeps for its warps: the corners after the transformation stack,
// the two degrees, the kind (applied while it is 1), the state SET PATCH ID gives, and the
// GENERALIZED DRAWING PRIMITIVEs recorded inside it.
struct PatchRecord {
  std::uint32_t id = 0;
  XyzPoint corners[2];
  std::int32_t first = 0, second = 0;
  std::uint16_t kind = 0;
  std::uint16_t state = 0;
  StoredRecords elements;
  // The control grid found in the rows checked so far, kept so that each row is read once, not
  // once for every list drawn under the warp: the first row's point count (0 before the first
  // row), and whether a row proved too short for it.
  std::size_t rows_checked = 0;
  std::uint32_t grid_points = 0;
  bool grid_broken = false;
};

struct DefinitionState {
  std::vector<std::unique_ptr<ProtRegionRecord>> regions;  // in the order they were opened
  std::unordered_map<std::uint32_t, ProtRegionRecord*> region_of;
  std::vector<std::unique_ptr<PatchRecord>> patches;  // in the order they were begun
  // The first patch of each id, the one that SET PATCH ID and the warps name; a record that is
  // not here (a popped id's, or a later one of an id taken) is swept out with the others once
  // they outnumber the ones here.
  std::unordered_map<std::uint32_t, PatchRecord*> patch_of;
  std::size_t patches_in_force = 0;  // of those in patch_of
  // A patch whose id was popped while it was still being defined: what follows until its END
  // PATCH DEFINITION goes here and is dropped with it.
  std::unique_ptr<PatchRecord> orphan;
  std::vector<std::uint32_t> warp_ids;  // the warp id stack, top last
  std::int32_t pattern_index = 0;       // of the pattern being defined
};

// A temporary file of the spool: its name (UTF-8) and, while open, the file.
struct SpoolFile {
  std::string name;
  VlsFile* file = nullptr;
};

struct SpoolState {
  SpoolFile elements, colours;
  std::uint32_t count = 0;           // elements written
  std::int32_t pictures_open = 0;    // BEGIN PICTUREs not yet ended, embedded ones included
  std::uint8_t replaying_kinds = 0;  // the kinds of the spool being replayed
  // What each embedded import attached now found at its attach, innermost last: the pictures
  // open and whether the extent pass was skipping or inside an inserted 3-D object.
  struct Attach {
    std::int32_t pictures_open = 0;
    bool skipping = false;
    bool inserted_3d = false;
  };
  std::vector<Attach> attaches;
};

// The position of the first segment of each id in a list, so that a copy finds its segment at
// once. It is rebuilt whenever the list is not the one or not of the size it was built for.
struct SegmentIndex {
  const SegmentList* list = nullptr;
  std::size_t size = 0;
  std::unordered_map<std::int32_t, std::size_t> position;
};

// The replay module's area of the state: the spool, the segments being replayed and the
// definitions.
struct ReplayState {
  SpoolState spool;
  std::vector<const Segment*> replaying;  // the segments being replayed, innermost last
  SegmentIndex metafile_index, picture_index;
  DefinitionState definitions;
};

// Opens (or re-opens, emptied) the layer's record of protection region `id` and records into it.
void emu_open_prot_region(EmulationState& emu, std::uint32_t id);
// Everything this module keeps: the layer ends.
void emu_replay_release(EmulationState& emu);

}  // namespace metaink::emulation
