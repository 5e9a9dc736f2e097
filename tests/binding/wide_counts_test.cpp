// Lists longer than 32767 items at the default integer precision, through the library's own
// driver: the metafile draws them whole, with the layer in front and without.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/pictures.h"

namespace metaink::test {
namespace {

constexpr std::uint32_t kEmfPolyline = 4, kEmfPolyline16 = 87;

TEST(WideCounts, APolybezierOfFortyThousandPointsIsDrawnWhole) {
  constexpr int kPoints = 40000;
  std::vector<CgiPoint> zigzag(kPoints);
  for (int i = 0; i < kPoints; ++i) zigzag[i] = point(i % 1000, (i / 1000) * 20 + (i % 2) * 10);
  for (const std::uint16_t mode : {1, 0}) {
    const auto file = direct_picture(
        kEmf, 1000,
        [&](BindingContext* ctx) {
          // Degree 1: the points are joined by lines.
          EXPECT_EQ(C_PolyBezier(ctx, kPoints, zigzag.data(), 1), 0) << mode;
        },
        "", mode);
    std::uint64_t drawn = 0;
    for (const std::uint32_t type : {kEmfPolyline, kEmfPolyline16})
      for (const auto* record : file.all(type)) drawn += record->u32(16);
    EXPECT_EQ(drawn, static_cast<std::uint64_t>(kPoints)) << mode;
  }
}

}  // namespace
}  // namespace metaink::test
