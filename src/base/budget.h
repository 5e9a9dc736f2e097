// The work that one element's drawing may take: how many pieces (points, crossings, records)
// a blend, a gradient, a clip, a tiling or a subdivision may make of one element before what
// lies beyond is drawn coarser. One figure for every such loop, so that no element can make the
// library work far past its own size. A quarter of a million: an element that takes all of them
// goes through every stage of the layer, the records and the driver once per piece, and still
// ends within a fraction of a second in a build that checks every memory access.
#ifndef METAINK_BASE_BUDGET_H
#define METAINK_BASE_BUDGET_H

#include <cstdint>

namespace metaink {

inline constexpr std::int64_t kPiecesOfOneElement = std::int64_t{1} << 18;

}  // namespace metaink

#endif
