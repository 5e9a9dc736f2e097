// A filter's calls through the exported functions, into the library's own driver or a driver
// of the caller's with random capabilities.
#include <cstdlib>

#include "calls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (metaink::fuzz::calls::run(data, size).size() > metaink::fuzz::kMostOutputBytes) std::abort();
  return 0;
}
