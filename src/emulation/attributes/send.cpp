/*
 * Carries an attribute element from its record to the emulation state and on to the output
 * context. The shared setters run in a fixed order: offer the element to a recording, read the
 * value, keep it in the field the caller passed by reference, then convert it to the output's
 * precision and send it. A recorded or short element stops before the field is written, so the old
 * value stays in force. When there is no output the value is still kept and only the sending is
 * skipped. The remaining functions are the readers, conversions and state queries that these
 * setters and other handlers build on.
 */
#include "emulation/attributes/send.h"

#include <cmath>
#include <cstring>

#include "emulation/geometry/transform.h"
#include "emulation/state.h"

namespace metaink::emulation {

bool attr_process(EmulationState& emu, const EmuElement& e) {
  return rec_record_or_process(emu, e, kStoreMost) != 0;
}

binding::Context* attr_output(EmulationState& emu) { return emu.core.output; }

// Aligning before and after the 32 bytes lets successive calls read adjacent specifiers. When the
// bytes are missing the copy is skipped and the default ColourSpec is returned, so the caller has
// to look at r.short_read to tell the two cases apart.
ColourSpec read_colour(element::RecordReader& r) {
  ColourSpec c;
  r.align(8);
  const auto bytes = r.raw(kColourSpecBytes);
  if (bytes.size() == kColourSpecBytes) std::copy(bytes.begin(), bytes.end(), c.bytes.begin());
  r.align(8);
  return c;
}

bool read_colour_element(const EmuElement& e, ColourSpec& colour) {
  auto r = e.reader();
  colour = read_colour(r);
  return !r.short_read;
}

void attr_send_colour(EmulationState& emu, const ColourSpec& colour, ColourSetter setter) {
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiColour converted = out_colour(emu, colour);
  setter(out, &converted);
}

bool read_index(const EmuElement& e, std::int32_t& value) {
  auto r = e.reader();
  value = r.index();
  return !r.short_read;
}

bool read_word(const EmuElement& e, std::uint16_t& value) {
  auto r = e.reader();
  value = r.word();
  return !r.short_read;
}

// The fallback is applied before the value is kept, so the area and the driver agree: a missing
// line type 7 is stored as 1 and sent as 1. Without the fallback the number is stored and sent as
// given.
void attr_set_stroke_type(EmulationState& emu, const EmuElement& e, std::uint32_t& type,
                          bool solid_fallback) {
  constexpr std::int32_t kSolid = 1;
  std::int32_t value = 0;
  if (!attr_process(emu, e) || !read_index(e, value)) return;
  if (solid_fallback && emu_line_type_missing(emu, value)) value = kSolid;
  type = static_cast<std::uint32_t>(value);
  binding::Context* out = attr_output(emu);
  if (out != nullptr) attr_send(emu, e.code, binding::index(out_index(*out, value)));
}

void attr_set_stroke_width(EmulationState& emu, const EmuElement& e, double& width,
                           binding::Writer binding::ElementIoSlots::*writer) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const double w = r.vdc();
  if (r.short_read) return;
  width = attr_transformed_length(emu, w);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiValue cell = out_vdc(*out, width);
  // The writer is a member pointer, so it is looked up in the slots of the context being written,
  // and it takes a count and a pointer, here one cell.
  attr_send(emu, e.code, [&](binding::Context& c) { (c.slots.*writer)(c, 1, &cell); });
}

// The colour is read into a local first because read_colour_element assigns its result even when
// the record is short; reading straight into `colour` would lose the kept value.
void attr_set_colour(EmulationState& emu, const EmuElement& e, ColourSpec& colour,
                     ColourSetter setter) {
  ColourSpec given;
  if (!attr_process(emu, e) || !read_colour_element(e, given)) return;
  colour = given;
  attr_send_colour(emu, given, setter);
}

const std::uint8_t* read_cells(element::RecordReader& r, std::int32_t precision,
                               std::uint64_t bytes) {
  constexpr std::size_t kPointerBytes = 8;
  if (precision >= 0) {
    const auto cells = r.raw(bytes);
    return cells.size() == bytes ? cells.data() : nullptr;
  }
  const auto pointer = r.raw(kPointerBytes);
  if (pointer.size() != kPointerBytes) return nullptr;
  std::uint64_t address = 0;
  // Copied bytewise, since the pointer may sit at any offset in the record.
  std::memcpy(&address, pointer.data(), sizeof address);
  return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
}

std::int32_t out_index(const binding::Context& out, std::int32_t value) {
  // Starting from 0 gives a defined result in the bytes that a store narrower than 32 bits leaves
  // alone; the two functions below do the same.
  std::int32_t slot = 0;
  binding::store_integer(out.precision.index, &slot, value);
  return slot;
}

std::int32_t out_integer(const binding::Context& out, std::int32_t value) {
  std::int32_t slot = 0;
  binding::store_integer(out.precision.integer, &slot, value);
  return slot;
}

std::uint32_t out_colour_index(const binding::Context& out, std::uint32_t value) {
  std::int32_t slot = 0;
  binding::store_integer(out.precision.colour_index, &slot, static_cast<std::int32_t>(value));
  return static_cast<std::uint32_t>(slot);
}

CgiColour out_colour(const EmulationState& emu, const ColourSpec& colour) {
  return emu_colr_to_output(emu, colour);
}

bool attr_three_d_pass_through(const EmulationState& emu) { return emu.core.pass_3d; }

bool attr_figure_captured(const EmulationState& emu) { return emu.core.path_capture; }

bool attr_convert_string(EmulationState& emu, std::string_view in, std::string& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
  out = emu_convert_string(emu, std::span<const std::uint8_t>(bytes, in.size()), 0);
  return true;
}

void attr_sync_fill_decisions(EmulationState& emu) {
  const AttributeState& a = emu.attributes;
  // The style and the hatch index are looked up separately, as their selectors can name different
  // entries.
  emu.core.fill_style = fill_style_entry(a).interior_style;
  emu.core.hatch_index = bundle_entry(a.fill.entries, a.fill.hatch_selector).hatch_index;
}

// Both ends of the vector are transformed and subtracted, so a shift common to them cancels out.
// For w = 3, doubling x gives (6, 0) and length 6, while a quarter turn gives (0, 3) and length 3.
// The result is never negative, even for a negative w.
double attr_transformed_length(EmulationState& emu, double w) {
  double vectors[2][2] = {{0, 0}, {w, 0}};
  xf_transform_points(emu, vectors, 2, XfPointKind::kVector2);
  return std::hypot(vectors[1][0] - vectors[0][0], vectors[1][1] - vectors[0][1]);
}

}  // namespace metaink::emulation
