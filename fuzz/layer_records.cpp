// Element records into the emulation layer, in front of the built-in driver.
#include "element_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  metaink::fuzz::run_records(data, size, 0);
  return 0;
}
