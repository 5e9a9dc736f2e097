// The built-in driver's capability answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "driver/capabilities.h"

namespace metaink::driver {
namespace {

// Runs fill_capabilities on arrays filled beforehand with marker values and compares single
// entries with the answers expected for given settings. The tests get their arrays from answers(),
// which builds a new pair on each call, so no state passes from one test to the next. An entry
// that still holds its marker afterwards was left alone by the driver, which is how an answer of 0
// is told from no answer.
constexpr std::uint32_t kUnwritten = 0xABCDEF01;  // a binding default the driver must keep
constexpr std::uint32_t kAll = 0xFFFFFFFF;

struct Answers {
  std::array<std::uint32_t, DRIVER_CAPABILITY_COUNT> table;
  std::array<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT> flags;
};

Answers answers(const CapabilitySettings& settings) {
  Answers a;
  a.table.fill(kUnwritten);
  // 0xEE is neither 0 nor 1, the values the tests expect of a written flag, so an untouched flag
  // stays recognisable.
  a.flags.fill(0xEE);
  fill_capabilities(settings, a.table, a.flags);
  return a;
}

TEST(Capabilities, EmfDrawsBeziersAndHasItsOwnCharacterSetMask) {
  const Answers wmf =
      answers({.output_kind = 2, .colour_mode = 0, .native_fills = true, .layer_support = false});
  const Answers emf =
      answers({.output_kind = 7, .colour_mode = 0, .native_fills = true, .layer_support = false});
  EXPECT_EQ(wmf.table[kCapPolyBezier], 0u);
  EXPECT_EQ(emf.table[kCapPolyBezier], kAll);
  for (const std::size_t i : {95, 96, 97}) EXPECT_EQ(wmf.table[i], 0x40000F4Bu) << i;
  EXPECT_EQ(emf.table[95], 0x40000F4Bu);
  EXPECT_EQ(emf.table[96], 0x40000F4Bu);
  EXPECT_EQ(emf.table[97], 0x20010000u);
  for (const Answers* a : {&wmf, &emf}) {
    EXPECT_EQ(a->table[kCapResolution], 300u);
    EXPECT_EQ(a->table[1], kAll);  // polylines
    EXPECT_EQ(a->table[21], 0u);   // B-splines are emulated
    EXPECT_EQ(a->table[38], 1u);   // colour selection mode
    EXPECT_EQ(a->table[60], 3u);
  }
}

TEST(Capabilities, SettingsDecideLayersColourModeAndOwnHatches) {
  const Answers plain =
      answers({.output_kind = 7, .colour_mode = 3, .native_fills = false, .layer_support = false});
  const Answers rich =
      answers({.output_kind = 7, .colour_mode = 4, .native_fills = true, .layer_support = true});
  EXPECT_EQ(plain.table[kCapLayers], 0u);
  EXPECT_EQ(rich.table[kCapLayers], kAll);
  EXPECT_EQ(plain.table[kCapColourMode], 3u);
  EXPECT_EQ(rich.table[kCapColourMode], 4u);
  for (std::size_t h = 1; h <= 6; ++h) {
    EXPECT_EQ(plain.flags[h], 1) << h;
    EXPECT_EQ(rich.flags[h], 1) << h;
  }
  // These 37 flags follow native_fills, 0 for plain and 1 for rich, while flags 1 to 6 above are 1
  // in both.
  for (std::size_t h = 11; h <= 47; ++h) {
    EXPECT_EQ(plain.flags[h], 0) << h;
    EXPECT_EQ(rich.flags[h], 1) << h;
  }
  for (const std::size_t untouched : {0, 7, 8, 9, 10, 48, 49})
    EXPECT_EQ(rich.flags[untouched], 0xEE) << untouched;
}

TEST(Capabilities, EntriesTheDriverDoesNotKnowKeepTheBindingsDefaults) {
  const Answers a =
      answers({.output_kind = 3, .colour_mode = 0, .native_fills = true, .layer_support = false});
  std::size_t written = 0;
  // Each comparison adds 0 or 1. An answer that happened to equal kUnwritten would be missed here.
  for (const std::uint32_t v : a.table) written += v != kUnwritten;
  EXPECT_EQ(written, 54u);
  for (const std::size_t i : {6, 7, 8, 30, 42, 43, 46, 48, 50, 63, 66, 74, 76, 100})
    EXPECT_EQ(a.table[i], kUnwritten) << i;
}

}  // namespace
}  // namespace metaink::driver
