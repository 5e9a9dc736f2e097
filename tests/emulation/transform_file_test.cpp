// Transformed polygons in a real metafile: the layer's transformations against the same
// polygon mapped by hand and drawn without them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

constexpr std::uint32_t kEmfPolygon16 = 86;
constexpr double kPi = std::numbers::pi;

struct Xy {
  double x, y;
};

using Ring = std::vector<Xy>;

// Centred on the origin, so a rotation turns it about its own middle. Half of it lies outside the
// extent that starts at (0, 0), so each case also translates it inside.
const Ring kSquare = {{-300, -300}, {300, -300}, {300, 300}, {-300, 300}};

// The device points of the file's only POLYGON16 record.
std::vector<std::pair<int, int>> polygon_of(const testing::Metafile& file) {
  const auto& r = file.only(kEmfPolygon16);
  std::vector<std::pair<int, int>> points;
  // The point count is at byte 16 and the points start at byte 20, four bytes each: x, then y two
  // bytes on. Point 2 is read from bytes 28 and 30.
  const std::uint32_t n = r.u32(16);
  for (std::uint32_t i = 0; i < n; ++i) points.push_back({r.i16(20 + 4 * i), r.i16(22 + 4 * i)});
  return points;
}

// Shoelace sum over the closed ring: the modulo joins the last point to the first, and the
// absolute value makes the winding direction irrelevant. An empty ring gives 0.
double area(const std::vector<std::pair<int, int>>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    twice += double(a.first) * b.second - double(b.first) * a.second;
  }
  return std::fabs(twice) / 2;
}

// A picture in real VDCs of extent (0, 0)-(2000, 2000) with one solid polygon; `before` sends
// the transformations.
testing::Metafile draw(const Ring& ring, const std::function<void(BindingContext*)>& before) {
  LayerImport l(kEmf);
  EXPECT_EQ(l.init_status, 0);
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  CSetColrSelMode(l.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(2000), cgi_f64(2000)}};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  CSetFillIntStyle(l.ctx, 1);
  const CgiColour red = rgb(255, 0, 0);
  CSetFillColr(l.ctx, &red);
  // An empty function sends no transformation, which is how the reference polygon is drawn. The
  // call comes inside the picture body and ahead of the polygon, so the transformation is in force
  // when the points arrive.
  if (before) before(l.ctx);
  std::vector<CgiPoint> points;
  for (const Xy& p : ring) points.push_back({cgi_f64(p.x), cgi_f64(p.y)});
  CPolygon(l.ctx, static_cast<std::int32_t>(points.size()), points.data());
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
  return l.file();
}

// A turn about the z axis, written row by row with the translation in the last column. The final 0
// replaces the current transformation instead of composing with it.
void matrix3d(BindingContext* ctx, double angle, double tx, double ty, double tz) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double m[16] = {c, -s, 0, tx, s, c, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
  CgiValue cells[16];
  for (int i = 0; i < 16; ++i) cells[i] = cgi_f64(m[i]);
  C_SetTranMatrix3D(ctx, cells, 0);
}

// Sends a transformation that takes two values; `compose` 0 replaces the current one, 1 combines
// with it.
void pair(BindingContext* ctx, std::uint16_t (*set)(BindingContext*, const CgiValue*, uint16_t),
          double a, double b, std::uint16_t compose) {
  const CgiValue v[2] = {cgi_f64(a), cgi_f64(b)};
  set(ctx, v, compose);
}

TEST(LayerTransformFile, TransformedPolygonsLandWhereTheirMappedPointsDo) {
  const struct {
    const char* name;
    std::function<void(BindingContext*)> transform;
    std::function<Xy(Xy)> map;
  } cases[] = {
      {"rotation after translation",
       [](BindingContext* c) {
         // The transformation composed last acts on the points first: (300, 300) turns to (0,
         // 424.3), then moves to (1000, 1424.3).
         pair(c, C_SetTranTranslation2D, 1000, 1000, 0);
         C_SetTranRotation2D(c, cgi_f64(kPi / 4), 1);
       },
       [](Xy p) {
         const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
         return Xy{c * p.x - s * p.y + 1000, s * p.x + c * p.y + 1000};
       }},
      {"scale of a translation",
       [](BindingContext* c) {
         // Here the translation acts first, so (300, 300) becomes (800, 2300) and then (1600,
         // 1150). The opposite order would give (1100, 2150).
         pair(c, C_SetTranScale2D, 2, 0.5, 0);
         pair(c, C_SetTranTranslation2D, 500, 2000, 1);
       },
       [](Xy p) {
         return Xy{2 * (p.x + 500), 0.5 * (p.y + 2000)};
       }},
      {"pushed and popped",
       [](BindingContext* c) {
         pair(c, C_SetTranTranslation2D, 700, 1300, 0);
         pair(c, C_SetTranScale2D, 3, 3, 1);
         // Undoes only the composed scale; the translation stays, so (300, 300) lands at (1000,
         // 1600).
         C_PopTransform(c);
       },
       [](Xy p) {
         return Xy{p.x + 700, p.y + 1300};
       }},
      {"3-D matrix on 2-D points", [](BindingContext* c) { matrix3d(c, kPi / 6, 1000, 900, 50); },
       [](Xy p) {
         const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
         return Xy{c * p.x - s * p.y + 1000, s * p.x + c * p.y + 900};
       }},
      {"replacement after a composition",
       [](BindingContext* c) {
         pair(c, C_SetTranScale2D, 5, 5, 0);
         pair(c, C_SetTranTranslation2D, 1, 1, 1);
         // Compose 0 drops both earlier steps, so neither the scale by 5 nor the shift by 1 shows
         // in the expected points.
         pair(c, C_SetTranTranslation2D, 1200, 800, 0);
       },
       [](Xy p) {
         return Xy{p.x + 1200, p.y + 800};
       }},
  };
  for (const auto& c : cases) {
    Ring mapped;
    for (const Xy& p : kSquare) mapped.push_back(c.map(p));
    // Both polygons pass through the same layer into a metafile, so the device mapping is common
    // to them and only the transformation differs. Rounding to whole device units explains the
    // tolerance of 1.
    const auto got = polygon_of(draw(kSquare, c.transform));
    const auto want = polygon_of(draw(mapped, {}));
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, 1) << c.name << " point " << i;
      EXPECT_NEAR(got[i].second, want[i].second, 1) << c.name << " point " << i;
    }
  }
}

TEST(LayerTransformFile, ASquareTurnedByFortyFiveDegreesKeepsItsArea) {
  const auto turned = polygon_of(draw(kSquare, [](BindingContext* c) {
    pair(c, C_SetTranTranslation2D, 1000, 1000, 0);
    C_SetTranRotation2D(c, cgi_f64(kPi / 4), 1);
  }));
  const auto upright = polygon_of(
      draw(kSquare, [](BindingContext* c) { pair(c, C_SetTranTranslation2D, 1000, 1000, 0); }));
  // Taking the ratio cancels the scale from VDCs to device units. The 1% allows for corners
  // rounded to integers.
  EXPECT_NEAR(area(turned) / area(upright), 1.0, 0.01);
}

}  // namespace
}  // namespace metaink::test
