// The shape that nearly every element function has: begin the element, write its fields
// through the context's slots, end it. `send(ctx, code, fields...)` is that shape, and each
// field below is one write, so that an element is a line or two:
//
//   return send(ctx, element::kPolyline, points_counted(n, points));
//
// An element on a context with no driver sends nothing, changes nothing and returns 20.
#pragma once

#include <cstdint>

#include "binding/context.h"
#include "binding/convert.h"
#include "element/codes.h"

namespace metaink::binding {

inline bool usable(const Context* c) { return c != nullptr && has_driver(*c); }

template <typename... Fields>
std::uint16_t send(Context* ctx, element::Code code, const Fields&... fields) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  c.slots.begin(c, code);
  (fields(c), ...);
  return c.slots.end(c);
}

// Sends and raises the element's sent counter.
template <typename... Fields>
std::uint16_t send_counted(Context* ctx, std::size_t slot, element::Code code,
                           const Fields&... fields) {
  if (!usable(ctx)) return kErrorNoDriver;
  const std::uint16_t status = send(ctx, code, fields...);
  count(*ctx, slot);
  return status;
}

// The element's code by the record protocol in use.
inline element::Code by_protocol(const Context* c, element::Code code32, element::Code code16) {
  return c != nullptr && c->protocol == Protocol::k16 ? code16 : code32;
}

inline auto word(std::uint16_t v) {
  return [v](Context& c) { c.slots.words(c, 1, &v); };
}
inline auto words(std::int32_t n, const std::uint16_t* v) {
  return [n, v](Context& c) { c.slots.words(c, n, v); };
}
inline auto integer(std::int32_t v) {
  return [v](Context& c) { c.slots.ints(c, 1, &v); };
}
// An integer field that carries `v` whole whatever the caller's integer precision: a count of
// the items written (which may pass 32767 at precision 16), or a value the element fixes at
// 32 bits. Under the 16-bit protocol it is the low 16 bits, which hold any count that fits.
inline void put_whole(Context& c, std::int32_t v) {
  const std::uint16_t precision = c.precision.integer;
  c.precision.integer = 32;
  c.slots.ints(c, 1, &v);
  c.precision.integer = precision;
}
inline auto whole(std::int32_t v) {
  return [v](Context& c) { put_whole(c, v); };
}
// The count field before a list: `n`, the number of items the list is written with.
inline auto counted(std::uint32_t n) { return whole(static_cast<std::int32_t>(n)); }
inline auto integers(std::int32_t n, const std::int32_t* v) {
  return [n, v](Context& c) { c.slots.ints(c, n, v); };
}
inline auto index(std::int32_t v) {
  return [v](Context& c) { c.slots.indexes(c, 1, &v); };
}
inline auto indexes(std::int32_t n, const std::int32_t* v) {
  return [n, v](Context& c) { c.slots.indexes(c, n, v); };
}
inline auto colour_index(std::uint32_t v) {
  return [v](Context& c) { c.slots.colour_indexes(c, 1, &v); };
}
inline auto real(CgiValue v) {
  return [v](Context& c) { c.slots.reals(c, 1, &v); };
}
inline auto reals(std::int32_t n, const CgiValue* v) {
  return [n, v](Context& c) { c.slots.reals(c, n, v); };
}
inline auto vdc(CgiValue v) {
  return [v](Context& c) { c.slots.vdcs(c, 1, &v); };
}
inline auto vdcs(std::int32_t n, const CgiValue* v) {
  return [n, v](Context& c) { c.slots.vdcs(c, n, v); };
}
inline auto points(std::int32_t n, const CgiPoint* p) {
  return [n, p](Context& c) { c.slots.points(c, n, p); };
}
// A caller count read at the integer precision sizes the list.
inline auto points_counted(std::int32_t n, const CgiPoint* p) {
  return
      [n, p](Context& c) { c.slots.points(c, static_cast<std::int32_t>(caller_count(c, n)), p); };
}
// The layer's points, in doubles, as `points` writes them once they are in the caller's form:
// `Point`s, or the points of a 32-bit record.
inline auto layer_points(std::int32_t n, const Point* p) {
  return [n, p](Context& c) { c.slots.layer_points(c, n, p); };
}
inline auto layer_points(std::int32_t n, const std::uint8_t* record_points) {
  return [n, record_points](Context& c) { c.slots.layer_points(c, n, record_points); };
}
inline auto points3(std::int32_t n, const CgiPoint3* p) {
  return [n, p](Context& c) { c.slots.points3d(c, n, p); };
}
inline auto dev_points(std::int32_t n, const CgiPoint* p) {
  return [n, p](Context& c) { c.slots.dev_points(c, n, p); };
}
inline auto direct_colours(std::int32_t n, const CgiDirectColour* v) {
  return [n, v](Context& c) { c.slots.direct_colours(c, n, v); };
}
inline auto colour(const CgiColour* v) {
  return [v](Context& c) { c.slots.colours(c, 1, v); };
}
inline auto text(const char* s) {
  return [s](Context& c) { c.slots.strings(c, 1, &s); };
}
inline auto data(std::int32_t n, const void* bytes) {
  return [n, bytes](Context& c) { c.slots.data(c, n, bytes); };
}
inline auto raw(std::int32_t n, const void* bytes) {
  return [n, bytes](Context& c) { c.slots.raw(c, n, bytes); };
}
inline auto u32(std::uint32_t v) {
  return [v](Context& c) { c.slots.u32s(c, 1, &v); };
}
inline auto align(std::int32_t to) {
  return [to](Context& c) { c.slots.align(c, to); };
}
inline auto font(const CgiFont* f) {
  return [f](Context& c) { c.slots.fonts(c, 1, f); };
}
inline auto line_width(CgiValue v) {
  return [v](Context& c) { c.slots.line_widths(c, 1, &v); };
}
inline auto edge_width(CgiValue v) {
  return [v](Context& c) { c.slots.edge_widths(c, 1, &v); };
}
inline auto marker_size(CgiValue v) {
  return [v](Context& c) { c.slots.marker_sizes(c, 1, &v); };
}

}  // namespace metaink::binding
