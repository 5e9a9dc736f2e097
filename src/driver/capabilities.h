// What the built-in driver draws itself: the values it writes into the binding's capability
// table and hatch flags when it is opened. Entries it does not write keep the binding's
// defaults.
//
// A table entry is a mask of driver states in which the feature is drawn natively (all ones:
// in every state; 0: always emulated), or a plain value where noted. A flag byte is 1 when the
// driver draws that hatch itself: byte h for the standard hatch h (1..6), byte 10 - h for the
// driver's own hatch h (-1..-37).
#pragma once

#include <cstdint>
#include <span>

#include "metaink/driver.h"

namespace metaink::driver {

// Table entries that name a value or a feature the driver's settings decide.
enum Capability : std::uint8_t {
  kCapResolution = 0,       // value: device units per inch
  kCapPolyBezier = 23,      // poly-Bezier curves
  kCapLayers = 40,          // LAYER VISIBILITY and the layer elements
  kCapColourMode = 47,      // value: the driver's colour translation, 0..4
  kCapCharacterSets0 = 95,  // values: masks of the character sets the driver renders
  kCapCharacterSets1 = 96,
  kCapCharacterSets2 = 97,
};

// The settings that decide the driver's answers.
struct CapabilitySettings {
  std::int32_t output_kind;  // the driver's OutputKind; 7 is EMF
  std::int32_t colour_mode;  // 0 Normal .. 4 Inverse Gray Scale
  bool native_fills;         // the setup's fill mode announces the driver's own hatches
  bool layer_support;        // the setup's "Layer Support" is 1
};

void fill_capabilities(const CapabilitySettings& settings,
                       std::span<std::uint32_t, DRIVER_CAPABILITY_COUNT> table,
                       std::span<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT> flags);

}  // namespace metaink::driver
