// Text on a path through the layer, for the library's own driver, which cannot follow one: each
// character comes out as a text of its own, on the captured outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "platform/fonts.h"
#include "text/charsets.h"
#include "text/path_text.h"
#include "text/text_picture.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::MetaRecord;
using metaink::testing::text_of;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

constexpr double kDevicePerVdc = 10;  // a VDC extent of 1000 on the driver's 10000 units

struct Drawn {
  std::string text;
  double x = 0, y = 0;  // VDC, y up
};

// The texts of an EMF.
std::vector<Drawn> texts_of(const testing::Metafile& m) {
  std::vector<Drawn> out;
  for (const MetaRecord& r : m.records) {
    if (const auto t = text_of(r, Format::kEmf))
      out.push_back(
          {t->bytes, t->at.first / kDevicePerVdc, (10000 - t->at.second) / kDevicePerVdc});
  }
  return out;
}

// Text along `path` in path mode `mode`.
std::vector<Drawn> on_path(const std::vector<CgiPoint>& path, std::uint16_t mode,
                           const std::string& text) {
  LayerImport im(kEmf);
  open_text_body(im.ctx, "Arial", 30);
  CSetGenTextPathMode(im.ctx, mode);
  CBeginCompoundTextPath(im.ctx);
  CLine(im.ctx, static_cast<std::int32_t>(path.size()), path.data());
  const CgiPoint at = pt(100, 100);
  C_Text(im.ctx, &at, 1, text.data(), static_cast<std::int32_t>(text.size()));
  CEndCompoundTextPath(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return texts_of(im.file());
}

TEST(PathTextFile, CharactersFollowAStraightPathAtTheirAdvances) {
  const auto drawn = on_path({pt(100, 500), pt(900, 500)}, 1, "abc");
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].text + drawn[1].text + drawn[2].text, "abc");
  EXPECT_NEAR(drawn[0].x, 100, 1);
  for (const Drawn& d : drawn) EXPECT_NEAR(d.y, 500, 3) << d.text;
  EXPECT_GT(drawn[1].x, drawn[0].x);
  EXPECT_GT(drawn[2].x, drawn[1].x);
}

// A character placed along a path: its bytes, where it stands and the angle of the base vector
// sent with it (degrees).
struct Placed {
  std::string bytes;
  double x = 0, y = 0, base_angle = 0;
};

// `text` along `path` in path mode `mode` with the horizontal alignment `horizontal`, in the
// font Arial and the character set `charset`, for a driver that follows no text path. Read
// where the layer puts each character, before a driver moves a turned text's reference point
// to its top. `after` receives the layer's horizontal alignment once the text is placed.
std::vector<Placed> placed_along(const std::vector<CgiPoint>& path, std::uint16_t mode,
                                 std::uint16_t horizontal, std::uint32_t charset,
                                 const std::string& text, std::uint16_t* after = nullptr,
                                 const std::string& appended = "", std::uint16_t stop = 0) {
  constexpr element::Code kCharOri = 1296;
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[5] = 0;   // no block text
    d.capabilities[44] = 0;  // no compound text path
    d.capabilities[74] = 0;  // nor its alignment, which the layer then keeps for its own layout
  });
  C_OpenDevice(l.ctx, "x");
  CSetVDCType(l.ctx, 1);
  CSetFontSelMode(l.ctx, 1);  // fonts by name
  C_BeginPic(l.ctx, "x");
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  C_SetCharacterSet(l.ctx, charset, 1);
  CgiFont font{};
  font.index = 5;
  std::strcpy(font.name, "Arial");
  CSetTextFont(l.ctx, &font);
  CSetCharHt(l.ctx, cgi_f64(30));
  CSetTextAlign(l.ctx, horizontal, 0, cgi_f64(0), cgi_f64(0));
  CSetGenTextPathMode(l.ctx, mode);
  C_SetTextPathAlign(l.ctx, 0, stop);
  l.forget();
  CBeginCompoundTextPath(l.ctx);
  CLine(l.ctx, static_cast<std::int32_t>(path.size()), path.data());
  const CgiPoint at = pt(100, 100);
  C_Text(l.ctx, &at, appended.empty() ? 1 : 0, text.data(), static_cast<std::int32_t>(text.size()));
  if (!appended.empty())
    C_AppendText(l.ctx, 1, appended.data(), static_cast<std::int32_t>(appended.size()));
  CEndCompoundTextPath(l.ctx);
  EXPECT_FALSE(l.sent(element::kPolyline));  // the outline is the path, not drawn
  if (after != nullptr) *after = l.emu().attributes.text.current.alignment.horizontal;
  std::vector<Placed> out;
  double base_angle = 0;
  for (const RecordedElement& e : l.driver->elements) {
    auto r = e.reader();
    if (e.code() == kCharOri) {
      r.vdc();
      r.vdc();
      const double bx = r.vdc(), by = r.vdc();
      base_angle = std::atan2(by, bx) * 180 / std::numbers::pi;
    }
    if (e.code() != element::kText) continue;
    const double x = r.vdc(), y = r.vdc();
    r.skip(8);
    r.word();
    out.push_back({std::string(r.string()), x, y, base_angle});
  }
  return out;
}

// A character placed on the semicircle: its bytes, its distance from the centre, its angle
// about the centre and the angle of its base vector (degrees).
struct OnArc {
  std::string bytes;
  double radius = 0, angle = 0, base_angle = 0;
};

constexpr double kCx = 500, kCy = 300, kR = 300, kHeight = 30;

// `text` along a semicircle from its left end over the top, in path mode 4 (each character
// along the tangent).
std::vector<OnArc> on_semicircle(std::uint32_t charset, const std::string& text) {
  std::vector<CgiPoint> arc;
  for (int i = 0; i <= 180; ++i) {
    const double a = std::numbers::pi * (1 - i / 180.0);
    arc.push_back(pt(kCx + kR * std::cos(a), kCy + kR * std::sin(a)));
  }
  std::vector<OnArc> out;
  for (const Placed& p : placed_along(arc, 4, 0, charset, text))
    out.push_back({p.bytes, std::hypot(p.x - kCx, p.y - kCy),
                   std::atan2(p.y - kCy, p.x - kCx) * 180 / std::numbers::pi, p.base_angle});
  return out;
}

// The advance of each character in Arial at the layer's measuring size (20 device units to the
// VDC unit of a 1000-unit picture), in VDC; a double-byte character is one em.
double advance_of(const std::string& character) {
  constexpr double kDevicePerVdc = 20, kCapOfEm = 0.727;
  const auto em = static_cast<std::int32_t>(std::lround(kHeight * kDevicePerVdc / kCapOfEm));
  if (character.size() == 2) return em / kDevicePerVdc;
  platform::FontRequest r;
  r.face = u"Arial";
  r.height = -em;
  r.weight = 500;  // the name parser's middle weight
  r.pitch_and_family = 0;
  const char16_t unit = static_cast<std::uint8_t>(character[0]);
  return platform::font_advances(r, std::u16string(1, unit))[0] / kDevicePerVdc;
}

// Each character stands on the arc, one advance along it after the one before, its base along
// the tangent.
void expect_on_the_arc_at_advances(const std::vector<OnArc>& placed) {
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const OnArc& c = placed[i];
    SCOPED_TRACE(::testing::Message() << "character " << i);
    EXPECT_NEAR(c.radius, kR, kR * 0.005);
    // The tangent of a clockwise walk points 90 degrees below the radius.
    EXPECT_NEAR(std::remainder(c.base_angle - (c.angle - 90), 360), 0, 1.5);
    if (i == 0) {
      EXPECT_NEAR(c.angle, 180, 1e-6);  // at the path's start
      continue;
    }
    const double along = kR * (placed[i - 1].angle - c.angle) * std::numbers::pi / 180;
    EXPECT_NEAR(along, advance_of(placed[i - 1].bytes), 0.05);
  }
}

TEST(PathTextLayer, CharactersOnASemicircleStandAtTheirAdvancesAlongItsTangent) {
  const std::string text = "semicircle";
  const auto placed = on_semicircle(text::kCharsetAnsi, text);
  std::string seen;
  for (const OnArc& c : placed) seen += c.bytes;
  EXPECT_EQ(seen, text);
  ASSERT_EQ(placed.size(), text.size());
  expect_on_the_arc_at_advances(placed);
}

// A Shift-JIS text: hiragana a and a kanji are two bytes each, a half-width katakana one; every
// character is placed whole.
TEST(PathTextLayer, DoubleByteCharactersOnASemicircleStayWhole) {
  const std::string hiragana = "\x82\xA0", kana = "\xB1", kanji = "\x8A\xBF";
  const std::vector<std::string> characters = {hiragana, "A", kana, kanji, "B"};
  std::string text;
  for (const std::string& c : characters) text += c;
  const auto placed = on_semicircle(text::kCharsetShiftJis, text);
  ASSERT_EQ(placed.size(), characters.size());
  for (std::size_t i = 0; i < characters.size(); ++i) EXPECT_EQ(placed[i].bytes, characters[i]);
  // Past the half-width katakana the advance is the face's own for that byte, which is not
  // the question here: leave that step out.
  std::vector<OnArc> judged(placed.begin(), placed.begin() + 3);
  expect_on_the_arc_at_advances(judged);
  const double after_kanji = kR * (placed[3].angle - placed[4].angle) * std::numbers::pi / 180;
  EXPECT_NEAR(after_kanji, advance_of(kanji), 0.05);
}

// On a straight path, centred text sits in the middle of it (and the alignment is left
// afterwards), right-aligned text is laid from the path's end backwards, last character first.
TEST(PathTextLayer, AlignmentPlacesTheTextOnAStraightPath) {
  const std::vector<CgiPoint> line = {pt(100, 500), pt(900, 500)};
  const double a = advance_of("a"), b = advance_of("b"), c = advance_of("c");
  std::uint16_t after = 0;
  const auto centred = placed_along(line, 1, 2, text::kCharsetAnsi, "abc", &after);
  ASSERT_EQ(centred.size(), 3u);
  const double first = 100 + (800 - (a + b + c)) / 2;
  const double wanted[] = {first, first + a, first + a + b};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(centred[i].x, wanted[i], 0.05) << i;
    EXPECT_NEAR(centred[i].y, 500, 1e-9) << i;
  }
  EXPECT_EQ(after, 1);

  const auto right = placed_along(line, 1, 3, text::kCharsetAnsi, "abc");
  ASSERT_EQ(right.size(), 3u);
  const Placed backwards[] = {{"c", 900}, {"b", 900 - c}, {"a", 900 - c - b}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(right[i].bytes, backwards[i].bytes) << i;
    EXPECT_NEAR(right[i].x, backwards[i].x, 0.05) << i;
  }
  // Path mode 0 keeps the text whole and in order, at its own position.
  const auto whole = placed_along(line, 0, 3, text::kCharsetAnsi, "abc");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].bytes, "abc");
  EXPECT_NEAR(whole[0].x, 100, 1e-9);
}

// With the stop flag a run ends at the character whose advance reaches the path's end, and the
// next run places its first character there and no more; without it the text goes on.
TEST(PathTextLayer, TheStopFlagEndsEachRunAtThePathsEnd) {
  const std::vector<CgiPoint> line = {pt(100, 500), pt(160, 500)};
  const double a = advance_of("a"), b = advance_of("b"), c = advance_of("c");
  ASSERT_LT(a + b, 60);
  ASSERT_GT(a + b + c, 60);
  for (const std::uint16_t stop : {0, 1}) {
    const auto placed = placed_along(line, 1, 0, text::kCharsetAnsi, "abcx", nullptr, "de", stop);
    std::string seen;
    for (const Placed& p : placed) seen += p.bytes;
    EXPECT_EQ(seen, stop ? "abcd" : "abcxde");
    ASSERT_GE(placed.size(), 4u);
    EXPECT_NEAR(placed[3].x, 100 + a + b + c, 0.05);
  }
}

// The walker itself, on an L-shaped path: the corner is turned at the exact distance.
TEST(PathWalker, TurnsTheCornerAtTheDistance) {
  emulation::PathWalker w;
  w.points = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};
  emulation::txt_path_segment_start(w, 0, 0);
  const double steps[][3] = {{6, 6, 0}, {6, 10, 2}, {10, 10, 12}};  // step, then x, y
  for (const auto& s : steps) {
    w.step = s[0];
    emulation::txt_path_advance(w);
    EXPECT_NEAR(w.x, s[1], 1e-9);
    EXPECT_NEAR(w.y, s[2], 1e-9);
  }
  EXPECT_TRUE(w.ended);
}

}  // namespace
}  // namespace metaink::test
