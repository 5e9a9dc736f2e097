// Attaching and ending the layer, and what the client's context sees of the driver through it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "emulation/layer_fixture.h"
#include "platform/platform.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Attaches the layer in front of small test drivers and checks what each attach and detach leaves
// behind: the state that emu_current() gives the calling thread, the operations the driver saw and
// what the client's context reports. Most settings of a driver go in through a callback that runs
// before the attach; client calls follow, and the recorded codes are compared. C_Init has to come
// before the drawing calls and C_Term undoes it, also when one attach is nested in another. The
// helper here starts its result at 0, so an inquiry that writes nothing reads as 0.
std::uint32_t support(BindingContext* ctx, std::uint16_t entry) {
  std::uint32_t result = 0;
  C_InqSupport(ctx, entry, &result);
  return result;
}

TEST(Layer, FrontReportsTheLayersSelectionModesAndKeepsTheDriversOwn) {
  const struct {
    std::uint32_t colour, font;
  } drivers[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {2, 0}, {1, 1}};
  for (const auto& given : drivers) {
    LayerOnRecorder l([&](RecordingDriver& d) {
      d.capabilities[38] = given.colour;
      d.capabilities[39] = given.font;
    });
    ASSERT_EQ(l.init_status, 0);
    // These three answers do not depend on the driver: the one that reported 2 and 0 gets the same
    // 3 and 1 as the one that reported all ones.
    EXPECT_EQ(support(l.ctx, 38), 3u);
    EXPECT_EQ(support(l.ctx, 39), 1u);
    EXPECT_EQ(support(l.ctx, 49), 0x700FFu);
    // The driver's own answers are kept as signed 16-bit values, so 0xFFFFFFFF is held as -1 while
    // 2 and 1 stay as they are.
    EXPECT_EQ(l.emu().core.real_colour_selection, static_cast<std::int16_t>(given.colour));
    EXPECT_EQ(l.emu().core.real_font_selection, static_cast<std::int16_t>(given.font));
  }
}

TEST(Layer, WithoutProtectionRegionsEveryHatchAndPatternIsOffered) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[45] = 0;
    d.capabilities[55] = 0;
    d.capabilities[56] = 0;
  });
  ASSERT_EQ(l.init_status, 0);
  // The driver answered 0 for 55 and 56; the all-ones words must therefore come from the layer.
  EXPECT_EQ(support(l.ctx, 55), 0xFFFFFFFFu);
  EXPECT_EQ(support(l.ctx, 56), 0xFFFFFFFFu);
  for (std::uint8_t flag : l.ctx->capability_flags) EXPECT_EQ(flag, 1);
}

TEST(Layer, ADriverThatRefusesToOpenLeavesNoStateAndNoWayIn) {
  // The refusal has to be set in the callback, since the fixture attaches in its constructor.
  // C_Init then hands the driver's 22 on unchanged.
  LayerOnRecorder l([](RecordingDriver& d) { d.open_status = 22; });
  EXPECT_EQ(l.init_status, 22);
  EXPECT_EQ(emulation::emu_current(), nullptr);
  // Status 20 is what a context without an attachment answers, and the call must not reach the
  // driver.
  EXPECT_EQ(C_OpenDevice(l.ctx, "x"), 20);
  EXPECT_TRUE(l.sent().empty());
  // The driver was never attached, so it is not closed either.
  EXPECT_EQ(std::count(l.driver->operations.begin(), l.driver->operations.end(), DRIVER_OP_CLOSE),
            0);
}

TEST(Layer, AnAttachThatRunsOutOfMemoryLeavesNoState) {
  bool attached = false;
  // Each round lets a later allocation fail, until one attach finishes without reaching the
  // arranged failure. If an attach needed 10 allocations, rounds 1 to 10 would fail and round 11
  // would end the loop. The bound of 64 keeps the loop finite, and the check after it fails if no
  // round got through.
  for (std::uint64_t nth = 1; nth < 64 && !attached; ++nth) {
    // A new recorder, host record and context for each round keep the leftovers of a failed attach
    // from influencing the next one.
    RecordingDriver& d = fresh_recorder();
    native_driver(d);
    HostRecord host = d.host(true);
    BindingContext* ctx = C_OpenCGI();
    platform::fail_allocation_at(nth);
    const std::uint16_t status = C_Init(ctx, "out", "", 0, 0, &host);
    // Fewer allocations than nth means that the failure was not triggered. The count is read
    // straight after C_Init, before the checks and the teardown can allocate anything themselves.
    attached = platform::allocations_counted() < nth;
    // Rounds count from 1, so 0 selects no allocation and the calls below run undisturbed.
    platform::fail_allocation_at(0);
    if (attached) {
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_NE(status, 0) << nth;
      EXPECT_EQ(emulation::emu_current(), nullptr) << nth;
      EXPECT_EQ(C_OpenDevice(ctx, "x"), 20) << nth;
    }
    // C_Term runs after failed attaches too, and has to cope with a context that holds no
    // attachment.
    C_Term(ctx);
    C_CloseCGI(ctx);
    EXPECT_EQ(emulation::emu_current(), nullptr);
  }
  EXPECT_TRUE(attached);
}

TEST(Layer, EndingInMidPictureClosesTheDriverAndLeavesNoState) {
  // Held by pointer so that the test decides when the fixture ends and can still look at the
  // driver afterwards.
  auto l = std::make_unique<LayerOnRecorder>();
  // Taken before the reset, because l is null after it. The recorder has to outlive the fixture
  // for the checks at the end.
  RecordingDriver& d = *l->driver;
  C_OpenDevice(l->ctx, "file");
  const char* names[] = {"Arial"};
  CSetFontList(l->ctx, 1, names);
  C_BeginPic(l->ctx, "p");
  C_BeginPicBody(l->ctx);
  const CgiDirectColour table[2] = {{1, 2, 3}, {4, 5, 6}};
  CSetColrTable(l->ctx, 0, 2, table);
  l.reset();  // C_Term and C_CloseCGI with the picture and the metafile open
  // Looking at the last operation also proves that nothing is sent to the driver after its close.
  EXPECT_EQ(d.operations.back(), DRIVER_OP_CLOSE);
  EXPECT_EQ(emulation::emu_current(), nullptr);
}

TEST(Layer, LastDetachClosesTheDriverOnce) {
  LayerOnRecorder l;
  ASSERT_EQ(l.init_status, 0);
  C_OpenDevice(l.ctx, "pic");
  C_CloseDevice(l.ctx);
  // The whole list is compared: a metafile without a picture gives the driver its two delimiters
  // and nothing else.
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginMetafile, el::kEndMetafile}));
  EXPECT_EQ(C_Term(l.ctx), 0);
  EXPECT_EQ(l.driver->operations.back(), DRIVER_OP_CLOSE);
  EXPECT_EQ(emulation::emu_current(), nullptr);
  // A second C_Term (the fixture's) holds no attachment and closes nothing.
  const auto operations = l.driver->operations.size();
  EXPECT_EQ(C_Term(l.ctx), 0);
  EXPECT_EQ(l.driver->operations.size(), operations);
}

TEST(Layer, NestedAttachSharesTheStateAndItsDetachRestoresTheModeWord) {
  // Transformations kept by the layer, as with the library's own driver.
  LayerOnRecorder outer([](RecordingDriver& d) {
    for (int n : {63, 64, 66}) d.capabilities[n] = 0;
  });
  ASSERT_EQ(outer.init_status, 0);
  C_OpenDevice(outer.ctx, "outer");
  C_BeginPic(outer.ctx, "outer");
  C_BeginPicBody(outer.ctx);
  // Kept to show below that the embedded attach works on this very object and not on a copy.
  emulation::EmulationState* state = &outer.emu();
  ASSERT_EQ(state->core.mode, emulation::kModePictureBody);
  // The transformation count and the font list depth are noted before the import, as its detach
  // has to bring back both along with the mode word.
  const std::size_t transforms = state->transforms.nodes.size();
  const std::int32_t depth = state->core.font_lists.depth;

  HostRecord embedded{};
  embedded.kind = HOST_KIND_EMBEDDED;
  // An embedded attach names the layer's own entry and passes the outer context's driver handle,
  // which is how it finds the running state.
  embedded.long_entry = emulation::emu_entry32;
  BindingContext* inner = C_OpenCGI();
  ASSERT_EQ(C_Init(inner, "", "", 0, outer.ctx->driver_handle, &embedded), 0);
  EXPECT_EQ(emulation::emu_current(), state);
  EXPECT_EQ(state->core.attachments, 2);
  EXPECT_EQ(support(inner, 38), 3u);
  outer.forget();
  C_OpenDevice(inner, "inner");  // sends nothing: a metafile is open
  C_BeginPic(inner, "inner");
  const CgiValue twice[2] = {cgi_f64(2), cgi_f64(2)};
  C_SetTranScale2D(inner, twice, 1);
  // Proves that the import did change the shared state; without this the checks after the detach
  // would hold even if nothing were restored.
  EXPECT_GT(state->transforms.nodes.size(), transforms);
  EXPECT_TRUE(outer.sent().empty());
  // The import ends without END PICTURE: its detach unwinds what it left open.
  EXPECT_EQ(C_Term(inner), 0);
  C_CloseCGI(inner);
  EXPECT_EQ(state->core.mode, emulation::kModePictureBody);
  EXPECT_EQ(state->transforms.nodes.size(), transforms);
  EXPECT_EQ(state->core.font_lists.depth, depth);
  // One attachment remains after the inner detach, so the driver must still be open.
  EXPECT_EQ(
      std::count(outer.driver->operations.begin(), outer.driver->operations.end(), DRIVER_OP_CLOSE),
      0);
  // The outer client carries on where it was. As forget() emptied the record before the import,
  // the two delimiters are the first elements since then.
  C_EndPic(outer.ctx);
  C_CloseDevice(outer.ctx);
  EXPECT_EQ(outer.sent(), (std::vector<el::Code>{el::kEndPicture, el::kEndMetafile}));
}

TEST(Layer, AnEmbeddedMetafileSendsNothingAndDropsOnePlacement) {
  LayerOnRecorder outer;
  C_OpenDevice(outer.ctx, "outer");
  C_BeginPic(outer.ctx, "outer");
  C_BeginPicBody(outer.ctx);
  auto& core = outer.emu().core;
  // The two placements are put in by hand; opening and closing the embedded metafile takes one
  // away, 2 to 1.
  core.placements.resize(2);
  HostRecord embedded{};
  embedded.kind = HOST_KIND_EMBEDDED;
  embedded.long_entry = emulation::emu_entry32;
  BindingContext* inner = C_OpenCGI();
  ASSERT_EQ(C_Init(inner, "", "", 0, outer.ctx->driver_handle, &embedded), 0);
  outer.forget();
  C_OpenDevice(inner, "inner");
  C_CloseDevice(inner);
  EXPECT_TRUE(outer.sent().empty());
  EXPECT_EQ(core.placements.size(), 1u);
  EXPECT_EQ(core.mode, emulation::kModePictureBody);
  C_Term(inner);
  C_CloseCGI(inner);
}

TEST(Layer, EmbeddedAttachWithoutTheRunningStateFails) {
  LayerOnRecorder outer;
  HostRecord embedded{};
  embedded.kind = HOST_KIND_EMBEDDED;
  embedded.long_entry = emulation::emu_entry32;
  BindingContext* inner = C_OpenCGI();
  // 0x1234 stands in the place of the outer context's driver handle. The attach fails with 20 and
  // must not count as an attachment, neither now nor when C_Term follows.
  EXPECT_EQ(C_Init(inner, "", "", 0, 0x1234, &embedded), 20);
  EXPECT_EQ(outer.emu().core.attachments, 1);
  C_Term(inner);
  C_CloseCGI(inner);
  EXPECT_EQ(outer.emu().core.attachments, 1);
}

TEST(Layer, AnOrdinaryAttachOnABusyThreadPutsTheEarlierStateBack) {
  LayerOnRecorder first;
  // Three attaches are stacked on one thread: the current state goes from earliest to earlier,
  // stays there through the failed third attach, and returns to earliest when the scope ends.
  emulation::EmulationState* earliest = &first.emu();
  {
    LayerImport second;
    ASSERT_EQ(second.init_status, 0);
    emulation::EmulationState* earlier = emulation::emu_current();
    EXPECT_NE(earlier, earliest);
    // An attach that fails on top of both leaves the state that it found.
    first.driver->open_status = 22;
    BindingContext* third = C_OpenCGI();
    // The first fixture's host record is reused, so this attach meets the recording driver that
    // now refuses to open.
    EXPECT_EQ(C_Init(third, "", "", 0, 0, &first.host), 22);
    EXPECT_EQ(emulation::emu_current(), earlier);
    C_Term(third);
    C_CloseCGI(third);
    first.driver->open_status = 0;
    EXPECT_EQ(emulation::emu_current(), earlier);
  }
  // Checked after the closing brace, because the destructor of second is what detaches it.
  EXPECT_EQ(emulation::emu_current(), earliest);
}

TEST(Layer, AFailedElementReturnsTheDriversCodeUntilTheErrorsArePopped) {
  LayerOnRecorder l;
  l.driver->element_status = 7;
  EXPECT_EQ(C_OpenDevice(l.ctx, "x"), 7);
  l.driver->element_status = 0;
  // The driver accepts elements again, yet the call still returns 7: the first error sticks to the
  // context.
  EXPECT_EQ(C_BeginPic(l.ctx, "p"), 7);
  std::int32_t count = 0;
  std::uint32_t entries[4] = {};
  CPopErrorStack(l.ctx, 4, &count, entries);
  // Two calls returned 7 but one entry is on the stack, so repeating the code does not record a
  // further error.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(C_BeginPicBody(l.ctx), 0);
}

TEST(Layer, BothEntriesAnswerTheVersionAndTheOutputsFirstError) {
  LayerOnRecorder l;
  std::uint32_t version = 0;
  // The return value is the number of bytes written, 4 for the version word.
  EXPECT_EQ(emulation::emu_entry32(0, DRIVER_OP_VERSION, &version, sizeof version), 4u);
  EXPECT_EQ(version, 0x2000006u);
  // Cleared so that the value left by the first entry cannot satisfy the next check.
  version = 0;
  emulation::emu_entry(DRIVER_OP_VERSION, &version, sizeof version);
  EXPECT_EQ(version, 0x2000006u);
  l.driver->element_status = 9;
  C_OpenDevice(l.ctx, "x");
  // The driver's 9 from the failed C_OpenDevice comes back here; the close through the other entry
  // that follows answers 0.
  EXPECT_EQ(emulation::emu_entry(DRIVER_OP_CLOSE, nullptr, 0), 9u);
  EXPECT_EQ(emulation::emu_entry32(0, DRIVER_OP_CLOSE, nullptr, 0), 0u);
}

TEST(Layer, CodesWithoutARowSendNothing) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "x");
  l.forget();
  const CgiPoint at{cgi_f64(0), cgi_f64(0)};
  // The call reports success although nothing is sent.
  EXPECT_EQ(CBeginTileArray(l.ctx, &at, 0, 0, 1, 1, 1, 1, cgi_f64(1), cgi_f64(1), 0, 0, 1, 1), 0);
  EXPECT_TRUE(l.sent().empty());
}

TEST(Layer, ErrorStackInquiriesReachTheDriverAndTheirReplyComesBack) {
  LayerOnRecorder l;
  // Four 32-bit words: the error count, the two halves of the top entry, and the overflow count.
  // The halves 17 and 1025 are packed as 17 * 65536 + 1025 = 1115137.
  const std::int32_t reply[4] = {3, 17, 1025, 2};
  l.driver->replies[el::kInquireErrorStack] =
      std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(reply),
                                reinterpret_cast<const std::uint8_t*>(reply) + sizeof reply);
  std::int32_t count = 0, overflow = 0;
  std::uint32_t top = 0;
  CInqErrorStack(l.ctx, &count, &top, &overflow);
  EXPECT_TRUE(l.sent(el::kInquireErrorStack));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(top, (17u << 16) | 1025u);
  EXPECT_EQ(overflow, 2);
}

// A driver whose record of elements belongs to the calling thread. The record itself lives on
// the thread's stack: a thread-local object with a destructor is not safe under MinGW-w64, whose
// runtime frees thread-local storage before running such destructors.
thread_local std::vector<el::Code>* thread_codes = nullptr;

// Answers the three operations that the test needs and returns 0 for the rest. An element is
// logged through thread_codes, which must point to a live vector before the first element arrives.
std::uint32_t thread_driver(std::uint64_t, std::int16_t operation, void* block, std::uint32_t) {
  if (operation == DRIVER_OP_VERSION) {
    const std::uint32_t version = DRIVER_VERSION_LONG_LAST;
    std::memcpy(block, &version, sizeof version);
  } else if (operation == DRIVER_OP_OPEN) {
    auto* open = static_cast<DriverOpenBlock*>(block);
    std::fill_n(open->capabilities, DRIVER_CAPABILITY_COUNT, 0xFFFFFFFFu);
  } else if (operation == DRIVER_OP_ELEMENT) {
    std::uint32_t code = 0;
    // The element's code is the first four bytes of the block; copying them makes no assumption
    // about the block's alignment.
    std::memcpy(&code, block, sizeof code);
    thread_codes->push_back(static_cast<el::Code>(code));
  }
  return 0;
}

TEST(Layer, EachThreadRunsALayerOfItsOwn) {
  const auto draw = [](int pictures, std::size_t* pictures_seen, bool* own_state) {
    std::vector<el::Code> codes;
    // Set before C_Init, so that the pointer is valid for whatever the attach may send.
    thread_codes = &codes;
    HostRecord host{};
    host.kind = HOST_KIND_LONG_ENTRY;
    host.long_entry = thread_driver;
    BindingContext* ctx = C_OpenCGI();
    C_Init(ctx, "", "", 0, 0, &host);
    // Compared again before C_Term, since the detach is what removes the state from the thread.
    const emulation::EmulationState* state = emulation::emu_current();
    C_OpenDevice(ctx, "thread");
    for (int i = 0; i < pictures; ++i) {
      C_BeginPic(ctx, "p");
      C_BeginPicBody(ctx);
      C_EndPic(ctx);
      // Gives the other thread a chance to run between pictures, so that a state shared by mistake
      // would be disturbed.
      std::this_thread::yield();
    }
    C_CloseDevice(ctx);
    *own_state = state != nullptr && emulation::emu_current() == state;
    C_Term(ctx);
    C_CloseCGI(ctx);
    *pictures_seen =
        static_cast<std::size_t>(std::count(codes.begin(), codes.end(), el::kBeginPictureBody));
    // The vector ends with this call, so the pointer to it must not stay behind.
    thread_codes = nullptr;
  };
  std::size_t seen_a = 0, seen_b = 0;
  bool own_a = false, own_b = false;
  // Different picture counts make mixed-up records visible. The threads only write through the
  // pointers they were given, and the main thread reads the results after both joins.
  std::thread a(draw, 300, &seen_a, &own_a), b(draw, 500, &seen_b, &own_b);
  a.join();
  b.join();
  EXPECT_EQ(seen_a, 300u);
  EXPECT_EQ(seen_b, 500u);
  EXPECT_TRUE(own_a);
  EXPECT_TRUE(own_b);
}

}  // namespace
}  // namespace metaink::test
