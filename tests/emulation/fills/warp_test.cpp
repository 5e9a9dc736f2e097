// Warps: points moved from a patch's rectangle onto its grid of Bezier patches, judged against
// de Casteljau's construction of the same surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "emulation/fills/fills.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "fill_support.h"

namespace metaink::test {
namespace {

namespace em = metaink::emulation;
namespace el = metaink::element;

using Grid = std::vector<std::vector<Point>>;
using Rows = std::vector<std::vector<std::uint8_t>>;

// Each row of the grid as a recorded GDP element record.
Rows records(const Grid& grid) {
  Rows out;
  for (const auto& row : grid) {
    std::vector<std::uint8_t> r(24 + 8 + 24 * row.size(), 0);
    const auto count = static_cast<std::uint32_t>(row.size());
    std::memcpy(r.data() + 28, &count, 4);
    for (std::size_t i = 0; i < row.size(); ++i) {
      std::memcpy(r.data() + 32 + 24 * i, &row[i].x, 8);
      std::memcpy(r.data() + 40 + 24 * i, &row[i].y, 8);
    }
    out.push_back(r);
  }
  return out;
}

// The regular grid of rows x k points over (0, 0)-(100, 100), rows from the lower edge up.
Grid regular(int rows, int k) {
  Grid g(rows);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < k; ++i) g[j].push_back({100.0 * i / (k - 1), 100.0 * j / (rows - 1), 0});
  return g;
}

em::WarpPatch patch(const Rows& rows, std::int32_t m, std::int32_t n, std::uint16_t kind = 1) {
  em::WarpPatch p;
  p.corners[0] = {0, 0, 0};
  p.corners[1] = {100, 100, 0};
  p.m = m;
  p.n = n;
  p.kind = kind;
  p.rows = &rows;
  return p;
}

// de Casteljau's point of a Bezier curve.
Point casteljau(std::vector<Point> c, double t) {
  for (std::size_t r = c.size() - 1; r > 0; --r)
    for (std::size_t i = 0; i < r; ++i)
      c[i] = {c[i].x + t * (c[i + 1].x - c[i].x), c[i].y + t * (c[i + 1].y - c[i].y), 0};
  return c[0];
}
Point surface(const Grid& g, double u, double v) {
  std::vector<Point> column;
  for (const auto& row : g) column.push_back(casteljau(row, u));
  return casteljau(column, v);
}

Point warped(em::EmulationState& emu, const em::WarpPatch& w, double x, double y) {
  Point p{x, y, 7};
  em::geo_warp_patch(emu, w, 1, &p);
  EXPECT_EQ(p.flag, 7);
  return p;
}

// Keeps the grid as the layer keeps a patch definition, with its id on the warp stack.
void push_warp(em::EmulationState& emu, std::uint32_t id, const Grid& grid) {
  em::DefinitionState& d = emu.replay.definitions;
  auto record = std::make_unique<em::PatchRecord>();
  record->id = id;
  record->corners[1] = {100, 100, 0};
  record->first = 2;
  record->second = 2;
  record->kind = 1;
  record->elements = records(grid);
  d.patch_of.try_emplace(id, record.get());
  d.patches.push_back(std::move(record));
  d.warp_ids.push_back(id);
  emu.core.warp_active = true;
}

TEST(Warps, ARegularGridLeavesPointsWhereTheyAre) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  for (const auto& [rows, k, m, n] : {std::tuple{3, 3, 2, 2}, std::tuple{5, 7, 2, 3}}) {
    const Rows r = records(regular(rows, k));
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {30.0, 70.0}, {100.0, 100.0}, {50.0, 12.5}}) {
      const Point p = warped(emu, patch(r, m, n), x, y);
      EXPECT_NEAR(p.x, x, 1e-9);
      EXPECT_NEAR(p.y, y, 1e-9);
    }
  }
}

TEST(Warps, ACurvedGridAgreesWithDeCasteljau) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  const Grid g = {{{0, 0, 0}, {40, 20, 0}, {60, -10, 0}, {100, 5, 0}},
                  {{-10, 30, 0}, {30, 45, 0}, {70, 25, 0}, {110, 35, 0}},
                  {{5, 70, 0}, {35, 60, 0}, {65, 80, 0}, {95, 65, 0}},
                  {{0, 100, 0}, {30, 120, 0}, {70, 90, 0}, {100, 100, 0}}};
  const Rows r = records(g);
  const em::WarpPatch w = patch(r, 3, 3);
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {0.25, 0.6}, {0.9, 0.1}}) {
    const Point p = warped(emu, w, 100 * u, 100 * v);
    const Point q = surface(g, u, v);
    EXPECT_NEAR(p.x, q.x, 1e-9);
    EXPECT_NEAR(p.y, q.y, 1e-9);
  }
  // Outside the rectangle a point is mapped as if on its nearest border.
  const Point outside = warped(emu, w, 150, -20);
  EXPECT_NEAR(outside.x, g[0][3].x, 1e-9);
  EXPECT_NEAR(outside.y, g[0][3].y, 1e-9);
}

TEST(Warps, TwoWarpsApplyTheLastPushedFirstAndMalformedPatchesChangeNothing) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  Grid half = regular(3, 3);
  for (auto& row : half)
    for (auto& p : row) p.x /= 2;  // squeezes x into 0..50
  Grid lifted = regular(3, 3);
  for (auto& row : lifted)
    for (auto& p : row) p.y = p.y / 2 + 50;  // squeezes y into 50..100
  push_warp(emu, 1, half);
  push_warp(emu, 2, lifted);
  Point p{80, 40, 0};
  em::geo_warp_points(emu, 1, &p);
  EXPECT_NEAR(p.x, 40, 1e-9);
  EXPECT_NEAR(p.y, 70, 1e-9);

  Grid short_row = regular(3, 3);
  short_row[2].pop_back();
  const Rows shorter = records(short_row), two_rows = records(regular(2, 3));
  const Rows curved = records(half);
  for (const em::WarpPatch& w :
       {patch(curved, 2, 2, 2), patch(curved, 4, 2), patch(shorter, 2, 2), patch(two_rows, 2, 2)}) {
    const Point q = warped(emu, w, 80, 40);
    EXPECT_EQ(q.x, 80);
    EXPECT_EQ(q.y, 40);
  }
}

TEST(Warps, ASquareDrawnUnderARegularWarpStaysInPlace) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  push_warp(emu, 1, regular(3, 3));
  CSetFillIntStyle(l.ctx, 1);
  l.forget();
  polygon(l.ctx, {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
  const auto drawn = l.of(el::kPolygon);
  ASSERT_EQ(drawn.size(), 1u);
  const auto points = points_of(drawn[0]);
  EXPECT_GT(points.size(), 4u);  // the edges were cut so that the warp could bend them
  for (const Point& p : points) {
    const bool on_edge = std::fabs(p.x - 20) < 1e-6 || std::fabs(p.x - 80) < 1e-6 ||
                         std::fabs(p.y - 20) < 1e-6 || std::fabs(p.y - 80) < 1e-6;
    EXPECT_TRUE(on_edge) << p.x << "," << p.y;
  }
}

// Under a warp every edge is cut by its length against the VDC extent; an outline of many edges,
// each far longer than the extent, is cut into a bounded number of pieces in all, not into the
// most pieces per edge times its edges.
TEST(Warps, ManyLongEdgesAreCutIntoABoundedNumberOfPieces) {
  FillLayer l(1, 1);
  em::EmulationState& emu = l.emu();
  push_warp(emu, 1, regular(3, 3));
  l.forget();
  constexpr int kEdges = 100;
  std::vector<CgiPoint> zigzag;
  for (int i = 0; i <= kEdges; ++i) zigzag.push_back(at(i % 2 == 0 ? 0 : 100, i));
  CLine(l.ctx, static_cast<std::int32_t>(zigzag.size()), zigzag.data());
  const auto drawn = l.of(el::kPolyline);
  ASSERT_EQ(drawn.size(), 1u);
  const std::size_t n = points_of(drawn[0]).size();
  EXPECT_GT(n, std::size_t{kEdges} * 100);  // still cut finely enough to bend
  EXPECT_LE(n, (std::size_t{1} << 18) + kEdges + 1);
}

TEST(Warps, APatchDefinedUnderATransformationWarpsInTheSameSpaceAsItsCorners) {
  constexpr std::size_t kCapPatches = 31, kCapTransforms = 63;
  FillLayer l(1000, 1000, [](RecordingDriver& d) {
    d.capabilities[kCapPatches] = 0;
    d.capabilities[kCapTransforms] = 0;
  });
  const CgiValue twice[2] = {cgi_f64(2), cgi_f64(2)};
  C_SetTranScale2D(l.ctx, twice, 1);
  // The regular grid of (0, 0)-(50, 50), which the scale makes that of (0, 0)-(100, 100).
  const CgiPoint corners[2] = {at(0, 0), at(50, 50)};
  C_BeginPatchDef(l.ctx, 4, corners, 2, 2, 1);
  for (const double y : {0.0, 25.0, 50.0}) {
    const CgiPoint row[3] = {at(0, y), at(25, y), at(50, y)};
    CGDP(l.ctx, -3, 3, row, 0, nullptr);
  }
  C_EndPatchDef(l.ctx);
  C_PushTranWarp(l.ctx, 4);
  CSetFillIntStyle(l.ctx, 1);
  l.forget();
  polygon(l.ctx, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
  const auto drawn = l.of(el::kPolygon);
  ASSERT_EQ(drawn.size(), 1u);
  for (const Point& p : points_of(drawn[0])) {
    const bool on_edge = std::fabs(p.x - 20) < 1e-6 || std::fabs(p.x - 80) < 1e-6 ||
                         std::fabs(p.y - 20) < 1e-6 || std::fabs(p.y - 80) < 1e-6;
    EXPECT_TRUE(on_edge) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

bool on_square(const Point& p, double lo, double hi) {
  const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
  const bool inside = p.x > lo - 1e-6 && p.x < hi + 1e-6 && p.y > lo - 1e-6 && p.y < hi + 1e-6;
  return inside && (near(p.x, lo) || near(p.x, hi) || near(p.y, lo) || near(p.y, hi));
}

std::size_t closing_flags(const std::vector<Point>& points) {
  return static_cast<std::size_t>(std::count_if(points.begin(), points.end(),
                                                [](const Point& p) { return (p.flag & 2) != 0; }));
}

// A hatched set of two squares under a warp that moves nothing: the clip is one polygon per
// square, and the set itself goes out with its own two subpaths, each on its square.
TEST(Warps, AHatchedPolygonSetKeepsItsSubpathsInTheClipAndInTheSet) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  push_warp(emu, 1, regular(3, 3));
  hatch(l.ctx, 1);
  l.forget();
  std::vector<CgiFlaggedPoint> set;
  for (const auto& [lo, hi] : {std::pair{10.0, 40.0}, {60.0, 90.0}}) {
    const std::pair<double, double> corners[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int i = 0; i < 4; ++i) {
      CgiFlaggedPoint p{};
      p.x = cgi_f64(corners[i].first);
      p.y = cgi_f64(corners[i].second);
      p.flag = i == 3 ? 3 : 1;
      set.push_back(p);
    }
  }
  CPolygonSet(l.ctx, static_cast<std::int32_t>(set.size()), set.data());

  std::vector<std::vector<Point>> clip;
  bool in_region = false;
  for (const auto& e : l.driver->elements) {
    if (e.code() == el::kBeginProtectionRegion) in_region = true;
    if (e.code() == el::kEndProtectionRegion) in_region = false;
    if (in_region && e.code() == el::kPolygon) clip.push_back(points_of(e));
  }
  ASSERT_EQ(clip.size(), 2u);
  for (const Point& p : clip[0]) EXPECT_TRUE(on_square(p, 10, 40)) << p.x << "," << p.y;
  for (const Point& p : clip[1]) EXPECT_TRUE(on_square(p, 60, 90)) << p.x << "," << p.y;

  const auto sets = l.of(el::kPolygonSet);
  ASSERT_EQ(sets.size(), 1u);
  const auto drawn = points_of(sets[0]);
  EXPECT_EQ(closing_flags(drawn), 2u);
  const auto split =
      std::find_if(drawn.begin(), drawn.end(), [](const Point& p) { return (p.flag & 2) != 0; });
  ASSERT_NE(split, drawn.end());
  for (auto it = drawn.begin(); it != drawn.end(); ++it) {
    const bool first = it <= split;
    EXPECT_TRUE(first ? on_square(*it, 10, 40) : on_square(*it, 60, 90)) << it->x << "," << it->y;
  }
}

// Under a warp a curve that the driver draws itself is still flattened by the layer, so that it
// bends with the warp: the driver only sees polylines.
TEST(Warps, CurvesTheDriverHasAreFlattenedSoThatTheyBend) {
  const CgiPoint spline[] = {at(10, 10), at(30, 50), at(60, 40), at(90, 80)};
  const CgiValue knots[] = {cgi_f64(0), cgi_f64(0), cgi_f64(0), cgi_f64(1),
                            cgi_f64(2), cgi_f64(2), cgi_f64(2)};
  const CgiValue weights[] = {cgi_f64(1), cgi_f64(1), cgi_f64(1), cgi_f64(1)};
  const struct {
    const char* what;
    el::Code native;
    std::function<void(BindingContext*)> draw;
  } cases[] = {
      {"polyspline", el::kGdp, [&](BindingContext* c) { C_PolySpline(c, 4, spline); }},
      {"rational spline", el::kNonUniformRationalBSpline,
       [&](BindingContext* c) { CNURB(c, 3, 4, spline, knots, cgi_f64(0), cgi_f64(2), weights); }},
  };
  for (const auto& c : cases) {
    FillLayer l;
    push_warp(l.emu(), 1, regular(3, 3));
    l.forget();
    c.draw(l.ctx);
    EXPECT_FALSE(l.sent(c.native)) << c.what;
    const auto lines = l.of(el::kPolyline);
    ASSERT_FALSE(lines.empty()) << c.what;
    const auto first = points_of(lines.front());
    ASSERT_FALSE(first.empty()) << c.what;
    EXPECT_NEAR(first.front().x, 10, 1e-6) << c.what;
    EXPECT_NEAR(first.front().y, 10, 1e-6) << c.what;
  }
}

// The lines of one hatch under a warp share one bound on their pieces: a hatched square far
// larger than the VDC extent, whose every line would be cut into the most pieces, stays within
// the pieces of one element in all, 2^18 points.
TEST(Warps, AHatchFarLargerThanTheExtentIsCutIntoABoundedNumberOfPiecesInAll) {
  FillLayer l;
  push_warp(l.emu(), 1, regular(3, 3));
  hatch(l.ctx, 1);
  l.forget();
  polygon(l.ctx, {{0, 0}, {20000, 0}, {20000, 20000}, {0, 20000}});
  std::size_t points = 0, lines = 0;
  for (const auto& e : l.of(el::kPolyline)) {
    points += points_of(e).size();
    ++lines;
  }
  EXPECT_GT(lines, 1000u);  // 125 lines a thousand units: the whole square is hatched
  EXPECT_LE(points, (std::size_t{1} << 18) + 3 * lines);
  EXPECT_EQ(l.of(el::kPolygon).size(), 2u);  // the clip and the square's edge
}

// Seconds to draw many short lines under a warp of a regular grid of `rows` rows of `side`
// points (as many rows as points when not given).
double lines_under_a_warp(int side, int rows = 0) {
  FillLayer l(100, 100);
  push_warp(l.emu(), 1, regular(rows > 0 ? rows : side, side));
  const auto start = std::chrono::steady_clock::now();
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) {
    const CgiPoint p[2] = {at(i % 100, 1), at(i % 100, 1.5)};
    CLine(l.ctx, 2, p);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(l.of(el::kPolyline).size(), std::size_t{kLines}) << side;
  return seconds;
}

// A line moves through the few control points of its patch: a grid of forty thousand points
// costs each drawn list about what one of nine does (copying the grid for every list took a
// hundred times as long).
TEST(Warps, ALargeGridCostsEachLineOnlyItsPatch) {
  double small = lines_under_a_warp(3);
  for (int i = 0; i < 2; ++i) small = std::min(small, lines_under_a_warp(3));
  const double large = lines_under_a_warp(201);
  EXPECT_LT(large, 30 * small) << small << " s with 9 control points, " << large << " s with "
                               << 201 * 201;
}

// Each row of a patch is checked once, not once a list: a grid of a hundred thousand rows costs
// each line about what one of three does (a hundred times as long before).
TEST(Warps, AGridOfManyRowsIsCheckedOnce) {
  double small = lines_under_a_warp(3);
  for (int i = 0; i < 2; ++i) small = std::min(small, lines_under_a_warp(3));
  const double tall = lines_under_a_warp(3, 100001);
  EXPECT_LT(tall, 10 * small + 0.05) << small << " s with 3 rows, " << tall << " s with 100001";
}

// A point passes through the 32 warps pushed last, not through a whole stack of pushes: forty
// pushes of a warp that halves x leave x halved 32 times.
TEST(Warps, APointPassesThroughTheInnermostThirtyTwoWarps) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  Grid half = regular(3, 3);
  for (auto& row : half)
    for (auto& p : row) p.x /= 2;
  push_warp(emu, 1, half);
  for (int i = 1; i < 40; ++i) emu.replay.definitions.warp_ids.push_back(1);
  Point p{80, 40, 0};
  em::geo_warp_points(emu, 1, &p);
  EXPECT_NEAR(p.x, std::ldexp(80.0, -32), 1e-15);
  EXPECT_NEAR(p.y, 40, 1e-9);
}

}  // namespace
}  // namespace metaink::test
