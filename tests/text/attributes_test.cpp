// Text attributes and character sets through the layer, as a recording driver receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "emulation/records.h"
#include "text/charsets.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Indexes into the driver's capability table.
constexpr std::size_t kTransforms = 63;
// These entries hold bit masks of the character sets a driver takes. In the tests below, the mask
// for text governs conversion slot 1 and the mask for names governs slot 2.
constexpr std::size_t kTextSets = 95, kAlternateSets = 96, kNameSets = 97;

// A layer over a driver that leaves transformations to the layer, with an open picture body.
struct TextLayer : LayerOnRecorder {
  // `setup` runs after the default for transformations, so a test can override it. The calls
  // follow the order of a CGM: settings of the metafile, then of the picture between C_BeginPic
  // and C_BeginPicBody. The closing forget() drops what opening sent, so that each test counts its
  // own elements from zero.
  explicit TextLayer(const std::function<void(RecordingDriver&)>& setup = {})
      : LayerOnRecorder([&](RecordingDriver& d) {
          d.capabilities[kTransforms] = 0;
          if (setup) setup(d);
        }) {
    C_OpenDevice(ctx, "m");
    CSetVDCType(ctx, 1);
    CSetFontSelMode(ctx, 1);  // fonts by name
    C_BeginPic(ctx, "p");
    CSetColrSelMode(ctx, 1);  // direct colours
    const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
    CSetVDCExtent(ctx, extent);
    C_BeginPicBody(ctx);
    forget();
  }
};

// With fonts chosen by name, `index` carries the length of the name, uncut even if copy() has to
// stop at the end of the array. copy() writes no terminator; the zeroed CgiFont provides it for
// shorter names.
void set_font(BindingContext* ctx, std::string_view name) {
  CgiFont font{};
  font.index = static_cast<std::int32_t>(name.size());
  name.copy(font.name, sizeof font.name);
  CSetTextFont(ctx, &font);
}

// The name that a sent TEXT FONT (by name) record carries.
std::string sent_font_name(element::RecordReader r) {
  // The view may be longer than the length the record states, or shorter, so the smaller of the
  // two decides.
  std::string_view name;
  const std::uint32_t length = r.font(&name);
  return std::string(name.substr(0, std::min<std::size_t>(length, name.size())));
}

TEST(LayerText, CharacterHeightKeepsItsSizeUnderRotationsAndFollowsTheYScale) {
  struct Case {
    const char* what;
    double height;
    double sx, sy, degrees;
    double stored;
  };
  // The height follows the length of the transformed y axis, not its y component. At 60 degrees
  // the component would give 10 * cos 60 = 5, and at a quarter turn 0, but 10 is expected in both.
  // Scaling x by 3 leaves 10, while scaling y by 3 gives 30.
  const Case kCases[] = {
      {"a negative height becomes 1", -5, 1, 1, 0, 1},
      {"0 stays 0", 0, 1, 1, 0, 0},
      {"a uniform scale of 2", 10, 2, 2, 0, 20},
      {"a scale of y alone", 10, 1, 3, 0, 30},
      {"a scale of x alone", 10, 3, 1, 0, 10},
      {"60 degrees", 10, 1, 1, 60, 10},
      {"a quarter turn", 10, 1, 1, 90, 10},
  };
  for (const Case& c : kCases) {
    TextLayer l;
    const CgiValue factors[2] = {cgi_f64(c.sx), cgi_f64(c.sy)};
    C_SetTranScale2D(l.ctx, factors, 0);
    // The last argument 1 adds the rotation to the scale set just before, so one case can combine
    // both.
    C_SetTranRotation2D(l.ctx, cgi_f64(c.degrees * std::numbers::pi / 180), 1);
    CSetCharHt(l.ctx, cgi_f64(c.height));
    EXPECT_NEAR(l.emu().attributes.text.current.height, c.stored, 1e-9) << c.what;
    EXPECT_NEAR(only_sent(l, el::kCharacterHeight).vdc(), c.stored, 1e-9) << c.what;
  }
}

// Each setter is called twice, first with a value in range and then with one outside it. The
// attributes must still hold the first value, while the driver receives both elements.
TEST(LayerText, ValuesOutOfRangeAreSentButNotKept) {
  TextLayer l;
  CSetTextAlign(l.ctx, 2, 3, cgi_f64(0.5), cgi_f64(0.25));
  CSetTextAlign(l.ctx, 1, 7, cgi_f64(0), cgi_f64(0));
  CSetTextPath(l.ctx, 2);
  CSetTextPath(l.ctx, 5);
  CSetTextPrec(l.ctx, 2);
  CSetTextPrec(l.ctx, 9);
  CSetCharExpanFactor(l.ctx, cgi_f64(1.5));
  CSetCharExpanFactor(l.ctx, cgi_f64(-1));
  C_SetScriptMode(l.ctx, 1);
  C_SetScriptMode(l.ctx, 4);
  const auto& t = l.emu().attributes.text;
  // The vertical 7 drops its whole call: the horizontal 1 passed with it is not kept either.
  EXPECT_EQ(t.current.alignment.horizontal, 2);
  EXPECT_EQ(t.current.alignment.vertical, 3);
  EXPECT_EQ(t.current.alignment.continuous_horizontal, 0.5);
  EXPECT_EQ(t.current.path, 2);
  EXPECT_EQ(t.entries[0].precision, 2);
  EXPECT_EQ(t.entries[0].expansion, 1.5);
  EXPECT_EQ(t.extended.script_mode, 1);
  for (const el::Code code : {el::kTextAlignment, el::kTextPath, el::kTextPrecision,
                              el::kCharacterExpansionFactor, el::kScriptMode}) {
    EXPECT_EQ(all_sent(l, code).size(), 2u) << code;
  }
  // Each read moves the reader on, so the order of these checks is the order of the fields:
  // horizontal, then vertical.
  auto last_alignment = all_sent(l, el::kTextAlignment).back()->reader();
  EXPECT_EQ(last_alignment.word(), 1);
  EXPECT_EQ(last_alignment.word(), 7);
}

TEST(LayerText, OrientationTurnsWithTheTransformationAndAZeroVectorKeepsTheOldOne) {
  TextLayer l;
  C_SetTranRotation2D(l.ctx, cgi_f64(std::numbers::pi / 2), 0);
  const CgiValue upright[4] = {cgi_f64(0), cgi_f64(1), cgi_f64(1), cgi_f64(0)};
  CSetCharOri(l.ctx, upright);
  const auto& o = l.emu().attributes.text.current.orientation;
  // A quarter turn takes the up vector (0, 1) to (-1, 0) and the base vector (1, 0) to (0, 1). The
  // tolerance is needed because the cosine of a floating-point pi / 2 is not exactly 0. `o` is a
  // reference, so the check after the second call reads the state as it is then.
  EXPECT_NEAR(o.up.x, -1, 1e-12);
  EXPECT_NEAR(o.up.y, 0, 1e-12);
  EXPECT_NEAR(o.base.x, 0, 1e-12);
  EXPECT_NEAR(o.base.y, 1, 1e-12);
  // Only the up vector is zero here; it has no direction to turn. The kept orientation stays, yet
  // the element goes out with the zeros as given.
  const CgiValue no_up[4] = {cgi_f64(0), cgi_f64(0), cgi_f64(1), cgi_f64(0)};
  CSetCharOri(l.ctx, no_up);
  EXPECT_NEAR(o.up.x, -1, 1e-12);
  ASSERT_EQ(all_sent(l, el::kCharacterOrientation).size(), 2u);
  auto sent = all_sent(l, el::kCharacterOrientation).back()->reader();
  EXPECT_EQ(sent.vdc(), 0);
  EXPECT_EQ(sent.vdc(), 0);
}

TEST(LayerText, TheExtentPassKeepsValuesAndSendsNothing) {
  TextLayer l;
  // Set by hand after the constructor, so that the picture is opened in the normal mode and only
  // the three setters below run in the extent pass.
  l.emu().core.spool_mode = emulation::kSpoolExtentPass;
  CSetCharHt(l.ctx, cgi_f64(12));
  CSetCharSpace(l.ctx, cgi_f64(0.5));
  set_font(l.ctx, "Times");
  l.emu().core.spool_mode = 0;
  EXPECT_EQ(l.emu().attributes.text.current.height, 12);
  EXPECT_EQ(l.emu().attributes.text.entries[0].spacing, 0.5);
  EXPECT_STREQ(l.emu().attributes.text.entries[0].font.name, "Times");
  EXPECT_TRUE(l.sent().empty());
}

TEST(LayerText, FontNamesAreCutTo62BytesInTheEntryAndTheElement) {
  TextLayer l;
  const std::string long_name(70, 'F');
  set_font(l.ctx, long_name);
  EXPECT_EQ(sent_font_name(only_sent(l, el::kTextFontByName)), std::string(62, 'F'));
  const auto& kept = l.emu().attributes.text.entries[0].font;
  // The kept length is cut along with the name. The comparison below also relies on a terminator
  // after the 62nd byte, since it reads the name as a C string.
  EXPECT_EQ(kept.length, 62u);
  EXPECT_EQ(std::string(kept.name), std::string(62, 'F'));
}

// Slot 2 is the one for names. Its source is ANSI and the driver takes Unicode, so the name is
// both bracketed and widened: "Arial Bold" becomes the 12 characters "[Arial] Bold", sent as 24
// bytes with the low byte of each character first.
TEST(LayerText, ANameForADriverOfSixteenBitNamesCarriesItsFamilyInBrackets) {
  TextLayer l([](RecordingDriver& d) { d.capabilities[kNameSets] = text::kCharsetUnicode; });
  C_SetCharacterSet(l.ctx, text::kCharsetAnsi, 2);
  set_font(l.ctx, "Arial Bold");
  std::string wide;
  for (const char c : std::string_view("[Arial] Bold")) wide += {c, '\0'};
  EXPECT_EQ(sent_font_name(only_sent(l, el::kTextFontByName)), wide);
}

// A set the driver takes is its own target and needs no conversion. Otherwise the target comes
// from the driver's mask: 1 | 64 gives 1. For a Unicode driver an 8-bit set keeps its own bit and
// gains a flag for wide characters, which is the 0x20000002 in the second case.
TEST(LayerText, CharacterSetsChooseTheTargetFromWhatTheDriverTakes) {
  struct Case {
    const char* what;
    std::uint32_t supported, mask;
    std::uint32_t target, needed;
  };
  // A marker written into the slot beforehand, so that a target left alone can be told from one
  // that was written. `needed` starts at 1 for the same reason: the cases that expect 0 prove that
  // it was cleared.
  constexpr std::uint32_t kUnchanged = 0xABCD;
  const Case kCases[] = {
      {"8-bit set the driver lacks", 1 | 64, text::kCharsetOem, 1, 1},
      {"8-bit set to a Unicode driver", text::kCharsetUnicode, text::kCharsetOem, 0x20000002, 1},
      {"8-bit set the driver takes", 2, text::kCharsetOem, 2, 0},
      {"Unicode to a Unicode driver", text::kCharsetUnicode, text::kCharsetUnicode,
       text::kCharsetUnicode, 0},
      {"Unicode to an 8-bit driver", 1 | 8, text::kCharsetUnicode, 1, 1},
      {"identifiers to a Shift-JIS driver", text::kCharsetShiftJis, text::kCharsetPdfCid,
       text::kCharsetShiftJis, 1},
      {"identifiers without Shift-JIS keep the slot", 1, text::kCharsetPdfCid, kUnchanged, 1},
  };
  for (const Case& c : kCases) {
    TextLayer l([&](RecordingDriver& d) { d.capabilities[kTextSets] = c.supported; });
    auto& slot = l.emu().text.conversions[1];
    slot.target = kUnchanged;
    slot.needed = 1;
    C_SetCharacterSet(l.ctx, c.mask, 1);
    EXPECT_EQ(slot.source, c.mask) << c.what;
    EXPECT_EQ(slot.target, c.target) << c.what;
    EXPECT_EQ(slot.needed, c.needed) << c.what;
    // The element carries the target, not the set the caller named, followed by the slot number.
    // In the last case the untouched marker itself is what goes out.
    auto sent = only_sent(l, el::kCharacterSet);
    EXPECT_EQ(sent.u32(), c.target) << c.what;
    EXPECT_EQ(sent.word(), 1) << c.what;
    EXPECT_EQ(l.emu().attributes.text.entries[0].charset_mask, c.target) << c.what;
  }
}

// Positions count from 1: 2 is SHIFT-JIS and 3 is GB2312. The list belongs to the metafile, so the
// tests set it before C_BeginPic.
void charset_list(BindingContext* ctx) {
  const CgiCharSetEntry entries[] = {{0, "WINDOWS-ANSI"}, {0, "SHIFT-JIS"}, {0, "GB2312"}};
  CSetCharSetList(ctx, 3, entries);
}

// One index changes the source of every slot, but each target depends on that slot's own
// capability. Slot 1 falls back to set 1, the one the driver takes for text, while slot 2 keeps
// Shift-JIS in its wide form for a driver of Unicode names.
TEST(LayerText, CharacterSetIndexSetsEverySlotFromTheListsName) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kTextSets] = 1;
    d.capabilities[kAlternateSets] = 1;
    d.capabilities[kNameSets] = text::kCharsetUnicode;
  });
  C_OpenDevice(l.ctx, "m");
  charset_list(l.ctx);
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  l.forget();
  CSetCharSetInd(l.ctx, 2);
  const auto& slots = l.emu().text.conversions;
  EXPECT_EQ(l.emu().attributes.text.entries[0].charset_index, 2u);
  for (const auto& s : slots) EXPECT_EQ(s.source, text::kCharsetShiftJis);
  EXPECT_EQ(slots[1].target, 1u);
  EXPECT_EQ(slots[2].target, text::kCharsetShiftJis | text::kCharsetWide);
  const auto sets = all_sent(l, el::kCharacterSet);
  ASSERT_EQ(sets.size(), 3u);
  std::vector<std::uint16_t> order;
  for (const auto* s : sets) {
    auto r = s->reader();
    // Passes over the target to reach the slot number. The slots are sent in the order 1, 2, 0.
    r.u32();
    order.push_back(r.word());
  }
  EXPECT_EQ(order, (std::vector<std::uint16_t>{1, 2, 0}));
  // An index outside the list reads the default set.
  for (const std::int32_t outside : {0, 4, 9}) {
    // 0 lies outside because positions count from 1, and 4 is the first one past the three names.
    CSetCharSetInd(l.ctx, outside);
    for (const auto& s : slots) EXPECT_EQ(s.source, text::kCharsetDefault) << outside;
  }
}

TEST(LayerText, WithoutCharacterSetSupportTheTextSlotIsSentAsAnIndex) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[kTextSets] = 0;
    d.capabilities[kAlternateSets] = 0;
    d.capabilities[kNameSets] = 0;
  });
  C_OpenDevice(l.ctx, "m");
  charset_list(l.ctx);
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  l.forget();
  CSetCharSetInd(l.ctx, 3);  // GB2312
  // The index sent is 8, not the list position 3: the layer translates the name into a number of
  // its own before sending it.
  EXPECT_EQ(only_sent(l, el::kCharacterSetIndex).index(), 8);
  EXPECT_FALSE(l.sent(el::kCharacterSet));
}

// Follows one string through both steps. The position (10, 20) under the scales 2 and 3 becomes
// (20, 60). The ANSI bytes 0x41 and 0x80, "A" and the euro sign, become U+0041 and U+20AC, low
// byte first.
TEST(LayerText, TextIsConvertedForTheDriversSetAndPlacedThroughTheTransformation) {
  TextLayer l([](RecordingDriver& d) { d.capabilities[kTextSets] = text::kCharsetUnicode; });
  C_SetCharacterSet(l.ctx, text::kCharsetAnsi, 1);
  const CgiValue factors[2] = {cgi_f64(2), cgi_f64(3)};
  C_SetTranScale2D(l.ctx, factors, 0);
  const CgiPoint at = real_point(10, 20);
  const char euro[] = {'A', static_cast<char>(0x80)};
  // The 0 says that more text follows, so the layer stays in its text mode until C_AppendText
  // passes 1 as its final flag.
  C_Text(l.ctx, &at, 0, euro, 2);
  EXPECT_TRUE(l.emu().core.mode & emulation::kModeText);
  C_AppendText(l.ctx, 1, "b", 1);
  EXPECT_FALSE(l.emu().core.mode & emulation::kModeText);
  auto text = only_sent(l, el::kText);
  EXPECT_EQ(text.vdc(), 20);
  EXPECT_EQ(text.vdc(), 60);
  text.skip(8);
  EXPECT_EQ(text.word(), 0);
  // The explicit length is needed: without it the view would end at the zero byte after "A".
  EXPECT_EQ(text.string(), std::string_view("A\0\xAC\x20", 4));
  auto append = only_sent(l, el::kAppendText);
  EXPECT_EQ(append.word(), 1);
  EXPECT_EQ(append.string(), std::string_view("b\0", 2));
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerText, FontIndexesGoOnlyToADriverThatSelectsFontsByIndex) {
  for (const std::uint32_t selection : {0u, 1u}) {
    // Entry 39 at 0 marks a driver that selects fonts by index, the one case in which the index
    // element is expected.
    TextLayer l([&](RecordingDriver& d) { d.capabilities[39] = selection; });
    CSetTextFontInd(l.ctx, 3);
    // A driver that selects fonts by index gets the picture when the metafile ends.
    C_EndPic(l.ctx);
    C_CloseDevice(l.ctx);
    EXPECT_EQ(all_sent(l, el::kTextFontIndex).size(), selection == 0 ? 1u : 0u) << selection;
  }
}

// A selector of 0 is not in use and stays 0, while the colour selector moves from 2 to the new
// bundle. The index 17 is kept as 1, yet the driver is sent 17 as given.
TEST(LayerText, BundleIndexMovesOnlySelectorsAlreadyInUse) {
  TextLayer l;
  auto& t = l.emu().attributes.text;
  t.colour_selector = 2;
  CSetTextInd(l.ctx, 17);
  EXPECT_EQ(t.bundle_index, 1u);
  EXPECT_EQ(t.colour_selector, 1u);
  EXPECT_EQ(t.font_selector, 0u);
  EXPECT_EQ(only_sent(l, el::kTextBundleIndex).index(), 17);
  // A colour now lands in the entry that its selector names.
  const auto before = t.entries[0].colour.bytes;
  // The colour selector is now 1, so the colour goes to entries[1] and entries[0] must stay as it
  // was.
  const CgiColour red = rgb(255, 0, 0);
  CSetTextColr(l.ctx, &red);
  EXPECT_EQ(t.entries[0].colour.bytes, before);
  EXPECT_NE(t.entries[1].colour.bytes, before);
}

// Flags are reduced to 0 or 1 when kept: the shadow mode 5 and the character flag 3 both become 1.
// The character mode 5 is kept as 0, but the underline mode 6 keeps its number. The elements carry
// the caller's 5 and 3 unchanged.
TEST(LayerText, ExtendedModesKeepTheirFlagsAsFlagsAndSendWhatTheyWereGiven) {
  TextLayer l;
  const CgiColour grey = rgb(128, 128, 128);
  C_SetShadowMode(l.ctx, 5, &grey, cgi_f64(3), cgi_f64(-4));
  C_SetCharMode(l.ctx, 5, 3, &grey);
  C_SetUnderlineMode(l.ctx, 6, &grey);
  C_SetTextOffset(l.ctx, cgi_f64(7), cgi_f64(8));
  const auto& x = l.emu().attributes.text.extended;
  EXPECT_EQ(x.shadow_on, 1);
  EXPECT_EQ(x.shadow_offset.x, 3);
  EXPECT_EQ(x.shadow_offset.y, -4);
  EXPECT_EQ(x.char_mode, 0);
  EXPECT_EQ(x.char_mode_flag, 1);
  EXPECT_EQ(x.underline_mode, 6);
  EXPECT_EQ(x.text_offset.y, 8);
  EXPECT_EQ(only_sent(l, el::kShadowMode).word(), 5);
  auto mode = only_sent(l, el::kCharMode);
  EXPECT_EQ(mode.word(), 5);
  EXPECT_EQ(mode.word(), 3);
  auto offset = only_sent(l, el::kTextOffset);
  EXPECT_EQ(offset.vdc(), 7);
  EXPECT_EQ(offset.vdc(), 8);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// A driver that selects fonts by index gets the index of each name in the layer's list.
TEST(LayerText, ADriverOfFontIndexesGetsOneIndexPerName) {
  TextLayer l([](RecordingDriver& d) { d.capabilities[39] = 0; });
  // The lookup of an index ignores case, so "arial" gets index 1 like "Arial". The FONT LIST
  // checked below still holds "arial" as a spelling of its own, after "Times".
  for (const char* name : {"Arial", "Times", "arial", "Arial"}) set_font(l.ctx, name);
  // A driver that selects fonts by index gets the picture, after its FONT LIST, at the end.
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
  std::vector<std::uint32_t> indexes;
  // The element code is the one for fonts by name, but for this driver the number that font()
  // returns is a list index instead of a length.
  for (const auto* e : all_sent(l, el::kTextFontByName)) {
    auto r = e->reader();
    indexes.push_back(r.font(nullptr));
  }
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{1, 2, 1, 1}));
  const auto lists = all_sent(l, el::kFontList);
  ASSERT_FALSE(lists.empty());
  // The list names each face once, in the order of first use.
  const std::string bytes(lists.front()->bytes.begin(), lists.front()->bytes.end());
  const std::size_t arial = bytes.find("Arial"), times = bytes.find("Times");
  const std::size_t lower = bytes.find("arial");
  // find() gives npos, the largest value, for a missing name. The two comparisons thus prove that
  // the first two names are present, and the last name needs its own check.
  EXPECT_TRUE(arial < times && times < lower && lower != std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("Arial", arial + 1), std::string::npos);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// Under the 16-bit record protocol the extension attributes travel as escapes.
TEST(LayerText, ASixteenBitDriverGetsTheUnderlineModeAsItsEscape) {
  LayerOnRecorder l({}, /*long_protocol=*/false);
  open_body(l.ctx);
  // Leaves the log empty, since the comparison below takes in everything sent: the escape, and
  // after it the text it applies to.
  l.forget();
  const CgiColour grey = rgb(128, 128, 128);
  C_SetUnderlineMode(l.ctx, 1, &grey);
  const CgiPoint at = real_point(10, 20);
  CText(l.ctx, &at, 1, "abc");
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kEscape, el::kText}));
  auto escape = all_sent(l, el::kEscape).front()->reader();
  // The first field of the escape is its identifier; CGM leaves negative ones to private use.
  EXPECT_EQ(escape.integer(), -1);
  // The way it travels makes no difference to the kept state, which holds the mode as usual.
  EXPECT_EQ(l.emu().attributes.text.extended.underline_mode, 1);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// The position goes through the whole transformation, but the box is measured along the text's own
// axes. A quarter turn takes (10, 20) to (-20, 10) and leaves the box 100 by 50; doubling x widens
// it to 200. A mirror negates the x of the position, but not the width.
TEST(LayerText, ARestrictionBoxTurnsAndScalesWithItsText) {
  struct Case {
    const char* what;
    double sx, sy, degrees;
    double x, y, dx, dy;
  };
  const Case kCases[] = {
      {"a scale of x by 2", 2, 1, 0, 20, 20, 200, 50},
      {"a quarter turn keeps the box", 1, 1, 90, -20, 10, 100, 50},
      {"a mirror keeps the element's signs", -1, 1, 0, -10, 20, 100, 50},
  };
  for (const Case& c : kCases) {
    TextLayer l;
    const CgiValue factors[2] = {cgi_f64(c.sx), cgi_f64(c.sy)};
    C_SetTranScale2D(l.ctx, factors, 0);
    C_SetTranRotation2D(l.ctx, cgi_f64(c.degrees * std::numbers::pi / 180), 1);
    const CgiPoint at = real_point(10, 20);
    C_RestrText(l.ctx, cgi_f64(100), cgi_f64(50), &at, 1, "box", 3);
    auto sent = only_sent(l, el::kRestrictedText);
    // The element holds the box before the position, the reverse of the order in the table.
    EXPECT_NEAR(sent.vdc(), c.dx, 1e-9) << c.what;
    EXPECT_NEAR(sent.vdc(), c.dy, 1e-9) << c.what;
    EXPECT_NEAR(sent.vdc(), c.x, 1e-9) << c.what;
    EXPECT_NEAR(sent.vdc(), c.y, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

// In mode 2 the point given to CText is ignored: (10, 20) is passed, and the driver receives the
// current point (300, 400).
TEST(LayerText, TextStartsAtTheCurrentPointWhenTheModeSaysSo) {
  TextLayer l;
  const CgiPoint current = real_point(300, 400);
  C_SetCurPosition(l.ctx, &current);
  C_SetCurPosMode(l.ctx, 2);
  const CgiPoint at = real_point(10, 20);
  CText(l.ctx, &at, 1, "here");
  auto sent = only_sent(l, el::kText);
  EXPECT_EQ(sent.vdc(), 300);
  EXPECT_EQ(sent.vdc(), 400);
}

}  // namespace
}  // namespace metaink::test
