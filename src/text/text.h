// Text through the layer: TEXT, RESTRICTED TEXT and APPEND TEXT re-sent on the output context,
// with the position through the transformation stack and the string converted for the driver's
// character set.
//
// The layer never draws text itself: every piece reaches the real driver as one of those three
// elements. Strings are converted through character-set slot 1; `txt_convert_string` is the one
// conversion of the layer's strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "emulation/core.h"

namespace metaink::emulation {

// A copy of `bytes` converted through character-set slot `slot` (0 to 2); unchanged while the
// slot asks for no conversion.
std::string txt_convert_string(EmulationState& emu, std::span<const std::uint8_t> bytes,
                               std::int32_t slot);

// In the extent pass a whole text grows the measured box by the corners of its box, once its
// final piece is in: a piece with a `position` starts a text, one without continues it. The
// position is the client's, put through the transformations here, or, with `transformed`, one
// that went through them already.
void txt_measure_piece(EmulationState& emu, const double* position, bool transformed,
                       std::uint16_t final_flag, std::string_view text);

// The rows of TEXT, RESTRICTED TEXT and APPEND TEXT.
std::span<const EmuRow> emu_rows_text();

}  // namespace metaink::emulation
