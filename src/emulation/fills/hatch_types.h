// The line families of a hatch style: what the core's hatch definitions carry for the hatch
// fills that the layer draws itself.
#pragma once

#include <cstdint>
#include <vector>

#include "emulation/attributes/areas.h"

namespace metaink::emulation {

// One line inside a period of a family. The period (the family's spacing) is divided in
// proportion to the sum of gap + width over the family's lines: the line is width parts wide
// and the next one follows gap + width parts further on.
struct HatchLineSpec {
  std::int32_t gap = 0;
  std::int32_t width = 0;
  std::uint32_t type = 1;  // line type
  ColourSpec colour;       // empty in the built-in styles: the fill colour when drawn
};

// One set of parallel lines.
struct HatchFamily {
  double dx = 0;  // direction of the lines; only its angle counts
  double dy = 0;
  double spacing = 0;       // from one period of lines to the next, in VDC
  std::int32_t offset = 0;  // of the first line from the reference line, across, in VDC
  std::vector<HatchLineSpec> lines;
};

}  // namespace metaink::emulation
