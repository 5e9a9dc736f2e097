// The host callback protocol, the message exports and the driver's message boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "driver/state.h"
#include "metaink/binding.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/modules.h"
#include "support/recording_driver.h"

namespace metaink::driver {
namespace {

// One call as the host's callback received it. The callback's fifth parameter is not kept, and an
// empty block means that a null pointer came in, which differs from a block of zeros.
struct Call {
  std::uint64_t context;
  std::uint32_t kind;
  std::int32_t id;
  std::uint32_t a, flags;
  std::vector<std::uint64_t> block;  // the 80-byte block, when one was passed
};

// A host that records its calls and gives the answers queued for them (0 once they run out).
struct Host {
  // Static because the callback is a lambda without captures and has no way to reach its Host. Two
  // Hosts alive at once would share these lists, and constructing one clears them for both.
  static inline std::vector<Call> calls;
  static inline std::vector<std::uint32_t> answers;
  HostRecord record{};

  Host() {
    calls.clear();
    answers.clear();
    // An arbitrary mark that tests compare with the context arriving in a call, to see that it
    // passes through unchanged.
    record.callback_context = 0xC0;
    record.callback = [](std::uint64_t context, std::uint32_t kind, std::int32_t id,
                         std::uint32_t a, std::uint32_t, std::uint32_t flags,
                         void* block) -> std::uint32_t {
      Call call{context, kind, id, a, flags, {}};
      if (block != nullptr) {
        // Copied, so that the recorded call does not depend on how long the sender keeps its
        // block.
        call.block.resize(kMessageArguments);
        std::memcpy(call.block.data(), block, kMessageArguments * sizeof(std::uint64_t));
      }
      calls.push_back(call);
      if (answers.empty()) return 0;
      const std::uint32_t answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
  }
};

// An open driver with `host` as its HostRecord, for the length of a test.
struct OpenDriver {
  // The driver state keeps this pointer, so a test declares its Host before its OpenDriver: locals
  // are destroyed in reverse order, and the driver then goes away while the record still exists.
  explicit OpenDriver(HostRecord* host) {
    auto driver = std::make_unique<Driver>();
    driver->state.host = host;
    set_open_driver(std::move(driver));
  }
  ~OpenDriver() { set_open_driver(nullptr); }
  static std::vector<std::uint16_t> pushed() {
    // Reads entries 0 up to the stack's count. It goes through the open driver, so one must be
    // open.
    const ErrorStack& stack = open_driver()->state.errors.stack;
    std::vector<std::uint16_t> codes;
    for (std::int32_t i = 0; i < stack.count; ++i) codes.push_back(stack.entries[i].code);
    return codes;
  }
};

// Message boxes shown while a test runs.
struct Box {
  std::string text, caption;
  std::uint32_t style;
};
struct Boxes {
  // Static for the same reason as the host's lists. The hook returns 1 in place of a pressed
  // button, the value that ResourceMessageBox is then expected to hand back.
  static inline std::vector<Box> shown;
  Boxes() {
    shown.clear();
    mi_set_message_box([](const char* text, const char* caption, std::uint32_t style) {
      shown.push_back({text, caption, style});
      return 1;
    });
  }
  ~Boxes() { mi_set_message_box(nullptr); }
};

// Ten different arguments, so that a swapped or lost one shows up in the block the host receives.
std::uint32_t send(std::uint32_t number) { return message(number, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); }

TEST(HostCallback, APositiveAbortQueryIsConfirmedAndTheConfirmationDecides) {
  struct Case {
    std::vector<std::uint32_t> answers;
    std::size_t calls;
    bool cancelled;
  };
  // Answers queued, calls they lead to, and the verdict. With {1, 0} the first answer asks for a
  // cancel but the confirmation returns 0, so work goes on. With {1, 5} it is cancelled: a
  // confirmation need not be exactly 1.
  const Case cases[] = {{{0}, 1, false}, {{1, 0}, 2, false}, {{1, 5}, 2, true}};
  for (const Case& c : cases) {
    Host host;
    Host::answers = c.answers;
    EXPECT_EQ(host_wants_cancel(&host.record), c.cancelled);
    ASSERT_EQ(Host::calls.size(), c.calls);
    EXPECT_EQ(Host::calls[0].kind, 0u);
    EXPECT_EQ(Host::calls[0].id, 0);
    if (c.calls == 2) {
      EXPECT_EQ(Host::calls[1].kind, 2u);
      EXPECT_EQ(Host::calls[1].id, 61);
      // The confirmation passes a block of ten zero words, not a null pointer.
      EXPECT_EQ(Host::calls[1].block, std::vector<std::uint64_t>(kMessageArguments, 0));
    }
  }
  // A record without a callback and a missing record both mean that nobody wants to cancel.
  HostRecord silent{};
  EXPECT_FALSE(host_wants_cancel(&silent));
  EXPECT_FALSE(host_wants_cancel(nullptr));
}

TEST(HostCallback, NoticesCarryTheirIdsAndIgnoreTheAnswer) {
  Host host;
  // The same answers would confirm a cancel in an abort query; a notice must not act on them.
  Host::answers = {1, 1, 1};
  notify_host(&host.record, HostNotice::kDriverOpened);
  notify_host(&host.record, HostNotice::kBeforeNestedImport);
  notify_host(&host.record, HostNotice::kAfterNestedImport);
  // A null record is accepted and adds no call, hence the count of three below.
  notify_host(nullptr, HostNotice::kDriverOpened);
  ASSERT_EQ(Host::calls.size(), 3u);
  EXPECT_EQ(Host::calls[0].id, -2);
  EXPECT_EQ(Host::calls[0].a, 100u);
  EXPECT_EQ(Host::calls[1].id, -7);
  EXPECT_EQ(Host::calls[2].id, -8);
  for (const Call& c : Host::calls) EXPECT_EQ(c.context, 0xC0u);
}

TEST(Message, NumbersReachTheHostAsKindIdAndFlags) {
  struct Case {
    std::uint32_t number, kind;
    std::int32_t id;
    std::uint32_t flags;
  };
  // Message numbers with the kind, id and flags the host must see. The last two, 12345 and 163,
  // are not dropped: they arrive as kind 1 with id 0.
  const Case cases[] = {
      {301, 1, 23, 0},  {32769, 1, 59, 2}, {32770, 1, 58, 0}, {32772, 1, 62, 0}, {49154, 1, 60, 1},
      {49155, 2, 9, 1}, {49156, 3, 18, 0}, {12345, 1, 0, 0},  {163, 1, 0, 0},
  };
  Host host;
  const OpenDriver open(&host.record);
  for (const Case& c : cases) {
    // Clearing the calls keeps index 0 for the current case. No answers are queued, so the host
    // replies 0 and send returns 0 as well.
    Host::calls.clear();
    EXPECT_EQ(send(c.number), 0u);
    ASSERT_EQ(Host::calls.size(), 1u) << c.number;
    const Call& call = Host::calls[0];
    EXPECT_EQ(call.context, 0xC0u);
    EXPECT_EQ(call.kind, c.kind) << c.number;
    EXPECT_EQ(call.id, c.id) << c.number;
    EXPECT_EQ(call.flags, c.flags) << c.number;
    EXPECT_EQ(call.block, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
}

TEST(Message, ANonZeroAnswerIsACancelAndTheQueryMessageIsConfirmed) {
  Host host;
  const OpenDriver open(&host.record);
  // An answer other than 0 or 1 counts as a cancel too, and this message takes it without a second
  // call to confirm.
  Host::answers = {4};
  EXPECT_EQ(send(301), 901u);
  Host::calls.clear();
  Host::answers = {1, 0};
  EXPECT_EQ(send(49153), 0u);  // the host did not confirm
  ASSERT_EQ(Host::calls.size(), 2u);
  EXPECT_EQ(Host::calls[1].id, 61);
  Host::answers = {1, 1};
  EXPECT_EQ(send(49153), 901u);
}

TEST(Message, WithoutAnOpenDriverOrACallbackNothingHappens) {
  // This host has answers ready, but its record is never handed to a driver. The first half runs
  // with no driver open, the second with a driver whose host is null.
  Host host;
  Host::answers = {1, 1};
  EXPECT_EQ(send(301), 0u);
  EXPECT_EQ(escape(), 0u);
  EXPECT_TRUE(Host::calls.empty());
  const OpenDriver without_record(nullptr);
  EXPECT_EQ(send(301), 0u);
  EXPECT_EQ(escape(), 0u);
  EXPECT_TRUE(OpenDriver::pushed().empty());
}

TEST(Escape, AConfirmedCancelIsPushedAsError901) {
  Host host;
  const OpenDriver open(&host.record);
  EXPECT_EQ(escape(), 0u);
  Host::answers = {1, 1};
  EXPECT_EQ(escape(), 901u);
  EXPECT_EQ(OpenDriver::pushed(), std::vector<std::uint16_t>{901});
  EXPECT_EQ(open_driver()->state.errors.error_word, 901);
  Host::answers = {1, 0};
  // The host asks for a cancel and then declines the confirmation, so the stack still holds the
  // one 901 from before.
  EXPECT_EQ(escape(), 0u);
  EXPECT_EQ(OpenDriver::pushed().size(), 1u);
}

TEST(ResourceMessageBox, ShowsTheNumbersTextOrItsFallback) {
  const Boxes boxes;
  const std::uint64_t own = platform::module_handle();
  struct Case {
    std::uint64_t module;
    std::int32_t number;
    const char* text;
  };
  // Numbers without a text fall back to a label and the number. The label changes between -1024,
  // still "Message", and -1025, which is "Error".
  const Case cases[] = {
      {own, -3, "Argument or result too large"},
      {own, -63, "Invalid Size Range: .03125 to 22.0"},
      {0x1234, -5, "Out of memory"},  // another library's table has none: this one's is used
      {own, 7, "Message 7"},
      {own, -3000, "Error -3000"},
      {own, -1025, "Error -1025"},
      {own, -1024, "Message -1024"},
      {own, 4, "Driver"},
  };
  for (const Case& c : cases) {
    Boxes::shown.clear();
    EXPECT_EQ(ResourceMessageBox(c.module, c.number, 0, "Caption", 0x31), 1) << c.number;
    ASSERT_EQ(Boxes::shown.size(), 1u) << c.number;
    EXPECT_EQ(Boxes::shown[0].text, c.text);
    EXPECT_EQ(Boxes::shown[0].caption, "Caption");
    EXPECT_EQ(Boxes::shown[0].style, 0x31u);
  }
  // For 0 and -1 no box appears, and the result is 0 instead of the hook's 1.
  Boxes::shown.clear();
  EXPECT_EQ(ResourceMessageBox(own, 0, 0, "x", 0), 0);
  EXPECT_EQ(ResourceMessageBox(own, -1, 0, "x", 0), 0);
  EXPECT_TRUE(Boxes::shown.empty());
}

TEST(ResourceMessageBox, ExtraTextFollowsAndTheWholeStaysWithin255) {
  const Boxes boxes;
  const std::uint64_t own = platform::module_handle();
  const std::string long_text(300, 'x');
  ResourceMessageBox(own, -17, reinterpret_cast<std::uintptr_t>(long_text.c_str()), "", 0);
  // The head takes 19 characters and two line breaks, 21 in all, which leaves room for 234 of the
  // 300 x's.
  const std::string head = "File does not exist\n\n";
  EXPECT_EQ(Boxes::shown.back().text, head + std::string(255 - head.size(), 'x'));

  // The same argument may also be a global memory handle. The block's six bytes are the five
  // characters of the name and its zero.
  const std::uint64_t block = mi_global_alloc(6);
  std::memcpy(mi_global_lock(block), "a.wmf", 6);
  mi_global_unlock(block);
  ResourceMessageBox(own, -17, block, "", 0);
  EXPECT_EQ(Boxes::shown.back().text, "File does not exist\n\na.wmf");
  EXPECT_EQ(mi_global_unlock(block), 0);  // the lock taken to read it was given back
  mi_global_free(block);
  ResourceMessageBox(own, -17, block, "", 0);  // a handle already freed adds nothing
  // The two line breaks stay: a non-zero argument adds them even when no text can be read from it.
  EXPECT_EQ(Boxes::shown.back().text, "File does not exist\n\n");
}

TEST(SetupMessage, TheElementsTextIsShownCaptionedDSetup) {
  const Boxes boxes;
  test::Attached a;
  ASSERT_EQ(a.init_status, 0);
  C_Setup(a.ctx, 9, "Please check the setup");
  ASSERT_FALSE(a.driver->elements.empty());
  show_setup_message(a.last().bytes);
  ASSERT_EQ(Boxes::shown.size(), 1u);
  EXPECT_EQ(Boxes::shown[0].text, "Please check the setup");
  EXPECT_EQ(Boxes::shown[0].caption, "d_setup");
  EXPECT_EQ(Boxes::shown[0].style, 0u);

  // A zero inside the counted text ends it; a count beyond the record is cut to the record.
  std::vector<std::uint8_t> record = a.last().bytes;
  // The text starts at byte 32, so this overwrites the space after the six letters of "Please".
  record[32 + 6] = 0;
  show_setup_message(record);
  EXPECT_EQ(Boxes::shown[1].text, "Please");
  const std::uint32_t huge = 100000;
  std::memcpy(record.data() + 28, &huge, sizeof huge);
  show_setup_message(record);
  ASSERT_EQ(Boxes::shown.size(), 3u);
  EXPECT_EQ(Boxes::shown[2].text, "");
}

TEST(Messages, AlternativeFontsAreNeverOffered) { EXPECT_EQ(AltFontsAvailable(), 0); }

}  // namespace
}  // namespace metaink::driver
