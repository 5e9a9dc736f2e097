/*
 * Checks the geometry of wide lines, line-end shapes and dash patterns against small figures whose
 * answers can be worked out by hand. Functions that draw do so through a sink, and a recorder
 * behind that sink keeps copies of the polygons and polylines for inspection. Wide lines are
 * judged by area: a grid of sample points compares the distance to the centre line with whether a
 * recorded polygon covers the point. The other cases compare vertices, polygon counts, and points
 * moved in place.
 */
#include "driver/drawing/line_ends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/drawing/dashes.h"

namespace metaink::driver {
namespace {

using Outline = std::vector<Point>;

struct Recorder {
  std::vector<Outline> polygons;
  std::vector<Outline> polylines;
  // The sink carries a raw pointer to this recorder, so the recorder must stay alive and in place
  // while the sink is in use. The lambdas capture nothing and reach the recorder through the
  // context argument alone. They copy the points, because a span only refers to storage that
  // belongs to the caller.
  ShapeSink sink() {
    return {.context = this,
            .polygon =
                [](void* c, std::span<Point> p) {
                  static_cast<Recorder*>(c)->polygons.emplace_back(p.begin(), p.end());
                },
            .polyline =
                [](void* c, std::span<Point> p) {
                  static_cast<Recorder*>(c)->polylines.emplace_back(p.begin(), p.end());
                }};
  }
};

Point xy(double x, double y) { return {.x = x, .y = y}; }

// Winding number of the closed outline around (x, y).
int winding(const Outline& o, double x, double y) {
  int w = 0;
  // Edges run between neighbouring points and none is added from last to first, so an outline has
  // to repeat its first point at the end. Fewer than two points give 0.
  for (std::size_t i = 0; i + 1 < o.size(); ++i) {
    const Point& a = o[i];
    const Point& b = o[i + 1];
    // The sign tells on which side of the edge the point lies. For the edge (0,0) to (0,10) and
    // the point (-5,5) it is 0*5 - (-5)*10 = 50, an upward edge with the point on its left, which
    // counts +1.
    const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    // One end of the y range is inclusive and the other exclusive, so a vertex at exactly the
    // sample's height is not counted for both edges that meet there. Horizontal edges match
    // neither test.
    if (a.y <= y && b.y > y && side > 0) ++w;
    if (a.y > y && b.y <= y && side < 0) --w;
  }
  return w;
}

// Each polygon is tested by itself, so overlapping pieces with opposite directions cannot cancel
// each other out as they would if their winding numbers were summed.
bool covered(const std::vector<Outline>& polygons, double x, double y) {
  for (const Outline& o : polygons)
    if (winding(o, x, y) != 0) return true;
  return false;
}

// Distance from (x, y) to the polyline, and whether the nearest place is one of its vertices.
double distance_to(const Outline& line, double x, double y, bool* at_a_vertex = nullptr) {
  double best = INFINITY;
  bool end = false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ex = line[i + 1].x - line[i].x, ey = line[i + 1].y - line[i].y;
    // Position of the perpendicular foot along the segment, 0 at its start and 1 at its end. The
    // unclamped value is kept because it shows whether the nearest place is an end. For (0,0) to
    // (1000,0) and x = -30 it is -0.03, so the distance is taken to (0,0) and the place counts as
    // a vertex.
    const double raw = ((x - line[i].x) * ex + (y - line[i].y) * ey) / (ex * ex + ey * ey);
    const double s = std::clamp(raw, 0.0, 1.0);
    const double d = std::hypot(line[i].x + s * ex - x, line[i].y + s * ey - y);
    if (d < best) {
      best = d;
      end = raw <= 0 || raw >= 1;
    }
  }
  if (at_a_vertex != nullptr) *at_a_vertex = end;
  return best;
}

// The 0.1 margin on either side of 50, half the width, leaves room for rounding and for curves
// drawn as straight pieces.
TEST(WideLine, CoversThePointsWithinHalfItsWidth) {
  const Outline open = {xy(0, 0), xy(1000, 0), xy(1400, 700), xy(600, 900), xy(600, 300)};
  const Outline closed = {xy(0, 0), xy(1000, 0), xy(1400, 700), xy(600, 900), xy(0, 0)};
  struct Case {
    std::uint16_t join;
    std::uint16_t cap;
    std::uint32_t mode;
  };
  for (const Case& c :
       {Case{kJoinMitre, kCapButt, kWideOpen}, Case{kJoinRound, kCapRound, kWideOpen},
        Case{kJoinBevel, kCapSquare, kWideOpen}, Case{kJoinMitre, kCapRound, kWideOpen},
        Case{kJoinBevel, kCapButt, kWideClosed}, Case{kJoinRound, kCapButt, kWideClosed}}) {
    const Outline& line = c.mode == kWideClosed ? closed : open;
    Recorder r;
    PointTransformState transform;
    WideLine wide{.width = 100,
                  .start = {.kind = c.cap},
                  .end = {.kind = c.cap},
                  .join = c.join,
                  .mode = c.mode};
    dd_line_ends(transform, wide, line, r.sink());
    ASSERT_FALSE(r.polygons.empty());
    int checked = 0;
    // The figures span 0 to 1400 by 0 to 900, so the grid reaches 120 beyond them on each side,
    // more than the half width of 50.
    for (double x = -120; x <= 1520; x += 10) {
      for (double y = -120; y <= 1020; y += 10) {
        // Butt ends and bevels cut the corners off: there only the segments' sides count.
        bool at_vertex = false;
        const double d = distance_to(line, x, y, &at_vertex);
        // A closed line has no free ends, so its butt cap setting cuts nothing off and the
        // vertices are still checked when the join is round.
        const bool cut = c.join == kJoinBevel || (c.cap == kCapButt && c.mode != kWideClosed);
        if (d < 49.9 && (!at_vertex || !cut)) {
          ++checked;
          EXPECT_TRUE(covered(r.polygons, x, y)) << c.join << " " << x << "," << y;
        }
        // Round caps and joins reach no further than half the width.
        if (c.join == kJoinRound && c.cap == kCapRound && d > 50.1) {
          EXPECT_FALSE(covered(r.polygons, x, y)) << x << "," << y;
        }
      }
    }
    // Guards against a case passing because its conditions skipped nearly all the samples.
    EXPECT_GT(checked, 1000);
    // Depth must be back at 0 after the call, so the transform state can be used again for the
    // next drawing.
    EXPECT_EQ(transform.depth, 0u);
  }
}

TEST(WideLine, RightAngleMitreLiesSeventyOneFromTheVertexAndSharpOnesAreBevelled) {
  Recorder r;
  PointTransformState transform;
  const Outline corner = {xy(0, 0), xy(1000, 0), xy(1000, 1000)};
  dd_line_ends(transform, {.width = 100, .start = {}, .end = {}}, corner, r.sink());
  // Two butt caps, then the mitred segment and the last segment.
  ASSERT_EQ(r.polygons.size(), 4u);
  const Outline& mitred = r.polygons[2];
  ASSERT_EQ(mitred.size(), 7u);
  // Offsetting both segments by 50 puts the corners at (1050,-50) and (950,50), each sqrt(50² +
  // 50²) = 70.71 from the vertex. Points 5 and 2 are these two.
  EXPECT_NEAR(std::hypot(mitred[5].x - 1000, mitred[5].y), 70.71, 0.01);
  EXPECT_NEAR(std::hypot(mitred[2].x - 1000, mitred[2].y), 70.71, 0.01);
  EXPECT_EQ(r.polygons[3].size(), 5u);

  Recorder sharp;
  // The line turns back at an angle of about 0.02 radians. A full mitre would reach about 50 /
  // sin(0.01) = 5000 units past the vertex, whereas here each point must stay within 51 of one of
  // the line's three points.
  dd_line_ends(transform, {.width = 100, .start = {}, .end = {}},
               Outline{xy(0, 0), xy(1000, 0), xy(0, 20)}, sharp.sink());
  for (const Point& v : sharp.polygons[2]) {
    const double from_vertex = std::hypot(v.x - 1000, v.y);
    EXPECT_TRUE(from_vertex < 51 || std::hypot(v.x, v.y) < 51 || std::hypot(v.x, v.y - 20) < 51);
  }
}

TEST(WideLine, ModesChooseCapsAndBody) {
  const Outline line = {xy(0, 0), xy(500, 0), xy(500, 500), xy(0, 0)};
  struct Case {
    std::uint32_t mode;
    std::uint16_t join;
    std::size_t polygons;
  };
  // The line has three segments. An open mitred line gives two caps and three bodies, 5 polygons,
  // and a closed one only the three bodies. With round joins the open line also gives 3, so its
  // round caps add no polygons of their own.
  for (const Case& c : {Case{kWideOpen, kJoinMitre, 5}, Case{kWideCapsOnly, kJoinMitre, 2},
                        Case{kWideCapsOnly, kJoinRound, 2}, Case{kWideClosed, kJoinMitre, 3},
                        Case{kWideOpen, kJoinRound, 3}, Case{kWideClosed, kJoinBevel, 3}}) {
    Recorder r;
    PointTransformState transform;
    dd_line_ends(transform,
                 {.width = 40,
                  .start = {.kind = kCapRound},
                  .end = {.kind = kCapRound},
                  .join = c.join,
                  .mode = c.mode},
                 line, r.sink());
    EXPECT_EQ(r.polygons.size(), c.polygons) << c.mode << " " << c.join;
  }
  // Without caps the ends stay flat: nothing reaches behind the first point.
  Recorder flat;
  PointTransformState transform;
  dd_line_ends(transform,
               {.width = 40,
                .start = {.kind = kCapRound},
                .end = {.kind = kCapRound},
                .join = kJoinRound,
                .mode = kWideOpenWithoutCaps},
               line, flat.sink());
  // The first segment runs along +x from x = 0, where a round cap of radius 20 would reach x =
  // -20.
  for (const Point& v : flat.polygons.front()) EXPECT_GE(v.x, -1e-9);
}

TEST(WideLine, SeparatorsSplitTheLineAndTheCallersPointsStay) {
  const Outline line = {xy(0, 0),           xy(100, 0), xy(100, 0),
                        xy(kSeparatorX, 0), xy(0, 300), xy(100, 300)};
  const Outline before = line;
  Recorder r;
  PointTransformState transform;
  // The repeated point (100,0) adds no segment, which leaves one polygon for each side of the
  // separator.
  dd_line_ends(transform, {.width = 10, .start = {}, .end = {}, .join = kJoinRound}, line,
               r.sink());
  EXPECT_EQ(r.polygons.size(), 2u);
  for (std::size_t i = 0; i < line.size(); ++i) EXPECT_EQ(line[i].x, before[i].x);
  // No join reaches across a separator: the piece after it lies along its own segment.
  for (const std::uint16_t join : {kJoinRound, kJoinBevel}) {
    Recorder apart;
    dd_line_ends(transform, {.width = 10, .start = {}, .end = {}, .join = join}, line,
                 apart.sink());
    ASSERT_EQ(apart.polygons.size(), 2u) << join;
    for (const Point& v : apart.polygons[1]) EXPECT_NEAR(v.y, 300, 5 + 1e-9) << join;
    for (const Point& v : apart.polygons[0]) EXPECT_NEAR(v.y, 0, 5 + 1e-9) << join;
  }
  Recorder none;
  // Two equal points have no direction to offset along, so nothing is drawn.
  dd_line_ends(transform, {.width = 10, .start = {}, .end = {}}, Outline{xy(5, 5), xy(5, 5)},
               none.sink());
  EXPECT_TRUE(none.polygons.empty());
}

TEST(LineEnd, ArrowTipIsOnTheEndPointAndTheLineStopsAtItsBase) {
  const Outline original = {xy(100, 100), xy(200, 100), xy(300, 150)};
  Outline line = original;
  Recorder r;
  PointTransformState transform;
  // A 20 units wide line: the open arrow (kind 2) at the start, the notched (kind 1) at the end.
  draw_line_end_shapes(transform, {.kind = 2}, {.kind = 1}, 20, line, r.sink());
  ASSERT_EQ(r.polygons.size(), 2u);
  const Outline& start = r.polygons[0];
  ASSERT_EQ(start.size(), 4u);
  EXPECT_NEAR(start[1].x, 100, 1e-9);
  EXPECT_NEAR(start[1].y, 100, 1e-9);
  EXPECT_NEAR(start[0].x, 120, 1e-3);  // a full length of the width back along the line
  EXPECT_NEAR(std::fabs(start[0].y - start[2].y), 20, 1e-2);
  const Outline& end = r.polygons[1];
  EXPECT_NEAR(end[1].x, 300, 1e-9);
  EXPECT_NEAR(end[1].y, 150, 1e-9);
  // The line's ends moved onto the bases, half a length into the line.
  EXPECT_NEAR(line[0].x, 110, 0.01);
  EXPECT_NEAR(line[0].y, 100, 0.01);
  // The last segment is slanted, so the shift is measured as a distance: half of the arrow's
  // length of 20 is 10.
  EXPECT_NEAR(std::hypot(line[2].x - 300, line[2].y - 150), 10, 0.01);
  EXPECT_EQ(transform.depth, 0u);
}

TEST(LineEnd, ShapesAreCentredOnTheEnd) {
  PointTransformState transform;
  // At a scale of 0.01 the disc's radius of 163.83 corresponds to 16383 shape units, and the
  // offset set below is where the centre of a shape must land.
  dd_set_xform(transform, 0.01, 0.01, 0, 0, 1, 0, 1, 1);
  transform.current.offset_x = 50;
  transform.current.offset_y = 60;
  const LineEndPieces slash = line_end_pieces(transform, 13);
  ASSERT_EQ(slash.outline.size(), 2u);
  EXPECT_NEAR((slash.outline[0].x + slash.outline[1].x) / 2, 50, 1e-9);
  EXPECT_NEAR((slash.outline[0].y + slash.outline[1].y) / 2, 60, 1e-9);
  const LineEndPieces bar = line_end_pieces(transform, 6);
  ASSERT_EQ(bar.outline.size(), 2u);
  EXPECT_NEAR(bar.outline[0].x, 50, 1e-9);
  EXPECT_FALSE(bar.filled);
  const LineEndPieces barred = line_end_pieces(transform, 4);
  EXPECT_EQ(barred.outline.size(), 4u);
  EXPECT_EQ(barred.bar.size(), 2u);
  const LineEndPieces disc = line_end_pieces(transform, 10);
  EXPECT_EQ(disc.outline.size(), 33u);
  for (const Point& v : disc.outline) EXPECT_NEAR(std::hypot(v.x - 50, v.y - 60), 163.83, 0.01);
  EXPECT_TRUE(line_end_pieces(transform, 14).outline.empty());
  EXPECT_EQ(line_end_shape(9)->points[2].x, -8192);
}

TEST(LineEnd, PullMovesEveryPointWithinReach) {
  Outline p = {xy(0, 0), xy(3, 0), xy(6, 1), xy(50, 0)};
  // The start moves 8 units, past the points at 3 and 6, so these collapse onto the target too.
  // Otherwise the line would double back on itself. The point at 50 lies beyond the target and
  // stays.
  dd_pull_line_end(xy(8, 0), p, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i].x, 8);
  EXPECT_EQ(p[3].x, 50);
  Outline q = {xy(0, 0), xy(97, 0), xy(100, 0)};
  // With -1 the pull works from the last point backwards: 97 lies between the old end at 100 and
  // the target at 95, so it moves as well.
  dd_pull_line_end(xy(95, 0), q, -1);
  EXPECT_TRUE(q[2].x == 95 && q[1].x == 95 && q[0].x == 0);
}

TEST(Dashes, SlicesKeepTheirShareOfTheCycle) {
  const DashPattern p = {.total = 7, .first_drawn = true, .lengths = {4, 3}};
  struct Case {
    double from, to;
    std::vector<double> lengths;
    bool first_drawn;
  };
  // The bounds are fractions of the total of 7. From 0.5 to 1 is 3.5 to 7, which leaves 0.5 of the
  // drawn 4 and the whole gap of 3. From 0.6 to 0.9 is 4.2 to 6.3, entirely inside the gap, so the
  // slice starts undrawn.
  for (const Case& c : {Case{0.5, 1.0, {0.5, 3}, true}, Case{0, 1, {4, 3}, true},
                        Case{0.6, 0.9, {2.1}, false}, Case{0.25, 0.5, {1.75}, true}}) {
    const DashPattern s = dd_slice_dash_pattern(p, c.from, c.to);
    ASSERT_EQ(s.lengths.size(), c.lengths.size()) << c.from;
    for (std::size_t i = 0; i < s.lengths.size(); ++i)
      EXPECT_NEAR(s.lengths[i], c.lengths[i], 1e-12);
    EXPECT_NEAR(s.total, (c.to - c.from) * 7, 1e-12);
    EXPECT_EQ(s.first_drawn, c.first_drawn);
  }
  // A rounded end beyond the sum stops at the last element.
  const DashPattern ragged = {.total = 7.0000001, .lengths = {4, 3}};
  EXPECT_EQ(dd_slice_dash_pattern(ragged, 0.1, 1.0).lengths.size(), 2u);
}

TEST(Dashes, WalkDrawsTheDrawnElementsAlongTheDirection) {
  Recorder r;
  const DashPattern p = {.total = 20, .lengths = {4, 3, 10, 3}};
  // The direction (0,2) sets only the heading, and its length does not stretch the dashes. From y
  // = 10 the elements end at 14, 17, 27 and 30, with the first and third drawn, and the walk
  // returns the end of the last gap.
  const DevicePoint end = dd_walk_dashes({10, 10}, p, {0, 2}, r.sink());
  ASSERT_EQ(r.polylines.size(), 2u);
  EXPECT_TRUE(r.polylines[0][0].y == 10 && r.polylines[0][1].y == 14);
  EXPECT_TRUE(r.polylines[1][0].y == 17 && r.polylines[1][1].y == 27);
  EXPECT_TRUE(end.x == 10 && end.y == 30);
  Recorder none;
  // A zero or NaN direction gives no heading, so nothing may be drawn.
  dd_walk_dashes({0, 0}, p, {0, 0}, none.sink());
  dd_walk_dashes({0, 0}, p, {NAN, 1}, none.sink());
  EXPECT_TRUE(none.polylines.empty());
}

}  // namespace
}  // namespace metaink::driver
