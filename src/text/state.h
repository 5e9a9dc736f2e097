// The text half of the layer's state: character-set conversion and font names.
#pragma once

#include <array>
#include <cstdint>

#include "text/block_text.h"
#include "text/charsets.h"
#include "text/fonts.h"

namespace metaink::text {

// Conversion slots: 0 and 1 for text, 2 for font names.
inline constexpr std::size_t kCharsetSlots = 3;
inline constexpr std::int16_t kTextSlot = 1;
inline constexpr std::int16_t kFontNameSlot = 2;

struct TextState {
  std::array<CharsetConversion, kCharsetSlots> conversions{};
  // Slots that the CHARACTER SET handler has set: bit 0 slot 1, bit 1 slot 0, bit 2 slot 2.
  std::uint32_t slots_set = 0;
  CharsetTableCache tables;
  FontNameList fonts;
  emulation::BlockTextState block;  // block text and text on a path being collected
};

}  // namespace metaink::text
