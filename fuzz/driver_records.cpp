// Element records straight into the built-in driver.
#include "element_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  metaink::fuzz::run_records(data, size, 1);
  return 0;
}
