// Text as the metafile and the text inquiries show it, judged by the metafile reader and by the
// platform's own measurement of the face that the text asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "driver/import.h"
#include "driver/state.h"
#include "platform/fonts.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;
using metaink::testing::Pair;
using metaink::testing::points_of;
using metaink::testing::text_of;

constexpr std::uint32_t kWmfCreateFont = 0x02FB, kWmfTextOut = 0x0521, kWmfSetTextColor = 0x0209;
constexpr std::uint32_t kEmfExtCreateFont = 82, kEmfExtTextOutA = 83;
constexpr double kHeight = 40;

CgiValue v(double value) { return cgi_f64(value); }
CgiPoint pt(double x, double y) { return {v(x), v(y)}; }

// The index field carries the length of the name, 5 for "Arial". The struct starts zeroed and the
// copy stops one byte short of the field, so the name stays terminated. A name must fit the field,
// because its length is counted in full.
void set_font(BindingContext* ctx, const char* name) {
  CgiFont font{};
  font.index = static_cast<std::int32_t>(std::strlen(name));
  std::strncpy(font.name, name, sizeof font.name - 1);
  CSetTextFont(ctx, &font);
}

// A 1000 x 1000 picture in direct colour, text in "Arial" of height 40, whose body `draw` fills.
// `inquire` runs inside the body with the driver still open.
Metafile picture(int kind, const std::function<void(BindingContext*)>& draw) {
  // The modes are set before the body begins, and the result is read only after the picture and
  // the device are closed.
  Import im(kind);
  C_OpenDevice(im.ctx, "x");
  CSetVDCType(im.ctx, 1);
  CSetFontSelMode(im.ctx, 1);
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  set_font(im.ctx, "Arial");
  CSetCharHt(im.ctx, v(kHeight));
  draw(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return must_read(im.result());
}

Format format_of(int kind) { return kind == kEmf ? Format::kEmf : Format::kWmf; }
// For EMF this names the 8-bit text record alone, so texts() does not see text written as 16-bit
// characters.
std::uint32_t text_type(int kind) { return kind == kEmf ? kEmfExtTextOutA : kWmfTextOut; }
std::uint32_t font_type(int kind) { return kind == kEmf ? kEmfExtCreateFont : kWmfCreateFont; }

// One string per text record, in file order, so tests can check the order of writing. The result
// of text_of is dereferenced unchecked, so each record must be one it can read.
std::vector<std::string> texts(const Metafile& m, int kind) {
  std::vector<std::string> out;
  for (const MetaRecord* r : m.all(text_type(kind)))
    out.push_back(text_of(*r, format_of(kind))->bytes);
  return out;
}

// The escapement of a font record (tenths of a degree).
std::int32_t escapement(const MetaRecord& font, int kind) {
  // An EMF record puts a 4-byte object index before the font, then a 4-byte height and width, so
  // the escapement is at 12. WMF has no index and uses 16-bit fields, which puts it at 4.
  return kind == kEmf ? font.i32(4 + 8) : font.i16(4);
}
std::int32_t font_height(const MetaRecord& font, int kind) {
  return kind == kEmf ? font.i32(4) : font.i16(0);
}

// The fonts that texts asked for, without the stock font that a WMF makes for itself.
std::vector<const MetaRecord*> fonts_of(const Metafile& m, int kind) {
  // In a WMF font the face name follows five 16-bit fields and eight single bytes: 10 + 8 = 18.
  constexpr std::size_t kWmfFace = 18;
  std::vector<const MetaRecord*> fonts;
  for (const MetaRecord* r : m.all(font_type(kind))) {
    // The size is tested before the bytes are compared, so a short record is not read past its
    // end. A WMF face that merely begins with these six letters counts as stock too.
    const bool stock = kind != kEmf && r->size() > kWmfFace + 6 &&
                       std::memcmp(r->data.data() + kWmfFace, "System", 6) == 0;
    if (!stock) fonts.push_back(r);
  }
  return fonts;
}
// EXPECT lets the test run on after a wrong count, so the last record is returned when there is no
// font, to keep the reference valid. The metafile must therefore hold at least one record.
const MetaRecord& only_font(const Metafile& m, int kind) {
  const auto fonts = fonts_of(m, kind);
  EXPECT_EQ(fonts.size(), 1u);
  return fonts.empty() ? m.records.back() : *fonts.front();
}

const int kKinds[] = {kStandardWmf, kEmf};

// The first call leaves the text open with a final flag of 0, parts 1 to 98 keep it open and part
// 99 closes it. A hundred parts and the later line make 101 records.
TEST(Text, AHundredAppendedPartsAndTheLineAfterThemAreAllThere) {
  for (int kind : kKinds) {
    std::string expected;
    const Metafile m = picture(kind, [&](BindingContext* c) {
      const CgiPoint at = pt(100, 500);
      CText(c, &at, 0, "p0 ");
      expected = "p0 ";
      for (int i = 1; i < 100; ++i) {
        std::string part = std::to_string(i);
        part.insert(part.begin(), 'p');
        part.push_back(' ');
        CAppendText(c, i == 99 ? 1 : 0, part.c_str());
        expected += part;
      }
      const CgiPoint below = pt(100, 300);
      CText(c, &below, 1, "the line after");
    });
    std::string joined;
    const auto all = texts(m, kind);
    ASSERT_EQ(all.size(), 101u) << kind;
    for (std::size_t i = 0; i + 1 < all.size(); ++i) joined += all[i];
    EXPECT_EQ(joined, expected) << kind;
    EXPECT_EQ(all.back(), "the line after") << kind;
    // The attributes did not change between the parts: one font serves them all.
    EXPECT_EQ(fonts_of(m, kind).size(), 1u) << kind;
  }
}

TEST(Text, AFontIsWrittenAgainOnlyWhenAPartChangesIt) {
  for (int kind : kKinds) {
    const Metafile m = picture(kind, [](BindingContext* c) {
      const CgiPoint at = pt(100, 500);
      CText(c, &at, 0, "big ");
      // The height is halved while the text is still open, so the second part cannot use the font
      // of the first.
      CSetCharHt(c, v(kHeight / 2));
      CAppendText(c, 1, "small");
    });
    const auto fonts = fonts_of(m, kind);
    ASSERT_EQ(fonts.size(), 2u) << kind;
    // Magnitudes are compared because a font height may be stored as a negative number.
    EXPECT_GT(std::abs(font_height(*fonts[0], kind)), std::abs(font_height(*fonts[1], kind)));
  }
}

TEST(Text, EscapementFollowsTheBaseVector) {
  struct Case {
    double base_x, base_y;
    // Counter-clockwise in tenths of a degree: a base of (0, 1) is at 90 degrees and gives 900.
    // The unturned base is expected as a full turn, 3600, and not as 0.
    std::int32_t escapement;
  } cases[] = {{1, 0, 3600}, {0, 1, 900}, {-1, 0, 1800}, {0, -1, 2700}};
  for (int kind : kKinds) {
    for (const Case& k : cases) {
      const Metafile m = picture(kind, [&](BindingContext* c) {
        // The up vector comes first, then the base vector. Up is the base turned a quarter
        // counter-clockwise, so a base of (0, 1) goes with an up of (-1, 0) and the characters are
        // turned but not slanted.
        const CgiValue vectors[4] = {v(-k.base_y), v(k.base_x), v(k.base_x), v(k.base_y)};
        CSetCharOri(c, vectors);
        const CgiPoint at = pt(500, 500);
        CText(c, &at, 1, "turned");
      });
      EXPECT_EQ(escapement(only_font(m, kind), kind), k.escapement)
          << kind << " " << k.base_x << "," << k.base_y;
    }
  }
}

TEST(Text, PathLeftWritesTheLastPartFirstAndEachReversedByCharacter) {
  for (int kind : kKinds) {
    const Metafile m = picture(kind, [](BindingContext* c) {
      // Path 1 runs to the left, so "abc" and "de" read "edcba" on the page. The leftmost run
      // belongs to the last part, so "abc" has to wait until the final part has arrived.
      CSetTextPath(c, 1);
      const CgiPoint at = pt(900, 500);
      CText(c, &at, 0, "abc");
      CAppendText(c, 1, "de");
    });
    EXPECT_EQ(texts(m, kind), (std::vector<std::string>{"ed", "cba"})) << kind;
  }
}

// Players that follow the current position and players that follow the reference point draw the
// text in the same place.
TEST(Text, TheCurrentPositionStartsAtTheFirstRunsAnchor) {
  constexpr std::uint32_t kWmfMoveTo = 0x0214;
  struct Case {
    std::uint16_t horizontal, vertical;
    double base_y;
  } cases[] = {{2, 4, 0}, {3, 1, 0}, {0, 0, 1}, {0, 5, 0}};
  for (const Case& k : cases) {
    const Metafile m = picture(kStandardWmf, [&](BindingContext* c) {
      CSetTextAlign(c, k.horizontal, k.vertical, v(0), v(0));
      // base_y must be 0 or 1: 0 gives up (0, 1) and base (1, 0), while 1 gives up (-1, 0) and
      // base (0, 1), a text that runs upwards.
      const CgiValue vectors[4] = {v(-k.base_y), v(1 - k.base_y), v(1 - k.base_y), v(k.base_y)};
      CSetCharOri(c, vectors);
      const CgiPoint at = pt(500, 500);
      CText(c, &at, 1, "anchored");
    });
    const MetaRecord& move = m.only(kWmfMoveTo);
    const auto text = text_of(m.only(kWmfTextOut), Format::kWmf);
    // WMF stores the y of a point before its x, so x is read at byte 2 and y at byte 0.
    EXPECT_EQ(text->at, (metaink::testing::Pair{move.i16(2), move.i16(0)})) << k.horizontal;
  }
}

TEST(Text, VerticalPathsWriteOneCharacterAtATimeACapAdvanceApart) {
  for (int kind : kKinds) {
    for (std::uint16_t path : {std::uint16_t{2}, std::uint16_t{3}}) {
      const Metafile m = picture(kind, [&](BindingContext* c) {
        CSetTextPath(c, path);
        const CgiPoint at = pt(500, 500);
        CText(c, &at, 1, "abc");
      });
      const auto records = m.all(text_type(kind));
      ASSERT_EQ(records.size(), 3u) << kind;
      std::vector<metaink::testing::Pair> at;
      at.reserve(records.size());
      for (const MetaRecord* r : records) at.push_back(text_of(*r, format_of(kind))->at);
      // Device y grows downwards: up the path it falls from character to character.
      const int sign = path == 2 ? -1 : 1;
      EXPECT_EQ(at[0].first, at[2].first) << kind;
      EXPECT_GT(sign * (at[1].second - at[0].second), 0) << kind << " " << path;
      // Rounding moves each point by at most one unit.
      EXPECT_NEAR(at[1].second - at[0].second, at[2].second - at[1].second, 2) << kind;
    }
  }
}

// The parts of a vertical text follow one another along the path, a cap advance apart like the
// characters of one part.
TEST(Text, TheSecondPartOfAVerticalTextContinuesItsPath) {
  for (std::uint16_t path : {std::uint16_t{2}, std::uint16_t{3}}) {
    const Metafile m = picture(kStandardWmf, [&](BindingContext* c) {
      CSetTextPath(c, path);
      const CgiPoint at = pt(500, 500);
      CText(c, &at, 0, "ab");
      CAppendText(c, 1, "cd");
    });
    std::vector<metaink::testing::Pair> at;
    for (const MetaRecord* r : m.all(kWmfTextOut)) at.push_back(text_of(*r, Format::kWmf)->at);
    ASSERT_EQ(at.size(), 4u) << path;
    // Each step is held against the first, from a to b. The step at i = 2, from b to c, crosses
    // from one part to the next, so a wrong starting point for the second part shows there.
    for (std::size_t i = 1; i < at.size(); ++i) {
      EXPECT_EQ(at[i].first, at[0].first) << path << " " << i;
      // Rounding moves each point by at most one unit.
      EXPECT_NEAR(at[i].second - at[i - 1].second, at[1].second - at[0].second, 2)
          << path << " " << i;
    }
  }
}

// Across a vertical path a character lies on the same axis, through the text's position, under
// every horizontal alignment: the text-align flags and the reference point agree.
TEST(Text, AVerticalTextIsCentredOnItsPositionUnderEveryAlignment) {
  constexpr std::uint32_t kEmfSetTextAlign = 22;
  // The centre value contains the bit of the right value, so the flags are masked with all of 6
  // and compared whole: 0 is left, 2 right and 6 centre. Testing bit 2 alone would take centre for
  // right.
  constexpr std::uint32_t kCentre = 6, kRight = 2;
  for (std::uint16_t horizontal : {0, 1, 2, 3}) {
    double position = 0;
    const Metafile m = picture(kEmf, [&](BindingContext* c) {
      CSetTextPath(c, 3);
      CSetTextAlign(c, horizontal, 0, v(0), v(0));
      const CgiPoint at = pt(500, 500);
      CText(c, &at, 1, "m");
      metaink::Point p{500, 500, 0};
      // The expected position comes from the driver's own forward map, applied to p in place. It
      // is taken inside the body, where the driver is still open.
      const auto& transform = driver::open_driver()->state.transform;
      transform.slots.forward(transform.current, std::span(&p, 1));
      position = p.x;
    });
    const MetaRecord& r = m.only(kEmfExtTextOutA);
    constexpr std::size_t kDxOffset = 64;
    // Offsets in an EMF record count from its start, while r.u32 and r.i32 count from the
    // parameters after the 8-byte type and size: a table at byte 84 of the record is read at 76.
    // The text has one character, so the first advance is its whole width.
    const std::int32_t width = r.i32(r.u32(kDxOffset) - 8);
    const std::uint32_t flags = m.all(kEmfSetTextAlign).back()->u32(0) & kCentre;
    const double x = text_of(r, Format::kEmf)->at.first;
    // Turns the reference point into the middle of the character. With x at 100 and a width of 20,
    // the middle is 100 for centre, 90 for right and 110 for left.
    const double centre = flags == kCentre  ? x
                          : flags == kRight ? x - width / 2.0
                                            : x + width / 2.0;
    EXPECT_NEAR(centre, position, 1.5) << horizontal;
  }
}

TEST(Text, AShadowedTextIsWrittenTwiceShadowColourFirst) {
  const Metafile m = picture(kStandardWmf, [](BindingContext* c) {
    const CgiColour grey = rgb(128, 128, 128);
    C_SetShadowMode(c, 1, &grey, v(10), v(10));
    const CgiColour red = rgb(255, 0, 0);
    CSetTextColr(c, &red);
    const CgiPoint at = pt(100, 500);
    CText(c, &at, 1, "shadow");
  });
  EXPECT_EQ(texts(m, kStandardWmf).size(), 2u);
  const auto colours = m.all(kWmfSetTextColor);
  ASSERT_EQ(colours.size(), 2u);
  // A colour holds red in its low byte, then green and blue, with 2 in the top byte. The shadow
  // has to come first, or it would lie over the text.
  EXPECT_EQ(colours[0]->u32(0), 0x02808080u);
  EXPECT_EQ(colours[1]->u32(0), 0x020000FFu);
}

// The window origin that a player holds at each record, from the picture's SetWindowOrg and the
// offsets after it (GDI keeps the origin in 32 bits).
constexpr std::uint32_t kWmfSetWindowOrg = 0x020B, kWmfOffsetWindowOrg = 0x020F;
constexpr std::uint32_t kEmfSetWindowOrgEx = 10;

// Entry i is the origin after record i has been applied, so the list shares its indices with
// m.records. A record that does not touch the origin repeats the value before it.
std::vector<Pair> origins(const Metafile& m) {
  std::vector<Pair> at;
  // Sums are kept in 64 bits so that repeated offsets cannot overflow a signed 32-bit value. The
  // casts below cut them back, so an origin that wraps round to its old value counts as restored.
  std::int64_t x = 0, y = 0;
  for (const MetaRecord& r : m.records) {
    if (m.format == Format::kEmf && r.type == kEmfSetWindowOrgEx) {
      x = r.i32(0);
      y = r.i32(4);
    } else if (m.format == Format::kWmf && r.type == kWmfSetWindowOrg) {
      // WMF holds y first and then x, in 16 bits each; the EMF record above holds x first, in 32
      // bits.
      x = r.i16(2);
      y = r.i16(0);
    } else if (m.format == Format::kWmf && r.type == kWmfOffsetWindowOrg) {
      x += r.i16(2);
      y += r.i16(0);
    }
    at.emplace_back(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  }
  return at;
}

TEST(Text, TheLargestOffsetsAndSpacingLeaveTheShapesAfterTheTextInPlace) {
  // 1e12 is far beyond the 32-bit range, which ends near 2.1e9, and the largest double becomes
  // infinite once it is doubled, so neither can be converted to a coordinate as it stands.
  constexpr double kHuge = 1e12, kLargest = std::numeric_limits<double>::max();
  const std::function<void(BindingContext*)> settings[] = {
      [](BindingContext* c) { C_SetTextOffset(c, v(kHuge), v(0)); },
      [](BindingContext* c) { C_SetTextOffset(c, v(-kHuge), v(kHuge)); },
      [](BindingContext* c) { C_SetTextOffset(c, v(kLargest), v(-kLargest)); },
      [](BindingContext* c) {
        const CgiColour grey = rgb(128, 128, 128);
        C_SetShadowMode(c, 1, &grey, v(kHuge), v(-kHuge));
      },
      [](BindingContext* c) { CSetCharSpace(c, v(kHuge)); },
      [](BindingContext* c) { CSetCharSpace(c, v(-kLargest)); },
  };
  constexpr std::uint32_t kWmfPolygon = 0x0324, kEmfPolygon16 = 86;
  for (int kind : kKinds) {
    for (std::size_t i = 0; i < std::size(settings); ++i) {
      const Metafile m = picture(kind, [&](BindingContext* c) {
        settings[i](c);
        const CgiPoint at = pt(100, 500);
        CText(c, &at, 1, "far");
        const CgiPoint square[4] = {pt(600, 600), pt(800, 600), pt(800, 800), pt(600, 800)};
        CPolygon(c, 4, square);
      });
      const std::vector<Pair> origin = origins(m);
      const std::uint32_t polygon = kind == kEmf ? kEmfPolygon16 : kWmfPolygon;
      const MetaRecord& square = m.only(polygon);
      const auto index = static_cast<std::size_t>(&square - m.records.data());
      // The origin that the picture set is the one in force when the square is drawn.
      const std::uint32_t set_origin = kind == kEmf ? kEmfSetWindowOrgEx : kWmfSetWindowOrg;
      const auto first = std::find_if(m.records.begin(), m.records.end(),
                                      [&](const MetaRecord& r) { return r.type == set_origin; });
      // This also covers a missing origin record: find_if then returns end(), whose distance is
      // not below index, and the test stops before origin is read out of range.
      ASSERT_LT(first - m.records.begin(), static_cast<std::ptrdiff_t>(index));
      EXPECT_EQ(origin[index], origin[static_cast<std::size_t>(first - m.records.begin())])
          << kind << " " << i;
      EXPECT_EQ(points_of(square, format_of(kind)).size(), 5u);  // closed once
    }
  }
}

// Continuous vertical alignment stands the text's extent on the position, as bottom alignment
// does: the text is written top-aligned one text height above the position, and the extent that
// the inquiry gives runs from the position up by that height.
TEST(Text, ContinuousVerticalAlignmentStandsTheTextOnItsPosition) {
  constexpr std::uint32_t kEmfSetTextAlign = 22, kBaselineOrBottom = 24;
  constexpr std::uint16_t kLeft = 1, kBottom = 5, kContinuous = 6;
  double scale = 0;
  CgiPoint box[5] = {};
  const Metafile m = picture(kEmf, [&](BindingContext* c) {
    // Device units per VDC unit in y. The box from the inquiry is in VDC units and the platform
    // measures in device units, so the comparison below needs this factor.
    scale = driver::open_driver()->state.mapping_scale_y;
    const CgiPoint at = pt(100, 500);
    CSetTextAlign(c, kLeft, kBottom, v(0), v(0));
    CText(c, &at, 1, "bottom");
    CSetTextAlign(c, kLeft, kContinuous, v(0), v(0));
    CText(c, &at, 1, "continuous");
    const CgiPoint corners[2] = {pt(0, 0), pt(1000, 1000)};
    const CgiValue vectors[4] = {v(0), v(1), v(1), v(0)};
    const std::uint16_t alignment[2] = {kLeft, kContinuous};
    CgiFont font{};
    font.index = 5;
    std::strcpy(font.name, "Arial");
    // The arguments repeat the height, font, alignment and position of the second text, so the box
    // describes the text just written.
    CInqTextExtent(c, corners, v(0), v(0), v(kHeight), vectors, 0, alignment, &font, 0, &at,
                   "continuous", box);
  });
  const auto aligns = m.all(kEmfSetTextAlign);
  ASSERT_EQ(aligns.size(), 2u);
  EXPECT_EQ(aligns[1]->u32(0) & kBaselineOrBottom, 0u);  // top
  const auto written = m.all(kEmfExtTextOutA);
  ASSERT_EQ(written.size(), 2u);
  // Measured at the height stored in the font record, so rounding of the height does not enter the
  // comparison. only_font also checks that the change of alignment caused no second font.
  const platform::FontMetrics face =
      platform::font_metrics({u"Arial", font_height(only_font(m, kEmf), kEmf)});
  const double bottom_y = text_of(*written[0], Format::kEmf)->at.second;
  const double top_y = text_of(*written[1], Format::kEmf)->at.second;
  EXPECT_NEAR(std::fabs(bottom_y - top_y), face.ascent + face.descent, 1.0);
  EXPECT_NEAR(box[1].y.f64, 500, 1e-9);
  EXPECT_NEAR((box[4].y.f64 - box[1].y.f64) * scale, face.ascent + face.descent, 1.0);
}

TEST(Text, ATinyHeightStillAsksForAFontOfSomeSize) {
  const Metafile m = picture(kEmf, [](BindingContext* c) {
    // So small a height would round to 0, and a font height of 0 makes GDI choose a default size.
    // The smallest request for an em size is -1.
    CSetCharHt(c, v(0.0001));
    const CgiPoint at = pt(100, 500);
    CText(c, &at, 1, "tiny");
  });
  EXPECT_LE(font_height(only_font(m, kEmf), kEmf), -1);
}

TEST(Text, EmfTextCarriesOneAdvancePerCharacterThatAddUpToItsWidth) {
  const Metafile m = picture(kEmf, [](BindingContext* c) {
    const CgiPoint at = pt(100, 500);
    CText(c, &at, 1, "Width");
  });
  const MetaRecord& r = m.only(kEmfExtTextOutA);
  constexpr std::size_t kDxOffset = 64;  // of the record's parameters
  const std::uint32_t dx = r.u32(kDxOffset) - 8;
  const std::u16string units = u"Width";
  const platform::FontMetrics face =
      platform::font_metrics({u"Arial", font_height(only_font(m, kEmf), kEmf)});
  // The platform is asked for the same face and stored height as the record, so the advances must
  // agree exactly. They are 4-byte integers, hence dx + 4 * i below.
  const auto advances =
      platform::font_advances({u"Arial", font_height(only_font(m, kEmf), kEmf)}, units);
  ASSERT_FALSE(face.face.empty());
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(r.i32(dx + 4 * i), advances[i]) << i;
}

TEST(Text, SixteenBitCharactersAbove255StayWholeInEmfAndBecomeQuestionMarksInWmf) {
  constexpr std::uint32_t kWide = 0x20000000, kEmfExtTextOutW = 84;
  const std::u16string sent = u"A\u0416\u20AC";  // A, Zhe, the euro sign
  for (int kind : {kPlaceableWmf, kEmf}) {
    const Metafile m = picture(kind, [&](BindingContext* c) {
      C_SetCharacterSet(c, kWide | 1, 1);
      const CgiPoint at = pt(100, 500);
      // C_Text takes its length in bytes, not characters: three 16-bit characters are 6.
      C_Text(c, &at, 1, sent.data(), static_cast<int32_t>(2 * sent.size()));
    });
    if (kind == kEmf) {
      const auto text = text_of(m.only(kEmfExtTextOutW), Format::kEmf);
      ASSERT_TRUE(text);
      EXPECT_EQ(text->wide, sent);
      EXPECT_EQ(m.count(kEmfExtTextOutA), 0u);
    } else {
      EXPECT_EQ(texts(m, kind), (std::vector<std::string>{"A??"}));
    }
  }
  // Characters that fit in 8 bits keep the 8-bit record.
  const Metafile m = picture(kEmf, [&](BindingContext* c) {
    C_SetCharacterSet(c, kWide | 1, 1);
    const CgiPoint at = pt(100, 500);
    C_Text(c, &at, 1, u"Ab", 4);
  });
  EXPECT_EQ(texts(m, kEmf), (std::vector<std::string>{"Ab"}));
}

// The inquiries measure with the face that the name chooses, as the platform measures it.
TEST(Text, FontMetricsAndTextExtentAreThoseOfTheChosenFace) {
  // These are the calls of picture() in the same order, but the metafile is not read: what counts
  // is what the inquiries return while the body is open.
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  CSetVDCType(im.ctx, 1);
  CSetFontSelMode(im.ctx, 1);
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  set_font(im.ctx, "Arial");
  CSetCharHt(im.ctx, v(kHeight));
  const double scale = driver::open_driver()->state.mapping_scale_y;
  // The font height that the driver is expected to choose. At a scale of 1 it is 40 / 0.727 =
  // 55.02, rounded to 55 and negated, because a negative height asks for an em size.
  const std::int32_t em = -static_cast<std::int32_t>(std::lround(kHeight * scale / 0.727));
  const platform::FontMetrics face = platform::font_metrics({u"Arial", em});

  CgiValue metrics[11] = {};
  EXPECT_EQ(CInqFontMetrics(im.ctx, metrics), 0);
  EXPECT_NEAR(metrics[0].f64 * scale, face.ascent, 0.01);
  // The descent comes back as a negative distance from the baseline, so its sign is turned before
  // the comparison.
  EXPECT_NEAR(-metrics[6].f64 * scale, face.descent, 0.01);
  EXPECT_NEAR(metrics[9].f64 * scale, face.height, 0.01);
  EXPECT_NEAR(metrics[10].f64 * scale, face.average_width, 0.01);

  const std::u16string word = u"Extent";
  double width = 0;
  for (std::int32_t a : platform::font_advances({u"Arial", em}, word)) width += a;
  const CgiPoint corners[2] = {pt(0, 0), pt(1000, 1000)};
  const CgiValue vectors[4] = {v(0), v(1), v(1), v(0)};
  const std::uint16_t alignment[2] = {0, 0};
  CgiFont font{};
  font.index = 5;
  std::strcpy(font.name, "Arial");
  const CgiPoint at = pt(200, 300);
  CgiPoint box[5] = {};
  CInqTextExtent(im.ctx, corners, v(0), v(0), v(kHeight), vectors, 0, alignment, &font, 0, &at,
                 "Extent", box);
  EXPECT_NEAR(box[1].x.f64, 200, 1e-9);                            // left end at the position
  EXPECT_NEAR((box[2].x.f64 - box[1].x.f64) * scale, width, 0.5);  // as wide as its advances
  EXPECT_NEAR(box[0].x.f64, box[2].x.f64, 1e-9);  // the next text starts at its end
  EXPECT_NEAR((box[3].y.f64 - box[2].y.f64) * scale, face.ascent + face.descent, 0.5);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

TEST(Text, ARestrictedTextWiderThanItsBoxIsPressedIntoIt) {
  const Metafile m = picture(kStandardWmf, [](BindingContext* c) {
    const CgiPoint at = pt(100, 500);
    CRestrText(c, v(50), v(40), &at, 1, "a long line in a short box");
  });
  const MetaRecord& font = only_font(m, kStandardWmf);
  EXPECT_GT(font.i16(2), 0);  // a width, narrower than the face's own
  // Measured at the record's own height, so both widths belong to the same size of the face.
  const platform::FontMetrics face = platform::font_metrics({u"Arial", font.i16(0)});
  EXPECT_LT(font.i16(2), face.average_width);
}

// A restricted text is written as wide as its box whenever it is fitted to it: when it is wider
// than a positive box, and always for a negative one, whose fit leaves out the character spacing.
TEST(Text, AFittedRestrictedTextIsWrittenAsWideAsItsBox) {
  // In the third case a box of +900 would hold the short text unfitted; the negative sign makes
  // the fit stretch it to 900.
  const struct {
    double box;
    const char* text;
  } cases[] = {
      {300, "a long line in a short box"}, {-300, "a long line in a short box"}, {-900, "short"}};
  for (const auto& c : cases) {
    double scale = 0;
    const Metafile m = picture(kEmf, [&](BindingContext* ctx) {
      scale = driver::open_driver()->state.mapping_scale_x;
      CSetCharSpace(ctx, v(0.5));
      const CgiPoint at = pt(50, 500);
      CRestrText(ctx, v(c.box), v(40), &at, 1, c.text);
    });
    const MetaRecord& r = m.only(kEmfExtTextOutA);
    constexpr std::size_t kCountOffset = 36, kDxOffset = 64;  // of the record's parameters
    const std::uint32_t count = r.u32(kCountOffset);
    const std::uint32_t dx = r.u32(kDxOffset) - 8;
    double width = 0;
    for (std::uint32_t i = 0; i < count; ++i) width += r.i32(dx + 4 * i);
    // Each advance is rounded on its own.
    EXPECT_NEAR(width, std::fabs(c.box) * scale, count) << c.box;
  }
}

TEST(TextAttributes, OutOfRangeValuesAreIgnoredOrReplaced) {
  // The checks run inside the body because the attributes belong to the driver that is open there.
  // The reference shows the live state after each call.
  picture(kEmf, [](BindingContext* c) {
    const driver::TextAttributes& a = driver::open_driver()->state.text_attributes;
    CSetCharHt(c, v(-2.0));
    EXPECT_EQ(a.height, 1.0);
    // The base vector here is (0, 0), which has no direction, so the vectors of turned have to
    // stay in force.
    const CgiValue zero_base[4] = {v(0), v(1), v(0), v(0)};
    const CgiValue turned[4] = {v(-1), v(0), v(0), v(1)};
    CSetCharOri(c, turned);
    CSetCharOri(c, zero_base);
    EXPECT_EQ(a.base.y, 1.0);
    CSetTextPath(c, 4);
    EXPECT_EQ(a.path, 0);
    CSetTextAlign(c, 5, 0, v(0), v(0));
    // The horizontal value 2 is accepted in other tests, but beside a vertical of 7 it does not
    // take effect: one bad value voids the other.
    CSetTextAlign(c, 2, 7, v(0), v(0));
    EXPECT_EQ(a.horizontal, 0);
    CSetCharExpanFactor(c, v(0));
    EXPECT_EQ(a.expansion, 1.0);
    // A CHARACTER SET index beyond the code table's eight entries changes nothing.
    C_SetCharacterSet(c, 0x40000100, 9);
    C_SetCharacterSet(c, 0x40000100, 1);
    for (std::uint32_t code : driver::open_driver()->state.character_set_codes)
      EXPECT_TRUE(code == 0 || code == 0x40000100u);
    EXPECT_EQ(a.character_set_code, 0x40000100u);
  });
}

}  // namespace
}  // namespace metaink::test
