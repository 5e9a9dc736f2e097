// Hatch fills drawn by the layer: the built-in styles of a picture body, the client's
// definitions, the fill clip around the polygon, the sweeps of lines and the picture hatches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "emulation/fills/fills.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "fill_support.h"

namespace metaink::test {
namespace {

namespace em = metaink::emulation;
namespace el = metaink::element;

const em::HatchStyleDef* definition(const FillLayer& l, std::int32_t index) {
  for (const auto& d : l.emu().core.hatch_defs)
    if (d.index == index) return &d;
  return nullptr;
}

// One family of one or more line records {gap, width, type}, in the colour `rgb(r, 0, 0)`.
struct LineRecord {
  std::int32_t gap, width, type;
};
void define(BindingContext* ctx, std::int32_t index, double dx, double dy, double spacing,
            const std::vector<LineRecord>& lines, std::int32_t announced = -1) {
  const CgiValue vectors[2] = {cgi_f64(dx), cgi_f64(dy)};
  const CgiValue spacings[1] = {cgi_f64(spacing)};
  const std::int32_t offsets[1] = {0};
  const auto total = static_cast<std::int32_t>(lines.size());
  const std::int32_t counts[1] = {announced >= 0 ? announced : total};
  std::vector<CgiHatchEntry> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CgiHatchEntry e{};
    e.first = lines[i].gap;
    e.second = lines[i].width;
    e.index = lines[i].type;
    e.colour = rgb(static_cast<std::uint8_t>(100 + i), 0, 0);
    entries.push_back(e);
  }
  CSetHatchStyleDef(ctx, index, 1, vectors, spacings, offsets, total, counts, entries.data());
}

// Each POLYLINE of two points that reached the driver.
std::vector<std::vector<Point>> lines_of(const FillLayer& l) {
  std::vector<std::vector<Point>> out;
  for (const auto& e : l.of(el::kPolyline)) out.push_back(points_of(e));
  return out;
}

// The drawn positions across the lines: y of horizontal lines, x of vertical ones, sorted.
std::vector<double> positions(const std::vector<std::vector<Point>>& lines, bool vertical) {
  std::vector<double> out;
  for (const auto& l : lines) {
    EXPECT_EQ(l.size(), 2u);
    if (vertical) {
      EXPECT_NEAR(l[0].x, l[1].x, 1e-6);
      out.push_back(l[0].x);
    } else {
      EXPECT_NEAR(l[0].y, l[1].y, 1e-6);
      out.push_back(l[0].y);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(HatchStyles, BuiltInStylesFollowTheExtent) {
  FillLayer l(1000, 1000);
  const struct {
    std::int32_t index;
    std::size_t families;
    double spacing;
    std::vector<std::int32_t> gaps;
  } cases[] = {
      {1, 1, 8, {1600}}, {-11, 1, 16, {3200}}, {-1, 1, 8, {400, 1200}},
      {6, 2, 8, {1600}}, {-26, 2, 24, {4800}},
  };
  for (const auto& c : cases) {
    const em::HatchStyleDef* d = definition(l, c.index);
    ASSERT_NE(d, nullptr) << c.index;
    EXPECT_EQ(d->origin, em::kHatchBuiltIn);
    ASSERT_EQ(d->families.size(), c.families) << c.index;
    EXPECT_DOUBLE_EQ(d->families[0].spacing, c.spacing) << c.index;
    std::vector<std::int32_t> gaps;
    for (const auto& line : d->families[0].lines) {
      gaps.push_back(line.gap);
      EXPECT_EQ(line.width, 1);
    }
    EXPECT_EQ(gaps, c.gaps) << c.index;
  }
  // Picture hatches have no definition.
  EXPECT_EQ(definition(l, -17), nullptr);
  EXPECT_EQ(definition(l, -30), nullptr);
}

TEST(HatchStyles, DefinitionsBeforeTheBodySurviveItAndLaterOnesReplace) {
  FillLayer l(
      1000, 1000, [](RecordingDriver& d) { d.capabilities[55] = 0; },
      [](BindingContext* ctx) {
        define(ctx, 3, 1, 0, 50, {{1, 1, 1}});
      });
  ASSERT_NE(definition(l, 3), nullptr);
  EXPECT_EQ(definition(l, 3)->origin, em::kHatchDefined);
  EXPECT_DOUBLE_EQ(definition(l, 3)->families[0].spacing, 50);
  define(l.ctx, 3, 1, 0, 70, {{1, 1, 1}});
  EXPECT_DOUBLE_EQ(definition(l, 3)->families[0].spacing, 70);
  // New indexes widen the range the HATCH INDEX handler keeps.
  define(l.ctx, -40, 1, 0, 70, {{1, 1, 1}});
  define(l.ctx, 9, 1, 0, 70, {{1, 1, 1}});
  EXPECT_EQ(l.emu().attributes.ranges.lowest_hatch, -40);
  EXPECT_EQ(l.emu().attributes.ranges.highest_hatch, 9);
  // A record that announces more line records than it holds is dropped.
  define(l.ctx, 4, 1, 0, 90, {{1, 1, 1}}, 5);
  EXPECT_DOUBLE_EQ(definition(l, 4)->families[0].spacing, 8);
}

TEST(HatchFill, TheClipSurroundsTheLinesAndTheAttributesComeBack) {
  for (const bool regions : {true, false}) {
    FillLayer l(1000, 1000, [&](RecordingDriver& d) { d.capabilities[45] = regions ? ~0u : 0; });
    hatch(l.ctx, 1);
    CSetFillIntStyle(l.ctx, 3);
    l.forget();
    polygon(l.ctx, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    const auto codes = l.sent();
    if (!regions) {
      // Without protection regions the driver draws hatches itself: the layer never emulates.
      EXPECT_FALSE(l.sent(el::kBeginProtectionRegion));
      // A clip asked for all the same sends its outline, hollow, and no region elements.
      l.forget();
      const Point square[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
      std::int32_t id = em::kFreshRegion;
      em::fill_begin_clip_region(l.emu(), 4, square, id);
      em::fill_end_clip_region(l.emu(), id);
      EXPECT_EQ(l.sent(),
                (std::vector<el::Code>{el::kInteriorStyle, el::kPolygon, el::kInteriorStyle,
                                       el::kInteriorStyle, el::kFillColour, el::kInteriorStyle,
                                       el::kFillColour}));
      continue;
    }
    const std::vector<el::Code> head(codes.begin(), codes.begin() + 6);
    EXPECT_EQ(head, (std::vector<el::Code>{el::kInteriorStyle, el::kBeginProtectionRegion,
                                           el::kPolygon, el::kEndProtectionRegion,
                                           el::kProtectionRegionIndicator, el::kInteriorStyle}));
    const auto indicators = l.of(el::kProtectionRegionIndicator);
    ASSERT_EQ(indicators.size(), 2u);
    auto on = indicators[0].reader();
    auto off = indicators[1].reader();
    EXPECT_EQ(on.index(), 0);
    EXPECT_EQ(on.index(), 2);
    EXPECT_EQ(off.index(), 0);
    EXPECT_EQ(off.index(), 1);
    // The lines lie between the two indicators; the client's polygon follows, hollow.
    const auto first_line = std::find(codes.begin(), codes.end(), el::kPolyline);
    const auto second_indicator =
        std::find(first_line, codes.end(), el::kProtectionRegionIndicator);
    EXPECT_NE(second_indicator, codes.end());
    EXPECT_EQ(codes.back(), el::kPolygon);
    const auto styles = l.of(el::kInteriorStyle);
    EXPECT_EQ(styles.back().reader().word(), 4);  // empty: the hatch is drawn already
    // After the lines the saved attributes go back fill first, then edge, then line.
    const auto last_line = std::find(codes.rbegin(), codes.rend(), el::kPolyline).base();
    const auto fill_back = std::find(last_line, codes.end(), el::kFillReferencePoint);
    const auto edge_back = std::find(last_line, codes.end(), el::kEdgeVisibility);
    const auto line_back = std::find(last_line, codes.end(), el::kLineColour);
    EXPECT_LT(fill_back, edge_back);
    EXPECT_LT(edge_back, line_back);
    EXPECT_NE(line_back, codes.end());
  }
}

TEST(HatchFill, LinesCoverThePolygonAtTheirSpacingAlsoUnderAQuarterTurn) {
  for (const bool turned : {false, true}) {
    FillLayer l(1000, 1000);
    if (turned) {
      em::xf_push(l.emu().transforms, em::xf_rotation_node(std::numbers::pi / 2), true, false);
    }
    hatch(l.ctx, 1);
    l.forget();
    polygon(l.ctx, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    const auto at = positions(lines_of(l), turned);
    ASSERT_GT(at.size(), 20u);
    // Horizontal lines across y 100..300, or vertical ones across x -300..-100 once turned.
    const double low = turned ? -300 : 100;
    EXPECT_LE(at.front(), low + 8);
    EXPECT_GE(at.back(), low + 200 - 8);
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 8, 1e-6);
  }
}

TEST(HatchFill, DiagonalsFollowTheExtent) {
  FillLayer l(2000, 1000);
  hatch(l.ctx, 3);
  l.forget();
  polygon(l.ctx, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
  const auto lines = lines_of(l);
  ASSERT_FALSE(lines.empty());
  const double slope = (lines[0][0].y - lines[0][1].y) / (lines[0][0].x - lines[0][1].x);
  EXPECT_NEAR(std::atan(slope) * 180 / std::numbers::pi, 26.5, 1e-9);
}

TEST(HatchFill, DirectionsFoldIntoAHalfTurn) {
  const struct {
    double dx, dy, degrees;
  } cases[] = {{0, -5, 90}, {-5, 0, 0}, {-1, -1, 45}, {3, -3, 135}};
  for (const auto& c : cases) {
    FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[55] = 0; });
    define(l.ctx, 9, c.dx, c.dy, 20, {{1, 1, 1}});
    hatch(l.ctx, 9);
    l.forget();
    polygon(l.ctx, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    const auto lines = lines_of(l);
    ASSERT_FALSE(lines.empty());
    double a = std::atan2(lines[0][0].y - lines[0][1].y, lines[0][0].x - lines[0][1].x) * 180 /
               std::numbers::pi;
    if (a < -1e-9) a += 180;
    EXPECT_NEAR(a, c.degrees, 1e-9) << c.dx << "," << c.dy;
  }
}

TEST(HatchFill, DefinedLinesTakeTheirShareOfThePeriodAndTheFilterKeepsItsLine) {
  FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[55] = 0; });
  define(l.ctx, 9, 1, 0, 12, {{3, 1, 2}, {1, 1, 3}});
  CSetLineWidth(l.ctx, cgi_f64(5));
  CSetLineType(l.ctx, 4);
  hatch(l.ctx, 9);
  l.forget();
  polygon(l.ctx, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const auto at = positions(lines_of(l), false);
  // Lines at 2 and 10 in every period of 12 from the box's lower edge.
  EXPECT_NE(std::find_if(at.begin(), at.end(), [](double y) { return std::fabs(y - 2) < 1e-9; }),
            at.end());
  EXPECT_NE(std::find_if(at.begin(), at.end(), [](double y) { return std::fabs(y - 10) < 1e-9; }),
            at.end());
  EXPECT_NE(std::find_if(at.begin(), at.end(), [](double y) { return std::fabs(y - 14) < 1e-9; }),
            at.end());
  std::set<double> widths;
  std::set<std::int32_t> types;
  const auto width_records = l.of(el::kLineWidth);
  for (std::size_t i = 0; i + 1 < width_records.size(); ++i)
    widths.insert(width_records[i].reader().vdc());
  const auto type_records = l.of(el::kLineType);
  for (std::size_t i = 0; i + 1 < type_records.size(); ++i)
    types.insert(type_records[i].reader().index());
  EXPECT_EQ(widths, (std::set<double>{2}));
  EXPECT_EQ(types, (std::set<std::int32_t>{2, 3}));
  // After the fill the output has the filter's own line again.
  EXPECT_EQ(width_records.back().reader().vdc(), 5);
  EXPECT_EQ(type_records.back().reader().index(), 4);
}

// A family's lines are its periods times its line records: one of many records at a fine
// spacing draws nothing rather than hundreds of thousands of lines, and a coarser one draws.
TEST(HatchFill, AFamilyOfManyRecordsIsBoundedByAllTheLinesItWouldDraw) {
  for (const double spacing : {1.0, 200.0}) {
    FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[55] = 0; });
    const std::vector<LineRecord> records(200, LineRecord{1, 1, 1});
    define(l.ctx, 9, 1, 0, spacing, records);
    hatch(l.ctx, 9);
    l.forget();
    polygon(l.ctx, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const std::size_t drawn = l.of(el::kPolyline).size();
    if (spacing == 1.0) {
      EXPECT_EQ(drawn, 0u);
    } else {
      EXPECT_GT(drawn, 200u * 5);  // five periods or more of 200 lines across the square
      EXPECT_LT(drawn, 200u * 20);
    }
  }
}

TEST(FillClip, FreshIdsSkipEveryHeldRegion) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  const Point square[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  std::int32_t id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(emu, 4, square, id), 0);
  em::fill_end_clip_region(emu, id);
  em::fill_reset_regions(emu);
  for (const std::uint32_t held : {0, 1, 3}) em::emu_open_prot_region(emu, held);
  id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(emu, 4, square, id), 2);
  EXPECT_EQ(id, 2);
  std::int32_t next = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(emu, 4, square, next), 4);
}

TEST(FillClip, AClientsRegionDiscardedBelowTheLowestFreeIdIsTakenAgain) {
  FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[45] = 0; });
  for (const std::int32_t client : {0, 1}) {
    CBegProtRegion(l.ctx, client);
    CEndProtRegion(l.ctx);
  }
  const Point square[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  std::int32_t id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(l.emu(), 4, square, id), 2);
  CSetProtRegionInd(l.ctx, 0, 2);  // discards the client's region 0
  id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(l.emu(), 4, square, id), 0);
  id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(l.emu(), 4, square, id), 3);
}

TEST(FillClip, OnceEveryIdIsTakenASwitchedOffFillClipsIdComesBackNeverAClients) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  em::emu_open_prot_region(emu, 5);
  emu.core.region_recording = nullptr;
  const Point square[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  std::int32_t last = -1;
  for (std::int32_t i = 0; i < em::kRegionIds - 1; ++i) {
    std::int32_t id = em::kFreshRegion;
    last = em::fill_begin_clip_region(emu, 4, square, id);
    EXPECT_NE(last, 5);
    em::fill_end_clip_region(emu, id);
    if (i % 1000 == 0) l.forget();
  }
  EXPECT_EQ(last, em::kRegionIds - 1);
  std::int32_t id = em::kFreshRegion;
  EXPECT_EQ(em::fill_begin_clip_region(emu, 4, square, id), 0);
}

TEST(HatchFill, TheBackgroundIsFilledOnlyWithTransparencyOff) {
  for (const std::uint16_t transparency : {1, 0}) {
    FillLayer l;
    CSetTran(l.ctx, transparency);
    hatch(l.ctx, 1);
    l.forget();
    polygon(l.ctx, {{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    // The clip outline, the client's polygon, and with transparency off the background.
    EXPECT_EQ(l.of(el::kPolygon).size(), transparency == 0 ? 3u : 2u);
  }
}

TEST(FillClip, APolygonSetIsClippedSubpathBySubpath) {
  FillLayer l;
  em::EmulationState& emu = l.emu();
  l.forget();
  const Point set[8] = {{0, 0, 1},  {10, 0, 1}, {10, 10, 1}, {0, 10, 3},
                        {20, 0, 1}, {30, 0, 1}, {30, 10, 1}, {20, 10, 3}};
  std::int32_t id = em::kFreshRegion;
  em::fill_begin_clip_region(emu, 8, set, id);
  const auto polygons = l.of(el::kPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(points_of(polygons[1]).front().x, 20);
}

TEST(FillClip, ACapturedFigureOfThreePiecesIsClippedPieceByPiece) {
  FillLayer l(1000, 1000, [](RecordingDriver& d) { d.capabilities[36] = 0; });
  hatch(l.ctx, 1);
  CBeginFigure(l.ctx);
  polygon(l.ctx, {{100, 100}, {500, 100}, {500, 500}, {100, 500}});
  polygon(l.ctx, {{200, 200}, {400, 200}, {400, 400}, {200, 400}});  // the hole
  polygon(l.ctx, {{600, 100}, {900, 100}, {750, 500}});
  l.forget();
  CEndFigure(l.ctx);
  // Between BEGIN and END PROTECTION REGION: one POLYGON per piece.
  const auto codes = l.sent();
  const auto begin = std::find(codes.begin(), codes.end(), el::kBeginProtectionRegion);
  const auto end = std::find(begin, codes.end(), el::kEndProtectionRegion);
  ASSERT_NE(end, codes.end());
  EXPECT_EQ(std::count(begin, end, el::kPolygon), 3);
  EXPECT_GT(lines_of(l).size(), 20u);
  EXPECT_EQ(codes.back(), el::kPolygonSet);
}

TEST(PictureHatch, ShapesTileFromTheReferencePointAndUnnamedIndexesDrawNothing) {
  FillLayer l(10000, 8000);
  em::EmulationState& emu = l.emu();
  const Point square[4] = {{0, 0, 1}, {1000, 0, 1}, {1000, 1000, 1}, {0, 1000, 1}};
  l.forget();
  em::fill_picture_hatch(emu, 4, square, -26);
  EXPECT_TRUE(l.of(el::kPolyline).empty());
  EXPECT_TRUE(l.of(el::kDisjointPolyline).empty());
  // Shape 5 (index -28) in tiles of 160 x 160, from the box's lower left corner.
  em::fill_picture_hatch(emu, 4, square, -28);
  std::set<double> xs, ys;
  for (const auto& e : l.of(el::kPolyline)) {
    const auto p = points_of(e);
    xs.insert(p.front().x);
    ys.insert(p.front().y);
  }
  EXPECT_TRUE(xs.count(0) && xs.count(160) && xs.count(320));
  EXPECT_TRUE(ys.count(0) && ys.count(160) && ys.count(960));
  EXPECT_FALSE(xs.count(1280));
  // -17 is shape 0: pairs of points in tiles of 320, drawn as separate lines.
  l.forget();
  em::fill_picture_hatch(emu, 4, square, -17);
  const auto pairs = l.of(el::kPolyline);
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(points_of(pairs[0]).size(), 2u);
  EXPECT_EQ(points_of(pairs[0])[1].x, 80);  // (20, 60) at 4 units a design unit
}

TEST(PictureHatch, AHugeOrUndefinedReferencePointStillGivesTheGridAPhase) {
  FillLayer l(10000, 8000);
  em::EmulationState& emu = l.emu();
  const Point square[4] = {{0, 0, 1}, {1000, 0, 1}, {1000, 1000, 1}, {0, 1000, 1}};
  // The tile step (160) modulo a reference beyond any integer is the step itself; an undefined
  // reference counts as 0 and starts the grid at the box.
  emu.attributes.fill.reference = {1e300, std::nan("")};
  l.forget();
  em::fill_picture_hatch(emu, 4, square, -28);
  std::set<double> xs, ys;
  for (const auto& e : l.of(el::kPolyline)) ys.insert(points_of(e).front().y);
  ASSERT_FALSE(ys.empty());
  EXPECT_EQ(*ys.begin(), 0);
  for (const auto& e : l.of(el::kPolyline))  // the first row, which odd rows do not shift
    if (points_of(e).front().y == 0) xs.insert(points_of(e).front().x);
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(*xs.begin(), -160);
}

// A picture hatch's work is its tiles times the points of its shape: shape 13 (112 points in
// tiles of 127.5 x 63.5 in an extent of 1000) over a square 20 times the extent would send some
// 4.7 million points and draws none; over the extent it draws every tile. A square so far from
// the origin that a tile step no longer moves a coordinate still ends.
TEST(PictureHatch, TilesTimesTheShapeStayWithinOneBudget) {
  struct Case {
    double extent, at, side;
    std::size_t fewest, most;  // points sent
  };
  for (const Case c : {Case{1000, 0, 20000, 0, 0}, Case{1000, 0, 1000, 112 * 8 * 16, 112 * 10 * 18},
                       Case{1e-7, 2e9, 5e-7, 0, 112 * 80 * 160}}) {
    FillLayer l(c.extent, c.extent);
    hatch(l.ctx, -36);
    l.forget();
    polygon(l.ctx, {{c.at, c.at},
                    {c.at + c.side, c.at},
                    {c.at + c.side, c.at + c.side},
                    {c.at, c.at + c.side}});
    std::size_t points = 0;
    for (const auto& e : l.of(el::kPolyline)) points += points_of(e).size();
    EXPECT_GE(points, c.fewest) << c.side;
    EXPECT_LE(points, c.most) << c.side;
  }
}

TEST(PictureHatch, APictureIndexFillsThroughTheClip) {
  FillLayer l(10000, 8000);
  hatch(l.ctx, -17);
  l.forget();
  polygon(l.ctx, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
  EXPECT_TRUE(l.sent(el::kBeginProtectionRegion));
  EXPECT_GT(l.of(el::kPolyline).size(), 4u * 4u * 4u);  // four strokes in each of 4 x 4 tiles
}

}  // namespace
}  // namespace metaink::test
