// 3-D primitives through the layer: projected through each drawn view into a real metafile by
// the library's own driver, which has no 3-D, and passed on to a driver that has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "emulation/geometry/geo_support.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolyline = 0x0325;
constexpr std::uint32_t kWmfPolygon = 0x0324;
constexpr std::uint32_t kEmfPolyline16 = 87;
constexpr std::uint32_t kEmfPolygon16 = 86;

using Vec = std::array<double, 3>;

Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec unit(const Vec& a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

// A camera that looks from `eye` towards the origin with `up` upwards: the textbook look-at
// frame, written without the layer's view construction.
struct LookAt {
  Vec eye, up;
  std::pair<double, double> operator()(const Vec& p) const {
    const Vec back = unit(eye);  // the view plane normal points at the viewer
    const Vec right = unit(cross(up, back));
    const Vec top = cross(back, right);
    return {dot(right, p), dot(top, p)};
  }
};

struct View {
  std::int32_t id;
  LookAt camera;
};
const View kFront = {1, {{0, 0, 1}, {0, 1, 0}}};
const View kIsometric = {2, {{1, 1, 1}, {0, 0, 1}}};

CgiPoint3 p3(double x, double y, double z) { return {cgi_f64(x), cgi_f64(y), cgi_f64(z)}; }

// The views described in the picture descriptor and switched on.
void describe(BindingContext* ctx, const std::vector<View>& views) {
  for (const View& v : views) {
    C_BeginViewDescription(ctx, v.id, 1);
    const CgiPoint3 reference = p3(0, 0, 0);
    const CgiValue normal[3] = {cgi_f64(v.camera.eye[0]), cgi_f64(v.camera.eye[1]),
                                cgi_f64(v.camera.eye[2])};
    const CgiValue up[3] = {cgi_f64(v.camera.up[0]), cgi_f64(v.camera.up[1]),
                            cgi_f64(v.camera.up[2])};
    // The record carries the normal first, then the up vector.
    C_SetViewOrientation(ctx, &reference, normal, up);
    C_EndViewDescription(ctx);
  }
}

// The device place of VDC points, from a reference polyline along two sides of the extent.
constexpr double kSide = 4000;
struct Place {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  std::pair<double, double> vdc(const Pair& d) const {
    return {(d.first - ox) / sx, (d.second - oy) / sy};
  }
};

struct Drawn {
  Metafile file;
  std::vector<std::vector<Pair>> lines;  // after the reference polyline
  std::vector<std::vector<Pair>> polygons;
  Place place;
};

// A real-VDC picture of (-2000, -2000) to (2000, 2000) through the layer, with the views.
Drawn draw(int kind, const std::vector<View>& views,
           const std::function<void(BindingContext*)>& scene) {
  LayerImport im(kind);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "views");
  CSetVDCType(im.ctx, 1);
  C_BeginPic(im.ctx, "views");
  const CgiPoint extent[2] = {at(-2000, -2000), at(2000, 2000)};
  CSetVDCExtent(im.ctx, extent);
  describe(im.ctx, views);
  C_BeginPicBody(im.ctx);
  for (const View& v : views) C_SetViewStatus(im.ctx, v.id, 1);
  const CgiPoint frame[3] = {at(-2000, -2000), at(2000, -2000), at(-2000, 2000)};
  CLine(im.ctx, 3, frame);
  scene(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  Drawn d{im.file(), {}, {}, {}};
  const bool emf = d.file.format == Format::kEmf;
  for (const auto* r : d.file.all(emf ? kEmfPolyline16 : kWmfPolyline))
    d.lines.push_back(metaink::testing::points_of(*r, d.file.format));
  for (const auto* r : d.file.all(emf ? kEmfPolygon16 : kWmfPolygon))
    d.polygons.push_back(metaink::testing::points_of(*r, d.file.format));
  EXPECT_FALSE(d.lines.empty());
  if (d.lines.empty()) return d;
  const auto& f = d.lines.front();
  const double sx = (f[1].first - f[0].first) / kSide, sy = (f[2].second - f[0].second) / kSide;
  d.place = {f[0].first + 2000 * sx, f[0].second + 2000 * sy, sx, sy};
  d.lines.erase(d.lines.begin());
  return d;
}

// The twelve edges of the cube of side 1000 about the origin.
std::vector<std::array<Vec, 2>> cube_edges() {
  std::vector<std::array<Vec, 2>> edges;
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int b = a | bit;
      if (b == a) continue;
      const auto corner = [](int i) {
        return Vec{i & 1 ? 500.0 : -500.0, i & 2 ? 500.0 : -500.0, i & 4 ? 500.0 : -500.0};
      };
      edges.push_back({corner(a), corner(b)});
    }
  return edges;
}

TEST(LayerViews, ACubesEdgesLandWhereEachViewProjectsThem) {
  const auto edges = cube_edges();
  ASSERT_EQ(edges.size(), 12u);
  for (int kind : {kStandardWmf, kEmf}) {
    const Drawn d = draw(kind, {kFront, kIsometric}, [&edges](BindingContext* ctx) {
      CSetLineWidth(ctx, cgi_f64(0));
      for (const auto& e : edges) {
        const CgiPoint3 line[2] = {p3(e[0][0], e[0][1], e[0][2]), p3(e[1][0], e[1][1], e[1][2])};
        C_Line3D(ctx, 2, line);
      }
    });
    // One polyline per edge and view, the views in the order they were described; an edge
    // seen end on is a point, which a player would not show, and may be left out.
    std::vector<std::vector<Pair>> lines;
    for (const auto& line : d.lines)
      if (line.size() == 2 && line[0] != line[1]) lines.push_back(line);
    const double unit_px = 1 / std::min(std::abs(d.place.sx), std::abs(d.place.sy));
    std::size_t next = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      for (std::size_t v = 0; v < 2; ++v) {
        const LookAt& camera = (v == 0 ? kFront : kIsometric).camera;
        const auto a = camera(edges[i][0]), b = camera(edges[i][1]);
        if (std::hypot(a.first - b.first, a.second - b.second) < unit_px) continue;
        ASSERT_LT(next, lines.size()) << kind;
        const auto& line = lines[next++];
        for (std::size_t end = 0; end < 2; ++end) {
          const auto [x, y] = end == 0 ? a : b;
          const auto [dx, dy] = d.place.vdc(line[end]);
          EXPECT_NEAR(dx, x, unit_px) << kind << " edge " << i << " view " << v;
          EXPECT_NEAR(dy, y, unit_px) << kind << " edge " << i << " view " << v;
        }
      }
    }
    EXPECT_EQ(next, 20u) << kind;  // the front view sees four edges end on
    EXPECT_EQ(next, lines.size()) << kind;
  }
}

// How far a device point is from the ellipse C + a cos t + b sin t, in device units.
double off_ellipse(const Place& place, const Pair& v, std::pair<double, double> c,
                   std::pair<double, double> a, std::pair<double, double> b) {
  const auto [x, y] = place.vdc(v);
  const double det = a.first * b.second - a.second * b.first;
  const double px = x - c.first, py = y - c.second;
  const double cs = (px * b.second - py * b.first) / det;
  const double sn = (a.first * py - a.second * px) / det;
  const double r = std::hypot(cs, sn);
  // Distance along the radius through the point, in VDC, then in device units.
  const double gap = std::hypot(px, py) * std::abs(1 - 1 / r);
  return gap * std::min(std::abs(place.sx), std::abs(place.sy));
}

TEST(LayerViews, ATiltedCircleLiesOnItsProjectedEllipseInEachView) {
  const Vec centre = {100, -200, 300}, normal = {0, 1, 1};
  const double radius = 700;
  // Two conjugate radii of the circle, independent of the layer's choice.
  const Vec n = unit(normal), a = unit(cross(n, {1, 0, 0})), b = cross(n, a);
  for (bool thin : {true, false}) {
    const Drawn d = draw(kEmf, {kFront, kIsometric}, [&](BindingContext* ctx) {
      if (thin) CSetLineWidth(ctx, cgi_f64(0));
      const CgiPoint3 c = p3(centre[0], centre[1], centre[2]);
      const CgiValue nv[3] = {cgi_f64(normal[0]), cgi_f64(normal[1]), cgi_f64(normal[2])};
      C_Circ3D(ctx, &c, cgi_f64(radius), nv);
    });
    const auto& outlines = thin ? d.polygons : d.lines;
    ASSERT_EQ(outlines.size(), 2u) << thin;
    for (std::size_t v = 0; v < 2; ++v) {
      const LookAt& camera = (v == 0 ? kFront : kIsometric).camera;
      const auto c = camera(centre);
      const auto pa =
          camera({centre[0] + radius * a[0], centre[1] + radius * a[1], centre[2] + radius * a[2]});
      const auto pb =
          camera({centre[0] + radius * b[0], centre[1] + radius * b[1], centre[2] + radius * b[2]});
      const std::pair<double, double> ra = {pa.first - c.first, pa.second - c.second};
      const std::pair<double, double> rb = {pb.first - c.first, pb.second - c.second};
      ASSERT_GT(outlines[v].size(), 20u) << thin << " view " << v;
      for (const Pair& p : outlines[v])
        EXPECT_LT(off_ellipse(d.place, p, c, ra, rb), 1.5) << thin << " view " << v;
    }
  }
}

TEST(LayerCurvesInAFile, ARationalQuarterCircleKeepsItsRadius) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Drawn d = draw(kind, {}, [](BindingContext* ctx) {
      const CgiPoint control[3] = {at(1800, 200), at(1800, 1800), at(200, 1800)};
      const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                                 cgi_f64(1), cgi_f64(1), cgi_f64(1)};
      const CgiValue weights[3] = {cgi_f64(1), cgi_f64(std::sqrt(0.5)), cgi_f64(1)};
      CNURB(ctx, 3, 3, control, knots, cgi_f64(0), cgi_f64(1), weights);
    });
    ASSERT_EQ(d.lines.size(), 1u) << kind;
    ASSERT_GT(d.lines[0].size(), 50u) << kind;
    const double px = std::min(std::abs(d.place.sx), std::abs(d.place.sy));
    // Centre (200, 200), radius 1600 VDC, within a device unit and a half.
    for (const Pair& v : d.lines[0]) {
      const auto [x, y] = d.place.vdc(v);
      EXPECT_NEAR(std::hypot(x - 200, y - 200), 1600, 1.5 / px) << kind;
    }
  }
}

TEST(LayerCurvesInAFile, TheNinePointCircleLiesOnItsCircleWithinADeviceUnitAndCloses) {
  const double w = std::sqrt(0.5);
  const double corners[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                                {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  const double knots[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  for (int kind : {kStandardWmf, kEmf}) {
    const Drawn d = draw(kind, {}, [&](BindingContext* ctx) {
      std::vector<CgiPoint> control;
      std::vector<CgiValue> k, weights;
      for (const auto& c : corners) control.push_back(at(100 + 1700 * c[0], -50 + 1700 * c[1]));
      for (double v : knots) k.push_back(cgi_f64(v));
      for (int i = 0; i < 9; ++i) weights.push_back(cgi_f64(i % 2 == 0 ? 1 : w));
      CNURB(ctx, 3, 9, control.data(), k.data(), cgi_f64(0), cgi_f64(4), weights.data());
    });
    ASSERT_EQ(d.lines.size(), 1u) << kind;
    const auto& line = d.lines[0];
    ASSERT_GT(line.size(), 50u) << kind;
    const double px = std::min(std::abs(d.place.sx), std::abs(d.place.sy));
    for (const Pair& v : line) {
      const auto [x, y] = d.place.vdc(v);
      EXPECT_LT(std::abs(std::hypot(x - 100, y + 50) - 1700) * px, 1.0) << kind;
    }
    EXPECT_EQ(line.front(), line.back()) << kind;
  }
}

TEST(LayerViews, NoDrawnViewDrawsNothingAndAZeroNormalViewDrawsNothing) {
  const View flat = {3, {{0, 0, 0}, {0, 1, 0}}};
  const View along = {4, {{0, 1, 0}, {0, 2, 0}}};  // up along the normal
  for (const auto& views :
       {std::vector<View>{}, std::vector<View>{flat}, std::vector<View>{along}}) {
    const Drawn d = draw(kEmf, views, [](BindingContext* ctx) {
      const CgiPoint3 line[2] = {p3(0, 0, 0), p3(500, 500, 500)};
      C_Line3D(ctx, 2, line);
      const CgiPoint3 c = p3(0, 0, 0);
      const CgiValue nv[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
      C_Circ3D(ctx, &c, cgi_f64(300), nv);
    });
    EXPECT_TRUE(d.lines.empty()) << views.size();
    EXPECT_TRUE(d.polygons.empty()) << views.size();
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// Describes n drawing views, switches each on or off, and draws one 3-D line; the seconds taken.
double many_views(int n) {
  const auto start = std::chrono::steady_clock::now();
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[76] = 0; });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  for (int i = 0; i < n; ++i) {
    C_BeginViewDescription(l.ctx, i, 1);
    const CgiPoint3 reference = {cgi_f64(0), cgi_f64(0), cgi_f64(0)};
    const CgiValue normal[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(1)};
    const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
    C_SetViewOrientation(l.ctx, &reference, normal, up);
    C_EndViewDescription(l.ctx);
  }
  C_BeginPicBody(l.ctx);
  for (int i = 0; i < n; ++i) C_SetViewStatus(l.ctx, i, i == n - 1 ? 1 : 0);
  CSetLineWidth(l.ctx, cgi_f64(0));
  l.forget();
  const CgiPoint3 line[2] = {{cgi_f64(0), cgi_f64(0), cgi_f64(0)},
                             {cgi_f64(10), cgi_f64(10), cgi_f64(0)}};
  C_Line3D(l.ctx, 2, line);
  EXPECT_EQ(l.of(element::kPolyline).size(), 1u) << n;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each view description, each SET VIEW STATUS and each drawn primitive finds a view's status in
// time that does not grow with the number of views: eight times the views take about eight
// times as long (a search of every status for every view would take sixty-four).
TEST(LayerViews, WorkGrowsLinearlyWithTheNumberOfViews) {
  constexpr int kViews = 4000;
  double small = many_views(kViews);
  for (int i = 0; i < 2; ++i) small = std::min(small, many_views(kViews));
  const double large = many_views(8 * kViews);
  EXPECT_LT(large, 24 * small) << small << " s for " << kViews << " views, " << large << " s for "
                               << 8 * kViews;
}

}  // namespace
}  // namespace metaink::test
