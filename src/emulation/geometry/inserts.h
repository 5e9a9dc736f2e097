// Inserted objects and hyperlinks (inserts.cpp).
#pragma once

#include "emulation/state.h"

namespace metaink::emulation {

// An embedded picture's application data is open on the front context (its begin record seen
// and its end record not yet): its END PICTURE leaves the colour level and the colour list to
// the binding, which ends them on the end record.
bool emu_embedded_picture_open(const EmulationState& emu);

}  // namespace metaink::emulation
