// The driver's point transformation: every coordinate the driver writes into a metafile passes
// through one affine map, from VDC to device units, or a temporary one that a drawing routine
// installs to draw a shape in its own frame and then takes back from a stack.
//
// A point p becomes ((p + pre_offset) * A) + offset, with X, Y the pre-offset point:
//   x' = X*a11 + Y*a21 + offset_x,   y' = X*a12 + Y*a22 + offset_y.
// The functions read and write x and y only; a point's flag is never touched. Nothing reports an
// error: a singular matrix makes the inverse give non-finite values, which every later
// conversion to integers saturates.
//
// The stack holds kTransformStackDepth records. A push beyond that is dropped, so its pop
// restores the record of the push before; a pop of an empty stack is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"

namespace metaink::driver {

// A device pair: x and y without a flag.
struct DevicePoint {
  double x = 0;
  double y = 0;
};
static_assert(sizeof(DevicePoint) == 16);

struct PointTransform {
  double pre_offset_x = 0;  // the mapping sets minus the first VDC extent corner
  double pre_offset_y = 0;
  double a11 = 1;
  double a12 = 0;
  double a21 = 0;
  double a22 = 1;
  double offset_x = 0;  // the mapping sets a corner of the device window
  double offset_y = 0;
  // A copy of the offsets kept by the mapping and by routines that shift the picture; the
  // transformation functions do not read them.
  double base_offset_x = 0;
  double base_offset_y = 0;
  double reserved[2] = {0, 0};
};
static_assert(sizeof(PointTransform) == 12 * sizeof(double));

// The six transformation functions.
void dd_xform_points(const PointTransform& t, std::span<Point> points);
// The exact inverse of `dd_xform_points`.
void dd_xform_points_inverse(const PointTransform& t, std::span<Point> points);
// By the matrix alone, without offsets.
void dd_xform_vectors(const PointTransform& t, std::span<DevicePoint> pairs);
// The adjugate of the matrix, without the division by the determinant.
void dd_xform_vectors_inverse(const PointTransform& t, std::span<Point> points);
// Lengths times a11, and divided by a11.
void dd_xform_scale(const PointTransform& t, std::span<double> values);
void dd_xform_unscale(const PointTransform& t, std::span<double> values);

// The six functions that drawing code reaches through the device output slots. Only the forward
// slot is saved and restored by the stack; `dd_set_xform` installs the other five.
using PointsFunction = void (*)(const PointTransform&, std::span<Point>);
using PairsFunction = void (*)(const PointTransform&, std::span<DevicePoint>);
using LengthsFunction = void (*)(const PointTransform&, std::span<double>);

struct TransformSlots {
  PointsFunction forward = dd_xform_points;
  PointsFunction inverse = dd_xform_points_inverse;
  PairsFunction vectors = dd_xform_vectors;
  PointsFunction inverse_vectors = dd_xform_vectors_inverse;
  LengthsFunction scale = dd_xform_scale;
  LengthsFunction unscale = dd_xform_unscale;
};

inline constexpr std::uint32_t kTransformStackDepth = 10;

// The record, the slots and the stack, as the driver state holds them. A new state is the
// identity with the six functions installed, so drawing before the first picture has a mapping.
struct PointTransformState {
  PointTransform current;
  TransformSlots slots;
  std::array<PointTransform, kTransformStackDepth> saved{};
  std::array<PointsFunction, kTransformStackDepth> saved_forward{};
  std::uint32_t depth = 0;  // 0..kTransformStackDepth
};

// Builds the matrix from the scales (sx, sy), the shears (kx, ky), the direction (dx, dy) (the
// zero vector counts as (1, 0)) and the device scales (px, py), and installs the six functions.
// The offsets, base offsets and reserved fields stay as they are; callers set them afterwards.
//   a11 = px*sx*(c - s*ky)   a12 = py*sx*(c*ky + s)
//   a21 = px*sy*(c*kx - s)   a22 = py*sy*(s*kx + c)   with (c, s) the unit direction.
void dd_set_xform(PointTransformState& state, double sx, double sy, double kx, double ky, double dx,
                  double dy, double px, double py);

// Back to the identity, with every offset 0 and the six functions installed.
void dd_reset_xform(PointTransformState& state);

// Saves the record and the forward slot; restores both.
void dd_push_xform(PointTransformState& state);
void dd_pop_xform(PointTransformState& state);

// The forward transformation of the points through the slot, then remove_duplicate_points: the
// points that differ from the one before them come first, their number returned. The plain map
// takes one pass for both.
std::size_t dd_xform_points_without_repeats(const PointTransformState& state,
                                            std::span<Point> points);

// The forward transformation of the points into separate device pairs, unrounded; writes
// min(points, pairs) pairs.
void dd_xform_to_device(const PointTransformState& state, std::span<const Point> points,
                        std::span<DevicePoint> pairs);

// Rotates the points in place about `centre` by `angle` radians, counter-clockwise for a y axis
// pointing up: x = dx*c - dy*s + cx, y = dy*c + dx*s + cy. The driver's and the emulation layer's
// text code rely on this exact formula. Returns 1.
std::int32_t dd_rotate_points(std::span<Point> points, DevicePoint centre, double angle);

}  // namespace metaink::driver
