// Dash patterns laid along a line: elements alternate between drawn and skipped.
#pragma once

#include <span>
#include <vector>

#include "base/geometry.h"
#include "driver/drawing/sink.h"
#include "driver/transform.h"

namespace metaink::driver {

struct DashPattern {
  double total = 0;  // the sum of the lengths
  bool first_drawn = true;
  std::vector<double> lengths;
};

// The part of a pattern between two fractions of its cycle (0 <= from < to <= 1), as a pattern
// of its own: the rest of the element where it starts, the elements between, and the part of
// the element where it ends. When rounding leaves the sum short of `to`, it ends with the last
// element; a start at or beyond the total gives an empty pattern.
DashPattern dd_slice_dash_pattern(const DashPattern& pattern, double from, double to);

// Lays one pass of the pattern from `start` along `direction` and draws each drawn element as
// a two-point line through the sink. A zero or non-finite direction draws nothing. Returns the
// point where the pass ends.
DevicePoint dd_walk_dashes(DevicePoint start, const DashPattern& pattern, DevicePoint direction,
                           const ShapeSink& sink);

}  // namespace metaink::driver
