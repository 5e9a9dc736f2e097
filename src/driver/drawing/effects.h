// Effects: a definition brackets one figure (or one text) and asks the driver to decorate it
// with a shadow (a transformed copy under it), a blend (transformed copies whose colours run
// through the HLS space from one colour to another) or a bevelled frame.
//
// BEGIN EFFECT DEFINITION keeps its record and opens a figure that collects the points of the
// primitives that follow (a text waits instead); END EFFECT DEFINITION draws the decoration in
// the effect's own attributes and then the figure itself in its own. The effect transformation
// x' = a x + b y + e, y' = c x + d y + f works in VDC about a reference point; the bevel width is
// in device units.
#pragma once

#include <array>
#include <cstdint>

#include "base/palette.h"

namespace metaink::driver {

struct Driver;
struct Element;

// The BEGIN EFFECT DEFINITION record of the 32-bit protocol, header included.
inline constexpr std::size_t kEffectRecordBytes = 416;

struct EffectState {
  std::array<std::uint8_t, kEffectRecordBytes> record{};
  bool open = false;          // between BEGIN and END
  bool text_pending = false;  // the definition encloses a text, kept in the text runs
};

void dd_begin_effect_def(Driver& d, const Element& e);
void dd_end_effect_def(Driver& d, const Element& e);

// Colours in HLS: hue in degrees 0..360 (kNoHue for a grey), lightness and saturation 0..1.
inline constexpr double kNoHue = 361;
struct Hls {
  double hue = kNoHue;
  double lightness = 0;
  double saturation = 0;
};
Hls dd_rgb_to_hls(const Rgb& rgb);
Rgb dd_hls_to_rgb(const Hls& hls);
double dd_hls_value(double m1, double m2, double hue);

}  // namespace metaink::driver
