// Effects: shadows, blends and bevels, judged by the fills that a player paints, against the same
// shapes drawn plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "driver/drawing/effects.h"
#include "driver/drawing/playback.h"
#include "driver/import.h"

namespace metaink::test {
namespace {

using metaink::Rgb;
using metaink::testing::Metafile;
using metaink::testing::must_read;
using metaink::testing::Pair;

constexpr std::uint32_t kRed = 0xFF0000, kGrey = 0x808080;

// The bytes of a 1000 x 1000 direct-colour picture with a red solid fill, whose body `draw` fills.
Bytes picture_bytes(int kind, const std::function<void(BindingContext*)>& draw) {
  Import im(kind);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  const CgiColour red = rgb(255, 0, 0);
  CSetFillColr(im.ctx, &red);
  CSetFillIntStyle(im.ctx, 1);
  draw(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.result();
}

Metafile picture(int kind, const std::function<void(BindingContext*)>& draw) {
  return must_read(picture_bytes(kind, draw));
}

struct Effect {
  std::uint32_t kind = 2;
  std::int32_t count = 0;
  double a = 1, b = 0, c = 0, d = 1;
  std::int16_t e = 0, f = 0;
  std::uint32_t flags = 0;
  CgiColour first = rgb(255, 255, 255);
  CgiColour second = rgb(128, 128, 128);
};

void begin_effect(BindingContext* ctx, const Effect& x) {
  const CgiMatrixBlock m = {
      {cgi_f64(x.a), cgi_f64(x.b)}, cgi_i16(x.e), {cgi_f64(x.c), cgi_f64(x.d)}, cgi_i16(x.f)};
  CgiEffect first{};
  first.colour = x.first;
  CgiEffect fill{};
  fill.kind = 1;  // a solid interior
  fill.colour = x.second;
  CgiEffectFill no_fill{};
  CgiEffectFill line{};
  line.index = 1;
  line.width = cgi_i16(1);
  line.colour = x.second;
  const CgiPoint reference = point(0, 0);
  C_BeginEffectDef(ctx, x.kind, static_cast<std::uint32_t>(x.count), &m, 0, x.flags, &first,
                   &no_fill, &fill, &line, &reference);
}

const CgiPoint kBar[4] = {point(400, 450), point(700, 450), point(700, 550), point(400, 550)};

std::vector<Painted> fills(const Metafile& file) {
  Player player(0, 0, 1, 1);
  player.play(file);
  return player.painted;
}

std::vector<Pair> corners(const Rings& rings) {
  std::vector<Pair> out = rings.at(0);
  out.pop_back();  // the closing point
  std::sort(out.begin(), out.end());
  return out;
}

void expect_same_corners(const Rings& got, const Rings& wanted, const std::string& what) {
  const auto a = corners(got), b = corners(wanted);
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].first, b[i].first, 1) << what;
    EXPECT_NEAR(a[i].second, b[i].second, 1) << what;
  }
}

// The bar drawn plainly at these corners, as a second road to a copy.
Rings plain(int kind, std::span<const CgiPoint> at) {
  const Metafile file = picture(kind, [&](BindingContext* ctx) {
    CPolygon(ctx, static_cast<std::int32_t>(at.size()), at.data());
  });
  return fills(file).at(0).rings;
}

TEST(Effects, AShadowGivesTheCopyAndThenTheUnchangedFigure) {
  // An offset alone, and a quarter turn about the bar's centre (550, 500) with an offset.
  const struct {
    const char* name;
    Effect effect;
    CgiPoint copy[4];
  } cases[] = {
      {"offset",
       {.e = 50, .f = -50},
       {point(450, 400), point(750, 400), point(750, 500), point(450, 500)}},
      {"turned",
       {.a = 0, .b = -1, .c = 1, .d = 0, .e = 20, .f = 0},
       {point(520, 350), point(620, 350), point(620, 650), point(520, 650)}},
  };
  for (const int kind : {kStandardWmf, kEmf}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.name) + (kind == kEmf ? " emf" : " wmf");
      const Metafile file = picture(kind, [&](BindingContext* ctx) {
        begin_effect(ctx, c.effect);
        CPolygon(ctx, 4, kBar);
        C_EndEffectDef(ctx);
      });
      const std::vector<Painted> painted = fills(file);
      ASSERT_EQ(painted.size(), 2u) << what;
      EXPECT_EQ(painted[0].colour, kGrey) << what;
      expect_same_corners(painted[0].rings, plain(kind, c.copy), what + " copy");
      EXPECT_EQ(painted[1].colour, kRed) << what;
      expect_same_corners(painted[1].rings, plain(kind, kBar), what + " figure");
    }
  }
}

TEST(Effects, ABlendDrawsItsCopiesInOrderInColoursBetweenItsTwo) {
  // Hue 350 to hue 10 runs through red, not through cyan.
  const CgiColour from = rgb(255, 0, 42), to = rgb(255, 42, 0);
  const struct {
    std::int32_t count;
    std::size_t copies;
    bool far_first;
  } cases[] = {{1, 0, false}, {0, 0, false}, {4, 3, false}, {-4, 3, true}};
  for (const auto& c : cases) {
    const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
      begin_effect(ctx,
                   {.kind = 8, .count = c.count, .e = 10, .f = 0, .first = from, .second = to});
      CPolygon(ctx, 4, kBar);
      C_EndEffectDef(ctx);
    });
    const std::vector<Painted> painted = fills(file);
    ASSERT_EQ(painted.size(), c.copies + 1) << c.count;
    EXPECT_EQ(painted.back().colour, kRed) << c.count;  // the figure itself, on top
    if (c.copies == 0) continue;
    EXPECT_EQ(painted[0].colour, 0xFF002Au) << c.count;
    EXPECT_EQ(painted[1].colour, 0xFF0000u) << c.count;
    // HLS and back may lose a unit.
    EXPECT_NEAR(double((painted[2].colour >> 8) & 0xFF), 0x2A, 1) << c.count;
    EXPECT_EQ(painted[2].colour & 0xFF00FFu, 0xFF0000u) << c.count;
    // Copy k lies k steps from the figure; a negative count draws the farthest first.
    const auto step_of = [&](const Painted& p) {
      return corners(p.rings).front().first - corners(painted.back().rings).front().first;
    };
    const double step = step_of(painted[1]) / 2.0;  // the middle copy is 2 steps away
    EXPECT_GT(step, 0) << c.count;
    EXPECT_NEAR(step_of(painted[0]), step * (c.far_first ? 3 : 1), 1) << c.count;
  }
}

// The count is one value of the element, the figure its whole size: the copies of a blend
// that would write more than a bounded number of points are drawn coarser, every so many, the
// farthest copy still among them and the figure on top.
TEST(Effects, AHugeBlendIsDrawnCoarserInABoundedFile) {
  std::vector<CgiPoint> ring;
  for (int i = 0; i < 1000; ++i) {
    const double t = 2 * std::numbers::pi * i / 1000;
    ring.push_back(point(500 + static_cast<int>(std::lround(300 * std::cos(t))),
                         500 + static_cast<int>(std::lround(300 * std::sin(t)))));
  }
  const CgiColour from = rgb(255, 255, 255), to = rgb(0, 0, 255);
  for (const std::int32_t count : {32767, -32767}) {
    const Bytes bytes = picture_bytes(kEmf, [&](BindingContext* ctx) {
      begin_effect(ctx, {.kind = 8, .count = count, .first = from, .second = to});
      CPolygon(ctx, static_cast<std::int32_t>(ring.size()), ring.data());
      C_EndEffectDef(ctx);
    });
    // 32766 copies of 1000 points, filled and edged, would be some 260 MB.
    ASSERT_LT(bytes.size(), std::size_t{32} << 20) << count;
    const std::vector<Painted> painted = fills(must_read(bytes));
    ASSERT_GT(painted.size(), 2u) << count;
    EXPECT_EQ(painted.back().colour, kRed) << count;
    // The farthest copy is still drawn: last before the figure, in the second colour, when the
    // count is positive; first, in the first colour, when it is negative.
    if (count > 0) {
      EXPECT_EQ(painted[painted.size() - 2].colour, 0x0000FFu);
    } else {
      EXPECT_EQ(painted.front().colour, 0xFFFFFFu);
    }
  }
}

TEST(Effects, ABevelDrawsItsFrameAndItsSidesOnlyWhenAsked) {
  for (const std::uint32_t flags : {0u, 1u}) {
    const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
      begin_effect(ctx, {.kind = 10, .count = 20, .e = 30, .f = 30, .flags = flags});
      CPolygon(ctx, 4, kBar);
      C_EndEffectDef(ctx);
    });
    const std::vector<Painted> painted = fills(file);
    ASSERT_EQ(painted.size(), flags ? 6u : 2u) << flags;
    EXPECT_EQ(painted.front().colour, kGrey);
    EXPECT_EQ(painted.back().colour, kRed);
    if (flags) {
      // The sides in the frame's hue, the first lightest, the last darkest.
      EXPECT_GT(painted[1].colour & 0xFF, painted[4].colour & 0xFF);
    }
  }
}

// The frame round an open line reaches the arrow at its start: as wide as the arrow across the
// line, however the arrow is drawn.
TEST(Effects, ABevelRoundAnOpenLineTakesInItsLineEnds) {
  constexpr std::int16_t kMargin = 30, kLineWidth = 20;
  constexpr double kWidthFactor = 3;
  const CgiPoint line[2] = {point(400, 500), point(700, 500)};
  auto frame = [&](bool arrow) {
    const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
      CSetLineWidth(ctx, cgi_i16(kLineWidth));
      if (arrow) C_SetLineEndStyleAttr(ctx, 1, 1, cgi_f64(kWidthFactor), cgi_f64(1));
      begin_effect(ctx, {.kind = 10, .e = kMargin, .f = kMargin});
      CLine(ctx, 2, line);
      C_EndEffectDef(ctx);
    });
    const auto corners_of = corners(fills(file).at(0).rings);
    return std::pair{corners_of.back().first - corners_of.front().first,
                     corners_of.back().second - corners_of.front().second};
  };
  const auto [plain_width, plain_height] = frame(false);
  const auto [width, height] = frame(true);
  // Device units per VDC unit, from the plain frame: the line and a margin on either side.
  const double scale = plain_width / (300.0 + 2 * kMargin);
  EXPECT_EQ(width, plain_width);
  EXPECT_NEAR(height - plain_height, std::round(kLineWidth * scale) * kWidthFactor, 2);
}

TEST(Effects, AFigureInsideAnEffectIsPartOfTheEffectsFigure) {
  const CgiPoint hole[4] = {point(450, 480), point(650, 480), point(650, 520), point(450, 520)};
  const Metafile file = picture(kEmf, [&](BindingContext* ctx) {
    begin_effect(ctx, {.e = 50, .f = -50});
    CBeginFigure(ctx);
    CPolygon(ctx, 4, kBar);
    CNewRegion(ctx);
    CPolygon(ctx, 4, hole);
    CEndFigure(ctx);
    C_EndEffectDef(ctx);
  });
  const std::vector<Painted> painted = fills(file);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].colour, kGrey);
  EXPECT_EQ(painted[0].rings.size(), 2u);
  EXPECT_EQ(painted[1].colour, kRed);
  EXPECT_EQ(painted[1].rings.size(), 2u);
}

TEST(Effects, EndsWithoutABeginAndBeginsOutsideABodyAreIgnored) {
  const Metafile file = picture(kPlaceableWmf, [](BindingContext* ctx) {
    C_EndEffectDef(ctx);
    CPolygon(ctx, 4, kBar);
  });
  EXPECT_EQ(fills(file).size(), 1u);
}

TEST(Effects, AShadowedTextIsWrittenTwiceTheCopyFirstInTheSecondColour) {
  constexpr std::uint32_t kEmfSetTextColor = 24, kEmfExtTextOutA = 83;
  const Metafile file = picture(kEmf, [](BindingContext* ctx) {
    CgiFont arial{};
    arial.index = 5;
    std::snprintf(arial.name, sizeof arial.name, "Arial");
    CSetTextFont(ctx, &arial);
    CSetCharHt(ctx, cgi_i16(60));
    begin_effect(ctx, {.e = 20, .f = -20});
    const CgiPoint at = point(200, 500);
    CText(ctx, &at, 1, "Shadow");
    C_EndEffectDef(ctx);
  });
  const auto texts = file.all(kEmfExtTextOutA);
  ASSERT_EQ(texts.size(), 2u);
  const auto copy = metaink::testing::text_of(*texts[0], file.format);
  const auto text = metaink::testing::text_of(*texts[1], file.format);
  ASSERT_TRUE(copy && text);
  EXPECT_EQ(copy->bytes, "Shadow");
  EXPECT_EQ(text->bytes, "Shadow");
  // 20 VDC units right and down: the device steps of the same sign as the picture's axes.
  EXPECT_GT(copy->at.first, text->at.first);
  EXPECT_NE(copy->at.second, text->at.second);
  std::uint32_t colour_before[2] = {0, 0};
  for (const auto& r : file.records)
    for (std::size_t i = 0; i < 2; ++i)
      if (r.type == kEmfSetTextColor && r.offset < texts[i]->offset) colour_before[i] = r.u32(0);
  EXPECT_EQ(colour_before[0] & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(colour_before[1] & 0xFFFFFF, 0x000000u);
}

TEST(Effects, HlsOfAGreyHasNoHueAndComesBack) {
  const driver::Hls grey = driver::dd_rgb_to_hls({100, 100, 100});
  EXPECT_EQ(grey.hue, driver::kNoHue);
  EXPECT_EQ(grey.saturation, 0);
  EXPECT_EQ(driver::dd_hls_to_rgb(grey), (Rgb{100, 100, 100}));
  const driver::Hls red = driver::dd_rgb_to_hls({255, 0, 0});
  EXPECT_EQ(red.hue, 0);
  EXPECT_EQ(driver::dd_hls_to_rgb(red), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace metaink::test
