// Metafile and picture descriptors, control elements and escapes as the layer keeps them.
//
// The layer's output context always describes its picture in the widest forms, whatever the
// client declared: 32-bit integers, indexes, colours and colour indexes, real VDCs and 64-bit
// reals, colour values 0..255, absolute widths and sizes. Every value a handler re-sends is
// converted from the record into those forms; the client's own declarations stay with the
// front context, where the binding used them to write the records that the layer reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/attribute_defaults.h"
#include "emulation/attributes/areas.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;

inline constexpr std::size_t kCharSetSlots = 32;
inline constexpr std::size_t kCharSetNameSize = 64;  // the last byte always a terminator
inline constexpr std::size_t kPatternRecordSize = 80;

struct CharSetName {
  std::uint16_t type = 0;
  char name[kCharSetNameSize] = {};
};

// A point as the layer keeps it: x, y and a third value (z, or unused).
struct XyzPoint {
  double x = 0;
  double y = 0;
  double z = 0;
};
static_assert(sizeof(XyzPoint) == 24);

// The descriptors' area.
struct DescriptorState {
  // The picture's VDC extent: x1, y1, x2, y2; the reference of curve resolution, hatch
  // spacing, background rectangles and text extents.
  double vdc_extent[4] = {0, 0, 0, 0};
  // The last VDC EXTENT that arrived outside a picture descriptor (an embedded picture's).
  XyzPoint embedded_extent[2];

  std::uint16_t device_viewport_mode = 0;
  double metric_scale = 0;
  std::uint16_t marker_size_mode = 0;  // the client's, the output's stays absolute
  // GEOMETRIC PATTERN DEFINITION records (header and parameters), one per pattern index,
  // kept while the driver lacks them.
  std::vector<std::array<std::uint8_t, kPatternRecordSize>> geometric_patterns;
  // Segments that BACKGROUND STYLE names while the driver cannot draw them as background:
  // the segments to redraw at each BEGIN PICTURE BODY.
  std::vector<std::uint32_t> background_segments;

  // CHARACTER SET LIST as the client gave it; BEGIN PICTURE may offer it again.
  std::array<CharSetName, kCharSetSlots> charsets{};
  std::uint32_t charset_count = 0;
  bool charset_list_sent = false;

  // Control values, from the picture defaults that the driver starts each picture with too:
  // transparent backgrounds, clipping on at the VDC extent.
  std::uint16_t transparency = kAttributeDefaults.transparency;
  ColourSpec auxiliary_colour;
  XyzPoint clip_rectangle[2];  // after the transformation stack
  std::uint16_t clip_indicator = kAttributeDefaults.clip_indicator;
  std::uint16_t text_path_mode = 0;
  std::uint16_t text_path_alignment[2] = {0, 0};  // horizontal, vertical
};

// Parameters of a 32-bit element record, read at fixed offsets from the first parameter; a
// field that does not lie wholly inside the stated length reads as zero.
struct Params {
  std::span<const std::uint8_t> bytes;

  static Params of(const EmuElement& e);
  bool has(std::size_t offset, std::size_t n) const {
    return offset <= bytes.size() && n <= bytes.size() - offset;
  }
  template <typename T>
  T at(std::size_t offset) const {
    T v{};
    if (has(offset, sizeof v)) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  std::uint16_t u16(std::size_t offset) const { return at<std::uint16_t>(offset); }
  std::uint32_t u32(std::size_t offset) const { return at<std::uint32_t>(offset); }
  std::int32_t i32(std::size_t offset) const { return at<std::int32_t>(offset); }
  double f64(std::size_t offset) const { return at<double>(offset); }
  XyzPoint point(std::size_t offset) const { return at<XyzPoint>(offset); }
  // The 32-byte colour specifier at `offset`; zeros past the parameters.
  ColourSpec colour(std::size_t offset) const {
    ColourSpec c;
    const auto field = span(offset, c.bytes.size());
    std::copy(field.begin(), field.end(), c.bytes.begin());
    return c;
  }
  // The n bytes at `offset`, or none when they do not all lie in the parameters.
  std::span<const std::uint8_t> span(std::size_t offset, std::size_t n) const {
    return has(offset, n) ? bytes.subspan(offset, n) : std::span<const std::uint8_t>{};
  }
};

// A string of the client converted through character-set slot 0 for the output; false when the
// conversion ran out of memory (error 300 is raised), and the element is then not sent.
bool emu_convert(EmulationState& emu, std::span<const std::uint8_t> bytes, std::string& out);

// Sends the kept CHARACTER SET LIST (its first n entries) to the output, unless the real
// driver states character sets of its own (capability 95).
void emu_put_char_set_list(EmulationState& emu, std::uint32_t n);

// The picture's VDC extent as two corners.
inline XyzPoint emu_vdc_corner(const DescriptorState& d, std::size_t corner) {
  return corner == 0 ? XyzPoint{d.vdc_extent[0], d.vdc_extent[1], 0}
                     : XyzPoint{d.vdc_extent[2], d.vdc_extent[3], 0};
}

}  // namespace metaink::emulation
