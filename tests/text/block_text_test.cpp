// Block text laid out by the layer for the library's own driver, which has no block text: the
// words come out as ordinary text, line by line inside the region.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "platform/fonts.h"
#include "text/charsets.h"
#include "text/text_picture.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::text_of;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

struct Drawn {
  std::string text;
  double x = 0, y = 0;
};

std::vector<Drawn> texts_of(const testing::Metafile& m, int kind) {
  std::vector<Drawn> out;
  const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
  for (const testing::MetaRecord& r : m.records)
    if (const auto t = text_of(r, format))
      out.push_back({t->bytes, double(t->at.first), double(t->at.second)});
  return out;
}

void begin(LayerImport& im) { open_text_body(im.ctx, "Arial", 20); }

testing::Metafile finish(LayerImport& im) {
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

void region(LayerImport& im, double x1, double y1, double x2, double y2) {
  C_BeginBlockTextRegion(im.ctx, 0);
  const CgiPoint corners[2] = {pt(x1, y1), pt(x2, y2)};
  QUEN_CRect(im.ctx, corners);
  const CgiValue margins[4] = {cgi_f64(0), cgi_f64(0), cgi_f64(0), cgi_f64(0)};
  C_SetBlockTextRegionMargins(im.ctx, margins);
  C_EndBlockTextRegion(im.ctx);
}

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(BlockTextFile, WordsComeOutOnceInOrderWithinTheRegion) {
  const std::string first = "The quick brown fox jumps over the lazy dog\n";
  const std::string second = "Pack my box with five dozen liquor jugs";
  for (const int kind : {kStandardWmf, kEmf}) {
    LayerImport im(kind);
    begin(im);
    region(im, 100, 900, 400, 100);
    C__BlockText(im.ctx, 0, first.data(), static_cast<std::uint16_t>(first.size()));
    C__BlockText(im.ctx, 1, second.data(), static_cast<std::uint16_t>(second.size()));
    const CgiPoint after = pt(500, 50);
    CText(im.ctx, &after, 1, "after");
    const auto drawn = texts_of(finish(im), kind);
    ASSERT_FALSE(drawn.empty()) << kind;
    std::vector<std::string> words;
    for (const Drawn& d : drawn)
      for (const std::string& w : words_of(d.text)) words.push_back(w);
    std::vector<std::string> wanted = words_of(first + second);
    wanted.push_back("after");
    EXPECT_EQ(words, wanted) << kind;
  }
}

// The lines of a drawing: pieces grouped by their baseline, in order.
std::vector<std::vector<Drawn>> lines_of(const std::vector<Drawn>& drawn) {
  std::vector<std::vector<Drawn>> lines;
  for (const Drawn& d : drawn) {
    if (lines.empty() || lines.back().front().y != d.y) lines.emplace_back();
    lines.back().push_back(d);
  }
  return lines;
}

constexpr std::uint32_t kEmfExtCreateFont = 82;
constexpr std::size_t kEmfHeight = 4;  // lfHeight, after the object index

// The width of `text` in device units of the file, as an independent sum of the face's
// advances at the height of the file's font.
double device_width(const testing::Metafile& m, const std::string& text) {
  const auto fonts = m.all(kEmfExtCreateFont);
  EXPECT_FALSE(fonts.empty());
  platform::FontRequest r;
  r.face = u"Arial";
  r.height = fonts.back()->i32(kEmfHeight);
  double sum = 0;
  for (const std::int32_t a : platform::font_advances(r, std::u16string(text.begin(), text.end())))
    sum += a;
  return sum;
}

// Two paragraphs in a region 300 wide: every line fits, measured by the file's own font.
TEST(BlockTextFile, NoLineIsWiderThanTheRegion) {
  const std::string text =
      "The quick brown fox jumps over the lazy dog\nPack my box with five dozen liquor jugs";
  LayerImport im(kEmf);
  begin(im);
  region(im, 100, 900, 400, 100);
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  const testing::Metafile m = finish(im);
  const auto lines = lines_of(texts_of(m, kEmf));
  ASSERT_GE(lines.size(), 3u);
  constexpr double kDevicePerVdc = 10, kLeft = 100 * kDevicePerVdc, kRight = 400 * kDevicePerVdc;
  for (const auto& line : lines) {
    // The driver hangs text from its top a little inside the reference point.
    EXPECT_NEAR(line.front().x, kLeft, kDevicePerVdc);
    EXPECT_EQ(line.front().x, lines.front().front().x);
    std::string last = line.back().text;
    while (!last.empty() && last.back() == ' ') last.pop_back();
    EXPECT_LE(line.back().x + device_width(m, last), kRight + 1) << line.back().text;
  }
  // The lines lie one below another, a line height apart.
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_GT(lines[i].front().y, lines[i - 1].front().y);
}

// Justified lines but the last end at the region's right edge.
TEST(BlockTextFile, JustifiedLinesReachTheRightEdge) {
  LayerImport im(kEmf);
  begin(im);
  region(im, 100, 900, 400, 100);
  C_SetBlockTextParaLineHorizAlign(im.ctx, 3);
  const std::string text = "Sphinx of black quartz, judge my vow and then some more words";
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  const testing::Metafile m = finish(im);
  const auto lines = lines_of(texts_of(m, kEmf));
  ASSERT_GE(lines.size(), 3u);
  constexpr double kRight = 4000, kTolerance = 30;  // device units: the file's own rounding
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Drawn& last = lines[i].back();
    EXPECT_NEAR(last.x + device_width(m, last.text), kRight, kTolerance) << last.text;
  }
  const Drawn& end = lines.back().back();
  EXPECT_LT(end.x + device_width(m, end.text), kRight - kTolerance);  // the last line is not
}

std::vector<Drawn> scaled_block(double scale) {
  LayerImport im(kEmf);
  begin(im);
  const CgiValue factors[2] = {cgi_f64(scale), cgi_f64(scale)};
  C_SetTranScale2D(im.ctx, factors, 0);
  CSetCharHt(im.ctx, cgi_f64(20 / scale));
  region(im, 100 / scale, 900 / scale, 400 / scale, 100 / scale);
  const std::string text = "Sphinx of black quartz, judge my vow and then some more words";
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  return texts_of(finish(im), kEmf);
}

// Under a scale the block breaks where it does without one, at positions scaled with it.
TEST(BlockTextFile, AScaledBlockBreaksTheSameAtScaledPositions) {
  const auto plain = scaled_block(1), doubled = scaled_block(2);
  ASSERT_EQ(plain.size(), doubled.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].text, doubled[i].text);
    EXPECT_NEAR(plain[i].x, doubled[i].x, 2) << plain[i].text;
    EXPECT_NEAR(plain[i].y, doubled[i].y, 2) << plain[i].text;
  }
}

// A region narrower than one character still ends: each line takes one character.
TEST(BlockTextFile, ARegionNarrowerThanACharacterEnds) {
  LayerImport im(kEmf);
  begin(im);
  region(im, 100, 900, 101, 100);
  const std::string text = "abc de";
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  std::string all;
  for (const Drawn& d : texts_of(finish(im), kEmf)) {
    EXPECT_LE(d.text.size(), 2u) << d.text;  // a character, perhaps with its space
    all += d.text;
  }
  EXPECT_EQ(all, "abcde");  // the space ends a line, where spaces are not drawn
}

// A word too long for any line is broken at the region's edge also when it starts after other
// words, and the pieces of it still come out whole and in order.
TEST(BlockTextFile, ALongWordAfterOthersIsBrokenAtTheEdge) {
  LayerImport im(kEmf);
  begin(im);
  region(im, 100, 900, 300, 100);
  const std::string word(60, 'm');
  const std::string text = "go " + word + " on";
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  const testing::Metafile m = finish(im);
  std::string all;
  const auto drawn = texts_of(m, kEmf);
  ASSERT_GE(drawn.size(), 4u);
  for (const Drawn& d : drawn) {
    all += d.text;
    std::string shown = d.text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_LE(d.x + device_width(m, shown), 3000 + 1) << d.text;
  }
  std::erase(all, ' ');  // spaces that end a line are not drawn
  EXPECT_EQ(all, "go" + word + "on");
}

// NEW REGION inside the definition gives the block a second region, which a form feed moves to.
TEST(BlockTextFile, AFormFeedMovesToTheNextRegion) {
  LayerImport im(kEmf);
  begin(im);
  C_BeginBlockTextRegion(im.ctx, 0);
  const CgiPoint first[2] = {pt(100, 900), pt(400, 500)};
  QUEN_CRect(im.ctx, first);
  CNewRegion(im.ctx);
  const CgiPoint second[2] = {pt(600, 900), pt(900, 500)};
  QUEN_CRect(im.ctx, second);
  C_EndBlockTextRegion(im.ctx);
  const std::string text = "one\ftwo";
  C__BlockText(im.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
  const auto drawn = texts_of(finish(im), kEmf);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, "one");
  EXPECT_EQ(drawn[1].text, "two");
  EXPECT_NEAR(drawn[0].x, 1000, 10);
  EXPECT_NEAR(drawn[1].x, 6000, 10);
  EXPECT_EQ(drawn[0].y, drawn[1].y);
}

CgiBullet numbered(std::uint16_t single_level) {
  CgiBullet b{};
  b.kind = 4;
  b.size = cgi_f64(0);
  b.u.font.font.index = 5;
  std::strcpy(b.u.font.font.name, "Arial");
  b.u.font.height = cgi_f64(20);
  b.u.font.tail.numbering.integers[0] = 1;  // start
  b.u.font.tail.numbering.integers[1] = 1;  // increment
  b.u.font.tail.numbering.words[2] = single_level;
  b.u.font.tail.numbering.second = '.';
  return b;
}

// Two-level numbering puts the parent's number in front of the child's; a right tab ends the
// text after it at the tab, its leader filling the gap.
TEST(BlockTextFile, NumberedParagraphsAndARightTab) {
  LayerImport im(kEmf);
  begin(im);
  region(im, 100, 900, 600, 100);
  const CgiBullet top = numbered(0), inner = numbered(0);
  C_SetBlockTextParaBullet(im.ctx, 0, &top);
  C_SetBlockTextParaBullet(im.ctx, 1, &inner);
  const CgiValue indents[3] = {cgi_f64(60), cgi_f64(60), cgi_f64(0)};
  C_SetBlockTextParaIndent(im.ctx, indents);
  CgiTab tab{};
  tab.kind = 3;
  tab.position = cgi_f64(400);
  tab.extra[0] = '.';  // a leader of full stops
  C_SetBlockTextParaTabs(im.ctx, 1, &tab);
  const auto piece = [&](const std::string& s, std::uint16_t final_flag) {
    C__BlockText(im.ctx, final_flag, s.data(), static_cast<std::uint16_t>(s.size()));
  };
  C_SetBlockTextParaBulletLevel(im.ctx, 0);
  piece("first\n", 0);
  C_SetBlockTextParaBulletLevel(im.ctx, 1);
  piece("inner\tend\n", 0);
  C_SetBlockTextParaBulletLevel(im.ctx, 0);
  piece("second", 1);
  const testing::Metafile m = finish(im);
  constexpr double kDevicePerVdc = 10;
  auto drawn = texts_of(m, kEmf);
  std::vector<std::string> texts;
  for (const Drawn& d : drawn) texts.push_back(d.text);
  ASSERT_EQ(drawn.size(), 8u);
  // The leader fills the gap before the tabbed text.
  const Drawn leader = drawn[4];
  EXPECT_GT(leader.text.size(), 10u);
  EXPECT_EQ(leader.text.find_first_not_of('.'), std::string::npos) << leader.text;
  EXPECT_LE(leader.x + device_width(m, leader.text), drawn[5].x + kDevicePerVdc);
  texts.erase(texts.begin() + 4);
  drawn.erase(drawn.begin() + 4);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"1.", "first", "1.1.", "inner", "end", "2.", "second"}));
  // The tab is 400 from the line start at 100.
  EXPECT_NEAR(drawn[4].x + device_width(m, "end"), 500 * kDevicePerVdc, 2 * kDevicePerVdc);
  // The number stands at the line start, the text at the indent.
  EXPECT_NEAR(drawn[0].x, 100 * kDevicePerVdc, kDevicePerVdc);
  EXPECT_NEAR(drawn[1].x, 160 * kDevicePerVdc, kDevicePerVdc);
}

constexpr std::uint32_t kWmfCreateFont = 0x02FB, kWmfPolyline = 0x0325, kEmfPolyline16 = 87;
constexpr std::size_t kWmfFace = 18, kEmfFace = 32;

// The fonts that the file creates for its text: face (UTF-16 narrowed for EMF) and height.
struct FileFont {
  std::string face;
  std::int32_t height = 0;
};
std::vector<FileFont> fonts_of(const testing::Metafile& m, int kind) {
  std::vector<FileFont> out;
  const bool emf = kind == kEmf;
  for (const testing::MetaRecord* r : m.all(emf ? kEmfExtCreateFont : kWmfCreateFont)) {
    FileFont f;
    f.height = emf ? r->i32(kEmfHeight) : r->i16(0);
    if (f.height == 0) continue;  // the stock font that a WMF selects to free its own
    for (std::size_t i = emf ? kEmfFace : kWmfFace; i + (emf ? 1 : 0) < r->data.size();
         i += emf ? 2 : 1) {
      const std::uint32_t unit = emf ? r->u16(i) : r->u8(i);
      if (unit == 0) break;
      f.face.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    out.push_back(f);
  }
  return out;
}

// The sum of the platform's advances of `text` in Arial at a file font's height.
double advances(std::int32_t height, const std::string& text) {
  platform::FontRequest r;
  r.face = u"Arial";
  r.height = height;
  double sum = 0;
  for (const std::int32_t a : platform::font_advances(r, std::u16string(text.begin(), text.end())))
    sum += a;
  return sum;
}

// Two paragraphs in a narrow region, numbered on two levels, the second with a right tab, and
// ordinary text after them; a line under the region marks its two edges in device units.
TEST(BlockTextFile, ANarrowNumberedBlockWithATabKeepsItsWordsInsideAndTheTextAfterIt) {
  constexpr double kLeft = 100, kRight = 330;
  const std::string first = "Numbered paragraphs wrap inside a rather narrow region\n";
  const std::string second = "Total\t12.50";
  for (const int kind : {kStandardWmf, kEmf}) {
    LayerImport im(kind);
    begin(im);
    const CgiPoint edges[2] = {pt(kLeft, 80), pt(kRight, 80)};
    CLine(im.ctx, 2, edges);
    region(im, kLeft, 900, kRight, 100);
    const CgiBullet number = numbered(0);
    C_SetBlockTextParaBullet(im.ctx, 0, &number);
    C_SetBlockTextParaBullet(im.ctx, 1, &number);
    const CgiValue indents[3] = {cgi_f64(50), cgi_f64(50), cgi_f64(0)};
    C_SetBlockTextParaIndent(im.ctx, indents);
    CgiTab tab{};
    tab.kind = 3;
    tab.position = cgi_f64(220);
    C_SetBlockTextParaTabs(im.ctx, 1, &tab);
    C_SetBlockTextParaBulletLevel(im.ctx, 0);
    C__BlockText(im.ctx, 0, first.data(), static_cast<std::uint16_t>(first.size()));
    C_SetBlockTextParaBulletLevel(im.ctx, 1);
    C__BlockText(im.ctx, 1, second.data(), static_cast<std::uint16_t>(second.size()));
    const CgiPoint after = pt(500, 50);
    CText(im.ctx, &after, 1, "after");
    const testing::Metafile m = finish(im);

    std::pair<std::int32_t, std::int32_t> left{}, right{};
    for (const testing::MetaRecord& r : m.records)
      if (r.type == (kind == kEmf ? kEmfPolyline16 : kWmfPolyline)) {
        const auto points = testing::points_of(r, kind == kEmf ? Format::kEmf : Format::kWmf);
        ASSERT_EQ(points.size(), 2u);
        left = points[0];
        right = points[1];
      }
    ASSERT_NE(left.first, right.first) << kind;
    const double device_per_vdc = (right.first - left.first) / (kRight - kLeft);

    const auto fonts = fonts_of(m, kind);
    ASSERT_FALSE(fonts.empty());
    for (const FileFont& f : fonts) {
      EXPECT_EQ(f.face, "Arial") << kind;  // the numbers' font too
      EXPECT_EQ(f.height, fonts.front().height) << kind;
    }
    const auto drawn = texts_of(m, kind);
    ASSERT_FALSE(drawn.empty()) << kind;
    EXPECT_EQ(drawn.back().text, "after") << kind;
    EXPECT_NEAR(drawn.back().x, left.first + (500 - kLeft) * device_per_vdc, 1) << kind;

    std::vector<std::string> words;
    const auto lines = lines_of(std::vector<Drawn>(drawn.begin(), drawn.end() - 1));
    ASSERT_GE(lines.size(), 4u) << kind;
    for (const auto& line : lines) {
      EXPECT_GE(line.front().x, left.first - 1) << kind << " " << line.front().text;
      std::string text;
      for (const Drawn& d : line) {
        for (const std::string& w : words_of(d.text)) words.push_back(w);
        text = d.text;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      const double end = line.back().x + advances(fonts.front().height, text);
      EXPECT_LE(end, right.first + 1) << kind << " " << line.back().text;
    }
    std::vector<std::string> wanted = {"1."};
    for (const std::string& w : words_of(first)) wanted.push_back(w);
    wanted.push_back("1.1.");
    for (const std::string& w : words_of(second)) wanted.push_back(w);
    EXPECT_EQ(words, wanted) << kind;
    // The tabbed amount ends at the tab, 220 from the line start.
    EXPECT_NEAR(lines.back().back().x + advances(fonts.front().height, "12.50"),
                left.first + 220 * device_per_vdc, 2 * device_per_vdc)
        << kind;
  }
}

}  // namespace
}  // namespace metaink::test
