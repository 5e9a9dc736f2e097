// PostScript pass-through: while EPS data of the picture is passed on, the driver remembers
// whether EPS mode is on, whether the grey placeholder is left out, and the type of the data
// being passed. The open starts every import with all three cleared.
#pragma once

#include <cstdint>

namespace metaink::driver {

inline constexpr std::int32_t kDataTypeEps = 224;
inline constexpr std::int32_t kNoDataType = -1;

struct PassThroughState {
  bool eps_mode = false;
  bool no_placeholder = false;
  std::int32_t data_type = kNoDataType;
};

}  // namespace metaink::driver
