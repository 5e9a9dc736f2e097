// Conics and curves through the exported functions into the library's own driver, each file
// judged by the metafile reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::must_read;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolyline = 0x0325, kWmfPolygon = 0x0324;
constexpr std::uint32_t kEmfPolyBezier16 = 85, kEmfPolygon16 = 86, kEmfPolyline16 = 87;

// A 2000 x 1000 VDC picture with a solid interior, drawn by `scene` under the profile lines
// `profile`; its colours are indexes unless `direct_colour`.
Metafile draw(int kind, const std::function<void(BindingContext*)>& scene,
              bool direct_colour = false, const std::string& profile = "") {
  Import im(kind, Target::kMemory, profile);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "geometry");
  C_BeginPic(im.ctx, "geometry");
  if (direct_colour) CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(2000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  CSetFillIntStyle(im.ctx, 1);
  scene(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return must_read(im.result());
}

std::vector<std::vector<Pair>> shapes(const Metafile& file, std::uint32_t wmf, std::uint32_t emf) {
  std::vector<std::vector<Pair>> found;
  for (const auto* r : file.all(file.format == Format::kEmf ? emf : wmf))
    found.push_back(metaink::testing::points_of(*r, file.format));
  return found;
}

double distance(const Pair& a, double x, double y) { return std::hypot(a.first - x, a.second - y); }

// The device place of VDC points, from a polyline of them drawn as a reference.
std::vector<Pair> reference(const Metafile& file) {
  return shapes(file, kWmfPolyline, kEmfPolyline16).front();
}

TEST(DrawnGeometry, CircleIsAPolygonOnItsCircleInBothFormats) {
  for (int kind : {kStandardWmf, kEmf}) {
    // Inside a figure a circle is never one Ellipse record.
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      const CgiPoint centre = point(1000, 500);
      CBeginFigure(ctx);
      CCirc(ctx, &centre, cgi_i16(300));
      CEndFigure(ctx);
      const CgiPoint ends[3] = {point(1300, 500), point(1000, 500), point(1000, 800)};
      CLine(ctx, 3, ends);
    });
    const auto polygons = shapes(file, kWmfPolygon, kEmfPolygon16);
    ASSERT_EQ(polygons.size(), 1u) << kind;
    const auto ends = reference(file);
    // The device axes may scale a little differently: the circle becomes that ellipse. The
    // reference ends and the vertices are whole units: together about two units of slack.
    const double cx = ends[1].first, cy = ends[1].second;
    const double rx = distance(ends[0], cx, cy), ry = distance(ends[2], cx, cy);
    ASSERT_GT(std::min(rx, ry), 50) << kind;
    for (const Pair& v : polygons[0]) {
      const double u = (v.first - cx) / rx, w = (v.second - cy) / ry;
      EXPECT_NEAR(std::hypot(u, w) * std::min(rx, ry), std::min(rx, ry), 2.0) << kind;
    }
    EXPECT_EQ(polygons[0].front(), polygons[0].back());
  }
}

TEST(DrawnGeometry, ThreePointArcStartsAndEndsOnItsPoints) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      const CgiPoint points[3] = {point(200, 500), point(1000, 520), point(1800, 500)};
      CCircArc3Pt(ctx, points);
      CLine(ctx, 3, points);
    });
    const auto lines = shapes(file, kWmfPolyline, kEmfPolyline16);
    ASSERT_EQ(lines.size(), 2u) << kind;
    const auto& arc = lines[0];
    const auto& through = lines[1];
    ASSERT_GT(arc.size(), 3u);
    EXPECT_LE(distance(arc.front(), through[0].first, through[0].second), 1.0);
    EXPECT_LE(distance(arc.back(), through[2].first, through[2].second), 1.0);
    double nearest = INFINITY;
    for (const Pair& v : arc)
      nearest = std::min(nearest, distance(v, through[1].first, through[1].second));
    EXPECT_LE(nearest, 2.0) << kind;
  }
}

TEST(DrawnGeometry, CubicIsOneBezierRecordInEmfAndDeCasteljausPointsInWmf) {
  const CgiPoint control[7] = {point(100, 100),  point(300, 900),  point(700, 900), point(900, 100),
                               point(1100, 900), point(1500, 900), point(1900, 100)};
  auto scene = [&](BindingContext* ctx) {
    C_PolyBezier(ctx, 7, control, 3);
    CLine(ctx, 7, control);
  };
  const Metafile emf = draw(kEmf, scene);
  const auto beziers = shapes(emf, 0, kEmfPolyBezier16);
  ASSERT_EQ(beziers.size(), 1u);
  EXPECT_EQ(beziers[0], reference(emf));

  const Metafile wmf = draw(kStandardWmf, scene);
  const auto lines = shapes(wmf, kWmfPolyline, 0);
  ASSERT_EQ(lines.size(), 3u);
  const auto& device = lines[2];  // the control polygon in device units
  for (int segment = 0; segment < 2; ++segment) {
    const auto& curve = lines[segment];
    ASSERT_EQ(curve.size(), 17u);
    for (int i = 0; i < 17; ++i) {
      // De Casteljau on the device control points, which the map keeps affine.
      std::vector<std::pair<double, double>> c;
      for (int k = 0; k < 4; ++k) c.emplace_back(device[3 * segment + k]);
      const double t = i / 16.0;
      for (int level = 3; level > 0; --level)
        for (int k = 0; k < level; ++k)
          c[k] = {c[k].first + t * (c[k + 1].first - c[k].first),
                  c[k].second + t * (c[k + 1].second - c[k].second)};
      EXPECT_LE(distance(curve[i], c[0].first, c[0].second), 1.5) << segment << " " << i;
    }
  }
}

TEST(DrawnGeometry, SplineAndRoundedRectangleReachTheFile) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      const CgiPoint p[6] = {point(100, 100),  point(400, 800),  point(700, 100),
                             point(1000, 800), point(1300, 100), point(1600, 800)};
      C_PolySpline(ctx, 6, p);
      const CgiPoint corners[2] = {point(200, 200), point(1800, 800)};
      const CgiValue radii[2] = {cgi_i16(100), cgi_i16(100)};
      // Inside a figure its four arcs join the figure's outline.
      CBeginFigure(ctx);
      C_RoundRect(ctx, corners, radii);
      CEndFigure(ctx);
    });
    const auto lines = shapes(file, kWmfPolyline, kEmfPolyline16);
    ASSERT_EQ(lines.size(), 3u) << kind;
    EXPECT_EQ(lines[0].size(), 17u);
    EXPECT_EQ(lines[1].size(), 9u);
    EXPECT_EQ(lines[2].size(), 17u);
    EXPECT_EQ(lines[0].back(), lines[1].front());
    // A WMF figure is one polygon of the arcs' points; an EMF figure is a path that the arcs
    // continue, one PolylineTo each after the first point.
    if (kind == kEmf) {
      constexpr std::uint32_t kEmfPolylineTo16 = 89;
      EXPECT_EQ(file.count(kEmfPolygon16), 0u);
      EXPECT_EQ(file.count(kEmfPolylineTo16), 4u);
      continue;
    }
    const auto polygons = shapes(file, kWmfPolygon, kEmfPolygon16);
    ASSERT_EQ(polygons.size(), 1u) << kind;
    EXPECT_GT(polygons[0].size(), 8u);
  }
}

// Off the native road (here a wide edge that no pen draws) a rounded rectangle is a figure of
// its own, of its four quarter arcs, filled as one polygon that lies on the shape one RoundRect
// record of its box and corners draws.
TEST(DrawnGeometry, ARoundedRectangleOffTheNativeRoadIsAFigureOfFourArcs) {
  const auto scene = [](BindingContext* ctx) {
    CSetEdgeVis(ctx, 1);
    CSetEdgeWidth(ctx, cgi_i16(20));
    const CgiPoint corners[2] = {point(200, 200), point(1800, 800)};
    const CgiValue radii[2] = {cgi_i16(300), cgi_i16(200)};
    C_RoundRect(ctx, corners, radii);
    const CgiPoint ends[3] = {point(200, 200), point(1800, 800), point(2100, 1000)};
    CSetLineWidth(ctx, cgi_i16(0));  // a pen's line, whose record gives the device points
    CLine(ctx, 3, ends);
  };
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = draw(kind, scene, false, "Line Mode=120\n");
    // The polygon's points lie on the rounded rectangle: each within a unit of the box's sides
    // or of a corner ellipse.
    ASSERT_FALSE(shapes(file, kWmfPolyline, kEmfPolyline16).empty());
    const std::vector<Pair> box = reference(file);
    const auto polygons = shapes(file, kWmfPolygon, kEmfPolygon16);
    ASSERT_FALSE(polygons.empty());
    const std::vector<Pair>& ring = polygons.front();
    const double x0 = std::min(box[0].first, box[1].first),
                 x1 = std::max(box[0].first, box[1].first);
    const double y0 = std::min(box[0].second, box[1].second),
                 y1 = std::max(box[0].second, box[1].second);
    const double rx = std::abs(box[2].first - box[1].first);    // 300 VDC units
    const double ry = std::abs(box[2].second - box[1].second);  // 200
    EXPECT_GT(ring.size(), 8u);
    for (const Pair& p : ring) {
      const double cx = std::clamp<double>(p.first, x0 + rx, x1 - rx);
      const double cy = std::clamp<double>(p.second, y0 + ry, y1 - ry);
      const double ex = (p.first - cx) / rx, ey = (p.second - cy) / ry;
      const bool on_side = (p.first - x0 < 1.5 || x1 - p.first < 1.5 || p.second - y0 < 1.5 ||
                            y1 - p.second < 1.5) &&
                           (cx == p.first || cy == p.second);
      EXPECT_TRUE(on_side || std::abs(std::hypot(ex, ey) - 1) < 0.02) << p.first << "," << p.second;
    }
  }
}

// Outside figures, with the setup's native fills and a pen for the edge, a circle is one Ellipse
// record and a rounded rectangle one RoundRect record, on the boxes that the shapes' own points
// give.
TEST(DrawnGeometry, NativeCircleAndRoundedRectangleAreOneRecordOnTheirBoxes) {
  constexpr std::uint32_t kWmfEllipse = 0x0418, kWmfRoundRect = 0x061C, kEmfEllipse = 42,
                          kEmfRoundRect = 44;
  for (int kind : {kStandardWmf, kEmf}) {
    const bool emf = kind == kEmf;
    const Metafile file = draw(kind, [](BindingContext* ctx) {
      CSetEdgeVis(ctx, 1);
      const CgiPoint centre = point(1000, 500);
      CCirc(ctx, &centre, cgi_i16(300));
      const CgiPoint corners[2] = {point(200, 200), point(1800, 800)};
      const CgiValue radii[2] = {cgi_i16(100), cgi_i16(50)};
      C_RoundRect(ctx, corners, radii);
      const CgiPoint ends[5] = {point(700, 800), point(1300, 200), point(200, 200),
                                point(1800, 800), point(1900, 900)};
      CLine(ctx, 5, ends);
    });
    const auto ends = reference(file);
    using metaink::testing::box_of;
    const auto ellipse = box_of(file.only(emf ? kEmfEllipse : kWmfEllipse), file.format);
    ASSERT_TRUE(ellipse) << kind;
    EXPECT_EQ(*ellipse,
              (metaink::testing::Box{ends[0].first, ends[0].second, ends[1].first, ends[1].second}))
        << kind;
    const auto& rounded = file.only(emf ? kEmfRoundRect : kWmfRoundRect);
    EXPECT_EQ(*box_of(rounded, file.format),
              (metaink::testing::Box{ends[2].first, ends[2].second, ends[3].first, ends[3].second}))
        << kind;
    // The corner ellipses: the device size of the diameters 200 and 100.
    const std::int32_t corner_w = emf ? rounded.i32(16) : rounded.i16(2);
    const std::int32_t corner_h = emf ? rounded.i32(20) : rounded.i16(0);
    EXPECT_NEAR(corner_w, 2 * (ends[4].first - ends[3].first), 1) << kind;
    EXPECT_NEAR(corner_h, std::abs(ends[4].second - ends[3].second), 1) << kind;
    EXPECT_EQ(shapes(file, kWmfPolygon, kEmfPolygon16).size(), 0u) << kind;
  }
}

// A dashed edge in another colour than the fill is not drawn by the pen that fills: the circle is
// filled under a null pen, then drawn again with the edge's dashed pen and no brush.
TEST(DrawnGeometry, ANativeCircleWithADashedEdgeIsDrawnTwice) {
  constexpr std::uint32_t kWmfEllipse = 0x0418, kWmfCreatePen = 0x02FA, kWmfCreateBrush = 0x02FC;
  constexpr std::uint16_t kDash = 1, kNullBrush = 1;
  const Metafile file = draw(
      kStandardWmf,
      [](BindingContext* ctx) {
        const CgiColour blue = rgb(0, 0, 255);
        CSetEdgeColr(ctx, &blue);
        CSetEdgeType(ctx, 2);
        CSetEdgeVis(ctx, 1);
        const CgiPoint centre = point(1000, 500);
        CCirc(ctx, &centre, cgi_i16(300));
      },
      /*direct_colour=*/true);
  const auto ellipses = file.all(kWmfEllipse);
  ASSERT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(metaink::testing::box_of(*ellipses[0], file.format),
            metaink::testing::box_of(*ellipses[1], file.format));
  // The second is drawn with the edge's dashed pen and the null brush.
  std::uint16_t last_pen = 0, last_brush = 0;
  for (const auto& r : file.records) {
    if (r.offset > ellipses[1]->offset) break;
    if (r.type == kWmfCreatePen) last_pen = r.u16(0);
    if (r.type == kWmfCreateBrush) last_brush = r.u16(0);
  }
  EXPECT_EQ(last_pen, kDash);
  EXPECT_EQ(last_brush, kNullBrush);
}

// A closed ellipse's wide solid edge is drawn by a metafile pen, whatever the edge join, where a
// polygon's mitred edge is built from pieces of a wide line ("Line Mode" 120 emulates wide lines).
TEST(DrawnGeometry, AClosedEllipseDrawsItsWideEdgeWithAPen) {
  constexpr std::uint32_t kWmfCreatePen = 0x02FA, kEmfCreatePen = 38;
  enum class Shape { kEllipse, kPie, kPolygon };
  const struct {
    Shape shape;
    bool by_pen;
  } cases[] = {{Shape::kEllipse, true}, {Shape::kPie, true}, {Shape::kPolygon, false}};
  for (int kind : {kStandardWmf, kEmf}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << kind << " shape " << static_cast<int>(c.shape));
      const Metafile file = direct_picture(
          kind, 10000,
          [&](BindingContext* ctx) {
            const double unit = 1 / driver::open_driver()->state.mapping_scale_y;
            CSetFillIntStyle(ctx, 1);
            CSetEdgeVis(ctx, 1);
            CSetEdgeType(ctx, 1);
            CSetEdgeWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(40 * unit))));
            const CgiPoint centre = point(5000, 5000);
            const CgiPoint ends[2] = {point(8000, 5000), point(5000, 6500)};
            const CgiValue vectors[4] = {cgi_i16(100), cgi_i16(0), cgi_i16(0), cgi_i16(100)};
            const CgiPoint box[4] = {point(2000, 3500), point(8000, 3500), point(8000, 6500),
                                     point(2000, 6500)};
            switch (c.shape) {
              case Shape::kEllipse:
                CEllip(ctx, &centre, ends);
                break;
              case Shape::kPie:
                CEllipArcClose(ctx, &centre, ends, vectors, 0);
                break;
              case Shape::kPolygon:
                CPolygon(ctx, 4, box);
                break;
            }
          },
          "Line Mode=120\n");
      const auto polygons = shapes(file, kWmfPolygon, kEmfPolygon16);
      if (!c.by_pen) {
        EXPECT_GT(polygons.size(), 1u);  // the shape and the pieces of its edge
        continue;
      }
      ASSERT_EQ(polygons.size(), 1u);
      // The pen made last before the shape is 40 device units wide.
      const std::uint32_t polygon = file.format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
      const std::uint32_t pen = file.format == Format::kEmf ? kEmfCreatePen : kWmfCreatePen;
      double pen_width = 0;
      for (const auto& r : file.records) {
        if (r.type == polygon) break;
        if (r.type == pen) pen_width = file.format == Format::kEmf ? r.i32(8) : r.i16(2);
      }
      EXPECT_NEAR(pen_width, 40, 1);
    }
  }
}

}  // namespace
}  // namespace metaink::test
