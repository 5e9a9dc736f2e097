// The pending text's measure: a whole text's box from the platform's own advances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "emulation/layer_fixture.h"
#include "platform/fonts.h"
#include "text/pending_text.h"
#include "text/text.h"

namespace metaink::test {
namespace {

using emulation::PendingText;
using emulation::TextBox;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

// A picture of 1000 VDC units square, where text is measured at 20 device units to the VDC.
struct Picture {
  LayerOnRecorder l;
  Picture() {
    C_OpenDevice(l.ctx, "x");
    CSetVDCType(l.ctx, 1);
    C_BeginPic(l.ctx, "x");
    const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
    CSetVDCExtent(l.ctx, extent);
    C_BeginPicBody(l.ctx);
    CSetCharHt(l.ctx, cgi_f64(20));
  }
};

// The advances of `text` in the default face at a character height of 20 VDC, summed, in VDC.
double width_of(const std::string& text) {
  constexpr double kDevicePerVdc = 20, kCapOfEm = 0.727;
  platform::FontRequest r;
  r.height = -static_cast<std::int32_t>(std::lround(20 * kDevicePerVdc / kCapOfEm));
  r.pitch_and_family = 0;
  r.weight = 500;  // the name parser's middle weight
  double sum = 0;
  for (const std::int32_t a : platform::font_advances(r, std::u16string(text.begin(), text.end())))
    sum += a;
  return sum / kDevicePerVdc;
}

TEST(PendingText, PiecesOfOneTextMeasureAsOne) {
  Picture p;
  PendingText pending;
  const double none[2] = {0, 0}, at[2] = {100, 500};
  EXPECT_EQ(emulation::txt_buffer_append(p.l.emu(), pending, none, at, 0, "Hello "), 0);
  EXPECT_EQ(emulation::txt_buffer_append(p.l.emu(), pending, none, none, 0, "wide "), 0);
  EXPECT_EQ(emulation::txt_buffer_append(p.l.emu(), pending, none, none, 1, "world"), 1);
  ASSERT_EQ(pending.records.size(), 3u);
  TextBox box;
  EXPECT_EQ(emulation::txt_extent_box(p.l.emu(), pending, box), 0);
  const double width = width_of("Hello wide world");
  EXPECT_NEAR(box.points[1][0], 100, 1e-9);
  EXPECT_NEAR(box.points[2][0] - box.points[1][0], width, 0.5);
  EXPECT_NEAR(box.points[0][0], 100 + box.points[2][0] - box.points[1][0], 1e-9);  // the end
  EXPECT_NEAR(box.current[0], box.points[2][0], 1e-9);
  EXPECT_NEAR(box.points[1][1], 500, 1e-9);  // normal alignment: the baseline at the position
}

TEST(PendingText, RightAlignedTextEndsAtItsStart) {
  Picture p;
  CSetTextAlign(p.l.ctx, 3, 0, cgi_f64(0), cgi_f64(0));
  PendingText pending;
  const double none[2] = {0, 0}, at[2] = {600, 500};
  emulation::txt_buffer_append(p.l.emu(), pending, none, at, 1, "right");
  TextBox box;
  emulation::txt_extent_box(p.l.emu(), pending, box);
  EXPECT_NEAR(box.points[0][0], 600 - width_of("right"), 0.5);
  EXPECT_NEAR(box.current[0], 600, 1e-9);
}

TEST(PendingText, ARestrictedTextFitsItsBox) {
  Picture p;
  PendingText pending;
  const double half = width_of("squeezed") / 2;
  const double restriction[2] = {half, 100}, at[2] = {100, 500};
  emulation::txt_buffer_append(p.l.emu(), pending, restriction, at, 1, "squeezed");
  TextBox box;
  emulation::txt_extent_box(p.l.emu(), pending, box);
  EXPECT_NEAR(box.points[2][0] - box.points[1][0], half, 1e-9);
}

// Extents that have no size on a side, or run backwards, and a height of 0: the text measures
// by a square about it, by the extent's magnitude, or as nothing, never by a division by 0.
TEST(PendingText, DegenerateExtentsAndHeightsMeasureWithoutDividingByZero) {
  struct Case {
    const char* what;
    double extent[4];
    double height;
    double least_width, most_width;
  };
  const double abc = width_of("abc");
  const Case kCases[] = {
      {"x decreasing", {1000, 0, 0, 1000}, 20, abc - 1e-9, abc + 1e-9},
      {"no height to the extent", {0, 0, 1000, 0}, 20, abc * 0.5, abc * 1.5},
      {"no extent at all", {0, 0, 0, 0}, 20, abc * 0.5, abc * 1.5},
      {"nothing to measure by", {0, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    Picture p;
    std::copy_n(c.extent, 4, p.l.emu().descriptors.vdc_extent);
    PendingText pending;
    const double none[2] = {0, 0}, at[2] = {100, 500};
    emulation::txt_buffer_append(p.l.emu(), pending, none, at, 1, "abc");
    pending.records.front().height = c.height;
    TextBox box;
    EXPECT_EQ(emulation::txt_extent_box(p.l.emu(), pending, box), 0) << c.what;
    const double width = box.points[2][0] - box.points[1][0];
    EXPECT_GE(width, c.least_width) << c.what;
    EXPECT_LE(width, c.most_width) << c.what;
    EXPECT_NEAR(box.points[1][0], 100, 1e-9) << c.what;
    EXPECT_NEAR(box.points[1][1], 500, 1e-9) << c.what;
    EXPECT_GE(box.points[3][1], 500) << c.what;
  }
}

// A TEXT record whose string would run past the record's end is dropped; the same record with
// its true length is sent.
TEST(PendingText, ATextWhoseStringOverrunsItsRecordIsDropped) {
  Picture p;
  const auto handler = [] {
    for (const emulation::EmuRow& row : emulation::emu_rows_text())
      if (row.code == element::kText) return row.handler;
    return emulation::EmuHandler{};
  }();
  ASSERT_NE(handler, nullptr);
  for (const std::uint32_t stated : {100u, 3u}) {
    std::vector<std::uint8_t> r(element::kHeader32 + 35, 0);
    const std::uint32_t code = element::kText, n = 35;
    const double x = 100, y = 500;
    const std::uint16_t final_flag = 1;
    std::memcpy(r.data(), &code, 4);
    std::memcpy(r.data() + 4, &n, 4);
    std::memcpy(r.data() + element::kHeader32, &x, 8);
    std::memcpy(r.data() + element::kHeader32 + 8, &y, 8);
    std::memcpy(r.data() + element::kHeader32 + 24, &final_flag, 2);
    std::memcpy(r.data() + element::kHeader32 + 28, &stated, 4);
    std::memcpy(r.data() + element::kHeader32 + 32, "abc", 3);
    p.l.forget();
    handler(p.l.emu(), emulation::EmuElement{r, element::kText});
    EXPECT_EQ(p.l.sent(element::kText), stated == 3) << stated;
  }
}

TEST(PendingText, AFullBufferEndsTheText) {
  Picture p;
  PendingText pending;
  const double none[2] = {0, 0};
  const std::string piece(8000, 'x');
  std::int16_t result = 0;
  std::size_t appended = 0;
  for (int i = 0; i < 10 && result == 0; ++i) {
    result = emulation::txt_buffer_append(p.l.emu(), pending, none, none, 0, piece);
    if (result == 0) ++appended;
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(pending.records.size(), appended);
  EXPECT_LT(pending.used, emulation::kPendingTextCapacity);
}

// With the current-position mode that starts at the current point and keeps end points, each
// text is drawn where the one before it ended, its pieces measured as one.
TEST(PendingText, TextsFollowOneAnotherFromTheCurrentPoint) {
  Picture p;
  constexpr std::uint16_t kStartAndKeep = 3;
  C_SetCurPosMode(p.l.ctx, kStartAndKeep);
  const CgiPoint start = pt(100, 500), elsewhere = pt(900, 900);
  C_SetCurPosition(p.l.ctx, &start);
  p.l.forget();
  CText(p.l.ctx, &elsewhere, 0, "Hello ");
  CAppendText(p.l.ctx, 1, "there");
  CText(p.l.ctx, &elsewhere, 1, "again");
  std::vector<double> xs;
  for (const RecordedElement& e : p.l.driver->elements) {
    if (e.code() != element::kText) continue;
    auto r = e.reader();
    xs.push_back(r.vdc());
    EXPECT_NEAR(r.vdc(), 500, 1e-9);
  }
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], 100, 1e-9);
  EXPECT_NEAR(xs[1], 100 + width_of("Hello there"), 0.5);
  EXPECT_NEAR(p.l.emu().attributes.extension.current.x, xs[1] + width_of("again"), 0.5);
}

}  // namespace
}  // namespace metaink::test
