// Circles and rounded rectangles as single metafile records, which the player draws from their
// boxes.
//
// A shape takes that form only outside figures and protection regions, when the setup announces
// the driver's own fills, and when a metafile pen draws its edge ("Line Mode" 119, or no visible
// edge). A gradient interior is painted in the gradient's frame round the one record.
#pragma once

#include <cstdint>

#include "driver/metafile/records.h"

namespace metaink::driver {

struct Driver;

bool box_shape_is_native(const Driver& d);

enum class BoxShape : std::uint8_t { kEllipse, kRoundRect };

// Draws the shape with the fill and edge bundles inside the picture's clip. The box is in device
// units; a rounded rectangle's corners are `corner_width` x `corner_height` ellipses.
void draw_box_shape(Driver& d, BoxShape shape, const Box& box, std::int32_t corner_width = 0,
                    std::int32_t corner_height = 0);

}  // namespace metaink::driver
