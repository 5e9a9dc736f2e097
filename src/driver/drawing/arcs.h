// Circles, ellipses and their arcs as the driver draws them: every conic comes down to one form,
// a centre and the end points of two conjugate semi-diameters in device units, a start and an
// end direction and a closure, which one routine flattens into a polyline or a closed outline.
//
// Angles are exact radians in 0..2 pi. The outline is stepped by one fixed linear map per point,
// so that a full turn costs one sine and cosine pair; the step count keeps the sagitta of each
// chord within the arc tolerance on the first axis, and never exceeds the buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "driver/transform.h"

namespace metaink::driver {

// Closure of an arc: a pie runs from the centre along the arc and back, a chord back to its
// first point; any other value leaves the arc open (the open-arc handlers pass kOpenArc).
inline constexpr std::uint16_t kClosePie = 0;
inline constexpr std::uint16_t kCloseChord = 1;
inline constexpr std::uint16_t kOpenArc = 65535;
inline bool closes_as_polygon(std::uint16_t close_type) { return close_type <= kCloseChord; }

// The largest sagitta between an arc and its chords, in device units.
inline constexpr double kArcTolerance = 0.25;
// The flattened outline is built in a scratch buffer of one 16-bit record's worth of points;
// the limit shows in the output as the largest number of steps.
inline constexpr std::size_t kArcCapacity = 32767 / sizeof(Point);

// A full turn: equal start and end directions.
inline constexpr DevicePoint kFullTurn = {100, 0};

struct ConicArc {
  DevicePoint centre;
  DevicePoint p;  // end of the first conjugate semi-diameter
  DevicePoint q;  // end of the second; the turn from p to q sets the direction of the arc
  DevicePoint start = kFullTurn;  // direction vectors from the centre
  DevicePoint end = kFullTurn;
};

// Writes the outline into `out` and returns the number of points: n + 1 arc points, then the
// centre for a pie (which also starts with it) or the first point again for a chord. Each point
// has only its edge-visible flag. An ellipse with both semi-axes below half a unit is the centre
// three times. Fewer than kArcMinimumCapacity points of room write nothing and return 0.
inline constexpr std::size_t kArcMinimumCapacity = 5;
std::uint32_t dd_flatten_ellipse(const ConicArc& arc, std::uint16_t close_type,
                                 std::span<Point> out);

// The semi-axes of the ellipse that two conjugate semi-diameters p and q span (Rytz's
// construction): the first axis at `angle` (radians, 0..2 pi) with half-length `a`, the second
// perpendicular to it with half-length `b`.
struct EllipseAxes {
  double angle = 0;
  double a = 0;
  double b = 0;
};
EllipseAxes ellipse_axes(DevicePoint p, DevicePoint q);

// The conic in device units from VDC: the three points through the forward transformation,
// the vectors through the matrix alone. With `device_coordinates` the values are taken as they
// are (the gradient fill draws in device units).
ConicArc arc_to_device(const PointTransformState& transform, bool device_coordinates,
                       const Point& centre, const Point& p, const Point& q, DevicePoint start,
                       DevicePoint end);

// A circle of radius r about `centre` as a conic: the sign of r sets the direction of the arc.
ConicArc circle_arc(const Point& centre, double r, DevicePoint start = kFullTurn,
                    DevicePoint end = kFullTurn);

// The arc from `first` through `middle` to `last`, all device units; the x distances are
// divided by `aspect` (device x units per y unit), so that the arc is circular on the device.
// Collinear points give the three points themselves. Returns the number written.
inline constexpr double kCollinearDeterminant = 0.00001;
std::uint32_t arc_3point_outline(DevicePoint first, DevicePoint middle, DevicePoint last,
                                 double aspect, std::uint16_t close_type, std::span<Point> out);

}  // namespace metaink::driver
