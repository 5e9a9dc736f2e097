#include "driver/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/state.h"
#include "metaink/driver.h"

namespace metaink::driver {
namespace {

std::vector<std::uint16_t> codes(const ErrorState& e) {
  std::vector<std::uint16_t> out;
  for (std::int32_t i = 0; i < e.stack.count; ++i) out.push_back(e.stack.entries[i].code);
  return out;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The exported push reaches the open driver, and does nothing without one.
struct OpenDriver : ::testing::Test {
  void SetUp() override { set_open_driver(std::make_unique<Driver>()); }
  void TearDown() override { set_open_driver(nullptr); }
  ErrorState& errors() { return open_driver()->state.errors; }
};

TEST_F(OpenDriver, RepeatsAreDroppedFromTheStackButEachPushIsTheElementsStatus) {
  EXPECT_EQ(push_er(303), 0u);
  errors().error_word = 0;  // the next element begins
  push_er(303);
  EXPECT_EQ(errors().error_word, 303) << "a second failing element must not report success";
  EXPECT_EQ(codes(errors()), (std::vector<std::uint16_t>{303}));
  push_er(300);
  push_er(303);
  EXPECT_EQ(codes(errors()), (std::vector<std::uint16_t>{303, 300, 303}));
}

TEST(PushEr, WithoutAnOpenDriverReturnsZeroAndTouchesNothing) {
  set_open_driver(nullptr);
  EXPECT_EQ(push_er(303), 0u);
}

TEST(ErrorStack, TheEleventhDistinctErrorOverwritesTheLastEntry) {
  ErrorState e;
  for (std::uint16_t code = 1; code <= 11; ++code) push_error(e, code);
  EXPECT_EQ(e.stack.count, 10);
  EXPECT_EQ(e.stack.overflow, 1u);
  EXPECT_EQ(codes(e), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
  EXPECT_EQ(e.stack.first.code, 1);
  EXPECT_EQ(e.error_word, 11);
}

TEST(ErrorStack, EmptyingKeepsTheFirstErrorUntilTheNextPushReplacesIt) {
  ErrorState e;
  push_error(e, 21);
  push_error(e, 22);
  empty_error_stack(e);
  EXPECT_EQ(e.stack.count, 0);
  EXPECT_EQ(e.error_word, 0);
  EXPECT_EQ(e.stack.first.code, 21);
  push_error(e, 901);
  EXPECT_EQ(e.stack.first.code, 901);
  EXPECT_EQ(codes(e), (std::vector<std::uint16_t>{901}));
}

TEST(ErrorStack, InquiryGivesCountFirstErrorAndOverflow) {
  ErrorState e;
  for (std::uint16_t code = 100; code < 112; ++code) push_error(e, code);
  std::vector<std::uint8_t> reply(16, 0xEE);
  inquire_error_stack(e, reply);
  EXPECT_EQ(u32_at(reply, 0), 10u);
  EXPECT_EQ(u32_at(reply, 4), 0u);    // serial
  EXPECT_EQ(u32_at(reply, 8), 100u);  // code and two zero bytes
  EXPECT_EQ(u32_at(reply, 12), 2u);   // overflow
  std::vector<std::uint8_t> small(6, 0xEE);
  inquire_error_stack(e, small);  // cut to the room there is
  EXPECT_EQ(u32_at(small, 0), 10u);
  EXPECT_EQ(small[4], 0);
  EXPECT_EQ(small[5], 0);
}

TEST(ErrorStack, PopAnswersAtMostTheCountTopFirst) {
  ErrorState e;
  push_error(e, 300);
  push_error(e, 303);
  std::vector<std::uint8_t> reply(64, 0xEE);
  pop_error_stack(e, 5, reply);
  EXPECT_EQ(u32_at(reply, 0), 2u);
  EXPECT_EQ(u32_at(reply, 8), 303u);
  EXPECT_EQ(u32_at(reply, 16), 300u);
  EXPECT_EQ(reply[20], 0xEE) << "nothing written past the two entries";
  EXPECT_EQ(e.stack.count, 0);
  pop_error_stack(e, -3, reply);
  EXPECT_EQ(u32_at(reply, 0), 0u);
  std::vector<std::uint8_t> tiny(2);
  push_error(e, 22);
  pop_error_stack(e, 1, tiny);  // the count is cut, the entry still leaves the stack
  EXPECT_EQ(e.stack.count, 0);
}

}  // namespace
}  // namespace metaink::driver
