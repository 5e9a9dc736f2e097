#include "support/unattended.h"

#include <gtest/gtest.h>

#include "platform/ui.h"

namespace metaink::testing {
namespace {

void do_nothing(platform::Window, std::string_view, void*) {}

// Attached before the first test: a test run never waits for a hand on a mouse.
struct Unattended : ::testing::Environment {
  void SetUp() override { attach_nobody(); }
};

[[maybe_unused]] ::testing::Environment* const kUnattended =
    ::testing::AddGlobalTestEnvironment(new Unattended);

}  // namespace

void attach_nobody() { platform::set_dialog_user(do_nothing, nullptr); }

}  // namespace metaink::testing
