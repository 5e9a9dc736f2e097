// Delimiter elements, and the descriptors that the binding sends itself around BEGIN PICTURE
// and BEGIN PICTURE BODY for whatever the caller has not declared: values that describe the
// records actually written (reals under the 32-bit protocol, 16-bit integers under the 16-bit
// one) and that reset the caller-side forms to the standard defaults.
#include <cstring>

#include "binding/colour_writer.h"
#include "binding/element_io.h"
#include "binding/families.h"
#include "binding/slots.h"
#include "platform/export.h"

namespace metaink::binding {
namespace {

namespace el = metaink::element;

constexpr const char* kDescription = "Velloran Software Labs v03.01";
constexpr std::uint16_t kPrecision32 = 32;
constexpr std::uint16_t kPrecision16 = 16;
constexpr std::uint16_t kColourBits = 8;
constexpr std::int32_t kMaximumColourIndex = 255;
constexpr std::uint32_t kWhite = 255;
// The largest signed 16-bit value, so the default upper corner still reads back whole at the
// default integer precision of 16.
constexpr double kIntegerExtent = 32767;
constexpr double kMitreLimit = 10.0;
constexpr std::size_t kFontSelectionCapability = 39;
constexpr std::uint32_t kNative = 0xFFFFFFFFu;

// Maps a descriptor's element code to its counter: code 256 gives the base slot, code 260 the base
// plus 4. The code must be at least 256.
std::size_t md(el::Code code) { return kSlotMetafileBase + (code - 256); }
// send_counted raises these counters, so an element sent by the caller suppresses its default, and
// a default already sent is not repeated while its counter stands.
bool unsent(const Context& c, std::size_t slot) { return c.sent[slot] == 0; }

// Runs at each C_BeginPic. The precision steps come before the colour and element list steps,
// because those write their fields at the precisions settled here.
void metafile_defaults(Context& c) {
  Context* ctx = &c;
  const bool long_records = c.protocol == Protocol::k32;
  const std::uint16_t wide = long_records ? kPrecision32 : kPrecision16;
  Precision& p = c.precision;
  if (unsent(c, md(el::kMetafileVersion)))
    send_counted(ctx, md(el::kMetafileVersion), el::kMetafileVersion, [](Context& c2) {
      const std::int32_t one = 1;
      c2.slots.ints(c2, 1, &one);
    });
  if (unsent(c, md(el::kMetafileDescription)))
    send_counted(ctx, md(el::kMetafileDescription), el::kMetafileDescription, [](Context& c2) {
      // The description is 8-bit text whatever the character coding.
      const std::uint32_t coding = c2.character_coding;
      // The coding is switched for this one write and put back at once, so that the caller's own
      // strings keep the coding the caller chose.
      c2.character_coding = 1;
      c2.slots.strings(c2, 1, &kDescription);
      c2.character_coding = coding;
    });
  if (unsent(c, md(el::kVdcType))) {
    // The context holds the declared type while the record is written and drops to 0 afterwards.
    // Under the 32-bit protocol the record therefore says 1, while the caller's values are taken
    // as integer VDC.
    p.vdc_type = long_records ? 1 : 0;
    send_counted(ctx, md(el::kVdcType), el::kVdcType, word(long_records ? 1 : 0));
    p.vdc_type = 0;
  }
  if (unsent(c, md(el::kIntegerPrecision))) {
    // The same two steps as for the VDC type: wide during the write, 16 afterwards. From then on a
    // caller's slot counts only its low 16 bits, signed, so 40000 reads as -25536.
    p.integer = wide;
    send_counted(ctx, md(el::kIntegerPrecision), el::kIntegerPrecision, word(wide));
    p.integer = kPrecision16;
  }
  if (unsent(c, md(el::kRealPrecision))) set_real_precision(ctx, 0, 12, 52, false);
  if (unsent(c, md(el::kIndexPrecision))) {
    send_counted(ctx, md(el::kIndexPrecision), el::kIndexPrecision, word(wide));
    // Changed after the send, so the record may declare 32 while the caller's indexes are read at
    // 16.
    p.index = kPrecision16;
  }
  if (unsent(c, md(el::kColourPrecision))) {
    send_counted(ctx, md(el::kColourPrecision), el::kColourPrecision, word(kColourBits));
    p.colour = kColourBits;
  }
  if (unsent(c, md(el::kColourIndexPrecision))) {
    send_counted(ctx, md(el::kColourIndexPrecision), el::kColourIndexPrecision, word(wide));
    p.colour_index = kPrecision16;
  }
  // 255 reads back as 255 at each listed colour index precision, even at 8 bits, since colour
  // indexes are unsigned. A precision the caller declared earlier does not alter it.
  if (unsent(c, md(el::kMaximumColourIndex)))
    send_counted(ctx, md(el::kMaximumColourIndex), el::kMaximumColourIndex,
                 colour_index(kMaximumColourIndex));
  if (unsent(c, md(el::kColourValueExtent))) {
    // Both extremes in the caller's form at the colour precision, so the writer reads 0 and 255.
    std::uint32_t low[3] = {0, 0, 0}, high[3] = {kWhite, kWhite, kWhite};
    // Stored in the context as well as sent, because the conversions between direct colours and
    // 8-bit RGB scale by this extent.
    c.extent_minimum = {low[0], low[1], low[2]};
    c.extent_maximum = {high[0], high[1], high[2]};
    const CgiDirectColour pair[2] = {c.extent_minimum, c.extent_maximum};
    send_counted(ctx, md(el::kColourValueExtent), el::kColourValueExtent, direct_colours(2, pair));
  }
  if (unsent(c, md(el::kMetafileElementList))) {
    // One list item is a pair of indexes, hence a count of 1 before two values. Indexes are
    // signed, so -1 survives at 16 bits.
    const std::int32_t pair[2] = {-1, 1};
    send_counted(ctx, md(el::kMetafileElementList), el::kMetafileElementList, integer(1),
                 indexes(2, pair));
  }
  if (unsent(c, kSlotMetafileBase + 16)) {
    // The caller's mode and the driver's are kept apart. An answer of kNative makes the effective
    // mode 0; an answer of 2 makes it 2 and sends 2, while the caller's mode stays 0.
    c.caller_font_mode = 0;
    const std::uint32_t answer = capability(c, kFontSelectionCapability);
    c.effective_font_mode = answer == kNative ? 0 : answer;
    send_counted(ctx, kSlotMetafileBase + 16, el::kFontSelectionMode,
                 word(static_cast<std::uint16_t>(c.effective_font_mode)));
  }
}

// Sends a complete view 0: description, orientation, mapping, end, then its status. Coordinates go
// through the caller's current VDC form. Only the opening element is counted, which is enough to
// stop a second default.
void view_default(Context& c) {
  Context* ctx = &c;
  const auto v = [&c](double value) { return vdc_value(c, value); };
  const auto point3 = [&v](double x, double y, double z) { return CgiPoint3{v(x), v(y), v(z)}; };
  send_counted(ctx, kSlotViewDescription, el::kBeginViewDescription, index(0), word(1));
  const CgiPoint3 origin = point3(0, 0, 0);
  // Seen from +z with y up: x and y are drawn as they are.
  const CgiValue normal[3] = {v(0), v(0), v(1)};
  const CgiValue up[3] = {v(0), v(1), v(0)};
  // The list fields keep pointers to these local arrays. That works because send runs each field
  // before it returns; a field must not be kept beyond its arrays.
  send(ctx, el::kViewOrientation, points3(1, &origin), vdcs(3, normal), vdcs(3, up));
  const CgiPoint3 window[2] = {point3(0, 0, 0), point3(1, 1, 0)};
  // Centred over the window, whose corners are (0, 0) and (1, 1), and 5 units along +z from it.
  const CgiPoint3 reference = point3(0.5, 0.5, 5.0);
  send(ctx, el::kViewMapping, points3(2, window), points3(1, &reference), vdc(v(0)), word(1));
  send(ctx, el::kEndViewDescription);
  send(ctx, el::kViewStatus, index(0), word(1));
}

void picture_defaults(Context& c) {
  Context* ctx = &c;
  if (unsent(c, kSlotDeviceViewportSpec)) CSetDevVpSpecMode(ctx, 0, real_value(c, 1.0));
  if (unsent(c, kSlotColourSelection)) set_colour_selection_mode(ctx, 0);
  // The member pointer lets one loop set the matching mode in the context as well as send it.
  // width_defaults reads those modes later, so a mode the caller declared must be left alone.
  const struct {
    std::size_t slot;
    el::Code code;
    std::uint16_t Precision::*mode;
  } spec_modes[] = {{kSlotLineWidthSpec, el::kLineWidthSpecMode, &Precision::line_width_mode},
                    {kSlotMarkerSizeSpec, el::kMarkerSizeSpecMode, &Precision::marker_size_mode},
                    {kSlotEdgeWidthSpec, el::kEdgeWidthSpecMode, &Precision::edge_width_mode}};
  for (const auto& s : spec_modes) {
    if (!unsent(c, s.slot)) continue;
    c.precision.*s.mode = 0;
    send_counted(ctx, s.slot, s.code, word(0));
  }
  // Integer VDC gets 0 to 32767 on both axes, real VDC 0 to 1. This precedes the viewport default,
  // which reads c.vdc_extent. With 3D on, neither default is sent.
  if (unsent(c, kSlotVdcExtent) && c.three_d == 0) {
    const double far = c.precision.vdc_type == 0 ? kIntegerExtent : 1.0;
    const CgiPoint corners[2] = {{vdc_value(c, 0), vdc_value(c, 0)},
                                 {vdc_value(c, far), vdc_value(c, far)}};
    CSetVDCExtent(ctx, corners);
  }
  if (unsent(c, kSlotCharHeightSpec))
    send_counted(ctx, kSlotCharHeightSpec, el::kCharHeightSpecMode, word(0));
  if (unsent(c, kSlotDeviceViewport) && c.three_d == 0) {
    // The whole VDC extent, not a clip rectangle set since: a driver that honours the viewport
    // would otherwise show only the clipped part, enlarged.
    CgiPoint corners[2];
    for (int i = 0; i < 2; ++i) {
      const double x = vdc_to_double(c, &c.vdc_extent[i].x),
                   y = vdc_to_double(c, &c.vdc_extent[i].y);
      // Device points: f64 for real VDC, i16 for integer VDC.
      corners[i] = {};
      // The corner is cleared first because an i16 fills two of a cell's eight bytes, and the rest
      // would otherwise hold indeterminate data.
      store_device_point(c, corners[i], x, y);
    }
    send_counted(ctx, kSlotDeviceViewport, el::kDeviceViewport, dev_points(2, corners));
  }
}

// In mode 0 a width is a VDC length taken from the extent size: for a size of 32767, lines and
// edges get 32.767 and markers 327.67 before conversion. In other modes it is the real 1.0. These
// records are not counted, so they follow every picture body.
std::uint16_t width_defaults(Context& c) {
  Context* ctx = &c;
  const double e = c.extent_size;
  const auto value = [&c](std::uint16_t mode, double absolute) {
    return mode == 0 ? vdc_value(c, absolute) : real_value(c, 1.0);
  };
  send(ctx, el::kLineWidth, line_width(value(c.precision.line_width_mode, e / 1000)));
  send(ctx, el::kEdgeWidth, edge_width(value(c.precision.edge_width_mode, e / 1000)));
  return send(ctx, el::kMarkerSize, marker_size(value(c.precision.marker_size_mode, e / 100)));
}

}  // namespace

}  // namespace metaink::binding

using namespace metaink::binding;
namespace el = metaink::element;

METAINK_EXPORT uint16_t C_NoOp(BindingContext* ctx, uint16_t n, const void* bytes) {
  return send_counted(ctx, kSlotNoOp, el::kNoOp, data(n, bytes));
}

METAINK_EXPORT uint16_t C_BeginPic(BindingContext* ctx, const char* name) {
  // Checked here and not left to send_counted, because metafile_defaults dereferences the context
  // and changes its precisions.
  if (!usable(ctx)) return kErrorNoDriver;
  metafile_defaults(*ctx);
  return send_counted(ctx, kSlotBeginPicture, el::kBeginPicture, text(name));
}

// The order matters: view and picture descriptors go before the body record, while VDC real
// precision, mitre limit and widths go after it. Statuses of the earlier sends are dropped; the
// result is that of the marker size record.
METAINK_EXPORT uint16_t C_BeginPicBody(BindingContext* ctx) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  if (c.three_d != 0 && unsent(c, kSlotViewDescription)) view_default(c);
  picture_defaults(c);
  // The caller works in indexes but the driver takes direct colours, so each deferred colour
  // restarts as an index: 0 for kDeferAux, 1 for the others. The colour table also counts as not
  // yet seen.
  if (c.caller_colour_mode == kColourIndexed && c.effective_colour_mode == kColourDirect) {
    for (std::size_t slot = 0; slot < kDeferredColours; ++slot) {
      c.deferred[slot] = {};
      c.deferred[slot].first = unsigned_at(c.precision.colour_index, slot == kDeferAux ? 0 : 1);
    }
    c.colour_table_seen = false;
  }
  send_counted(ctx, kSlotBeginPictureBody, el::kBeginPictureBody);
  // Guarded by its own counter, so a real precision declared by the caller does not suppress it.
  if (unsent(c, kSlotVdcRealPrecision)) set_real_precision(ctx, 0, 12, 52, true);
  if (unsent(c, kSlotMitreLimit))
    send_counted(ctx, kSlotMitreLimit, el::kMitreLimit, real(real_value(c, kMitreLimit)));
  return width_defaults(c);
}

METAINK_EXPORT uint16_t C_EndPic(BindingContext* ctx) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  // Raised before the record is sent, so it is already set while the element is written.
  c.element_flags |= kFlagEndPictureSent;
  send_counted(ctx, kSlotEndPicture, el::kEndPicture);
  drop_reduction_map(c);
  c.colour_table_seen = false;
  // Zeroed counters make unsent true again, so defaults guarded by them are sent anew for the next
  // picture. Both ends are included: slot 35 and slots 43 to 63 keep their counts.
  const auto clear = [&c](std::size_t first, std::size_t last) {
    for (std::size_t slot = first; slot <= last; ++slot) c.sent[slot] = 0;
  };
  clear(25, 34);
  clear(36, 42);
  clear(64, 98);
  // Returned whatever status the end record gave.
  return 0;
}

METAINK_EXPORT uint16_t CBeginSeg(BindingContext* ctx, int32_t segment, const CgiPoint* corners,
                                  const char* name) {
  return send(ctx, el::kBeginSegment, index(segment), points(2, corners), text(name));
}

METAINK_EXPORT uint16_t CEndSeg(BindingContext* ctx) { return send(ctx, el::kEndSegment); }

METAINK_EXPORT uint16_t CBeginTileArray(BindingContext* ctx, const CgiPoint* position,
                                        uint16_t cell_path, uint16_t line_progression,
                                        int32_t tiles_path, int32_t tiles_line,
                                        int32_t cells_per_tile_path, int32_t cells_per_tile_line,
                                        CgiValue cell_size_path, CgiValue cell_size_line,
                                        int32_t offset_path, int32_t offset_line,
                                        int32_t cells_path, int32_t cells_line) {
  // The arrays group neighbouring fields of one type; the calls below keep the order of the
  // record, with the two real cell sizes between the integers.
  const std::int32_t first[4] = {tiles_path, tiles_line, cells_per_tile_path, cells_per_tile_line};
  const CgiValue sizes[2] = {cell_size_path, cell_size_line};
  const std::int32_t last[4] = {offset_path, offset_line, cells_path, cells_line};
  return send(ctx, el::kBeginTileArray, points(1, position), word(cell_path),
              word(line_progression), integers(4, first), reals(2, sizes), integers(4, last));
}

METAINK_EXPORT uint16_t CEndTileArray(BindingContext* ctx) { return send(ctx, el::kEndTileArray); }

METAINK_EXPORT uint16_t CBegProtRegion(BindingContext* ctx, int32_t region) {
  // The 16-bit protocol carries protection regions as escapes. The region travels as two data
  // bytes, its low 16 bits, so 65537 becomes 1, and the index precision plays no part. A null
  // context falls through to send, which returns the error.
  if (ctx != nullptr && ctx->protocol == Protocol::k16) {
    const auto low = static_cast<std::uint16_t>(region);
    return send(ctx, el::kEscape, integer(el::kEscapeBeginProtection), data(sizeof low, &low));
  }
  return send(ctx, el::kBeginProtectionRegion, index(region));
}

METAINK_EXPORT uint16_t CEndProtRegion(BindingContext* ctx) {
  // The escape keeps its identifier and a data field of length zero, so a null pointer goes with
  // it.
  if (ctx != nullptr && ctx->protocol == Protocol::k16)
    return send(ctx, el::kEscape, integer(el::kEscapeEndProtection), data(0, nullptr));
  return send(ctx, el::kEndProtectionRegion);
}

METAINK_EXPORT uint16_t CBeginCompoundTextPath(BindingContext* ctx) {
  return send(ctx, el::kBeginCompoundTextPath);
}
METAINK_EXPORT uint16_t CEndCompoundTextPath(BindingContext* ctx) {
  return send(ctx, el::kEndCompoundTextPath);
}
METAINK_EXPORT uint16_t C_EndPattern(BindingContext* ctx) { return send(ctx, el::kEndPattern); }
METAINK_EXPORT uint16_t C_BeginPattern(BindingContext* ctx, int32_t pattern) {
  return send(ctx, el::kBeginPattern, index(pattern));
}
METAINK_EXPORT uint16_t C_Init3D(BindingContext* ctx) {
  // Must come before C_BeginPicBody to take effect there: it turns on the default view and turns
  // off the default VDC extent and viewport. C_EndPic does not clear it.
  if (usable(ctx)) ctx->three_d = 1;
  return send(ctx, el::kInit3D);
}
METAINK_EXPORT uint16_t C_EndViewDescription(BindingContext* ctx) {
  return send(ctx, el::kEndViewDescription);
}
METAINK_EXPORT uint16_t C_BeginViewDescription(BindingContext* ctx, int32_t view, uint16_t kind) {
  // Counted, so that a view described by the caller keeps C_BeginPicBody from sending the default
  // one.
  return send_counted(ctx, kSlotViewDescription, el::kBeginViewDescription, index(view),
                      word(kind));
}
METAINK_EXPORT uint16_t C_EndObject3D(BindingContext* ctx) { return send(ctx, el::kEndObject3D); }
METAINK_EXPORT uint16_t C_BeginObject3D(BindingContext* ctx, uint16_t kind) {
  return send(ctx, el::kBeginObject3D, word(kind));
}
METAINK_EXPORT uint16_t C_EndPatchDef(BindingContext* ctx) { return send(ctx, el::kEndPatchDef); }
METAINK_EXPORT uint16_t C_BeginPatchDef(BindingContext* ctx, int32_t patch, const CgiPoint* corners,
                                        int32_t first, int32_t second, uint16_t kind) {
  // Exactly two corner points are read from the caller's array, whatever the patch kind.
  return send(ctx, el::kBeginPatchDef, index(patch), points(2, corners), integer(first),
              integer(second), word(kind));
}
METAINK_EXPORT uint16_t CEndGroup(BindingContext* ctx) { return send(ctx, el::kEndGroup); }
METAINK_EXPORT uint16_t CBeginGroup(BindingContext* ctx, int32_t group, const CgiPoint* corners) {
  return send(ctx, el::kBeginGroup, index(group), points(2, corners));
}
