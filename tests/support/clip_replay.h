// The clipping that a player holds at each record of a metafile, replayed from the public formats:
// saved states, clip rectangles, clip paths and the polygon fill mode that a clip path uses.
//
// Feed the records in order to `clip_step`; `visible` then tells whether a device point would be
// drawn by the next drawing record. Rectangles hold the points with left <= x < right and
// top <= y < bottom; paths hold the points inside their rings by the fill mode.
#pragma once

#include <cstdint>
#include <vector>

#include "support/metafile_reader.h"

namespace metaink::testing {

struct ClipOperation {
  enum Kind { kIntersect, kExclude, kPath } kind = kIntersect;
  Box box;                               // kIntersect, kExclude
  std::vector<std::vector<Pair>> rings;  // kPath
  bool even_odd = true;                  // kPath: the fill mode when it was selected
  std::int32_t mode = 0;                 // kPath: 1 and, 4 difference, 5 copy
};

struct ClipState {
  std::vector<ClipOperation> operations;
  bool even_odd = true;  // the polygon fill mode
};

struct ClipReplay {
  ClipState current;
  std::vector<ClipState> saved;
  std::vector<std::vector<Pair>> path;  // the rings of the open or last path
};

void clip_step(ClipReplay& replay, const MetaRecord& record, Format format);

// Whether (x, y) is inside the clip of `state`.
bool visible(const ClipState& state, double x, double y);

// Whether (x, y) is inside the rings by the even-odd rule.
bool inside_even_odd(const std::vector<std::vector<Pair>>& rings, double x, double y);

// The distance from (x, y) to the nearest edge of the rings.
double distance_to_edges(const std::vector<std::vector<Pair>>& rings, double x, double y);

}  // namespace metaink::testing
