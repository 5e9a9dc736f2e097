// The extent pass: a metafile spooled after INIT BUFFERING 1 and measured in 3-D, each picture
// replayed with its measured box, as the first view sees it grown by 1 % a side, as VDC extent.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "emulation/geometry/geo_support.h"
#include "text/charsets.h"

namespace metaink::test {
namespace {

namespace el = element;

constexpr std::size_t kCapTransforms = 63;
constexpr std::size_t kCapViews = 76;
constexpr std::uint16_t kLayerError = 300;

CgiPoint3 p3(double x, double y, double z) { return {cgi_f64(x), cgi_f64(y), cgi_f64(z)}; }

// A driver without 3-D views, so that the layer keeps the binding's default view (along z, y
// up: x and y as they are), and without transformations, so that the layer applies them.
void flat_driver(RecordingDriver& d) {
  d.capabilities[kCapViews] = 0;
  d.capabilities[kCapTransforms] = 0;
}

using Extent = std::array<double, 4>;  // x1, y1, x2, y2

// The box (x1, y1)-(x2, y2) grown by 1 % a side.
Extent grown(double x1, double y1, double x2, double y2) {
  const double dx = (x2 - x1) * 0.01, dy = (y2 - y1) * 0.01;
  return {x1 - dx, y1 - dy, x2 + dx, y2 + dy};
}

// A 3-D metafile in real VDC, measured by the extent pass.
struct Measured : LayerOnRecorder {
  explicit Measured(const std::function<void(RecordingDriver&)>& setup = flat_driver)
      : LayerOnRecorder(setup) {
    C_OpenDevice(ctx, "measured");
    C_InitBuffering(ctx, 1);
    CSetVDCType(ctx, 1);
    C_Init3D(ctx);
  }
  // One picture; `head` runs before its body.
  void picture(const std::function<void(BindingContext*)>& body,
               const std::function<void(BindingContext*)>& head = {}) const {
    C_BeginPic(ctx, "measured");
    if (head) head(ctx);
    C_BeginPicBody(ctx);
    body(ctx);
    C_EndPic(ctx);
  }
  void close() const { C_CloseDevice(ctx); }

  std::size_t position(el::Code code) const {
    const auto codes = sent();
    return static_cast<std::size_t>(std::find(codes.begin(), codes.end(), code) - codes.begin());
  }
  // Each VDC EXTENT the driver received, in order.
  std::vector<Extent> extents() const {
    std::vector<Extent> out;
    for (const auto& e : of(el::kVdcExtent)) {
      auto r = e.reader();
      const auto a = r.point(), b = r.point();
      out.push_back({a.x, a.y, b.x, b.y});
    }
    return out;
  }
  // The VDC EXTENT in force at the first picture body.
  Extent body_extent() const {
    const auto all = extents();
    EXPECT_FALSE(all.empty());
    return all.empty() ? Extent{} : all.back();
  }
};

void expect_extent(const Extent& got, const Extent& wanted, const std::string& what = "") {
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], wanted[i], 1e-9) << what << " " << i;
}

using Segment2 = std::array<double, 4>;  // a two-point polyline, x1 y1 x2 y2

// The twelve edges of the box (0, 0, 0)-(100, 50, 10) as LINE 3-D; their projections along z.
std::vector<Segment2> wire_box(BindingContext* ctx) {
  const double size[3] = {100, 50, 10};
  std::vector<Segment2> seen;
  for (int axis = 0; axis < 3; ++axis) {
    for (int corner = 0; corner < 4; ++corner) {
      double a[3] = {0, 0, 0};
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      a[u] = (corner & 1) ? size[u] : 0;
      a[v] = (corner & 2) ? size[v] : 0;
      double b[3] = {a[0], a[1], a[2]};
      b[axis] = size[axis];
      const CgiPoint3 edge[2] = {p3(a[0], a[1], a[2]), p3(b[0], b[1], b[2])};
      C_Line3D(ctx, 2, edge);
      seen.push_back({a[0], a[1], b[0], b[1]});
    }
  }
  return seen;
}

std::vector<Segment2> polylines(const Measured& l, double dx = 0, double dy = 0) {
  std::vector<Segment2> out;
  for (const auto& e : l.of(el::kPolyline)) {
    const auto p = points_of(e);
    EXPECT_EQ(p.size(), 2u);
    if (p.size() == 2) out.push_back({p[0].x - dx, p[0].y - dy, p[1].x - dx, p[1].y - dy});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExtentPass, AWireBoxReachesTheDriverOnceInItsMeasuredExtent) {
  // Moved by a translation that the layer applies, or that goes to a driver that has them: the
  // extent moves by it once, and so do the lines, by the layer or by the driver.
  const std::array<double, 3> none{0, 0, 0}, moved{10, 20, 30};
  for (const auto& [by, driver_transforms] :
       {std::tuple{none, false}, std::tuple{moved, false}, std::tuple{moved, true}}) {
    Measured l([&](RecordingDriver& d) {
      flat_driver(d);
      if (driver_transforms) d.capabilities[kCapTransforms] = 0xFFFFFFFFu;
    });
    std::vector<Segment2> wanted;
    l.picture([&](BindingContext* ctx) {
      const CgiValue offsets[3] = {cgi_f64(by[0]), cgi_f64(by[1]), cgi_f64(by[2])};
      if (by != none) C_SetTranTranslation3D(ctx, offsets, 0);
      wanted = wire_box(ctx);
    });
    // Nothing is drawn before the metafile ends.
    EXPECT_TRUE(l.of(el::kPolyline).empty());
    EXPECT_FALSE(l.sent(el::kBeginPicture));
    l.close();
    const std::string what = driver_transforms ? "driver" : by == none ? "plain" : "layer";
    expect_extent(l.body_extent(), grown(by[0], by[1], 100 + by[0], 50 + by[1]), what);
    EXPECT_LT(l.position(el::kVdcExtent), l.position(el::kBeginPictureBody)) << what;
    std::sort(wanted.begin(), wanted.end());
    const double shift = driver_transforms ? 0 : 1;
    EXPECT_EQ(polylines(l, shift * by[0], shift * by[1]), wanted) << what;
    EXPECT_EQ(l.of(el::kTranslation3D).size(), driver_transforms ? 1u : 0u) << what;
  }
}

// An embedded import that the layer draws itself is not measured; when it stops without END
// METAFILE, what follows it in the outer picture is measured all the same.
TEST(ExtentPass, AnImportThatStopsEarlyLeavesTheRestMeasured) {
  constexpr std::size_t kCapInsertObject = 34;
  Measured l([](RecordingDriver& d) {
    flat_driver(d);
    d.capabilities[kCapInsertObject] = 0;
  });
  l.picture([](BindingContext* ctx) {
    HostRecord embedded{};
    embedded.kind = HOST_KIND_EMBEDDED;
    embedded.long_entry = emulation::emu_entry32;
    BindingContext* inner = C_OpenCGI();
    ASSERT_EQ(C_Init(inner, "", "", 0, ctx->driver_handle, &embedded), 0);
    C_OpenDevice(inner, "inner");
    C_BeginPic(inner, "inner");
    C_Term(inner);
    C_CloseCGI(inner);
    wire_box(ctx);
  });
  l.close();
  expect_extent(l.body_extent(), grown(0, 0, 100, 50));
}

TEST(ExtentPass, TheDeviceViewportFollowsTheMeasuredExtent) {
  // The binding's own, from the extent; or the client's, sent again after it.
  for (const bool own : {false, true}) {
    Measured l;
    const CgiPoint viewport[2] = {at(0, 0), at(300, 300)};
    l.picture([](BindingContext* ctx) { wire_box(ctx); },
              [&](BindingContext* ctx) {
                if (own) CSetDeviceViewport(ctx, viewport);
              });
    l.close();
    const auto all = l.of(el::kDeviceViewport);
    ASSERT_EQ(all.size(), own ? 2u : 1u);
    auto r = all.back().reader();
    const auto a = r.point(), b = r.point();
    expect_extent({a.x, a.y, b.x, b.y}, grown(0, 0, 100, 50), own ? "own" : "default");
    EXPECT_LT(l.position(el::kVdcExtent), l.position(el::kBeginPictureBody));
  }
}

TEST(ExtentPass, APictureWithoutMeasuredPointsOrViewsKeepsItsExtent) {
  const CgiPoint own[2] = {at(0, 0), at(500, 400)};
  const auto head = [&own](BindingContext* ctx) { CSetVDCExtent(ctx, own); };
  const CgiPoint flat[2] = {at(10, 10), at(900, 900)};
  const CgiPoint3 line[2] = {p3(0, 0, 0), p3(100, 50, 10)};
  const struct {
    const char* name;
    bool views_native;
    std::function<void(BindingContext*)> body;
  } cases[] = {
      // 2-D primitives are not measured.
      {"flat", false, [&](BindingContext* ctx) { CLine(ctx, 2, flat); }},
      // The layer keeps no view for a driver that has them.
      {"no view", true, [&](BindingContext* ctx) { C_Line3D(ctx, 2, line); }},
  };
  for (const auto& c : cases) {
    Measured l([&](RecordingDriver& d) {
      flat_driver(d);
      if (c.views_native) d.capabilities[kCapViews] = 0xFFFFFFFFu;
    });
    l.picture(c.body, head);
    l.close();
    const auto all = l.extents();
    ASSERT_EQ(all.size(), 1u) << c.name;
    expect_extent(all[0], {0, 0, 500, 400}, c.name);
  }
}

// A unit square in z = 0 as segment `id` (scaled by `side`), outside any picture's box.
void square_segment(BindingContext* ctx, std::int32_t id, double side = 1) {
  const CgiPoint corners[2] = {at(0, 0), at(1, 1)};
  CBeginSeg(ctx, id, corners, "square");
  const CgiPoint3 ring[5] = {p3(0, 0, 0), p3(side, 0, 0), p3(side, side, 0), p3(0, side, 0),
                             p3(0, 0, 0)};
  C_Line3D(ctx, 5, ring);
  CEndSeg(ctx);
}

// A copy turned by `degrees` about z and moved by (tx, ty).
void copy_turned(BindingContext* ctx, std::int32_t id, double degrees, double tx = 0,
                 double ty = 0) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double m[16] = {c, -s, 0, tx, s, c, 0, ty, 0, 0, 1, 0, 0, 0, 0, 1};
  CgiValue values[16];
  for (int i = 0; i < 16; ++i) values[i] = cgi_f64(m[i]);
  C_CopySeg3D(ctx, static_cast<std::uint32_t>(id), values);
}

TEST(ExtentPass, SegmentCopiesAddTheirBoxesTurnedWhole) {
  const double h = std::sqrt(0.5);
  const struct {
    const char* name;
    std::function<void(BindingContext*)> body;
    Extent wanted;
  } cases[] = {
      // All eight corners of the box turn: the square stands on a corner, √2 wide.
      {"measured first",
       [](BindingContext* ctx) {
         square_segment(ctx, 5);
         copy_turned(ctx, 5, 45);
       },
       grown(-h, 0, h, 2 * h)},
      // A copy of a segment measured later is resolved at the end of the picture, also through
      // a segment that copies it.
      {"measured later",
       [](BindingContext* ctx) {
         copy_turned(ctx, 6, 0, 10, 0);
         const CgiPoint corners[2] = {at(0, 0), at(1, 1)};
         CBeginSeg(ctx, 6, corners, "copies");
         copy_turned(ctx, 5, 90);
         CEndSeg(ctx);
         square_segment(ctx, 5);
       },
       grown(9, 0, 10, 1)},
      // A segment defined again is copied as it is now.
      {"redefined",
       [](BindingContext* ctx) {
         square_segment(ctx, 5);
         square_segment(ctx, 5, 2);
         copy_turned(ctx, 5, 0);
       },
       grown(0, 0, 2, 2)},
  };
  for (const auto& c : cases) {
    Measured l;
    l.picture(c.body);
    l.close();
    expect_extent(l.body_extent(), c.wanted, c.name);
  }
}

TEST(ExtentPass, ACopyOfASegmentNeverMeasuredRaises300AndKeepsTheBox) {
  Measured l;
  const CgiPoint own[2] = {at(0, 0), at(500, 400)};
  l.picture([](BindingContext* ctx) { copy_turned(ctx, 9, 0); },
            [&own](BindingContext* ctx) { CSetVDCExtent(ctx, own); });
  std::int32_t count = 0;
  std::uint32_t first = 0;
  CPopErrorStack(l.ctx, 1, &count, &first);
  EXPECT_EQ(first & 0xFFFF, kLayerError);
  l.close();
  expect_extent(l.body_extent(), {0, 0, 500, 400});
}

TEST(ExtentPass, PointsAreWidenedByTheLineWidthAndCopiedAlongTheExtrusion) {
  const struct {
    const char* name;
    std::function<void(BindingContext*)> body;
    Extent wanted;
  } cases[] = {
      {"width",
       [](BindingContext* ctx) {
         CSetLineWidth(ctx, cgi_f64(2));
         const CgiPoint3 line[2] = {p3(0, 0, 0), p3(10, 0, 0)};
         C_Line3D(ctx, 2, line);
       },
       grown(-1, -1, 11, 1)},
      {"extrusion",
       [](BindingContext* ctx) {
         const CgiValue along[3] = {cgi_f64(5), cgi_f64(0), cgi_f64(0)};
         C_SetExtrusion(ctx, along, 1);
         const CgiPoint3 line[2] = {p3(0, 0, 0), p3(1, 1, 0)};
         C_Line3D(ctx, 2, line);
       },
       grown(0, 0, 6, 1)},
      // Markers by the squares of their size about them.
      {"markers",
       [](BindingContext* ctx) {
         CSetMarkerSize(ctx, cgi_f64(4));
         const CgiPoint3 marks[2] = {p3(0, 0, 3), p3(10, 10, 3)};
         C_Marker3D(ctx, 2, marks);
       },
       grown(-2, -2, 12, 12)},
  };
  for (const auto& c : cases) {
    Measured l;
    l.picture(c.body);
    l.close();
    expect_extent(l.body_extent(), c.wanted, c.name);
  }
}

// A 3-D picture without VDC EXTENT gives the binding nothing to scale a marker size by; the
// layer scales it once, by the extent that the pass measured (before, the marker had size 0).
TEST(ExtentPass, AScaledMarkerSizeIsScaledByTheMeasuredExtent) {
  Measured l([](RecordingDriver& d) {
    flat_driver(d);
    d.capabilities[3] = 0;  // no POLYMARKER: the layer draws the marker
  });
  l.picture(
      [](BindingContext* ctx) {
        CSetMarkerType(ctx, 2);
        CSetMarkerSize(ctx, cgi_f64(10));  // per cent of the extent's larger side
        const CgiPoint3 line[2] = {p3(0, 0, 0), p3(400, 200, 0)};
        C_Line3D(ctx, 2, line);
        const CgiPoint3 mark = p3(50, 50, 0);
        C_Marker3D(ctx, 1, &mark);
      },
      [](BindingContext* ctx) { CSetMarkerSizeSpecMode(ctx, 1); });
  l.close();
  const Extent e = l.body_extent();
  const double side = std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]));
  ASSERT_GT(side, 400);
  // The plus: an upright and a level stroke through (50, 50), each as long as the size.
  std::vector<double> upright;
  for (const auto& line : l.of(el::kPolyline)) {
    const auto p = points_of(line);
    if (p.size() == 2 && p[0].x == 50 && p[1].x == 50) upright = {p[0].y, p[1].y};
  }
  ASSERT_EQ(upright.size(), 2u);
  EXPECT_NEAR(std::fabs(upright[0] - upright[1]), side / 10, 1e-6);
  EXPECT_NEAR((upright[0] + upright[1]) / 2, 50, 1e-6);
}

TEST(ExtentPass, TextIsMeasuredWholeAndSentOnce) {
  const auto width_of = [](bool appended) {
    Measured l;
    l.picture([appended](BindingContext* ctx) {
      CSetCharHt(ctx, cgi_f64(10));
      const CgiPoint origin = at(0, 0);
      CText(ctx, &origin, appended ? 0 : 1, "Hello");
      if (appended) C_AppendText(ctx, 1, " world", 6);
    });
    l.close();
    EXPECT_EQ(l.of(el::kText).size(), 1u);
    EXPECT_EQ(l.of(el::kAppendText).size(), appended ? 1u : 0u);
    const Extent e = l.body_extent();
    // Five letters of height 10 are wider than 10, and stand at the text's position.
    EXPECT_LT(e[0], 0);
    EXPECT_GT(e[2], 10);
    EXPECT_GE(e[3] - e[1], 10);
    return e[2] - e[0];
  };
  EXPECT_GT(width_of(true), width_of(false) * 1.5);
}

// Block text is laid out in the pass too: its lines grow the box where they would go, and the
// replay draws them.
TEST(ExtentPass, BlockTextIsMeasuredWhereItsLinesGo) {
  Measured l([](RecordingDriver& d) {
    flat_driver(d);
    d.capabilities[5] = 0;  // no block text: the layer lays it out
  });
  l.picture([](BindingContext* ctx) {
    CSetCharHt(ctx, cgi_f64(10));
    C_BeginBlockTextRegion(ctx, 0);
    const CgiPoint corners[2] = {at(100, 300), at(400, 100)};
    QUEN_CRect(ctx, corners);
    const CgiValue margins[4] = {cgi_f64(0), cgi_f64(0), cgi_f64(0), cgi_f64(0)};
    C_SetBlockTextRegionMargins(ctx, margins);
    C_EndBlockTextRegion(ctx);
    const std::string text = "Hello world";
    C__BlockText(ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  });
  l.close();
  EXPECT_EQ(l.of(el::kText).size(), 1u);
  // One line at the region's top left, narrower than the region, not above its top.
  const Extent e = l.body_extent();
  EXPECT_GT(e[0], 95);
  EXPECT_LT(e[0], 105);
  EXPECT_GT(e[2] - e[0], 20);
  EXPECT_LT(e[2], 400);
  EXPECT_LE(e[3], 305);
  EXPECT_GT(e[1], 250);
}

TEST(ExtentPass, TextIsMeasuredWhereTheTransformationsPutIt) {
  const auto extent_under = [](int kind) {
    Measured l;
    l.picture([kind](BindingContext* ctx) {
      const CgiValue two[3] = {cgi_f64(2), cgi_f64(2), cgi_f64(2)};
      const CgiValue offsets[3] = {cgi_f64(1000), cgi_f64(500), cgi_f64(0)};
      if (kind == 1) C_SetTranScale2D(ctx, two, 0);
      if (kind == 2) C_SetTranScale3D(ctx, two, 0);
      if (kind == 3) C_SetTranTranslation3D(ctx, offsets, 0);
      CSetCharHt(ctx, cgi_f64(10));
      const CgiPoint origin = at(0, 0);
      CText(ctx, &origin, 1, "Hello");
    });
    l.close();
    return l.body_extent();
  };
  const Extent plain = extent_under(0), flat = extent_under(1), solid = extent_under(2);
  const Extent moved = extent_under(3);
  // Twice the size under a scale by 2, whether 2-D or 3-D.
  expect_extent(solid, flat, "scales");
  EXPECT_NEAR((flat[2] - flat[0]) / (plain[2] - plain[0]), 2, 0.1);
  EXPECT_NEAR((flat[3] - flat[1]) / (plain[3] - plain[1]), 2, 0.1);
  expect_extent(moved, {plain[0] + 1000, plain[1] + 500, plain[2] + 1000, plain[3] + 500}, "moved");
}

TEST(ExtentPass, AFinalTextEndsABlockTextRegionForThePass) {
  Measured l;
  l.picture([](BindingContext* ctx) {
    C_BeginBlockTextRegion(ctx, 0);
    const CgiPoint region[2] = {at(0, 0), at(500, 500)};
    QUEN_CRect(ctx, region);
    C_EndBlockTextRegion(ctx);
    const CgiPoint origin = at(0, 0);
    CText(ctx, &origin, 1, "Hi");
    const CgiPoint3 line[2] = {p3(0, 0, 0), p3(100, 50, 10)};
    C_Line3D(ctx, 2, line);
  });
  l.close();
  // Measured, drawn once, and only in the picture.
  EXPECT_EQ(l.of(el::kPolyline).size(), 1u);
  EXPECT_GT(l.position(el::kPolyline), l.position(el::kBeginPictureBody));
  // The box holds the line and the text, laid out as the block's one line at the region's top.
  expect_extent(l.body_extent(), grown(0, 0, 100, 500));
}

TEST(ExtentPass, ASegmentCopyReachesADriverWithSegmentsOnceInItsPicture) {
  Measured l([](RecordingDriver&) {});
  l.picture([](BindingContext* ctx) {
    square_segment(ctx, 5);
    copy_turned(ctx, 5, 45);
  });
  l.close();
  EXPECT_EQ(l.of(el::kCopySegment3D).size(), 1u);
  EXPECT_GT(l.position(el::kCopySegment3D), l.position(el::kBeginPictureBody));
}

TEST(ExtentPass, EachPictureCoversWhatWasMeasuredBeforeIt) {
  Measured l;
  const CgiPoint3 first[2] = {p3(0, 0, 0), p3(10, 10, 0)};
  const CgiPoint3 second[2] = {p3(100, 100, 0), p3(110, 120, 0)};
  l.picture([&](BindingContext* ctx) { C_Line3D(ctx, 2, first); });
  l.picture([&](BindingContext* ctx) { C_Line3D(ctx, 2, second); });
  l.close();
  const auto all = l.extents();
  ASSERT_EQ(all.size(), 2u);
  expect_extent(all[0], grown(0, 0, 10, 10), "first");
  expect_extent(all[1], grown(0, 0, 110, 120), "second");
}

// A picture without 3-D points keeps its own extent in the pass, so the pass writes the file
// the direct road writes: its text, in the character sets the client set in mid-picture and in
// the defaults each picture starts from, its second picture's text in its own height.
TEST(ExtentPass, A2DMetafileComesOutAsWithoutThePass) {
  const auto file_of = [](bool pass) {
    LayerImport import(kEmf);
    BindingContext* ctx = import.ctx;
    C_OpenDevice(ctx, "m");
    if (pass) C_InitBuffering(ctx, 1);
    CSetVDCType(ctx, 1);
    for (int picture = 0; picture < 2; ++picture) {
      C_BeginPic(ctx, "p");
      const CgiPoint extent[2] = {at(0, 0), at(1000, 1000)};
      CSetVDCExtent(ctx, extent);
      C_BeginPicBody(ctx);
      const CgiPoint first = at(100, 100), second = at(100, 300);
      // Two characters in the picture's default set, one in the set taken after them.
      CText(ctx, &first, 1, "\x82\xA0");
      if (picture == 0) {
        C_SetCharacterSet(ctx, text::kCharsetShiftJis, 1);
        CText(ctx, &second, 1, "\x82\xA0");
        CSetCharHt(ctx, cgi_f64(60));
      }
      C_EndPic(ctx);
    }
    C_CloseDevice(ctx);
    return import.result();
  };
  const Bytes direct = file_of(false);
  EXPECT_FALSE(direct.empty());
  EXPECT_EQ(file_of(true), direct);
}

TEST(ExtentPass, OnlyTheFirstInitBufferingOfOneStartsThePass) {
  LayerOnRecorder l(flat_driver);
  const CgiPoint3 line[2] = {p3(0, 0, 0), p3(10, 10, 0)};
  // Whether the line reaches the driver at once, in a metafile after INIT BUFFERING `value`.
  const auto drawn_at_once = [&](std::uint16_t value) {
    l.forget();
    C_OpenDevice(l.ctx, "metafile");
    C_InitBuffering(l.ctx, value);
    CSetVDCType(l.ctx, 1);
    C_Init3D(l.ctx);
    C_BeginPic(l.ctx, "picture");
    C_BeginPicBody(l.ctx);
    C_Line3D(l.ctx, 2, line);
    const bool at_once = l.sent(el::kPolyline);
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    EXPECT_TRUE(l.sent(el::kPolyline)) << value;
    return at_once;
  };
  EXPECT_TRUE(drawn_at_once(0));
  EXPECT_FALSE(drawn_at_once(1));
  EXPECT_TRUE(drawn_at_once(1));  // the pass ran once for this layer
}

}  // namespace
}  // namespace metaink::test
