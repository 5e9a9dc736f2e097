// Text measurement on the platform's fonts.
#include "text/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "emulation/state.h"
#include "text/charsets.h"

namespace metaink::emulation {
namespace {

// Weights of the name parser (1 to 9) in font units.
constexpr std::int32_t kWeightStep = 100;
constexpr std::uint32_t kItalicPosture = 2;
constexpr std::size_t kByteCodes = 256;

// Pitch and family by the parser's font class.
std::uint8_t pitch_and_family(std::uint32_t family_class) {
  switch (family_class) {
    case 1:
      return platform::kFamilyModern;
    case 4:
      return platform::kFamilyRoman;
    case 5:
      return platform::kFamilySwiss;
    case 6:
      return platform::kFamilyScript | platform::kPitchVariable;
    case 7:
    case 8:
      return platform::kFamilyDecorative | platform::kPitchVariable;
    default:
      return platform::kPitchDefault | platform::kFamilyDontCare;
  }
}

// Dividing by kCapOfEm turns a character height into an em, and the minus sign marks the request
// as one by em: 100 device units give 100 / 0.727 = 137.55, so -138. Code that needs the em as a
// length takes the absolute value, as txt_measure_fit does.
std::int32_t device_font_height(double device_height) {
  // A height of 0 asks a player for its default size: at least 1.
  return -std::max<std::int32_t>(1,
                                 static_cast<std::int32_t>(std::lround(device_height / kCapOfEm)));
}

// Fills `face` with the name's bytes, one 16-bit unit each. The cast through uint8_t keeps byte
// 0xE9 at 0x00E9 instead of sign-extending it. Callers keep `face` in scope for as long as they
// use the request.
platform::FontRequest request_for(const text::FontAttributes& font, std::int32_t height,
                                  std::u16string& face) {
  face.clear();
  for (const char* c = font.face; *c != 0 && c < font.face + sizeof font.face; ++c)
    face.push_back(static_cast<std::uint8_t>(*c));
  platform::FontRequest r;
  r.face = face;
  r.height = height;
  // Weights outside the parser's range are pulled in before scaling: 0 gives 100, 4 gives 400 and
  // 12 gives 900.
  r.weight = static_cast<std::int32_t>(std::clamp<std::uint32_t>(font.weight, 1, 9)) * kWeightStep;
  r.italic = font.posture == kItalicPosture;
  r.pitch_and_family = pitch_and_family(font.family_class);
  return r;
}

// The key holds each request field that request_for sets; a new field that changes the face must
// join it, or two different faces would share one entry. Entries sit behind unique_ptr, so a
// returned reference survives a rehash of the map when later faces are added.
const MeasuredFace& face_of(MeasureCache& cache, const platform::FontRequest& r) {
  std::string key(reinterpret_cast<const char*>(r.face.data()), r.face.size() * 2);
  key += '|' + std::to_string(r.height) + '|' + std::to_string(r.weight) + '|' +
         std::to_string(r.italic) + '|' + std::to_string(r.pitch_and_family);
  auto& slot = cache.faces[key];
  if (!slot) {
    slot = std::make_unique<MeasuredFace>();
    slot->metrics = platform::font_metrics(r);
    std::u16string codes;
    for (std::size_t c = 0; c < kByteCodes; ++c) codes.push_back(static_cast<char16_t>(c));
    const std::vector<std::int32_t> advances = platform::font_advances(r, codes);
    // A platform that returns fewer than 256 advances leaves the rest at their initial 0; surplus
    // ones are ignored.
    std::copy_n(advances.begin(), std::min(advances.size(), kByteCodes), slot->advances.begin());
  }
  return *slot;
}

}  // namespace

// The longer side alone sets the scale, and reversed corners count the same: an extent of 40000 by
// 10000 gives 20000 / 40000 = 0.5 device units per VDC unit.
double txt_measuring_scale(const EmulationState& emu) {
  const double* e = emu.descriptors.vdc_extent;
  const double side = std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]));
  return side > 0 ? kMeasuringUnits / side : 1.0;
}

double txt_text_scale(const EmulationState& emu, double largest_height) {
  const double* e = emu.descriptors.vdc_extent;
  const double w = std::fabs(e[2] - e[0]), h = std::fabs(e[3] - e[1]);
  // Both sides must have a size here, while txt_measuring_scale is content with one. The fallback
  // square for a largest height of 12 has a side of 20000, which gives a scale of 1.
  if ((emu.core.spool_mode & kSpoolExtentPass) == 0 && w > 0 && h > 0)
    return kMeasuringUnits / std::max(w, h);
  const double side = kExtentSquare * std::fabs(largest_height);
  return side > 0 && std::isfinite(side) ? kMeasuringUnits / side : 0;
}

FaceMetrics txt_face_metrics(EmulationState& emu, const text::FontAttributes& font,
                             const TextLook& look) {
  const double scale = txt_measuring_scale(emu);
  double device_height = std::fabs(look.height) * scale;
  if (look.script_mode != 0) device_height *= 0.5;
  std::u16string face;
  const platform::FontRequest request = request_for(font, device_font_height(device_height), face);
  const platform::FontMetrics& m = face_of(emu.text.block.measures, request).metrics;
  // An expansion of 0 counts as 1. The factor widens the two character widths and leaves the
  // leadings alone.
  const double factor = look.expansion != 0 ? look.expansion : 1.0;
  return {m.internal_leading / scale, m.external_leading / scale, m.max_width * factor / scale,
          m.average_width * factor / scale};
}

std::size_t txt_char_length(std::string_view text, std::uint32_t charset) {
  if (text.empty()) return 0;
  if ((charset & text::kCharsetWide) != 0) return std::min<std::size_t>(2, text.size());
  // When one byte is not a whole character it is a lead byte, taken together with its trail byte.
  // If the text ends right after it, the length is 1, so a caller never steps past the end.
  if (text::cs_whole_characters(text, 1, charset) == 1) return 1;
  return std::min<std::size_t>(2, text.size());
}

TextFit txt_measure_fit(EmulationState& emu, const text::FontAttributes& font, const TextLook& look,
                        std::string_view text, double start, double limit) {
  const double scale = txt_measuring_scale(emu);
  double device_height = std::fabs(look.height) * scale;
  if (look.script_mode != 0) device_height *= 0.5;  // sub- and superscripts are half as high
  std::u16string face;
  const platform::FontRequest request = request_for(font, device_font_height(device_height), face);
  const MeasuredFace& measured = face_of(emu.text.block.measures, request);
  const double factor = look.expansion != 0 ? look.expansion : 1.0;
  const double extra = std::round(device_height * look.spacing * factor);
  const double em = std::fabs(static_cast<double>(request.height));
  double width = 0;
  const bool wide = (look.charset & text::kCharsetWide) != 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = txt_char_length(text.substr(i), look.charset);
    double advance = 0;
    if (wide && n == 2) {
      // The low byte comes first: bytes 0x41 0x01 make unit 0x0141. Units below 256 use the cached
      // advances; others ask the platform each time they occur.
      const char16_t unit = static_cast<char16_t>(static_cast<std::uint8_t>(text[i]) |
                                                  static_cast<std::uint8_t>(text[i + 1]) << 8);
      advance = unit < kByteCodes ? measured.advances[unit]
                                  : platform::font_advances(request, std::u16string(1, unit))[0];
    } else if (n == 2) {
      advance = em;  // a double-byte character is a full em wide
    } else {
      // A wide text's odd last byte and a lead byte without its trail byte also end up here.
      advance = measured.advances[static_cast<std::uint8_t>(text[i])];
    }
    // Rounding per character, before adding, makes the width of a head independent of what follows
    // it: an advance of 137 without spacing at factor 0.8 adds 110, not 109.6.
    const double next = width + std::round((advance + extra) * factor);
    // A character that ends exactly on the limit still fits. With start 90, limit 100 and scale
    // 0.5, a width of 5 units ends at 100 and stays, while 6 ends at 102 and stops the loop. The
    // result can be 0 bytes, which callers must expect.
    if (start + next / scale > limit) break;
    width = next;
    i += std::max<std::size_t>(n, 1);
  }
  const platform::FontMetrics& m = measured.metrics;
  // Height, ascent and descent come from the face, so they are filled in even when no character
  // fits.
  return {
      i, {width / scale, m.height / scale, m.ascent / scale, m.descent / scale}, i >= text.size()};
}

TextSize txt_measure_run(EmulationState& emu, const text::FontAttributes& font,
                         const TextLook& look, std::string_view text) {
  return txt_measure_fit(emu, font, look, text, 0, std::numeric_limits<double>::infinity()).size;
}

}  // namespace metaink::emulation
