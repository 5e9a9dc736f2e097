// The face of a text run: which font the run's attributes name, and the character set, pitch and
// family that the metafile's font record and the measuring font both carry.
#pragma once

#include <cstdint>
#include <string>

#include "base/font_names.h"
#include "driver/text.h"

namespace metaink::driver {

struct RunFont {
  DriverFontAttributes attributes;
  std::u16string face;  // at most kFaceSize - 1 characters
  std::int32_t weight = 400;
  bool italic = false;
  std::uint8_t char_set = 0;
  std::uint8_t pitch_and_family = 0;
};

// The font of a run. By index the picture font that FONT LIST chose for it (the first when the
// index lies beyond the list); by name the closest picture font, or the name itself when the
// picture has none. Measuring takes character set 1 for codes it does not know, output the
// "CharacterSet" setting.
RunFont run_font(const Driver& d, const TextAttributes& a, bool for_output);

// The run's character height in VDC: its own or the default, after a restricted text's box.
double run_height(const Driver& d, const TextState& text, const TextRun& run);
// The font height of a character height in device units: minus the em, at least 1 in size.
std::int32_t device_font_height(double device_height);
// The font's width class times the expansion factor.
double width_factor(const RunFont& font, const TextAttributes& a);
// The run's characters as the font service takes them: bytes widened, or 16-bit units.
std::u16string run_units(const TextRun& run);

}  // namespace metaink::driver
