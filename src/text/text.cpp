// TEXT and APPEND TEXT through the layer.
#include "text/text.h"

#include <algorithm>
#include <cmath>

#include "binding/convert.h"
#include "element/codes.h"
#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"
#include "metaink/binding.h"
#include "text/charsets.h"
#include "text/pending_text.h"

namespace metaink::emulation {
namespace {

// Capability of text in the present state.
constexpr std::int32_t kCapabilityText = 4;

constexpr double kNoRestriction[2] = {0, 0};

bool measuring(const EmulationState& emu) { return (emu.core.spool_mode & kSpoolExtentPass) != 0; }

// With the current-position mode that says so, text starts at the current point.
void start_at_current_point(const EmulationState& emu, double position[3]) {
  const ExtensionState& ext = emu.attributes.extension;
  if ((ext.current_mode & kCurrentStartAt) == 0) return;
  position[0] = ext.current.x;
  position[1] = ext.current.y;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Where the text stands in the client's VDC (views take it through the transformation
// themselves): the element's position, or the current point when the text starts there.
void client_position(EmulationState& emu, double position[3]) {
  if ((emu.attributes.extension.current_mode & kCurrentStartAt) == 0) return;
  double at[3] = {emu.attributes.extension.current.x, emu.attributes.extension.current.y, 0};
  xf_inverse_transform_xy(emu.transforms, at, 1);
  position[0] = at[0];
  position[1] = at[1];
}

// Without 3-D in the driver, text among drawn views is drawn in each of them.
bool in_views(const EmulationState& emu) { return !emu.core.pass_3d && v3d_drawn_views(emu) > 0; }

// Sends the held pieces of a text to the views, the last as the final one, and forgets them.
void flush_views(EmulationState& emu, ViewText& v) {
  if (v.pieces.empty()) return;
  v.pieces.back().final_flag = 1;
  std::vector<V3dTextPiece> pieces;
  for (const ViewText::Piece& p : v.pieces) pieces.push_back({p.final_flag, as_bytes(p.text)});
  v3d_put_text_pieces(emu, v.positioned ? v.position : nullptr, v.restricted ? v.extent : nullptr,
                      pieces);
  v = {};
}

// One piece of text for the views: a TEXT or RESTRICTED TEXT (`position`, with `extent` for
// the latter) or an APPEND TEXT (no position). With one view it goes at once; with several the
// pieces wait for the final one (or for the bound of a pending text, or for the next text,
// either of which ends the text) and go view by view.
void put_in_views(EmulationState& emu, const double* position, const double* extent,
                  std::uint16_t final_flag, std::string text) {
  if (v3d_drawn_views(emu) == 1) {
    const V3dTextPiece piece{final_flag, as_bytes(text)};
    v3d_put_text_pieces(emu, position, extent, {&piece, 1});
    return;
  }
  ViewText& v = emu.text.block.pending.views;
  if (position != nullptr) {
    flush_views(emu, v);
    v.positioned = true;
    std::copy_n(position, 2, v.position);
    v.restricted = extent != nullptr;
    if (extent != nullptr) std::copy_n(extent, 2, v.extent);
  }
  v.bytes += text.size();
  v.pieces.push_back({final_flag, std::move(text)});
  if (final_flag != 0 || v.bytes >= kPendingTextCapacity) flush_views(emu, v);
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void measure_piece(EmulationState& emu, const double* position, bool transformed,
                   std::uint16_t final_flag, std::string_view text) {
  PendingText& pending = emu.text.block.pending;
  const double none[2] = {0, 0};
  if (position != nullptr) txt_buffer_reset(pending);
  if (txt_buffer_append(emu, pending, none, position ? position : none, final_flag, text) != 1)
    return;
  if (!pending.records.empty()) {
    // Measured where the text is drawn: at its position through the transformations, with
    // its attributes as they are kept, transformed when they were set. The box is then in the
    // pass's own space.
    double at[3] = {pending.start[0], pending.start[1], 0};
    if (!transformed) xf_transform_points(emu, at, 1, XfPointKind::kPoint);
    pending.start[0] = at[0];
    pending.start[1] = at[1];
    pending.start_transformed = true;
    TextBox box;
    xf_push_identity(emu.transforms, true);
    txt_extent_box(emu, pending, box);
    xf_pop(emu.transforms);
    PathPoint corners[4];
    for (std::size_t i = 0; i < 4; ++i) corners[i] = {box.points[i + 1][0], box.points[i + 1][1]};
    ext_add_points(emu, corners, false);
  }
  txt_buffer_reset(pending);
}

void emu_text(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  // The position's third word is padding: z is 0.
  double position[3] = {r.vdc(), r.vdc(), 0};
  r.skip(8);
  const std::uint16_t final_flag = r.word();
  const std::string_view text = r.string();
  if (r.short_read) return;  // a string longer than the record: the element is dropped
  double client[3] = {position[0], position[1], 0};
  client_position(emu, client);
  if (!final_flag) emu.core.mode |= kModeText;
  if (measuring(emu)) return measure_piece(emu, position, false, final_flag, text);
  xf_transform_points(emu, position, 1, XfPointKind::kPoint);
  start_at_current_point(emu, position);
  txt_track_text(emu, kNoRestriction, position, final_flag, text);
  if (emu_must_emulate(emu, kCapabilityText)) return;
  binding::Context& out = *emu.core.output;
  const CgiPoint at = {binding::vdc_value(out, position[0]), binding::vdc_value(out, position[1])};
  const std::string converted = txt_convert_string(emu, bytes_of(text), text::kTextSlot);
  if (in_views(emu)) return put_in_views(emu, client, nullptr, final_flag, converted);
  C_Text(&out, &at, final_flag, converted.data(), static_cast<std::int32_t>(converted.size()));
}

void emu_append_text(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  const std::uint16_t final_flag = r.word();
  const std::string_view text = r.string();
  if (r.short_read) return;
  if (final_flag) emu.core.mode &= ~kModeText;
  if (measuring(emu)) return measure_piece(emu, nullptr, false, final_flag, text);
  txt_track_text(emu, kNoRestriction, nullptr, final_flag, text);
  if (emu_must_emulate(emu, kCapabilityText)) return;
  binding::Context& out = *emu.core.output;
  const std::string converted = txt_convert_string(emu, bytes_of(text), text::kTextSlot);
  if (in_views(emu)) return put_in_views(emu, nullptr, nullptr, final_flag, converted);
  C_AppendText(&out, final_flag, converted.data(), static_cast<std::int32_t>(converted.size()));
}

// A restriction box turns and scales with the text: each side by the length of its transformed
// axis, keeping the element's sign (a negative side asks the driver to stretch).
void emu_restr_text(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  double extent[2] = {r.vdc(), r.vdc()};
  double position[3] = {r.vdc(), r.vdc(), 0};
  r.skip(8);
  const std::uint16_t final_flag = r.word();
  const std::string_view text = r.string();
  if (r.short_read) return;
  if (!final_flag) emu.core.mode |= kModeText;
  double client[3] = {position[0], position[1], 0};
  client_position(emu, client);
  const double client_extent[2] = {extent[0], extent[1]};
  xf_transform_points(emu, position, 1, XfPointKind::kPoint);
  start_at_current_point(emu, position);
  txt_track_text(emu, extent, position, final_flag, text);
  double axes[4] = {1, 0, 0, 1};  // (1, 0) and (0, 1) as 16-byte vectors
  xf_transform_points(emu, axes, 2, XfPointKind::kVector2);
  extent[0] *= std::hypot(axes[0], axes[1]);
  extent[1] *= std::hypot(axes[2], axes[3]);
  if (emu_must_emulate(emu, kCapabilityText)) return;
  binding::Context& out = *emu.core.output;
  const CgiPoint at = {binding::vdc_value(out, position[0]), binding::vdc_value(out, position[1])};
  const std::string converted = txt_convert_string(emu, bytes_of(text), text::kTextSlot);
  if (in_views(emu)) return put_in_views(emu, client, client_extent, final_flag, converted);
  C_RestrText(&out, binding::vdc_value(out, extent[0]), binding::vdc_value(out, extent[1]), &at,
              final_flag, converted.data(), static_cast<std::int32_t>(converted.size()));
}

constexpr EmuRow kRows[] = {
    {element::kText, emu_text},
    {element::kRestrictedText, emu_restr_text},
    {element::kAppendText, emu_append_text},
};

}  // namespace

std::span<const EmuRow> emu_rows_text() { return kRows; }

void txt_measure_piece(EmulationState& emu, const double* position, bool transformed,
                       std::uint16_t final_flag, std::string_view text) {
  measure_piece(emu, position, transformed, final_flag, text);
}

std::string txt_convert_string(EmulationState& emu, std::span<const std::uint8_t> bytes,
                               std::int32_t slot) {
  std::string copy(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (slot < 0 || static_cast<std::size_t>(slot) >= text::kCharsetSlots) return copy;
  text::cs_convert_string(emu.text.tables, copy, emu.text.conversions[slot]);
  return copy;
}

}  // namespace metaink::emulation
