// The main road: a picture drawn through the layer in front of the library's own driver gives
// the same metafile geometry and colours as the driver alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

using testing::Format;
using testing::Metafile;
using testing::Pair;

// EMF records.
constexpr std::uint32_t kEmrPolygon16 = 86;
constexpr std::uint32_t kEmrPolyline16 = 87;
constexpr std::uint32_t kEmrCreatePen = 38;
constexpr std::uint32_t kEmrCreateBrush = 39;

struct Vdc {
  std::uint16_t type;  // 0 integer, 1 real
  std::uint16_t bits;  // 16 or 32 for integers; 32 (float) or 64 (double) for reals
};

// Gives a number the form that the current VDC type and precision announce. Both must agree, as
// the binding takes the value by that form. The casts to integers cut off fractions, which loses
// nothing here: the integer cases use whole numbers, at most 2000 in 16 bits and 20000 in 32.
CgiValue value(const Vdc& vdc, double v) {
  if (vdc.type == 0)
    return vdc.bits == 16 ? cgi_i16(static_cast<std::int16_t>(v))
                          : cgi_i32(static_cast<std::int32_t>(v));
  return vdc.bits == 32 ? cgi_f32(static_cast<float>(v)) : cgi_f64(v);
}

// Four filled corner squares in direct colours and a polyline, at a VDC form of `vdc`; the
// extent is `scale` times 2000 x 1000.
void scene(BindingContext* ctx, const Vdc& vdc, double scale) {
  // Scaling is done here and nowhere else, so the extent and the shapes grow together and the
  // picture looks the same at each scale.
  const auto p = [&](double x, double y) {
    return CgiPoint{value(vdc, x * scale), value(vdc, y * scale)};
  };
  C_OpenDevice(ctx, "road");
  CSetVDCType(ctx, vdc.type);
  C_BeginPic(ctx, "road");
  // The 64-bit real form sends no precision at all, so that case rests on the default for reals
  // being a double.
  if (vdc.type == 0) CSetVDCIntPrec(ctx, vdc.bits);
  // The 9 and 23 bits add up to the 32 of a float, which is what value() then supplies.
  if (vdc.type == 1 && vdc.bits == 32) CSetVDCRealPrec(ctx, 0, 9, 23);
  CSetColrSelMode(ctx, 1);
  // Covers the far corners of the squares exactly: 1800 + 200 is 2000 and 800 + 200 is 1000.
  const CgiPoint extent[2] = {p(0, 0), p(2000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, 1);
  const struct {
    double x, y;
    CgiColour fill;
  } squares[] = {{0, 0, rgb(0, 0, 0)},
                 {1800, 0, rgb(255, 0, 0)},
                 {1800, 800, rgb(0, 160, 0)},
                 {0, 800, rgb(0, 0, 255)}};
  for (const auto& s : squares) {
    // The colour is set before each polygon, so a colour that arrives late or gets lost shows up
    // at the wrong square.
    CSetFillColr(ctx, &s.fill);
    const CgiPoint ring[4] = {p(s.x, s.y), p(s.x + 200, s.y), p(s.x + 200, s.y + 200),
                              p(s.x, s.y + 200)};
    CPolygon(ctx, 4, ring);
  }
  const CgiColour orange = rgb(255, 128, 0);
  CSetLineColr(ctx, &orange);
  const CgiPoint line[3] = {p(300, 300), p(1000, 700), p(1700, 300)};
  CLine(ctx, 3, line);
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

// What a player draws: each polygon and polyline with the brush or pen colour in force.
struct Drawn {
  std::vector<std::pair<std::vector<Pair>, std::uint32_t>> polygons, polylines;
  // Compares points, colours and order, so the same shapes drawn in another sequence count as
  // different.
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// Plays the records once from front to back, as a player would: create records fill the object
// table, select records choose the current colours, and each shape takes the colour in force at
// that point. Only the two 16-bit shape records are collected.
Drawn drawn(const Metafile& f) {
  constexpr std::uint32_t kEmrSelectObject = 37;
  struct Object {
    bool brush;
    std::uint32_t colour;  // COLORREF
  };
  // Creating an object under an index used before replaces its entry, so delete records need no
  // handling.
  std::map<std::uint32_t, Object> objects;  // by object index, as last created
  std::uint32_t brush = 0, pen = 0;
  Drawn d;
  for (const auto& r : f.records) {
    // The object index is the first word. The colour of a brush follows its style at byte 8; a pen
    // has its width as a point in between, which moves the colour to byte 16.
    if (r.type == kEmrCreateBrush) objects[r.u32(0)] = {true, r.u32(8)};
    if (r.type == kEmrCreatePen) objects[r.u32(0)] = {false, r.u32(16)};
    // Stock objects are selected without a create record and are skipped. Without the count test,
    // the lookup would insert an empty entry and turn the pen colour to 0.
    if (r.type == kEmrSelectObject && objects.count(r.u32(0))) {
      // Pens and brushes share one range of indices, so the flag stored at creation decides which
      // colour changes.
      const Object& o = objects[r.u32(0)];
      (o.brush ? brush : pen) = o.colour;
    }
    if (r.type == kEmrPolygon16) d.polygons.emplace_back(points_of(r, Format::kEmf), brush);
    if (r.type == kEmrPolyline16) d.polylines.emplace_back(points_of(r, Format::kEmf), pen);
  }
  return d;
}

TEST(Road, PolygonsAndLinesMatchTheDriverAloneAtEveryVdcForm) {
  // The last case shrinks the extent to 1 x 0.5, so the coordinates are fractions, while the
  // second spreads it to 20000 x 10000, where the 32-bit integer form is used.
  const struct {
    Vdc vdc;
    double scale;
  } cases[] = {
      {{0, 16}, 1}, {{0, 32}, 10}, {{1, 64}, 1}, {{1, 32}, 1}, {{1, 64}, 0.0005},
  };
  for (const auto& c : cases) {
    // The same scene goes to the driver alone and then through the layer; both results are read
    // back by the same function.
    Import direct_import(kEmf);
    ASSERT_EQ(direct_import.init_status, 0);
    scene(direct_import.ctx, c.vdc, c.scale);
    LayerImport layered(kEmf);
    ASSERT_EQ(layered.init_status, 0);
    scene(layered.ctx, c.vdc, c.scale);
    const Drawn want = drawn(testing::must_read(direct_import.result()));
    const Drawn got = drawn(layered.file());
    // Two empty results would also be equal, so the four squares and the line must first be found
    // in the reference.
    ASSERT_EQ(want.polygons.size(), 4u);
    ASSERT_EQ(want.polylines.size(), 1u);
    EXPECT_EQ(got, want) << c.vdc.type << "/" << c.vdc.bits << " x" << c.scale;
  }
}

TEST(Road, ColourValuesAndTintsComeOutAsTheDriverAloneDrawsThem) {
  const auto draw = [](BindingContext* ctx) {
    C_OpenDevice(ctx, "values");
    C_BeginPic(ctx, "values");
    // Mode 3 is the one in which a colour carries its model, tint and channels, as the table below
    // fills them in.
    CSetColrSelMode(ctx, 3);
    // No VDC type or precision is set, so the 16-bit integers here rely on the defaults.
    const CgiPoint extent[2] = {{cgi_i16(0), cgi_i16(0)}, {cgi_i16(2000), cgi_i16(1000)}};
    CSetVDCExtent(ctx, extent);
    C_BeginPicBody(ctx);
    CSetFillIntStyle(ctx, 1);
    const struct {
      std::uint32_t model;
      std::int32_t tint;
      std::uint32_t channel[4];
    } colours[] = {{2, 100, {0, 255, 255, 0}},
                   {2, 50, {0, 255, 255, 0}},
                   {1, 50, {255, 0, 0, 0}},
                   {16, 100, {128, 0, 0, 0}}};
    std::int16_t x = 0;
    for (const auto& k : colours) {
      CgiColour c{};
      // The fields are reused by this mode: first holds the model and second the tint, with the
      // channels after them.
      c.first = k.model;
      c.second = k.tint;
      std::copy(std::begin(k.channel), std::end(k.channel), c.channel);
      CSetFillColr(ctx, &c);
      const CgiPoint ring[3] = {{cgi_i16(x), cgi_i16(0)},
                                {cgi_i16(static_cast<std::int16_t>(x + 50)), cgi_i16(0)},
                                {cgi_i16(x), cgi_i16(50)}};
      CPolygon(ctx, 3, ring);
      // Triangles 50 wide start 100 apart, at 0, 100, 200 and 300, so none covers another.
      x = static_cast<std::int16_t>(x + 100);
    }
    C_EndPic(ctx);
    C_CloseDevice(ctx);
  };
  Import direct_import(kEmf);
  draw(direct_import.ctx);
  LayerImport layered(kEmf);
  draw(layered.ctx);
  const Drawn want = drawn(testing::must_read(direct_import.result()));
  const Drawn got = drawn(layered.file());
  ASSERT_EQ(want.polygons.size(), 4u);
  // The mask removes the high byte of the colour word, which is not part of the colour itself. Red
  // is the lowest byte.
  EXPECT_EQ(want.polygons[0].second & 0x00FFFFFFu, 0x000000FFu);  // CMYK (0, 255, 255, 0): red
  EXPECT_NE(want.polygons[1].second, want.polygons[0].second);    // the tint shows
  EXPECT_EQ(got, want);
}

TEST(Road, IndexedColoursResolveThroughEveryColourTableOfThePicture) {
  const auto draw = [](BindingContext* ctx) {
    C_OpenDevice(ctx, "indexed");
    C_BeginPic(ctx, "indexed");
    CSetColrSelMode(ctx, 0);
    const CgiPoint extent[2] = {{cgi_i16(0), cgi_i16(0)}, {cgi_i16(2000), cgi_i16(1000)}};
    CSetVDCExtent(ctx, extent);
    C_BeginPicBody(ctx);
    const CgiDirectColour first[3] = {{0, 0, 0}, {200, 10, 20}, {30, 40, 250}};
    const CgiDirectColour later[2] = {{7, 170, 9}, {90, 91, 92}};
    // Two tables fill indices 0 to 2 and 10 to 11. The second must add to the first, as the shapes
    // use entries of both.
    CSetColrTable(ctx, 0, 3, first);
    CSetColrTable(ctx, 10, 2, later);
    CSetFillIntStyle(ctx, 1);
    for (std::uint32_t index : {1u, 2u, 10u, 11u}) {
      CgiColour c{};
      c.first = index;
      CSetFillColr(ctx, &c);
      // The index also sets the place: 1, 2, 10 and 11 give x = 100, 200, 1000 and 1100, all
      // inside the extent of 2000.
      const std::int16_t x = static_cast<std::int16_t>(100 * index);
      const CgiPoint ring[3] = {{cgi_i16(x), cgi_i16(0)},
                                {cgi_i16(static_cast<std::int16_t>(x + 50)), cgi_i16(0)},
                                {cgi_i16(x), cgi_i16(50)}};
      CPolygon(ctx, 3, ring);
    }
    C_EndPic(ctx);
    C_CloseDevice(ctx);
  };
  LayerImport layered(kEmf);
  ASSERT_EQ(layered.init_status, 0);
  draw(layered.ctx);
  const Drawn got = drawn(layered.file());
  ASSERT_EQ(got.polygons.size(), 4u);
  // 0x00BBGGRR; the driver's brushes are palette-relative (0x02 in the high byte) here.
  const std::uint32_t want[4] = {0x00140AC8, 0x00FA281E, 0x0009AA07, 0x005C5B5A};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got.polygons[i].second & 0x00FFFFFFu, want[i]) << i;
}

}  // namespace
}  // namespace metaink::test
