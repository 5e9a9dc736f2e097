// The fixed font metrics that every port falls back on, or uses when a test asks for them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

namespace metaink::platform::detail {

inline constexpr double kFixedAscent = 0.8;
inline constexpr double kFixedDescent = 0.2;
inline constexpr double kFixedAdvance = 0.5;
inline constexpr char16_t kFixedFace[] = u"Fixed";

// The sign is dropped, so heights of -12 and 12 both give an em of 12, and 0 gives the default
// cell height.
inline std::int32_t fixed_em(const FontRequest& request) {
  if (request.height == 0) return kDefaultCellHeight;
  return request.height < 0 ? -request.height : request.height;
}

// Halves round away from zero: an em of 5 with part 0.5 gives 3.
inline std::int32_t fixed_part(std::int32_t em, double part) {
  return static_cast<std::int32_t>(std::lround(em * part));
}

inline FontMetrics fixed_metrics(const FontRequest& request) {
  const std::int32_t em = fixed_em(request);
  FontMetrics m;
  m.ascent = fixed_part(em, kFixedAscent);
  m.descent = fixed_part(em, kFixedDescent);
  // Height is the sum of the rounded parts, so it always agrees with ascent and descent. An em of
  // 16 gives 13 + 3 = 16 and no internal leading.
  m.height = m.ascent + m.descent;
  m.internal_leading = m.height - em;
  m.average_width = fixed_part(em, kFixedAdvance);
  m.max_width = em;
  m.weight = request.weight == 0 ? kWeightRegular : request.weight;
  m.italic = request.italic;
  m.pitch_and_family = kPitchFixed | kFamilyModern;
  m.face = kFixedFace;
  return m;
}

// The test on i comes before text[i - 1] is read, which protects the first unit. A low surrogate
// without a high one before it is not trailing.
inline bool is_trailing_surrogate(std::u16string_view text, std::size_t i) {
  return text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
         text[i - 1] <= 0xDBFF;
}

inline std::vector<std::int32_t> fixed_advances(const FontRequest& request,
                                                std::u16string_view text) {
  const std::int32_t advance = fixed_part(fixed_em(request), kFixedAdvance);
  std::vector<std::int32_t> out(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With an em of 16, a surrogate pair followed by a letter gives 8, 0, 8; an unpaired surrogate
    // gets the full 8.
    out[i] = is_trailing_surrogate(text, i) ? 0 : advance;
  }
  return out;
}

}  // namespace metaink::platform::detail
