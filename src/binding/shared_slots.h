// The writers and reply readers that both slot sets share. A parameter holds the same values
// under either record protocol; only the width of a field on the wire differs (`Wire`, `Length`),
// so each is written once and instantiated per protocol.
#pragma once

#include <cstdint>
#include <cstring>

#include "binding/context.h"
#include "binding/convert.h"
#include "binding/slots.h"

namespace metaink::binding {

// The number of items a caller's count asks for: a negative count asks for none.
inline std::size_t items(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

}  // namespace metaink::binding

namespace metaink::binding::shared {

inline std::uint16_t put_words(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, 2 * items(n));
  if (!at) return c.element_error;
  if (n > 0) std::memcpy(at, values, 2 * items(n));
  return 0;
}

inline std::uint16_t put_reals(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim(c, 8 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiValue*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const double v = real_to_double(c, &in[i]);
    std::memcpy(at + 8 * i, &v, sizeof v);
  }
  return 0;
}

// Counted writes: the length field is `Length` wide and aligned to its own width.
template <typename Length>
std::uint16_t put_data(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, sizeof(Length))) return c.element_error;
  std::uint8_t* at = claim(c, sizeof(Length) + items(n));
  if (!at) return c.element_error;
  const auto length = static_cast<Length>(items(n));
  std::memcpy(at, &length, sizeof length);
  if (n > 0 && values) std::memcpy(at + sizeof(Length), values, items(n));
  return 0;
}

template <typename Length>
std::uint16_t put_strings(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, sizeof(Length))) return c.element_error;
  const auto* in = static_cast<const char* const*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const std::size_t bytes = string_bytes(c, in[i]);
    std::uint8_t* at = claim(c, sizeof(Length) + bytes);
    if (!at) return c.element_error;
    const auto length = static_cast<Length>(bytes);
    std::memcpy(at, &length, sizeof length);
    if (bytes) std::memcpy(at + sizeof(Length), in[i], bytes);
  }
  return 0;
}

inline std::uint16_t get_words(Context& c, std::int32_t n, void* out) {
  read_reply(c, out, 2 * items(n));
  return 0;
}

inline std::uint16_t get_bytes(Context& c, std::int32_t n, void* out) {
  read_reply(c, out, items(n));
  return 0;
}

inline std::uint16_t get_reals(Context& c, std::int32_t n, void* out) {
  auto* cells = static_cast<CgiValue*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    double v = 0;
    read_reply(c, &v, 8);
    double_to_real(c, &cells[i], v);
  }
  return 0;
}

inline std::uint16_t get_direct_colours(Context& c, std::int32_t n, void* out) {
  auto* colours = static_cast<CgiDirectColour*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::uint8_t rgb[3] = {};
    read_reply(c, rgb, 3);
    colours[i] = {rgb[0], rgb[1], rgb[2]};
  }
  return 0;
}

template <typename Wire>
std::uint16_t get_colour_indexes(Context& c, std::int32_t n, void* out) {
  auto* colours = static_cast<CgiColour*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    Wire v = 0;
    read_reply(c, &v, sizeof v);
    colours[i].first = unsigned_at(c.precision.colour_index, v);
  }
  return 0;
}

template <typename Wire>
std::uint16_t get_vdcs(Context& c, std::int32_t n, void* out) {
  auto* cells = static_cast<CgiValue*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    Wire v = 0;
    read_reply(c, &v, sizeof v);
    store_vdc_rounded(c, &cells[i], v / c.scaling.x_scale);
  }
  return 0;
}

// A point on the wire: x and y as `Wire`, in a field of `kBytes`.
template <typename Wire, std::size_t kBytes>
struct WirePoint {
  Wire xy[kBytes / sizeof(Wire)] = {};
};

template <typename Wire, std::size_t kBytes>
std::uint16_t get_points(Context& c, std::int32_t n, void* out) {
  auto* points = static_cast<CgiPoint*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    WirePoint<Wire, kBytes> p;
    read_reply(c, p.xy, kBytes);
    store_vdc_rounded(c, &points[i].x, p.xy[0] / c.scaling.x_scale + c.scaling.x_offset);
    store_vdc_rounded(c, &points[i].y, p.xy[1] / c.scaling.y_scale + c.scaling.y_offset);
  }
  return 0;
}

template <typename Wire, std::size_t kBytes>
std::uint16_t get_dev_points(Context& c, std::int32_t n, void* out) {
  auto* points = static_cast<CgiPoint*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    WirePoint<Wire, kBytes> p;
    read_reply(c, p.xy, kBytes);
    store_device_point(c, points[i], p.xy[0], p.xy[1]);
  }
  return 0;
}

}  // namespace metaink::binding::shared
