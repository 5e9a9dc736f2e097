#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using metaink::checked;
using metaink::checked_add;
using metaink::checked_mul;
using metaink::round_nearest;
using metaink::saturate;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RealCase {
  double value;
  std::int64_t i16, i32, u16, u32;
};

TEST(Saturate, RealsTruncateTowardZeroAndClampWithNaNAsZero) {
  const RealCase cases[] = {
      {0.0, 0, 0, 0, 0},
      {-0.0, 0, 0, 0, 0},
      {1.9, 1, 1, 1, 1},
      {-1.9, -1, -1, 0, 0},
      {-0.5, 0, 0, 0, 0},
      {32767.9, 32767, 32767, 32767, 32767},
      {32768.0, 32767, 32768, 32768, 32768},
      {-32769.0, -32768, -32769, 0, 0},
      {65535.5, 32767, 65535, 65535, 65535},
      {65536.0, 32767, 65536, 65535, 65536},
      {2147483647.0, 32767, 2147483647, 65535, 2147483647},
      {2147483647.9, 32767, 2147483647, 65535, 2147483647},
      {-2147483648.9, -32768, -2147483648LL, 0, 0},
      {4294967295.5, 32767, 2147483647, 65535, 4294967295LL},
      {1e300, 32767, 2147483647, 65535, 4294967295LL},
      {-1e300, -32768, -2147483648LL, 0, 0},
      {kInf, 32767, 2147483647, 65535, 4294967295LL},
      {-kInf, -32768, -2147483648LL, 0, 0},
      {kNaN, 0, 0, 0, 0},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(saturate<std::int16_t>(c.value), c.i16) << c.value;
    EXPECT_EQ(saturate<std::int32_t>(c.value), c.i32) << c.value;
    EXPECT_EQ(saturate<std::uint16_t>(c.value), c.u16) << c.value;
    EXPECT_EQ(saturate<std::uint32_t>(c.value), c.u32) << c.value;
  }
  EXPECT_EQ(saturate<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturate<std::uint64_t>(1.8447e19), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturate<std::uint64_t>(1.8e19), 18000000000000000000ULL);
  static_assert(saturate<std::int16_t>(40000.0) == 32767, "usable in constant expressions");
}

TEST(Saturate, IntegersClampAndCheckedNarrowingRefusesWhatDoesNotFit) {
  EXPECT_EQ(saturate<std::uint16_t>(70000), 65535);
  EXPECT_EQ(saturate<std::uint16_t>(-1), 0);
  EXPECT_EQ(saturate<std::int16_t>(std::uint64_t{1} << 40), 32767);
  EXPECT_EQ(saturate<std::int16_t>(-40000), -32768);
  EXPECT_EQ(saturate<std::uint32_t>(std::int64_t{1234}), 1234u);

  EXPECT_EQ(checked<std::uint16_t>(65535), 65535);
  EXPECT_FALSE(checked<std::uint16_t>(65536).has_value());
  EXPECT_FALSE(checked<std::uint16_t>(-1).has_value());
  EXPECT_FALSE(checked<std::int32_t>(std::uint32_t{0x80000000}).has_value());
  EXPECT_EQ(checked<std::int32_t>(std::int64_t{-2147483648LL}), INT32_MIN);
}

TEST(Sizes, OverflowIsRefusedAtTheExactLimit) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(checked_mul(kMax / 24, 24), kMax / 24 * 24);
  EXPECT_FALSE(checked_mul(kMax / 24 + 1, 24).has_value());
  EXPECT_EQ(checked_mul(0, kMax), 0u);
  EXPECT_EQ(checked_mul(kMax, 0), 0u);
  EXPECT_EQ(checked_add(kMax - 1, 1), kMax);
  EXPECT_FALSE(checked_add(kMax, 1).has_value());
}

TEST(RoundNearest, HalvesGoAwayFromZeroAndHugeValuesSaturate) {
  const struct {
    double value;
    std::int32_t rounded;
  } cases[] = {
      {0.0, 0},      {0.5, 1},          {-0.5, -1},         {-1.5, -2}, {2.4999, 2},
      {-2.4999, -2}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {kNaN, 0},  {2147483646.6, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(round_nearest(c.value), c.rounded) << c.value;
}

}  // namespace
