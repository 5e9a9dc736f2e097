// POLYMARKER through the exported functions: each marker its type's shape, centred on its
// position, scaled by the marker size, in the marker colour.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolyline = 0x0325, kWmfPolygon = 0x0324, kWmfPolyPolygon = 0x0538;
constexpr std::uint32_t kEmfPolyline16 = 87, kEmfPolygon16 = 86, kEmfPolyPolygon16 = 91;
constexpr std::uint32_t kWmfCreatePen = 0x02FA, kEmfCreatePen = 38;

// A 1000 x 1000 direct-colour picture of markers of `type` and size 200 at (300, 300) and
// (700, 600), then a reference line from the first position 100 up: its record gives the device
// position and the device length of 100 VDC units.
Metafile markers(int kind, std::int32_t type,
                 const std::function<void(BindingContext*)>& more = {}) {
  return direct_picture(kind, 1000, [&](BindingContext* ctx) {
    const CgiColour red = rgb(255, 0, 0);
    CSetMarkerColr(ctx, &red);
    CSetMarkerType(ctx, type);
    CSetMarkerSize(ctx, cgi_i16(200));
    const CgiPoint at[2] = {point(300, 300), point(700, 600)};
    CMarker(ctx, 2, at);
    const CgiPoint up[2] = {point(300, 300), point(300, 400)};
    CLine(ctx, 2, up);
    if (more) more(ctx);
  });
}

std::vector<std::vector<Pair>> records(const Metafile& file, std::uint32_t wmf, std::uint32_t emf) {
  std::vector<std::vector<Pair>> found;
  for (const auto* r : file.all(file.format == Format::kEmf ? emf : wmf))
    found.push_back(metaink::testing::points_of(*r, file.format));
  return found;
}

TEST(Markers, ACircleOfSize200HasRadius100AboutEachPosition) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = markers(kind, 4);
    auto lines = records(file, kWmfPolyline, kEmfPolyline16);
    ASSERT_EQ(lines.size(), 3u) << kind;
    const std::vector<Pair> up = lines.back();
    const double unit = std::hypot(up[1].first - up[0].first, up[1].second - up[0].second);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(lines[i].size(), 37u);
      double cx = 0, cy = 0;
      for (std::size_t k = 0; k + 1 < 37; ++k) cx += lines[i][k].first, cy += lines[i][k].second;
      cx /= 36, cy /= 36;
      if (i == 0) {
        EXPECT_NEAR(cx, up[0].first, 1.5);
        EXPECT_NEAR(cy, up[0].second, 1.5);
      }
      // The table's points are whole design units: half a unit is 0.5 % of the radius.
      for (const Pair& p : lines[i])
        EXPECT_NEAR(std::hypot(p.first - cx, p.second - cy), unit, unit * 0.006 + 1);
    }
  }
}

TEST(Markers, EachTypeDrawsItsPrimitive) {
  const struct {
    std::int32_t type;
    std::vector<std::size_t> lines;  // point counts of the lines, both markers
    std::size_t polygons, sets;
  } cases[] = {
      {1, {2, 2}, 0, 0},
      {2, {2, 2, 2, 2}, 0, 0},
      {-15, {5, 4, 5, 4}, 0, 0},
      {-9, {}, 2, 0},
      // A ring, its two circles edged, each closing edge drawn back to its first point.
      {-4, {38, 38, 38, 38}, 0, 2},
      {0, {}, 0, 0},
  };
  for (int kind : {kStandardWmf, kEmf}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << kind << " type " << c.type);
      const Metafile file = markers(kind, c.type);
      auto lines = records(file, kWmfPolyline, kEmfPolyline16);
      lines.pop_back();  // the reference line
      std::vector<std::size_t> counts;
      for (const auto& l : lines) counts.push_back(l.size());
      EXPECT_EQ(counts, c.lines);
      EXPECT_EQ(file.count(kind == kEmf ? kEmfPolygon16 : kWmfPolygon), c.polygons);
      const auto sets = file.all(kind == kEmf ? kEmfPolyPolygon16 : kWmfPolyPolygon);
      EXPECT_EQ(sets.size(), c.sets);
      for (const auto* set : sets) {
        const auto rings = metaink::testing::polygons_of(*set, file.format);
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0].size() + rings[1].size(), 74u);
      }
    }
  }
}

TEST(Markers, ShapesKeepTheirVdcOrientationAndTheLinesAfterKeepTheirColour) {
  for (int kind : {kStandardWmf, kEmf}) {
    // The triangle outline's apex lies above its base in VDC: on the device it lies the way the
    // reference line goes up.
    const Metafile file = markers(kind, -12, [](BindingContext* ctx) {
      const CgiColour blue = rgb(0, 0, 255);
      CSetLineColr(ctx, &blue);
      const CgiPoint line[2] = {point(100, 100), point(200, 100)};
      CLine(ctx, 2, line);
    });
    const auto lines = records(file, kWmfPolyline, kEmfPolyline16);
    ASSERT_EQ(lines.size(), 4u);
    const auto& up = lines[2];
    const double up_y = up[1].second - up[0].second;
    const auto& triangle = lines[0];
    const double apex = triangle[2].second - up[0].second;  // (128, 242): 114 units up
    EXPECT_GT(apex * up_y, 0) << kind;
    EXPECT_NEAR(std::abs(apex), std::abs(up_y) * 1.14, 2) << kind;
    // The last line's pen is blue again.
    const std::size_t last = file.all(kind == kEmf ? kEmfPolyline16 : kWmfPolyline).back()->offset;
    const metaink::testing::MetaRecord* pen = nullptr;
    for (const auto* r : file.all(kind == kEmf ? kEmfCreatePen : kWmfCreatePen))
      if (r->offset < last) pen = r;
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ((kind == kEmf ? pen->u32(16) : pen->u32(6)) & 0xFFFFFF, 0xFF0000u) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
