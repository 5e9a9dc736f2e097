// What one fuzz input may cost. libFuzzer bounds its time and memory (`./run fuzz` passes
// -timeout, -rss_limit_mb and -malloc_limit_mb); the targets bound its output here. Work is
// bounded in proportion to the input, so an input that passes these limits shows a fault.
#pragma once

#include <cstddef>

namespace metaink::fuzz {

// The most bytes of metafile one input may write, or a decoder may give for one input.
inline constexpr std::size_t kMostOutputBytes = std::size_t{64} << 20;

}  // namespace metaink::fuzz
