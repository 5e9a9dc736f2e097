// The layer's colour lists and the colour tables in force.
//
// - A driver that takes colour only by index gets the client's direct colours as indexes of
//   the picture's `ColourList`: the binding enters each colour on the front context
//   (`emu_colr_to_index`) and, on the output context, replaces it by the nearest entry
//   (`emu_find_colr_index`). A hash beside the list finds exact entries at once.
// - A client that writes indexes for a driver that takes only direct colour gets them resolved
//   through the top of the `ColourTableStack` (`emu_index_to_colr`): one entry per picture-body
//   level that received a COLOUR TABLE; later tables of the level are merged into it.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "binding/context.h"

namespace metaink::emulation {

struct EmulationState;

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct ColourList {
  std::vector<Rgb8> entries;                                  // index i is entry i
  std::unordered_map<std::uint32_t, std::uint32_t> index_of;  // 0xRRGGBB to its first index
};

struct ColourTableEntry {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::vector<Rgb8> table;  // first + count entries; those below `first` are black
};

struct ColourTableStack {
  std::vector<ColourTableEntry> entries;
  std::vector<std::uint8_t> level_has_table;  // by picture-body level, grown on demand
  std::int32_t level = 0;
};

// The most entries a kept colour table spans: larger start indexes are not kept.
inline constexpr std::uint32_t kMaxColourTableEntries = 1u << 20;

// Keeps a COLOUR TABLE of the current level: start index `first`, `rgb` triples.
void emu_keep_colr_table(EmulationState& emu, std::int64_t first,
                         std::span<const std::uint8_t> rgb);

std::uint32_t emu_colr_to_index(EmulationState& emu, binding::Context& c,
                                const std::uint32_t colour[3]);
std::uint32_t emu_find_colr_index(EmulationState& emu, binding::Context& c,
                                  const std::uint32_t colour[3]);
void emu_index_to_colr(EmulationState& emu, std::uint32_t out[3], binding::Context& c,
                       std::int32_t index);
void emu_pop_colr_table(EmulationState& emu);
void emu_pop_colr_level(EmulationState& emu);
// Ends every colour level: END METAFILE.
void emu_reset_colr_levels(EmulationState& emu);
void emu_free_colr_list(EmulationState& emu);
void emu_free_definitions(EmulationState& emu);

// The same, on the calling thread's state, as the binding calls them (layer.h).
std::int32_t emu_service_colour_to_index(binding::Context& c, const std::uint32_t colour[3]);
std::int32_t emu_service_find_colour_index(binding::Context& c, const std::uint32_t colour[3]);
void emu_service_index_to_colour(std::uint32_t out[3], binding::Context& c, std::int32_t index);

}  // namespace metaink::emulation
