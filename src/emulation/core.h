// The layer's core: its mode word, the element handed to a handler, the dispatch rows, and the
// decisions that every handler takes before it re-sends or emulates its element.
//
// Every handler has the same head: the record-or-process check (`rec_record_or_process`), which
// stores the element into an open protection region, segment or patch definition instead of
// drawing it, then the capability decision (`emu_capability_missing`, `emu_must_emulate`), then
// the re-send on the output context or the emulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "binding/context.h"
#include "element/reader.h"

namespace metaink::emulation {

struct EmulationState;

// States and flags of the `EmuModeWord`; capability entries are masks over the same bits.
enum ModeBit : std::uint32_t {
  kModeClosed = 0x1,
  kModeMetafile = 0x2,
  kModePicture = 0x4,
  kModePictureBody = 0x8,
  kModeFigure = 0x20,
  kModeText = 0x40,
  kModeRecordingRegion = 0x100,
  kModeSegmentInMetafile = 0x400,
  kModeSegmentInPicture = 0x800,
  kModeSegmentInBody = 0x1000,
  kModePatchDefinition = 0x2000,
  kModeBlockTextRegion = 0x4000,
  kModePatternDefinition = 0x8000,
};

// Masks of the record-or-process check: the stores an element may be copied into.
inline constexpr std::uint32_t kStoreMost = 0x1D00;
inline constexpr std::uint32_t kStoreStructure = 0x1C00;
inline constexpr std::uint32_t kStoreMetafileSegment = 0x400;
inline constexpr std::uint32_t kStoreViews = 0xC00;
inline constexpr std::uint32_t kStoreWithPatch = 0x3D00;

// The layer's own errors, kept on the front context with element code 0.
inline constexpr std::uint16_t kErrorNoMemory = 300;
inline constexpr std::uint16_t kErrorPolygonSetTooLarge = 301;

// One element as a handler receives it: the whole record in the 32-bit protocol (24-byte
// header, parameters from byte 24), and a reader over it.
struct EmuElement {
  std::span<const std::uint8_t> record;
  element::Code code = 0;
  element::RecordReader reader() const {
    return element::RecordReader::open(record, element::Protocol::k32);
  }
};

using EmuHandler = void (*)(EmulationState&, const EmuElement&);

// A row of the dispatch table; a null handler takes the element and does nothing.
struct EmuRow {
  element::Code code;
  EmuHandler handler;
};

// The core's area of the state (lifetime, entries, mode word, stores, spooling, colour lists).
struct CoreState {
  std::int16_t attachments = 0;
  std::uint32_t mode = 0;  // the EmuModeWord
  binding::Context* front = nullptr;
  binding::Context* output = nullptr;
};

// 1: process the element; 0: it was stored and the handler returns at once.
std::uint32_t rec_record_or_process(EmulationState& emu, const EmuElement& e, std::uint32_t mask);
// Raises the layer's error `number` on the front context unless an earlier error stands.
void emu_raise(EmulationState& emu, std::uint16_t number);

bool emu_capability_missing(const EmulationState& emu, std::uint32_t n);
// Must the layer draw the element of capability `n` itself? -1: the layer's own output.
bool emu_must_emulate(const EmulationState& emu, std::int32_t n);
bool emu_fill_needs_emulation(const EmulationState& emu, std::int32_t n);
bool emu_hatch_needs_emulation(const EmulationState& emu, std::int32_t hatch);
bool emu_line_type_missing(const EmulationState& emu, std::int32_t type);
// Straight segments for a curve or edge of `length` VDC units; never fewer than 2.
std::int32_t emu_curve_segments(const EmulationState& emu, double length);

}  // namespace metaink::emulation
