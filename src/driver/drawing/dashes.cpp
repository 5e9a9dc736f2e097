/*
 * Cuts a part out of a dash cycle and lays a pattern along a direction as separate two-point
 * lines. A slice is a full DashPattern, so it can be walked like any other, and the point a walk
 * returns can start the next.
 */
#include "driver/drawing/dashes.h"

#include <cmath>

namespace metaink::driver {

DashPattern dd_slice_dash_pattern(const DashPattern& pattern, double from, double to) {
  DashPattern out;
  const double a = from * pattern.total, b = to * pattern.total;
  const std::size_t count = pattern.lengths.size();
  double sum = 0;
  std::size_t s = 0;
  for (; s < count; ++s) {
    sum += pattern.lengths[s];
    // Strictly greater, so a start on a boundary belongs to the element after it.
    if (sum > a) break;
  }
  if (s == count) return out;
  const double start_rest = sum - a;
  // The element where the slice ends: the first whose running sum reaches b, else the last.
  std::size_t e = s;
  double end_sum = sum;
  while (end_sum < b && e + 1 < count) end_sum += pattern.lengths[++e];
  out.first_drawn = (s % 2 == 0) == pattern.first_drawn;
  if (e == s) {
    out.lengths.push_back(b - a);
  } else {
    out.lengths.push_back(start_rest);
    for (std::size_t i = s + 1; i < e; ++i) out.lengths.push_back(pattern.lengths[i]);
    // With lengths 4, 2, 4 cut from 5 to 9, the slice is 1 skipped, then 4 - (10 - 9) = 3 drawn.
    out.lengths.push_back(pattern.lengths[e] - (end_sum - b));
  }
  for (double length : out.lengths) out.total += length;
  return out;
}

DevicePoint dd_walk_dashes(DevicePoint start, const DashPattern& pattern, DevicePoint direction,
                           const ShapeSink& sink) {
  const double size = std::hypot(direction.x, direction.y);
  // The negated test also catches NaN.
  if (!(size > 0) || !std::isfinite(size)) return start;
  DevicePoint cursor = start;
  bool drawn = pattern.first_drawn;
  for (double length : pattern.lengths) {
    // Only the angle of `direction` counts: (3, 4) with length 10 steps by (6, 8).
    const DevicePoint step = {direction.x * length / size, direction.y * length / size};
    const DevicePoint next = {cursor.x + step.x, cursor.y + step.y};
    if (drawn) {
      Point dash[2] = {{.x = cursor.x, .y = cursor.y, .flag = kPointEdgeVisible},
                       {.x = next.x, .y = next.y, .flag = kPointEdgeVisible}};
      sink_polyline(sink, dash);
    }
    cursor = next;
    drawn = !drawn;
  }
  return cursor;
}

}  // namespace metaink::driver
