// The layer's attribute areas: line, marker, text, fill and edge, with their bundle entries and
// selectors, and the extension attributes.
#pragma once

#include <array>
#include <cstdint>

namespace metaink::emulation {

struct EmulationState;

// A colour as the element record holds it (32 bytes); converted only when it is sent.
struct ColourSpec {
  std::array<std::uint8_t, 32> bytes{};
};

struct AttributeState {};

}  // namespace metaink::emulation
