// Message boxes on a system without a window system: the text goes to standard error and the
// box answers at once with its default button, so that an import never waits for a user.
#include <cstdio>

#include "platform/resources.h"

namespace metaink::platform {
namespace {

constexpr std::uint32_t kButtonsMask = 0xF;
constexpr std::uint32_t kDefaultButtonMask = 0xF00;
constexpr std::uint32_t kDefaultButtonShift = 8;
constexpr std::size_t kMostButtons = 3;

// Button ids of each style, in the order in which the box shows them.
constexpr std::int32_t kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7,
                       kTryAgain = 10, kContinue = 11;
constexpr std::int32_t kButtons[][kMostButtons] = {
    {kOk},                            // OK
    {kOk, kCancel},                   // OK, Cancel
    {kAbort, kRetry, kIgnore},        // Abort, Retry, Ignore
    {kYes, kNo, kCancel},             // Yes, No, Cancel
    {kYes, kNo},                      // Yes, No
    {kRetry, kCancel},                // Retry, Cancel
    {kCancel, kTryAgain, kContinue},  // Cancel, Try Again, Continue
};

}  // namespace

std::int32_t system_message_box(const char* text, const char* caption, std::uint32_t style) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  const std::uint32_t kind = style & kButtonsMask;
  if (kind >= std::size(kButtons)) return kOk;
  const std::uint32_t wanted = (style & kDefaultButtonMask) >> kDefaultButtonShift;
  const std::int32_t* buttons = kButtons[kind];
  return wanted < kMostButtons && buttons[wanted] != 0 ? buttons[wanted] : buttons[0];
}

}  // namespace metaink::platform
