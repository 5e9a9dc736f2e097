// Segments as the driver keeps them: one record per segment begun, in one list for segments
// begun outside pictures and one for those begun inside. The driver itself stores no elements in
// a segment, so COPY SEGMENT finds the segment and replays an empty list; the replay is still
// whole, for lists that hold elements.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/keyed_list.h"

namespace metaink::driver {

struct Segment {
  std::uint32_t id = 0;
  // Stored element records (32-bit form, each followed by its cell data).
  std::vector<std::vector<std::uint8_t>> elements;
  bool replaying = false;  // a COPY SEGMENT of it is being replayed
};

inline constexpr std::size_t kNoOpenSegment = static_cast<std::size_t>(-1);

struct SegmentList {
  KeyedList<std::uint32_t, Segment> segments;  // by identifier, the first of each copied
  std::size_t open = kNoOpenSegment;           // the segment whose element list is current
};

struct SegmentState {
  SegmentList outside;  // begun with a metafile open and no picture, or between pictures
  SegmentList inside;   // begun in a picture description or body
};

}  // namespace metaink::driver
