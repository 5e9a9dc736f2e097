// Protection regions through the exported functions, judged by replaying the clipping of the
// written file: after each switch, a polygon over the whole page must be visible exactly where
// an even-odd test of the active regions says, in both formats, away from the outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "driver/import.h"
#include "driver/state.h"
#include "support/clip_replay.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::ClipReplay;
using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::Pair;
using Rings = std::vector<std::vector<Pair>>;

constexpr std::uint32_t kWmfPolygon = 0x0324, kEmfPolygon16 = 86;
constexpr std::uint32_t kWmfPolyPolygon = 0x0538, kEmfPolyPolygon16 = 91;
constexpr int kExtentX = 6000, kExtentY = 4000;
constexpr std::int32_t kRing = 1, kBar = 2;
constexpr int kOff = 1, kClip = 2, kShield = 3, kOffPainted = 2048, kClipPainted = 2050;
// Points this close to an outline (device units) may fall either way.
constexpr double kTolerance = 3;

// A ring of two circles wound the same way, so that only the even-odd rule leaves its hole.
std::vector<CgiFlaggedPoint> ring() {
  std::vector<CgiFlaggedPoint> points;
  for (double radius : {1500.0, 700.0}) {
    constexpr int kSides = 48;
    for (int i = 0; i < kSides; ++i) {
      const double a = 2 * std::numbers::pi * i / kSides;
      const CgiPoint p = point(static_cast<int>(std::lround(3000 + radius * std::cos(a))),
                               static_cast<int>(std::lround(2000 + radius * std::sin(a))));
      points.push_back({p.x, p.y, static_cast<std::uint16_t>(i == kSides - 1 ? 3 : 1), {}});
    }
  }
  return points;
}

const CgiPoint kBarCorners[4] = {point(500, 1600), point(5500, 1600), point(5500, 2400),
                                 point(500, 2400)};
const CgiPoint kPage[4] = {point(0, 0), point(kExtentX, 0), point(kExtentX, kExtentY),
                           point(0, kExtentY)};

struct Step {
  std::int32_t region;
  int indicator;
};

// A picture of the page in direct colour with solid fills, up to its body.
void begin(Import& im, int width = kExtentX, int height = kExtentY) {
  open_picture_body(im.ctx, "regions", width, height);
  CSetFillIntStyle(im.ctx, 1);
}

// The ring and the bar drawn once for reference, recorded as regions 1 and 2, then each step
// followed by a polygon over the page.
Bytes draw(int kind, const std::vector<Step>& steps) {
  Import im(kind);
  begin(im);
  const std::vector<CgiFlaggedPoint> r = ring();
  CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
  CPolygon(im.ctx, 4, kBarCorners);
  CBegProtRegion(im.ctx, kRing);
  CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
  CEndProtRegion(im.ctx);
  CBegProtRegion(im.ctx, kBar);
  CPolygon(im.ctx, 4, kBarCorners);
  CEndProtRegion(im.ctx);
  for (const Step& s : steps) {
    EXPECT_EQ(CSetProtRegionInd(im.ctx, s.region, s.indicator), 0);
    CPolygon(im.ctx, 4, kPage);
  }
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.result();
}

// Whether the page is visible at (x, y) with these regions active.
bool wanted(const std::map<std::int32_t, int>& active, const std::map<std::int32_t, Rings>& shapes,
            double x, double y) {
  bool in = true;
  for (const auto& [region, indicator] : active) {
    if (indicator == kOff || indicator == kOffPainted) continue;
    const bool inside = metaink::testing::inside_even_odd(shapes.at(region), x, y);
    in = in && (indicator == kClip || indicator == kClipPainted ? inside : !inside);
  }
  return in;
}

// The points of a grid over the page, away from the outlines, where the clip and `wanted`
// disagree.
int disagreements(const metaink::testing::ClipState& clip, const std::vector<Pair>& page,
                  const std::vector<const Rings*>& outlines,
                  const std::function<bool(double, double)>& wanted) {
  int wrong = 0;
  for (int i = 0; i < 60; ++i) {
    for (int j = 0; j < 40; ++j) {
      const double x = page[0].first + (page[2].first - page[0].first) * (i + 0.5) / 60;
      const double y = page[0].second + (page[2].second - page[0].second) * (j + 0.5) / 40;
      if (std::any_of(outlines.begin(), outlines.end(), [&](const Rings* r) {
            return metaink::testing::distance_to_edges(*r, x, y) < kTolerance;
          }))
        continue;
      if (visible(clip, x, y) != wanted(x, y)) ++wrong;
    }
  }
  return wrong;
}

// Players read the far edges of a clip rectangle two ways: GDI leaves its right column and bottom
// row out, others hold them as the last ones inside and so leave out one column and row fewer.
// Clipping written as rows of rectangles must hold under both readings, or seams open between
// the rows. This is the second reading of `s`.
metaink::testing::ClipState with_far_edges_inside(metaink::testing::ClipState s) {
  for (metaink::testing::ClipOperation& op : s.operations) {
    if (op.kind == metaink::testing::ClipOperation::kPath) continue;
    op.box.right -= 1;
    op.box.bottom -= 1;
  }
  return s;
}

// Replays the file and checks each page polygon against the steps before it, under both
// readings of the clip rectangles.
void check(int kind, const std::vector<Step>& steps, const std::string& what) {
  const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
  const Metafile file = metaink::testing::must_read(draw(kind, steps));
  const std::uint32_t polygon = format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
  const auto sets = file.all(format == Format::kEmf ? kEmfPolyPolygon16 : kWmfPolyPolygon);
  const auto polygons = file.all(polygon);
  ASSERT_FALSE(sets.empty());
  ASSERT_GE(polygons.size(), steps.size() + 1) << what;
  // The page polygons start where the last one does; painted regions add others.
  const Pair page_start = points_of(*polygons.back(), format)[0];
  const std::map<std::int32_t, Rings> shapes = {{kRing, polygons_of(*sets[0], format)},
                                                {kBar, {points_of(*polygons[0], format)}}};
  std::map<std::int32_t, int> active;
  ClipReplay replay;
  std::size_t step = 0;
  for (const MetaRecord& record : file.records) {
    if (record.type == polygon && points_of(record, format)[0] == page_start) {
      active[steps[step].region] = steps[step].indicator;
      for (const auto& clip : {replay.current, with_far_edges_inside(replay.current)}) {
        const int wrong =
            disagreements(clip, points_of(record, format), {&shapes.at(kRing), &shapes.at(kBar)},
                          [&](double x, double y) { return wanted(active, shapes, x, y); });
        EXPECT_EQ(wrong, 0) << what << " after step " << step;
      }
      ++step;
    }
    clip_step(replay, record, format);
  }
  EXPECT_EQ(step, steps.size()) << what;
  // Nothing is clipped once every region is off.
  EXPECT_TRUE(replay.saved.empty()) << what;
}

TEST(ProtectionRegions, ClipAndShieldAgreeWithAnEvenOddTestInEveryOrder) {
  const std::vector<std::vector<Step>> sequences = {
      {{kRing, kClip}, {kRing, kOff}},
      {{kRing, kShield}, {kRing, kOff}},
      {{kRing, kClip}, {kBar, kShield}, {kRing, kOff}, {kBar, kOff}},
      {{kBar, kShield}, {kRing, kClip}, {kBar, kOff}, {kRing, kOff}},
      {{kBar, kClip},
       {kRing, kShield},
       {kRing, kClip},
       {kBar, kShield},
       {kBar, kOff},
       {kRing, kOff}},
      {{kRing, kClipPainted}, {kBar, kOffPainted}, {kRing, kOff}},
  };
  for (int kind : {kPlaceableWmf, kEmf}) {
    for (std::size_t i = 0; i < sequences.size(); ++i)
      check(kind, sequences[i], std::to_string(kind) + " sequence " + std::to_string(i));
  }
}

TEST(ProtectionRegions, ClipsIntersectAndShieldsSubtract) {
  constexpr std::uint32_t kSelectClipPath = 67;
  const auto modes = [](const std::vector<Step>& steps) {
    std::vector<std::int32_t> found;
    const Metafile file = metaink::testing::must_read(draw(kEmf, steps));
    for (const auto* r : file.all(kSelectClipPath)) found.push_back(r->i32(0));
    return found;
  };
  // The ring was begun first: switching it on re-applies the bar after it.
  EXPECT_EQ(modes({{kBar, kClip}, {kRing, kClip}}), (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(modes({{kRing, kShield}, {kBar, kClip}}), (std::vector<std::int32_t>{4, 1}));
}

TEST(ProtectionRegions, ATurnedImageInsideAClipIsClippedByBothAndLeavesTheRegionInForce) {
  constexpr std::uint32_t kWmfStretchDib = 0x0F43, kEmfStretchDiBits = 81;
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    Import im(kind);
    begin(im);
    const std::vector<CgiFlaggedPoint> r = ring();
    CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
    CPolygon(im.ctx, 4, kPage);
    CBegProtRegion(im.ctx, kRing);
    CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
    CEndProtRegion(im.ctx);
    CSetProtRegionInd(im.ctx, kRing, kClip);
    // A slightly turned parallelogram over the whole ring.
    const CgiPoint corners[3] = {point(1000, 3800), point(5000, 200), point(5000, 3600)};
    const std::int32_t dims[2] = {2, 2};
    const std::uint8_t cells[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0};
    CCellArray(im.ctx, corners, dims, 24, 0, cells);
    CPolygon(im.ctx, 4, kPage);
    CSetProtRegionInd(im.ctx, kRing, kOff);
    CPolygon(im.ctx, 4, kPage);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Metafile file = metaink::testing::must_read(im.result());
    const std::uint32_t polygon = format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
    // The first polygon set is the reference ring; in EMF the clip paths hold it again.
    const Rings rings = polygons_of(
        *file.all(format == Format::kEmf ? kEmfPolyPolygon16 : kWmfPolyPolygon)[0], format);
    const std::vector<Pair> page = points_of(*file.all(polygon)[0], format);
    const auto in_ring = [&](double x, double y) {
      return metaink::testing::inside_even_odd(rings, x, y);
    };
    ClipReplay replay;
    std::vector<int> wrong;
    int polygons = 0;
    for (const MetaRecord& record : file.records) {
      const bool image =
          record.type == (format == Format::kEmf ? kEmfStretchDiBits : kWmfStretchDib);
      if (image || (record.type == polygon && polygons++ > 0)) {
        const bool clipped = image || polygons == 2;
        wrong.push_back(disagreements(replay.current, page, {&rings}, [&](double x, double y) {
          return !clipped || in_ring(x, y);
        }));
      }
      clip_step(replay, record, format);
    }
    // The image, the page inside the ring, the page after it.
    EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0})) << kind;
    EXPECT_TRUE(replay.saved.empty()) << kind;
  }
}

// A circle and a figure of Bezier curves, which outside a recording may be single records,
// reach the region as their outlines: the page shows inside them and nowhere else.
TEST(ProtectionRegions, CirclesAndCurvedFiguresDrawnWhileRecordingMakeTheRegion) {
  constexpr std::uint32_t kWmfEllipse = 0x0418, kEmfEllipse = 42, kEmfPolyBezier16 = 85;
  const CgiPoint centre = point(1500, 2000);
  const CgiPoint leaf[7] = {point(3500, 1000), point(3500, 3000), point(5500, 3000),
                            point(5500, 1000), point(5000, 1200), point(4000, 1200),
                            point(3500, 1000)};
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    Import im(kind);
    begin(im);
    CBegProtRegion(im.ctx, kRing);
    CCirc(im.ctx, &centre, cgi_i16(1000));
    CBeginFigure(im.ctx);
    C_PolyBezier(im.ctx, 7, leaf, 3);
    CEndFigure(im.ctx);
    CEndProtRegion(im.ctx);
    CSetProtRegionInd(im.ctx, kRing, kClip);
    CPolygon(im.ctx, 4, kPage);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Metafile file = metaink::testing::must_read(im.result());
    for (std::uint32_t t : {kWmfEllipse, kEmfEllipse, kEmfPolyBezier16})
      EXPECT_EQ(file.count(t), 0u) << kind;
    const std::uint32_t polygon = format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
    ClipReplay replay;
    bool checked = false;
    for (const MetaRecord& record : file.records) {
      if (record.type == polygon) {
        // The page's corners map VDC to device units.
        const std::vector<Pair> page = points_of(record, format);
        const auto seen = [&](double x, double y) {
          return visible(replay.current,
                         page[0].first + (page[2].first - page[0].first) * x / kExtentX,
                         page[0].second + (page[2].second - page[0].second) * y / kExtentY);
        };
        EXPECT_TRUE(seen(1500, 2000)) << kind;  // the circle's centre
        EXPECT_TRUE(seen(1500, 2900)) << kind;
        EXPECT_TRUE(seen(4500, 2000)) << kind;  // inside the leaf
        EXPECT_FALSE(seen(4500, 900)) << kind;  // below it
        EXPECT_FALSE(seen(2750, 2000)) << kind;
        EXPECT_FALSE(seen(300, 300)) << kind;
        checked = true;
      }
      clip_step(replay, record, format);
    }
    EXPECT_TRUE(checked) << kind;
  }
}

// Indicator 2051 shields and, the first time only, paints the device window once its clipping
// is in place: the painted rectangle shows outside the ring and in its hole, not on the ring.
TEST(ProtectionRegions, AShieldThatPaintsTheWindowPaintsItOnceBehindItsClipping) {
  constexpr int kShieldPaintsWindow = 2051;
  constexpr std::uint32_t kWmfRectangle = 0x041B, kEmfRectangle = 43;
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    Import im(kind);
    begin(im);
    CPolygon(im.ctx, 4, kPage);
    const std::vector<CgiFlaggedPoint> r = ring();
    CBegProtRegion(im.ctx, kRing);
    CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
    CEndProtRegion(im.ctx);
    for (int indicator : {kShieldPaintsWindow, kOff, kShieldPaintsWindow, kOff})
      EXPECT_EQ(CSetProtRegionInd(im.ctx, kRing, indicator), 0);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Metafile file = metaink::testing::must_read(im.result());
    const std::uint32_t rectangle = format == Format::kEmf ? kEmfRectangle : kWmfRectangle;
    ASSERT_EQ(file.count(rectangle), 1u) << kind;
    const std::vector<Pair> page =
        points_of(*file.all(format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon)[0], format);
    ClipReplay replay;
    for (const MetaRecord& record : file.records) {
      if (record.type == rectangle) {
        // The rectangle covers the page: its corners in device units, in either order.
        const double x0 = format == Format::kEmf ? record.i32(0) : record.i16(6);
        const double y0 = format == Format::kEmf ? record.i32(4) : record.i16(4);
        const double x1 = format == Format::kEmf ? record.i32(8) : record.i16(2);
        const double y1 = format == Format::kEmf ? record.i32(12) : record.i16(0);
        for (const Pair& corner : page) {
          EXPECT_LE(std::min(x0, x1), corner.first + 1) << kind;
          EXPECT_GE(std::max(x0, x1), corner.first - 1) << kind;
          EXPECT_LE(std::min(y0, y1), corner.second + 1) << kind;
          EXPECT_GE(std::max(y0, y1), corner.second - 1) << kind;
        }
        const auto seen = [&](double x, double y) {
          return visible(replay.current,
                         page[0].first + (page[2].first - page[0].first) * x / kExtentX,
                         page[0].second + (page[2].second - page[0].second) * y / kExtentY);
        };
        EXPECT_TRUE(seen(3000, 2000)) << kind;   // the hole
        EXPECT_FALSE(seen(4100, 2000)) << kind;  // on the ring
        EXPECT_TRUE(seen(300, 300)) << kind;     // outside it
      }
      clip_step(replay, record, format);
    }
    EXPECT_TRUE(replay.saved.empty()) << kind;
  }
}

// A sawtooth of `teeth` triangles standing on the bottom of a 30000 x 30000 page (2 teeth + 1
// points) clips a polygon over the page in a standard WMF. Clipping it costs work in proportion
// to its points: thousands of teeth take well under the two seconds of a fuzz input, and where
// the teeth are wide enough to resolve, the page shows inside them and not between them under
// both readings of the clip rectangles.
// Ends the picture and returns its file, which must have taken under two seconds since `start`
// and be smaller than `most` bytes.
Bytes end_within_budget(Import& im, std::chrono::steady_clock::time_point start, std::size_t most,
                        int what) {
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0) << what;
  Bytes bytes = im.result();
  EXPECT_LT(bytes.size(), most) << what;
  return bytes;
}

TEST(ProtectionRegions, ASawtoothOfThousandsOfTeethClipsWithinTheWorkBudget) {
  constexpr int kSide = 30000;
  for (const int teeth : {100, 1000, 4000}) {
    Import im(kStandardWmf);
    begin(im, kSide, kSide);
    std::vector<CgiPoint> saw;
    for (int i = 0; i < teeth; ++i) {
      saw.push_back(point(i * kSide / teeth, 0));
      saw.push_back(point(i * kSide / teeth + kSide / (2 * teeth), kSide));
    }
    saw.push_back(point(kSide, 0));
    const CgiPoint page[4] = {point(0, 0), point(kSide, 0), point(kSide, kSide), point(0, kSide)};
    const auto start = std::chrono::steady_clock::now();
    CBegProtRegion(im.ctx, kRing);
    CPolygon(im.ctx, static_cast<int32_t>(saw.size()), saw.data());
    CEndProtRegion(im.ctx);
    EXPECT_EQ(CSetProtRegionInd(im.ctx, kRing, kClip), 0) << teeth;
    CPolygon(im.ctx, 4, page);
    const Metafile file =
        metaink::testing::must_read(end_within_budget(im, start, std::size_t{4} << 20, teeth));
    ClipReplay replay;
    int checked = 0;
    for (const MetaRecord& record : file.records) {
      if (record.type == kWmfPolygon && teeth == 100) {
        const std::vector<Pair> corners = points_of(record, Format::kWmf);
        for (const auto& clip : {replay.current, with_far_edges_inside(replay.current)}) {
          const auto seen = [&](double x, double y) {
            return visible(clip,
                           corners[0].first + (corners[2].first - corners[0].first) * x / kSide,
                           corners[0].second + (corners[2].second - corners[0].second) * y / kSide);
          };
          for (int i = 1; i < teeth; ++i) {
            const double tooth = i * kSide / teeth;
            EXPECT_TRUE(seen(tooth + kSide / (2.0 * teeth), kSide / 2.0)) << i;
            EXPECT_FALSE(seen(tooth, kSide / 2.0)) << i;
          }
        }
        ++checked;
      }
      clip_step(replay, record, Format::kWmf);
    }
    EXPECT_EQ(checked, teeth == 100 ? 1 : 0);
  }
}

// Switching an early region on and off re-applies every active region after it. Many large
// regions switched many times would write their outlines again each time: the writing is held
// to a budget per picture, past which later regions hide no more than they would in full, so
// that what lies inside all of them stays visible.
TEST(ProtectionRegions, ManySwitchesOfAnEarlyRegionStayWithinTheWorkBudget) {
  constexpr int kRegions = 100, kSides = 100, kSwitches = 400;
  for (int kind : {kStandardWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    Import im(kind);
    begin(im);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= kRegions; ++k) {
      std::vector<CgiPoint> circle;
      const double radius = 800 + 8 * k;
      for (int i = 0; i < kSides; ++i) {
        const double a = 2 * std::numbers::pi * i / kSides;
        circle.push_back(point(static_cast<int>(std::lround(3000 + radius * std::cos(a))),
                               static_cast<int>(std::lround(2000 + radius * std::sin(a)))));
      }
      CBegProtRegion(im.ctx, k);
      CPolygon(im.ctx, kSides, circle.data());
      CEndProtRegion(im.ctx);
    }
    for (int k = 1; k <= kRegions; ++k) EXPECT_EQ(CSetProtRegionInd(im.ctx, k, kClip), 0);
    for (int i = 0; i < kSwitches; ++i) {
      EXPECT_EQ(CSetProtRegionInd(im.ctx, 1, kOff), 0);
      EXPECT_EQ(CSetProtRegionInd(im.ctx, 1, kClip), 0);
    }
    CPolygon(im.ctx, 4, kPage);
    const Bytes bytes = end_within_budget(im, start, std::size_t{24} << 20, kind);
    int pages = 0;
    ClipReplay replay;
    for (const MetaRecord& record : metaink::testing::must_read(bytes).records) {
      if (record.type == (format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon)) {
        const std::vector<Pair> page = points_of(record, format);
        const auto at = [&](double x, double y) {
          return std::pair(page[0].first + (page[2].first - page[0].first) * x / kExtentX,
                           page[0].second + (page[2].second - page[0].second) * y / kExtentY);
        };
        for (const auto& clip : {replay.current, with_far_edges_inside(replay.current)}) {
          // Inside the smallest circle, which lies inside all of them.
          for (const auto& [x, y] : {at(3000, 2000), at(3500, 2300), at(2300, 1800)})
            EXPECT_TRUE(visible(clip, x, y)) << kind;
          // Outside the largest circle.
          const auto [x, y] = at(200, 200);
          EXPECT_FALSE(visible(clip, x, y)) << kind;
        }
        ++pages;
      }
      clip_step(replay, record, format);
    }
    EXPECT_EQ(pages, 1) << kind;
  }
}

TEST(ProtectionRegions, ReplacedEmptyAndEndedRegions) {
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    Import im(kind);
    begin(im);
    const std::vector<CgiFlaggedPoint> r = ring();
    CBegProtRegion(im.ctx, kRing);
    CPolygonSet(im.ctx, static_cast<int32_t>(r.size()), r.data());
    // Text recorded into a region is dropped, and recording goes on after it.
    const CgiPoint at = point(100, 100);
    CText(im.ctx, &at, 1, "dropped");
    CEndProtRegion(im.ctx);
    CSetProtRegionInd(im.ctx, kRing, kClip);
    // Replacing an active region removes its clipping; the new one is empty.
    CBegProtRegion(im.ctx, kRing);
    CEndProtRegion(im.ctx);
    CPolygon(im.ctx, 4, kPage);
    CSetProtRegionInd(im.ctx, kRing, kClip);
    CPolygon(im.ctx, 4, kPage);
    CSetProtRegionInd(im.ctx, kRing, kShield);
    CPolygon(im.ctx, 4, kPage);
    C_EndPic(im.ctx);
    EXPECT_EQ(driver::open_driver()->state.regions.by_id.at(kRing)->indicator, 1u) << kind;
    C_CloseDevice(im.ctx);
    const Metafile file = metaink::testing::must_read(im.result());
    for (std::uint32_t text : {83u, 84u, 0x0A32u, 0x0521u}) EXPECT_EQ(file.count(text), 0u) << kind;
    ClipReplay replay;
    std::vector<bool> seen;
    const std::uint32_t polygon = format == Format::kEmf ? kEmfPolygon16 : kWmfPolygon;
    for (const MetaRecord& record : file.records) {
      if (record.type == polygon) {
        const std::vector<Pair> page = points_of(record, format);
        seen.push_back(visible(replay.current, (page[0].first + page[2].first) / 2.0,
                               (page[0].second + page[2].second) / 2.0));
      }
      clip_step(replay, record, format);
    }
    // Visible with no region, hidden by an empty clip, visible beside an empty shield.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true})) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
