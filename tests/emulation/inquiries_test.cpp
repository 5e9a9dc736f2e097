// Inquiries made while the layer spools: answered at once, as without the spool, and the
// metafile after them whole.
#include <gtest/gtest.h>

#include <algorithm>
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

// What a metafile of two pictures through the library's own driver answered: every inquiry in
// the first body, the font metrics of the second (after the first set a height of its own), and
// the spooling entry of the front's capabilities inside the body and after the file.
struct OwnDriverAnswers {
  std::vector<double> first, second_metrics;
  std::uint32_t spooling_in_body = 0, spooling_after = 0;
  std::size_t polygons = 0;
};

constexpr std::size_t kMetrics = 11;
constexpr std::size_t kCapSpooling = 51;

// With `pass`, inside the extent pass.
OwnDriverAnswers answers_through_own_driver(bool pass) {
  LayerImport import(kEmf);
  BindingContext* ctx = import.ctx;
  EXPECT_EQ(C_OpenDevice(ctx, "m"), 0);
  if (pass) C_InitBuffering(ctx, 1);
  CSetVDCType(ctx, 1);
  OwnDriverAnswers a;
  for (int picture = 0; picture < 2; ++picture) {
    begin_body(ctx);
    if (picture == 0) {
      a.first = inquire_all(ctx, kMetrics);
      C_InqSupport(ctx, kCapSpooling, &a.spooling_in_body);
      CSetCharHt(ctx, cgi_f64(40));
    } else {
      CgiValue metrics[kMetrics] = {};
      CInqFontMetrics(ctx, metrics);
      for (const CgiValue& m : metrics) a.second_metrics.push_back(m.f64);
    }
    CSetFillIntStyle(ctx, 1);
    const CgiPoint ring[3] = {real_point(0, 0), real_point(500, 0), real_point(0, 500)};
    CPolygon(ctx, 3, ring);
    C_EndPic(ctx);
  }
  C_CloseDevice(ctx);
  C_InqSupport(ctx, kCapSpooling, &a.spooling_after);
  const testing::Metafile file = import.file();
  a.polygons = file.count(kEmrPolygon) + file.count(kEmrPolygon16);
  return a;
}

// Within the rounding of the two measures: the driver's faces at its device scale, the layer's
// at its own (a 20000th of the picture's longer side).
void expect_metrics_near(const std::vector<double>& got, const std::vector<double>& wanted,
                         const char* what) {
  ASSERT_EQ(got.size(), wanted.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], 0.1) << what << i;
}

TEST(SpooledInquiries, TheExtentPassAnswersAsTheDirectRoadAndTheFileCloses) {
  const OwnDriverAnswers direct = answers_through_own_driver(false);
  const OwnDriverAnswers pass = answers_through_own_driver(true);
  // The font metrics follow the other answers in the first body.
  constexpr std::size_t kMetricsAt = 16;
  ASSERT_EQ(direct.first.size(), pass.first.size());
  for (std::size_t i = 0; i < direct.first.size(); ++i) {
    if (i >= kMetricsAt && i < kMetricsAt + kMetrics) continue;
    EXPECT_EQ(pass.first[i], direct.first[i]) << i;
  }
  // The driver has seen nothing of a picture in the pass: the layer measures, and says through
  // its spooling entry that the picture is held back.
  const auto metrics_of = [&](const std::vector<double>& answers) {
    return std::vector<double>(answers.begin() + kMetricsAt,
                               answers.begin() + kMetricsAt + kMetrics);
  };
  expect_metrics_near(metrics_of(pass.first), metrics_of(direct.first), "first picture ");
  expect_metrics_near(pass.second_metrics, direct.second_metrics, "second picture ");
  EXPECT_EQ(pass.spooling_in_body, 0u);
  EXPECT_EQ(direct.spooling_in_body, 0xFFFFFFFFu);
  EXPECT_EQ(pass.spooling_after, 0xFFFFFFFFu);
  // The direct road's own answers: the position set, a text of some width, the default height's
  // ascent (a 100th of the extent) and the second picture's the same, an empty stack.
  EXPECT_EQ(direct.first[0], 10);
  EXPECT_EQ(direct.first[1], 20);
  EXPECT_GT(direct.first[10] - direct.first[8], 100);
  EXPECT_GT(direct.first[kMetricsAt], 10);
  EXPECT_LT(direct.first[kMetricsAt], 20);
  EXPECT_EQ(direct.second_metrics, metrics_of(direct.first));
  EXPECT_EQ(direct.first[direct.first.size() - 3], 0);
  EXPECT_EQ(direct.polygons, 2u);
  EXPECT_EQ(pass.polygons, 2u);
}

// Inquiries that nobody answers read zeros, never the request that asked: the origin and an
// escape with a reply, which the layer does not answer, and font metrics and the error stack
// from a driver that ignores them; live, and in a spooled body.
TEST(SpooledInquiries, AnUnansweredInquiryReadsZeros) {
  for (int spooled = 0; spooled < 2; ++spooled) {
    LayerOnRecorder l([&](RecordingDriver& d) {
      if (spooled) d.capabilities[kCapColourSelection] = 0;
    });
    C_OpenDevice(l.ctx, "m");
    CSetVDCType(l.ctx, 1);
    begin_body(l.ctx);
    CgiValue origin[2] = {cgi_f64(7), cgi_f64(7)};
    C_InqOrigin(l.ctx, origin);
    EXPECT_EQ(origin[0].f64, 0) << spooled;
    EXPECT_EQ(origin[1].f64, 0) << spooled;
    std::uint8_t escaped[8];
    std::memset(escaped, 0xAA, sizeof escaped);
    CGetEsc(l.ctx, -6, 0, nullptr, sizeof escaped, escaped);
    EXPECT_EQ(std::count(std::begin(escaped), std::end(escaped), 0), 8) << spooled;
    std::int32_t count = -1, overflow = -1;
    std::uint32_t top = 1;
    CInqErrorStack(l.ctx, &count, &top, &overflow);
    EXPECT_EQ(count, 0) << spooled;
    EXPECT_EQ(top, 0u) << spooled;
    CgiValue metrics[kMetrics];
    std::fill(std::begin(metrics), std::end(metrics), cgi_f64(7));
    CInqFontMetrics(l.ctx, metrics);
    for (const CgiValue& m : metrics) EXPECT_EQ(m.f64, 0) << spooled;
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    EXPECT_TRUE(l.sent(el::kEndMetafile)) << spooled;
  }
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
