// The emulation layer's per-thread state, put together from the areas that each module keeps.
//
// One `EmulationState` exists per thread that runs the layer; every attachment on the thread
// (an outer picture and the embedded imports inside it) shares it. Each area is declared beside
// the code that keeps it, and a function takes the area it needs; a handler receives the whole
// state because its element may touch several areas. The state is reached only through
// `emu_current`, which the entries call once.
#pragma once

#include "emulation/attributes/areas.h"
#include "emulation/core.h"
#include "emulation/descriptors.h"
#include "emulation/extent.h"
#include "emulation/fills/fills.h"
#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"
#include "emulation/replay.h"
#include "emulation/view3d/view3d.h"
#include "text/state.h"

namespace metaink::emulation {

struct EmulationState {
  CoreState core;               // lifetime, entries, mode word, stores, decisions, colour lists
  DescriptorState descriptors;  // metafile and picture descriptors, control values, escapes
  AttributeState attributes;    // line, marker, text, fill and edge areas, extension attributes
  TransformStack transforms;    // the layer's transformation stack
  GeometryState geometry;       // point buffers, figure capture, arcs and the current point
  text::TextState text;         // font names, character sets, pending text
  FillState fills;              // fill clips and the work lists of fills, markers and warps
  View3dState view3d;           // 3-D views and the work lists of the 3-D roads
  ExtentState extent;           // the extent pass
  ReplayState replay;           // spools, segments being replayed, definitions
};

// The calling thread's state, or null while the layer is not attached on this thread.
EmulationState* emu_current();

}  // namespace metaink::emulation
