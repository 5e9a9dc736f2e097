// Text on a path through the layer, for the library's own driver, which cannot follow one: each
// character comes out as a text of its own, on the captured outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "text/charsets.h"
#include "text/path_text.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::MetaRecord;
using metaink::testing::text_of;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

constexpr double kDevicePerVdc = 10;  // a VDC extent of 1000 on the driver's 10000 units

struct Drawn {
  std::string text;
  double x = 0, y = 0;  // VDC, y up
};

// The texts of an EMF.
std::vector<Drawn> texts_of(const testing::Metafile& m) {
  std::vector<Drawn> out;
  for (const MetaRecord& r : m.records) {
    if (const auto t = text_of(r, Format::kEmf))
      out.push_back(
          {t->bytes, t->at.first / kDevicePerVdc, (10000 - t->at.second) / kDevicePerVdc});
  }
  return out;
}

// Text along `path` in path mode `mode`.
std::vector<Drawn> on_path(const std::vector<CgiPoint>& path, std::uint16_t mode,
                           const std::string& text) {
  LayerImport im(kEmf);
  C_OpenDevice(im.ctx, "x");
  CSetVDCType(im.ctx, 1);
  CSetFontSelMode(im.ctx, 1);
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  for (const std::uint16_t slot : {1, 2}) C_SetCharacterSet(im.ctx, text::kCharsetAnsi, slot);
  CgiFont font{};
  font.index = 5;
  std::strcpy(font.name, "Arial");
  CSetTextFont(im.ctx, &font);
  CSetCharHt(im.ctx, cgi_f64(30));
  CSetGenTextPathMode(im.ctx, mode);
  CBeginCompoundTextPath(im.ctx);
  CLine(im.ctx, static_cast<std::int32_t>(path.size()), path.data());
  const CgiPoint at = pt(100, 100);
  C_Text(im.ctx, &at, 1, text.data(), static_cast<std::int32_t>(text.size()));
  CEndCompoundTextPath(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return texts_of(im.file());
}

TEST(PathTextFile, CharactersFollowAStraightPathAtTheirAdvances) {
  const auto drawn = on_path({pt(100, 500), pt(900, 500)}, 1, "abc");
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].text + drawn[1].text + drawn[2].text, "abc");
  EXPECT_NEAR(drawn[0].x, 100, 1);
  for (const Drawn& d : drawn) EXPECT_NEAR(d.y, 500, 3) << d.text;
  EXPECT_GT(drawn[1].x, drawn[0].x);
  EXPECT_GT(drawn[2].x, drawn[1].x);
}

// On a semicircle each character stands on the arc, its base along the tangent. Read where the
// layer puts it, before a driver moves a turned text's reference point to its top.
TEST(PathTextLayer, CharactersOnASemicircleFollowItsTangent) {
  constexpr double kCx = 500, kCy = 300, kR = 300;
  constexpr element::Code kCharOri = 1296;
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[5] = 0;   // no block text
    d.capabilities[44] = 0;  // no compound text path
  });
  C_OpenDevice(l.ctx, "x");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "x");
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  CSetCharHt(l.ctx, cgi_f64(30));
  CSetGenTextPathMode(l.ctx, 4);
  std::vector<CgiPoint> arc;
  for (int i = 0; i <= 180; ++i) {
    const double a = std::numbers::pi * (1 - i / 180.0);  // from the left end, over the top
    arc.push_back(pt(kCx + kR * std::cos(a), kCy + kR * std::sin(a)));
  }
  l.forget();
  CBeginCompoundTextPath(l.ctx);
  CLine(l.ctx, static_cast<std::int32_t>(arc.size()), arc.data());
  const std::string text = "semicircle";
  const CgiPoint at = pt(100, 100);
  C_Text(l.ctx, &at, 1, text.data(), static_cast<std::int32_t>(text.size()));
  CEndCompoundTextPath(l.ctx);
  std::string seen;
  double base_angle = 0, last_angle = 181;
  for (const RecordedElement& e : l.driver->elements) {
    auto r = e.reader();
    if (e.code() == kCharOri) {
      r.vdc();
      r.vdc();
      const double bx = r.vdc(), by = r.vdc();
      base_angle = std::atan2(by, bx) * 180 / std::numbers::pi;
    }
    if (e.code() != element::kText) continue;
    const double x = r.vdc(), y = r.vdc();
    r.skip(8);
    r.word();
    seen += r.string();
    EXPECT_NEAR(std::hypot(x - kCx, y - kCy), kR, kR * 0.005) << seen;
    const double angle = std::atan2(y - kCy, x - kCx) * 180 / std::numbers::pi;
    EXPECT_LT(angle, last_angle) << seen;  // in order, clockwise over the top
    last_angle = angle;
    // The tangent of a clockwise walk points 90 degrees below the radius.
    EXPECT_NEAR(std::remainder(base_angle - (angle - 90), 360), 0, 1.5) << seen;
  }
  EXPECT_EQ(seen, text);
  EXPECT_FALSE(l.sent(element::kPolyline));  // the outline is the path, not drawn
}

// The walker itself, on an L-shaped path: the corner is turned at the exact distance.
TEST(PathWalker, TurnsTheCornerAtTheDistance) {
  emulation::PathWalker w;
  w.points = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};
  emulation::txt_path_segment_start(w, 0, 0);
  const double steps[][3] = {{6, 6, 0}, {6, 10, 2}, {10, 10, 12}};  // step, then x, y
  for (const auto& s : steps) {
    w.step = s[0];
    emulation::txt_path_advance(w);
    EXPECT_NEAR(w.x, s[1], 1e-9);
    EXPECT_NEAR(w.y, s[2], 1e-9);
  }
  EXPECT_TRUE(w.ended);
}

}  // namespace
}  // namespace metaink::test
