// The built-in driver's two entries, its dispatch table, open and close.
//
// The short entry only answers the version and hands out the long entry; the long entry opens
// the driver, takes every element record and closes it. An element runs its handler only when
// the handler's state mask shares a bit with the driver's state word; otherwise, and for codes
// the table does not hold, the element is ignored with status 0.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "driver/capabilities.h"
#include "driver/drawing/handlers.h"
#include "driver/handlers.h"
#include "driver/messages.h"
#include "driver/state.h"
#include "driver/text.h"
#include "metaink/driver.h"
#include "platform/export.h"

namespace metaink::driver {
namespace {

namespace el = element;

// Both entries copy this value out byte for byte, so its width is part of what the host sees and
// must stay equal to kVersionReplyBytes.
constexpr std::uint32_t kDriverVersion = 0x2000006;
constexpr std::uint32_t kVersionReplyBytes = 4;
// The number of path slots that open_driver_state fills; the list it copies from must have the
// same length.
constexpr std::uint32_t kDriverPaths = 4;
// The state word while the open runs.
constexpr std::uint32_t kStateOpening = 0xFFFFFFFF;

// Fits show_setup_message to the handler signature: it needs the element's record and nothing from
// the driver's state.
void dd_setup_message(Driver&, const Element& e) { show_setup_message(e.record); }

// One row of the table. The mask is tested with a bitwise AND against the state word: 0x9D28
// shares a bit with state 0x0008, so the handler runs, but shares none with 0x0004, so the element
// is ignored.
struct DispatchEntry {
  std::uint32_t code;
  Handler handler;  // null: the element is taken and nothing is done
  std::uint32_t mask;
};

// Every element the driver takes, in search order, with the states in which it runs.
constexpr DispatchEntry kDispatch[] = {
    {el::kBeginMetafile, dd_begin_metafile, 0x0001},
    // Also in an open segment: the segment ends with the metafile, as it does at close, rather
    // than C_CloseDevice leaving the metafile open with status 0.
    {el::kEndMetafile, dd_end_metafile,
     0x007E | kStateSegmentInMetafile | kStateSegmentInDescription | kStateSegmentInBody},
    {el::kBeginPicture, dd_begin_picture, 0x0012},
    {el::kBeginPictureBody, dd_begin_picture_body, 0x0004},
    {el::kEndPicture, dd_end_picture, 0x0008},
    {el::kBeginSegment, dd_begin_segment, 0x3FFF},
    {el::kEndSegment, dd_end_segment, 0x3FFF},
    {el::kBeginProtectionRegion, dd_begin_prot_region, 0x3FFF},
    {el::kEndProtectionRegion, dd_end_prot_region, 0x3FFF},

    {el::kBeginFigure, dd_begin_figure, 0x9C08},
    {el::kEndFigure, dd_end_figure, 0x9C20},
    {el::kNewRegion, dd_new_region, 0x9D20},
    {el::kSetup, dd_setup_message, 0x0001},
    {el::kFontList, dd_font_list, 0x0002},
    {el::kCharacterSetList, dd_character_set_list, 0x0002},
    {el::kFontSelectionMode, dd_font_selection_mode, 0x0002},
    {el::kVdcExtent, dd_vdc_extent, 0x0084},
    {el::kBackgroundColour, dd_background_colour, 0x0084},
    {el::kDeviceViewport, dd_device_viewport, 0x0004},
    {el::kDeviceViewportSpecMode, dd_device_viewport_mode, 0x0084},
    {el::kColourSelectionMode, dd_colour_selection_mode, 0x0084},
    // LINE AND EDGE TYPE DEFINITION is a picture descriptor: it runs in descriptions too.
    {el::kLineEdgeTypeDefinition, dd_line_type_def, 0x9D2C},
    {el::kAuxiliaryColour, dd_auxiliary_colour, 0x9D88},
    {el::kTransparency, dd_transparency, 0x9D88},
    {el::kClipRectangle, dd_clip_rectangle, 0x9C88},
    {el::kClipIndicator, dd_clip_indicator, 0x9C88},
    // PROTECTION REGION INDICATOR
    {el::kProtectionRegionIndicator, dd_prot_region_indicator, 0x9D28},

    {el::kPolyline, dd_polyline, 0xBD28},
    {el::kDisjointPolyline, dd_disjoint_polyline, 0x9D28},
    {el::kPolymarker, dd_polymarker, 0x9D28},
    {el::kText, dd_text, 0x9D08},
    {el::kRestrictedText, dd_restricted_text, 0x9D08},
    {el::kAppendText, dd_append_text, 0x9D48},
    {el::kPolygon, dd_polygon, 0x9D28},
    {el::kPolygonSet, dd_polygon_set, 0x9D28},
    {el::kCellArray, dd_cell_array, 0x9C08},
    {el::kGdp, dd_gdp, 0xBD28},
    {el::kRectangle, dd_rectangle, 0x9D28},
    {el::kCircle, dd_circle, 0x9D28},
    {el::kCircularArc3Point, dd_arc3, 0x9D28},
    {el::kCircularArc3PointClose, dd_arc3_close, 0x9D28},
    {el::kCircularArcCentre, dd_arc_centre, 0x9D28},
    {el::kCircularArcCentreClose, dd_arc_centre_close, 0x9D28},
    {el::kEllipse, dd_ellipse, 0x9D28},
    {el::kEllipticalArc, dd_elliptical_arc, 0x9D28},
    {el::kEllipticalArcClose, dd_elliptical_arc_close, 0x9D28},
    {el::kNonUniformBSpline, dd_nub, 0xBD28},
    {el::kNonUniformRationalBSpline, dd_nurb, 0xBD28},
    {el::kLineType, dd_line_type, 0x9D88},
    {el::kLineWidth, dd_line_width, 0x9D88},
    {el::kLineColour, dd_line_colour, 0x9D88},
    {el::kMarkerType, dd_marker_type, 0x9D88},
    {el::kMarkerSize, dd_marker_size, 0x9D88},
    {el::kMarkerColour, dd_marker_colour, 0x9D88},
    {el::kCharacterSetIndex, dd_character_set_index, 0x9DC8},
    {el::kTextPrecision, dd_text_precision, 0x9DC8},
    {el::kCharacterExpansionFactor, dd_character_expansion, 0x9DC8},
    {el::kCharacterSpacing, dd_character_spacing, 0x9DC8},
    {el::kTextColour, dd_text_colour, 0x9DC8},
    {el::kCharacterHeight, dd_character_height, 0x9DC8},
    {el::kCharacterOrientation, dd_character_orientation, 0x9D88},
    {el::kTextPath, dd_text_path, 0x9D88},
    {el::kTextAlignment, dd_text_alignment, 0x9D88},
    {el::kInteriorStyle, dd_interior_style, 0x9D88},
    {el::kFillColour, dd_fill_colour, 0x9D88},
    {el::kHatchIndex, dd_hatch_index, 0x9D88},
    {el::kPatternIndex, dd_pattern_index, 0x9D88},
    {el::kEdgeType, dd_edge_type, 0x9D88},
    {el::kEdgeWidth, dd_edge_width, 0x9D88},
    {el::kEdgeColour, dd_edge_colour, 0x9D88},
    {el::kEdgeVisibility, dd_edge_visibility, 0x9D88},
    {el::kFillReferencePoint, dd_fill_reference_point, 0x9D88},
    {el::kPatternTable, dd_pattern_table, 0x0188},
    {el::kPatternSize, dd_pattern_size, 0x9D88},
    {el::kColourTable, dd_colour_table, 0x9D88},
    {el::kInterpolatedInterior, dd_interpolated_interior, 0x9D88},
    {el::kGradientOffset, dd_gradient_offset, 0x9D88},
    {el::kGradientEdge, dd_gradient_edge, 0x9D88},
    {el::kGradientAngle, dd_gradient_angle, 0x9D88},
    {el::kGradientDescription, dd_gradient_description, 0x9D88},
    {el::kGradientStyle, dd_gradient_style, 0x9D88},
    {el::kTextFontByName, dd_text_font, 0x9DC8},
    // CHARACTER SET arrives before the first picture too, and its code table outlives pictures.
    {el::kCharacterSet, dd_character_set, 0x9DDE},
    {el::kEscape, dd_escape, 0x9FFF},
    {el::kUnderlineMode, dd_underline_mode, 0x9FFF},
    {el::kScriptMode, dd_script_mode, 0x9FFF},
    {el::kShadowMode, dd_shadow_mode, 0x9FFF},
    {el::kCharMode, dd_character_mode, 0x9FFF},
    {el::kLineCapType, dd_line_cap_type, 0x9FFF},
    {el::kLineJoinType, dd_line_join_type, 0x9FFF},
    {el::kEdgeJoinType, dd_edge_join_type, 0x9FFF},
    {el::kLineCapAttribute, dd_line_cap_attribute, 0x9FFF},
    {el::kBeginEffectDef, dd_begin_effect_def, 0x9FFF},
    {el::kEndEffectDef, dd_end_effect_def, 0x9FFF},
    {el::kLineEndStyleAttribute, dd_line_end_style, 0x9FFF},
    {el::kBeginData, dd_begin_data, 0x9FFF},
    {el::kData, dd_data, 0x9FFF},
    {el::kEndData, dd_end_data, 0x9FFF},
    {el::kEpsMode, dd_eps_mode, 0x9FFF},
    {el::kFillMode, dd_fill_mode, 0x9FFF},
    {el::kBeginLayer, dd_begin_layer, 0x9FFF},
    {el::kEndLayer, dd_end_layer, 0x9FFF},
    {el::kLayerVisibility, dd_layer_visibility, 0x9FFF},
    {el::kTextOffset, dd_text_offset, 0x9FFF},
    {el::kCopySegment, dd_copy_segment, 0x9D28},
    {el::kDrawMode, dd_draw_mode, 0x9C08},
    {el::kInquireErrorStack, dd_inquire_error_stack, 0x017F},
    {el::kPopErrorStack, dd_pop_error_stack, 0x3FFE},
    {el::kEmptyErrorStack, dd_empty_error_stack, 0x3FFE},
    {el::kTextExtent, dd_inq_text_extent, 0x0008},
    {el::kFontMetrics, dd_inq_font_metrics, 0x0008},
};
// Adding or removing a row means changing the count asserted below, which turns an accidental edit
// of the table into a build error.
constexpr std::size_t kDispatchRows = std::size(kDispatch);
static_assert(kDispatchRows == 111);

// Element codes are class * 256 + id with classes below 16: the index covers them all.
constexpr std::size_t kCodeSpace = 0x1000;
// Marks a code without a row. Rows are stored as bytes, so this value has to stay above the last
// row number, 110 at present; the assertion below guards that.
constexpr std::uint8_t kNoRow = 0xFF;
static_assert(kDispatchRows < kNoRow);

// The first row of each code, as the ordered search would find it.
constexpr std::array<std::uint8_t, kCodeSpace> make_index() {
  // The array starts as zeros, and 0 is a real row, so all entries must be set to kNoRow before
  // the rows are entered.
  std::array<std::uint8_t, kCodeSpace> index{};
  for (auto& row : index) row = kNoRow;
  // Runs from the last row to the first, so when a code has two rows the earlier one is written
  // last and wins.
  for (std::size_t i = kDispatchRows; i-- > 0;)
    index[kDispatch[i].code] = static_cast<std::uint8_t>(i);
  return index;
}
// Built at compile time: a row whose code lies outside kCodeSpace would index past the array and
// fail to compile. A lookup then costs one array access instead of a search.
constexpr auto kIndex = make_index();

// Finds the row of a code, or null. The range test has to come first, as it keeps a code from a
// record, say 0x1001, from reading past the index.
const DispatchEntry* row_of(std::uint32_t code) {
  if (code >= kCodeSpace || kIndex[code] == kNoRow) return nullptr;
  return &kDispatch[kIndex[code]];
}

// The states in which POP ERROR STACK runs. run_element tests this constant and not the mask in
// the table, so the two must be changed together. Bit 0x0001 is absent, so a state word of 0x0001
// does not run it.
constexpr std::uint32_t kPopAllowed = 0x3FFE;

// Runs one element record and returns the error word its handler left. The record is a header
// followed by its data, and the handler is chosen from the header's code and the current state. A
// bad_alloc from a handler is not caught here but in long_entry.
std::int16_t run_element(Driver& d, std::uint8_t* record, std::uint64_t size) {
  // Cleared first, so the status returned belongs to this element and not to an earlier one, also
  // when no handler runs.
  d.state.errors.error_word = 0;
  if (d.state.state_word < kStateOpen || record == nullptr) return 0;
  ElementHeader32 header;
  // Copied out rather than read through a cast pointer, since the record is a plain byte address
  // with no promise of alignment.
  std::memcpy(&header, record, sizeof header);
  std::size_t bytes = sizeof header + header.length;
  // The header's length does not count the header itself. A caller's size that covers at least a
  // header caps the total: a header announcing 100 data bytes in a record with 60 after the header
  // gives the handler those 60.
  if (size >= sizeof header) bytes = std::min<std::size_t>(bytes, size);
  const Element e{{record, bytes}, record, std::max<std::size_t>(bytes, d.state.reply.size())};
  Handler handler = nullptr;
  // Settled before the table is consulted, with kPopAllowed as its mask.
  if (header.code == el::kPopErrorStack) {
    if (d.state.state_word & kPopAllowed) handler = dd_pop_error_stack;
  } else if (const DispatchEntry* row = row_of(header.code);
             row != nullptr && (row->mask & d.state.state_word) != 0) {
    handler = row->handler;
  }
  if (handler != nullptr) handler(d, e);
  return d.state.errors.error_word;
}

// Constructing a std::string from a null pointer is undefined, so a host's null text becomes an
// empty string here.
std::string text_of(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// The open's defaults and the copies it keeps of the block. False when memory is exhausted.
bool open_driver_state(Driver& d, DriverOpenBlock& block) {
  DriverState& s = d.state;
  // Set first and replaced by kStateOpen only at the very end. If a step fails or throws, the word
  // stays at kStateOpening, by which close_driver knows that there is no metafile to end.
  s.state_word = kStateOpening;
  s.output_kind = kOutputKindUnset;
  s.host = block.host;
  s.binding_context = block.context;
  dd_reset_xform(s.transform);
  // The block's handle goes both ways: it is taken as the setup here and written back once the
  // settings have been read.
  d.context.setup = block.driver_handle;
  // Output name and paths are kept whole; BEGIN METAFILE refuses a name that does not fit.
  s.output_name = text_of(block.output_name);
  // The order here fixes which index of s.paths holds which path, and it differs from the
  // numbering in the field names. Code that reads s.paths depends on it.
  const char* paths[kDriverPaths] = {block.driver_directory, block.third_path, block.driver_path,
                                     block.second_path};
  for (std::uint32_t i = 0; i < kDriverPaths; ++i) {
    // A longer path is cut to its first kDriverPathSize - 1 characters; a null one is stored
    // empty.
    s.paths[i] = text_of(paths[i]).substr(0, kDriverPathSize - 1);
  }
  system_fonts_build(s.system_fonts);
  if (!dd_init_levels(d.context.levels, s.errors)) return false;
  // The spare buffer takes the larger of the two sizes, so it can hold the contents of either: 256
  // and 1024 give 1024.
  const std::uint32_t spare = std::max(block.reply_size, block.text_size);
  s.reply.bytes.assign(block.reply_size, 0);
  s.text.bytes.assign(block.text_size, 0);
  s.spare.bytes.assign(spare, 0);
  // The host receives the addresses of the driver's own buffers. They last only while the driver
  // is open, and resizing either buffer later could leave the host with a dangling address.
  block.reply_buffer = s.reply.data();
  block.text_buffer = s.text.data();
  // The output kind, the driver string and the capabilities below are all derived from the
  // settings, so this has to come before them.
  if (!read_settings(d)) return false;
  seed_picture_fonts(d);
  block.driver_handle = d.context.setup;
  // Keeps the part before the first semicolon: "a;b" gives "a". Without a semicolon find returns
  // npos, and the whole string is kept.
  s.driver_string = s.settings.driver_string.substr(0, s.settings.driver_string.find(';'));
  s.output_kind = output_kind(s.settings);
  s.slots = default_output_slots();
  notify_host(s.host, HostNotice::kDriverOpened);
  // The capabilities are filled only when the host gives both arrays. The spans take their lengths
  // from the constants, so the arrays must really have that many entries.
  if (block.capabilities != nullptr && block.capability_flags != nullptr) {
    fill_capabilities({s.output_kind, static_cast<std::int32_t>(s.settings.colour),
                       s.settings.native_fills, s.settings.layer_support},
                      std::span<std::uint32_t, DRIVER_CAPABILITY_COUNT>(block.capabilities,
                                                                        DRIVER_CAPABILITY_COUNT),
                      std::span<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT>(
                          block.capability_flags, DRIVER_CAPABILITY_FLAG_COUNT));
  }
  // Drops whatever errors the open itself has stacked, so the first element starts with an empty
  // stack.
  empty_error_stack(s.errors);
  s.state_word = kStateOpen;
  return true;
}

// Takes ownership of the open driver, ends a metafile still in progress and releases the settings;
// the driver is destroyed on return. With no driver open it does nothing, so a repeated close is
// harmless.
void close_driver() {
  std::unique_ptr<Driver> d = take_open_driver();
  if (d == nullptr) return;
  // The driver has been taken from its global place, so its error state is registered separately
  // for the calls below. The registration is removed before the driver, and the errors with it, is
  // destroyed.
  set_open_driver_errors(&d->state.errors);
  // States are compared by size here, and kStateOpening is the largest 32-bit value, so it has to
  // be excluded by name or a failed open would try to end a metafile.
  if (d->state.state_word >= kStateMetafile && d->state.state_word != kStateOpening) {
    d->state.settings.send_metafiles = false;  // the open picture's metafile ends here
    end_metafile(*d);
  }
  release_settings(*d);
  set_open_driver_errors(nullptr);
}

// Opens a new driver. An idle one is closed and replaced, but one in any other state, including
// one still opening, is kept: the call then returns 0 and leaves the block untouched.
std::uint32_t open(DriverOpenBlock* block) {
  if (block == nullptr) return 0;
  if (Driver* old = open_driver(); old != nullptr) {
    if (old->state.state_word != kStateOpen) return 0;
    close_driver();
  }
  auto d = std::unique_ptr<Driver>(new (std::nothrow) Driver);
  if (d == nullptr) return DRIVER_ERROR_GLOBAL_MEMORY;
  // Registered before it is set up, because the failure path below relies on close_driver finding
  // it there.
  set_open_driver(std::move(d));
  bool opened = false;
  // Caught here and not left to long_entry, since the half-opened driver must be closed before the
  // error is returned.
  try {
    opened = open_driver_state(*open_driver(), *block);
  } catch (const std::bad_alloc&) {
    opened = false;
  }
  // A failed open leaves no driver behind.
  if (!opened) {
    close_driver();
    return DRIVER_ERROR_GLOBAL_MEMORY;
  }
  return 0;
}

std::uint32_t long_entry(std::uint64_t, std::int16_t operation, void* block, std::uint32_t size) {
  try {
    switch (operation) {
      case DRIVER_OP_OPEN:
        return open(static_cast<DriverOpenBlock*>(block));
      case DRIVER_OP_ELEMENT:
        // The 16-bit status is widened with its sign before it becomes unsigned: -1 is returned as
        // 0xFFFFFFFF, not 0x0000FFFF. Without an open driver the element is ignored with 0.
        if (Driver* d = open_driver(); d != nullptr)
          return static_cast<std::uint32_t>(
              static_cast<std::int32_t>(run_element(*d, static_cast<std::uint8_t*>(block), size)));
        return 0;
      case DRIVER_OP_CLOSE:
        close_driver();
        return 0;
      case DRIVER_OP_VERSION:
        // A null block is allowed: the host still gets the size of the reply.
        if (block != nullptr) std::memcpy(block, &kDriverVersion, sizeof kDriverVersion);
        return kVersionReplyBytes;
      default:
        return 0;
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out inside an operation. If a driver is still open the error also goes onto its
    // stack, where the error stack elements work on it.
    if (Driver* d = open_driver(); d != nullptr)
      push_error(d->state.errors, DriverError::kGlobalMemory);
    return DRIVER_ERROR_GLOBAL_MEMORY;
  }
}

// Its answers go into the block and the return value is always 0, unlike the long entry, which
// returns the reply size for a version request.
std::uint32_t short_entry(std::int16_t operation, void* block, std::uint32_t) {
  if (block == nullptr) return 0;
  if (operation == DRIVER_OP_VERSION) {
    std::memcpy(block, &kDriverVersion, sizeof kDriverVersion);
  } else if (operation == DRIVER_OP_LONG_ENTRY) {
    // The address is copied as bytes, so the block needs room for a function pointer but no
    // particular alignment.
    const DriverLongEntry entry = dd_entry32;
    std::memcpy(block, &entry, sizeof entry);
  }
  return 0;
}

}  // namespace

// Copies the reply a handler has built in d.state.reply back to the caller, over the element's own
// record. The length is cut without notice to the smallest of three limits: 300 bytes asked, a
// 256-byte reply buffer and room for 512 copy 256.
void send_reply(Driver& d, const Element& e, std::size_t bytes) {
  bytes = std::min({bytes, d.state.reply.bytes.size(), e.reply_room});
  // The host holds the reply buffer's address from the open and may pass a record lying in it, so
  // the two ranges can overlap; memmove allows that.
  if (e.reply_to != nullptr && bytes > 0) std::memmove(e.reply_to, d.state.reply.data(), bytes);
}

// Tells whether the table has a handler for the code at all. The state mask is not looked at, so
// true does not mean that the element would run now.
bool dispatch_handles(std::uint32_t code) {
  const DispatchEntry* row = row_of(code);
  return row != nullptr && row->handler != nullptr;
}

}  // namespace metaink::driver

METAINK_EXPORT uint32_t dd_entry(int16_t operation, void* block, uint32_t size) {
  return metaink::driver::short_entry(operation, block, size);
}

// The driver argument is accepted but not used: the operations work on the one driver that is
// registered as open.
METAINK_EXPORT uint32_t dd_entry32(uint64_t driver, int16_t operation, void* block, uint32_t size) {
  return metaink::driver::long_entry(driver, operation, block, size);
}
