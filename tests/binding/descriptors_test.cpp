// The precision state that the metafile descriptors set, and the elements they send.
#include <gtest/gtest.h>

#include <vector>

#include "binding/context.h"
#include "metaink/binding.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

namespace el = element;

TEST(Descriptors, RealPrecisionSelectsTheCallersRealForm) {
  const struct {
    std::int32_t form, a, b;
    std::uint16_t real_form;
  } cases[] = {{0, 9, 23, 0}, {0, 11, 52, 1}, {1, 16, 16, 2}, {1, 32, 32, 3}};
  Attached a;
  for (const auto& k : cases) {
    CSetRealPrec(a.ctx, k.form, k.a, k.b);
    EXPECT_EQ(a.ctx->precision.real_form, k.real_form) << k.a;
    CSetVDCRealPrec(a.ctx, k.form, k.a, k.b);
    EXPECT_EQ(a.ctx->precision.vdc_real_form, k.real_form) << k.a;
  }
}

TEST(Descriptors, ColourValueExtentGoesAfterOneColourPrecision) {
  Attached a;
  const CgiDirectColour low = {0, 0, 0}, high = {100, 100, 100};
  CSetColrValueExtent(a.ctx, &low, &high);
  CSetColrValueExtent(a.ctx, &low, &high);
  EXPECT_EQ(a.driver->codes(), (std::vector<el::Code>{el::kColourPrecision, el::kColourValueExtent,
                                                      el::kColourValueExtent}));
  const CgiColour red = {200, 50, 0, 0, 0, {}};
  a.ctx->capabilities[38] = 1;
  CSetColrSelMode(a.ctx, 1);
  CSetTextColr(a.ctx, &red);
  auto r = a.read_last();
  r.align(8);
  EXPECT_EQ(r.direct_colour().r, 255);  // 200 of 100 is past the extent
}

TEST(Descriptors, CharacterSetIndexSwitchesTheStringUnits) {
  Attached a;
  const CgiCharSetEntry list[2] = {{4, "latin"}, {3, "wide"}};
  CSetCharSetList(a.ctx, 2, list);
  EXPECT_EQ(a.ctx->character_coding, 4u);
  CSetCharSetInd(a.ctx, 2);
  EXPECT_EQ(a.ctx->character_coding, 3u);
  CSetCharSetInd(a.ctx, 40);
  EXPECT_EQ(a.ctx->character_coding, 3u);
  const char wide[] = {'a', 0, 'b', 0, 0, 0};
  const CgiPoint at = {};
  CText(a.ctx, &at, 1, wide);
  auto r = a.read_last();
  r.point();
  r.word();
  EXPECT_EQ(r.string().size(), 4u);
}

TEST(Descriptors, TypeAndPrecisionDescribeTheRecordsNotTheCaller) {
  Attached a(false);
  CSetVDCType(a.ctx, 1);
  EXPECT_EQ(a.read_last().word(), 0);  // a 16-bit record carries integers
  EXPECT_EQ(a.ctx->precision.vdc_type, 1);
  a.driver->clear();
  EXPECT_EQ(CSetVDCIntPrec(a.ctx, 16), 0);  // already 16: nothing sent
  EXPECT_TRUE(a.driver->elements.empty());
}

TEST(Descriptors, FontSelectionModeCarriesWhatTheDriverTakes) {
  Attached a;
  CSetFontSelMode(a.ctx, 1);
  EXPECT_EQ(a.read_last().word(), 0);  // entry 39 is 0: indexes
  a.ctx->capabilities[39] = 0xFFFFFFFF;
  CSetFontSelMode(a.ctx, 1);
  EXPECT_EQ(a.read_last().word(), 1);
  EXPECT_EQ(a.ctx->caller_font_mode, 1u);
}

}  // namespace
}  // namespace metaink::test
