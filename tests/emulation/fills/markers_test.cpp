// Markers drawn by the layer from the shared marker table, for a driver without POLYMARKER.
#include <gtest/gtest.h>

#include <vector>

#include "emulation/fills/fills.h"
#include "emulation/state.h"
#include "fill_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Each test builds a layer over a recording driver whose polymarker capability is cleared, draws
// one marker through the CGI calls, then inspects the polylines, polygons or attribute elements
// that reached the driver. Setup elements are dropped with forget() before the drawing, so the
// exact counts and the first and last elements belong to the marker alone. The tests cover
// geometry, choice by type, restoring of line attributes and the transforming of the position.
constexpr std::size_t kPolymarker = 3;

void no_markers(RecordingDriver& d) { d.capabilities[kPolymarker] = 0; }

void marker(BindingContext* ctx, std::int32_t type, double size, double x, double y) {
  CSetMarkerType(ctx, type);
  CSetMarkerSize(ctx, cgi_f64(size));
  const CgiPoint at_point = at(x, y);
  CMarker(ctx, 1, &at_point);
}

TEST(Markers, APlusIsCentredOnItsPositionAndMirrorsWithTheExtent) {
  for (const bool down : {false, true}) {
    FillLayer l(1000, down ? -1000 : 1000, no_markers);
    l.forget();
    marker(l.ctx, 2, 10, 50, down ? -50 : 50);
    const auto lines = l.of(el::kPolyline);
    ASSERT_EQ(lines.size(), 2u);
    const auto first = points_of(lines[0]), second = points_of(lines[1]);
    // Size 10 gives arms of 5. With the extent running down, y is -50 and up is -5, so the upright
    // stroke goes from -55 to -45, while the level one still runs from 45 to 55.
    const double y = down ? -50 : 50, up = down ? -5 : 5;
    EXPECT_EQ(first[0].x, 50);
    EXPECT_EQ(first[0].y, y + up);
    EXPECT_EQ(first[1].y, y - up);
    EXPECT_EQ(second[0].x, 45);
    EXPECT_EQ(second[1].x, 55);
  }
}

TEST(Markers, TypesFromTheTableAndBeyondIt) {
  // Type 0 is expected to yield no polyline, yet 99, beyond the table, still draws three strokes
  // of two points each.
  const struct {
    std::int32_t type;
    el::Code code;
    std::size_t elements;
    std::size_t points;  // of the first
  } cases[] = {
      {1, el::kPolyline, 1, 2},     {0, el::kPolyline, 0, 0},  {-4, el::kPolygonSet, 1, 74},
      {43, el::kPolygonSet, 1, 74}, {99, el::kPolyline, 3, 2}, {-1, el::kPolygon, 1, 5},
  };
  for (const auto& c : cases) {
    FillLayer l(1000, 1000, no_markers);
    l.forget();
    marker(l.ctx, c.type, 10, 50, 50);
    const auto found = l.of(c.code);
    ASSERT_EQ(found.size(), c.elements) << c.type;
    // Type 0 leaves the list empty, so found[0] may be read only when elements are expected.
    if (c.elements > 0) {
      EXPECT_EQ(points_of(found[0]).size(), c.points) << c.type;
    }
  }
}

TEST(Markers, TheFiltersLineComesBackAfterTheMarkers) {
  FillLayer l(1000, 1000, no_markers);
  const CgiColour red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  CSetLineColr(l.ctx, &red);
  CSetLineWidth(l.ctx, cgi_f64(7));
  CSetMarkerColr(l.ctx, &blue);
  l.forget();
  marker(l.ctx, 2, 10, 50, 50);
  const auto widths = l.of(el::kLineWidth);
  // At least two widths are needed: the marker's own 0 comes first, and the 7 set before forget()
  // must be sent again last.
  ASSERT_GE(widths.size(), 2u);
  EXPECT_EQ(widths.front().reader().vdc(), 0);
  EXPECT_EQ(widths.back().reader().vdc(), 7);
  EXPECT_EQ(l.sent().back(), el::kLineJoinType);
}

TEST(Markers, AMarkerIsCentredOnItsOnceTransformedPosition) {
  constexpr std::size_t kLayerTransforms = 63;
  for (const bool three_d : {false, true}) {
    FillLayer l(1000, 1000, [](RecordingDriver& d) {
      no_markers(d);
      // Without this capability the layer moves the points itself, so the driver receives final
      // coordinates.
      d.capabilities[kLayerTransforms] = 0;
    });
    const CgiValue shift[3] = {cgi_f64(100), cgi_f64(0), cgi_f64(5)};
    if (three_d) {
      C_SetTranTranslation3D(l.ctx, shift, 0);
    } else {
      C_SetTranTranslation2D(l.ctx, shift, 0);
    }
    CSetMarkerType(l.ctx, 2);
    CSetMarkerSize(l.ctx, cgi_f64(10));
    l.forget();
    if (three_d) {
      const CgiPoint3 position = {cgi_f64(50), cgi_f64(50), cgi_f64(7)};
      C_Marker3D(l.ctx, 1, &position);
    } else {
      const CgiPoint position = at(50, 50);
      CMarker(l.ctx, 1, &position);
    }
    // The plus about (150, 50), at z 12 in space: one line a stroke.
    std::vector<std::vector<double>> strokes;
    for (const auto& e : l.of(three_d ? el::kPolyline3D : el::kPolyline)) {
      auto r = e.reader();
      std::vector<double> xyz;
      // Reads whole points only: 32 bytes each in space, 24 in the plane.
      while (r.remaining() >= (three_d ? 32u : 24u)) {
        if (three_d) {
          const auto p = r.point3();
          for (const double v : {p.x, p.y, p.z}) xyz.push_back(v);
        } else {
          const auto p = r.point();
          // The plane has no z, so 12 is filled in to let both cases share one expected list.
          for (const double v : {p.x, p.y, 12.0}) xyz.push_back(v);
        }
      }
      strokes.push_back(xyz);
    }
    // x is 50 + 100 = 150 and z is 7 + 5 = 12; a shift applied twice would give 250 and 17.
    EXPECT_EQ(strokes, (std::vector<std::vector<double>>{{150, 55, 12, 150, 45, 12},
                                                         {145, 50, 12, 155, 50, 12}}))
        << three_d;
    EXPECT_TRUE(l.of(el::kPolymarker3D).empty());
    EXPECT_TRUE(l.of(el::kPolymarker).empty());
  }
}

}  // namespace
}  // namespace metaink::test
