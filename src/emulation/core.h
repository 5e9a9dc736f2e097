// The layer's core: its mode word, the element handed to a handler, the dispatch rows, the
// stores that definitions are recorded into, and the decisions that every handler takes before
// it re-sends or emulates its element.
//
// Every handler has the same head: the record-or-process check (`rec_record_or_process`), which
// stores the element into an open protection region, segment or patch definition instead of
// drawing it, then the capability decision (`emu_capability_missing`, `emu_must_emulate`), then
// the re-send on the output context or the emulation.
//
// The status a client sees for an element is the output context's first error; while that is 0,
// the layer's own error raised during the element (300 memory, 301 a polygon set too large).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "binding/context.h"
#include "element/reader.h"
#include "emulation/colours.h"
#include "emulation/fills/hatch_types.h"

namespace metaink::emulation {

struct EmulationState;
struct ColourSpec;
struct PathPoint;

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

// Capability entries that the core reads.
// Capability entries that the layer reads (the primitives' own are in geometry/output.h).
enum Capability : std::uint32_t {
  kCapResolution = 0,  // a number, not a mask: device units along the VDC diagonal
  kCapPatches = 31,
  kCapInsertObject = 34,
  kCapSegments = 35,
  kCapColourSelection = 38,
  kCapFontSelection = 39,
  kCapLayers = 40,
  kCapPrimitiveContext = 42,
  kCapProtectionRegions = 45,
  kCapColourMode = 47,
  kCapRetainedSegments = 48,
  kCapColourModels = 49,
  kCapBackgroundStyle = 50,
  kCapSpooling = 51,
  kCapCharacterCoding = 53,
  kCapHatchDefinition = 55,
  kCapGeometricPattern = 56,
  kCapInteriorStyle6 = 58,
  kCapInteriorStyle7 = 59,
  kCapTransformations = 63,
  kCapPop = 66,
  kCapTextPath = 74,
  kCapLineTypes = 75,
  kCap3dViews = 76,
  kCapFaceSets = 82,
  kCapAssociation = 94,
  kCapCharacterSets = 95,
};
inline constexpr std::uint32_t kCapabilityEntries = DRIVER_CAPABILITY_COUNT;

// One element as a handler receives it: the whole record in the 32-bit protocol (24-byte
// header, parameters from byte 24), and a reader over it.
struct EmuElement {
  std::span<const std::uint8_t> record;
  element::Code code = 0;
  element::RecordReader reader() const {
    return element::RecordReader::open(record, element::Protocol::k32);
  }
  // The parameter bytes, bounded by the record.
  std::span<const std::uint8_t> parameters() const;
};

using EmuHandler = void (*)(EmulationState&, const EmuElement&);

// A row of the dispatch table; a null handler takes the element and does nothing.
struct EmuRow {
  element::Code code;
  EmuHandler handler;
};

// A copy of a whole element record (header and parameters).
using StoredRecord = std::vector<std::uint8_t>;
using StoredRecords = std::vector<StoredRecord>;

// Element records and their bulk cell data, each item starting at a multiple of 8 bytes.
struct SegmentStore {
  // The items as stored, padding included (its size is `used`); its capacity is the store's.
  std::vector<std::uint8_t> data;
  std::uint32_t used = 0;
  std::uint32_t items = 0;
};

struct Segment {
  std::int32_t id = 0;
  SegmentStore store;
};
using SegmentList = std::vector<std::unique_ptr<Segment>>;

// A saved `EmuModeWord` and what its push marks: an attachment (with what it found open) or a
// BEGIN PICTURE of the attachment `owner`.
struct SavedMode {
  std::uint32_t word = 0;
  std::int16_t owner = 0;  // the attachment count when it was pushed
  bool attachment = false;
  std::int32_t metafile_depth = 0;
  std::int32_t body_level = 0;
  std::size_t placements = 0;
  std::size_t transforms = 0;  // nodes of the transformation stack
};

// The kept FONT LIST of each metafile depth that has one.
struct FontListStack {
  std::vector<std::vector<std::string>> lists;
  std::vector<std::uint8_t> depth_has_list;  // by metafile depth, grown on demand
  std::int32_t depth = 0;
};

// A placement of an embedded picture: two corner points.
struct Placement {
  double corners[2][3] = {};
  bool maps = true;  // false: a 3-D object's, whose picture keeps its own coordinates
};

// A hatch definition: its origin for the decisions, its line families for the hatch fills.
struct HatchStyleDef {
  std::int32_t index = 0;
  std::uint16_t origin = 0;  // 1 built-in default, 2 defined by a HATCH STYLE DEFINITION
  std::vector<HatchFamily> families{};
};

// Bits of the `EmuSpoolMode`.
inline constexpr std::uint8_t kSpoolBody = 1;
inline constexpr std::uint8_t kSpoolPicture = 2;
inline constexpr std::uint8_t kSpoolReplaying = 4;
inline constexpr std::uint8_t kSpoolExtentPass = 8;

// The core's area of the state (lifetime, entries, mode word, stores, decisions, colour lists).
struct CoreState {
  std::int16_t attachments = 0;
  // The thread's slot as an ordinary attach found it (another state running on the thread, or
  // none), put back when this state ends.
  EmulationState* earlier_state = nullptr;
  platform::MemHandle earlier_handle = 0;
  std::uint32_t mode = 0;  // the EmuModeWord
  binding::Context* front = nullptr;
  binding::Context* output = nullptr;
  bool output_attached = false;           // the real driver opened on the output context
  std::uint32_t* capabilities = nullptr;  // the front context's table, as adjusted at attach
  std::uint8_t* capability_flags = nullptr;
  // The real driver's colour and font selection capabilities (entries 38 and 39, low 16 bits).
  std::int32_t real_colour_selection = 0;
  std::int32_t real_font_selection = 0;

  std::vector<SavedMode> mode_stack;  // the ModeWordStack
  ColourTableStack colour_tables;
  FontListStack font_lists;
  ColourList colours;          // the picture's direct colours, for index-only drivers
  ColourList segment_colours;  // used instead while a segment is recorded outside a body
  std::int32_t picture_sequence = 0;

  std::vector<std::uint8_t> scratch;  // the EmuScratchBuffer: inquiry replies
  std::uint32_t reply_size = 0;
  std::uint16_t element_error = 0;  // the layer's error raised during the current element

  std::uint8_t spool_mode = 0;  // the EmuSpoolMode
  bool extent_pass = false;

  // Emulation flags: set by the Bezier output, warps, figure capture and effect definitions.
  bool bezier_output = true;
  bool warp_active = false;
  bool path_capture = false;
  bool effect_open = false;
  bool pass_3d = false;  // 3-D elements go to the driver (decided at BEGIN METAFILE)

  // The current fill bundle entry as the fill attribute handlers keep it for the decisions.
  std::int32_t fill_style = 0;
  std::int32_t hatch_index = 1;
  std::vector<HatchStyleDef> hatch_defs;
  std::unordered_map<std::int32_t, std::size_t> hatch_def_at;  // index -> place in hatch_defs

  // Stores of definitions the driver cannot keep.
  StoredRecords* region_recording = nullptr;  // the protection region being recorded
  StoredRecords* patch_recording = nullptr;   // the patch definition being recorded
  SegmentList metafile_segments;
  Segment* metafile_store = nullptr;  // the segment being recorded at metafile level
  std::unique_ptr<SegmentList> picture_segments;
  Segment* picture_store = nullptr;  // the segment being recorded inside the picture
  // The items ever stored in segments, and what the outermost copy being replayed may still
  // send: copies nested in copies multiply, and their work is held in proportion to what the
  // client stored.
  std::uint64_t segment_items_stored = 0;
  std::uint64_t replay_records_left = 0;
  std::vector<Placement> placements;  // embedded pictures, innermost first
};

// 1: process the element; 0: it was stored and the handler returns at once.
std::uint32_t rec_record_or_process(EmulationState& emu, const EmuElement& e, std::uint32_t mask);
// Appends the element (and its bulk cell data) to the picture-level segment store: 0 when
// stored, 1 when there is no such store or it could not take the element.
std::uint32_t rec_store_segment(EmulationState& emu, const EmuElement& e);
// Appends one item of `bytes`; false (and error 300, the store unchanged) when it cannot grow.
bool seg_store_append(EmulationState& emu, SegmentStore& store,
                      std::span<const std::uint8_t> bytes);
// Raises the layer's error `number` on the front context unless an earlier error stands.
void emu_raise(EmulationState& emu, std::uint16_t number);

bool emu_capability_missing(const EmulationState& emu, std::uint32_t n);
// Must the layer draw the element of capability `n` itself? -1: the layer's own output.
bool emu_must_emulate(const EmulationState& emu, std::int32_t n);
bool emu_fill_needs_emulation(const EmulationState& emu, std::int32_t n);
// The hatch definition of index `hatch`, or none.
const HatchStyleDef* emu_hatch_def(const EmulationState& emu, std::int32_t hatch);
bool emu_hatch_needs_emulation(const EmulationState& emu, std::int32_t hatch);
bool emu_line_type_missing(const EmulationState& emu, std::int32_t type);
// Straight segments for a curve or edge of `length` VDC units: 2 to 32767.
std::int32_t emu_curve_segments(const EmulationState& emu, double length);
// A copy of `bytes` for the output, converted for character-set slot `slot` (0 to 2), then
// zero bytes up to a whole 16-bit unit and one zero unit more, so that its `c_str()` ends as 8-bit
// and as 16-bit text. The converted length, without the zeros, goes to `length` when given.
std::string emu_convert_string(EmulationState& emu, std::span<const std::uint8_t> bytes,
                               std::int32_t slot, std::size_t* length = nullptr);
// A colour specifier as the element records hold it, as a colour of the output context.
CgiColour emu_colr_to_output(const EmulationState& emu, const ColourSpec& in);
// The solid background of an emulated hatch or pattern fill: the `n` points (a polygon set when
// they close subpaths before their end) filled in the auxiliary colour unless transparency is
// on; the output's interior style and fill colour are put back after it.
void fill_aux_background(EmulationState& emu, std::int32_t n, const Point* points);
// 24-byte element points {x, y, flag} as path points with z 0 and flags 1.
void v3d_points_from_2d(std::span<const std::uint8_t> points, std::span<PathPoint> out);

// Sends, on the output context, each descriptor that pins it to the widest forms and that it
// has not yet counted as sent: metafile descriptors (before BEGIN PICTURE) and picture
// descriptors (before BEGIN PICTURE BODY).
void emu_pin_metafile_descriptors(EmulationState& emu);
void emu_pin_picture_descriptors(EmulationState& emu);

// The front context's entries.
std::uint32_t emu_entry32(std::uint64_t handle, std::int16_t operation, void* record,
                          std::uint32_t size);
std::uint32_t emu_entry(std::int16_t operation, void* record, std::uint32_t size);

// A nested attachment begins or ends without a front of its own, as a spool replays it: the
// mode word is saved and the count raised, or the count lowered and what the attachment left
// open unwound.
void emu_mark_attachment(EmulationState& emu);
void emu_end_attachment(EmulationState& emu);
// Lifetime: attach the layer in front of the open block's context; end one attachment.
std::uint16_t emu_init(DriverOpenBlock& block);
std::uint16_t emu_term(std::uint16_t flag);

}  // namespace metaink::emulation
