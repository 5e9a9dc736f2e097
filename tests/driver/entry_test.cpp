// The driver's entries and dispatch, driven by hand-made element records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/import.h"
#include "metaink/driver.h"

namespace metaink::test {
namespace {

constexpr std::uint32_t kVersion = 0x2000006;

// A 32-bit element record of `code` with the parameter bytes, room left for a reply.
std::vector<std::uint8_t> record(std::uint32_t code, const std::vector<std::uint8_t>& params) {
  std::vector<std::uint8_t> r(4096, 0);
  const auto length = static_cast<std::uint32_t>(params.size());
  std::memcpy(r.data(), &code, 4);
  std::memcpy(r.data() + 4, &length, 4);
  std::copy(params.begin(), params.end(), r.begin() + sizeof(ElementHeader32));
  return r;
}

std::vector<std::uint8_t> u32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return bytes;
}

std::uint32_t send(std::vector<std::uint8_t>& r) {
  std::uint32_t length;
  std::memcpy(&length, r.data() + 4, 4);
  return dd_entry32(0, DRIVER_OP_ELEMENT, r.data(),
                    static_cast<std::uint32_t>(sizeof(ElementHeader32) + length));
}

TEST(DriverEntry, ShortEntryGivesVersionAndLongEntry) {
  std::uint32_t version = 0;
  EXPECT_EQ(dd_entry(DRIVER_OP_VERSION, &version, sizeof version), 0u);
  EXPECT_EQ(version, kVersion);
  DriverLongEntry entry = nullptr;
  dd_entry(DRIVER_OP_LONG_ENTRY, &entry, sizeof entry);
  EXPECT_EQ(entry, &dd_entry32);
  version = 0;
  EXPECT_EQ(dd_entry32(0, DRIVER_OP_VERSION, &version, sizeof version), 4u);
  EXPECT_EQ(version, kVersion);
  EXPECT_EQ(dd_entry32(0, 7, nullptr, 0), 0u);
}

TEST(DriverEntry, ElementsOutsideTheirStatesAreIgnoredAndTheSupportInquiryAnswers) {
  Import im(kEmf);
  ASSERT_EQ(im.init_status, 0);
  // POLYLINE before BEGIN METAFILE: not allowed in state 1.
  auto line = record(0x401, std::vector<std::uint8_t>(48, 0));
  EXPECT_EQ(send(line), 0u);
  // A second open while the driver is open in state 1 replaces it; with a metafile open it
  // changes nothing.
  auto begin = record(1, {});
  EXPECT_EQ(send(begin), 0u);
  DriverOpenBlock block{};
  EXPECT_EQ(dd_entry32(0, DRIVER_OP_OPEN, &block, sizeof block), 0u);
  EXPECT_EQ(block.reply_buffer, nullptr);
  struct Case {
    std::uint32_t code;
    std::int32_t identifier;
    std::uint32_t answer;
  } cases[] = {{0x401, 0, 2},  {0x999, 0, 0},      {0x52B, 0, 0},
               {0x40A, -2, 1}, {0x40A, -5, 2},     {0x601, -45, 3},
               {0x601, -6, 2}, {0x601, -32760, 2}, {0x601, -32758, 0}};
  for (const Case& c : cases) {
    // ESCAPE: 8 reserved bytes, the id, the data length, then the data.
    auto bytes = u32s({0, 0, 0, 8, c.code, static_cast<std::uint32_t>(c.identifier)});
    auto esc = record(0x601, bytes);
    // The metafile is open, and ESCAPE runs in every state but 1. The reply lands on the
    // record's first bytes.
    EXPECT_EQ(send(esc), 0u);
    std::uint32_t answer;
    std::memcpy(&answer, esc.data(), 4);
    EXPECT_EQ(answer, c.answer) << std::hex << c.code << " " << std::dec << c.identifier;
  }
  auto end = record(2, {});
  EXPECT_EQ(send(end), 0u);
}

}  // namespace
}  // namespace metaink::test
