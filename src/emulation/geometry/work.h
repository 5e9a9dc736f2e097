// Helpers that the geometry files share: sizing of work lists with the layer's memory error,
// and the sending of point lists on the output context in its VDC form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "binding/convert.h"
#include "emulation/state.h"

namespace metaink::emulation {

// Sizes `list` to n items; false, after error 300, when memory runs out (the list unchanged).
template <typename T>
bool geo_fit(EmulationState& emu, std::vector<T>& list, std::size_t n) {
  try {
    list.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return false;
  }
}

// Appends one item; false after error 300.
template <typename T>
bool geo_push(EmulationState& emu, std::vector<T>& list, const T& item) {
  try {
    list.push_back(item);
    return true;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return false;
  }
}

inline binding::Context& geo_output(EmulationState& emu) { return *emu.core.output; }

// A coordinate in the output's caller-side VDC form.
inline CgiValue geo_vdc(EmulationState& emu, double v) {
  return binding::vdc_value(geo_output(emu), v);
}
inline CgiPoint geo_vdc_point(EmulationState& emu, const Point& p) {
  return {geo_vdc(emu, p.x), geo_vdc(emu, p.y)};
}

// Sends `code` with n points through the points writer (POLYLINE, POLYGON, RECTANGLE ...).
void geo_send_points(EmulationState& emu, element::Code code, std::int32_t n, const Point* points);
// Sends POLYGON SET with n points and their edge flags.
void geo_send_flagged(EmulationState& emu, std::int32_t n, const Point* points);
// The n points converted into the reused output list; null after error 300.
const CgiPoint* geo_converted(EmulationState& emu, std::int32_t n, const Point* points);
// Begins and ends an element without parameters on the output, by the output's protocol.
void geo_send_bare(EmulationState& emu, element::Code code32, element::Code code16);

// Whether the mode word has `bit`.
inline bool geo_mode(const EmulationState& emu, std::uint32_t bit) {
  return (emu.core.mode & bit) != 0;
}

// Appends the pieces of the edge from p to q (without q) for a warp: k pieces by the edge's
// length, at most `most`, where a count of 2 leaves the edge whole. Each piece takes `flag`; the
// last one takes `last_flag`. False after error 300.
bool geo_append_edge(EmulationState& emu, std::vector<Point>& out, const Point& p, const Point& q,
                     std::uint16_t flag, std::uint16_t last_flag, std::int32_t most);

// The most pieces each edge of an outline of `edges` edges may take for a warp, so that the
// subdivided outline stays within the pieces of one element however long its edges are against
// the VDC extent (a flattened curve of many edges, each long, would otherwise take billions).
// The outlines of one emulated fill (its hatch lines, tiles and clip) share one such bound.
std::int32_t geo_pieces_per_edge(const EmulationState& emu, std::int64_t edges);
// Counts `pieces` points of a subdivided outline against the bound of the fill that draws it.
void geo_pieces_taken(EmulationState& emu, std::size_t pieces);

// Holds the warp's bound of one emulated fill while it draws; a fill drawn inside another (a
// pattern tile's own fill) shares the outer one's.
struct GeoFillPieces {
  explicit GeoFillPieces(EmulationState& emu);
  ~GeoFillPieces();
  GeoFillPieces(const GeoFillPieces&) = delete;
  GeoFillPieces& operator=(const GeoFillPieces&) = delete;
  // Spreads the bound over about `outlines` outlines, so that each bends alike.
  void spread(double outlines) const;

  EmulationState& emu;
  bool outer;
};

}  // namespace metaink::emulation
