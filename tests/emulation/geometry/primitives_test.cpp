// The 2-D primitives through the layer, on the recording driver: what is re-sent, what is
// emulated, and where the emulated outlines lie.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "emulation/geometry/output.h"
#include "geo_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;
namespace em = metaink::emulation;

// A driver that lacks the listed capabilities in every state.
std::function<void(RecordingDriver&)> lacking(std::vector<int> entries) {
  // The list is captured by value, because the returned function runs after this call has ended
  // and its parameter is gone.
  return [entries](RecordingDriver& d) {
    for (int n : entries) d.capabilities[n] = 0;
  };
}

// Joins the points of all elements with this code in the order they were sent, so that an outline
// cut into several elements can be checked as one list. Where one element ends and the next begins
// is lost.
std::vector<Point> all_points(const GeoLayer& l, el::Code code) {
  std::vector<Point> out;
  for (const auto& e : l.of(code))
    for (const Point& p : points_of(e)) out.push_back(p);
  return out;
}

TEST(LayerPrimitives, ReSentUnchangedWhenNothingForcesEmulation) {
  GeoLayer l;
  const CgiPoint line[3] = {at(1, 2), at(3, 4), at(5, 0)};
  CLine(l.ctx, 3, line);
  CPolygon(l.ctx, 3, line);
  // The rectangle takes its two corners, (1, 2) and (3, 4), from the front of the three-point
  // array.
  QUEN_CRect(l.ctx, line);
  CCirc(l.ctx, line, cgi_f64(7));
  // The centre is line[0] and the two conjugate ends follow it, so the array must hold at least
  // three points.
  CEllip(l.ctx, line, line + 1);
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPolyline, el::kPolygon, el::kRectangle,
                                             el::kCircle, el::kEllipse}));
  const auto p = points_of(l.first(el::kPolyline));
  ASSERT_EQ(p.size(), 3u);
  // One coordinate of the last point and one of the middle point are enough to catch a list that
  // arrives cut short, shifted or with x and y exchanged.
  EXPECT_EQ(p[2].x, 5);
  EXPECT_EQ(p[1].y, 4);
}

// A list that nothing moves goes out straight from its record; under an identity map it takes
// the road of every mapped list. Both must give the driver the same records and current point.
TEST(LayerPrimitives, AnUnmovedListLeavesAsUnderAnIdentityMap) {
  using Draw = std::uint16_t (*)(BindingContext*, std::int32_t, const CgiPoint*);
  const Draw draws[] = {CLine, CDisjLine, CMarker, CPolygon};
  // The count is even because the disjoint polyline draws its points in pairs. The extreme values
  // 1e300 and 1e-300 do not fit a 32-bit float, so a detour through a narrower number form on one
  // of the two roads would show in the bytes.
  const CgiPoint list[4] = {at(0.25, -7.5), at(1e300, 32767.5), at(-40000.125, 3), at(5, 1e-300)};
  const auto records = [&](bool mapped) {
    GeoLayer l;
    auto& ext = l.emu().attributes.extension;
    // With this mode a draw leaves its last point in ext.current, which makes the current point a
    // second result to compare.
    ext.current_mode = em::kCurrentKeepLast;
    // A translation by (0, 0) changes no coordinate but puts a node on the stack, and that alone
    // sends the lists through the mapping.
    if (mapped) l.push(em::xf_translation_node(em::kMatrix2D, 0, 0));
    std::vector<std::vector<std::uint8_t>> out;
    for (const Draw draw : draws) {
      draw(l.ctx, 4, list);
      out.push_back(l.driver->elements.back().bytes);
      out.push_back({});
      // The current point is stored as raw bytes, not compared as doubles: 0.0 == -0.0 would hold,
      // while their bytes differ, so a sign changed by the mapping is noticed too.
      for (const double v : {ext.current.x, ext.current.y}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        out.back().insert(out.back().end(), bytes, bytes + sizeof v);
      }
      // Cleared so that a draw which failed to keep its last point could not pass on the value
      // left by the one before.
      ext.current = {};
    }
    return out;
  };
  const auto straight = records(false);
  EXPECT_EQ(straight, records(true));
  // Four draws with two entries apiece, the record and the current point. The count rules out that
  // two empty results were found equal.
  EXPECT_EQ(straight.size(), 8u);
}

// The first given point (1, 1) gives way to the current point (10, 10). The others are offsets
// from their predecessor: (2, 0) leads to (12, 10) and (0, 3) from there to (12, 13). The 100 of
// the translation appears nowhere, since the current point is already in mapped coordinates and
// offsets are directions.
TEST(LayerPrimitives, CurrentPositionModeSevenStartsAtItAddsOffsetsAndKeepsTheEnd) {
  GeoLayer l;
  auto& ext = l.emu().attributes.extension;
  ext.current = {10, 10};
  ext.current_mode = em::kCurrentKeepLast | em::kCurrentStartAt | em::kCurrentRelative;
  // Under a translation the offsets stay offsets: only the first point moves by it.
  l.push(em::xf_translation_node(em::kMatrix2D, 100, 0));
  const CgiPoint line[3] = {at(1, 1), at(2, 0), at(0, 3)};
  CLine(l.ctx, 3, line);
  const auto p = points_of(l.first(el::kPolyline));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(std::vector<double>({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y}),
            std::vector<double>({10, 10, 12, 10, 12, 13}));
  // The end of the line replaces the old current point, so a following element in this mode would
  // start at (12, 13).
  EXPECT_EQ(ext.current.x, 12);
  EXPECT_EQ(ext.current.y, 13);
}

TEST(LayerPrimitives, AnEllipticalArcStartsAtAndKeepsTheCurrentPointAndItsCloseIgnoresBoth) {
  GeoLayer l;
  auto& ext = l.emu().attributes.extension;
  ext.current = {500, 500};
  ext.current_mode = em::kCurrentKeepLast | em::kCurrentStartAt;
  const CgiPoint centre = at(0, 0);
  const CgiPoint ends[2] = {at(100, 0), at(0, 100)};
  const CgiValue vectors[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  // The closed arc comes first because the open one moves the current point: after it, an
  // untouched (500, 500) could no longer be told from a changed one.
  CEllipArcClose(l.ctx, &centre, ends, vectors, 1);
  EXPECT_EQ(ext.current.x, 500);
  CEllipArc(l.ctx, &centre, ends, vectors);
  // The centre moves to (500, 500) and the second conjugate is (0, 100), so the quarter turn ends
  // at (500, 600). The y check is the telling one, as x is 500 before and after.
  EXPECT_NEAR(ext.current.x, 500, 0.5);  // the arc's end, a quarter turn on
  EXPECT_NEAR(ext.current.y, 600, 0.5);
  const RecordedElement closed = l.first(el::kEllipticalArcClose);
  const RecordedElement open = l.first(el::kEllipticalArc);
  auto rc = closed.reader();
  auto ro = open.reader();
  // The closed arc keeps its given centre (0, 0), although the mode asks for a start at the
  // current point.
  EXPECT_EQ(rc.point().x, 0);
  const auto moved = ro.point();
  EXPECT_EQ(moved.x, 500);
  // The reader goes forward through the record, so this second point is the first conjugate end:
  // (100, 0) shifted by (500, 500).
  EXPECT_EQ(ro.point().x, 600);  // the conjugates move with their centre
}

// Entry 36 at zero makes the layer collect the figure itself. Nothing may reach the driver before
// CEndFigure, which then sends both outlines in one element so that they fill together.
TEST(LayerFigures, TwoRectanglesFillAsOnePolygonSet) {
  GeoLayer l(lacking({36}));
  CBeginFigure(l.ctx);
  const CgiPoint a[2] = {at(0, 0), at(10, 10)};
  const CgiPoint b[2] = {at(20, 0), at(30, 10)};
  QUEN_CRect(l.ctx, a);
  QUEN_CRect(l.ctx, b);
  EXPECT_TRUE(l.sent().empty());
  CEndFigure(l.ctx);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygonSet}));
  const auto p = points_of(l.first(el::kPolygonSet));
  ASSERT_EQ(p.size(), 12u);
  // Twelve points are six for each rectangle, its corners and the way back to the start. Flag 3
  // ends a ring, here at indices 5 and 11; the points before it carry flag 1.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(p[i].flag, i % 6 == 5 ? 3 : 1) << i;
  EXPECT_EQ(p[5].x, 0);
  // The second ring starts at index 6 with the first corner of b, directly after the closing point
  // of a; no point joins the two.
  EXPECT_EQ(p[6].x, 20);
  EXPECT_EQ(p[2].x, 10);
  EXPECT_EQ(p[2].y, 10);
}

TEST(LayerFigures, APolygonSetKeepsItsHoleInsideTheCapture) {
  GeoLayer l(lacking({36}));
  CgiFlaggedPoint ring[8] = {};
  const double xy[8][2] = {{0, 0},   {100, 0}, {100, 100}, {0, 100},
                           {25, 25}, {75, 25}, {75, 75},   {25, 75}};
  for (int i = 0; i < 8; ++i) {
    ring[i].x = cgi_f64(xy[i][0]);
    ring[i].y = cgi_f64(xy[i][1]);
    // Indices 3 and 7 end the outer square and the hole; without the first of these flags the
    // eight points would be one ring.
    ring[i].flag = i % 4 == 3 ? 3 : 1;
  }
  CBeginFigure(l.ctx);
  CPolygonSet(l.ctx, 8, ring);
  CEndFigure(l.ctx);
  const auto p = points_of(l.first(el::kPolygonSet));
  ASSERT_EQ(p.size(), 10u);  // each ring closed by its first point again
  // The closing flag moves from the fourth corner to the added point, so the rings lie at 0 to 4
  // and 5 to 9, and p[4] and p[9] repeat the starts (0, 0) and (25, 25).
  EXPECT_EQ(p[4].flag, 3);
  EXPECT_EQ(p[4].x, 0);
  EXPECT_EQ(p[5].x, 25);
  EXPECT_EQ(p[9].flag, 3);
  EXPECT_EQ(p[9].x, 25);
}

// The begin has already gone to the driver, so the end must follow it there even though the layer
// would now emulate. Deciding afresh at CEndFigure would leave the driver with a figure that is
// never ended.
TEST(LayerFigures, AFigureBegunOnTheDriverEndsThereWhenEmulationSetsInMeanwhile) {
  GeoLayer l;
  CBeginFigure(l.ctx);
  l.emu().core.warp_active = true;  // forces every capability from here on
  CEndFigure(l.ctx);
  l.emu().core.warp_active = false;
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginFigure, el::kEndFigure}));
}

TEST(LayerFigures, ASinglePointSubpathStaysOpenAndAnOverflowedFigureIsDropped) {
  GeoLayer l(lacking({36}));
  CBeginFigure(l.ctx);
  const CgiPoint dot[1] = {at(5, 5)};
  // One point makes no edge, so CNewRegion has nothing to close here: the dot keeps flag 1 and
  // gets no closing point of its own.
  CLine(l.ctx, 1, dot);
  CNewRegion(l.ctx);
  const CgiPoint line[2] = {at(0, 0), at(9, 0)};
  CLine(l.ctx, 2, line);
  CEndFigure(l.ctx);
  const auto p = points_of(l.first(el::kPolygonSet));
  // The dot, the two ends of the line and the closing point back at (0, 0).
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].flag, 1);
  EXPECT_EQ(p[1].x, 0);  // the dot begins the next subpath, which closes on the line's start
  EXPECT_EQ(p[3].x, 0);
  EXPECT_EQ(p[3].flag, 3);

  l.forget();
  CBeginFigure(l.ctx);
  CLine(l.ctx, 2, line);
  // The mark is set by hand in place of a figure too large to hold. CEndFigure then sends nothing
  // at all, not even the two points that were captured.
  l.emu().geometry.figure.overflow = true;
  CEndFigure(l.ctx);
  EXPECT_TRUE(l.sent().empty());
}

// With entry 2 at zero the pairs are drawn as (0, 1) and (2, 3), so the second polyline starts at
// x = 2. Five points leave one without a partner, and the whole list is dropped, its complete
// pairs included.
TEST(LayerDisjointPolylines, PairsBecomeTwoPointPolylinesAndAnOddCountDrawsNothing) {
  GeoLayer l(lacking({2}));
  const CgiPoint p[5] = {at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0)};
  CDisjLine(l.ctx, 5, p);
  EXPECT_TRUE(l.sent().empty());
  CDisjLine(l.ctx, 4, p);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolyline, el::kPolyline}));
  EXPECT_EQ(points_of(l.of(el::kPolyline)[1])[0].x, 2);
}

// A resolution at which an edge of length 10 in the 10000 x 10000 extent gives 5 pieces.
void five_per_ten(RecordingDriver& d) { d.capabilities[0] = 7072; }

TEST(LayerWarpSubdivision, LongEdgesAreCutAndShortOnesStayWhole) {
  GeoLayer l(five_per_ten);
  l.emu().core.warp_active = true;
  const CgiPoint line[2] = {at(0, 0), at(10, 0)};
  // The edge of 10 is cut into 5 equal pieces of length 2, which gives the six points 0, 2, 4, 6,
  // 8 and 10 checked below.
  CLine(l.ctx, 2, line);
  const CgiPoint shorter[2] = {at(0, 0), at(3, 0)};
  CLine(l.ctx, 2, shorter);
  CgiFlaggedPoint set[6] = {};
  // Two triangles with legs of 3. Their slanted sides are 3 x sqrt(2), about 4.24 long, and stay
  // whole at this resolution as well.
  const double xy[6][2] = {{0, 0}, {3, 0}, {0, 3}, {5, 5}, {8, 5}, {5, 8}};
  for (int i = 0; i < 6; ++i) {
    set[i].x = cgi_f64(xy[i][0]);
    set[i].y = cgi_f64(xy[i][1]);
    set[i].flag = i % 3 == 2 ? 3 : 1;
  }
  CPolygonSet(l.ctx, 6, set);
  l.emu().core.warp_active = false;
  const auto lines = l.of(el::kPolyline);
  ASSERT_EQ(lines.size(), 2u);
  std::vector<double> xs;
  for (const Point& p : points_of(lines[0])) xs.push_back(p.x);
  EXPECT_EQ(xs, (std::vector<double>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(points_of(lines[1]).size(), 2u);
  const auto p = points_of(l.first(el::kPolygonSet));
  // Unlike the capture of a figure, which adds a closing point to each ring, the subdivision keeps
  // the count, and flag 3 stays on the third and sixth point.
  ASSERT_EQ(p.size(), 6u);  // no closing points added
  EXPECT_EQ(p[2].flag, 3);
  EXPECT_EQ(p[5].flag, 3);
}

// The limit is exact: 32766 points go out, one more is refused as a whole and noted in
// first_error. The refusal does not block the next call.
TEST(LayerPolygonSets, ThirtyTwoThousandSevenHundredSixtySevenPointsAreRefused) {
  GeoLayer l;
  // One buffer serves both calls, since the shorter one reads its front part. The points are all
  // alike because the count alone decides.
  std::vector<Point> points(32767, Point{1, 1, 1});
  em::fill_polygon_set_out(l.emu(), 32767, points.data());
  EXPECT_TRUE(l.sent().empty());
  EXPECT_EQ(l.emu().core.front->first_error, em::kErrorPolygonSetTooLarge);
  em::fill_polygon_set_out(l.emu(), 32766, points.data());
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygonSet}));
}

// A plain function such as put_back has no captures, so the count lives outside it and has to be
// reset for each pass of the test.
int restored = 0;
// Leaves a kPolyline in the record, which can be told from the kPolygon that draws the edge.
void interior(em::EmulationState& emu, std::int32_t n, Point* points) {
  em::geo_polyline_emit(emu, n, points);  // stands for the interior it draws
}
void put_back(em::EmulationState&) { ++restored; }

// The order matters: the interior is drawn first, then a style is set under which the polygon adds
// its edge, and at the end the attributes are put back through the hook, once whether or not there
// was an interior.
TEST(LayerFills, AnEmulatedFillDrawsItsInteriorThenTheEdgeAlone) {
  // Without the gradient engine the gradient has no interior, only its edge.
  for (const bool interpolated : {true, false}) {
    GeoLayer l(lacking({59}));
    CSetFillIntStyle(l.ctx, 7);  // a gradient
    auto& hooks = l.emu().geometry.hooks;
    hooks.gradient = interpolated ? interior : nullptr;
    hooks.put_attributes = put_back;
    restored = 0;
    // Drops what setting the fill style sent, so that the list of codes holds the polygon's own
    // output alone.
    l.forget();
    const CgiPoint ring[3] = {at(0, 0), at(10, 0), at(0, 10)};
    CPolygon(l.ctx, 3, ring);
    const auto codes = l.sent();
    std::vector<el::Code> wanted = {el::kInteriorStyle, el::kPolygon};
    if (interpolated) wanted.insert(wanted.begin(), el::kPolyline);
    EXPECT_EQ(codes, wanted) << interpolated;
    EXPECT_EQ(restored, 1);
    const RecordedElement style = l.first(el::kInteriorStyle);
    // The style sent before the edge depends on the interior: 6 when the hook has drawn one, 4
    // when there was none.
    EXPECT_EQ(style.reader().word(), interpolated ? 6 : 4);
    // The hooks are emptied while the layer still exists, so that nothing run at its end can reach
    // the functions of this test.
    hooks = {};
  }
}

TEST(LayerCircles, AnEmulatedCircleIsAFigureOfTwoCubicHalves) {
  GeoLayer l(lacking({10}));
  const CgiPoint centre = at(5000, 5000);
  CCirc(l.ctx, &centre, cgi_f64(1000));
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginFigure, el::kGdp, el::kEndFigure}));
  std::int32_t id = 0;
  const auto chain = gdp_points(l.first(el::kGdp), &id);
  EXPECT_EQ(id, -1);
  // Two cubics share their joint, so the chain has 2 x 3 + 1 = 7 points.
  ASSERT_EQ(chain.size(), 7u);
  // Indices 0, 3 and 6 are the ends of the cubics and lie on the circle. The points between them
  // are controls, which lie outside it and are not checked.
  for (int i : {0, 3, 6}) EXPECT_NEAR(std::hypot(chain[i].x - 5000, chain[i].y - 5000), 1000, 1e-6);
  EXPECT_NEAR(chain[0].x, 6000, 1e-6);  // from direction (100, 0)
}

// The second argument, false, makes the driver a 16-bit one. The begin and end of the figure
// change their codes, while the GDP that carries the curve keeps its own.
TEST(LayerCircles, ASixteenBitDriverGetsTheFigureInItsOwnCodes) {
  GeoLayer l(lacking({10}), false);
  const CgiPoint centre = at(5000, 5000);
  CCirc(l.ctx, &centre, cgi_f64(1000));
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginFigure16, el::kGdp, el::kEndFigure16}));
}

TEST(LayerCircles, WithoutBeziersTheOutlineIsFlattenedNearTheCircle) {
  GeoLayer l(lacking({10, 23}));
  // The centre is the origin, so a quarter turn maps the circle onto itself and shows just in the
  // place where the outline starts.
  l.push(em::xf_rotation_node(std::numbers::pi / 2));
  const CgiPoint centre = at(0, 0);
  CCirc(l.ctx, &centre, cgi_f64(1000));
  const auto p = all_points(l, el::kPolyline);
  // Guards the loop that follows, which would pass without a check on an empty list; it also rules
  // out a very coarse polygon.
  ASSERT_GT(p.size(), 20u);
  // A symmetric cubic that touches a half circle at both ends and in the middle strays outward by
  // about 1.84 % at most, which is 18.4 on a radius of 1000.
  for (const Point& v : p) EXPECT_NEAR(std::hypot(v.x, v.y), 1000, 18.5);  // a cubic half turn
  EXPECT_NEAR(p.front().x, 0, 1e-6);  // direction (100, 0) turned to (0, 100)
  EXPECT_NEAR(p.front().y, 1000, 1e-6);
}

TEST(LayerEllipses, OffRightAngleConjugatesLieOnTheTrueCurve) {
  GeoLayer l(lacking({15, 23}));
  const CgiPoint centre = at(5000, 5000);
  const CgiPoint ends[2] = {at(6000, 5000), at(5500, 5500)};
  CEllip(l.ctx, &centre, ends);
  // The element gives the ends as points, the model as offsets from the centre: (6000, 5000)
  // becomes (1000, 0) and (5500, 5500) becomes (500, 500). The two stand at 45 degrees, so an
  // outline that took them for the axes of the ellipse would miss the curve.
  const Ellipse wanted{5000, 5000, 1000, 0, 500, 500};
  const auto p = all_points(l, el::kPolyline);
  ASSERT_GT(p.size(), 20u);
  for (const Point& v : p) EXPECT_LT(wanted.off(v.x, v.y), 0.03) << v.x << "," << v.y;
}

TEST(LayerArcs, APieOfItsOwnIsAFigureWithTheCentreAsCorner) {
  GeoLayer l(lacking({14}));
  const CgiPoint centre = at(5000, 5000);
  const CgiValue vectors[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  CCircArcCtrClose(l.ctx, &centre, vectors, cgi_f64(1000), 0);
  ASSERT_EQ(l.sent(),
            (std::vector<el::Code>{el::kBeginFigure, el::kGdp, el::kPolyline, el::kEndFigure}));
  // A quarter turn needs one cubic, hence four points, where the full circle takes seven.
  EXPECT_EQ(gdp_points(l.first(el::kGdp)).size(), 4u);
  const auto corner = points_of(l.first(el::kPolyline));
  ASSERT_EQ(corner.size(), 2u);
  // The line starts at the centre and ends at the height of the arc's start (6000, 5000). The
  // arc's own end, (5000, 6000), would fail the second check.
  EXPECT_EQ(corner[0].x, 5000);
  EXPECT_EQ(corner[1].y, 5000);
}

TEST(LayerArcs, AQuarterArcStaysAQuarterUnderAYFlip) {
  GeoLayer l(lacking({13}));
  // The flip maps the centre to (5000, -5000), the start to (6000, -5000) and the end to (5000,
  // -6000). The arc now runs clockwise, and a rule that kept it counter-clockwise would give the
  // other three quarters.
  l.push(em::xf_scale_node(em::kMatrix2D, 1, -1));
  const CgiPoint centre = at(5000, 5000);
  const CgiValue vectors[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  CCircArcCtr(l.ctx, &centre, vectors, cgi_f64(1000));
  const auto seg = gdp_points(l.first(el::kGdp));
  ASSERT_EQ(seg.size(), 4u);
  EXPECT_NEAR(seg[0].x, 6000, 20);
  EXPECT_NEAR(seg[0].y, -5000, 20);
  EXPECT_NEAR(seg[3].x, 5000, 20);
  EXPECT_NEAR(seg[3].y, -6000, 20);
  // A cubic at its half-way parameter is (p0 + 3 p1 + 3 p2 + p3) / 8. The right quarter passes
  // 5000 + 1000 x cos 45 degrees = 5707, while the three-quarter arc would have its middle near
  // (4293, -4293).
  const double mx = (seg[0].x + 3 * seg[1].x + 3 * seg[2].x + seg[3].x) / 8;
  const double my = (seg[0].y + 3 * seg[1].y + 3 * seg[2].y + seg[3].y) / 8;
  EXPECT_NEAR(mx, 5707, 10);  // the middle lies between them, not on the far side
  EXPECT_NEAR(my, -5707, 10);
}

TEST(LayerRectangles, ATurnedSquareKeepsItsAreaAndAFlatOneIsALine) {
  GeoLayer l(lacking({9}));
  // Both corners have y = 0, so there is no area to fill and the rectangle is drawn as a line.
  const CgiPoint flat[2] = {at(0, 0), at(10, 0)};
  QUEN_CRect(l.ctx, flat);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolyline}));
  l.forget();
  l.push(em::xf_rotation_node(std::numbers::pi / 4));
  const CgiPoint square[2] = {at(0, 0), at(100, 100)};
  QUEN_CRect(l.ctx, square);
  // Two opposite corners cannot express a turned square, so its four corners are mapped and sent
  // as a polygon, with the first repeated at the end.
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygon}));
  auto ring = points_of(l.first(el::kPolygon));
  ASSERT_EQ(ring.size(), 5u);
  ring.pop_back();
  EXPECT_NEAR(shoelace_area(ring), 10000, 1e-6);
  EXPECT_NEAR(ring[2].x, 0, 1e-9);  // the far corner turned onto the y axis
  EXPECT_NEAR(ring[2].y, 100 * std::sqrt(2.0), 1e-9);
}

TEST(LayerRoundRectangles, RadiiAreClampedToHalfTheSides) {
  GeoLayer l;
  const CgiPoint corners[2] = {at(0, 0), at(100, 50)};
  // Half of the sides is 50 and 25: the first radius, 80, is cut to 50, while the second, 10, fits
  // and stays.
  const CgiValue radii[2] = {cgi_f64(80), cgi_f64(10)};
  C_RoundRect(l.ctx, corners, radii);
  const RecordedElement record = l.first(el::kGdp);
  auto r = record.reader();
  // The record holds the identifier -4, the point count, the two corners and then the radii as
  // data, and has to be read in this order.
  EXPECT_EQ(r.integer(), -4);
  EXPECT_EQ(r.integer(), 2);
  r.point();
  r.point();
  const auto data = r.data();
  ASSERT_EQ(data.size(), 16u);
  double got[2];
  // Two doubles of 8 bytes each, copied out because the data bytes need not be aligned for a
  // double.
  std::memcpy(got, data.data(), 16);
  EXPECT_EQ(got[0], 50);
  EXPECT_EQ(got[1], 10);
}

TEST(LayerRoundRectangles, EmulatedItIsOneFigureAndWithoutRadiusAPlainRectangle) {
  // Without the round rectangle, figures and Beziers on the driver, the outline has to be
  // captured, flattened and sent as one polygon set.
  GeoLayer l(lacking({29, 36, 23}));
  const CgiPoint corners[2] = {at(0, 0), at(100, 50)};
  const CgiValue radii[2] = {cgi_f64(10), cgi_f64(10)};
  C_RoundRect(l.ctx, corners, radii);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygonSet}));
  const auto p = points_of(l.first(el::kPolygonSet));
  for (const Point& v : p) {
    EXPECT_GE(v.x, -1e-9);
    EXPECT_LE(v.x, 100 + 1e-9);
    EXPECT_GE(v.y, -1e-9);
    EXPECT_LE(v.y, 50 + 1e-9);
  }
  l.forget();
  // One radius of zero is enough to make the corners square, whatever the other is: four corners
  // and the closing point remain.
  const CgiValue none[2] = {cgi_f64(0), cgi_f64(10)};
  C_RoundRect(l.ctx, corners, none);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolygon}));
  EXPECT_EQ(points_of(l.first(el::kPolygon)).size(), 5u);
}

TEST(LayerGdp, ADegreeAboveFiveDrawsNothingAndOtherIdentifiersAreReSent) {
  GeoLayer l;
  const CgiPoint p[4] = {at(0, 0), at(1, 1), at(2, 0), at(3, 1)};
  const std::int32_t degree = 6;
  // For identifier -1 the data is the degree, one integer of 4 bytes. Degree 6 is refused before
  // anything is sent.
  CGDP(l.ctx, -1, 4, p, 4, &degree);
  EXPECT_TRUE(l.sent().empty());
  // No data is a length of 0 with a null pointer, and the record then carries an empty data part.
  CGDP(l.ctx, 12, 2, p, 0, nullptr);
  const RecordedElement record = l.first(el::kGdp);
  auto r = record.reader();
  EXPECT_EQ(r.integer(), 12);
  EXPECT_EQ(r.integer(), 2);
  r.point();
  r.point();
  EXPECT_EQ(r.data().size(), 0u);
}

TEST(LayerPolyBeziers, DegenerateSegmentsAreDroppedAndShortChainsPadded) {
  GeoLayer l(lacking({23}));
  // Two cubics that share the point (30, 0). All four points of the second coincide, so it has no
  // length and leaves no polyline.
  const CgiPoint two[7] = {at(0, 0),  at(10, 20), at(20, 20), at(30, 0),
                           at(30, 0), at(30, 0),  at(30, 0)};
  C_PolyBezier(l.ctx, 7, two, 3);
  EXPECT_EQ(l.of(el::kPolyline).size(), 1u);
  l.forget();
  C_PolyBezier(l.ctx, 3, two, 3);  // one segment, its last two control points the third
  // The missing fourth point is filled with the third, so the curve ends at (20, 20) and not short
  // of it.
  const auto p = points_of(l.first(el::kPolyline));
  EXPECT_EQ(p.back().x, 20);
  EXPECT_EQ(p.back().y, 20);
  l.forget();
  C_PolyBezier(l.ctx, 4, two, 1);  // degree 1: the control polygon itself
  EXPECT_EQ(points_of(l.first(el::kPolyline)).size(), 4u);
}

TEST(LayerSplines, ANubWithEqualLimitsGivesAHundredEqualSamples) {
  GeoLayer l(lacking({21}));
  const CgiPoint p[3] = {at(0, 0), at(50, 100), at(100, 0)};
  const CgiValue knots[6] = {cgi_f64(0), cgi_f64(0), cgi_f64(0),
                             cgi_f64(1), cgi_f64(1), cgi_f64(1)};
  // Equal limits leave a step of zero, so the 100 samples fall on one point. At 0.5 the quadratic
  // gives x = (0 + 2 x 50 + 100) / 4 = 50 and y = (0 + 2 x 100 + 0) / 4 = 50.
  CNUB(l.ctx, 3, 3, p, knots, cgi_f64(0.5), cgi_f64(0.5));
  auto samples = points_of(l.first(el::kPolyline));
  ASSERT_EQ(samples.size(), 100u);
  EXPECT_EQ(samples.front().x, samples.back().x);
  EXPECT_NEAR(samples.front().x, 50, 1e-9);  // the quadratic's middle
  EXPECT_NEAR(samples.front().y, 50, 1e-9);
}

// A sample costs the square of the order, which a short element does not pay for: an order
// past the bound draws nothing (at once), while one at the bound is still drawn.
TEST(LayerSplines, AnOrderPastTheBoundDrawsNothing) {
  for (const std::int32_t order : {64, 65, 8000}) {
    GeoLayer l(lacking({21}));
    const std::int32_t n = order == 8000 ? 1 : 64;
    std::vector<CgiPoint> p;
    for (std::int32_t i = 0; i < n; ++i) p.push_back(at(i * 10.0, (i % 2) * 100.0));
    std::vector<CgiValue> knots;
    for (std::int32_t i = 0; i < n + order; ++i) knots.push_back(cgi_f64(i));
    // A curve of this order over knots 0, 1, 2, ... is fully defined from knot order - 1 to knot
    // n. For order 64 with 64 points that is the single interval from 63 to 64.
    CNUB(l.ctx, order, n, p.data(), knots.data(), cgi_f64(order - 1), cgi_f64(n));
    EXPECT_EQ(l.of(el::kPolyline).empty(), order > 64) << order;
  }
}

// A uniform cubic over 100 000 points of a zigzag, sampled at t = 3, 4, ..., 102: at t = m only
// P[m-3], P[m-2] and P[m-1] weigh, as 1/6, 4/6 and 1/6. An order-64 curve over as many points
// costs its order squared a sample, not its order times its points: about what the cubic costs
// (16 times as much before).
TEST(LayerSplines, ALongNubWeighsOnlyThePointsNearEachSample) {
  constexpr std::int32_t n = 100000;
  std::vector<CgiPoint> p;
  for (std::int32_t i = 0; i < n; ++i) p.push_back(at(i, (i % 2) * 600.0));
  double took[2] = {};
  for (const std::int32_t order : {4, 64}) {
    GeoLayer l(lacking({21}));
    std::vector<CgiValue> knots;
    for (std::int32_t i = 0; i < n + order; ++i) knots.push_back(cgi_f64(i));
    // The clock covers the CNUB call alone; building the long knot list is outside it.
    const auto start = std::chrono::steady_clock::now();
    CNUB(l.ctx, order, n, p.data(), knots.data(), cgi_f64(3), cgi_f64(102));
    took[order == 4 ? 0 : 1] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto samples = points_of(l.first(el::kPolyline));
    ASSERT_EQ(samples.size(), 100u) << order;
    // The order-64 curve is checked for its count and its time. The values that follow hold for
    // the cubic.
    if (order != 4) continue;
    for (std::int32_t m = 3; m <= 102; ++m) {
      // The limits 3 and 102 are 99 apart, so 100 samples are exactly 1 apart and sample m - 3
      // lies at t = m.
      const auto& q = samples[static_cast<std::size_t>(m - 3)];
      // The weights are symmetric about P[m-2], whose x is m - 2, so the neighbours cancel out. In
      // y that middle point is 0 for even m and 600 for odd m.
      EXPECT_NEAR(q.x, m - 2, 1e-6) << m;
      EXPECT_NEAR(q.y, m % 2 == 0 ? 200 : 400, 1e-6) << m;  // 600 x (1 + 1) / 6 or 600 x 4 / 6
    }
  }
  // The fixed 0.05 s keeps the ratio from failing on timer noise when the cubic takes almost no
  // time.
  EXPECT_LT(took[1], 3 * took[0] + 0.05) << took[0];
}

// Knots that fall put a parameter in many intervals at once, so the recursion runs over them all:
// a short curve is drawn so, a long one past the element's budget is not drawn.
TEST(LayerSplines, FallingKnotsAreFollowedWithinTheBudget) {
  for (const std::int32_t n : {4, 20000}) {
    GeoLayer l(lacking({21}));
    std::vector<CgiPoint> p;
    for (std::int32_t i = 0; i < n; ++i) p.push_back(at(i, i % 2));
    std::vector<CgiValue> knots;
    // The knots run 0, 1, 0, 1, ..., so they fall at every second step and a parameter between 0
    // and 1 lies in every rising interval.
    for (std::int32_t i = 0; i < n + 3; ++i) knots.push_back(cgi_f64(i % 2));
    CNUB(l.ctx, 3, n, p.data(), knots.data(), cgi_f64(0), cgi_f64(1));
    EXPECT_EQ(l.of(el::kPolyline).size(), n == 4 ? 1u : 0u) << n;
  }
}

TEST(LayerThreePointEllipticalArcs, BecomeAnEllipticalArcOrAPolylineWhenCollinear) {
  GeoLayer l;
  const CgiPoint p[3] = {at(6000, 5000), at(5000, 6000), at(4000, 5000)};
  const CgiValue identity[4] = {cgi_f64(1), cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  // The layer exists already and holds a capability table beside the driver's, so both are cleared
  // to keep them in step.
  l.driver->capabilities[46] = 0;
  l.emu().core.capabilities[46] = 0;
  C_EllipArc3Pt(l.ctx, p, identity);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kEllipticalArc}));
  const RecordedElement record = l.first(el::kEllipticalArc);
  auto r = record.reader();
  const auto c = r.point();
  EXPECT_NEAR(c.x, 5000, 1e-6);
  EXPECT_NEAR(c.y, 5000, 1e-6);
  // Declarators in one declaration are evaluated from left to right, so a is the first conjugate
  // end and b the second.
  const auto a = r.point(), b = r.point();
  // The arc from p0 over p1: the conjugates turn counter-clockwise.
  EXPECT_GT((a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x), 0);
  // The start vector is (1000, 0), from the centre to p0, and the end vector begins with -1000,
  // towards p2.
  EXPECT_NEAR(r.vdc(), 1000, 1e-6);
  EXPECT_NEAR(r.vdc(), 0, 1e-6);
  EXPECT_NEAR(r.vdc(), -1000, 1e-6);
  l.forget();
  // No ellipse passes through three points on a line, so the points themselves are drawn.
  const CgiPoint line[3] = {at(0, 0), at(1, 1), at(2, 2)};
  C_EllipArc3Pt(l.ctx, line, identity);
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kPolyline}));
  EXPECT_EQ(points_of(l.first(el::kPolyline)).size(), 3u);
}

TEST(LayerReSentArcs, TheirGeometryIsMappedFirst) {
  GeoLayer l;
  l.push(em::xf_rotation_node(std::numbers::pi / 2));
  const CgiPoint centre = at(100, 0);
  const CgiValue vectors[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  CCircArcCtr(l.ctx, &centre, vectors, cgi_f64(50));
  const RecordedElement arc = l.first(el::kCircularArcCentre);
  auto r = arc.reader();
  const auto c = r.point();
  EXPECT_NEAR(c.x, 0, 1e-9);
  EXPECT_NEAR(c.y, 100, 1e-9);
  // A braced list is evaluated from left to right, so the four reads keep the order of the record;
  // as function arguments they would have none.
  const double v[4] = {r.vdc(), r.vdc(), r.vdc(), r.vdc()};
  EXPECT_NEAR(v[0], 0, 1e-9);  // (1, 0) turned to (0, 1)
  EXPECT_NEAR(v[1], 1, 1e-9);
  EXPECT_NEAR(v[2], -1, 1e-9);  // (0, 1) turned to (-1, 0)
  EXPECT_NEAR(r.vdc(), 50, 1e-9);
  // The three-point elliptical arc's map: its columns (e0, e3) and (e2, e1) turn as directions.
  const CgiPoint p[3] = {at(1, 0), at(0, 1), at(-1, 0)};
  const CgiValue identity[4] = {cgi_f64(1), cgi_f64(1), cgi_f64(0), cgi_f64(0)};
  C_EllipArc3Pt(l.ctx, p, identity);
  const RecordedElement three = l.first(el::kEllipticalArc3Point);
  auto t = three.reader();
  for (int i = 0; i < 3; ++i) t.point();
  const double e[4] = {t.vdc(), t.vdc(), t.vdc(), t.vdc()};
  // The columns (1, 0) and (0, 1) turn to (0, 1) and (-1, 0), so e0 = 0 and e3 = 1, e2 = -1 and e1
  // = 0.
  EXPECT_NEAR(e[0], 0, 1e-9);
  EXPECT_NEAR(e[1], 0, 1e-9);
  EXPECT_NEAR(e[2], -1, 1e-9);
  EXPECT_NEAR(e[3], 1, 1e-9);
}

// A centre arc runs counter-clockwise from its first vector to its second, and a mirror reverses
// that. The conjugates of an elliptical arc set the direction, so (10, 0) followed by (0, -10) can
// state the clockwise quarter.
TEST(LayerReSentArcs, UnderAMirrorACentreArcGoesAsTheEllipticalArcThatTurnsTheOtherWay) {
  GeoLayer l;
  l.push(em::xf_scale_node(em::kMatrix2D, 1, -1));
  const CgiPoint centre = at(0, 0);
  const CgiValue vectors[4] = {cgi_f64(1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
  CCircArcCtr(l.ctx, &centre, vectors, cgi_f64(10));
  ASSERT_EQ(l.sent(), (std::vector<el::Code>{el::kEllipticalArc}));
  const RecordedElement arc = l.first(el::kEllipticalArc);
  auto r = arc.reader();
  r.point();
  const auto a = r.point(), b = r.point();
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(b.y, -10);  // conjugates turn clockwise: the arc runs from east to south
  // The start and end vectors are mirrored like the conjugates: (1, 0) stays and (0, 1) becomes
  // (0, -1).
  EXPECT_NEAR(r.vdc(), 1, 1e-9);
  EXPECT_NEAR(r.vdc(), 0, 1e-9);
  EXPECT_NEAR(r.vdc(), 0, 1e-9);
  EXPECT_NEAR(r.vdc(), -1, 1e-9);
}

}  // namespace
}  // namespace metaink::test
