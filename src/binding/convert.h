// Conversions between the caller's forms of values and the record's.
//
// The caller's forms are fixed by the context's precision state: integers, indexes and colour
// indexes in 4-byte slots of which the precision says how many low bits count; reals and VDC
// values in 8-byte cells; direct colours as three 4-byte slots at the colour precision. A
// precision or form outside the listed ones reads as 0 and stores nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "binding/context.h"

namespace metaink::binding {

// A caller integer of `bits` precision from its 4-byte slot: 8 the low byte signed, 16 the low
// 16 bits signed, 24 or 32 all 32 bits.
std::int32_t integer_at(std::uint16_t bits, std::int32_t slot);
// A count: 0 for a negative slot at every precision; otherwise 8 the low byte signed (a
// negative byte is 0), 16 the low 16 bits, 24 and 32 the whole value.
std::uint32_t count_at(std::uint16_t bits, std::int32_t slot);
// A colour index or colour channel: 8 the low byte, 16 the low 16 bits, 24 or 32 all, unsigned.
std::uint32_t unsigned_at(std::uint16_t bits, std::uint32_t slot);
// Stores `value` in a 4-byte slot at `bits` precision; other precisions store nothing.
void store_integer(std::uint16_t bits, void* slot, std::int32_t value);

std::int32_t caller_int(const Context& c, std::int32_t slot);
std::int32_t caller_index(const Context& c, std::int32_t slot);
std::uint32_t caller_count(const Context& c, std::int32_t slot);

// The most items one list carries: twice as many, or as many plus a spline's order, still fit
// the 32-bit counts of a record.
inline constexpr std::uint32_t kMaxListItems = 0x3FFFFFFF;

// A caller's count held to kMaxListItems.
inline std::int32_t list_count(const Context& c, std::int32_t slot) {
  return static_cast<std::int32_t>(std::min(caller_count(c, slot), kMaxListItems));
}

// Reals and VDC values (8-byte cells) to and from doubles.
double real_to_double(const Context& c, const void* cell);
double vdc_to_double(const Context& c, const void* cell);
void double_to_real(const Context& c, void* cell, double value);
void double_to_vdc(const Context& c, void* cell, double value);
CgiValue real_value(const Context& c, double value);
CgiValue vdc_value(const Context& c, double value);
// vdc_value of each point's x and y, into `out`, with the form chosen once for the list.
void vdc_points(const Context& c, std::span<const Point> in, CgiPoint* out);
// The value as it reads back from the caller's VDC form: vdc_to_double of vdc_value.
double through_vdc_form(const Context& c, double value);
// By an explicit form (0-3).
double form_to_double(std::uint16_t form, const void* cell);
void double_to_form(std::uint16_t form, void* cell, double value);

// Half away from zero, then truncated.
double round_half_away(double value);

// Direct colours: three channels at the colour precision to 8-bit RGB, clamped to 0..255, by
// the colour value extent; and back.
void colour_to_rgb8(const Context& c, const std::uint32_t channels[3], std::uint8_t out[3]);
void rgb8_to_colour(const Context& c, const std::uint8_t rgb[3], std::uint32_t out[3]);
// The colour value extent, read at the colour precision: minimum and maximum of each channel.
void colour_extent(const Context& c, std::uint32_t minimum[3], std::uint32_t maximum[3]);

// The colour translation (mode 1 inverse, 2 inverse near grey, 3 grey, 4 inverse grey).
void translate_colour(const Context& c, std::uint8_t rgb[3], std::uint32_t mode);
// Colour-model helpers at the colour precision.
void cmyk_to_rgb(const Context& c, const std::uint32_t cmyk[4], std::uint32_t rgb[3]);
std::uint32_t rgb_to_grey(const std::uint32_t rgb[3]);
// The record with its tint applied to the channels (four for CMYK, three otherwise).
CgiColour tint_colour(const Context& c, const CgiColour& colour);
// The RGB channels of a colour value record (tinted), at the colour precision.
void colour_value_rgb(const Context& c, const CgiColour& colour, std::uint32_t rgb[3]);

// Checked narrowing of a double to the i16 of a 16-bit record: the low 16 bits of the value
// rounded half away from zero; NaN and values past 64 bits give 0.
std::int16_t to_i16_rounded(double value);
std::int16_t to_i16_truncated(double value);

}  // namespace metaink::binding
