// Gradient interiors. A metafile has no gradient record, so the driver paints a gradient as a
// ramp of solid colours, one brush and one polygon per band, clipped to the shape.
//
// EMF: the shape is written inside a path that becomes the clip region, and the bands are painted
// once. WMF: a player has no clip paths, so the bands are painted twice with the "not xor" raster
// operation around the shape filled white; the two passes cancel outside the shape and leave the
// bands inside it. The shape also goes out as a PostScript clip path through the path escapes,
// and private comments ("GINFO" or "GRADIENT", "Begin Skip", "End Skip") let a reader that knows
// the gradient skip the bands and draw it from its definition.
//
// Both passes paint exactly the same bands, which never overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "base/palette.h"
#include "driver/line_types.h"

namespace metaink::driver {

struct Driver;

// The interior styles of the two gradients.
inline constexpr std::uint16_t kTwoColourGradient = 6;
inline constexpr std::uint16_t kMultiStopGradient = 7;
inline bool is_gradient(std::uint16_t interior_style) {
  return interior_style == kTwoColourGradient || interior_style == kMultiStopGradient;
}

// The colours of the bands, first band first.
using GradientRamp = std::vector<Rgb>;

// The RGB of a gradient colour under the picture's colour selection mode: an index into the
// colour table (its low 8 bits), the colour's own R, G, B, or a colour value of model 1 (RGB),
// 2 (CMYK, subtractive with black) or 16 (grey).
Rgb gradient_rgb(const Driver& d, const ColourValue& colour);

// The ramps. Two colours: 32 steps from the first colour towards the second, stopping one step
// short of it; the mirrored linear style runs there and back in 31 steps. Multi-stop: the step
// count of the description (16 per stop when it gives none), shared by the stops' segments.
GradientRamp two_colour_ramp(const Driver& d, const TwoColourGradient& g);
GradientRamp multi_stop_ramp(const Driver& d, const MultiStopGradient& g);

// The gradient interior of the subpolygons whose point counts are `counts` (device units, each
// ring closed): the whole frame of records, the clip path, the shape and the bands. Edges are
// the caller's.
void dd_gradient_polygons(Driver& d, std::span<const Point> points,
                          std::span<const std::uint32_t> counts);

// The same frame round a shape that `write_shape` writes as its own records (an ellipse or a
// rounded rectangle) with whatever pen and brush are selected; the bands cover the bounds of
// `points` (device units).
void dd_gradient_shape(Driver& d, std::span<const Point> points,
                       const std::function<void()>& write_shape);

}  // namespace metaink::driver
