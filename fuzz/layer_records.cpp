// Element records into the emulation layer, in front of the built-in driver.
#include <cstdlib>

#include "element_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (metaink::fuzz::records_output_bytes(data, size, 0) > metaink::fuzz::kMostOutputBytes)
    std::abort();
  return 0;
}
