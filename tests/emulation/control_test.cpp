// Control elements through the layer: the values the layer keeps, and what reaches the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "emulation/records.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

TEST(LayerControl, BodyControlsAreSentOnceAndOnlyInTheBody) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  l.forget();
  CSetVDCIntPrec(l.ctx, 24);
  CSetMiterLimit(l.ctx, cgi_f64(4));
  EXPECT_TRUE(all_sent(l, el::kVdcIntegerPrecision).empty());
  EXPECT_TRUE(all_sent(l, el::kMitreLimit).empty());
  C_BeginPicBody(l.ctx);
  l.forget();
  CSetVDCIntPrec(l.ctx, 24);
  CSetVDCIntPrec(l.ctx, 16);
  EXPECT_EQ(only_sent(l, el::kVdcIntegerPrecision).word(), 32);
  CSetMiterLimit(l.ctx, cgi_f64(4));
  EXPECT_EQ(only_sent(l, el::kMitreLimit).real(), 4);
  CSetVDCRealPrec(l.ctx, 0, 9, 23);
  element::RecordReader real = only_sent(l, el::kVdcRealPrecision);
  EXPECT_EQ(real.integer(), 0);
  EXPECT_EQ(real.integer(), 12);
}

TEST(LayerControl, KeptValuesAndWhatTheDriverSees) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[40] = 0;  // layers emulated
    d.capabilities[74] = 0;  // no text on a path
  });
  open_body(l.ctx);
  l.forget();
  CSetTran(l.ctx, 1);
  CSetClipInd(l.ctx, 0);
  CSetGenTextPathMode(l.ctx, 2);
  C_SetLayerVis(l.ctx, 3, 1);
  C_SetTextPathAlign(l.ctx, 2, 3);
  C_NewFace(l.ctx);
  const CgiColour teal = rgb(0, 128, 128);
  CSetAuxColr(l.ctx, &teal);
  const emulation::DescriptorState& d = l.emu().descriptors;
  const auto aux = only_sent(l, el::kAuxiliaryColour).raw(32);
  EXPECT_TRUE(std::equal(aux.begin(), aux.end(), d.auxiliary_colour.bytes.begin()));
  EXPECT_NE(d.auxiliary_colour.bytes, (std::array<std::uint8_t, 32>{}));
  EXPECT_EQ(d.transparency, 1);
  EXPECT_EQ(d.clip_indicator, 0);
  EXPECT_EQ(d.text_path_mode, 2);
  EXPECT_EQ(d.text_path_alignment[0], 2);
  EXPECT_EQ(d.text_path_alignment[1], 3);
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kTransparency, el::kClipIndicator,
                                             el::kGeneralizedTextPathMode, el::kAuxiliaryColour}));
  EXPECT_EQ(l.emu().core.output->clip_indicator, 0);
}

TEST(LayerControl, DriversWithLayersAndTextPathsGetTheElements) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  C_SetLayerVis(l.ctx, 3, 1);
  C_SetTextPathAlign(l.ctx, 2, 3);
  element::RecordReader layer = only_sent(l, el::kLayerVisibility);
  EXPECT_EQ(layer.index(), 3);
  EXPECT_EQ(layer.word(), 1);
  element::RecordReader align = only_sent(l, el::kTextPathAlignment);
  EXPECT_EQ(align.word(), 2);
  EXPECT_EQ(align.word(), 3);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerControl, PrimitiveContextsGoToADriverThatKeepsThemAndToTheStacksOtherwise) {
  LayerOnRecorder native;
  open_body(native.ctx);
  native.forget();
  CSavePrimContext(native.ctx, 0xE01);
  CResPrimContext(native.ctx, 0xE01);
  C_SetPrimContextAssoc(native.ctx, 0x305, 1);  // swallowed: the driver keeps its own
  EXPECT_EQ(native.sent(), (std::vector<element::Code>{element::kSavePrimitiveContext,
                                                       element::kRestorePrimitiveContext}));
  EXPECT_EQ(only_sent(native, element::kSavePrimitiveContext).index(), 0xE01);

  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[42] = 0;
    d.capabilities[94] = 0;
  });
  open_body(l.ctx);
  clip(l.ctx, 0, 0, 10, 10);
  CSavePrimContext(l.ctx, 0);
  clip(l.ctx, 5, 5, 6, 6);
  CSavePrimContext(l.ctx, 0x305);
  clip(l.ctx, 7, 7, 8, 8);
  l.forget();
  C_SetPrimContextAssoc(l.ctx, 0x305, 1);  // the older save, applied and kept
  EXPECT_EQ(last_clip(l), (std::vector<double>{0, 0, 10, 10}));
  CResPrimContext(l.ctx, 0x305);
  EXPECT_EQ(last_clip(l), (std::vector<double>{5, 5, 6, 6}));
  CResPrimContext(l.ctx, 0);
  EXPECT_EQ(last_clip(l), (std::vector<double>{0, 0, 10, 10}));
  EXPECT_TRUE(all_sent(l, element::kSavePrimitiveContext).empty());
  EXPECT_TRUE(all_sent(l, element::kRestorePrimitiveContext).empty());
}

// A hatched square, the primitive context saved and restored around it, in a picture of its
// own; the elements that reach the driver for it.
std::vector<RecordedElement> hatched_picture(LayerOnRecorder& l, bool opaque_and_unclipped) {
  C_BeginPic(l.ctx, "p");
  const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  if (opaque_and_unclipped) {
    CSetTran(l.ctx, 0);
    CSetClipInd(l.ctx, 0);
  }
  l.forget();
  CSavePrimContext(l.ctx, 0);
  CSetFillIntStyle(l.ctx, 3);
  CSetFillHatchInd(l.ctx, 1);
  const CgiPoint square[4] = {real_point(100, 100), real_point(400, 100), real_point(400, 400),
                              real_point(100, 400)};
  CPolygon(l.ctx, 4, square);
  CResPrimContext(l.ctx, 0);
  const std::vector<RecordedElement> seen = l.driver->elements;
  C_EndPic(l.ctx);
  return seen;
}

// After a picture that turned transparency and clipping off, the next one draws as the first
// picture of the file: its emulated hatch gets no opaque background, and restoring its saved
// context puts clipping back on.
TEST(LayerControl, EachPictureStartsTransparentAndClipped) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[42] = 0; });  // contexts emulated
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  const auto first = hatched_picture(l, false);
  hatched_picture(l, true);
  const auto third = hatched_picture(l, false);
  C_CloseDevice(l.ctx);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(third.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(third[i].bytes, first[i].bytes) << i;
}

}  // namespace
}  // namespace metaink::test
