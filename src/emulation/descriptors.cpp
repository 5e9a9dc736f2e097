// The handlers of the metafile and picture descriptor elements.
//
// Metafile descriptors act only while the metafile is open outside any picture, most picture
// descriptors only between BEGIN PICTURE and BEGIN PICTURE BODY. Neither passes the client's
// precisions on: the output context is pinned to the widest forms (see descriptors.h) and the
// matching elements are sent in their place.
#include "emulation/descriptors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "binding/convert.h"
#include "binding/element_io.h"
#include "binding/families.h"
#include "element/codes.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"
#include "text/fonts.h"

namespace metaink::emulation {
namespace {

namespace el = element;
namespace bd = binding;

// The forms that the output context is pinned to.
constexpr std::uint16_t kWidestPrecision = 32;
// The client's own type is compared with 0, the integer form, in emu_set_vdc_extent; the output is
// sent 1 whatever the client chose.
constexpr std::uint16_t kVdcReal = 1;
constexpr std::int32_t kFloatingForm = 0;
// The 12 takes in the sign bit beside the 11 exponent bits of an IEEE double, so 12 + 52 fills the
// 64-bit form.
constexpr std::int32_t kDoubleExponent = 12;
constexpr std::int32_t kDoubleFraction = 52;
constexpr std::uint16_t kFontsByName = 1;
constexpr std::uint16_t kColourValues = 3;
constexpr std::uint16_t kAbsolute = 0;
constexpr std::uint32_t kColourMaximum = 255;
constexpr std::uint32_t kModelCmyk = 2;
constexpr std::uint32_t kAllBits = 0xFFFFFFFF;

// Capabilities the descriptors consult.

// A picture open (its descriptor or its body), or a segment recorded from any state: the
// width and selection modes are ignored outside these.
constexpr std::uint32_t kPictureStates = 0x1C0C;
// Announcers of multibyte codings that need the driver's character coding.
constexpr std::uint16_t kMultibyteAnnouncers[] = {2, 3, 5};

// An exact comparison, not a bit test: a mode that combines the metafile bit with others does not
// count as the metafile state here.
bool in_metafile(const EmulationState& emu) { return emu.core.mode == kModeMetafile; }
bool in_picture_descriptor(const EmulationState& emu) { return emu.core.mode == kModePicture; }

// Gives null for an unusable output as well as a missing one, so one null test in a handler covers
// both.
bd::Context* output_of(EmulationState& emu) {
  return bd::usable(emu.core.output) ? emu.core.output : nullptr;
}

// The values come out in the VDC form of c, so the point must go to that same context and no
// other.
CgiPoint vdc_point(const bd::Context& c, double x, double y) {
  return {bd::vdc_value(c, x), bd::vdc_value(c, y)};
}

// Reads three bytes at rgb, which the caller must provide, and gives channels in the colour form
// of c.
CgiDirectColour colour_from_rgb8(const bd::Context& c, const std::uint8_t* rgb) {
  std::uint32_t channels[3] = {};
  bd::rgb8_to_colour(c, rgb, channels);
  return {channels[0], channels[1], channels[2]};
}

// ---- The pins ------------------------------------------------------------------------------

void pin_vdc_type(bd::Context& out) { CSetVDCType(&out, kVdcReal); }
// Like the other pins, this takes only the context: the client's precision cannot reach the output
// because no handler passes it in.
void pin_integers(bd::Context& out) { CSetIntPrec(&out, kWidestPrecision); }
void pin_reals(bd::Context& out) {
  CSetRealPrec(&out, kFloatingForm, kDoubleExponent, kDoubleFraction);
}
void pin_indexes(bd::Context& out) { CSetIndPrec(&out, kWidestPrecision); }
void pin_colours(bd::Context& out) { CSetColrPrec(&out, kWidestPrecision); }
void pin_colour_indexes(bd::Context& out) { CSetColrIndPrec(&out, kWidestPrecision); }
// The extent runs from 0 to 255 in each channel, independently of the extent the client declared.
void pin_colour_extent(bd::Context& out) {
  const CgiDirectColour minimum = {0, 0, 0};
  const CgiDirectColour maximum = {kColourMaximum, kColourMaximum, kColourMaximum};
  CSetColrValueExtent(&out, &minimum, &maximum);
}
void pin_font_selection(bd::Context& out) { CSetFontSelMode(&out, kFontsByName); }
void pin_colour_selection(bd::Context& out) { CSetColrSelMode(&out, kColourValues); }
void pin_line_widths(bd::Context& out) { CSetLineWidthSpecMode(&out, kAbsolute); }
void pin_marker_sizes(bd::Context& out) { CSetMarkerSizeSpecMode(&out, kAbsolute); }
void pin_edge_widths(bd::Context& out) { CSetEdgeWidthSpecMode(&out, kAbsolute); }

// ---- Metafile descriptors ------------------------------------------------------------------

// The common head of the metafile descriptors: only in the metafile state, and stored only by
// a segment recorded at metafile level.
bd::Context* metafile_head(EmulationState& emu, const EmuElement& e) {
  // The order matters. The state is tested first so that a misplaced element is not even recorded,
  // and the output is looked up last so that a missing one does not keep the element from the
  // recorder. A zero from the recorder ends the work here. Callers see null in all three cases and
  // stop.
  if (!in_metafile(emu)) return nullptr;
  if (rec_record_or_process(emu, e, kStoreMetafileSegment) == 0) return nullptr;
  return output_of(emu);
}

// The handlers whose whole work is a pin.
template <void (*Apply)(bd::Context&)>
void emu_pinned(EmulationState& emu, const EmuElement& e) {
  // Apply is a template argument, so each pin becomes a plain function that fits the handler
  // tables. The parameters of the element are not read here; its arrival alone triggers the pin.
  if (bd::Context* out = metafile_head(emu, e)) Apply(*out);
}

// Tests the metafile bit instead of using metafile_head, so modes that carry this bit together
// with others are let through too. Making this an emu_pinned row would narrow it to the plain
// metafile state.
void emu_set_vdc_type(EmulationState& emu, const EmuElement& e) {
  if ((emu.core.mode & kModeMetafile) == 0) return;
  if (rec_record_or_process(emu, e, kStoreMetafileSegment) == 0) return;
  if (bd::Context* out = output_of(emu)) pin_vdc_type(*out);
}

void emu_mf_version(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = metafile_head(emu, e);
  if (out == nullptr) return;
  C_MFVersion(out, static_cast<std::int32_t>(Params::of(e).u32(0)));
}

// The parameters are a u32 byte count at 0 and the text from byte 4. A text whose conversion
// raises an error is dropped rather than sent raw.
void emu_mf_desc(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = metafile_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const auto text = p.span(4, p.u32(0));
  std::string converted;
  if (!emu_convert(emu, text, converted)) return;
  C_MFDesc(out, converted.c_str());
}

void emu_set_max_colr_ind(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = metafile_head(emu, e)) {
    C_SetMaxColrInd(out, static_cast<std::int32_t>(Params::of(e).u32(0)));
  }
}

// The client's extent is not read; a fixed one for model 2 goes out instead, with zero channels at
// the lower end and all bits set at the upper.
void emu_set_colr_value_desc_extent(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = metafile_head(emu, e);
  if (out == nullptr) return;
  // Model 2 carries its two values in the 8-byte fields at bytes 24 and 32.
  CgiColour minimum{};
  minimum.first = kModelCmyk;
  // Copying the minimum carries the model number over, so both ends of the extent name the same
  // model; only the channels are then overwritten.
  CgiColour maximum = minimum;
  std::fill(std::begin(maximum.channel), std::end(maximum.channel), kAllBits);
  C_SetColrValueDescExtent(out, &minimum, &maximum);
}

// The parameters are a u32 count of pairs at byte 0, then two 4-byte integers for each pair.
void emu_mf_elem_list(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = metafile_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  constexpr std::size_t kPair = 8;
  // Testing the size first keeps the unsigned subtraction from wrapping on a record shorter than
  // its count field. With 24 bytes of parameters, room is (24 - 4) / 8 = 2, so a stated count of 5
  // is cut to 2 and the loop reads four integers, at 4, 8, 12 and 16.
  const std::size_t room = p.bytes.size() >= 4 ? (p.bytes.size() - 4) / kPair : 0;
  const std::size_t k = std::min<std::size_t>(p.u32(0), room);
  std::vector<std::int32_t> pairs(2 * k);
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = p.i32(4 + 4 * i);
  C_MFElemList(out, static_cast<std::int32_t>(k), pairs.data());
}

void emu_begin_mf_default_replace(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = metafile_head(emu, e)) C_BeginMFDefaultReplace(out);
}

void emu_end_mf_default_replace(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = metafile_head(emu, e)) C_EndMFDefaultReplace(out);
}

// A later FONT LIST of the same metafile: the names of the list in force join the layer's
// font-name list; nothing is sent.
void emu_set_font_list(EmulationState& emu, const EmuElement&) {
  // The names come from the list already held in the core, not from this element, and are entered
  // through the client's context; without one there is nothing to enter them into.
  bd::Context* front = emu.core.front;
  if (front == nullptr) return;
  const auto& lists = emu.core.font_lists.lists;
  if (lists.empty()) return;
  for (const std::string& name : lists.back()) {
    // Called for its effect on the font-name list: the index it returns is not needed. Empty names
    // are passed over and get no entry.
    if (!name.empty()) text::font_list_index(emu, front, name.c_str());
  }
}

// No state test stands in front, unlike the handlers that use metafile_head. The table is filled
// here; emu_put_char_set_list decides whether it is also sent.
void emu_set_char_set_list(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMetafileSegment) == 0) return;
  const Params p = Params::of(e);
  DescriptorState& d = emu.descriptors;
  std::uint32_t n = 0;
  std::size_t at = 0;
  // Each entry: a u16 type at the next even offset, an i32 length at the next multiple of 4,
  // the name's bytes. The table keeps the first 32 entries, each name cut to 63 bytes.
  while (n < kCharSetSlots) {
    // A trace: the first type is at 0, its length at 4, and a 5-byte name fills 8 to 12, leaving
    // at = 13. The next type is then at 14 and its length at (14 + 5) rounded down to a multiple
    // of 4, which is 16.
    at = (at + 1) & ~std::size_t{1};
    if (!p.has(at, 2)) break;
    const std::uint16_t type = p.u16(at);
    at = (at + 2 + 3) & ~std::size_t{3};
    if (!p.has(at, 4)) break;
    const std::int32_t length = p.i32(at);
    at += 4;
    // The sign is tested before the cast, which would turn a negative length into a huge one. A
    // broken entry ends the list, but the complete entries before it stay.
    if (length < 0 || !p.has(at, static_cast<std::size_t>(length))) break;
    CharSetName& slot = d.charsets[n++];
    // Clearing the slot removes any longer name left from an earlier list and leaves a zero after
    // the copied bytes. emu_put_char_set_list measures the name with strlen and depends on that
    // zero.
    slot = CharSetName{};
    slot.type = type;
    const std::size_t kept = std::min<std::size_t>(length, kCharSetNameSize - 1);
    std::memcpy(slot.name, p.bytes.data() + at, kept);
    // Advances by the full length, not by the bytes kept; otherwise the entry after a shortened
    // name would be read from the middle of that name.
    at += static_cast<std::size_t>(length);
  }
  // A list with no readable entry still arrives here with n = 0 and so replaces the former count.
  emu_put_char_set_list(emu, n);
}

void emu_set_char_coding_ann(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const std::uint16_t announcer = Params::of(e).u16(0);
  const bool multibyte = std::find(std::begin(kMultibyteAnnouncers), std::end(kMultibyteAnnouncers),
                                   announcer) != std::end(kMultibyteAnnouncers);
  // Only the multibyte announcers depend on this capability; the others, such as 4, go to the
  // driver even while the layer emulates character coding.
  if (multibyte && emu_must_emulate(emu, kCapCharacterCoding)) return;
  if (bd::Context* out = output_of(emu)) CSetCharCodingAnn(out, announcer);
}

// ---- Picture descriptors -------------------------------------------------------------------

// The head of most picture descriptors: only between BEGIN PICTURE and BEGIN PICTURE BODY.
bd::Context* picture_head(EmulationState& emu, const EmuElement& e) {
  // Same order as metafile_head: state, recorder, output. The wider store mask is the other
  // difference. Handlers that must keep state even when the element is merely recorded cannot rely
  // on this head and test the state themselves.
  if (!in_picture_descriptor(emu)) return nullptr;
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return nullptr;
  return output_of(emu);
}

// The head of the width and selection modes: in any picture state.
bd::Context* mode_head(EmulationState& emu, const EmuElement& e, std::uint32_t mask) {
  // A bit test, so one of the mask's states is enough. The store mask is left to the caller
  // because the colour selection mode is recorded under a different one from the width and size
  // modes.
  if ((emu.core.mode & kPictureStates) == 0) return nullptr;
  if (rec_record_or_process(emu, e, mask) == 0) return nullptr;
  return output_of(emu);
}

// The head of the definitions: in any state.
bd::Context* any_head(EmulationState& emu, const EmuElement& e, std::uint32_t mask = kStoreMost) {
  // Null here means only that the recorder took the element or that no output is usable, never
  // that the state was wrong.
  if (rec_record_or_process(emu, e, mask) == 0) return nullptr;
  return output_of(emu);
}

// An embedded picture's extent mapped onto its placement, corner to corner, each axis by
// itself; an axis without extent keeps scale 1 so that the mapping stays finite.
void map_embedded_picture(EmulationState& emu) {
  const DescriptorState& d = emu.descriptors;
  bd::Context* front = emu.core.front;
  // Nothing is mapped unless the first placement asks for it. The caller must have stored the
  // embedded extent already, since it is read from the descriptor state and not passed in.
  if (emu.core.placements.empty() || front == nullptr || !emu.core.placements.front().maps) return;
  const XyzPoint& e1 = d.embedded_extent[0];
  const XyzPoint& e2 = d.embedded_extent[1];
  const auto& placed = emu.core.placements.front().corners;
  const XyzPoint b1 = {placed[0][0], placed[0][1], placed[0][2]};
  const XyzPoint b2 = {placed[1][0], placed[1][1], placed[1][2]};
  auto axis = [](double from1, double from2, double to1, double to2, double& scale,
                 double& offset) {
    // For an extent of 0 to 200 placed on 50 to 150, scale is 100 / 200 = 0.5 and offset 50, so
    // 200 lands on 150. An extent running the other way gives a negative scale and is mirrored.
    // With from1 = from2 = 10, scale is 1 and offset to1 - 10, which still puts 10 on to1. The
    // finite test also catches a span so small that the division overflows.
    const double span = from2 - from1;
    scale = span != 0 && std::isfinite((to2 - to1) / span) ? (to2 - to1) / span : 1.0;
    offset = to1 - scale * from1;
  };
  double sx, tx, sy, ty;
  axis(e1.x, e2.x, b1.x, b2.x, sx, tx);
  axis(e1.y, e2.y, b1.y, b2.y, sy, ty);
  CgiValue matrix[16];
  // Starts from identity so that the entries not set below stay neutral. Rows are four values
  // apart: x has its scale at 0 and its offset at 2, y its scale at 5 and its offset at 6. The z
  // axis is not mapped.
  xf_identity_matrix(*front, matrix);
  // The values are written in the client context's real form, because the matrix is handed to that
  // context and not to the output.
  bd::double_to_real(*front, &matrix[0], sx);
  bd::double_to_real(*front, &matrix[2], tx);
  bd::double_to_real(*front, &matrix[5], sy);
  bd::double_to_real(*front, &matrix[6], ty);
  constexpr std::uint16_t kComposed = 1;
  // Back through the layer's own entry: the transformation handlers keep the mapping, and the
  // embedded picture's END PICTURE takes it off again.
  C_SetTranMatrix2D(front, matrix, kComposed);
}

void emu_set_vdc_extent(EmulationState& emu, const EmuElement& e) {
  // Each corner takes 24 bytes, three 8-byte coordinates, though only x and y are used for the
  // picture's own extent.
  const Params p = Params::of(e);
  const XyzPoint c1 = p.point(0);
  const XyzPoint c2 = p.point(24);
  DescriptorState& d = emu.descriptors;
  // Outside the picture descriptor the extent is taken as that of an embedded picture. It is
  // neither recorded nor sent: the output keeps the outer extent and the difference is made up by
  // a transformation. Both corners must be stored before the mapping is computed.
  if (!in_picture_descriptor(emu)) {
    d.embedded_extent[0] = c1;
    d.embedded_extent[1] = c2;
    map_embedded_picture(emu);
    return;
  }
  // Stored before the recorder is asked, so the layer knows the extent even when the element goes
  // no further. The four values must be in place before the clip corners below, which are derived
  // from d.
  d.vdc_extent[0] = c1.x;
  d.vdc_extent[1] = c1.y;
  d.vdc_extent[2] = c2.x;
  d.vdc_extent[3] = c2.y;
  // Until a CLIP RECTANGLE, a picture clips at its extent.
  d.clip_rectangle[0] = emu_vdc_corner(d, 0);
  d.clip_rectangle[1] = emu_vdc_corner(d, 1);
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  // A 16-bit driver scales real coordinates onto its integers; a client of integer VDCs has
  // integers already and keeps them as they are.
  const bd::Context* front = emu.core.front;
  out->vdc_extent_scaling = front != nullptr && front->precision.vdc_type == 0 ? 1 : 0;
  const CgiPoint corners[2] = {vdc_point(*out, c1.x, c1.y), vdc_point(*out, c2.x, c2.y)};
  CSetVDCExtent(out, corners);
}

void emu_set_backg_colr(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  // The colour arrives as three bytes, red first, and is converted to the output's colour form
  // before it is sent.
  const std::uint8_t rgb[3] = {p.at<std::uint8_t>(0), p.at<std::uint8_t>(1), p.at<std::uint8_t>(2)};
  const CgiDirectColour colour = colour_from_rgb8(*out, rgb);
  CSetBackgColr(out, &colour);
}

void emu_set_dev_vp(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const XyzPoint c1 = p.point(0), c2 = p.point(24);
  const CgiPoint corners[2] = {vdc_point(*out, c1.x, c1.y), vdc_point(*out, c2.x, c2.y)};
  CSetDeviceViewport(out, corners);
}

// Spells out the steps of picture_head because the mode and scale have to be kept before the
// recorder is asked; with the head they would be lost whenever it returned null.
void emu_set_dev_vp_spec_mode(EmulationState& emu, const EmuElement& e) {
  if (!in_picture_descriptor(emu)) return;
  const Params p = Params::of(e);
  DescriptorState& d = emu.descriptors;
  d.device_viewport_mode = p.u16(0);
  // The scale is a double at byte 8; the bytes between the 2-byte mode and it are padding.
  d.metric_scale = p.f64(8);
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (bd::Context* out = output_of(emu)) {
    CSetDevVpSpecMode(out, d.device_viewport_mode, bd::real_value(*out, d.metric_scale));
  }
}

void emu_set_dev_vp_map(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  CSetDevVpMap(out, p.u16(0), p.u16(2), p.u16(4));
}

// The client's mode is not read: whatever was asked for, the output is told that colours come as
// values.
void emu_set_colr_sel_mode(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = mode_head(emu, e, kStoreMetafileSegment)) pin_colour_selection(*out);
}

void emu_set_line_width_spec_mode(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = mode_head(emu, e, kStoreMost)) pin_line_widths(*out);
}

void emu_set_marker_size_spec_mode(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = mode_head(emu, e, kStoreMost);
  if (out == nullptr) return;
  // The output is pinned to absolute sizes, so the client's mode would be lost if it were not kept
  // here. It changes only once the head has let the element through.
  emu.descriptors.marker_size_mode = Params::of(e).u16(0);
  pin_marker_sizes(*out);
}

void emu_set_edge_width_spec_mode(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = mode_head(emu, e, kStoreMost)) pin_edge_widths(*out);
}

void emu_set_char_ht_spec_mode(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = mode_head(emu, e, kStoreMost)) {
    // The one mode of this group that goes out as the client gave it, with no pin.
    CSetCharHtSpecMode(out, Params::of(e).u16(0));
  }
}

void emu_set_line_edge_type_def(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = any_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const std::int32_t n = p.i32(16);
  constexpr std::size_t kDashes = 20;
  // The sign is tested before the cast. Three dashes need 12 bytes from byte 20, so at least 32
  // bytes of parameters; a shorter record drops the whole definition, where the element list would
  // be cut to what fits.
  if (n < 0 || !p.has(kDashes, 4 * static_cast<std::size_t>(n))) return;
  std::vector<std::int32_t> dashes(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < dashes.size(); ++i) dashes[i] = p.i32(kDashes + 4 * i);
  CSetLineEdgeTypeDef(out, static_cast<std::int32_t>(p.u32(0)), bd::vdc_value(*out, p.f64(8)), n,
                      dashes.data());
}

void emu_set_geo_pat_def(EmulationState& emu, const EmuElement& e) {
  // The result is not tested until after the emulated branch, so the layer keeps the definition
  // even when the recorder ends the processing or no output is usable.
  bd::Context* out = any_head(emu, e);
  const Params p = Params::of(e);
  if (emu_must_emulate(emu, kCapGeometricPattern)) {
    // Kept whole, one copy per pattern index, for the pattern tiling.
    std::array<std::uint8_t, kPatternRecordSize> copy{};
    // A longer record is cut and a shorter one padded with zeros, so the copies all have one size
    // and the comparison below stays within them.
    std::copy_n(e.record.begin(), std::min(e.record.size(), copy.size()), copy.begin());
    auto& list = emu.descriptors.geometric_patterns;
    constexpr std::size_t kIndexAt = 24;
    // Compares the index as raw bytes. kIndexAt counts from the start of the record, whereas the
    // offsets given to p count from the start of the parameters.
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& kept) {
      return std::memcmp(kept.data() + kIndexAt, copy.data() + kIndexAt, 4) == 0;
    });
    // A repeated index overwrites its copy in place, so the list holds one entry for each index
    // and does not grow on redefinition.
    if (same != list.end()) {
      *same = copy;
    } else {
      list.push_back(copy);
    }
    return;
  }
  if (out == nullptr) return;
  const XyzPoint c1 = p.point(8), c2 = p.point(32);
  const CgiPoint corners[2] = {vdc_point(*out, c1.x, c1.y), vdc_point(*out, c2.x, c2.y)};
  CSetGeoPatDef(out, static_cast<std::int32_t>(p.u32(0)), static_cast<std::int32_t>(p.u32(4)),
                corners);
}

// The bundle representations: the layer keeps its own bundles.
void emu_set_representation(EmulationState& emu, const EmuElement& e) { picture_head(emu, e); }

void emu_set_backg_style(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  const std::uint32_t segment = Params::of(e).u32(0);
  // The segment number is sent only if the driver has segments and their retention needs no
  // emulation. Failing either, the number joins the layer's own list.
  if (!emu_must_emulate(emu, kCapRetainedSegments) && !emu_capability_missing(emu, kCapSegments)) {
    C_SetBackgStyle(out, static_cast<std::int32_t>(segment));
    return;
  }
  // Appended without a search, so the order of arrival and repeated numbers are both preserved.
  emu.descriptors.background_segments.push_back(segment);
}

void emu_set_background_style(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  // The rectangle is taken from the extent that emu_set_vdc_extent stored, so VDC EXTENT has to
  // come before this element for the two to agree. The element's colours and corners are not used
  // on this path.
  if (emu_must_emulate(emu, kCapBackgroundStyle)) {
    const DescriptorState& d = emu.descriptors;
    const CgiPoint corners[2] = {vdc_point(*out, d.vdc_extent[0], d.vdc_extent[1]),
                                 vdc_point(*out, d.vdc_extent[2], d.vdc_extent[3])};
    QUEN_CRect(out, corners);
    return;
  }
  // Two colours of three bytes each, the second starting at byte 3. The corners begin at 8, after
  // two bytes of padding.
  const std::uint8_t rgb[6] = {p.at<std::uint8_t>(0), p.at<std::uint8_t>(1), p.at<std::uint8_t>(2),
                               p.at<std::uint8_t>(3), p.at<std::uint8_t>(4), p.at<std::uint8_t>(5)};
  const CgiDirectColour colours[2] = {colour_from_rgb8(*out, rgb), colour_from_rgb8(*out, rgb + 3)};
  const XyzPoint c1 = p.point(8), c2 = p.point(32);
  const CgiPoint corners[2] = {vdc_point(*out, c1.x, c1.y), vdc_point(*out, c2.x, c2.y)};
  C_SetBackgroundStyle(out, colours, corners, p.u16(56), p.i32(60));
}

CgiPoint3 vdc_point3(const bd::Context& c, const XyzPoint& p) {
  return {bd::vdc_value(c, p.x), bd::vdc_value(c, p.y), bd::vdc_value(c, p.z)};
}

// The 3-D view elements: kept by the layer's views while the driver lacks them, which needs a
// view being described; sent otherwise.
void emu_set_view_orientation(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  // Tested after the head, so the layer's views receive only elements that the recorder has let
  // through and that arrive in the picture descriptor state.
  if (emu_must_emulate(emu, kCap3dViews)) return v3d_keep_view_orientation(emu, e);
  const Params p = Params::of(e);
  const CgiPoint3 reference = vdc_point3(*out, p.point(0));
  CgiValue normal[3], up[3];
  // The reference point has a 32-byte slot, but the two vectors are packed: the normal is read at
  // 32, 40 and 48, the up vector at 56, 64 and 72.
  for (std::size_t i = 0; i < 3; ++i) {
    normal[i] = bd::vdc_value(*out, p.f64(32 + 8 * i));
    up[i] = bd::vdc_value(*out, p.f64(56 + 8 * i));
  }
  C_SetViewOrientation(out, &reference, normal, up);
}

void emu_set_view_mapping(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  if (emu_must_emulate(emu, kCap3dViews)) return v3d_keep_view_mapping(emu, e);
  const Params p = Params::of(e);
  // Points have 32-byte slots here: the window's corners at 0 and 32, the reference point at 64.
  // The distance follows at 96 and the 2-byte projection field at 104.
  const CgiPoint3 window[2] = {vdc_point3(*out, p.point(0)), vdc_point3(*out, p.point(32))};
  const CgiPoint3 reference = vdc_point3(*out, p.point(64));
  C_SetViewMapping(out, window, &reference, bd::vdc_value(*out, p.f64(96)), p.u16(104));
}

void emu_set_vdc_extent3d(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = any_head(emu, e);
  if (out == nullptr) return;
  v3d_keep_vdc_extent(emu, e);  // it bounds the rays that the layer flattens
  // The extent has been kept by now, whether or not 3-D goes through; only the sending depends on
  // pass_3d.
  if (!emu.core.pass_3d) return;
  const Params p = Params::of(e);
  const CgiPoint3 corners[2] = {vdc_point3(*out, p.point(0)), vdc_point3(*out, p.point(32))};
  C_SetVDCExtent3D(out, corners);
}

void emu_set_view_orientation_matrix(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = picture_head(emu, e);
  if (out == nullptr) return;
  // Decided by pass_3d and not by the view capability that the other two view handlers ask about,
  // so a matrix and an orientation may take different routes.
  if (!emu.core.pass_3d) return v3d_keep_view_matrix(emu, e);
  const Params p = Params::of(e);
  CgiValue matrix[16];
  // Matrix entries use the output's real form, not its VDC form, which the coordinates in the
  // other view handlers need.
  for (std::size_t i = 0; i < 16; ++i) matrix[i] = bd::real_value(*out, p.f64(8 * i));
  C_SetViewOrientationMatrix(out, matrix);
}

void emu_set_prim_context_assoc(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  // Nothing is sent to the output from here. When association needs no emulation the element ends
  // at this line.
  if (!emu_must_emulate(emu, kCapAssociation)) return;
  const Params p = Params::of(e);
  constexpr std::int32_t kPeek = 0;
  emu_pop_attr(emu, static_cast<std::int32_t>(p.u32(0)), p.i32(4), kPeek);
}

// HATCH STYLE DEFINITION as its function wrote it: index, n lines (2n direction values, n
// widths as VDC values, n types), m, n values, then m entries of {first, second, index,
// colour}, each entry on 8-byte boundaries.
void emu_resend_hatch_style_def(EmulationState& emu, const EmuElement& e) {
  // The result is used without a test, so the caller must have made sure that a usable output
  // exists, as emu_set_hatch_style_def does through its head.
  bd::Context* out = output_of(emu);
  // The reader moves forward with each call, so the loops below must stay in the order of the
  // fields; swapping two of them would read one array's bytes as another's.
  element::RecordReader r = e.reader();
  const std::int32_t style = r.index();
  const std::int32_t n = r.integer();
  // One line costs 32 bytes: two directions and a width of 8 each, a type and a value of 4 each.
  constexpr std::size_t kLineBytes = 8 * 3 + 4 * 2;
  // Bounding n by the bytes left keeps a false count from causing a large allocation: with 100
  // bytes remaining, at most 3 lines are accepted. Dividing the remainder instead of multiplying n
  // also avoids overflow.
  if (n < 0 || static_cast<std::size_t>(n) > r.remaining() / kLineBytes) return;
  const auto lines = static_cast<std::size_t>(n);
  std::vector<CgiValue> vectors(2 * lines), widths(lines);
  std::vector<std::int32_t> types(lines), values(lines);
  for (CgiValue& v : vectors) v = bd::vdc_value(*out, r.vdc());
  for (CgiValue& v : widths) v = bd::vdc_value(*out, r.vdc());
  for (std::int32_t& v : types) v = r.integer();
  // The count of entries stands before the n values, so it has to be read here although the
  // entries themselves come last.
  const std::int32_t m = r.integer();
  for (std::int32_t& v : values) v = r.integer();
  constexpr std::size_t kEntryBytes = 16 + element::kColourSlot32;
  // Checks m against the space left before the entries are allocated, and gives up if an earlier
  // read ran short, since m could then be meaningless.
  if (m < 0 || static_cast<std::size_t>(m) > r.remaining() / kEntryBytes || r.short_read) return;
  std::vector<CgiHatchEntry> entries(static_cast<std::size_t>(m));
  for (CgiHatchEntry& entry : entries) {
    // The three 4-byte integers take 12 bytes from an 8-byte boundary, and the second align skips
    // to 16, where the colour slot begins. That is the 16 in kEntryBytes.
    r.align(8);
    entry.first = r.integer();
    entry.second = r.integer();
    entry.index = r.index();
    r.align(8);
    ColourSpec spec;
    const auto bytes = r.raw(spec.bytes.size());
    std::copy(bytes.begin(), bytes.end(), spec.bytes.begin());
    // The colour is resolved when the definition is sent, so the output receives it in its own
    // form and not as the client specified it.
    entry.colour = emu_colr_to_output(emu, spec);
  }
  // A read that ran short in an entry drops the whole definition; the driver is not given a
  // partial one.
  if (r.short_read) return;
  CSetHatchStyleDef(out, style, n, vectors.data(), widths.data(), types.data(), m, values.data(),
                    entries.data());
}

void emu_set_hatch_style_def(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = any_head(emu, e);
  // As with the geometric patterns, the emulated branch does not look at out, so the definition is
  // kept even when the head returned null.
  if (emu_must_emulate(emu, kCapHatchDefinition)) {
    // The hatch fills draw the client's definition themselves.
    fill_hatch_def_put(emu, &e, nullptr);
    return;
  }
  if (out != nullptr) emu_resend_hatch_style_def(emu, e);
}

// Each row ties an element code to its handler. The table must have static storage because
// emu_rows_metafile_descriptors hands out a view of it.
constexpr EmuRow kMetafileRows[] = {
    {el::kFontSelectionMode, emu_pinned<pin_font_selection>},
    {el::kMetafileVersion, emu_mf_version},
    {el::kMetafileDescription, emu_mf_desc},
    {el::kVdcType, emu_set_vdc_type},
    {el::kIntegerPrecision, emu_pinned<pin_integers>},
    {el::kRealPrecision, emu_pinned<pin_reals>},
    {el::kIndexPrecision, emu_pinned<pin_indexes>},
    {el::kColourPrecision, emu_pinned<pin_colours>},
    {el::kColourIndexPrecision, emu_pinned<pin_colour_indexes>},
    {el::kMaximumColourIndex, emu_set_max_colr_ind},
    {el::kColourValueExtent, emu_pinned<pin_colour_extent>},
    {el::kColourValueDescriptionExtent, emu_set_colr_value_desc_extent},
    {el::kMetafileElementList, emu_mf_elem_list},
    {el::kMetafileDefaultsReplacement, emu_begin_mf_default_replace},
    {el::kEndDefaultsReplacement, emu_end_mf_default_replace},
    {el::kFontList, emu_set_font_list},
    {el::kCharacterSetList, emu_set_char_set_list},
    {el::kCharacterCodingAnnouncer, emu_set_char_coding_ann},
};

// The five bundle representations (line, marker, text, fill, edge), one handler for all.
constexpr el::Code kLineRepresentation = 523, kMarkerRepresentation = 524,
                   kTextRepresentation = 525, kFillRepresentation = 526, kEdgeRepresentation = 527;

// A row says nothing about the states in which its element acts: the definitions here work in any
// state, the others test for theirs. A new row needs a handler with the right head.
constexpr EmuRow kPictureRows[] = {
    {el::kVdcExtent, emu_set_vdc_extent},
    {el::kBackgroundColour, emu_set_backg_colr},
    {el::kDeviceViewport, emu_set_dev_vp},
    {el::kDeviceViewportSpecMode, emu_set_dev_vp_spec_mode},
    {el::kColourSelectionMode, emu_set_colr_sel_mode},
    {el::kLineEdgeTypeDefinition, emu_set_line_edge_type_def},
    {el::kGeometricPatternDefinition, emu_set_geo_pat_def},
    {el::kHatchStyleDefinition, emu_set_hatch_style_def},
    {el::kDeviceViewportMapping, emu_set_dev_vp_map},
    {kLineRepresentation, emu_set_representation},
    {kMarkerRepresentation, emu_set_representation},
    {kTextRepresentation, emu_set_representation},
    {kFillRepresentation, emu_set_representation},
    {kEdgeRepresentation, emu_set_representation},
    {el::kLineWidthSpecMode, emu_set_line_width_spec_mode},
    {el::kMarkerSizeSpecMode, emu_set_marker_size_spec_mode},
    {el::kEdgeWidthSpecMode, emu_set_edge_width_spec_mode},
    {el::kCharHeightSpecMode, emu_set_char_ht_spec_mode},
    {el::kBackgroundStyle, emu_set_backg_style},
    {el::kBackgroundStyleEscape, emu_set_background_style},
    {el::kViewOrientation, emu_set_view_orientation},
    {el::kViewMapping, emu_set_view_mapping},
    {el::kVdcExtent3D, emu_set_vdc_extent3d},
    {el::kViewOrientationMatrix, emu_set_view_orientation_matrix},
    {el::kPrimitiveContextAssociation, emu_set_prim_context_assoc},
};

}  // namespace

Params Params::of(const EmuElement& e) { return {e.parameters()}; }

// Success is judged by whether this conversion raised the element's first error. From 0 to 5 gives
// false; if 5 was already set beforehand the result is true, since that error is not this call's
// doing. out is assigned in either case.
bool emu_convert(EmulationState& emu, std::span<const std::uint8_t> bytes, std::string& out) {
  const std::uint16_t before = emu.core.element_error;
  out = emu_convert_string(emu, bytes, 0);
  return before != 0 || emu.core.element_error == 0;
}

void emu_put_char_set_list(EmulationState& emu, std::uint32_t n) {
  DescriptorState& d = emu.descriptors;
  // The count is limited to the slots and stored before the early returns, so the layer's own
  // table is current even when nothing is sent.
  n = std::min<std::uint32_t>(n, kCharSetSlots);
  d.charset_count = n;
  bd::Context* out = output_of(emu);
  const bd::Context* front = emu.core.front;
  if (out == nullptr || front == nullptr) return;
  // A driver that states character sets of its own keeps them.
  if (bd::capability(*front, kCapCharacterSets) != 0) return;
  // Sized once and not grown afterwards: the entries hold c_str pointers into these strings, and a
  // reallocation could leave them dangling before the call below.
  std::vector<std::string> names(n);
  std::vector<CgiCharSetEntry> entries(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const CharSetName& slot = d.charsets[i];
    const auto raw =
        std::span(reinterpret_cast<const std::uint8_t*>(slot.name), std::strlen(slot.name));
    // One name that cannot be converted stops the whole list. The count stays stored, but
    // charset_list_sent is not set.
    if (!emu_convert(emu, raw, names[i])) return;
    entries[i] = {slot.type, names[i].c_str()};
  }
  d.charset_list_sent = true;
  CSetCharSetList(out, static_cast<std::int32_t>(n), entries.data());
}

// The spans view the constant tables above, so callers may keep them for the life of the program.
std::span<const EmuRow> emu_rows_metafile_descriptors() { return kMetafileRows; }
std::span<const EmuRow> emu_rows_picture_descriptors() { return kPictureRows; }

}  // namespace metaink::emulation
