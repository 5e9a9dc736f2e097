// Where the driver's drawing routines put what they draw.
//
// The routines under drawing/ compute outlines in device units and hand each finished piece to a
// sink: the driver points it at its polygon and polyline output slots, a test at a recorder. A
// piece is handed over once and may be changed by the sink; a missing function drops the piece.
#pragma once

#include <span>

#include "base/geometry.h"

namespace metaink::driver {

struct ShapeSink {
  void* context = nullptr;
  void (*polygon)(void* context, std::span<Point> points) = nullptr;   // filled, closed
  void (*polyline)(void* context, std::span<Point> points) = nullptr;  // open
};

inline void sink_polygon(const ShapeSink& sink, std::span<Point> points) {
  if (sink.polygon != nullptr && !points.empty()) sink.polygon(sink.context, points);
}

inline void sink_polyline(const ShapeSink& sink, std::span<Point> points) {
  if (sink.polyline != nullptr && !points.empty()) sink.polyline(sink.context, points);
}

}  // namespace metaink::driver
