// Curves that the library's own driver lacks, drawn by the layer into a real metafile and read
// back: the flattened outlines must lie on the curves the filter described.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolyline = 0x0325;
constexpr std::uint32_t kEmfPolyline16 = 87;

// A 2000 x 1000 VDC picture through the layer, drawn by `scene` after a reference polyline
// through (0, 0), (1000, 0) and (0, 1000) that gives the device place of VDC points.
Metafile draw(int kind, const std::function<void(BindingContext*)>& scene) {
  LayerImport im(kind);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "curves");
  C_BeginPic(im.ctx, "curves");
  const CgiPoint extent[2] = {point(0, 0), point(2000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  const CgiPoint frame[3] = {point(0, 0), point(1000, 0), point(0, 1000)};
  CLine(im.ctx, 3, frame);
  scene(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

// The device place of VDC points, from the reference polyline.
struct Place {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  Pair operator()(double x, double y) const {
    return {static_cast<std::int32_t>(std::lround(ox + sx * x)),
            static_cast<std::int32_t>(std::lround(oy + sy * y))};
  }
};

std::vector<std::vector<Pair>> polylines(const Metafile& file) {
  std::vector<std::vector<Pair>> out;
  for (const auto* r : file.all(file.format == Format::kEmf ? kEmfPolyline16 : kWmfPolyline))
    out.push_back(metaink::testing::points_of(*r, file.format));
  return out;
}

Place place_of(const std::vector<Pair>& frame) {
  Place p;
  p.ox = frame[0].first;
  p.oy = frame[0].second;
  p.sx = (frame[1].first - frame[0].first) / 1000.0;
  p.sy = (frame[2].second - frame[0].second) / 1000.0;
  return p;
}

double gap(const Pair& a, const Pair& b) {
  return std::hypot(a.first - b.first, a.second - b.second);
}

// The least device distance from v to the curve c(t), t in [0, 1], by a dense search.
double off_curve(const Pair& v, const Place& place,
                 const std::function<std::pair<double, double>(double)>& c) {
  double best = INFINITY;
  constexpr int kSteps = 4000;
  for (int i = 0; i <= kSteps; ++i) {
    const auto [x, y] = c(static_cast<double>(i) / kSteps);
    best = std::min(best, std::hypot(v.first - (place.ox + place.sx * x),
                                     v.second - (place.oy + place.sy * y)));
  }
  return best;
}

TEST(LayerCurvesInAFile, ASplineTheDriverLacksIsSampledOnItsCurve) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      const CgiPoint p[3] = {point(200, 200), point(1000, 900), point(1800, 200)};
      const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                                 cgi_f64(1), cgi_f64(1), cgi_f64(1)};
      CNUB(ctx, 3, 3, p, knots, cgi_f64(0), cgi_f64(1));
    });
    const auto lines = polylines(file);
    ASSERT_EQ(lines.size(), 2u) << kind;
    const Place place = place_of(lines[0]);
    // Order 3 on clamped knots: the quadratic Bezier of the three control points.
    const auto quadratic = [](double t) {
      const double u = 1 - t;
      return std::pair{u * u * 200 + 2 * u * t * 1000 + t * t * 1800,
                       u * u * 200 + 2 * u * t * 900 + t * t * 200};
    };
    EXPECT_GE(lines[1].size(), 90u) << kind;  // repeated device points may merge
    for (const Pair& v : lines[1]) EXPECT_LT(off_curve(v, place, quadratic), 1.5) << kind;
    EXPECT_LT(gap(lines[1].front(), place(200, 200)), 1.5) << kind;
    EXPECT_LT(gap(lines[1].back(), place(1800, 200)), 1.5) << kind;
  }
}

TEST(LayerCurvesInAFile, APolyBezierOfAMetafileWithoutCurvesIsFlattenedOnIt) {
  const Metafile file = draw(kStandardWmf, [](BindingContext* ctx) {
    const CgiPoint p[4] = {point(100, 100), point(600, 900), point(1400, -300), point(1900, 500)};
    C_PolyBezier(ctx, 4, p, 3);
  });
  const auto lines = polylines(file);
  ASSERT_EQ(lines.size(), 2u);
  const Place place = place_of(lines[0]);
  const auto cubic = [](double t) {
    const double u = 1 - t;
    return std::pair{
        u * u * u * 100 + 3 * u * u * t * 600 + 3 * u * t * t * 1400 + t * t * t * 1900,
        u * u * u * 100 + 3 * u * u * t * 900 - 3 * u * t * t * 300 + t * t * t * 500};
  };
  EXPECT_GT(lines[1].size(), 20u);
  for (const Pair& v : lines[1]) EXPECT_LT(off_curve(v, place, cubic), 2);
}

TEST(LayerCurvesInAFile, AThreePointEllipticalArcEndsOnItsPoints) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      const CgiPoint p[3] = {point(1600, 500), point(1000, 800), point(400, 500)};
      // The image of the unit circle under x' = 2x: an ellipse twice as wide as high.
      const CgiValue map[4] = {cgi_i16(2), cgi_i16(1), cgi_i16(0), cgi_i16(0)};
      C_EllipArc3Pt(ctx, p, map);
    });
    const auto lines = polylines(file);
    ASSERT_GE(lines.size(), 2u) << kind;
    const Place place = place_of(lines[0]);
    std::vector<Pair> arc;
    for (std::size_t i = 1; i < lines.size(); ++i)
      arc.insert(arc.end(), lines[i].begin(), lines[i].end());
    ASSERT_GT(arc.size(), 8u) << kind;
    EXPECT_LT(gap(arc.front(), place(1600, 500)), 3) << kind;
    EXPECT_LT(gap(arc.back(), place(400, 500)), 3) << kind;
    // Over the top through the middle point, on the ellipse of half axes 600 and 300.
    const auto ellipse = [](double t) {
      return std::pair{1000 + 600 * std::cos(t * 3.14159265358979),
                       500 + 300 * std::sin(t * 3.14159265358979)};
    };
    for (const Pair& v : arc) EXPECT_LT(off_curve(v, place, ellipse), 3) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
