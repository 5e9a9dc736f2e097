// Placeholder rows, replaced by the module's handlers.
#include "emulation/dispatch.h"

namespace metaink::emulation {

std::span<const EmuRow> emu_rows_line_marker_attributes() { return {}; }

}  // namespace metaink::emulation
