// The reply readers that both slot sets share. A reply holds the same values under either
// record protocol; only the width of a field on the wire differs (`Wire`), so each reader is
// written once and instantiated per protocol.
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

namespace metaink::binding::replies {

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

}  // namespace metaink::binding::replies
