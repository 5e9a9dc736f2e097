// Measuring text on the platform's fonts, in the layer's VDC.
//
// The layer measures whatever it places itself (block-text runs, words, bullets, the characters
// of text on a path) with the faces and the rounding that the driver draws with, so that a line
// the layer lays out is as wide in the file as it was when it was broken. Measuring happens in a
// space where the picture's VDC extent spans `kMeasuringUnits` device units along its longer
// side, which keeps the integer advances of small characters exact enough.
//
// Faces and their advances are cached per font and height for the life of the layer: a block
// of text measures each face once, whatever its length.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/fonts.h"
#include "text/fonts.h"

namespace metaink::emulation {

struct EmulationState;

inline constexpr double kMeasuringUnits = 20000;
// A character height is the em less its internal leading: faces are asked for by em.
inline constexpr double kCapOfEm = 0.727;

// How a piece of text looks, as far as its size goes.
struct TextLook {
  double height = 0;     // character height, VDC (untransformed)
  double expansion = 1;  // character expansion factor
  double spacing = 0;    // character spacing, a fraction of the height
  std::uint16_t script_mode = 0;
  std::uint32_t charset = 0;  // CharsetMask of the bytes
};

struct TextSize {
  double width = 0;    // VDC along the text
  double height = 0;   // the cell height (ascent plus descent), VDC
  double ascent = 0;   // VDC
  double descent = 0;  // VDC
};

// One face at one device height: its metrics and the advance of every byte code.
struct MeasuredFace {
  platform::FontMetrics metrics;
  std::array<std::int32_t, 256> advances{};
};

struct MeasureCache {
  std::unordered_map<std::string, std::unique_ptr<MeasuredFace>> faces;
};

// Device units per VDC unit for measuring a whole text: over the picture's VDC extent; in the
// extent pass, where that extent is still being found, or when a side of it is 0, over a square
// about the text whose side is `kExtentSquare` times its largest character height. 0 when
// neither has a size: the text then measures 0.
inline constexpr double kExtentSquare = 1666.6666666666667;
double txt_text_scale(const EmulationState& emu, double largest_height);

// The metrics of the face that measures a text (VDC over the picture's VDC extent, as
// `txt_measure_run` measures): its leadings, and its widest and average character with the
// width factor.
struct FaceMetrics {
  double internal_leading = 0;
  double external_leading = 0;
  double widest = 0;
  double average = 0;
};
FaceMetrics txt_face_metrics(EmulationState& emu, const text::FontAttributes& font,
                             const TextLook& look);

// Device units per VDC unit of the measuring space (from the picture's VDC extent; 1 when the
// extent is empty).
double txt_measuring_scale(const EmulationState& emu);

// The size of `text` in the face that `font` names, looking as `look` says.
TextSize txt_measure_run(EmulationState& emu, const text::FontAttributes& font,
                         const TextLook& look, std::string_view text);

// The longest head of `text`, in whole characters, that ends at most at `limit` when it starts
// at `start` (VDC along the text), and its size. Measuring stops at the first character beyond
// the limit, so fitting a long text costs what its head does; the head's size is what
// `txt_measure_run` gives for it.
struct TextFit {
  std::size_t bytes = 0;
  TextSize size;
  bool whole = false;  // the whole text fits
};
TextFit txt_measure_fit(EmulationState& emu, const text::FontAttributes& font, const TextLook& look,
                        std::string_view text, double start, double limit);

// The byte length of the character that starts `text` (a lead byte and its trail byte, or a
// 16-bit unit, are one character); 0 for an empty text.
std::size_t txt_char_length(std::string_view text, std::uint32_t charset);

}  // namespace metaink::emulation
