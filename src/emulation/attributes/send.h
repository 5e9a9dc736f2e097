// What every attribute handler shares: the head that offers the element to an open recording,
// the readers of the record's colour specifiers, and the conversions of values into the output
// context's precisions before they are re-sent there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "binding/context.h"
#include "binding/convert.h"
#include "binding/element_io.h"
#include "emulation/attributes/areas.h"
#include "emulation/core.h"

namespace metaink::emulation {

// The record-or-process check of every attribute element: false when the element went into an
// open segment, protection region or patch definition and must not be processed.
bool attr_process(EmulationState& emu, const EmuElement& e);

binding::Context* attr_output(EmulationState& emu);

// One colour specifier of the record (8-aligned, 32 bytes).
ColourSpec read_colour(element::RecordReader& r);
// The one colour of a colour element; false when the record is too short for it.
bool read_colour_element(const EmuElement& e, ColourSpec& colour);

// Cell data of `bytes` bytes at the reader: inline, or, for a negative precision, through the
// 8-byte pointer to the caller's cells that the record holds instead. Null when the record is
// too short or the pointer is null; the caller copies the cells before it changes or sends them.
const std::uint8_t* read_cells(element::RecordReader& r, std::int32_t precision,
                               std::uint64_t bytes);

// Values in the output context's forms, for its writers.
std::int32_t out_index(const binding::Context& out, std::int32_t value);
std::int32_t out_integer(const binding::Context& out, std::int32_t value);
std::uint32_t out_colour_index(const binding::Context& out, std::uint32_t value);
inline CgiValue out_real(const binding::Context& out, double value) {
  return binding::real_value(out, value);
}
inline CgiValue out_vdc(const binding::Context& out, double value) {
  return binding::vdc_value(out, value);
}
inline CgiPoint out_point(const binding::Context& out, double x, double y) {
  return {out_vdc(out, x), out_vdc(out, y)};
}
// A kept colour as the output context's colour writer takes it.
CgiColour out_colour(const EmulationState& emu, const ColourSpec& colour);

// Whether 3-D elements go to a driver that draws them itself.
bool attr_three_d_pass_through(const EmulationState& emu);
// Whether the layer is capturing a figure's outline instead of drawing.
bool attr_figure_captured(const EmulationState& emu);

// Sends a kept colour through one of the output's colour setters (CSetLineColr and the like),
// which parks it while that context waits for its first COLOUR TABLE.
using ColourSetter = std::uint16_t (*)(BindingContext*, const CgiColour*);
void attr_send_colour(EmulationState& emu, const ColourSpec& colour, ColourSetter setter);

// A string for the output: converted to the driver's character set where the first conversion
// slot asks for it. False (and error 300 raised) when memory runs out.
bool attr_convert_string(EmulationState& emu, std::string_view in, std::string& out);

// The decisions read the interior style and hatch index in force from the core's copy: kept
// equal to the fill area after every change.
void attr_sync_fill_decisions(EmulationState& emu);

// The length of the vector (w, 0) after the transformation stack: a width or size set now.
double attr_transformed_length(EmulationState& emu, double w);

// Sends `code` with `fields` on the output context (nothing when it has no driver).
template <typename... Fields>
void attr_send(EmulationState& emu, element::Code code, const Fields&... fields) {
  binding::send(attr_output(emu), code, fields...);
}

// The one index, integer or enumeration of an element; false when the record is too short.
bool read_index(const EmuElement& e, std::int32_t& value);
bool read_word(const EmuElement& e, std::uint16_t& value);

// Bundle index: the value, with anything outside 1..16 replaced by 1, becomes the area's index
// and every non-zero selector of the area follows it; the element goes on with its own value.
template <typename Area, typename... Selector>
void attr_set_bundle_index(EmulationState& emu, const EmuElement& e, Area& area,
                           Selector... selectors) {
  std::int32_t value = 0;
  if (!attr_process(emu, e) || !read_index(e, value)) return;
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint32_t kept = v - 1 > kBundleEntries - 2 ? 1 : v;
  area.bundle_index = kept;
  ((area.*selectors = area.*selectors != 0 ? kept : 0), ...);
  binding::Context* out = attr_output(emu);
  if (out != nullptr) attr_send(emu, e.code, binding::index(out_index(*out, value)));
}

// The stroke attributes that the line, marker and edge areas share: each keeps its value in the
// field of the entry that its selector names, then re-sends the element.
// A type; with `solid_fallback` a line or edge type that the driver lacks becomes solid.
void attr_set_stroke_type(EmulationState& emu, const EmuElement& e, std::uint32_t& type,
                          bool solid_fallback);
// A width, transformed once as it is set, sent through the output's width writer `writer`.
void attr_set_stroke_width(EmulationState& emu, const EmuElement& e, double& width,
                           binding::Writer binding::ElementIoSlots::*writer);
// A colour, sent through `setter`.
void attr_set_colour(EmulationState& emu, const EmuElement& e, ColourSpec& colour,
                     ColourSetter setter);

}  // namespace metaink::emulation
