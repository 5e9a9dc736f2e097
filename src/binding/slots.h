// Writers and readers that both slot sets share, and helpers of the two sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "binding/context.h"

namespace metaink::binding {

inline constexpr double kWidthDivisor = 1000.0;  // scaled line and edge widths
inline constexpr double kMarkerDivisor = 100.0;  // scaled marker sizes

std::uint16_t put_line_widths(Context& c, std::int32_t n, const void* values);
std::uint16_t put_edge_widths(Context& c, std::int32_t n, const void* values);
std::uint16_t put_marker_sizes(Context& c, std::int32_t n, const void* values);
std::uint16_t put_raw(Context& c, std::int32_t n, const void* values);
std::uint16_t put_word_list(Context& c, std::int32_t n, const void* values);
std::uint16_t put_align(Context& c, std::int32_t to);
std::uint16_t put_bytes(Context& c, std::int32_t n, const void* values);
std::uint16_t put_nothing(Context& c, std::int32_t n, const void* values);
std::uint16_t end_reply_none(Context& c);
std::uint16_t get_vdcs_dbl(Context& c, std::int32_t n, void* out);
std::uint16_t get_vdc_pairs_dbl(Context& c, std::int32_t n, void* out);

// String units of `width` bytes: a copy up to and including the first all-zero unit (the
// destination, or null for a null destination or a width of 0; a null source leaves the
// destination untouched), and the number of units before it.
void* copy_units(std::uint16_t width, void* destination, const void* source);
std::int64_t length_units(std::uint16_t width, const void* source);

// Bytes of a caller string without its terminator, by the character coding's unit.
std::size_t string_bytes(const Context& c, const char* text);
// A VDC value into a caller cell, integer VDC rounded half away from zero.
void store_vdc_rounded(const Context& c, CgiValue* cell, double value);
void store_device_point(const Context& c, CgiPoint& point, double x, double y);
// A VDC cell as a double: integer by the VDC integer precision, real f32 or f64; fixed forms 0.
double vdc_cell_double(const Context& c, const CgiValue& cell);

}  // namespace metaink::binding
