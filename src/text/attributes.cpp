// Text attribute handlers and their apply setters, and the character-set decisions.
#include "text/attributes.h"

#include "binding/context.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"
#include "metaink/binding.h"

namespace metaink::emulation {
namespace {

using text::kCharsetUnicode;
using text::kCharsetWide;

// Capabilities: the character sets that the driver takes for text slot 1, slot 0 and names.
constexpr std::size_t kCapabilityTextSets = 95;
constexpr std::size_t kCapabilityAlternateSets = 96;
constexpr std::size_t kCapabilityNameSets = 97;

// The CHARACTER SET INDEX that stands for a set on a driver without character-set support.
struct SetIndex {
  std::uint32_t mask;
  std::int32_t index;
};
constexpr SetIndex kSetIndexes[] = {
    {text::kCharsetShiftJis, 4}, {text::kCharsetBig5, 6}, {text::kCharsetGb2312, 8},
    {text::kCharsetHangeul, 5},  {text::kCharsetOem, 7},  {text::kCharsetSymbol, 3},
    {text::kCharsetDefault, 2},
};
constexpr std::int32_t kOtherSetIndex = 1;

// Bits of `slots_set` by slot 0, 1 and 2.
constexpr std::uint32_t kSlotSetBits[text::kCharsetSlots] = {0x2, 0x1, 0x4};

std::uint32_t lowest_single_byte_set(std::uint32_t supported) {
  const std::uint32_t sets = supported & text::kCharsetSingleByteSets;
  return sets & (~sets + 1);
}

}  // namespace

void emu_apply_character_set(EmulationState& emu, std::uint32_t mask, std::int16_t slot) {
  const std::size_t s =
      slot == 0 || slot == text::kFontNameSlot ? static_cast<std::size_t>(slot) : text::kTextSlot;
  text::CharsetConversion& conversion = emu.text.conversions[s];
  const binding::Context* front = emu.core.front;
  const std::size_t entry = s == 0   ? kCapabilityAlternateSets
                            : s == 2 ? kCapabilityNameSets
                                     : kCapabilityTextSets;
  const std::uint32_t supported = front ? binding::capability(*front, entry) : 0;
  emu.text.slots_set |= kSlotSetBits[s];
  conversion.source = mask;
  conversion.table = nullptr;
  conversion.unmapped = false;

  // Without a set of its own, the driver takes the lowest 8-bit set it offers.
  const auto fall_back = [&] {
    if (const std::uint32_t lowest = lowest_single_byte_set(supported)) {
      conversion.target = lowest;
      conversion.needed = 1;
    } else {
      conversion.needed = 0;
    }
  };
  if (mask == text::kCharsetPdfCid) {
    if (supported & text::kCharsetShiftJis) {
      conversion.target = text::kCharsetShiftJis;
      conversion.needed = 1;
    }
  } else if (!(mask & kCharsetWide)) {
    if (mask & supported) {
      conversion.target = mask;
      conversion.needed = 0;
    } else if (supported & kCharsetUnicode) {
      conversion.target = mask | kCharsetWide;
      conversion.needed = 1;
    } else {
      fall_back();
    }
  } else if (supported & kCharsetUnicode) {
    conversion.target = mask;
    conversion.needed = 0;
  } else if (supported != 0 && !(supported & (mask & ~kCharsetWide))) {
    fall_back();
  } else {
    conversion.target = mask & ~kCharsetWide;
    conversion.needed = 1;
  }
}

std::span<const EmuRow> emu_rows_text_attributes() { return {}; }

}  // namespace metaink::emulation
