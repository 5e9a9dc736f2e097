// The bands of a gradient: the polygons, in device units, that one solid brush each paints over
// the shape's bounding box, handed to a sink in the order they are painted. Bands never overlap,
// so that the two passes of a WMF cancel outside the shape, and the same arguments give the same
// bands, so that the passes agree. Only one or two outlines are held at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "driver/drawing/gradients.h"
#include "driver/transform.h"

namespace metaink::driver {

struct GradientArea {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // minimum, then maximum
};

// Takes one band: the ramp step whose brush paints it, and one or two closed outlines; with two,
// the alternate rule paints only the ring between them. The points live only for the call.
using BandSink = std::function<void(std::size_t step, std::span<const Point> points)>;

// n bands of a two-colour gradient whose points lie at p1 and p2 (device units): rings about p1
// (circular), squares about p1 turned towards p2 (square), or bands across p1 -> p2 (the linear
// styles and any other).
void two_colour_bands(const TwoColourGradient& g, DevicePoint p1, DevicePoint p2, std::size_t n,
                      const GradientArea& box, const BandSink& bands);

// The bands of a multi-stop gradient over `box`, one step of `ramp` each. `direction` is 1 when
// device y grows from the device window's first corner to its second, else -1. EMF output may
// paint a band over the ones before it; WMF bands are rings.
void multi_stop_bands(const MultiStopGradient& g, const GradientRamp& ramp, const GradientArea& box,
                      double direction, bool emf, const BandSink& bands);

}  // namespace metaink::driver
