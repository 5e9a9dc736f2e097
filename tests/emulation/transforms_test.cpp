// The transformation elements through the layer: kept and applied by the layer, passed to a
// driver that transforms by itself, or both when the driver cannot pop them back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "emulation/records.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;
using V = std::vector<double>;

constexpr std::size_t kTransforms = 63;
constexpr std::size_t kPops = 66;

void scale2(BindingContext* ctx, double sx, double sy, std::uint16_t compose) {
  const CgiValue f[2] = {cgi_f64(sx), cgi_f64(sy)};
  C_SetTranScale2D(ctx, f, compose);
}

void translate2(BindingContext* ctx, double tx, double ty, std::uint16_t compose) {
  const CgiValue t[2] = {cgi_f64(tx), cgi_f64(ty)};
  C_SetTranTranslation2D(ctx, t, compose);
}

std::vector<double> reals_of(element::RecordReader& r, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(r.real());
  return v;
}

TEST(LayerTransforms, ADriverThatTransformsReceivesEveryElementAndTheLayerKeepsNone) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  scale2(l.ctx, 2, 3, 0);
  const CgiValue axis[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(2)};
  C_SetTranRotation3D(l.ctx, axis, cgi_f64(0.5), 1);
  C_SetTranStackMark(l.ctx, 1);
  C_PopTransform(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kScale2D, el::kRotation3D, el::kPopTransform}));
  element::RecordReader scale = only_sent(l, el::kScale2D);
  EXPECT_EQ(reals_of(scale, 2), (V{2, 3}));
  EXPECT_EQ(scale.word(), 0);
  element::RecordReader rotation = only_sent(l, el::kRotation3D);
  EXPECT_EQ(reals_of(rotation, 4), (V{0, 0, 2, 0.5}));
  EXPECT_EQ(rotation.word(), 1);
  EXPECT_TRUE(l.emu().transforms.nodes.empty());
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{1, 1, 2, 2}));
}

TEST(LayerTransforms, WithoutTheCapabilityTheLayerMapsCoordinatesItself) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kTransforms] = 0; });
  open_body(l.ctx);
  l.forget();
  scale2(l.ctx, 2, 3, 0);
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{2, 3, 4, 6}));
  translate2(l.ctx, 10, 0, 1);  // applied to points before the scale
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{22, 3, 24, 6}));
  C_PopTransform(l.ctx);
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{2, 3, 4, 6}));
  // A rotation about no axis at all leaves coordinates as they are.
  const CgiValue zero[3] = {cgi_f64(0), cgi_f64(0), cgi_f64(0)};
  C_SetTranRotation3D(l.ctx, zero, cgi_f64(1), 0);
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{1, 1, 2, 2}));
  C_PopTransform(l.ctx);
  C_PopTransform(l.ctx);
  C_PopTransform(l.ctx);  // on an empty stack
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{1, 1, 2, 2}));
  for (el::Code code : l.sent()) {
    EXPECT_TRUE(code == el::kClipRectangle) << code;
  }
  // The output context's clip indicator follows the rectangle.
  EXPECT_EQ(l.emu().core.output->clip_indicator, 1);
}

TEST(LayerTransforms, ADriverThatCannotPopGetsCompositionsAndTheNewTopAfterEachPop) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kPops] = 0; });
  open_body(l.ctx);
  l.forget();
  translate2(l.ctx, 1, 0, 0);
  translate2(l.ctx, 0, 2, 1);
  const auto pushed = all_sent(l, el::kTranslation2D);
  ASSERT_EQ(pushed.size(), 2u);
  for (const RecordedElement* e : pushed) {
    element::RecordReader r = e->reader();
    r.real();
    r.real();
    EXPECT_EQ(r.word(), 1) << "a replacement travels as a composition";
  }
  // The layer keeps a shadow only: coordinates pass as they are.
  clip(l.ctx, 1, 1, 2, 2);
  EXPECT_EQ(last_clip(l), (V{1, 1, 2, 2}));
  l.forget();
  C_PopTransform(l.ctx);
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPopTransform, el::kTranslation2D}));
  element::RecordReader replay = only_sent(l, el::kTranslation2D);
  EXPECT_EQ(reals_of(replay, 2), (V{1, 0}));
  EXPECT_EQ(replay.word(), 1);
  l.forget();
  C_PopTransform(l.ctx);  // the last node: nothing to re-send
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPopTransform}));
  // A replacement drops the shadow's current chain before it composes.
  translate2(l.ctx, 5, 5, 0);
  translate2(l.ctx, 7, 7, 0);
  EXPECT_EQ(l.emu().transforms.nodes.size(), 1u);
}

TEST(LayerTransforms, AMarkBringsItsNodeBackAboveALaterChainUntilReleased) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kTransforms] = 0; });
  open_body(l.ctx);
  translate2(l.ctx, 5, 0, 0);
  C_SetTranStackMark(l.ctx, 1);
  scale2(l.ctx, 2, 2, 0);
  clip(l.ctx, 1, 1, 1, 1);
  EXPECT_EQ(last_clip(l), (V{7, 2, 7, 2}));
  C_SetTranStackMark(l.ctx, 0);
  clip(l.ctx, 1, 1, 1, 1);
  EXPECT_EQ(last_clip(l), (V{6, 1, 6, 1}));
  EXPECT_TRUE(l.emu().transforms.marks.empty());
}

// Every mark on a chain of its own adds its node after the top's chain. Thousands of them cost
// each mapped point a few steps, not a pass over every pair of marks.
TEST(LayerTransforms, ManyMarksOnChainsOfTheirOwnKeepEachPointCheap) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kTransforms] = 0; });
  open_body(l.ctx);
  constexpr int kMarks = 3000;
  for (int i = 0; i < kMarks; ++i) {
    translate2(l.ctx, 1, 0, 0);
    C_SetTranStackMark(l.ctx, 1);
  }
  translate2(l.ctx, 0, 2, 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMarks; ++i) clip(l.ctx, 0, 0, 1, 1);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 2.0);
  // The top's chain, then each marked translation once.
  EXPECT_EQ(last_clip(l), (V{kMarks, 2, kMarks + 1, 3}));
  C_SetTranStackMark(l.ctx, 0);
  clip(l.ctx, 0, 0, 1, 1);
  EXPECT_EQ(last_clip(l), (V{kMarks, 0, kMarks + 1, 1}));
}

TEST(LayerTransforms, AnEmbeddedPictureIsMappedOntoItsPlacement) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kTransforms] = 0; });
  open_body(l.ctx);
  emulation::Placement placed;
  placed.corners[0][0] = 10;
  placed.corners[0][1] = 20;
  placed.corners[1][0] = 60;
  placed.corners[1][1] = 120;
  l.emu().core.placements.push_back(placed);
  const CgiPoint extent[2] = {real_point(0, 0), real_point(100, 100)};
  CSetVDCExtent(l.ctx, extent);  // outside a picture descriptor: an embedded picture's
  clip(l.ctx, 0, 0, 100, 100);
  EXPECT_EQ(last_clip(l), (V{10, 20, 60, 120}));
  CgiPoint answer[2];
  C_InqInsObjExtent(l.ctx, answer);
  EXPECT_EQ(answer[1].x.f64, 100);
  EXPECT_EQ(answer[1].y.f64, 100);
  // A flat extent keeps scale 1 on its flat axis.
  C_PopTransform(l.ctx);
  const CgiPoint flat[2] = {real_point(0, 5), real_point(100, 5)};
  CSetVDCExtent(l.ctx, flat);
  clip(l.ctx, 0, 5, 100, 6);
  EXPECT_EQ(last_clip(l), (V{10, 20, 60, 21}));
}

TEST(LayerTransforms, APopGoesWhereItsPushWentWhateverTheCapabilityAnswersByThen) {
  LayerOnRecorder l;
  open_body(l.ctx);
  translate2(l.ctx, 1, 0, 0);        // to the driver
  l.emu().core.path_capture = true;  // from here on the layer must transform
  translate2(l.ctx, 0, 5, 0);        // kept by the layer
  ASSERT_EQ(l.emu().transforms.nodes.size(), 1u);
  l.emu().core.path_capture = false;
  l.forget();
  C_PopTransform(l.ctx);  // the layer's push
  EXPECT_TRUE(l.emu().transforms.nodes.empty());
  EXPECT_TRUE(l.sent().empty());
  l.emu().core.path_capture = true;
  C_PopTransform(l.ctx);  // the driver's push
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kPopTransform}));
  l.emu().core.path_capture = false;
}

}  // namespace
}  // namespace metaink::test
