// Text on a path: the runs collected inside a compound text path placed along the outline that
// was captured there, one TEXT per character, each turned as the generalized text path mode
// asks.
//
// Path modes: 0 (and values outside 1 to 4) draw the text as it is, at its own position; 1 walks
// the characters along the path upright; 2 turns each character's base along the path and keeps
// its up vector's angle to the base; 3 keeps the base and turns the up vector with the path; 4
// turns the base along the path and keeps the up vector. Right alignment lays the text from the
// path's end backwards, centring centres it on the path. The walk works in transformed space,
// where the path was captured, with the transformed character height.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "text/block_text.h"

namespace metaink::emulation {

// Where the characters stand on a path.
struct PathWalker {
  std::vector<Point> points;  // the path, without repeated points
  std::size_t segment = 0;    // the current segment starts at this point
  double x = 0, y = 0;
  bool backwards = false;
  bool ended = false;
  double spacing = 0;  // the run's character spacing times its height
  double step = 0;     // the current character's width
};

// The length of the path.
double txt_path_length(const PathWalker& w);
// Puts the walker at the start of the text for the horizontal alignment; `text_width` is the
// whole text's width (centring uses it).
void txt_path_segment_start(PathWalker& w, std::uint16_t horizontal, double text_width);
// Moves the walker on by step + spacing; true when the path's end was reached (the walker then
// stands beyond it, on the last segment's line).
bool txt_path_advance(PathWalker& w);
// The unit direction of the path at the walker, in the path's own order.
Vector2 txt_path_direction_at(const PathWalker& w);

}  // namespace metaink::emulation
