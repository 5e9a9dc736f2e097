// Where the layer's block-text layout puts the text, read from the elements it sends: the text
// paths and line flows, the region's turn and the transformation, and the character sets of the
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "text/charsets.h"
#include "text/state.h"

namespace metaink::test {
namespace {

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

// A driver without block text that takes the layer's transformed points.
void no_block_text(RecordingDriver& d) {
  d.capabilities[5] = 0;
  d.capabilities[63] = 0;
}

void body(BindingContext* ctx) {
  C_OpenDevice(ctx, "x");
  CSetVDCType(ctx, 1);
  CSetFontSelMode(ctx, 1);
  C_BeginPic(ctx, "x");
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  CgiFont font{};
  font.index = 5;
  std::strcpy(font.name, "Arial");
  CSetTextFont(ctx, &font);
  CSetCharHt(ctx, cgi_f64(20));
}

// One piece of text as the driver got it: a TEXT with its position, or an APPEND TEXT.
struct Piece {
  std::string text;
  bool starts = false;
  double x = 0, y = 0;
};

std::vector<Piece> pieces_of(const RecordingDriver& d) {
  std::vector<Piece> out;
  for (const RecordedElement& e : d.elements) {
    auto r = e.reader();
    if (e.code() == element::kText) {
      Piece p{{}, true, r.vdc(), r.vdc()};
      r.skip(8);
      r.word();
      p.text = std::string(r.string());
      out.push_back(p);
    } else if (e.code() == element::kAppendText) {
      r.word();
      out.push_back({std::string(r.string()), false});
    }
  }
  return out;
}

std::vector<Piece> starts_of(const std::vector<Piece>& pieces) {
  std::vector<Piece> out;
  for (const Piece& p : pieces)
    if (p.starts) out.push_back(p);
  return out;
}

struct Block {
  std::uint16_t path = 0;
  std::uint16_t line_flow = 0;
  double corners[2][2] = {{100, 900}, {400, 100}};
  double anchor[2] = {250, 500};
  const char* text = "The quick brown fox jumps over the lazy dog, and then over the fence";
};

void region(BindingContext* ctx, const Block& b) {
  C_BeginBlockTextRegion(ctx, 0);
  const CgiPoint corners[2] = {pt(b.corners[0][0], b.corners[0][1]),
                               pt(b.corners[1][0], b.corners[1][1])};
  QUEN_CRect(ctx, corners);
  const CgiPoint anchor = pt(b.anchor[0], b.anchor[1]);
  C_SetBlockTextRegionAnchor(ctx, &anchor);
  CSetTextPath(ctx, b.path);
  C_SetBlockTextLineFlow(ctx, b.line_flow);
  C_EndBlockTextRegion(ctx);
}

std::vector<Piece> laid_out(const Block& b,
                            const std::function<void(BindingContext*)>& before = {}) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  if (before) before(l.ctx);
  region(l.ctx, b);
  l.forget();
  C__BlockText(l.ctx, 1, b.text, static_cast<std::uint16_t>(std::strlen(b.text)));
  return pieces_of(*l.driver);
}

// Each path fills the region from its own corner: every line starts at the edge where the path
// begins, and the lines follow one another from the opposite side across it (from the other
// side with a line flow other than 0), all inside the region.
TEST(BlockLayout, EveryTextPathAndLineFlowStartsAtItsCornerAndStaysInside) {
  struct Case {
    std::uint16_t path, flow;
    int along;          // the coordinate along the path: 0 x, 1 y
    double start;       // where lines start along it
    double first_line;  // the edge that the first line lies nearest to, across the path
    double next_line;   // +1 or -1: where the next line lies
  };
  const Case cases[] = {
      {0, 0, 0, 100, 900, -1}, {1, 0, 0, 400, 900, -1}, {2, 0, 1, 100, 100, 1},
      {3, 0, 1, 900, 100, 1},  {0, 1, 0, 100, 100, 1},  {1, 1, 0, 400, 100, 1},
      {2, 1, 1, 100, 400, -1}, {3, 1, 1, 900, 400, -1},
  };
  for (const Case& c : cases) {
    Block b;
    b.path = c.path;
    b.line_flow = c.flow;
    const auto starts = starts_of(laid_out(b));
    ASSERT_GE(starts.size(), 2u) << c.path << " " << c.flow;
    const double forward = c.path == 1 || c.path == 3 ? -1 : 1;  // along the path
    std::size_t lines = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const Piece& p = starts[i];
      const auto along = [&](const Piece& q) { return c.along == 0 ? q.x : q.y; };
      const auto across = [&](const Piece& q) { return c.along == 0 ? q.y : q.x; };
      EXPECT_TRUE(p.x >= 100 && p.x <= 400 && p.y >= 100 && p.y <= 900)
          << c.path << " " << c.flow << " " << p.text << " at " << p.x << ", " << p.y;
      if (i > 0 && across(p) == across(starts[i - 1])) {
        // A word of its own on the line (up or down a path): further along than the one before.
        EXPECT_GT((along(p) - along(starts[i - 1])) * forward, 10) << c.path << " " << p.text;
        continue;
      }
      ++lines;
      EXPECT_DOUBLE_EQ(along(p), c.start) << c.path << " " << c.flow << " " << p.text;
      if (i == 0) {
        EXPECT_LT(std::fabs(across(p) - c.first_line), 40) << c.path << " " << c.flow;
      } else {
        EXPECT_GT((across(p) - across(starts[i - 1])) * c.next_line, 10)
            << c.path << " " << c.flow << " " << p.text;
      }
    }
    EXPECT_GE(lines, 2u) << c.path << " " << c.flow;
  }
}

// The path given inside the region's definition is the region's: the driver hears it only with
// the laid-out text. A path given while the text is collected counts for nothing.
TEST(BlockLayout, ATextPathInsideTheRegionIsTheRegionsOwn) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  Block b;
  b.path = 2;
  l.forget();
  region(l.ctx, b);
  EXPECT_FALSE(l.sent(element::kTextPath));
  CSetTextPath(l.ctx, 1);  // between paragraphs: ignored
  EXPECT_FALSE(l.sent(element::kTextPath));
  C__BlockText(l.ctx, 1, "up", 2);
  std::vector<std::uint16_t> paths;
  for (const RecordedElement& e : l.driver->elements)
    if (e.code() == element::kTextPath) paths.push_back(e.reader().word());
  EXPECT_EQ(paths, (std::vector<std::uint16_t>{2}));
}

// A region turned by its character orientation is laid out as it stands and then turned about
// its anchor; a transformation in force acts once, after the turn.
TEST(BlockLayout, ATurnedRegionUnderARotationTurnsOnce) {
  const double anchor[2] = {250, 500};
  const auto turned = [&](bool rotate_picture) {
    return laid_out(Block{}, [&](BindingContext* ctx) {
      if (rotate_picture) C_SetTranRotation2D(ctx, cgi_f64(std::acos(-1.0) / 2), 0);
      const CgiValue vectors[4] = {cgi_f64(-1), cgi_f64(0), cgi_f64(0), cgi_f64(1)};
      CSetCharOri(ctx, vectors);  // up (-1, 0), base (0, 1): a quarter turn
    });
  };
  const auto plain = starts_of(laid_out(Block{}));
  const auto region_turned = starts_of(turned(false));
  const auto both_turned = starts_of(turned(true));
  ASSERT_EQ(plain.size(), region_turned.size());
  ASSERT_EQ(plain.size(), both_turned.size());
  constexpr double kSinglePrecision = 1e-3;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].text, region_turned[i].text);
    // A quarter turn about the anchor: (dx, dy) becomes (-dy, dx).
    const double dx = plain[i].x - anchor[0], dy = plain[i].y - anchor[1];
    EXPECT_NEAR(region_turned[i].x, anchor[0] - dy, kSinglePrecision) << plain[i].text;
    EXPECT_NEAR(region_turned[i].y, anchor[1] + dx, kSinglePrecision) << plain[i].text;
    // The picture's quarter turn about the origin follows: (x, y) becomes (-y, x).
    EXPECT_NEAR(both_turned[i].x, -region_turned[i].y, kSinglePrecision) << plain[i].text;
    EXPECT_NEAR(both_turned[i].y, region_turned[i].x, kSinglePrecision) << plain[i].text;
  }
}

// Decimal list numbers in Arial 20 from 1, each followed by a full stop, aligned as given.
CgiBullet numbered(std::uint16_t vertical = 0, std::uint16_t horizontal = 0) {
  CgiBullet number{};
  number.kind = 4;
  number.words[0] = vertical;
  number.words[1] = horizontal;
  number.u.font.font.index = 5;
  std::strcpy(number.u.font.font.name, "Arial");
  number.u.font.height = cgi_f64(20);
  number.u.font.tail.numbering.integers[0] = 1;
  number.u.font.tail.numbering.integers[1] = 1;
  number.u.font.tail.numbering.second = '.';
  return number;
}

// Two paragraphs in a narrow region, numbered on two levels, the second with a right tab.
std::vector<Piece> listed_block(double scale) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  const CgiValue factors[2] = {cgi_f64(scale), cgi_f64(scale)};
  C_SetTranScale2D(l.ctx, factors, 0);
  CSetCharHt(l.ctx, cgi_f64(20));
  Block b;
  b.corners[0][0] = 50;
  b.corners[0][1] = 450;
  b.corners[1][0] = 230;
  b.corners[1][1] = 50;
  region(l.ctx, b);
  const CgiBullet number = numbered();
  C_SetBlockTextParaBullet(l.ctx, 0, &number);
  C_SetBlockTextParaBullet(l.ctx, 1, &number);
  const CgiValue indents[3] = {cgi_f64(40), cgi_f64(40), cgi_f64(0)};
  C_SetBlockTextParaIndent(l.ctx, indents);
  CgiTab tab{};
  tab.kind = 3;
  tab.position = cgi_f64(170);
  C_SetBlockTextParaTabs(l.ctx, 1, &tab);
  C_SetBlockTextParaBulletLevel(l.ctx, 0);
  const std::string first = "Numbered paragraphs wrap inside a narrow region\n";
  C__BlockText(l.ctx, 0, first.data(), static_cast<std::uint16_t>(first.size()));
  C_SetBlockTextParaBulletLevel(l.ctx, 1);
  const std::string second = "Sum\t12.50";
  l.forget();
  C__BlockText(l.ctx, 1, second.data(), static_cast<std::uint16_t>(second.size()));
  return pieces_of(*l.driver);
}

// A carriage return in the text starts a line of the full width: the lines after it break as
// they do without it.
TEST(BlockLayout, ACarriageReturnStartsAFullLine) {
  Block plain, returned;
  const std::string sentence = Block{}.text;
  const std::string with_return = "Lead in\r" + sentence;
  returned.text = with_return.c_str();
  const auto alone = starts_of(laid_out(plain));
  const auto after = starts_of(laid_out(returned));
  ASSERT_EQ(after.size(), alone.size() + 1);
  EXPECT_EQ(after[0].text, "Lead ");
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(after[i + 1].text, alone[i].text);
    EXPECT_EQ(after[i + 1].x, alone[i].x);
  }
}

// Under a scale of 2 the block breaks where it does without one, and every position doubles.
TEST(BlockLayout, UnderAScaleOfTwoTheBreaksStayAndThePositionsDouble) {
  const auto plain = listed_block(1);
  const auto doubled = listed_block(2);
  ASSERT_GE(plain.size(), 6u);
  ASSERT_EQ(plain.size(), doubled.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].text, doubled[i].text);
    EXPECT_EQ(plain[i].starts, doubled[i].starts);
    EXPECT_NEAR(doubled[i].x, 2 * plain[i].x, 1e-9) << plain[i].text;
    EXPECT_NEAR(doubled[i].y, 2 * plain[i].y, 1e-9) << plain[i].text;
  }
}

// Each run goes out under the set its bytes were collected in, and the text slot is the
// client's again after the block: text in 16-bit units that the driver takes in 8 bits comes
// out converted before, inside and after the block.
TEST(BlockLayout, RunsGoOutInTheirOwnSetsAndTheClientsSetComesBack) {
  LayerOnRecorder l([](RecordingDriver& d) {
    no_block_text(d);
    d.capabilities[95] = text::kCharsetAnsi | text::kCharsetShiftJis;
  });
  body(l.ctx);
  C_SetCharacterSet(l.ctx, text::kCharsetWide | text::kCharsetAnsi, 1);
  region(l.ctx, Block{});
  const std::u16string wide = u"wide ";
  C__BlockText(l.ctx, 0, wide.data(), static_cast<std::uint16_t>(2 * wide.size()));
  C_SetCharacterSet(l.ctx, text::kCharsetShiftJis, 1);
  const std::string kana = "\x82\xa0\x82\xa2";  // two hiragana
  l.forget();
  C__BlockText(l.ctx, 1, kana.data(), static_cast<std::uint16_t>(kana.size()));
  C_SetCharacterSet(l.ctx, text::kCharsetWide | text::kCharsetAnsi, 1);
  const std::u16string after = u"after";
  const CgiPoint at = pt(500, 50);
  C_Text(l.ctx, &at, 1, after.data(), static_cast<std::int32_t>(2 * after.size()));

  std::vector<std::uint32_t> sets;  // the text slot's set in force at each piece
  std::uint32_t in_force = 0;
  std::vector<std::string> texts;
  for (const RecordedElement& e : l.driver->elements) {
    auto r = e.reader();
    if (e.code() == element::kCharacterSet) {
      const std::uint32_t mask = r.u32();
      if (r.word() == 1) in_force = mask;
    } else if (e.code() == element::kText || e.code() == element::kAppendText) {
      sets.push_back(in_force);
    }
  }
  for (const Piece& p : pieces_of(*l.driver)) texts.push_back(p.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"wide ", kana, "after"}));
  EXPECT_EQ(sets, (std::vector<std::uint32_t>{text::kCharsetAnsi, text::kCharsetShiftJis,
                                              text::kCharsetAnsi}));
  EXPECT_EQ(l.emu().text.conversions[1].source, text::kCharsetWide | text::kCharsetAnsi);
}

// Text held in 16-bit units is split, broken and ended at whole units: a unit whose bytes read
// as a space and a line feed is a character like any other.
TEST(BlockLayout, SixteenBitUnitsStayWhole) {
  LayerOnRecorder l(no_block_text);  // the driver takes Unicode
  body(l.ctx);
  C_SetCharacterSet(l.ctx, text::kCharsetWide | text::kCharsetAnsi, 1);
  Block b;
  b.corners[1][0] = 160;  // narrow enough to wrap
  region(l.ctx, b);
  const std::u16string wide = u"one tw\u0a20o three four five\nsix";
  l.forget();
  C__BlockText(l.ctx, 1, wide.data(), static_cast<std::uint16_t>(2 * wide.size()));
  std::u16string seen;
  std::size_t lines = 0;
  for (const Piece& p : pieces_of(*l.driver)) {
    ASSERT_EQ(p.text.size() % 2, 0u) << p.text;
    lines += p.starts ? 1 : 0;
    std::u16string units(p.text.size() / 2, u' ');
    std::memcpy(units.data(), p.text.data(), p.text.size());
    EXPECT_NE(units.back(), u'\n');
    for (const char16_t c : units)
      if (c != u' ') seen += c;
  }
  EXPECT_GE(lines, 3u);
  std::u16string wanted;
  for (const char16_t c : wide)
    if (c != u' ' && c != u'\n') wanted += c;
  EXPECT_EQ(seen, wanted);
}

// Text on a path is collected and sent as block text is: after it the client's set holds again.
TEST(BlockLayout, AfterTextOnAPathTheClientsSetHoldsAgain) {
  LayerOnRecorder l([](RecordingDriver& d) {
    no_block_text(d);
    d.capabilities[44] = 0;  // no compound text path
    d.capabilities[95] = text::kCharsetAnsi;
  });
  body(l.ctx);
  C_SetCharacterSet(l.ctx, text::kCharsetWide | text::kCharsetAnsi, 1);
  const std::u16string along = u"arc", after = u"after";
  const CgiPoint path[3] = {pt(100, 100), pt(300, 300), pt(500, 100)};
  CBeginCompoundTextPath(l.ctx);
  CLine(l.ctx, 3, path);
  const CgiPoint anywhere = pt(0, 0);
  C_Text(l.ctx, &anywhere, 1, along.data(), static_cast<std::int32_t>(2 * along.size()));
  CEndCompoundTextPath(l.ctx);
  l.forget();
  const CgiPoint at = pt(500, 50);
  C_Text(l.ctx, &at, 1, after.data(), static_cast<std::int32_t>(2 * after.size()));
  const auto pieces = pieces_of(*l.driver);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].text, "after");
}

// A piece of text with the text alignment in force when it went out.
struct Aligned {
  Piece piece;
  std::uint16_t horizontal = 0, vertical = 0;
};

std::vector<Aligned> aligned_pieces(const RecordingDriver& d) {
  std::vector<Aligned> out;
  std::uint16_t horizontal = 0, vertical = 0;
  for (const RecordedElement& e : d.elements) {
    auto r = e.reader();
    if (e.code() == element::kTextAlignment) {
      horizontal = r.word();
      vertical = r.word();
    } else if (e.code() == element::kText) {
      Piece p{{}, true, r.vdc(), r.vdc()};
      r.skip(8);
      r.word();
      p.text = std::string(r.string());
      out.push_back({p, horizontal, vertical});
    }
  }
  return out;
}

// Two numbered items, each ended by a line feed, with the numbers aligned as given.
std::vector<Aligned> numbered_items(std::uint16_t horizontal, std::uint16_t vertical) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  region(l.ctx, Block{});
  const CgiBullet number = numbered(vertical, horizontal);
  C_SetBlockTextParaBullet(l.ctx, 0, &number);
  const CgiValue indents[3] = {cgi_f64(60), cgi_f64(60), cgi_f64(0)};
  C_SetBlockTextParaIndent(l.ctx, indents);
  C_SetBlockTextParaBulletLevel(l.ctx, 0);
  l.forget();
  const std::string first = "First item\n", second = "Second item\n";
  C__BlockText(l.ctx, 0, first.data(), static_cast<std::uint16_t>(first.size()));
  C__BlockText(l.ctx, 1, second.data(), static_cast<std::uint16_t>(second.size()));
  std::vector<Aligned> numbers;
  for (const Aligned& a : aligned_pieces(*l.driver))
    if (!a.piece.text.empty() && std::isdigit(static_cast<unsigned char>(a.piece.text[0])))
      numbers.push_back(a);
  return numbers;
}

// A number stands at the bullet indent (alignment 0), or that far plus its width aligned right
// (1), or plus half its width centred (2); down the line by H / 12 with cap alignment (1), by
// H x 3 / 4 on the base line (3) and by H at the bottom (4). The empty paragraph after the final
// line feed has no number.
TEST(BlockLayout, NumbersStandByTheirAlignmentAndAFinalLineFeedAddsNone) {
  const auto plain = numbered_items(0, 0);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].piece.text, "1.");
  EXPECT_EQ(plain[1].piece.text, "2.");
  EXPECT_EQ(plain[0].horizontal, 1);
  EXPECT_EQ(plain[0].vertical, 1);

  const auto right = numbered_items(1, 0), centred = numbered_items(2, 0);
  ASSERT_EQ(right.size(), 2u);
  ASSERT_EQ(centred.size(), 2u);
  const double width = right[0].piece.x - plain[0].piece.x;
  EXPECT_GT(width, 5);
  EXPECT_NEAR(centred[0].piece.x - plain[0].piece.x, width / 2, 1e-9);
  EXPECT_EQ(right[0].horizontal, 3);
  EXPECT_EQ(centred[0].horizontal, 2);
  for (const auto* list : {&right, &centred}) EXPECT_EQ((*list)[0].piece.y, plain[0].piece.y);

  const auto cap = numbered_items(0, 1), base = numbered_items(0, 3), bottom = numbered_items(0, 4);
  ASSERT_EQ(cap.size(), 2u);
  ASSERT_EQ(base.size(), 2u);
  ASSERT_EQ(bottom.size(), 2u);
  const double twelfth = plain[0].piece.y - cap[0].piece.y;
  EXPECT_GT(twelfth, 0);
  EXPECT_NEAR(plain[0].piece.y - base[0].piece.y, 9 * twelfth, 1e-9);
  EXPECT_NEAR(plain[0].piece.y - bottom[0].piece.y, 12 * twelfth, 1e-9);
  EXPECT_EQ(cap[0].vertical, 2);
  EXPECT_EQ(base[0].vertical, 4);
  EXPECT_EQ(bottom[0].vertical, 5);
  EXPECT_EQ(base[0].piece.x, plain[0].piece.x);
}

// A word after a tab that does not fit between the tab and the region's end starts the next
// line; a leader never runs beyond the region, wherever the tab stands.
TEST(BlockLayout, AWordAfterATabWrapsAndALeaderStaysInsideTheRegion) {
  const auto tabbed = [](double position, bool wrap, const std::string& text, double right = 500) {
    LayerOnRecorder l(no_block_text);
    body(l.ctx);
    Block b;
    b.corners[0][0] = 100;
    b.corners[1][0] = right;
    region(l.ctx, b);
    CgiTab tab{};
    tab.kind = 2;
    tab.position = cgi_f64(position);
    tab.extra[0] = '.';  // the leader
    C_SetBlockTextParaTabs(l.ctx, 1, &tab);
    if (!wrap) C_SetBlockTextWordWrap(l.ctx, 2);
    l.forget();
    C__BlockText(l.ctx, 1, text.data(), static_cast<std::uint16_t>(text.size()));
    return pieces_of(*l.driver);
  };
  const auto wrapped = tabbed(300, true, "Short\tLongwordlongword");
  ASSERT_EQ(wrapped.size(), 2u);  // no leader: the tab is dropped with the break
  EXPECT_EQ(wrapped[0].text, "Short");
  EXPECT_EQ(wrapped[1].text, "Longwordlongword");
  EXPECT_TRUE(wrapped[1].starts);
  EXPECT_EQ(wrapped[1].x, wrapped[0].x);
  EXPECT_LT(wrapped[1].y, wrapped[0].y);

  const auto fitting = tabbed(300, true, "Short\tword");
  ASSERT_EQ(fitting.size(), 3u);  // the text, the leader after it, the word at the tab
  EXPECT_EQ(fitting[1].text.find_first_not_of('.'), std::string::npos);
  EXPECT_FALSE(fitting[1].starts);
  ASSERT_TRUE(fitting[2].starts);
  EXPECT_EQ(fitting[2].y, fitting[0].y);
  EXPECT_EQ(fitting[2].x, 400);  // the region starts at 100

  std::size_t longest = 0;
  bool word = false;
  for (const Piece& p : tabbed(1e5, false, "Short\tword")) {
    longest = std::max(longest, p.text.size());
    word = word || p.text == "word";
  }
  EXPECT_TRUE(word);
  EXPECT_GT(longest, 10u);
  EXPECT_LT(longest, 400u);  // a full stop is wider than a VDC unit

  // A region a million times wider than the picture: the leader stops short of its tab (it was
  // 90 million full stops in one text), and the word still stands at the tab.
  longest = 0;
  double at = 0;
  for (const Piece& p : tabbed(5e8, false, "Short\tword", 1e9)) {
    longest = std::max(longest, p.text.size());
    if (p.text == "word") at = p.x;
  }
  EXPECT_EQ(at, 100 + 5e8);
  EXPECT_LT(longest, 10000u);
}

}  // namespace
}  // namespace metaink::test
