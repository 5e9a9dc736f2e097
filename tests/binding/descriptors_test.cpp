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

// Under codings 2, 3 and 5 a caller's string is in 2-byte units, ended by a zero unit; every
// element that carries a caller string measures it so, the 8-bit codings by their first zero.
TEST(Descriptors, EveryCallerStringIsMeasuredInTheCodingsUnits) {
  const char wide[] = {'a', 0, 'b', 0, 0, 0};
  const struct {
    std::uint16_t coding;
    std::size_t bytes;
  } cases[] = {{2, 4}, {3, 4}, {5, 4}, {4, 1}, {1, 1}};
  for (const auto& k : cases) {
    const CgiCharSetEntry set = {k.coding, "set"};
    Attached a;
    CSetCharSetList(a.ctx, 1, &set);
    const CgiPoint at = {};
    CText(a.ctx, &at, 1, wide);
    auto text = a.read_last();
    text.point();
    text.word();
    EXPECT_EQ(text.string().size(), k.bytes) << k.coding;
    CAppendText(a.ctx, 1, wide);
    auto append = a.read_last();
    append.word();
    EXPECT_EQ(append.string().size(), k.bytes) << k.coding;
    CRestrText(a.ctx, cgi_i16(10), cgi_i16(20), &at, 1, wide);
    auto restricted = a.read_last();
    restricted.vdc();
    restricted.vdc();
    restricted.point();
    restricted.word();
    EXPECT_EQ(restricted.data().size(), k.bytes) << k.coding;

    // A layer's name in the escape that a 16-bit driver gets: {u16 id, u16 n, n bytes}.
    Attached b(false);
    CSetCharSetList(b.ctx, 1, &set);
    C_BeginLayer(b.ctx, 7, wide);
    auto layer = b.read_last();
    EXPECT_EQ(layer.integer(), -50);
    const auto data = layer.data();
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(data[2] | (data[3] << 8), static_cast<int>(k.bytes)) << k.coding;
    EXPECT_EQ(data.size(), 4 + k.bytes) << k.coding;
  }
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
