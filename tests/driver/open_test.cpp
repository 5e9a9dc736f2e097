// The driver's open under exhausted memory: it either succeeds or leaves no driver behind.
#include <gtest/gtest.h>

#include "driver/import.h"
#include "driver/state.h"
#include "platform/platform.h"

namespace metaink::test {
namespace {

TEST(DriverOpen, EachFailingAllocationLeavesNoDriverOpen) {
  constexpr std::uint64_t kEnough = 200;
  bool opened = false;
  std::uint64_t failures = 0;
  for (std::uint64_t n = 1; n < kEnough && !opened; ++n) {
    Import im(kEmf);
    C_Term(im.ctx);
    platform::fail_allocation_at(n);
    const std::uint16_t status = C_Init(im.ctx, "", "", 1, im.setup, &im.host);
    platform::fail_allocation_at(0);
    opened = status == 0;
    EXPECT_EQ(driver::open_driver() != nullptr, opened) << n << " " << status;
    if (!opened) {
      ++failures;
      continue;
    }
    corner_squares(im.ctx);
    EXPECT_NE(im.host.result_handle, 0u) << n;
  }
  EXPECT_TRUE(opened);
  EXPECT_GT(failures, 0u);  // the open allocates, so some of its allocations were made to fail
}

}  // namespace
}  // namespace metaink::test
