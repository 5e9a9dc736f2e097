// Text attributes and character sets on the layer's side.
//
// The handlers keep what a piece of text needs when the layer draws or measures it itself, and
// pass the attributes on to the real driver in its precisions. Most are split into a handler
// and an apply setter that takes plain values, so that block text and the attribute stacks set
// a text attribute exactly as an element would. Every setter stores first and then sends,
// unless the extent pass runs.
//
// The character-set setter decides for each conversion slot, from the sets that the real
// driver takes (capability 95 for text slot 1, 96 for slot 0, 97 for font names), whether
// strings must be converted and into which set.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulation/attributes/areas.h"
#include "emulation/core.h"

namespace metaink::emulation {

void emu_apply_underline_mode(EmulationState& emu, std::uint16_t mode, const ColourSpec& colour);
void emu_apply_script_mode(EmulationState& emu, std::uint16_t mode);
void emu_apply_shadow_mode(EmulationState& emu, std::uint16_t on, const ColourSpec& colour,
                           const double offsets[2]);
void emu_apply_char_mode(EmulationState& emu, std::uint16_t mode, std::uint16_t flag,
                         const ColourSpec& colour);
void emu_apply_char_expan_factor(EmulationState& emu, double factor);
void emu_apply_char_space(EmulationState& emu, double spacing);
void emu_apply_text_colr(EmulationState& emu, const ColourSpec& colour);
// `height` in the client's VDC; it is transformed by the current transformation.
void emu_apply_char_ht(EmulationState& emu, double height);
// `height` already transformed (block text, the attribute stacks): stored and sent as it is.
void emu_apply_char_ht_transformed(EmulationState& emu, double height);
void emu_apply_text_path(EmulationState& emu, std::uint16_t path);
void emu_apply_text_align(EmulationState& emu, const TextAlignment& alignment);
void emu_apply_char_set_ind(EmulationState& emu, std::uint32_t index);
// `convert` 1 converts the family into the driver's set (the element's handler passes 1).
void emu_apply_text_font_name(EmulationState& emu, const FontRecord& font, std::uint32_t convert);
// Sets conversion slot `slot` (0, 1 or 2) for strings in the set `mask` and tells the driver.
void emu_apply_character_set(EmulationState& emu, std::uint32_t mask, std::int16_t slot);

// The name of entry `index` (1-based) of the CHARACTER SET LIST in force; for index 0 or one
// beyond the list, "WINDOWS-DEFAULT".
std::string_view emu_charset_list_name(const EmulationState& emu, std::uint32_t index);

}  // namespace metaink::emulation
