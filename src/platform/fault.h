// Shared by the system services of each port: the counters behind the fault-injection switches.
#pragma once

#include <cstdint>

namespace metaink::platform::detail {

// True when this allocation is the one armed to fail; counts it either way.
bool allocation_fails();
// True when this file operation is the one armed to fail; counts it either way.
bool file_operation_fails();

}  // namespace metaink::platform::detail
