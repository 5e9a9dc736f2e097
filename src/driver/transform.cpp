/*
 * Builds the driver's affine matrix and applies it, its inverse or its linear part to points,
 * vectors and lengths in place. dd_set_xform fills the matrix and the six slots.
 * dd_xform_to_device and dd_xform_points_without_repeats then go through the forward slot, so a
 * routine that installs its own forward map changes what both produce. Such a routine brackets its
 * change with dd_push_xform and dd_pop_xform, while dd_rotate_points works from its arguments
 * alone.
 */
#include "driver/transform.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace metaink::driver {

void dd_set_xform(PointTransformState& state, double sx, double sy, double kx, double ky, double dx,
                  double dy, double px, double py) {
  // Only the direction's angle counts: (3, 4) has length 5 and gives c = 0.6, s = 0.8.
  const double length = std::sqrt(dx * dx + dy * dy);
  const double c = length == 0 ? 1.0 : dx / length;
  const double s = length == 0 ? 0.0 : dy / length;
  PointTransform& t = state.current;
  // px scales the two terms that feed x', py those that feed y'. With unit scales, no shear and
  // direction (0, 1) the matrix is 0, 1, -1, 0, which takes (1, 0) to (0, 1).
  t.a11 = px * sx * (c - s * ky);
  t.a12 = py * sx * (c * ky + s);
  t.a21 = px * sy * (c * kx - s);
  t.a22 = py * sy * (s * kx + c);
  state.slots = {dd_xform_points,          dd_xform_points_inverse, dd_xform_vectors,
                 dd_xform_vectors_inverse, dd_xform_scale,          dd_xform_unscale};
}

void dd_reset_xform(PointTransformState& state) {
  // The whole record is replaced first because dd_set_xform leaves the offsets standing.
  state.current = PointTransform{};
  dd_set_xform(state, 1, 1, 0, 0, 1, 0, 1, 1);
}

void dd_xform_points(const PointTransform& t, std::span<Point> points) {
  for (Point& p : points) {
    const double x = p.x + t.pre_offset_x;
    const double y = p.y + t.pre_offset_y;
    p.x = x * t.a11 + y * t.a21 + t.offset_x;
    p.y = x * t.a12 + y * t.a22 + t.offset_y;
  }
}

void dd_xform_points_inverse(const PointTransform& t, std::span<Point> points) {
  const double det = t.a11 * t.a22 - t.a12 * t.a21;
  for (Point& p : points) {
    const double u = p.x - t.offset_x;
    const double v = p.y - t.offset_y;
    p.x = (u * t.a22 - v * t.a21) / det - t.pre_offset_x;
    p.y = (v * t.a11 - u * t.a12) / det - t.pre_offset_y;
  }
}

void dd_xform_vectors(const PointTransform& t, std::span<DevicePoint> pairs) {
  for (DevicePoint& p : pairs) {
    // Both inputs are copied before the first store; otherwise the new x would enter the sum for
    // y.
    const double x = p.x;
    const double y = p.y;
    p.x = x * t.a11 + y * t.a21;
    p.y = x * t.a12 + y * t.a22;
  }
}

void dd_xform_vectors_inverse(const PointTransform& t, std::span<Point> points) {
  for (Point& p : points) {
    const double x = p.x;
    const double y = p.y;
    // The direction is right but the length carries the determinant: with a11 = a22 = 2 the vector
    // (4, 0) becomes (8, 0), four times the true inverse (2, 0).
    p.x = x * t.a22 - y * t.a21;
    p.y = y * t.a11 - x * t.a12;
  }
}

void dd_xform_scale(const PointTransform& t, std::span<double> values) {
  for (double& v : values) v *= t.a11;
}

void dd_xform_unscale(const PointTransform& t, std::span<double> values) {
  for (double& v : values) v /= t.a11;
}

void dd_push_xform(PointTransformState& state) {
  if (state.depth >= kTransformStackDepth) return;
  state.saved[state.depth] = state.current;
  state.saved_forward[state.depth] = state.slots.forward;
  ++state.depth;
}

void dd_pop_xform(PointTransformState& state) {
  if (state.depth == 0) return;
  --state.depth;
  state.current = state.saved[state.depth];
  state.slots.forward = state.saved_forward[state.depth];
}

void dd_xform_to_device(const PointTransformState& state, std::span<const Point> points,
                        std::span<DevicePoint> pairs) {
  const std::size_t n = std::min(points.size(), pairs.size());
  if (n == 0) return;
  PointsFunction forward = state.slots.forward != nullptr ? state.slots.forward : dd_xform_points;
  for (std::size_t i = 0; i < n; ++i) {
    // The slot function works in place on Points, so each const input goes through a local copy.
    Point p = points[i];
    forward(state.current, std::span<Point>(&p, 1));
    pairs[i] = {p.x, p.y};
  }
}

std::size_t dd_xform_points_without_repeats(const PointTransformState& state,
                                            std::span<Point> points) {
  if (state.slots.forward != dd_xform_points) {
    state.slots.forward(state.current, points);
    return static_cast<std::size_t>(
        remove_duplicate_points(saturate<std::int32_t>(points.size()), points));
  }
  if (points.empty()) return 0;
  // A copy, so that the stores into the points cannot be taken to change the matrix.
  const PointTransform t = state.current;
  const auto device = [&t](const Point& p) {
    const double x = p.x + t.pre_offset_x;
    const double y = p.y + t.pre_offset_y;
    return DevicePoint{x * t.a11 + y * t.a21 + t.offset_x, x * t.a12 + y * t.a22 + t.offset_y};
  };
  // As remove_duplicate_points: each point is compared with the one before it as it came.
  DevicePoint previous = device(points[0]);
  points[0].x = previous.x;
  points[0].y = previous.y;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const DevicePoint p = device(points[i]);
    // The comparison is exact and made after the map, so A, A, B, A leaves A, B, A and returns 3.
    // kept never exceeds i, so no unread point is overwritten.
    if (p.x != previous.x || p.y != previous.y) {
      points[kept].x = p.x;
      points[kept].y = p.y;
      ++kept;
    }
    previous = p;
  }
  return kept;
}

std::int32_t dd_rotate_points(std::span<Point> points, DevicePoint centre, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (Point& p : points) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    p.x = dx * c - dy * s + centre.x;
    p.y = dy * c + dx * s + centre.y;
  }
  return 1;
}

}  // namespace metaink::driver
