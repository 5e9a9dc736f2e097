// Metafile and picture descriptors, control elements and escapes as the layer keeps them.
#pragma once

#include <cstdint>

namespace metaink::emulation {

struct EmulationState;

// The descriptors' area: device viewport values, the VDC extent, the picture descriptor and
// control values, the character-set list.
struct DescriptorState {
  double vdc_extent[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 of the current VDC extent
};

}  // namespace metaink::emulation
