// The marker shapes: a small drawing for each marker type in a design box of 256 x 256 units
// whose centre is (128, 128); a full-size shape spans 28 to 228. Both the built-in driver and
// the emulation layer draw markers from this one table.
//
// A shape is one primitive with one or two point lists. Line shapes draw each list as a line of
// its own; area shapes draw both lists as one, a polygon set with each list a ring of its own.
// Types -41 to 5 have shapes (0 none); types 6 to 46 draw like type - 47.
#pragma once

#include <cstdint>
#include <span>

namespace metaink {

enum class MarkerPrimitive : std::uint32_t {
  kNone = 0,
  kPolyline = 1025,
  kDisjointPolyline = 1026,
  kPolygon = 1031,
  kPolygonSet = 1032,
};

struct MarkerPair {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct MarkerShape {
  MarkerPrimitive primitive = MarkerPrimitive::kNone;
  std::span<const MarkerPair> first;
  std::span<const MarkerPair> second;  // empty when the shape has one list
};

inline constexpr std::int32_t kMarkerTypeLowest = -41;
inline constexpr std::int32_t kMarkerTypeStandardHighest = 5;
inline constexpr std::int32_t kMarkerTypeHighest = 46;
inline constexpr double kMarkerCentre = 128;
inline constexpr double kMarkerFullSize = 200;  // design units of a shape at the marker size

// The shape of a marker type; null outside kMarkerTypeLowest..kMarkerTypeHighest.
const MarkerShape* marker_shape(std::int32_t type);

// Whether the points of a type carry the visible-edge flag: those of the private types -41 to
// -1, whose polygon set shows its rings' edges.
bool marker_points_flagged(std::int32_t type);

}  // namespace metaink
