// The layer's transformation stack and the matrix helpers.
//
// Matrices are 4 x 4 f64, row-major, for column vectors. A 2-D transformation occupies the
// upper-left 3 x 3 block; a 3-D one rows 0 to 2 with row 3 = (0, 0, 0, 1).
#pragma once

#include <cstdint>

namespace metaink::emulation {

struct EmulationState;

// Point layouts that `xf_transform_points` takes.
enum class XfPointKind : std::uint8_t {
  kPoint = 0,      // 24-byte element points
  kVector2 = 1,    // 16-byte vectors, no translation
  kPathPoint = 2,  // 32-byte PathPoints
  kVector3 = 3,    // 24-byte vectors, no translation
};

struct TransformStack {};

}  // namespace metaink::emulation
