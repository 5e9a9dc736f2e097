// The extent pass: for a client that cannot state the extent of its 3-D picture in advance.
//
// INIT BUFFERING 1 right after BEGIN METAFILE spools the whole metafile, and while it is written
// every element is measured in 3-D model coordinates without drawing anything: points go
// through the transformation stack, are widened by the line width and copied along the
// extrusion, and grow the measured box. At END METAFILE the spool is replayed for real, and each
// outer BEGIN PICTURE BODY first takes its picture's box, as the first view sees it, as the VDC
// extent.
//
// Measured: the 3-D primitives, markers and objects; text, through the text handlers; the
// corners of restricted-text boxes, cell arrays and inserted objects. 2-D primitives are not.
// Segments are measured on their own, and their 3-D copies resolved at the end of each picture;
// a copy of a segment never measured leaves the picture's box as it was and raises 300. The box
// is not reset between pictures: each covers everything measured since the pass began, segments
// excepted. A picture without a measured point, or without a view, keeps its own VDC extent.
//
// The pass keeps its own line width, marker size and extrusion, and measures copies of the
// points: the replay finds the records as they came, and the transformations as the pass found
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "emulation/geometry/matrix.h"
#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;

// A box in model coordinates; empty (minimum above maximum) until a point grows it.
struct ExtentBox {
  std::array<double, 3> min{1e18, 1e18, 1e18};
  std::array<double, 3> max{-1e18, -1e18, -1e18};
  bool empty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
};

// A 3-D copy of a segment whose box was not known when it was made: the map in force at it.
struct ExtentCopy {
  Matrix4 matrix = kIdentity4;
  std::int32_t id = 0;
  bool done = false;  // its box is in
};

// A measured segment, or a picture waiting for the segments it copies.
struct SegmentExtent {
  std::int32_t id = 0;
  ExtentBox box;
  std::vector<ExtentCopy> copies;  // those not yet resolved
  std::size_t pending = 0;         // copies not done: the box is final at 0
  bool content = false;            // a point was added while it was measured
};

// The pass's area of the state.
struct ExtentState {
  bool started = false;    // the pass runs at most once per layer
  bool measuring = false;  // between INIT BUFFERING and the replay
  bool segment_open = false;
  bool skipping = false;     // inside a metafile that the layer imports itself
  bool block_text = false;   // a block-text region: everything is processed at once as well
  bool inserted_3d = false;  // inside an inserted 3-D object: its pictures add no boxes

  ExtentBox box;
  ExtentBox saved;  // the picture's box while a segment is measured
  SegmentExtent segment;
  // Measured segments in the order they ended, the newest record of each id, and those still
  // waiting for copies.
  std::vector<SegmentExtent> segments;
  std::unordered_map<std::int32_t, std::size_t> newest;
  std::vector<std::size_t> waiting;
  std::vector<ExtentCopy> picture_copies;  // made outside any segment
  std::vector<ExtentBox> pictures;         // one per END PICTURE, taken in order by the replay
  std::size_t next_picture = 0;

  // The pass's own attributes: the elements that set them are only spooled.
  double line_width = 0;
  double marker_size = 0;
  std::uint16_t marker_size_mode = 0;
  bool extrusion_on = false;
  std::array<double, 3> extrusion{};
  double run_width = 0;             // the widest run of the current 3-D object
  std::vector<PathPoint> vertices;  // of the current 3-D object
  std::vector<PathPoint> input, work;

  TransformStack transforms;  // as the pass found them, for the replay
};

// What `ext_process_element` answers: the element is processed now as well as spooled.
inline constexpr std::uint32_t kExtentProcessNow = 2;

// INIT BUFFERING, from the entry's bookkeeping: value 1 at metafile depth 1 starts the pass,
// once per layer, unless a replay runs.
void ext_init_buffering(EmulationState& emu, const EmuElement& e);
// Measures one element while it is spooled; kExtentProcessNow or 0.
std::uint32_t ext_process_element(EmulationState& emu, const EmuElement& e);
// Grows the measured box by points in the client's coordinates (through the transformations
// when `transform` is set), widened by the line width and copied along the extrusion.
void ext_add_points(EmulationState& emu, std::span<const PathPoint> points, bool transform);
// The replay begins (or the spool ends without one): the layer's transformations as the pass
// found them, and the segment records freed. The picture boxes stay for the replay.
void ext_end_pass(EmulationState& emu);
// The attributes and control values that each outer BEGIN PICTURE starts from; the pass, which
// only spools BEGIN PICTURE, starts the pictures it measures from them too.
void emu_picture_defaults(EmulationState& emu);

// Before a replayed outer BEGIN PICTURE BODY: the next picture box as the VDC extent, with the
// device viewport following it.
void ext_fit_picture(EmulationState& emu);

}  // namespace metaink::emulation
