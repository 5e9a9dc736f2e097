// The colour and font writers by the caller's and the driver's selection modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "binding/context.h"
#include "binding/convert.h"
#include "binding/element_io.h"
#include "binding/layer.h"
#include "metaink/binding.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

namespace el = element;

// A colour description at the cursor: model, tint, and the colour bytes at 24.
struct Description {
  std::uint32_t model;
  std::int32_t tint;
  std::uint8_t bytes[4];
};

Description description_of(const RecordedElement& e) {
  auto r = e.reader();
  r.align(8);
  const auto field = r.raw(28);
  Description d{};
  std::memcpy(&d.model, field.data(), 4);
  std::memcpy(&d.tint, field.data() + 4, 4);
  std::memcpy(d.bytes, field.data() + 24, 4);
  return d;
}

TEST(Writers, ColourValuesAreKeptOrConvertedByTheDriversModels) {
  Attached a;
  a.ctx->capabilities[38] = 3;  // the driver takes colour values
  CgiColour cmyk = {2, 50, 0, 0, 0, {200, 100, 0, 10}};
  struct Case {
    std::uint32_t mask;
    std::uint32_t model;
    std::int32_t tint;
    std::uint8_t first;
  } cases[] = {
      {2, 2, 50, 200},         // kept: untinted channels with the tint
      {1, 1, 100, 255 - 105},  // converted: tinted (100, 50, 0, 5) to RGB, tint 100
      {16 | 1, 1, 100, 255 - 105},
  };
  for (const Case& k : cases) {
    a.ctx->capabilities[49] = k.mask;
    CSetColrSelMode(a.ctx, 3);
    CSetFillColr(a.ctx, &cmyk);
    const Description d = description_of(a.last());
    EXPECT_EQ(d.model, k.model) << k.mask;
    EXPECT_EQ(d.tint, k.tint) << k.mask;
    EXPECT_EQ(d.bytes[0], k.first) << k.mask;
  }
  CSetColrSelMode(a.ctx, 1);
  const CgiColour rgb = {10, 20, 30, 0, 0, {}};
  a.ctx->effective_colour_mode = 3;
  CSetFillColr(a.ctx, &rgb);
  const Description d = description_of(a.last());
  EXPECT_EQ(d.model, 1u);
  EXPECT_EQ(d.tint, 100);
  EXPECT_EQ(d.bytes[2], 30);
}

TEST(Writers, WithoutALayerIndexesOfDirectColoursAreOne) {
  Attached a;
  a.ctx->capabilities[38] = 0;  // the driver takes indexes
  CSetColrSelMode(a.ctx, 1);
  const CgiColour rgb = {10, 20, 30, 0, 0, {}};
  CSetLineColr(a.ctx, &rgb);
  auto r = a.read_last();
  r.align(8);
  EXPECT_EQ(r.u32(), 1u);
}

// A layer with a font-name list of its own, for the font writer.
std::vector<std::string>& fonts() {
  static std::vector<std::string> list;
  return list;
}

struct FakeLayer {
  binding::LayerServices saved = binding::layer_services();
  FakeLayer() {
    fonts() = {"Arial", "Times"};
    auto& s = binding::layer_services();
    s.present = [] { return true; };
    s.font_count = [] { return static_cast<std::uint32_t>(fonts().size()); };
    s.font_name = [](std::uint32_t i) { return fonts()[i - 1].c_str(); };
    s.font_list_find = [](binding::Context&, const char* name) {
      for (std::size_t i = 0; i < fonts().size(); ++i)
        if (strcasecmp(fonts()[i].c_str(), name) == 0) return static_cast<std::int32_t>(i + 1);
      return 1;
    };
  }
  ~FakeLayer() { binding::layer_services() = saved; }
};

TEST(Writers, FontsByNameBecomeIndexesForADriverOfIndexes) {
  FakeLayer layer;
  Attached a;
  CSetFontSelMode(a.ctx, 1);  // the caller names fonts; the driver takes indexes (entry 39 = 0)
  CgiFont font = {};
  std::strcpy(font.name, "times");
  CSetTextFont(a.ctx, &font);
  const auto& e = a.driver->elements;
  auto byname = e[e.size() - 2].reader();
  std::string_view name;
  EXPECT_EQ(byname.font(&name), 2u);
  EXPECT_EQ(e.back().code(), el::kTextFontIndex);
  EXPECT_EQ(e.back().reader().index(), 2);
}

TEST(Writers, FontsByIndexBecomeNamesForADriverOfNames) {
  FakeLayer layer;
  Attached a;
  a.ctx->capabilities[39] = 1;
  CSetFontSelMode(a.ctx, 0);
  CSetTextFontInd(a.ctx, 2);
  std::string_view name;
  auto r = a.read_last();
  EXPECT_EQ(r.font(&name), 5u);
  EXPECT_EQ(name, "Times");
  CSetTextFontInd(a.ctx, 9);  // beyond the list: its first entry
  auto first = a.read_last();
  first.font(&name);
  EXPECT_EQ(name, "Arial");
}

TEST(Writers, AnEmptyFontListLeavesZeros) {
  Attached a;
  a.ctx->capabilities[39] = 1;
  CSetFontSelMode(a.ctx, 0);
  CSetTextFontInd(a.ctx, 2);
  const auto& bytes = a.last().bytes;
  ASSERT_EQ(bytes.size(), 24u + 68);
  for (std::size_t i = 24; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(Writers, SixteenBitColoursAreIndexesOrUnscaledBytes) {
  Attached a(false);
  a.ctx->capabilities[38] = 1;
  CSetColrSelMode(a.ctx, 1);
  CgiColour rgb = {0x1FF, 20, 30, 0, 0, {}};
  CSetEdgeColr(a.ctx, &rgb);
  auto r = a.read_last();
  const auto c = r.direct_colour();
  EXPECT_EQ(c.r, 0xFF);  // the low byte, unscaled
  EXPECT_EQ(c.b, 30);
  EXPECT_EQ(a.read_last().length(), 3u);
  a.ctx->capabilities[38] = 0xFFFFFFFF;
  CSetColrSelMode(a.ctx, 0);
  CgiColour index = {};
  index.first = 0x10005;
  CSetEdgeColr(a.ctx, &index);
  EXPECT_EQ(a.read_last().colour_index(), 5u);
}

TEST(Writers, SixteenBitFontsByNameCarryTheLayersIndex) {
  static int registered = 0;
  binding::LayerServices saved = binding::layer_services();
  auto& s = binding::layer_services();
  s.present = [] { return true; };
  s.font_list_index = [](binding::Context&, const char*) {
    ++registered;
    return 7;
  };
  {
    Attached a(false);
    CSetFontSelMode(a.ctx, 1);
    CgiFont font = {};
    font.index = 5;  // the name's length, which must not reach the driver as the index
    std::strcpy(font.name, "Arial");
    CSetTextFont(a.ctx, &font);
    EXPECT_EQ(a.last().code(), element::kTextFontIndex);
    EXPECT_EQ(a.read_last().index(), 7);
    EXPECT_EQ(registered, 1);
  }
  binding::layer_services() = saved;
}

TEST(Writers, SixteenBitInquiryReadsTheReplyAfterTheElement) {
  Attached a(false);
  a.driver->replies[element::kInquireErrorStack] = {2, 0, 0x34, 0x12, 0x2D, 0x01, 1, 0};
  std::int32_t count = 0, overflow = 0;
  std::uint32_t top = 0;
  CInqErrorStack(a.ctx, &count, &top, &overflow);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(top, 0x1234012Du);
  EXPECT_EQ(overflow, 1);
  EXPECT_EQ(a.driver->operations.back(), DRIVER_OP_REPLY);
}

// A driver that leaves an inquiry alone leaves the request in the buffer; the caller reads
// zeros, never its own request's code, length or parameters as the answer.
TEST(Writers, AnInquiryTheDriverLeavesAloneReadsZeros) {
  for (const bool long_protocol : {true, false}) {
    Attached a(long_protocol);
    std::int32_t count = -1, overflow = -1;
    std::uint32_t top = 1;
    CInqErrorStack(a.ctx, &count, &top, &overflow);
    EXPECT_EQ(count, 0) << long_protocol;
    EXPECT_EQ(top, 0u) << long_protocol;
    EXPECT_EQ(overflow, 0) << long_protocol;
    CgiValue metrics[11];  // integer VDC at 16 bits, the default
    for (CgiValue& m : metrics) m.i16 = 7;
    CInqFontMetrics(a.ctx, metrics);
    for (const CgiValue& m : metrics) EXPECT_EQ(m.i16, 0) << long_protocol;
  }
}

// The layer hands its points over as doubles; they must reach the driver exactly as the list
// converted to the caller's form and written by the points writer would, in every form.
TEST(Writers, LayerPointsAreWrittenAsTheirListInTheCallersForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Point> points = {{0.5, -0.5, 0},    {-1.75, 32767.9, 2}, {40000.2, -40000.2, 0},
                                     {1e12, -1e300, 0}, {-0.0, 3.25, 0},     {nan, inf, 0}};
  struct Form {
    std::uint16_t type, integer, real;
  } forms[] = {{0, 16, 1}, {0, 32, 1}, {0, 8, 1},  {1, 16, 1},
               {1, 16, 0}, {1, 16, 2}, {1, 16, 3}, {1, 16, 9}};
  for (const bool long_protocol : {true, false}) {
    for (const Form& form : forms) {
      Attached a(long_protocol);
      a.ctx->precision.vdc_type = form.type;
      a.ctx->precision.vdc_integer = form.integer;
      a.ctx->precision.vdc_real_form = form.real;
      a.ctx->scaling = {0.5, 10, 2, -3};
      const auto n = static_cast<std::int32_t>(points.size());
      // Bytes that earlier elements left behind must not show through the padding.
      std::memset(a.ctx->record, 0xA5, a.ctx->capacity);
      binding::send(a.ctx, el::kPolyline, binding::layer_points(n, points.data()));
      std::vector<CgiPoint> converted(points.size());
      binding::vdc_points(*a.ctx, points, converted.data());
      std::memset(a.ctx->record, 0, a.ctx->capacity);
      binding::send(a.ctx, el::kPolyline, binding::points(n, converted.data()));
      const auto& e = a.driver->elements;
      ASSERT_GE(e.size(), 2u);
      EXPECT_EQ(e[e.size() - 2].bytes, e.back().bytes)
          << long_protocol << " " << form.type << " " << form.integer << " " << form.real;
    }
  }
}

}  // namespace
}  // namespace metaink::test
