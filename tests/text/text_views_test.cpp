// Text among the layer's 3-D views, for a driver without them: drawn in each view, a whole text
// in one view before the next.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

constexpr std::int32_t kViews = 76;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }
CgiPoint3 p3(double x, double y, double z) { return {cgi_f64(x), cgi_f64(y), cgi_f64(z)}; }

// Describes view `id` from the reference point (-50, 0, 0) along `normal`, with y up.
void describe(BindingContext* ctx, std::uint32_t id, double ny, double nz) {
  C_BeginViewDescription(ctx, id, 1);
  const CgiPoint3 reference = p3(-50, 0, 0);
  const CgiValue normal[3] = {cgi_f64(0), cgi_f64(ny), cgi_f64(nz)};
  const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
  C_SetViewOrientation(ctx, &reference, normal, up);
  const CgiPoint3 box[2] = {p3(0, 0, 0), p3(100, 50, 10)};
  C_SetVDCExtent3D(ctx, box);
  C_EndViewDescription(ctx);
}

struct Placed {
  element::Code code;
  std::string text;
  double x = 0, y = 0;
};

// Two views: one straight along z (x moves by 50), one tilted 45 degrees about x (y shrinks
// by the square root of 1/2). A text of two pieces is drawn in each.
TEST(TextInViews, AWholeTextGoesToOneViewAfterTheOther) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kViews] = 0; });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  const CgiPoint extent[2] = {pt(-1000, -1000), pt(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  describe(l.ctx, 7, 0, 1);
  describe(l.ctx, 8, 1, 1);
  C_BeginPicBody(l.ctx);
  C_SetViewStatus(l.ctx, 7, 1);
  C_SetViewStatus(l.ctx, 8, 1);
  l.forget();
  const CgiPoint at = pt(100, 200);
  C_Text(l.ctx, &at, 0, "ab", 2);
  EXPECT_TRUE(l.driver->elements.empty()) << "the text waits until it is whole";
  C_AppendText(l.ctx, 1, "cd", 2);
  std::vector<Placed> placed;
  for (const RecordedElement& e : l.driver->elements) {
    auto r = e.reader();
    if (e.code() == element::kText) {
      const auto p = r.point();
      r.word();
      placed.push_back({e.code(), std::string(r.string()), p.x, p.y});
    } else if (e.code() == element::kAppendText) {
      r.word();
      placed.push_back({e.code(), std::string(r.string())});
    }
  }
  ASSERT_EQ(placed.size(), 4u);
  const double shrink = std::sqrt(0.5);
  const Placed wanted[] = {{element::kText, "ab", 150, 200},
                           {element::kAppendText, "cd"},
                           {element::kText, "ab", 150, 200 * shrink},
                           {element::kAppendText, "cd"}};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].code, wanted[i].code) << i;
    EXPECT_EQ(placed[i].text, wanted[i].text) << i;
    EXPECT_NEAR(placed[i].x, wanted[i].x, 1e-9) << i;
    EXPECT_NEAR(placed[i].y, wanted[i].y, 1e-9) << i;
  }
  // A text left open is ended by the next one: each goes whole to both views.
  l.forget();
  C_Text(l.ctx, &at, 0, "ab", 2);
  C_Text(l.ctx, &at, 1, "xy", 2);
  std::vector<std::pair<std::string, std::uint16_t>> texts;
  for (const RecordedElement& e : l.driver->elements) {
    if (e.code() != element::kText) continue;
    auto r = e.reader();
    r.point();
    const std::uint16_t final_flag = r.word();
    texts.emplace_back(std::string(r.string()), final_flag);
  }
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::uint16_t>>{
                       {"ab", 1}, {"ab", 1}, {"xy", 1}, {"xy", 1}}));
  // With one view left, each piece goes as it comes.
  C_SetViewStatus(l.ctx, 8, 0);
  l.forget();
  C_Text(l.ctx, &at, 0, "ab", 2);
  EXPECT_EQ(l.sent(), (std::vector<element::Code>{element::kCharacterOrientation,
                                                  element::kCharacterHeight, element::kText}));
}

// The orientation is kept through the transformation when it is set: a view applies only
// itself to it, so a quarter turn turns the text once.
TEST(TextInViews, ATurnedOrientationIsTurnedOnce) {
  constexpr std::int32_t kTransforms = 63;
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kViews] = 0;
    d.capabilities[kTransforms] = 0;  // the layer transforms
  });
  C_OpenDevice(l.ctx, "views");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "views");
  const CgiPoint extent[2] = {pt(-1000, -1000), pt(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  describe(l.ctx, 7, 0, 1);
  C_BeginPicBody(l.ctx);
  C_SetViewStatus(l.ctx, 7, 1);
  C_SetTranRotation2D(l.ctx, cgi_f64(std::acos(0.0)), 1);
  const CgiValue upright[4] = {cgi_f64(0), cgi_f64(1), cgi_f64(1), cgi_f64(0)};
  CSetCharOri(l.ctx, upright);
  l.forget();
  const CgiPoint at = pt(100, 200);
  C_Text(l.ctx, &at, 1, "up", 2);
  std::vector<double> base;
  for (const RecordedElement& e : l.driver->elements) {
    if (e.code() != element::kCharacterOrientation) continue;
    auto r = e.reader();
    r.vdc();
    r.vdc();
    base = {r.vdc(), r.vdc()};
  }
  ASSERT_EQ(base.size(), 2u);
  EXPECT_NEAR(base[0], 0, 1e-9);
  EXPECT_NEAR(base[1], 1, 1e-9);
}

}  // namespace
}  // namespace metaink::test
