// The attribute values that every picture starts with, shared by the driver and the emulation
// layer so that both begin a picture alike. They are the standard defaults of the picture model:
// solid lines and edges, star markers, hollow interiors, invisible edges, black on white.
#pragma once

#include <cstdint>

namespace metaink {

struct AttributeDefaults {
  std::int32_t line_type;
  std::int32_t edge_type;
  std::int32_t marker_type;
  double marker_size;  // VDC
  std::uint16_t interior_style;
  std::int32_t hatch_index;
  std::int32_t pattern_index;
  std::uint16_t edge_visibility;
  std::uint16_t fill_rule;  // 0 alternate, 1 non-zero winding
  // The character height as a fraction of the longer side of the VDC extent.
  double character_height_fraction;
  double character_expansion;
  double up_x, up_y, base_x, base_y;
  std::uint16_t text_path;  // 0 right
  std::uint8_t foreground_rgb[3];
  std::uint8_t background_rgb[3];
  // Each picture starts with transparent backgrounds and clipping on at its VDC extent.
  std::uint16_t transparency;    // 1 on
  std::uint16_t clip_indicator;  // 1 on
};

inline constexpr AttributeDefaults kAttributeDefaults{
    .line_type = 1,
    .edge_type = 1,
    .marker_type = 3,
    .marker_size = 1.0,
    .interior_style = 0,
    .hatch_index = 1,
    .pattern_index = 1,
    .edge_visibility = 0,
    .fill_rule = 0,
    .character_height_fraction = 0.01,
    .character_expansion = 1.0,
    .up_x = 0,
    .up_y = 1,
    .base_x = 1,
    .base_y = 0,
    .text_path = 0,
    .foreground_rgb = {0, 0, 0},
    .background_rgb = {255, 255, 255},
    .transparency = 1,
    .clip_indicator = 1,
};

}  // namespace metaink
