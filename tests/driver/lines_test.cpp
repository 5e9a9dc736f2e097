// Lines that no metafile pen draws exactly ("Line Mode" 120), as the written file shows them:
// wide bodies with their joins, line-end shapes and dashes, all filled polygons in the line
// colour; and the pen's dashed gaps in the auxiliary colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::Pair;

constexpr std::uint32_t kWmfPolygon = 0x0324, kWmfPolyline = 0x0325, kWmfSetBkColor = 0x0201;
constexpr std::uint32_t kEmfPolygon16 = 86, kEmfPolyline16 = 87, kEmfSetBkColor = 25;
constexpr const char* kExactLines = "Line Mode=120\n";

using Ring = std::vector<Pair>;

// A 10000 x 10000 direct-colour picture under exact lines whose body `draw` fills; `draw` gets
// the VDC length of one device unit.
Metafile picture(int kind, const std::function<void(BindingContext*, double unit)>& draw,
                 const char* profile = kExactLines) {
  return direct_picture(
      kind, 10000,
      [&](BindingContext* ctx) { draw(ctx, 1 / driver::open_driver()->state.mapping_scale_y); },
      profile);
}

std::vector<Ring> all_points(const Metafile& file, std::uint32_t wmf, std::uint32_t emf) {
  std::vector<Ring> found;
  for (const auto* r : file.all(file.format == Format::kEmf ? emf : wmf))
    found.push_back(metaink::testing::points_of(*r, file.format));
  return found;
}

std::vector<Ring> polygons(const Metafile& file) {
  return all_points(file, kWmfPolygon, kEmfPolygon16);
}

bool inside(const Ring& ring, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].first, yi = ring[i].second;
    const double xj = ring[j].first, yj = ring[j].second;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

bool covered(const std::vector<Ring>& rings, double x, double y) {
  return std::any_of(rings.begin(), rings.end(), [&](const Ring& r) { return inside(r, x, y); });
}

// Where (x, y) projects onto the segment from a to b: 0 at a, 1 at b.
double along(double x, double y, const Pair& a, const Pair& b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  return ((x - a.first) * dx + (y - a.second) * dy) / (dx * dx + dy * dy);
}

// Behind the line's start or past its end, where its butt caps leave the plane open.
bool beyond_ends(double x, double y, const Ring& line) {
  const std::size_t n = line.size();
  return along(x, y, line[0], line[1]) < 0 || along(x, y, line[n - 2], line[n - 1]) > 1;
}

double distance_to_segment(double x, double y, const Pair& a, const Pair& b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double t = std::clamp(along(x, y, a, b), 0.0, 1.0);
  return std::hypot(x - a.first - t * dx, y - a.second - t * dy);
}

double distance_to_line(double x, double y, const Ring& line) {
  double best = 1e300;
  for (std::size_t i = 1; i < line.size(); ++i)
    best = std::min(best, distance_to_segment(x, y, line[i - 1], line[i]));
  return best;
}

const CgiPoint kBent[3] = {point(2000, 2000), point(6000, 2000), point(6000, 6000)};

// The bent line drawn 100 device units wide, then again as a thin reference line whose record
// gives the device points.
Metafile wide_bent_line(int kind, std::uint16_t join) {
  return picture(kind, [&](BindingContext* ctx, double unit) {
    C_SetLineJoinType(ctx, join);
    CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(100 * unit))));
    CLine(ctx, 3, kBent);
    CSetLineWidth(ctx, cgi_i16(1));
    CLine(ctx, 3, kBent);
  });
}

TEST(ExactLines, AWideLineCoversThePointsWithinHalfItsWidthAndNoMore) {
  for (int kind : {kStandardWmf, kEmf}) {
    for (std::uint16_t join : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << kind << " join " << join);
      const Metafile file = wide_bent_line(kind, join);
      const auto lines = all_points(file, kWmfPolyline, kEmfPolyline16);
      ASSERT_EQ(lines.size(), 1u);  // only the thin line is a pen's
      const Ring& centre = lines[0];
      const std::vector<Ring> body = polygons(file);
      ASSERT_FALSE(body.empty());
      int near = 0, far = 0;
      const auto [low_x, high_x] = std::minmax({centre[0].first, centre[1].first, centre[2].first});
      const auto [low_y, high_y] =
          std::minmax({centre[0].second, centre[1].second, centre[2].second});
      for (double x = low_x - 120; x <= high_x + 120; x += 7) {
        for (double y = low_y - 120; y <= high_y + 120; y += 7) {
          if (beyond_ends(x, y, centre)) continue;
          const double d = distance_to_line(x, y, centre);
          const double from_vertex = std::hypot(x - centre[1].first, y - centre[1].second);
          // A bevel cuts the outer corner at 35 units from the vertex.
          const bool bevelled_corner = join == 2 && from_vertex < 52;
          if (d <= 48 && !bevelled_corner) {
            ++near;
            EXPECT_TRUE(covered(body, x, y)) << x << " " << y;
          } else if (d >= 52 && from_vertex > 75) {
            // Away from the corner, whose mitre reaches further out.
            ++far;
            EXPECT_FALSE(covered(body, x, y)) << x << " " << y;
          }
        }
      }
      EXPECT_GT(near, 1000);
      EXPECT_GT(far, 1000);
    }
  }
}

TEST(ExactLines, ARightAngleMitreLiesSeventyOneFromTheVertex) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = wide_bent_line(kind, 0);
    const Pair vertex = all_points(file, kWmfPolyline, kEmfPolyline16).at(0)[1];
    // The corner's vertices: the offsets at 50 and the mitre point.
    double furthest = 0;
    for (const Ring& ring : polygons(file)) {
      for (const Pair& p : ring) {
        const double d = std::hypot(p.first - vertex.first, p.second - vertex.second);
        if (d < 100) furthest = std::max(furthest, d);
      }
    }
    EXPECT_NEAR(furthest, 50 * std::sqrt(2.0), 1.5) << kind;
  }
}

TEST(ExactLines, AnArrowsTipIsOnTheEndPointAndTheLineStopsAtItsBase) {
  const CgiPoint line[2] = {point(2000, 5000), point(8000, 5000)};
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(kind, [&](BindingContext* ctx, double unit) {
      CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(40 * unit))));
      C_SetLineEndStyleAttr(ctx, 2, 2, cgi_f64(1), cgi_f64(1));  // an open arrow at the end
      CLine(ctx, 2, line);
      C_SetLineEndStyleAttr(ctx, 2, 0, cgi_f64(1), cgi_f64(1));
      CSetLineWidth(ctx, cgi_i16(1));
      CLine(ctx, 2, line);
    });
    const Ring centre = all_points(file, kWmfPolyline, kEmfPolyline16).at(0);
    const Pair end = centre[1];
    const std::vector<Ring> rings = polygons(file);
    // The arrow: a closed triangle whose tip is the end point and whose base is the shape's
    // length (the line width) back along the line.
    const auto arrow = std::find_if(rings.begin(), rings.end(), [&](const Ring& r) {
      return std::any_of(r.begin(), r.end(), [&](const Pair& p) {
        return std::hypot(p.first - end.first, p.second - end.second) <= 1;
      });
    });
    ASSERT_NE(arrow, rings.end()) << kind;
    EXPECT_EQ(arrow->size(), 4u) << kind;
    // The body ends at the arrow's base, half the shape's length from the tip.
    double body_end = -1e300;
    for (const Ring& r : rings)
      if (&r != &*arrow)
        for (const Pair& p : r) body_end = std::max(body_end, double(p.first));
    EXPECT_NEAR(end.first - body_end, 20, 1.5) << kind;
  }
}

TEST(ExactLines, DashesFollowTheirPatternInTheLineWidth) {
  // Type 2 is dashes of 4 and gaps of 3 line widths: at 20 units, 80 drawn and 60 skipped; a
  // line of 7 cycles and a half ends in a dash.
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(kind, [&](BindingContext* ctx, double u) {
      const CgiPoint line[2] = {
          point(1000, 5000), point(static_cast<std::int16_t>(1000 + std::lround(1090 * u)), 5000)};
      CSetLineType(ctx, 2);
      CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(20 * u))));
      CLine(ctx, 2, line);
    });
    std::vector<std::pair<int, int>> dashes;  // x extents of the dash bodies
    for (const Ring& r : polygons(file)) {
      const auto [low, high] = std::minmax_element(
          r.begin(), r.end(), [](const Pair& a, const Pair& b) { return a.first < b.first; });
      if (high->first - low->first > 2) dashes.emplace_back(low->first, high->first);
    }
    std::sort(dashes.begin(), dashes.end());
    ASSERT_EQ(dashes.size(), 8u) << kind;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
      EXPECT_NEAR(dashes[i].second - dashes[i].first, 80, 1.5) << kind << " " << i;
      if (i > 0) {
        EXPECT_NEAR(dashes[i].first - dashes[i - 1].second, 60, 1.5) << kind << " " << i;
      }
    }
  }
}

// A small element of long dashed segments does not become a huge file: past a bound on the
// dashes of one line, the rest of it is drawn solid, up to its last point.
TEST(ExactLines, TheDashesOfOneLineAreBoundedAndTheRestIsSolid) {
  const Metafile file = picture(kEmf, [&](BindingContext* ctx, double u) {
    std::vector<CgiPoint> zigzag;
    for (int i = 0; i <= 200; ++i)
      zigzag.push_back(point(i % 2 == 0 ? 0 : 10000, static_cast<std::int16_t>(i * 40)));
    CSetLineType(ctx, 2);
    CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(3 * u))));
    CLine(ctx, static_cast<std::int32_t>(zigzag.size()), zigzag.data());
  });
  const std::vector<Ring> pieces = all_points(file, kWmfPolyline, kEmfPolyline16);
  const std::size_t bodies = polygons(file).size();
  // About 10 000 units a segment and 21 a dash cycle: some 95 000 dashes unbounded.
  EXPECT_LT(pieces.size() + bodies, 40000u);
  ASSERT_FALSE(pieces.empty());
  // The last segment is one solid piece back to x = 0, where the line began.
  const Ring& last = pieces.back();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last.back().first, pieces.front().front().first);
  EXPECT_GT(std::abs(last.back().first - last.front().first), 9000);
}

// A filter may define line types by the thousand: each definition and each line finds its
// pattern at the same cost however many came before.
TEST(Lines, ManyLineTypeDefinitionsAreFoundWithoutSearchingThemAll) {
  constexpr int kTypes = 200000;
  std::chrono::duration<double> took{};
  const Metafile file = picture(kEmf, [&](BindingContext* ctx, double) {
    const auto start = std::chrono::steady_clock::now();
    CSetIndPrec(ctx, 32);
    const std::int32_t dashes[2] = {4, 3};
    for (int i = 0; i < kTypes; ++i) CSetLineEdgeTypeDef(ctx, 1000 + i, cgi_f64(-1), 2, dashes);
    // The last one defined again as a pattern of its own, and lines of it.
    const std::int32_t own[4] = {9, 2, 1, 2};
    CSetLineEdgeTypeDef(ctx, 1000 + kTypes - 1, cgi_f64(-1), 4, own);
    CSetLineType(ctx, 1000 + kTypes - 1);
    const CgiPoint line[2] = {point(100, 100), point(900, 100)};
    for (int i = 0; i < 100; ++i) CLine(ctx, 2, line);
    took = std::chrono::steady_clock::now() - start;
    const driver::LineTypeDef* def =
        driver::find_line_type(driver::open_driver()->state.line_types, 1000 + kTypes - 1);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->dashes, (std::vector<std::uint32_t>{9, 2, 1, 2}));
  });
  EXPECT_LT(took.count(), 5.0);
  EXPECT_FALSE(polygons(file).empty());
}

TEST(Lines, AnOpaquePictureShowsTheAuxiliaryColourInDashedGapsOnce) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(
        kind,
        [](BindingContext* ctx, double) {
          const CgiColour aux = rgb(0, 200, 0);
          CSetAuxColr(ctx, &aux);
          CSetTran(ctx, 0);
          CSetLineType(ctx, 2);
          CSetLineWidth(ctx, cgi_i16(1));
          CLine(ctx, 2, kBent);
          CLine(ctx, 2, kBent + 1);
        },
        "");
    const auto backgrounds = file.all(kind == kEmf ? kEmfSetBkColor : kWmfSetBkColor);
    const auto lines = file.all(kind == kEmf ? kEmfPolyline16 : kWmfPolyline);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_FALSE(backgrounds.empty());
    std::size_t before = 0;
    for (const auto* b : backgrounds) {
      if (b->offset < lines[0]->offset) ++before;
      EXPECT_FALSE(b->offset > lines[0]->offset && b->offset < lines[1]->offset) << kind;
    }
    EXPECT_GE(before, 1u);
    const auto* last = *std::find_if(backgrounds.rbegin(), backgrounds.rend(),
                                     [&](const auto* b) { return b->offset < lines[0]->offset; });
    EXPECT_EQ(last->u32(0) & 0xFFFFFF, 0x00C800u) << kind;
  }
}

TEST(Lines, UnderLineModeNativeEveryLineIsOnePenRecord) {
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(
        kind,
        [](BindingContext* ctx, double unit) {
          CSetLineType(ctx, 2);
          CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(100 * unit))));
          C_SetLineEndStyleAttr(ctx, 3, 1, cgi_f64(1), cgi_f64(1));
          CLine(ctx, 3, kBent);
        },
        "");
    EXPECT_EQ(file.count(kind == kEmf ? kEmfPolyline16 : kWmfPolyline), 1u) << kind;
    EXPECT_EQ(file.count(kind == kEmf ? kEmfPolygon16 : kWmfPolygon), 0u) << kind;
  }
}

// A curve drawn in pieces keeps its line ends at its own two ends.
TEST(ExactLines, CurvesInPiecesHaveLineEndsOnlyAtTheirEnds) {
  const CgiPoint spline[6] = {point(1000, 1000), point(2000, 4000), point(3000, 1000),
                              point(4000, 4000), point(5000, 1000), point(6000, 4000)};
  const CgiPoint bezier[7] = {point(1000, 6000), point(2000, 9000), point(3000, 9000),
                              point(4000, 6000), point(5000, 3000), point(6000, 3000),
                              point(7000, 6000)};
  for (int kind : {kStandardWmf, kEmf}) {
    for (int curve = 0; curve < 2; ++curve) {
      const Metafile file = picture(kind, [&](BindingContext* ctx, double unit) {
        CSetLineWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(30 * unit))));
        C_SetLineEndStyleAttr(ctx, 3, 2, cgi_f64(1), cgi_f64(1));  // open arrows at both ends
        if (curve == 0) {
          C_PolySpline(ctx, 6, spline);
        } else {
          C_PolyBezier(ctx, 7, bezier, 3);
        }
      });
      // The arrows are the only triangles: closed rings of 4 points.
      std::size_t arrows = 0;
      for (const Ring& r : polygons(file)) arrows += r.size() == 4 && r.front() == r.back();
      EXPECT_EQ(arrows, 2u) << kind << " " << curve;
    }
  }
}

// A line whose pen cannot be selected (the output takes no more records) reports 303, each time.
TEST(Lines, AFailedPenSelectionIsTheLinesError303) {
  constexpr int kEnoughToFillTheBuffer = 2000;
  for (int kind : {kStandardWmf, kEmf}) {
    Import im(kind, Target::kHostProcedure);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    C_BeginPicBody(im.ctx);
    host_writes_left() = 0;
    auto line = [&](int i) {
      const CgiColour c = rgb(static_cast<std::uint32_t>(i % 256), 0, 0);
      CSetLineColr(im.ctx, &c);
      return CLine(im.ctx, 2, kBent);
    };
    int first = 0;
    while (first < kEnoughToFillTheBuffer && line(first) == 0) ++first;
    ASSERT_LT(first, kEnoughToFillTheBuffer) << kind;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(line(first + i), DRIVER_ERROR_WRITE) << kind << i;
    C_CloseDevice(im.ctx);
    host_writes_left() = -1;
  }
}

// A wide edge is drawn apart from its polygon, as a closed outline: mitred at every corner, the
// first included.
TEST(ExactLines, AWideEdgeIsAClosedOutlineRoundItsPolygon) {
  const CgiPoint square[4] = {point(2000, 2000), point(6000, 2000), point(6000, 6000),
                              point(2000, 6000)};
  for (int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(kind, [&](BindingContext* ctx, double unit) {
      CSetFillIntStyle(ctx, 1);
      CSetEdgeVis(ctx, 1);
      CSetEdgeWidth(ctx, cgi_i16(static_cast<std::int16_t>(std::lround(40 * unit))));
      CPolygon(ctx, 4, square);
      CSetLineWidth(ctx, cgi_i16(1));
      CLine(ctx, 4, square);
    });
    const Ring reference = all_points(file, kWmfPolyline, kEmfPolyline16).at(0);
    std::vector<Ring> rings = polygons(file);
    ASSERT_GT(rings.size(), 1u) << kind;
    rings.erase(rings.begin());  // the fill
    for (const Pair& c : reference) {
      // Just outside each corner, on its diagonal: inside the mitre, 20 units wide each way.
      const double cx = reference[0].first + reference[2].first;
      const double cy = reference[0].second + reference[2].second;
      const double dx = c.first * 2 > cx ? 1 : -1, dy = c.second * 2 > cy ? 1 : -1;
      EXPECT_TRUE(covered(rings, c.first + 12 * dx, c.second + 12 * dy)) << kind;
      EXPECT_FALSE(covered(rings, c.first + 30 * dx, c.second + 30 * dy)) << kind;
    }
  }
}

}  // namespace
}  // namespace metaink::test
