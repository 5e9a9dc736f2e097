// The fills, markers and warp that this module lends the geometry output.
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// After an emulated fill: the areas the emitters saved are back in the state; send them all,
// fill first, then edge, then line.
void put_areas(EmulationState& emu) {
  emu_put_fill_attrs(emu, emu.attributes.fill);
  emu_put_edge_attrs(emu, emu.attributes.edge);
  emu_put_line_attrs(emu, emu.attributes.line);
}

}  // namespace

void fill_install(EmulationState& emu) {
  GeoHooks& hooks = emu.geometry.hooks;
  hooks.hatch = fill_hatch;
  hooks.pattern = fill_pattern_tiles;
  hooks.gradient = fill_gradient_to_interp;
  hooks.put_attributes = put_areas;
  hooks.warp = geo_warp_points;
  hooks.markers = geo_polymarker_out;
}

}  // namespace metaink::emulation
