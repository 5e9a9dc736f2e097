// What the layer keeps of block-text elements, and when it passes them on instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "text/layout.h"

namespace metaink::test {
namespace {

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

void body(BindingContext* ctx) {
  C_OpenDevice(ctx, "x");
  CSetVDCType(ctx, 1);
  C_BeginPic(ctx, "x");
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

void no_block_text(RecordingDriver& d) { d.capabilities[5] = 0; }

TEST(BlockTextState, AttributesCountOnlyInTheirPhase) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  const CgiValue four[4] = {cgi_f64(1), cgi_f64(2), cgi_f64(3), cgi_f64(4)};
  const CgiValue three[3] = {cgi_f64(7), cgi_f64(8), cgi_f64(9)};
  l.forget();
  C_BeginBlockTextRegion(l.ctx, 0);
  C_SetBlockTextRegionMargins(l.ctx, four);
  C_SetBlockTextParaIndent(l.ctx, three);  // a paragraph attribute inside the region: ignored
  C_EndBlockTextRegion(l.ctx);
  const CgiValue other[4] = {cgi_f64(5), cgi_f64(5), cgi_f64(5), cgi_f64(5)};
  C_SetBlockTextRegionMargins(l.ctx, other);  // a region attribute after it: ignored
  C_SetBlockTextWordWrap(l.ctx, 3);           // in any phase
  C_SetBlockTextParaBulletLevel(l.ctx, 12);   // names no level: ignored
  CgiTab tabs[3] = {};
  tabs[0].kind = 2;
  tabs[0].position = cgi_f64(10);
  tabs[1].kind = 3;
  tabs[1].position = cgi_f64(20);
  tabs[2].kind = 0;  // removes the tab at 10
  tabs[2].position = cgi_f64(10);
  C_SetBlockTextParaTabs(l.ctx, 3, tabs);
  C_BeginBlockTextRegion(l.ctx, 0);  // a block is being collected: it goes on
  const emulation::BlockTextState& b = l.emu().text.block;
  EXPECT_EQ(b.phase, emulation::kPhaseBetweenParagraphs);
  ASSERT_EQ(b.regions.size(), 1u);
  EXPECT_EQ(b.regions[0].margins[0], 1);
  EXPECT_EQ(b.regions[0].margins[3], 4);
  EXPECT_EQ(b.paragraph.first_indent, 0);
  EXPECT_EQ(b.region.word_wrap, 3);
  EXPECT_EQ(b.paragraph.bullet_level, -1);
  ASSERT_EQ(emulation::txt_marks(b.paragraph).tabs.size(), 1u);
  EXPECT_EQ(emulation::txt_marks(b.paragraph).tabs[0].kind, emulation::kTabRight);
  EXPECT_EQ(emulation::txt_marks(b.paragraph).tabs[0].position, 20);
  // Nothing of block text reached the driver.
  for (const element::Code c : l.sent()) EXPECT_TRUE(c < 1360 || c > 1384) << c;
  EXPECT_FALSE(l.sent(element::kBeginBlockTextRegion));
  // The final piece lays the block out and frees what it collected.
  C__BlockText(l.ctx, 1, "ab\ncd", 5);
  EXPECT_EQ(b.phase, emulation::kPhaseIdle);
  EXPECT_TRUE(b.runs.empty() && b.regions.empty() && b.paragraphs.empty());
  EXPECT_TRUE(l.sent(element::kText));
}

// Tab stops and line feeds cost in proportion to their elements: one PARAGRAPH TABS of 200 000
// stops and 131 070 paragraphs under them are collected at once (each stop was looked for among
// all before it, and each paragraph copied every stop and bullet: seconds and gigabytes), and
// a tab in the last paragraph still goes to the first stop.
TEST(BlockTextState, ManyTabStopsAndParagraphsCostInProportionToTheirElements) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  C_BeginBlockTextRegion(l.ctx, 0);
  const CgiPoint corners[2] = {pt(100, 900), pt(900, 100)};
  QUEN_CRect(l.ctx, corners);
  C_EndBlockTextRegion(l.ctx);
  std::vector<CgiTab> tabs(200000);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    tabs[i].kind = 2;
    tabs[i].position = cgi_f64(1 + static_cast<double>(i) * 0.001);
  }
  const std::string feeds(65535, '\n');
  const auto start = std::chrono::steady_clock::now();
  C_SetBlockTextParaTabs(l.ctx, static_cast<std::int32_t>(tabs.size()), tabs.data());
  for (int piece = 0; piece < 2; ++piece) C__BlockText(l.ctx, 0, feeds.data(), 65535);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 1.0);
  EXPECT_EQ(l.emu().text.block.paragraphs.size(), 131070u);
  l.forget();
  C__BlockText(l.ctx, 1, "\tx", 2);
  const auto texts = l.of(element::kText);
  ASSERT_FALSE(texts.empty());
  auto r = texts.back().reader();
  EXPECT_NEAR(r.vdc(), 101, 1e-9);
}

TEST(BlockTextState, ADriverWithBlockTextGetsTheElements) {
  LayerOnRecorder l;
  body(l.ctx);
  l.forget();
  C_BeginBlockTextRegion(l.ctx, 0);
  const CgiValue four[4] = {cgi_f64(1), cgi_f64(2), cgi_f64(3), cgi_f64(4)};
  C_SetBlockTextRegionMargins(l.ctx, four);
  C_EndBlockTextRegion(l.ctx);
  C__BlockText(l.ctx, 1, "ab", 2);
  EXPECT_EQ(l.sent(), (std::vector<element::Code>{
                          element::kBeginBlockTextRegion, element::kBlockTextRegionMargins,
                          element::kEndBlockTextRegion, element::kBlockText}));
}

// A driver that lays block text out gets a bullet's face in the form it gets every face in:
// here in 16-bit units, as the text font element sends the same name.
TEST(BlockTextState, ABulletPassedOnNamesItsFaceAsTheTextFontDoes) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[97] = 0x20010000; });  // Unicode names
  body(l.ctx);
  CSetFontSelMode(l.ctx, 1);
  C_SetCharacterSet(l.ctx, 1, 2);  // names arrive in WINDOWS-ANSI
  CgiFont font{};
  font.index = 5;
  std::strcpy(font.name, "Arial");
  l.forget();
  CSetTextFont(l.ctx, &font);
  CgiBullet bullet{};
  bullet.kind = 1;
  bullet.size = cgi_f64(25);
  bullet.u.font.font = font;
  bullet.u.font.height = cgi_f64(12);
  std::memcpy(bullet.u.font.tail.characters, "*", 1);
  C_SetBlockTextParaBullet(l.ctx, 3, &bullet);
  ASSERT_EQ(l.sent(),
            (std::vector<element::Code>{element::kTextFontByName, element::kBlockTextParaBullet}));
  constexpr std::size_t kFontRecord = 68;
  auto text_font = l.driver->elements[0].reader();
  const auto sent_face = text_font.raw(kFontRecord);
  const std::vector<std::uint8_t> wanted(sent_face.begin(), sent_face.end());
  ASSERT_TRUE(wanted[5] == 0 && wanted[6] != 0);  // the name in 16-bit units
  auto r = l.driver->elements[1].reader();
  EXPECT_EQ(r.index(), 3);
  EXPECT_EQ(r.word(), 1);  // kind
  r.align(8);
  EXPECT_EQ(r.vdc(), 25);  // indent
  r.word();
  r.word();
  r.align(8);
  const auto face = r.raw(kFontRecord);
  EXPECT_EQ(std::vector<std::uint8_t>(face.begin(), face.end()), wanted);
}

// A marker bullet is drawn in its own type, and the layer's marker type goes out again after it.
TEST(BlockTextState, AMarkerBulletLeavesTheMarkerAttributesAsTheyWere) {
  LayerOnRecorder l(no_block_text);
  body(l.ctx);
  CSetMarkerType(l.ctx, 2);
  C_BeginBlockTextRegion(l.ctx, 0);
  const CgiPoint corners[2] = {pt(100, 900), pt(500, 100)};
  QUEN_CRect(l.ctx, corners);
  C_EndBlockTextRegion(l.ctx);
  CgiBullet marker{};
  marker.kind = 2;
  marker.size = cgi_f64(30);  // the indent
  marker.u.marker.size = cgi_f64(12);
  marker.u.marker.index = 4;
  C_SetBlockTextParaBullet(l.ctx, 0, &marker);
  C_SetBlockTextParaBulletLevel(l.ctx, 0);
  l.forget();
  C__BlockText(l.ctx, 1, "item", 4);
  std::vector<std::int32_t> types;
  for (const RecordedElement& e : l.driver->elements)
    if (e.code() == element::kMarkerType) types.push_back(e.reader().index());
  EXPECT_EQ(types, (std::vector<std::int32_t>{4, 2}));
  EXPECT_TRUE(l.sent(element::kPolymarker));
  EXPECT_TRUE(l.sent(element::kText));
}

TEST(BlockTextNumbers, ListLevelsCountAndFormat) {
  std::vector<emulation::ParagraphAttributes> paragraphs(5);
  const std::int32_t levels[] = {0, 1, 1, 0, 2};
  for (std::size_t i = 0; i < 5; ++i) paragraphs[i].bullet_level = levels[i];
  emulation::txt_block_number_lists(paragraphs);
  const std::vector<std::vector<std::int32_t>> wanted = {
      {0, -1, -1}, {0, 0, -1}, {0, 1, -1}, {1, -1, -1}, {1, 0, 0}};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(std::vector<std::int32_t>(paragraphs[i].counters.begin(),
                                        paragraphs[i].counters.begin() + 3),
              wanted[i])
        << i;
  // A list whose first paragraph is one level down: the level above it has not counted yet.
  std::vector<emulation::ParagraphAttributes> nested(2);
  nested[0].bullet_level = 1;
  nested[1].bullet_level = 0;
  emulation::txt_block_number_lists(nested);
  EXPECT_EQ(nested[0].counters[0], -1);
  EXPECT_EQ(nested[0].counters[1], 0);
  EXPECT_EQ(nested[1].counters[0], 0);

  struct Case {
    std::int16_t style;
    std::int32_t n;
    const char* text;
  };
  const Case cases[] = {{0, 12, "(12)"},  {2, 2, "(c)"},  {3, 0, "(A)"}, {4, 4, "(IV)"},
                        {5, 19, "(xix)"}, {4, 21, "( )"}, {7, 1, ""}};
  for (const Case& c : cases) {
    emulation::BulletDef b;
    b.style = c.style;
    b.prefix = '(';
    b.suffix = ')';
    EXPECT_EQ(emulation::txt_block_format_number(b, c.n), c.text) << c.style << " " << c.n;
  }
}

// A BLOCK TEXT record whose string would run past the record's end is dropped; the same record
// with its true length is passed on.
TEST(BlockTextState, ABlockTextWhoseStringOverrunsItsRecordIsDropped) {
  LayerOnRecorder l;
  body(l.ctx);
  const auto handler = [] {
    for (const emulation::EmuRow& row : emulation::emu_rows_block_text())
      if (row.code == element::kBlockText) return row.handler;
    return emulation::EmuHandler{};
  }();
  ASSERT_NE(handler, nullptr);
  for (const std::uint32_t stated : {100u, 3u}) {
    std::vector<std::uint8_t> r(element::kHeader32 + 11, 0);
    const std::uint32_t code = element::kBlockText, n = 11;
    const std::uint16_t final_flag = 1;
    std::memcpy(r.data(), &code, 4);
    std::memcpy(r.data() + 4, &n, 4);
    std::memcpy(r.data() + element::kHeader32, &final_flag, 2);
    std::memcpy(r.data() + element::kHeader32 + 4, &stated, 4);
    std::memcpy(r.data() + element::kHeader32 + 8, "abc", 3);
    l.forget();
    handler(l.emu(), emulation::EmuElement{r, element::kBlockText});
    const auto codes = l.sent();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), element::kBlockText), stated == 3 ? 1 : 0)
        << stated;
  }
}

}  // namespace
}  // namespace metaink::test
