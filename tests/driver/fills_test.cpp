// Polygon interiors as the metafile shows them: brushes, the background between hatch lines and
// the closed ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "driver/import.h"
#include "driver/pictures.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;
using metaink::testing::Pair;
using metaink::testing::points_of;

constexpr std::uint32_t kWmfPolygon = 0x0324, kWmfCreateBrush = 0x02FC, kWmfSetBkColor = 0x0201;
constexpr std::uint16_t kBrushHatched = 2;
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

const CgiPoint kTriangle[3] = {point(100, 100), point(900, 100), point(500, 800)};

// A metafile (a standard WMF unless `kind` says otherwise) of a 1000 x 1000 direct-colour
// picture whose body `draw` fills.
Metafile picture(const std::function<void(BindingContext*)>& draw, int kind = kStandardWmf) {
  return direct_picture(kind, 1000, draw);
}

TEST(Fills, HatchIndexesChooseTheHatchStyle) {
  // Indexes outside -37 to 6 hatch horizontally.
  const struct {
    std::int32_t index;
    std::uint16_t style;
  } cases[] = {{1, 0},   {2, 1},   {3, 3},   {4, 2},   {5, 4},   {6, 5},  {0, 0}, {-37, 0},
               {-36, 5}, {-35, 2}, {-32, 1}, {-25, 4}, {-23, 3}, {-7, 5}, {7, 0}, {-38, 0}};
  for (const auto& c : cases) {
    const Metafile file = picture([&](BindingContext* ctx) {
      CSetFillIntStyle(ctx, 3);
      CSetFillHatchInd(ctx, c.index);
      CPolygon(ctx, 3, kTriangle);
    });
    std::vector<const metaink::testing::MetaRecord*> hatched;
    for (const auto* r : file.all(kWmfCreateBrush))
      if (r->u16(0) == kBrushHatched) hatched.push_back(r);
    ASSERT_EQ(hatched.size(), 1u) << c.index;
    EXPECT_EQ(hatched[0]->u16(6), c.style) << c.index;
    EXPECT_EQ(file.count(kWmfPolygon), 1u) << c.index;
  }
}

TEST(Fills, OpaqueHatchesShowTheAuxiliaryColourOnce) {
  const Metafile file = picture([&](BindingContext* ctx) {
    const CgiColour aux = rgb(0, 0, 255);
    CSetAuxColr(ctx, &aux);
    CSetTran(ctx, 0);
    CSetFillIntStyle(ctx, 3);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 3, kTriangle);
  });
  const auto polygons = file.all(kWmfPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  const metaink::testing::MetaRecord* last_background = nullptr;
  std::size_t between = 0;
  for (const auto& r : file.records) {
    if (r.offset >= polygons[1]->offset) break;
    if (r.type != kWmfSetBkColor) continue;
    if (r.offset < polygons[0]->offset) {
      last_background = &r;
    } else {
      ++between;
    }
  }
  ASSERT_NE(last_background, nullptr);
  EXPECT_EQ(last_background->u32(0) & kRgbMask, 0xFF0000u);
  EXPECT_EQ(between, 0u);
}

TEST(Fills, APolygonIsClosedOnce) {
  const CgiPoint closed[4] = {kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[0]};
  const Metafile file = picture([&](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 4, closed);
  });
  const auto polygons = file.all(kWmfPolygon);
  ASSERT_EQ(polygons.size(), 2u);
  for (const auto* polygon : polygons) {
    const std::vector<Pair> ring = points_of(*polygon, file.format);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back());
  }
}

TEST(Fills, APatternBrushIsStoredBottomUpInBlueGreenRed) {
  constexpr std::uint32_t kEmfPatternBrush = 94, kEmfMonoBrush = 93, kWmfPatternBrush = 0x0142,
                          kEmfPolygon16 = 86;
  constexpr std::uint16_t kWmfDibPattern = 5, kWmfMonoPattern = 3;
  // Top row red, green; bottom row blue, white.
  const std::uint8_t cells[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // Bottom row first as B, G, R, each row padded to 8 bytes.
  const std::uint8_t expected[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  for (const int kind : {kStandardWmf, kEmf}) {
    const Metafile file = picture(
        [&](BindingContext* ctx) {
          CSetPatTable(ctx, 9, 2, 2, 24, cells);
          CSetFillIntStyle(ctx, 2);
          CSetFillPatInd(ctx, 9);
          CPolygon(ctx, 3, kTriangle);
          // The one-bit default pattern 1.
          CSetFillPatInd(ctx, 1);
          CPolygon(ctx, 3, kTriangle);
        },
        kind);
    const bool emf = kind == kEmf;
    const auto& brush = *file.all(emf ? kEmfPatternBrush : kWmfPatternBrush).at(0);
    const std::size_t header = emf ? 24 : 4;
    if (!emf) {
      EXPECT_EQ(brush.u16(0), kWmfDibPattern);
    }
    EXPECT_EQ(brush.i32(header + 4), 2);
    EXPECT_EQ(brush.i32(header + 8), 2);
    EXPECT_EQ(brush.u16(header + 14), 24);
    ASSERT_EQ(brush.size(), header + 40 + sizeof expected) << kind;
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected),
                           brush.data.begin() + static_cast<std::ptrdiff_t>(header + 40)))
        << kind;
    if (emf) {
      EXPECT_EQ(file.count(kEmfMonoBrush), 1u);
    } else {
      const auto brushes = file.all(kWmfPatternBrush);
      EXPECT_EQ(brushes.size(), 2u);
      EXPECT_EQ(brushes.back()->u16(0), kWmfMonoPattern);
    }
    EXPECT_EQ(file.count(emf ? kEmfPolygon16 : kWmfPolygon), 2u) << kind;
  }
}

TEST(Fills, ThePolygonPenDrawsOnlyTheEdgeItCan) {
  constexpr std::uint32_t kWmfCreatePen = 0x02FA, kWmfPolyline = 0x0325;
  constexpr std::uint16_t kInsideFrame = 6, kDash = 1;
  const CgiColour red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  struct Case {
    const char* name;
    std::uint16_t style;
    std::uint16_t edges;
    std::int32_t edge_type;
    std::size_t polygons;              // Polygon records
    std::size_t lines;                 // edges drawn apart
    std::optional<std::uint16_t> pen;  // the style of the last pen made before the polygon
  };
  const Case cases[] = {
      // A hollow interior without edges shows its outline in the fill colour, inside the frame.
      {"hollow, no edges", 0, 0, 1, 1, 0, kInsideFrame},
      // A dashed edge in another colour is no pen's: a null pen, and the edge as a line.
      {"solid, dashed edge", 1, 1, 2, 1, 1, std::nullopt},
      {"solid, solid edge", 1, 1, 1, 1, 0, kInsideFrame},
      // Interior style 5 writes no polygon; its visible edge is still drawn.
      {"style 5, edge", 5, 1, 1, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const Metafile file = picture([&](BindingContext* ctx) {
      CSetFillColr(ctx, &red);
      CSetEdgeColr(ctx, &blue);
      CSetFillIntStyle(ctx, c.style);
      CSetEdgeType(ctx, c.edge_type);
      CSetEdgeVis(ctx, c.edges);
      CPolygon(ctx, 3, kTriangle);
    });
    EXPECT_EQ(file.count(kWmfPolygon), c.polygons) << c.name;
    EXPECT_EQ(file.count(kWmfPolyline), c.lines) << c.name;
    std::optional<std::uint16_t> pen;
    std::uint32_t pen_colour = 0;
    std::uint16_t pen_width = 0;
    for (const auto& r : file.records) {
      if (c.polygons > 0 && r.offset > file.all(kWmfPolygon)[0]->offset) break;
      if (r.type == kWmfCreatePen) pen = r.u16(0), pen_width = r.u16(2), pen_colour = r.u32(6);
    }
    if (c.lines > 0) {
      // The separate edge is drawn with the edge's pen: its colour and dash style.
      const auto polyline = file.all(kWmfPolyline)[0];
      std::uint16_t line_pen = 0;
      for (const auto& r : file.records)
        if (r.offset < polyline->offset && r.type == kWmfCreatePen) line_pen = r.u16(0);
      EXPECT_EQ(line_pen, c.edge_type == 2 ? kDash : kInsideFrame) << c.name;
      continue;
    }
    ASSERT_EQ(pen, c.pen) << c.name;
    if (c.style == 0) {
      EXPECT_EQ(pen_width, 1) << c.name;
      EXPECT_EQ(pen_colour & kRgbMask, 0x0000FFu) << c.name;
    }
  }
}

TEST(Fills, TheFillRuleIsWrittenWhenItChanges) {
  constexpr std::uint32_t kWmfSetPolyFillMode = 0x0106;
  const Metafile file = picture([&](BindingContext* ctx) {
    CSetFillIntStyle(ctx, 1);
    CPolygon(ctx, 3, kTriangle);  // alternate, as the player starts
    C_SetFillMode(ctx, 1);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 3, kTriangle);
    C_SetFillMode(ctx, 0);
    CPolygon(ctx, 3, kTriangle);
  });
  // The picture starts alternate; then winding once, and alternate again.
  const auto modes = file.all(kWmfSetPolyFillMode);
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[1]->u16(0), 2);
  EXPECT_EQ(modes[2]->u16(0), 1);
}

TEST(Fills, APatternBrushIsMadeAgainAfterTheColourTable) {
  constexpr std::uint32_t kWmfPatternBrush = 0x0142;
  const std::uint8_t cells[4] = {1, 2, 3, 4};
  const Metafile file = picture([&](BindingContext* ctx) {
    CSetPatTable(ctx, 9, 2, 2, 8, cells);
    CSetFillIntStyle(ctx, 2);
    CSetFillPatInd(ctx, 9);
    CPolygon(ctx, 3, kTriangle);
    CPolygon(ctx, 3, kTriangle);
    const CgiDirectColour table[1] = {{10, 20, 30}};
    CSetColrTable(ctx, 1, 1, table);
    CPolygon(ctx, 3, kTriangle);
  });
  EXPECT_EQ(file.count(kWmfPatternBrush), 2u);
}

TEST(Fills, AMissingPatternIsToldToTheHostAndTheFirstPatternUsed) {
  static int calls = 0;
  std::size_t brushes[2] = {0, 0};
  int messages[2] = {0, 0};
  for (const std::int32_t index : {1, 40}) {
    Import im(kStandardWmf);
    calls = 0;
    im.host.callback = [](std::uint64_t, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, void*) -> std::uint32_t {
      ++calls;
      return 0;
    };
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    C_BeginPicBody(im.ctx);
    CSetFillIntStyle(im.ctx, 2);
    CSetFillPatInd(im.ctx, index);
    const int before = calls;
    CPolygon(im.ctx, 3, kTriangle);
    messages[index == 1 ? 0 : 1] = calls - before;
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    brushes[index == 1 ? 0 : 1] = must_read(im.result()).count(0x0142);
  }
  EXPECT_EQ(messages[0], 0);
  EXPECT_EQ(messages[1], 1);
  EXPECT_EQ(brushes[1], brushes[0]);  // pattern 1 stands in for the missing one
  EXPECT_EQ(brushes[1], 1u);
}

// The part of the clip box that the rectangular rings cover, by the alternate rule: each ring
// inside the one before it is a hole.
double covered_fraction(const std::vector<std::vector<Pair>>& rings,
                        const metaink::testing::Box& clip) {
  const auto [cl, cr] = std::minmax(clip.left, clip.right);
  const auto [ct, cb] = std::minmax(clip.top, clip.bottom);
  double area = 0;
  double sign = 1;
  for (const auto& ring : rings) {
    std::int32_t l = ring[0].first, r = l, t = ring[0].second, b = t;
    for (const Pair& p : ring) {
      l = std::min(l, p.first), r = std::max(r, p.first);
      t = std::min(t, p.second), b = std::max(b, p.second);
    }
    const double w = std::max(0, std::min(r, cr) - std::max(l, cl));
    const double h = std::max(0, std::min(b, cb) - std::max(t, ct));
    area += sign * w * h;
    sign = -sign;
  }
  return area / (double(cr - cl) * double(cb - ct));
}

TEST(Figures, AFigureWithAHoleUnderAClipRectangleCoversTheSameAreaInBothFormats) {
  constexpr std::uint32_t kWmfPolyPolygon = 0x0538, kEmfPolygon16 = 86, kWmfIntersect = 0x0416,
                          kEmfIntersect = 30, kEmfBeginPath = 59, kEmfEndPath = 60,
                          kEmfFillPath = 62;
  const CgiPoint outer[2] = {point(100, 100), point(900, 900)};
  const CgiPoint hole[2] = {point(300, 300), point(700, 700)};
  const CgiPoint clip[2] = {point(0, 0), point(600, 1000)};
  // Outer 500 x 800 and hole 300 x 400 inside the clip's 600 x 1000.
  constexpr double kExpected = (500.0 * 800 - 300.0 * 400) / (600.0 * 1000);
  for (const int kind : {kStandardWmf, kEmf}) {
    const bool emf = kind == kEmf;
    const Metafile file = picture(
        [&](BindingContext* ctx) {
          CSetClipRect(ctx, clip);
          CSetClipInd(ctx, 1);
          CSetFillIntStyle(ctx, 1);
          CBeginFigure(ctx);
          QUEN_CRect(ctx, outer);
          CNewRegion(ctx);
          QUEN_CRect(ctx, hole);
          CEndFigure(ctx);
        },
        kind);
    // WMF collects the figure into one polygon set; EMF draws it as a path of its two rings and
    // fills that.
    const auto& set = file.only(emf ? kEmfFillPath : kWmfPolyPolygon);
    std::vector<std::vector<Pair>> rings;
    if (emf) {
      for (const auto* r : file.all(kEmfPolygon16)) rings.push_back(points_of(*r, file.format));
      EXPECT_LT(file.only(kEmfBeginPath).offset, file.all(kEmfPolygon16).front()->offset);
      EXPECT_LT(file.all(kEmfPolygon16).back()->offset, file.only(kEmfEndPath).offset);
    } else {
      rings = metaink::testing::polygons_of(set, file.format);
    }
    ASSERT_EQ(rings.size(), 2u) << kind;
    for (const auto& ring : rings) {
      EXPECT_EQ(ring.size(), 5u) << kind;
      EXPECT_EQ(ring.front(), ring.back()) << kind;
    }
    // The clip rectangle that brackets the fill: the last one before it.
    std::optional<metaink::testing::Box> box;
    for (const auto* r : file.all(emf ? kEmfIntersect : kWmfIntersect))
      if (r->offset < set.offset) box = metaink::testing::box_of(*r, file.format);
    ASSERT_TRUE(box) << kind;
    EXPECT_NEAR(covered_fraction(rings, *box), kExpected, 0.01) << kind;
  }
}

// A subpolygon of more points than a WMF PolyPolygon can count is refused with 303, for a polygon
// set and for a figure of several regions alike: never a record whose counts disagree with its
// points. An EMF counts them in 32 bits and draws both.
TEST(Fills, ASubpolygonTooLongForAWmfCountIsRefusedNotCut) {
  constexpr std::uint32_t kWmfPolyPolygon = 0x0538, kEmfPolyPolygon16 = 91;
  constexpr std::uint16_t kCloses = 2;
  constexpr std::size_t kRing = 70000;
  std::vector<CgiFlaggedPoint> set;
  auto at = [](int x, int y, std::uint16_t flag) {
    CgiFlaggedPoint p{};
    p.x = cgi_i32(x);
    p.y = cgi_i32(y);
    p.flag = flag;
    return p;
  };
  for (std::size_t i = 0; i < kRing; ++i) {
    const int x = 100 + static_cast<int>(i % 700), y = 100 + static_cast<int>(i / 700) * 7;
    set.push_back(at(x, y + static_cast<int>(i % 2) * 5, i + 1 == kRing ? kCloses : 0));
  }
  for (const auto& [x, y] : {Pair{850, 850}, Pair{950, 850}, Pair{950, 950}, Pair{850, 950}})
    set.push_back(at(x, y, x == 850 && y == 950 ? kCloses : 0));
  const std::function<std::uint16_t(BindingContext*)> draws[] = {
      [&](BindingContext* c) {
        return CPolygonSet(c, static_cast<std::int32_t>(set.size()), set.data());
      },
      [&](BindingContext* c) {
        CBeginFigure(c);
        std::vector<CgiPoint> ring;
        for (std::size_t i = 0; i < kRing; ++i) ring.push_back({set[i].x, set[i].y});
        CPolygon(c, static_cast<std::int32_t>(ring.size()), ring.data());
        CNewRegion(c);
        std::vector<CgiPoint> square;
        for (std::size_t i = kRing; i < set.size(); ++i) square.push_back({set[i].x, set[i].y});
        CPolygon(c, 4, square.data());
        return CEndFigure(c);
      }};
  for (int kind : {kStandardWmf, kEmf}) {
    for (std::size_t which = 0; which < std::size(draws); ++which) {
      const auto& draw = draws[which];
      Import im(kind);
      C_OpenDevice(im.ctx, "x");
      CSetIntPrec(im.ctx, 32);
      CSetVDCType(im.ctx, 0);
      C_BeginPic(im.ctx, "x");
      CSetColrSelMode(im.ctx, 1);
      const CgiPoint extent[2] = {{cgi_i32(0), cgi_i32(0)}, {cgi_i32(1000), cgi_i32(1000)}};
      CSetVDCExtent(im.ctx, extent);
      C_BeginPicBody(im.ctx);
      CSetFillIntStyle(im.ctx, 1);
      const std::uint16_t status = draw(im.ctx);
      C_EndPic(im.ctx);
      C_CloseDevice(im.ctx);
      const Metafile file = must_read(im.result());
      if (kind == kEmf) {
        EXPECT_EQ(status, 0);
        if (which == 1) continue;  // an EMF figure is a path
        const auto rings = metaink::testing::polygons_of(file.only(kEmfPolyPolygon16), file.format);
        ASSERT_EQ(rings.size(), 2u);
        EXPECT_EQ(rings[0].size(), kRing);
        EXPECT_EQ(rings[1].size(), 4u);
      } else {
        EXPECT_EQ(status, 303) << which;
        EXPECT_EQ(file.count(kWmfPolyPolygon), 0u) << which;
      }
    }
  }
}

// A picture (mode `mode`, output kind `kind`) that defines patterns 20, solid red, and 21, solid
// blue, of `side` x `side` 24-bit cells, and fills `fills` triangles with them by turns.
Metafile alternated_patterns(int kind, std::uint16_t mode, int side, int fills) {
  const auto cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 3;
  std::vector<std::uint8_t> red(cells, 0), blue(cells, 0);
  for (std::size_t i = 0; i < cells; i += 3) {
    red[i] = 255;
    blue[i + 2] = 255;
  }
  return direct_picture(
      kind, 1000,
      [&](BindingContext* ctx) {
        CSetPatTable(ctx, 20, side, side, 24, red.data());
        CSetPatTable(ctx, 21, side, side, 24, blue.data());
        CSetFillIntStyle(ctx, 2);
        for (int i = 0; i < fills; ++i) {
          CSetFillPatInd(ctx, 20 + (i & 1));
          CPolygon(ctx, 3, kTriangle);
        }
      },
      "", mode);
}

constexpr std::uint32_t kEmfPolygon16 = 86, kEmfCreateBrush = 39, kEmfPatternBrush = 94,
                        kWmfPatternBrush = 0x0142;

// Each fill that selects a pattern after another brush writes the pattern's bitmap anew. Two
// large patterns alternated a thousand times stay within a fixed size: past the budget of 16 MB
// of pattern bitmaps the fills still come, with a solid brush of the pattern's mean colour.
TEST(Fills, AlternatedLargePatternsStayWithinTheirBudget) {
  constexpr std::size_t kBudget = std::size_t{16} << 20, kSlack = std::size_t{1} << 20;
  constexpr int kFills = 1000;
  for (const std::uint16_t mode : {1, 0}) {
    for (const int kind : {kStandardWmf, kEmf}) {
      const auto start = std::chrono::steady_clock::now();
      const Metafile file = alternated_patterns(kind, mode, 256, kFills);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const bool emf = kind == kEmf;
      const std::size_t bytes = emf ? file.emf.bytes : std::size_t{file.size_words} * 2;
      EXPECT_LT(bytes, kBudget + kSlack) << mode << " " << kind;
      EXPECT_LT(seconds, 1.0) << mode << " " << kind;
      const auto polygons = file.all(emf ? kEmfPolygon16 : kWmfPolygon);
      ASSERT_EQ(polygons.size(), std::size_t{kFills}) << mode << " " << kind;
      // The last fill, with the blue pattern, paints with a solid blue brush made before it.
      const MetaRecord* last = nullptr;
      for (const auto* r : file.all(emf ? kEmfCreateBrush : kWmfCreateBrush))
        if (r->offset < polygons.back()->offset) last = r;
      ASSERT_NE(last, nullptr) << mode << " " << kind;
      const std::uint32_t colour = emf ? last->u32(8) : last->u32(2);
      EXPECT_EQ(colour & kRgbMask, 0xFF0000u) << mode << " " << kind;
    }
  }
}

// Modest patterns selected again after other brushes are written whole each time, as before.
TEST(Fills, ModestPatternsUsedAgainAreWrittenWhole) {
  for (const int kind : {kStandardWmf, kEmf}) {
    const bool emf = kind == kEmf;
    const Metafile file = alternated_patterns(kind, 1, 16, 6);
    const auto brushes = file.all(emf ? kEmfPatternBrush : kWmfPatternBrush);
    ASSERT_EQ(brushes.size(), 6u) << kind;
    // 16 rows of 48 bytes after the 40-byte bitmap header.
    for (const auto* brush : brushes) EXPECT_EQ(brush->size(), (emf ? 24u : 4u) + 40 + 16 * 48);
  }
}

// A pattern whose bitmap alone passes the budget is drawn solid from its first fill, in the mean
// of the colours its cells paint: table entries for indexed cells, the fill and auxiliary
// colours for one-bit cells. Each pattern here is half one colour, half the other.
TEST(Fills, APatternPastTheBudgetPaintsItsMeanColour) {
  const struct {
    int nx, ny, precision;
    std::size_t row;  // bytes
    std::uint8_t left, right;
  } cases[] = {{4100, 4100, 8, 4100, 1, 2}, {32768, 4200, 0, 4096, 0xFF, 0}};
  const CgiDirectColour table[3] = {{0, 0, 0}, {200, 40, 0}, {0, 40, 100}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> cells(c.row * static_cast<std::size_t>(c.ny), c.right);
    for (std::size_t at = 0; at < cells.size(); at += c.row)
      std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(at), c.row / 2, c.left);
    for (const int kind : {kStandardWmf, kEmf}) {
      const bool emf = kind == kEmf;
      const Metafile file = picture(
          [&](BindingContext* ctx) {
            CSetColrTable(ctx, 0, 3, table);
            const CgiColour fill = rgb(200, 40, 0), aux = rgb(0, 40, 100);
            CSetFillColr(ctx, &fill);
            CSetAuxColr(ctx, &aux);
            CSetPatTable(ctx, 20, c.nx, c.ny, c.precision, cells.data());
            CSetFillIntStyle(ctx, 2);
            CSetFillPatInd(ctx, 20);
            CPolygon(ctx, 3, kTriangle);
          },
          kind);
      EXPECT_EQ(file.count(emf ? kEmfPatternBrush : kWmfPatternBrush), 0u) << c.precision;
      const auto polygons = file.all(emf ? kEmfPolygon16 : kWmfPolygon);
      ASSERT_EQ(polygons.size(), 1u) << c.precision << " " << kind;
      const MetaRecord* last = nullptr;
      for (const auto* r : file.all(emf ? kEmfCreateBrush : kWmfCreateBrush))
        if (r->offset < polygons.back()->offset) last = r;
      ASSERT_NE(last, nullptr) << c.precision << " " << kind;
      EXPECT_EQ((emf ? last->u32(8) : last->u32(2)) & kRgbMask, 0x322864u)
          << c.precision << " " << kind;
    }
  }
}

}  // namespace
}  // namespace metaink::test
