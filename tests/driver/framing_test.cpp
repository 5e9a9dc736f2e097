// Whole imports through the exported functions into the library's own driver, each file judged
// by the metafile reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/import.h"
#include "metaink/host.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::must_read;

constexpr std::uint32_t kWmfPolygon = 0x0324, kEmfPolygon16 = 86;
constexpr std::uint32_t kWmfCreateBrush = 0x02FC, kEmfCreateBrush = 39;

struct Square {
  std::int32_t x, y;  // centre, device units
  std::uint32_t colour;
};

// The filled squares of the file in drawing order: the centre of each polygon and the colour of
// the brush made last before it.
std::vector<Square> squares_of(const Metafile& file) {
  const bool emf = file.format == Format::kEmf;
  std::vector<Square> found;
  std::uint32_t brush = 0;
  for (const auto& r : file.records) {
    if (r.type == (emf ? kEmfCreateBrush : kWmfCreateBrush)) brush = r.u32(emf ? 8 : 2);
    if (r.type != (emf ? kEmfPolygon16 : kWmfPolygon)) continue;
    const auto points = metaink::testing::points_of(r, file.format);
    std::int64_t sx = 0, sy = 0;
    for (const auto& [x, y] : points) {
      sx += x;
      sy += y;
    }
    const auto n = static_cast<std::int64_t>(std::max<std::size_t>(points.size(), 1));
    found.push_back(
        {static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n), brush & 0xFFFFFF});
  }
  return found;
}

TEST(Import, CornerSquaresLandInTheirCornersInEveryKind) {
  for (int kind : {kStandardWmf, kPlaceableWmf, kEmf}) {
    Import im(kind);
    ASSERT_EQ(im.init_status, 0);
    corner_squares(im.ctx);
    const Bytes bytes = im.result();
    const Metafile file = must_read(bytes);
    EXPECT_EQ(file.placeable.has_value(), kind == kPlaceableWmf) << kind;
    const auto squares = squares_of(file);
    ASSERT_EQ(squares.size(), 4u) << kind;
    // VDC y runs up, device y down: the origin's square is bottom left on the page.
    const std::uint32_t colours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(squares[i].colour, colours[i]) << kind << " " << i;
    EXPECT_LT(squares[0].x, squares[1].x);
    EXPECT_GT(squares[0].y, squares[3].y);
    EXPECT_EQ(squares[0].x, squares[3].x);
    EXPECT_EQ(squares[1].y, squares[0].y);
    // The picture is twice as wide as high in device units too.
    const double width = squares[1].x - squares[0].x, height = squares[0].y - squares[3].y;
    EXPECT_NEAR(width / height, 1800.0 / 800.0, 0.01) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
