/*
 * Counts allocations and file operations separately and can make one chosen attempt of each kind
 * report failure. Arming a counter restarts its count at zero, and each check then adds one and
 * compares the new count with the target.
 */
#include "platform/fault.h"

#include <atomic>

#include "platform/platform.h"

namespace metaink::platform {
namespace {

struct Counter {
  std::atomic<std::uint64_t> armed{0};
  std::atomic<std::uint64_t> seen{0};

  bool fails() {
    const std::uint64_t n = seen.fetch_add(1) + 1;
    const std::uint64_t target = armed.load();
    // Armed with 3, the third check alone fails and later ones pass; a target of 0 disables
    // failure while counting continues.
    return target != 0 && n == target;
  }
  void arm(std::uint64_t nth) {
    seen = 0;
    armed = nth;
  }
};

Counter allocations;
Counter file_operations;

}  // namespace

namespace detail {
bool allocation_fails() { return allocations.fails(); }
bool file_operation_fails() { return file_operations.fails(); }
}  // namespace detail

void fail_allocation_at(std::uint64_t nth) { allocations.arm(nth); }
void fail_file_operation_at(std::uint64_t nth) { file_operations.arm(nth); }
std::uint64_t allocations_counted() { return allocations.seen.load(); }
std::uint64_t file_operations_counted() { return file_operations.seen.load(); }

}  // namespace metaink::platform
