// The colour and font writers: colours chosen by the caller's and the driver's selection
// modes, fonts resolved by the caller's and the driver's font selection modes.
#pragma once

#include <cstdint>

#include "binding/context.h"

namespace metaink::binding {

// A 28-byte colour description of a colour value record.
void write_description(Context& c, const CgiColour& colour, std::uint8_t* out);
// One 32-byte colour slot of the 32-bit protocol.
void write_colour_slot(Context& c, const CgiColour& colour, std::uint8_t* out);
// A caller colour index through the reduction map: an index i in start..start+n-1 becomes
// start + map[i - start]; others pass unmapped.
std::uint32_t map_colour_index(const Context& c, std::uint32_t index);
std::uint16_t write_fonts32(Context& c, std::int32_t n, const CgiFont* fonts);

}  // namespace metaink::binding
