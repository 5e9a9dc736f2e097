// ESCAPE, messages, application data, raster and inquiries through the layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulation/records.h"
#include "platform/fonts.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Escape data of `n` zero bytes with a word at d0.
std::vector<std::uint8_t> word_data(std::uint16_t value, std::size_t n = 2) {
  std::vector<std::uint8_t> data(n, 0);
  std::memcpy(data.data(), &value, sizeof value);
  return data;
}

template <typename T>
void put(std::vector<std::uint8_t>& data, std::size_t at, T value) {
  std::memcpy(data.data() + at, &value, sizeof value);
}

TEST(LayerEscapes, EscapesBecomeTheirFunctionsInTheOutputsProtocol) {
  for (const bool long_protocol : {true, false}) {
    LayerOnRecorder l({}, long_protocol);
    ASSERT_EQ(l.init_status, 0);
    open_body(l.ctx);
    l.forget();
    const auto data = word_data(3);
    CEsc(l.ctx, -47, 2, data.data());
    ASSERT_EQ(l.sent().size(), 1u) << long_protocol;
    element::RecordReader r = l.driver->elements.back().reader();
    if (long_protocol) {
      EXPECT_EQ(r.code(), el::kFillMode);
      EXPECT_EQ(r.word(), 3);
    } else {
      EXPECT_EQ(r.code(), el::kEscape);
      EXPECT_EQ(r.integer(), -47);
    }
  }
}

TEST(LayerEscapes, UnknownShortAndOutOfRangeEscapesAreDropped) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  const auto data = word_data(1, 64);
  CEsc(l.ctx, 5, 2, data.data());
  CEsc(l.ctx, -45, 2, data.data());
  CEsc(l.ctx, -55, 2, data.data());
  CEsc(l.ctx, -47, 0, data.data());   // shorter than its word
  CEsc(l.ctx, -10, 39, data.data());  // shorter than its colour
  EXPECT_TRUE(l.sent().empty());
  CEsc(l.ctx, -51, 0, nullptr);
  CEsc(l.ctx, -2, 2, data.data());
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kEndLayer, el::kScriptMode}));
}

TEST(LayerEscapes, BeginDataCornersGoThroughTheTransformation) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[63] = 0; });
  open_body(l.ctx);
  const CgiValue factors[2] = {cgi_f64(2), cgi_f64(1)};
  C_SetTranScale2D(l.ctx, factors, 0);
  l.forget();
  std::vector<std::uint8_t> data(54, 0);
  put(data, 0, 10.0);
  put(data, 8, 20.0);
  put(data, 24, 30.0);
  put(data, 32, 40.0);
  put(data, 48, std::uint32_t{7});
  put(data, 52, std::uint16_t{1});
  CEsc(l.ctx, -42, static_cast<std::uint16_t>(data.size()), data.data());
  element::RecordReader r = only_sent(l, el::kBeginData);
  const auto a = r.point(), b = r.point();
  EXPECT_EQ(a.x, 20);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(b.x, 60);
  EXPECT_EQ(b.y, 40);
}

TEST(LayerEscapes, DataEscapeCarriesWhatFollowsItsFirstTwelveBytes) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  std::vector<std::uint8_t> data(17, 0);
  for (std::size_t i = 12; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  CEsc(l.ctx, -43, static_cast<std::uint16_t>(data.size()), data.data());
  element::RecordReader r = only_sent(l, el::kData);
  const auto bytes = r.data();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{12, 13, 14, 15, 16}));
}

TEST(LayerEscapes, MessagesApplicationDataAndDrawModePassOn) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  CMsg(l.ctx, 1, "hello");
  element::RecordReader message = only_sent(l, el::kMessage);
  EXPECT_EQ(message.word(), 1);
  EXPECT_EQ(message.string(), "hello");
  CSetDrawMode(l.ctx, 6);
  EXPECT_EQ(only_sent(l, el::kDrawMode).index(), 6);
  // Application data without data goes on with length 0, and is no error.
  l.forget();
  std::uint8_t none = 0;
  CApplData(l.ctx, 7, 0, &none);
  EXPECT_EQ(l.ctx->first_error, 0);
  element::RecordReader empty = only_sent(l, el::kApplicationData);
  EXPECT_EQ(empty.integer(), 7);
  EXPECT_TRUE(empty.data().empty());
}

TEST(LayerEscapes, PelArraysCopyTheirPixelsAndPassAPointerOnUnchanged) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.forget();
  const CgiPoint at = real_point(5, 6);
  const std::int32_t dimensions[2] = {3, 2};
  const std::int32_t counts[2] = {1, 1};
  const std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  CPelArray(l.ctx, &at, dimensions, counts, 0, 0, 0, 0, 8, pixels);
  CPelArray(l.ctx, &at, dimensions, counts, 0, 0, 0, 0, -8, pixels);
  const auto sent = all_sent(l, el::kPelArray);
  ASSERT_EQ(sent.size(), 2u);
  const std::vector<std::uint8_t>& copied = sent[0]->bytes;
  ASSERT_GE(copied.size(), 24u + 56 + 6);
  EXPECT_EQ(std::vector<std::uint8_t>(copied.begin() + 80, copied.begin() + 86),
            (std::vector<std::uint8_t>(pixels, pixels + 6)));
  std::uint64_t address = 0;
  std::memcpy(&address, sent[1]->bytes.data() + 80, sizeof address);
  EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(pixels));
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerEscapes, TheCurrentPositionIsAnsweredFromTheLayersState) {
  LayerOnRecorder l;
  open_body(l.ctx);
  l.emu().attributes.extension.current = {12.5, -3};
  l.forget();
  CgiPoint answer{};
  EXPECT_EQ(C_InqCurPosition(l.ctx, &answer), 0);
  EXPECT_EQ(answer.x.f64, 12.5);
  EXPECT_EQ(answer.y.f64, -3);
  EXPECT_TRUE(l.sent().empty());
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerEscapes, EveryEscapeOfTheTableReachesTheDriverAsItsOwnElement) {
  namespace el = metaink::element;
  const struct {
    std::int32_t id;
    std::size_t bytes;
    el::Code code;
  } cases[] = {
      {-54, 16, el::kTextOffset},       {-52, 6, el::kLayerVisibility},
      {-50, 12, el::kBeginLayer},       {-48, 12, el::kBeginSymbol},
      {-47, 2, el::kFillMode},          {-46, 2, el::kEpsMode},
      {-44, 0, el::kEndData},           {-43, 12, el::kData},
      {-42, 54, el::kBeginData},        {-41, 32, el::kLineEndStyleAttribute},
      {-40, 0, el::kEndEffectDef},      {-39, 392, el::kBeginEffectDef},
      {-36, 32, el::kLineCapAttribute}, {-35, 2, el::kColourReversal},
      {-32, 2, el::kOrientation},       {-31, 4, el::kNumberOfCopies},
      {-30, 2, el::kMediaType},         {-19, 2, el::kEdgeJoinType},
      {-18, 2, el::kLineJoinType},      {-17, 2, el::kLineCapType},
      {-14, 2, el::kResolutionMode},    {-10, 40, el::kCharMode},
      {-8, 56, el::kMediaSize},         {-3, 56, el::kShadowMode},
      {-2, 2, el::kScriptMode},         {-1, 40, el::kUnderlineMode},
  };
  LayerOnRecorder l;
  open_body(l.ctx);
  for (const auto& c : cases) {
    // Names of 4 bytes at d8 for the layers and symbols.
    std::vector<std::uint8_t> data(c.bytes + 12, 0);
    put(data, 4, std::uint32_t{4});
    std::memcpy(data.data() + 8, "name", 4);
    l.forget();
    CEsc(l.ctx, c.id, static_cast<std::uint16_t>(c.bytes), data.data());
    EXPECT_EQ(l.sent(), (std::vector<el::Code>{c.code})) << c.id;
    if (c.bytes == 0) continue;
    l.forget();
    CEsc(l.ctx, c.id, static_cast<std::uint16_t>(c.bytes - 1), data.data());
    EXPECT_TRUE(l.sent().empty()) << c.id << " one byte short";
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// The box of "Hello" in Arial (by its index in the font list) at a height of 80 over a
// 2000 x 1000 extent, asked through the layer, with the request's alignment and base vector.
std::vector<double> text_box(std::uint16_t horizontal = 0, double base_y = 0) {
  Import import(kEmf, Target::kMemory, "", 0);
  EXPECT_EQ(import.init_status, 0);
  BindingContext* ctx = import.ctx;
  C_OpenDevice(ctx, "m");
  CSetVDCType(ctx, 1);
  const char* const fonts[] = {"Courier New", "Arial"};
  CSetFontList(ctx, 2, fonts);
  C_BeginPic(ctx, "p");
  const CgiPoint extent[2] = {real_point(0, 0), real_point(2000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  const CgiValue vectors[4] = {cgi_f64(base_y != 0 ? -1 : 0), cgi_f64(base_y != 0 ? 0 : 1),
                               cgi_f64(base_y != 0 ? 0 : 1), cgi_f64(base_y)};
  const std::uint16_t alignment[2] = {horizontal, 0};
  CgiFont font{};
  font.index = 2;  // Arial, from the font list
  const CgiPoint at = real_point(100, 200);
  CgiPoint box[5] = {};
  CInqTextExtent(ctx, extent, cgi_f64(1), cgi_f64(0), cgi_f64(80), vectors, 0, alignment, &font, 0,
                 &at, "Hello", box);
  std::vector<double> values;
  for (const CgiPoint& p : box) {
    values.push_back(p.x.f64);
    values.push_back(p.y.f64);
  }
  C_EndPic(ctx);
  C_CloseDevice(ctx);
  return values;
}

// "Hello" in Arial at the layer's measuring size (10 device units to the VDC unit), in VDC.
double width_of_hello() {
  constexpr double kDevicePerVdc = 10, kCapOfEm = 0.727;
  platform::FontRequest r;
  r.face = u"Arial";
  r.height = -static_cast<std::int32_t>(std::lround(80 * kDevicePerVdc / kCapOfEm));
  r.weight = 500;  // the name parser's middle weight
  r.pitch_and_family = 0;
  double sum = 0;
  for (const std::int32_t a : platform::font_advances(r, u"Hello")) sum += a;
  return sum / kDevicePerVdc;
}

// The layer measures the text itself: as wide as the face's own advances, placed by the
// request's alignment and turned by its base vector.
TEST(LayerEscapes, TheLayerMeasuresATextExtentItself) {
  const double width = width_of_hello();
  const std::vector<double> box = text_box();
  EXPECT_NEAR(box[2], 100, 1e-9);  // lower left at the position
  EXPECT_NEAR(box[4] - box[2], width, 1e-6);
  EXPECT_NEAR(box[0], 100 + width, 1e-6);  // where a following text starts
  EXPECT_NEAR(box[3], 200, 1e-9);          // on the baseline
  EXPECT_GT(box[7], 200 + 40);             // up to the ascent of an 80-high text

  const std::vector<double> right = text_box(3);
  EXPECT_NEAR(right[0], 100 - width, 1e-6);
  EXPECT_NEAR(right[4], 100, 1e-9);

  // Base vector (0, 1): the text runs up from its position.
  const std::vector<double> up = text_box(0, 1);
  EXPECT_NEAR(up[4], 100, 1e-6);
  EXPECT_NEAR(up[5] - 200, width, 1e-6);
}

// The request's extent is the measure's alone, and the driver is not asked.
TEST(LayerEscapes, ATextExtentInquiryLeavesTheVdcExtentAndTheDriverAlone) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  const CgiPoint extent[2] = {real_point(0, 0), real_point(2000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  l.forget();
  const CgiPoint asked[2] = {real_point(0, 0), real_point(50, 50)};
  const CgiValue vectors[4] = {cgi_f64(0), cgi_f64(1), cgi_f64(1), cgi_f64(0)};
  const std::uint16_t alignment[2] = {0, 0};
  CgiFont font{};
  const CgiPoint at = real_point(10, 10);
  CgiPoint box[5] = {};
  CInqTextExtent(l.ctx, asked, cgi_f64(1), cgi_f64(0), cgi_f64(2), vectors, 0, alignment, &font, 0,
                 &at, "abc", box);
  EXPECT_FALSE(l.sent(element::kTextExtent));
  const double* kept = l.emu().descriptors.vdc_extent;
  EXPECT_EQ(std::vector<double>(kept, kept + 4), (std::vector<double>{0, 0, 2000, 1000}));
  EXPECT_GT(box[2].x.f64, 10);
  // A text too long to measure as one stands at its position.
  const std::string longest(40000, 'x');
  CInqTextExtent(l.ctx, asked, cgi_f64(1), cgi_f64(0), cgi_f64(2), vectors, 0, alignment, &font, 0,
                 &at, longest.c_str(), box);
  for (const CgiPoint& p : box) EXPECT_EQ(std::pair(p.x.f64, p.y.f64), std::pair(10.0, 10.0));
}

}  // namespace
}  // namespace metaink::test
