// Inquiries made while the layer spools: answered at once, as without the spool, and the
// metafile after them whole.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulation/layer_fixture.h"
#include "emulation/records.h"

namespace metaink::test {
namespace {

namespace el = element;

constexpr std::size_t kCapColourSelection = 38;
constexpr std::uint32_t kEmrPolygon = 3, kEmrPolygon16 = 86;

// A picture of extent (0, 0)-(1000, 1000) in a metafile already open; its body open.
void begin_body(BindingContext* ctx) {
  C_BeginPic(ctx, "p");
  const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

// Every inquiry of the binding inside a picture body, after SET CURRENT POSITION (10, 20); the
// answers in order, as numbers, with the first `metrics` font metrics.
std::vector<double> inquire_all(BindingContext* ctx, std::size_t metrics) {
  std::vector<double> answers;
  const auto keep = [&](const CgiPoint* points, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      answers.push_back(points[i].x.f64);
      answers.push_back(points[i].y.f64);
    }
  };
  const CgiPoint position = real_point(10, 20);
  C_SetCurPosition(ctx, &position);
  CgiPoint current{};
  C_InqCurPosition(ctx, &current);
  keep(&current, 1);
  CgiPoint inserted[2] = {};
  C_InqInsObjExtent(ctx, inserted);
  keep(inserted, 2);
  const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
  const CgiValue vectors[4] = {cgi_f64(0), cgi_f64(1), cgi_f64(1), cgi_f64(0)};
  const std::uint16_t alignment[2] = {0, 0};
  CgiFont font{};
  const CgiPoint at = real_point(100, 200);
  CgiPoint box[5] = {};
  CInqTextExtent(ctx, extent, cgi_f64(1), cgi_f64(0), cgi_f64(40), vectors, 0, alignment, &font, 0,
                 &at, "Hello", box);
  keep(box, 5);
  CgiValue metric_values[11] = {};
  CInqFontMetrics(ctx, metric_values);
  for (std::size_t i = 0; i < metrics; ++i) answers.push_back(metric_values[i].f64);
  std::int32_t count = -1, overflow = -1;
  std::uint32_t top = 0xFFFFFFFFu;
  CInqErrorStack(ctx, &count, &top, &overflow);
  answers.push_back(count);
  answers.push_back(top);
  answers.push_back(overflow);
  return answers;
}

// A metafile of two pictures with the inquiries in the first body, through the library's own
// driver; with `pass`, inside the extent pass. The driver answers font metrics only in a body,
// which in the pass it has not yet been told of: they are left out.
std::vector<double> answers_through_own_driver(bool pass, std::size_t& polygons) {
  LayerImport import(kEmf);
  BindingContext* ctx = import.ctx;
  EXPECT_EQ(C_OpenDevice(ctx, "m"), 0);
  if (pass) C_InitBuffering(ctx, 1);
  CSetVDCType(ctx, 1);
  std::vector<double> answers;
  for (int picture = 0; picture < 2; ++picture) {
    begin_body(ctx);
    if (picture == 0) answers = inquire_all(ctx, 0);
    CSetFillIntStyle(ctx, 1);
    const CgiPoint ring[3] = {real_point(0, 0), real_point(500, 0), real_point(0, 500)};
    CPolygon(ctx, 3, ring);
    C_EndPic(ctx);
  }
  C_CloseDevice(ctx);
  const testing::Metafile file = import.file();
  polygons = file.count(kEmrPolygon) + file.count(kEmrPolygon16);
  return answers;
}

TEST(SpooledInquiries, TheExtentPassAnswersAsTheDirectRoadAndTheFileCloses) {
  std::size_t direct_polygons = 0, pass_polygons = 0;
  const std::vector<double> direct = answers_through_own_driver(false, direct_polygons);
  const std::vector<double> pass = answers_through_own_driver(true, pass_polygons);
  ASSERT_EQ(direct.size(), pass.size());
  for (std::size_t i = 0; i < direct.size(); ++i) EXPECT_EQ(pass[i], direct[i]) << i;
  // The direct road's own answers: the position set, a text of some width, an empty stack.
  EXPECT_EQ(direct[0], 10);
  EXPECT_EQ(direct[1], 20);
  EXPECT_GT(direct[10] - direct[8], 100);
  EXPECT_EQ(direct[direct.size() - 3], 0);
  EXPECT_EQ(direct_polygons, 2u);
  EXPECT_EQ(pass_polygons, 2u);
}

// A driver of index colour answers font metrics and the error stack itself; of the metrics the
// recording driver gives back the first four, all that fits over the request.
constexpr std::size_t kMetricsAnswered = 4;
void indexed_answering(RecordingDriver& d) {
  d.capabilities[kCapColourSelection] = 0;
  std::vector<std::uint8_t> metrics(24 + 11 * 8);
  for (int i = 0; i < 11; ++i) {
    const double v = 100 + i;
    std::memcpy(metrics.data() + 8 * i, &v, 8);
  }
  d.replies[el::kFontMetrics] = metrics;
  std::vector<std::uint8_t> stack(16);
  const std::int32_t values[4] = {2, 7, 1025, 0};
  std::memcpy(stack.data(), values, sizeof values);
  d.replies[el::kInquireErrorStack] = stack;
}

TEST(SpooledInquiries, ASpooledBodyGetsTheDriversAnswersAtOnce) {
  std::vector<double> answers[2];
  for (int spooled = 0; spooled < 2; ++spooled) {
    LayerOnRecorder l([&](RecordingDriver& d) {
      indexed_answering(d);
      if (!spooled) d.capabilities[kCapColourSelection] = 3;
    });
    C_OpenDevice(l.ctx, "m");
    CSetVDCType(l.ctx, 1);
    begin_body(l.ctx);
    answers[spooled] = inquire_all(l.ctx, kMetricsAnswered);
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    EXPECT_TRUE(l.sent(el::kEndMetafile)) << spooled;
  }
  EXPECT_EQ(answers[1], answers[0]);
  ASSERT_EQ(answers[0].size(), 16u + kMetricsAnswered + 3);
  EXPECT_EQ(answers[0][0], 10);
  EXPECT_EQ(answers[0][16], 100);                   // the driver's first metric
  EXPECT_EQ(answers[0][16 + kMetricsAnswered], 2);  // and its count of errors
}

// A driver of the 16-bit protocol answers on its reply operation: behind the layer the client
// reads what it reads from the same driver without the layer.
TEST(SpooledInquiries, AnOlderDriversAnswerComesThroughTheLayer) {
  constexpr std::uint32_t kShortVersion = 0x1000000u;
  const auto answering = [](RecordingDriver& d) {
    std::vector<std::uint8_t> metrics(2 * 11);
    for (int i = 0; i < 11; ++i) {
      const auto v = static_cast<std::int16_t>(300 + 10 * i);
      std::memcpy(metrics.data() + 2 * i, &v, 2);
    }
    d.replies[el::kFontMetrics] = metrics;
    const std::int16_t stack[4] = {3, 7, 1025, 1};
    d.replies[el::kInquireErrorStack] =
        std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stack),
                                  reinterpret_cast<const std::uint8_t*>(stack + 4));
  };
  const auto ask = [](BindingContext* ctx) {
    C_OpenDevice(ctx, "m");
    CSetVDCType(ctx, 1);
    begin_body(ctx);
    std::vector<double> answers;
    CgiValue metrics[11] = {};
    CInqFontMetrics(ctx, metrics);
    for (const CgiValue& m : metrics) answers.push_back(m.f64);
    std::int32_t count = 0, overflow = 0;
    std::uint32_t top = 0;
    CInqErrorStack(ctx, &count, &top, &overflow);
    answers.push_back(count);
    answers.push_back(top);
    answers.push_back(overflow);
    C_EndPic(ctx);
    C_CloseDevice(ctx);
    return answers;
  };
  std::vector<double> direct_answers;
  {
    Attached direct(false, kShortVersion);
    answering(*direct.driver);
    direct_answers = ask(direct.ctx);
  }
  LayerOnRecorder layered(answering, false);
  const std::vector<double> layered_answers = ask(layered.ctx);
  EXPECT_EQ(layered_answers, direct_answers);
  ASSERT_EQ(direct_answers.size(), 14u);
  EXPECT_GT(direct_answers[0], 0);
  EXPECT_EQ(direct_answers[11], 3);
  EXPECT_EQ(direct_answers[12], (7u << 16) | 1025u);
}

}  // namespace
}  // namespace metaink::test
