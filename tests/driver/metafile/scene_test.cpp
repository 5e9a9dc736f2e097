// One picture drawn with the record writers alone, in both formats. The reader checks each file;
// with METAINK_SCENE_DIR set the files are also left there, for a player to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/metafile/recording.h"
#include "driver/metafile/records.h"

namespace metaink::driver {
namespace {

using metaink::testing::Format;
using metaink::testing::must_read;
using testing::Bytes;
using testing::Recording;

constexpr std::int32_t kWidth = 2000, kHeight = 1000, kSquare = 200;
constexpr std::uint32_t kBlack = 0x02000000, kRed = 0x020000FF, kGreen = 0x0200FF00,
                        kBlue = 0x02FF0000, kYellow = 0x0200FFFF, kMagenta = 0x02FF00FF,
                        kWhite = 0x02FFFFFF;
constexpr std::uint32_t kSolid = 0, kHatched = 2, kNullPen = 5, kCrossHatch = 4;
constexpr std::uint32_t kSrcCopy = 0xCC0020;
constexpr std::int32_t kTransparent = 1, kWinding = 2, kCopyRegion = 5;

// Fills a box with a brush of `colour`, then deletes the brush.
void fill(MetafileOutput* o, const Box& box, std::uint32_t colour) {
  const auto brush = static_cast<std::uint32_t>(mf_create_brush(o, kSolid, colour, 0));
  mf_select_object(o, brush);
  mf_rectangle(o, box);
  mf_select_object(o, mf_stock_object(o, kStockNullBrush));
  mf_delete_object(o, brush);
}

Bytes scene(Format format) {
  Recording rec(format);
  MetafileOutput* o = rec.output();
  mf_set_window_org(o, 0, 0);
  mf_set_window_ext(o, kWidth, kHeight);
  mf_set_bkmode(o, kTransparent);
  mf_set_polyfillmode(o, kWinding);
  mf_select_object(o, mf_stock_object(o, kStockNullPen));
  fill(o, {0, 0, kWidth, kHeight}, kWhite);
  // The four corners, the first black.
  fill(o, {0, 0, kSquare, kSquare}, kBlack);
  fill(o, {kWidth - kSquare, 0, kWidth, kSquare}, kRed);
  fill(o, {0, kHeight - kSquare, kSquare, kHeight}, kGreen);
  fill(o, {kWidth - kSquare, kHeight - kSquare, kWidth, kHeight}, kBlue);

  // A thick blue zigzag and a yellow ellipse with a black outline.
  const auto pen = static_cast<std::uint32_t>(mf_create_pen(o, kSolid, 20, kBlue));
  mf_select_object(o, pen);
  std::vector<DevicePair> zigzag;
  for (int i = 0; i <= 8; ++i) zigzag.push_back({300 + i * 100, i % 2 == 0 ? 300 : 450});
  mf_polyline(o, zigzag);
  const auto outline = static_cast<std::uint32_t>(mf_create_pen(o, kSolid, 8, kBlack));
  const auto yellow = static_cast<std::uint32_t>(mf_create_brush(o, kSolid, kYellow, 0));
  mf_select_object(o, outline);
  mf_select_object(o, yellow);
  mf_ellipse(o, {1250, 250, 1650, 550});
  // A green cross-hatched rounded rectangle and a red triangle.
  const auto hatch = static_cast<std::uint32_t>(mf_create_brush(o, kHatched, kGreen, kCrossHatch));
  mf_select_object(o, hatch);
  mf_roundrect(o, {300, 600, 800, 900}, 80, 80);
  const auto red = static_cast<std::uint32_t>(mf_create_brush(o, kSolid, kRed, 0));
  mf_select_object(o, red);
  const std::vector<DevicePair> triangle = {{900, 900}, {1100, 600}, {1300, 900}};
  mf_polygon(o, triangle);

  // A 3 x 2 image, bottom row first: black, red, green above blue, white, yellow.
  const std::vector<std::uint8_t> rows = {0,   0, 0, 0,   0,   255, 0, 255, 0,   0, 0, 0,
                                          255, 0, 0, 255, 255, 255, 0, 255, 255, 0, 0, 0};
  mf_stretch_dib(o,
                 {.x = 1400, .y = 650, .width = 300, .height = 200, .raster_operation = kSrcCopy},
                 {.width = 3, .height = 2, .bit_count = 24}, {}, rows);

  // A blue square seen through a clip rectangle that keeps its left half.
  mf_save_dc(o);
  mf_intersect_cliprect(o, {1750, 400, 1850, 600});
  fill(o, {1750, 400, 1950, 600}, kBlue);
  mf_restore_dc(o, -1);
  // EMF: a magenta fill seen through a path of a line and a curve, closed: a half-moon.
  if (format == Format::kEmf) {
    mf_save_dc(o);
    mf_begin_path(o);
    mf_moveto(o, {1000, 100});
    const std::vector<DevicePair> across = {{1200, 100}};
    mf_polylineto(o, across);
    const std::vector<DevicePair> curve = {{1200, 250}, {1000, 250}, {1000, 100}, {0, 0}};
    mf_polybezierto(o, curve);  // the last point is dropped: counts come in threes
    mf_close_figure(o);
    mf_end_path(o);
    mf_select_clip_path(o, kCopyRegion);
    fill(o, {900, 50, 1300, 300}, kMagenta);
    mf_restore_dc(o, -1);
  }
  mf_select_object(o, mf_stock_object(o, kStockNullBrush));
  mf_select_object(o, mf_stock_object(o, kStockNullPen));
  for (std::uint32_t object : {pen, outline, yellow, hatch, red}) mf_delete_object(o, object);
  return rec.finish({0, 0, kWidth - 1, kHeight - 1});
}

TEST(Scene, BothFormatsAreWholeMetafiles) {
  const char* folder = std::getenv("METAINK_SCENE_DIR");
  for (Format format : {Format::kWmf, Format::kEmf}) {
    const Bytes bytes = scene(format);
    const auto file = must_read(bytes);
    EXPECT_EQ(file.count(format == Format::kWmf ? 0x041B : 43), format == Format::kWmf ? 6u : 7u);
    if (folder != nullptr) {
      std::ofstream out(
          std::string(folder) + (format == Format::kWmf ? "/scene.wmf" : "/scene.emf"),
          std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
  }
}

// The same drawing in both formats: every box and point list of the WMF is in the EMF, in order.
TEST(Scene, TheImageKeepsItsColoursAndOrientation) {
  for (Format format : {Format::kWmf, Format::kEmf}) {
    const auto file = must_read(scene(format));
    const auto image =
        metaink::testing::image_of(file.only(format == Format::kWmf ? 0x0F43 : 81), format);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->destination, (metaink::testing::Box{1400, 650, 1700, 850}));
    const std::uint32_t top[] = {0x0000FF, 0xFFFFFF, 0xFFFF00};
    const std::uint32_t bottom[] = {0x000000, 0xFF0000, 0x00FF00};
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(image->pixel(x, 0), top[x]) << x;
      EXPECT_EQ(image->pixel(x, 1), bottom[x]) << x;
    }
  }
}

TEST(Scene, BothFormatsDrawTheSameShapesInTheSamePlaces) {
  const auto wmf = must_read(scene(Format::kWmf));
  const auto emf = must_read(scene(Format::kEmf));
  using Shape = std::pair<std::uint32_t, std::vector<std::int32_t>>;
  // Each box or point list as a record type of EMF and its values.
  const auto shapes = [](const metaink::testing::Metafile& file) {
    constexpr std::pair<std::uint32_t, std::uint32_t> kPoints[] = {{0x0325, 87}, {0x0324, 86}};
    constexpr std::pair<std::uint32_t, std::uint32_t> kBoxes[] = {
        {0x041B, 43}, {0x0418, 42}, {0x061C, 44}, {0x0416, 30}};
    const bool wmf = file.format == Format::kWmf;
    std::vector<Shape> found;
    for (const auto& r : file.records) {
      for (auto [w, e] : kPoints) {
        if (r.type != (wmf ? w : e)) continue;
        std::vector<std::int32_t> flat;
        for (auto [x, y] : metaink::testing::points_of(r, file.format)) {
          flat.insert(flat.end(), {x, y});
        }
        found.push_back({e, flat});
      }
      for (auto [w, e] : kBoxes) {
        if (r.type != (wmf ? w : e)) continue;
        const auto box = metaink::testing::box_of(r, file.format).value();
        found.push_back({e, {box.left, box.top, box.right, box.bottom}});
      }
    }
    return found;
  };
  const std::vector<Shape> from_wmf = shapes(wmf);
  std::vector<Shape> from_emf = shapes(emf);
  EXPECT_EQ(from_wmf.size(), 11u);
  from_emf.erase(std::remove_if(from_emf.begin(), from_emf.end(),
                                [](const Shape& s) { return s.first == 43 && s.second[0] == 900; }),
                 from_emf.end());  // the EMF-only fill behind its path
  EXPECT_EQ(from_wmf, from_emf);
}

}  // namespace
}  // namespace metaink::driver
