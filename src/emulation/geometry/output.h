// The layer's own geometry output: point buffers, the 2-D emitters (the only places where the
// layer itself sends POLYLINE, POLYGON and POLYGON SET), figure capture, arcs and Beziers.
#pragma once

#include <cstdint>

namespace metaink::emulation {

struct EmulationState;

// A point of a 3-D or path list: the edge flags are those of POLYGON SET.
struct PathPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  std::uint16_t flags = 0;
};

struct GeometryState {};

}  // namespace metaink::emulation
