// Gradient interiors, judged by playing the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "driver/drawing/gradients.h"
#include "driver/drawing/playback.h"
#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;
using metaink::testing::Pair;

namespace wmf {
constexpr std::uint32_t kPolygon = 0x0324, kPolyPolygon = 0x0538, kPolyline = 0x0325,
                        kCreateBrush = 0x02FC, kSelectObject = 0x012D, kDeleteObject = 0x01F0,
                        kSetRop2 = 0x0104, kEscape = 0x0626, kCreatePen = 0x02FA,
                        kCreatePatternBrush = 0x0142, kCreateFont = 0x02FB, kEllipse = 0x0418,
                        kRoundRect = 0x061C;
}
namespace emf {
constexpr std::uint32_t kPolygon16 = 86, kPolyPolygon16 = 91, kPolyline16 = 87, kCreateBrush = 39,
                        kSelectObject = 37, kDeleteObject = 40, kBeginPath = 59, kEndPath = 60,
                        kSelectClipPath = 67, kSaveDc = 33, kRestoreDc = 34, kSetRop2 = 20,
                        kCreatePen = 38, kEllipse = 42, kRoundRect = 44;
}
constexpr std::int32_t kRop2NotXor = 10;

constexpr std::int32_t kSide = 1000;

// A 1000 x 1000 direct-colour picture (VDC y up) whose body `draw` fills.
Metafile picture(int kind, const std::function<void(BindingContext*)>& draw,
                 const std::string& extra = "") {
  return direct_picture(kind, kSide, draw, extra);
}

// The device box of the picture: the bounds of everything drawn.
struct Frame {
  std::int32_t x0, y0, size;
};
Frame frame_of(const Metafile& file) {
  std::int32_t lo_x = INT32_MAX, lo_y = INT32_MAX, hi_x = INT32_MIN, hi_y = INT32_MIN;
  auto take = [&](std::int32_t x, std::int32_t y) {
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
    lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  };
  for (const MetaRecord& r : file.records) {
    if (r.type == wmf::kPolyline || (file.format == Format::kEmf && r.type == emf::kPolyline16))
      for (const Pair& p : metaink::testing::points_of(r, file.format)) take(p.first, p.second);
    // The outline of a box shape drawn again with the edge's pen, after the gradient.
    if (r.type == (file.format == Format::kEmf ? emf::kEllipse : wmf::kEllipse)) {
      const auto box = metaink::testing::box_of(r, file.format);
      take(box->left, box->top);
      take(box->right, box->bottom);
    }
  }
  return {lo_x, lo_y, std::max(hi_x - lo_x, hi_y - lo_y)};
}

std::uint32_t red_of(std::uint32_t c) { return c >> 16; }

void gradient_from_red_to_blue(BindingContext* ctx) {
  const CgiPoint axis[2] = {point(200, 500), point(800, 500)};
  const CgiColour colours[2] = {rgb(255, 0, 0), rgb(0, 0, 255)};
  CSetInterpIntDef(ctx, axis, colours, 1);
  CSetFillIntStyle(ctx, 6);
  const CgiColour green = rgb(0, 255, 0);
  CSetEdgeColr(ctx, &green);
  CSetEdgeVis(ctx, 1);
}

// A circle of radius 300 about the centre, and a figure of two cubic Bezier curves that bulge
// out over the same box.
const std::function<void(BindingContext*)> kShapes[] = {
    [](BindingContext* ctx) {
      const CgiPoint centre = point(500, 500);
      CCirc(ctx, &centre, cgi_i16(300));
    },
    [](BindingContext* ctx) {
      const CgiPoint control[7] = {point(200, 500), point(200, 900), point(800, 900),
                                   point(800, 500), point(800, 100), point(200, 100),
                                   point(200, 500)};
      CBeginFigure(ctx);
      C_PolyBezier(ctx, 7, control, 3);
      CEndFigure(ctx);
    },
};

TEST(Gradients, StayInsideTheShapeRunMonotonicallyAndKeepTheEdge) {
  for (const int kind : {kStandardWmf, kEmf}) {
    for (std::size_t shape = 0; shape < std::size(kShapes); ++shape) {
      const Metafile file = picture(kind, [&](BindingContext* ctx) {
        gradient_from_red_to_blue(ctx);
        kShapes[shape](ctx);
      });
      // The edge comes after the gradient, as lines that outline the shape.
      Player player(0, 0, 1, 1);
      player.play(file);
      ASSERT_FALSE(player.lines.empty()) << kind << " " << shape;
      Rings outline;
      for (const Rings& r : player.lines) outline.insert(outline.end(), r.begin(), r.end());
      const Frame f = frame_of(file);
      Player grid(f.x0, f.y0, f.size, 60);
      grid.play(file);
      std::int32_t inside_count = 0;
      for (std::int32_t j = 0; j < grid.n; ++j) {
        std::optional<std::uint32_t> last_red;
        for (std::int32_t i = 0; i < grid.n; ++i) {
          std::vector<Pair> joined;
          for (const auto& ring : outline) joined.insert(joined.end(), ring.begin(), ring.end());
          const bool in = inside({joined}, grid.px(i), grid.py(j));
          const std::uint32_t c = grid.at(i, j);
          if (!in) {
            EXPECT_EQ(c, kWhite) << kind << " " << shape << " at " << i << "," << j;
            continue;
          }
          ++inside_count;
          // Red runs down and blue up from left to right, green never shows.
          EXPECT_EQ((c >> 8) & 0xFF, 0u) << kind << " " << shape;
          EXPECT_NEAR(double(red_of(c) + (c & 0xFF)), 255, 1) << kind << " " << shape;
          if (last_red) {
            EXPECT_LE(red_of(c), *last_red) << kind << " " << shape;
          }
          last_red = red_of(c);
        }
      }
      EXPECT_GT(inside_count, 500) << kind << " " << shape;
    }
  }
}

std::vector<std::string> comments_of(const Metafile& file) {
  std::vector<std::string> out;
  for (const MetaRecord* r : file.all(wmf::kEscape))
    if (r->u16(0) == 15) out.emplace_back(r->data.begin() + 4, r->data.begin() + 4 + r->u16(2));
  return out;
}

TEST(Gradients, AWmfPaintsTwoEqualPassesBetweenThePathEscapesAndAnEmfOne) {
  const auto draw = [](BindingContext* ctx) {
    gradient_from_red_to_blue(ctx);
    CSetEdgeVis(ctx, 0);
    const CgiPoint square[4] = {point(100, 100), point(900, 100), point(900, 900), point(100, 900)};
    CPolygon(ctx, 4, square);
  };
  const Metafile w = picture(kStandardWmf, draw);
  std::vector<std::int32_t> escapes;
  for (const MetaRecord* r : w.all(wmf::kEscape)) escapes.push_back(r->i16(0));
  const std::vector<std::int32_t> frame = {4097, 4096, 38,   15,   15, 15, 38,
                                           15,   15,   4097, 4098, 15, 15, 4097};
  EXPECT_EQ(escapes, frame);
  const auto comments = comments_of(w);
  ASSERT_EQ(comments.size(), 7u);
  EXPECT_EQ(comments[0].substr(0, 5), "GINFO");
  EXPECT_EQ(comments[0].size(), 23u);
  for (std::size_t i : {1, 3, 5}) EXPECT_EQ(comments[i], "Begin Skip");
  for (std::size_t i : {2, 4, 6}) EXPECT_EQ(comments[i], "End Skip");
  // The clip-path modes: save, inclusive, restore.
  const auto modes = w.all(wmf::kEscape);
  EXPECT_EQ(modes[0]->u32(4), 0u);
  EXPECT_EQ(modes[9]->u32(4), 2u);
  EXPECT_EQ(modes[13]->u32(4), 1u);
  // The bands of the two passes: the same polygons in the same order, in 32 brushes each.
  std::vector<std::vector<Pair>> passes[2];
  std::size_t brushes[2] = {0, 0};
  std::size_t comment = 0;
  for (const MetaRecord& r : w.records) {
    if (r.type == wmf::kEscape && r.u16(0) == 15) ++comment;
    // Comment 2 begins the first pass, comment 6 the second.
    if (comment != 2 && comment != 6) continue;
    if (r.type == wmf::kPolygon)
      passes[comment / 6].push_back(metaink::testing::points_of(r, w.format));
    if (r.type == wmf::kCreateBrush) ++brushes[comment / 6];
  }
  EXPECT_EQ(passes[0].size(), 34u);  // the box before the first band, 32 bands, the box after
  EXPECT_EQ(passes[0], passes[1]);
  EXPECT_EQ(brushes[0], 32u);
  EXPECT_EQ(brushes[1], 32u);

  const Metafile e = picture(kEmf, draw);
  EXPECT_EQ(e.count(emf::kBeginPath), 1u);
  EXPECT_EQ(e.count(emf::kSelectClipPath), 1u);
  EXPECT_EQ(e.count(emf::kCreateBrush), 32u);
  for (const MetaRecord* r : e.all(emf::kSetRop2)) EXPECT_NE(r->i32(0), kRop2NotXor);
}

// Outside figures, with the setup's native fills, a gradient circle and a gradient rounded
// rectangle are each one Ellipse or RoundRect record inside the gradient's frame: the clip path
// of an EMF, the white shape between the two passes of a WMF.
TEST(Gradients, AGradientCircleOrRoundedRectangleIsOneRecordInItsFrame) {
  const std::function<void(BindingContext*)> shapes[] = {
      [](BindingContext* ctx) {
        const CgiPoint centre = point(500, 500);
        CCirc(ctx, &centre, cgi_i16(300));
      },
      [](BindingContext* ctx) {
        const CgiPoint corners[2] = {point(200, 300), point(800, 700)};
        const CgiValue radii[2] = {cgi_i16(100), cgi_i16(60)};
        C_RoundRect(ctx, corners, radii);
      }};
  for (const int kind : {kStandardWmf, kEmf}) {
    const bool emf = kind == kEmf;
    for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
      const Metafile file = picture(kind, [&](BindingContext* ctx) {
        gradient_from_red_to_blue(ctx);
        CSetEdgeVis(ctx, 0);
        shapes[shape](ctx);
      });
      const std::uint32_t type = shape == 0 ? (emf ? emf::kEllipse : wmf::kEllipse)
                                            : (emf ? emf::kRoundRect : wmf::kRoundRect);
      const MetaRecord& record = file.only(type);
      EXPECT_GT(file.count(emf ? emf::kPolygon16 : wmf::kPolygon), 0u);  // the bands
      // Where the record stands in the frame.
      std::vector<std::uint32_t> marks;
      for (const MetaRecord& r : file.records) {
        if (&r == &record) marks.push_back(type);
        if (emf && (r.type == emf::kBeginPath || r.type == emf::kEndPath)) marks.push_back(r.type);
        if (!emf && r.type == wmf::kEscape && (r.i16(0) == 4096 || r.i16(0) == 4098))
          marks.push_back(static_cast<std::uint32_t>(r.i16(0)));
      }
      const std::vector<std::uint32_t> wanted =
          emf ? std::vector<std::uint32_t>{emf::kBeginPath, type, emf::kEndPath}
              : std::vector<std::uint32_t>{4096, type, 4098};
      EXPECT_EQ(marks, wanted) << kind << " " << shape;
      // The bands cover the shape and stay inside it.
      Player player(0, 0, 1, 1);
      player.play(file);
      const Rings outline = rings_of(record, file.format);
      const auto box = metaink::testing::box_of(record, file.format);
      const std::int32_t x0 = std::min(box->left, box->right), y0 = std::min(box->top, box->bottom);
      const std::int32_t side =
          std::max(std::abs(box->right - box->left), std::abs(box->bottom - box->top));
      Player grid(x0 - side / 10, y0 - side / 10, side + side / 5, 48);
      grid.play(file);
      std::int32_t coloured = 0;
      for (std::int32_t j = 0; j < grid.n; ++j)
        for (std::int32_t i = 0; i < grid.n; ++i) {
          const std::uint32_t c = grid.at(i, j);
          if (!inside(outline, grid.px(i), grid.py(j))) {
            EXPECT_EQ(c, kWhite) << kind << " " << shape << " at " << i << "," << j;
            continue;
          }
          ++coloured;
          EXPECT_NEAR(double(red_of(c) + (c & 0xFF)), 255, 1) << kind << " " << shape;
        }
      EXPECT_GT(coloured, 300) << kind << " " << shape;
    }
  }
}

TEST(Gradients, GradientModeOffFillsSolid) {
  const auto draw = [](BindingContext* ctx) {
    gradient_from_red_to_blue(ctx);
    const CgiPoint centre = point(500, 500);
    CCirc(ctx, &centre, cgi_i16(300));
  };
  const Metafile file = picture(kStandardWmf, draw, "Gradient Mode=0\n");
  EXPECT_EQ(file.count(wmf::kEscape), 0u);
  std::vector<std::uint32_t> solid;
  for (const MetaRecord* r : file.all(wmf::kCreateBrush))
    if (r->u16(0) == 0 && (r->u32(2) & 0xFFFFFF) != kWhite) solid.push_back(r->u32(2) & 0xFFFFFF);
  EXPECT_EQ(solid, std::vector<std::uint32_t>{0x0000FFu});  // the first colour, red
}

// The solid brushes of an EMF's bands, in the order they are made.
std::vector<std::uint32_t> band_colours(const Metafile& file) {
  std::vector<std::uint32_t> out;
  for (const MetaRecord* r : file.all(emf::kCreateBrush))
    if (r->u32(4) == 0) {
      const std::uint32_t c = r->u32(8);
      out.push_back((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  return out;
}

TEST(Gradients, RampsRunBetweenTheirColours) {
  const CgiColour colours[4] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 255)};
  const CgiPoint square[4] = {point(100, 100), point(900, 100), point(900, 900), point(100, 900)};
  struct Case {
    const char* name;
    std::function<void(BindingContext*)> gradient;
    std::vector<std::pair<std::size_t, std::uint32_t>> steps;  // some steps and their colour
    std::size_t count;
  };
  const Case cases[] = {
      // The mirrored linear style runs from the first colour and back in 31 steps: step 16
      // repeats step 14.
      {"mirrored",
       [&](BindingContext* ctx) {
         const CgiPoint axis[2] = {point(200, 500), point(800, 500)};
         CSetInterpIntDef(ctx, axis, colours, 3);
         CSetFillIntStyle(ctx, 6);
       },
       {{0, 0xFF0000}, {15, 0x0FEF00}, {16, 0x1FDF00}, {30, 0xFF0000}},
       31},
      // Two stops at 0.5 and 1 share 32 steps; each segment reaches its end colour.
      {"two stops",
       [&](BindingContext* ctx) {
         const CgiValue stops[2] = {cgi_f64(0.5), cgi_f64(1)};
         C_SetGradientDescription(ctx, 0, 2, stops, colours, 0);
         C_SetGradientStyle(ctx, 1, cgi_f64(1));
         CSetFillIntStyle(ctx, 7);
       },
       {{0, 0xFF0000}, {15, 0x00FF00}, {16, 0x00FF00}, {31, 0x0000FF}},
       32},
      // 16 steps per stop; a segment whose share is below 2 steps gives none, so green runs
      // straight into blue.
      {"short segment",
       [&](BindingContext* ctx) {
         const CgiValue stops[3] = {cgi_f64(0.5), cgi_f64(0.52), cgi_f64(1)};
         C_SetGradientDescription(ctx, 0, 3, stops, colours, 0);
         C_SetGradientStyle(ctx, 1, cgi_f64(1));
         CSetFillIntStyle(ctx, 7);
       },
       {{0, 0xFF0000}, {23, 0x00FF00}, {24, 0x0000FF}, {46, 0xFFFFFF}},
       47},
  };
  for (const Case& c : cases) {
    const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
      c.gradient(ctx);
      CPolygon(ctx, 4, square);
    });
    const std::vector<std::uint32_t> ramp = band_colours(file);
    ASSERT_EQ(ramp.size(), c.count) << c.name;
    for (const auto& [step, colour] : c.steps) EXPECT_EQ(ramp[step], colour) << c.name << step;
  }
}

TEST(Gradients, EveryMultiStopStyleCoversItsShapeWithRampColours) {
  const CgiColour colours[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
  for (const std::uint16_t style : {1, 2, 3, 4}) {
    for (const int kind : {kStandardWmf, kEmf}) {
      const Metafile file = picture(kind, [&](BindingContext* ctx) {
        const CgiValue stops[2] = {cgi_f64(0.5), cgi_f64(1)};
        C_SetGradientDescription(ctx, 0, 2, stops, colours, 0);
        C_SetGradientStyle(ctx, style, cgi_f64(1));
        C_SetGradientOffset(ctx, 50, 50, 0);
        C_SetGradientAngle(ctx, 300);
        CSetFillIntStyle(ctx, 7);
        CSetEdgeVis(ctx, 1);
        const CgiPoint centre = point(500, 500);
        CCirc(ctx, &centre, cgi_i16(300));
      });
      Player outline(0, 0, 1, 1);
      outline.play(file);
      ASSERT_EQ(outline.lines.size(), 1u) << style << " " << kind;
      const Rings circle = outline.lines[0];
      std::vector<std::uint32_t> ramp;
      for (const MetaRecord* r : file.all(kind == kEmf ? emf::kCreateBrush : wmf::kCreateBrush)) {
        const std::uint32_t c = kind == kEmf ? r->u32(8) : r->u32(2);
        ramp.push_back((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
      }
      const Frame f = frame_of(file);
      Player grid(f.x0, f.y0, f.size, 40);
      grid.play(file);
      std::size_t painted = 0;
      for (std::int32_t j = 0; j < grid.n; ++j)
        for (std::int32_t i = 0; i < grid.n; ++i) {
          const std::uint32_t c = grid.at(i, j);
          if (!inside(circle, grid.px(i), grid.py(j))) {
            EXPECT_EQ(c, kWhite) << style << " " << kind;
          } else if (std::find(ramp.begin(), ramp.end(), c) != ramp.end() && c != kWhite) {
            ++painted;
          } else {
            ADD_FAILURE() << "style " << style << " kind " << kind << " colour " << std::hex << c;
          }
        }
      EXPECT_GT(painted, 600u) << style << " " << kind;
    }
  }
}

TEST(Gradients, AMultiStopDefinitionIsOneCommentOf36And12PerStop) {
  const CgiColour colours[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
  const Metafile file = picture(kStandardWmf, [&](BindingContext* ctx) {
    const CgiValue stops[2] = {cgi_f64(0.5), cgi_f64(1)};
    C_SetGradientDescription(ctx, 0, 2, stops, colours, 0);
    C_SetGradientStyle(ctx, 2, cgi_f64(1));
    CSetFillIntStyle(ctx, 7);
    const CgiPoint centre = point(500, 500);
    CCirc(ctx, &centre, cgi_i16(300));
  });
  const auto comments = comments_of(file);
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments[0].substr(0, 8), "GRADIENT");
  EXPECT_EQ(comments[0].size(), 60u);
}

TEST(Gradients, AnUprightAxisGivesStripsAcrossTheBoxInsideTheClipRectangle) {
  constexpr std::uint32_t kIntersectClipRect = 30;
  const Metafile file = picture(kEmf, [](BindingContext* ctx) {
    const CgiPoint clip[2] = {point(0, 0), point(700, 1000)};
    CSetClipRect(ctx, clip);
    CSetClipInd(ctx, 1);
    const CgiPoint axis[2] = {point(500, 200), point(500, 800)};
    const CgiColour colours[2] = {rgb(255, 0, 0), rgb(0, 0, 255)};
    CSetInterpIntDef(ctx, axis, colours, 1);
    CSetFillIntStyle(ctx, 6);
    const CgiPoint square[4] = {point(100, 100), point(900, 100), point(900, 900), point(100, 900)};
    CPolygon(ctx, 4, square);
  });
  // The clip rectangle comes before the clip path and holds for the bands, which write none.
  const std::size_t path = file.only(emf::kBeginPath).offset;
  const auto clips = file.all(kIntersectClipRect);
  ASSERT_FALSE(clips.empty());
  EXPECT_LT(clips.back()->offset, path);
  const Rings shape = rings_of(*file.all(emf::kPolygon16).at(0), file.format);
  std::int32_t left = INT32_MAX, right = INT32_MIN;
  for (const Pair& p : shape[0]) left = std::min(left, p.first), right = std::max(right, p.first);
  std::size_t strips = 0;
  for (const MetaRecord* r : file.all(emf::kPolygon16)) {
    if (r->offset < file.only(emf::kSelectClipPath).offset) continue;
    const std::vector<Pair> ring = metaink::testing::points_of(*r, file.format);
    ASSERT_EQ(ring.size(), 5u);
    for (const Pair& p : ring) EXPECT_TRUE(p.first == left || p.first == right);
    ++strips;
  }
  EXPECT_EQ(strips, 34u);  // the box before the first strip, 32 strips, the box after
}

// Stops that fall back to 0 and rise to 1 again each ask for the whole ramp: the ramp is the
// first rise's steps, and no more is made of the rest than it keeps.
TEST(Gradients, StopsThatRiseAgainMakeNoMoreThanTheRampsSteps) {
  const auto d = std::make_unique<driver::Driver>();
  d->state.picture.colour_selection = driver::kColourDirect;
  driver::MultiStopGradient g;
  const std::size_t stops = 4000;
  for (std::size_t k = 0; k < stops; ++k) {
    const double position = k % 2 == 0 ? 1.0 : 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &position, sizeof bits);
    g.positions.push_back(bits);
  }
  g.colours.resize(stops + 1);
  g.colours[0][0] = 255;  // red
  g.colours[1][2] = 255;  // then blue
  const driver::GradientRamp ramp = driver::multi_stop_ramp(*d, g);
  constexpr std::size_t kMostSteps = 32767;  // 16 per stop, at most the ramp's bound
  ASSERT_EQ(ramp.size(), kMostSteps);
  EXPECT_EQ(ramp.front().r, 255);
  EXPECT_EQ(ramp.back().b, 255);
  EXPECT_EQ(ramp.back().r, 0);
  // The memory it took: what one rise holds, not 2000 rises of 32767 steps each.
  EXPECT_LE(ramp.capacity(), 2 * kMostSteps);
}

// Thousands of stops ask for the ramp's most steps, and an elliptical band is a whole flattened
// outline: the bands of one fill that would write millions of points are drawn fewer and wider,
// every style within a bounded file, still running from the first stop's colour to the last's.
TEST(Gradients, AGradientOfThousandsOfStopsIsDrawnInABoundedFile) {
  constexpr int kStops = 4000;
  std::vector<CgiValue> stops;
  std::vector<CgiColour> colours;
  for (int i = 0; i <= kStops; ++i) {
    if (i > 0) stops.push_back(cgi_f64(static_cast<double>(i) / kStops));
    const auto v = static_cast<std::uint32_t>(255 * i / kStops);
    colours.push_back(rgb(255 - v, 0, v));
  }
  for (const std::uint16_t style : {1, 2, 3, 4}) {
    for (const int kind : {kStandardWmf, kEmf}) {
      const Metafile file = picture(kind, [&](BindingContext* ctx) {
        C_SetGradientDescription(ctx, 0, kStops, stops.data(), colours.data(), 0);
        C_SetGradientStyle(ctx, style, cgi_f64(1));
        CSetFillIntStyle(ctx, 7);
        const CgiPoint square[4] = {point(0, 0), point(kSide, 0), point(kSide, kSide),
                                    point(0, kSide)};
        CPolygon(ctx, 4, square);
      });
      // Where the last record starts: the file's length, but for a few bytes. The elliptical
      // bands alone were some 58 MB in an EMF and 224 MB in a WMF.
      EXPECT_LT(file.records.back().offset, std::size_t{16} << 20) << style << " " << kind;
      std::vector<std::uint32_t> brushes;
      for (const MetaRecord* r : file.all(kind == kEmf ? emf::kCreateBrush : wmf::kCreateBrush))
        brushes.push_back(kind == kEmf ? r->u32(8) : r->u32(2));
      ASSERT_GT(brushes.size(), 100u) << style << " " << kind;
      // COLORREF 0x00bbggrr: the first stop's red and the last one's blue are both painted.
      for (const std::uint32_t wanted : {0x0000FFu, 0xFF0000u}) {
        const bool painted = std::any_of(brushes.begin(), brushes.end(),
                                         [&](std::uint32_t c) { return (c & 0xFFFFFF) == wanted; });
        EXPECT_TRUE(painted) << style << " " << kind << " " << std::hex << wanted;
      }
    }
  }
}

}  // namespace
}  // namespace metaink::test
