// Text on a path.
#include "text/path_text.h"

namespace metaink::emulation {

void txt_path_layout(EmulationState&) {}

}  // namespace metaink::emulation
