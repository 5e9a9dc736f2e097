// Fill, edge, pattern, colour table and gradient attributes through the layer.
#include <gtest/gtest.h>

#include "emulation/attributes/attribute_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Makes hatch `h` one that the driver does not draw: the layer then hatches it itself.
void hatch_unsupported(AttributeLayer& l, std::int32_t h) {
  // Both steps change the layer's core: hatch h gets a definition entry and its capability flag is
  // cleared. It sends nothing to the driver, so it has to run before the call whose outcome
  // depends on it.
  l.emu().core.hatch_defs.push_back({h, 1});
  l.emu().core.capability_flags[h] = 0;
}

// The words come back in the order they were recorded, and an empty result means that no interior
// style went out. Comparing the whole vector therefore checks number, order and value at once.
std::vector<std::uint16_t> styles_sent(const AttributeLayer& l) {
  std::vector<std::uint16_t> out;
  for (const auto& e : l.of(el::kInteriorStyle)) out.push_back(e.reader().word());
  return out;
}

// The style the layer keeps and the style the driver gets can differ. An emulated hatch keeps 3
// but sends 0, so the driver stays hollow while the layer does the hatching. A gradient that
// neither capability supports is the case where the kept style changes too: 7 becomes 1.
TEST(FillAttributes, InteriorStyleReachesTheDriverAsItWillDrawIt) {
  using Styles = std::vector<std::uint16_t>;
  const struct {
    const char* name;
    std::uint16_t style;
    bool hatch_emulated;
    // False sets that capability to zero. With 59 present, style 7 goes out as it is; with 58
    // alone it is kept and nothing is sent; with neither, solid replaces it.
    bool has58, has59;
    Styles sent;
    std::uint16_t kept;
  } cases[] = {
      {"solid", 1, false, true, true, {1}, 1},
      {"native hatch", 3, false, true, true, {3}, 3},
      {"emulated hatch", 3, true, true, true, {0}, 3},
      {"gradient on a driver that has it", 7, false, true, true, {7}, 7},
      // Without style 7 the driver's style 6 takes the gradient: nothing goes out yet.
      {"gradient through style 6", 7, false, true, false, {}, 7},
      {"gradient without either", 7, false, false, false, {1}, 1},
  };
  for (const auto& c : cases) {
    // A new layer for every row keeps the capabilities and hatch entries of one case out of the
    // next.
    AttributeLayer l([&](RecordingDriver& d) {
      if (!c.has58) d.capabilities[58] = 0;
      if (!c.has59) d.capabilities[59] = 0;
    });
    if (c.hatch_emulated) hatch_unsupported(l, 1);
    // The style call looks at the current hatch index, so index 1, the one marked as emulated, is
    // selected first.
    CSetFillHatchInd(l.ctx, 1);
    // Setting the hatch index may itself send elements. They are dropped here so that the style
    // call alone is measured.
    l.forget();
    CSetFillIntStyle(l.ctx, c.style);
    EXPECT_EQ(styles_sent(l), c.sent) << c.name;
    EXPECT_EQ(l.attributes().fill.entries[0].interior_style, c.kept) << c.name;
  }
}

// The range check applies to the kept value and not to the record: for -38, entry 0 holds 1 while
// the driver reads -38.
TEST(FillAttributes, HatchIndexOutOfRangeIsKeptAsOneButANativeHatchGoesAsGiven) {
  for (const std::int32_t given : {0, 7, -38}) {
    AttributeLayer l;
    CSetFillHatchInd(l.ctx, given);
    EXPECT_EQ(l.attributes().fill.entries[0].hatch_index, 1) << given;
    EXPECT_EQ(l.only(el::kHatchIndex).index(), given);
  }
}

// The layer has to keep the driver's style in step with the hatch index. With style 3 selected, an
// emulated index must turn the driver hollow (0) and a native one must turn it back to hatched
// (3).
TEST(FillAttributes, HatchIndexSwitchesTheDriversStyleBetweenHatchedAndHollow) {
  AttributeLayer l;
  hatch_unsupported(l, 2);
  CSetFillIntStyle(l.ctx, 1);
  l.forget();
  CSetFillHatchInd(l.ctx, 2);  // emulated, under a solid style: the driver stays solid
  EXPECT_TRUE(l.driver->elements.empty());

  // Index 2 is still selected, so this already selects an emulated hatch. What it sends is
  // forgotten, which leaves the next call to be judged alone.
  CSetFillIntStyle(l.ctx, 3);
  l.forget();
  // The index is the same as before, yet style 0 is sent again: the call does not skip a value
  // that has not changed. The index itself is withheld, as the driver has no such hatch.
  CSetFillHatchInd(l.ctx, 2);
  EXPECT_TRUE(l.of(el::kHatchIndex).empty());
  EXPECT_EQ(styles_sent(l), std::vector<std::uint16_t>{0});

  l.forget();
  // Index 4 was never marked as unsupported. The driver was left at style 0, so the index alone
  // would not be enough and style 3 has to follow it.
  CSetFillHatchInd(l.ctx, 4);  // native again: the driver hatches
  EXPECT_EQ(l.only(el::kHatchIndex).index(), 4);
  EXPECT_EQ(styles_sent(l), std::vector<std::uint16_t>{3});
}

// Unlike a hatch index, 0 is a valid pattern index and stays 0. A negative one such as -5 is kept
// as 1, while the driver still receives -5.
TEST(FillAttributes, PatternIndexOutsideTheRangeIsKeptAsOne) {
  AttributeLayer l;
  CSetFillPatInd(l.ctx, 0);
  EXPECT_EQ(l.attributes().fill.entries[0].pattern_index, 0);
  CSetFillPatInd(l.ctx, -5);
  EXPECT_EQ(l.attributes().fill.entries[0].pattern_index, 1);
  // Both calls left a record, since nothing was forgotten between them; the last belongs to -5.
  EXPECT_EQ(l.of(el::kPatternIndex).back().reader().index(), -5);
}

// Any difference between the two sides is intended: 5 is kept as 1, but the driver reads the word
// 5.
TEST(EdgeAttributes, VisibilityIsKeptAsAFlagAndHeldBackDuringCapture) {
  AttributeLayer l;
  CSetEdgeVis(l.ctx, 5);
  EXPECT_EQ(l.attributes().edge.visibility, 1);
  EXPECT_EQ(l.only(el::kEdgeVisibility).word(), 5);
  l.forget();
  // The flag is set by hand around a single call. The state must follow even then, or the edge
  // would have the wrong visibility once the capture is over; only the sending is suppressed.
  l.emu().core.path_capture = true;
  CSetEdgeVis(l.ctx, 0);
  l.emu().core.path_capture = false;
  EXPECT_EQ(l.attributes().edge.visibility, 0);
  EXPECT_TRUE(l.of(el::kEdgeVisibility).empty());
}

// The scale of 2 doubles the pattern vectors, so a height of 10 becomes 20 and a width of 5
// becomes 10, both in the kept state and in the record. The reference point (3, 4) goes out as
// given.
TEST(FillAttributes, PatternSizeIsTransformedAndTheReferencePointIsNot) {
  AttributeLayer l;
  l.scale(2, 2);
  // The height vector comes first and the width vector second, and the record keeps that order.
  const CgiPoint vectors[2] = {{cgi_i16(0), cgi_i16(10)}, {cgi_i16(5), cgi_i16(0)}};
  CSetPatSize(l.ctx, vectors);
  const CgiPoint reference = {cgi_i16(3), cgi_i16(4)};
  CSetFillRefPt(l.ctx, &reference);

  // One reader is held for both points because each read moves it forward.
  auto r = l.only(el::kPatternSize);
  const auto height = r.point();
  const auto width = r.point();
  EXPECT_DOUBLE_EQ(height.y, 20.0);
  EXPECT_DOUBLE_EQ(width.x, 10.0);
  EXPECT_DOUBLE_EQ(l.attributes().fill.pattern_size[0].y, 20.0);
  EXPECT_DOUBLE_EQ(l.attributes().fill.pattern_size[1].x, 10.0);
  EXPECT_EQ(l.attributes().fill.pattern_size[1].flag, 1);  // as the client's point had it
  const auto p = l.only(el::kFillReferencePoint).point();
  EXPECT_DOUBLE_EQ(p.x, 3.0);
  EXPECT_DOUBLE_EQ(p.y, 4.0);
}

TEST(FillAttributes, PatternTableCellsArePassedOnAndAnEmptyTableIsAnError) {
  AttributeLayer l;
  const std::uint8_t cells[6] = {1, 2, 3, 4, 5, 6};
  // A table of 3 x 2 cells at 8 bits takes 6 bytes. The rows follow one another without padding,
  // and the record carries them the same way.
  CSetPatTable(l.ctx, 4, 3, 2, 8, cells);
  auto r = l.only(el::kPatternTable);
  EXPECT_EQ(r.index(), 4);
  EXPECT_EQ(r.integer(), 3);
  EXPECT_EQ(r.integer(), 2);
  EXPECT_EQ(r.integer(), 8);
  const auto sent = r.raw(6);
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), cells));
  // Checking for zero here ties the 300 below to the second call.
  EXPECT_EQ(l.ctx->first_error, 0);

  l.forget();
  // A zero dimension stops the call before anything is sent, even though the cell pointer is
  // valid.
  CSetPatTable(l.ctx, 4, 0, 2, 8, cells);
  EXPECT_TRUE(l.of(el::kPatternTable).empty());
  EXPECT_EQ(l.ctx->first_error, 300);
}

TEST(FillAttributes, ColourTableKeepsItsStartIndexAndColours) {
  AttributeLayer l;
  const CgiDirectColour colours[3] = {{255, 0, 0}, {0, 128, 0}, {1, 2, 3}};
  CSetColrTable(l.ctx, 5, 3, colours);
  auto r = l.only(el::kColourTable);
  // The start index is written once, and the colours follow in sequence for indices 5, 6 and 7.
  EXPECT_EQ(r.u32(), 5u);
  for (const auto& c : colours) {
    const auto rgb = r.direct_colour();
    EXPECT_EQ(rgb.r, c.red);
    EXPECT_EQ(rgb.g, c.green);
    EXPECT_EQ(rgb.b, c.blue);
  }
}

TEST(FillAttributes, GradientDescriptionKeepsItsStopsAndAnEmptyOneClearsThem) {
  AttributeLayer l;
  const CgiValue stops[2] = {cgi_f64(0.25), cgi_f64(0.75)};
  // Two stops divide the gradient into three parts, so there is one colour more than there are
  // stops.
  const CgiColour colours[3] = {value_rgb(255, 0, 0), value_rgb(0, 255, 0), value_rgb(0, 0, 255)};
  // The outer arguments change places on the way: the last one, 4, is kept as `first` and leads
  // the record, and the leading 9 is kept as `second`.
  C_SetGradientDescription(l.ctx, 9, 2, stops, colours, 4);
  // This is a reference into the live state, so the checks after the second call see what that
  // call did.
  const auto& g = l.attributes().gradient;
  EXPECT_EQ(g.count, 2u);
  EXPECT_EQ(g.first, 4u);
  EXPECT_EQ(g.second, 9u);
  ASSERT_EQ(g.positions.size(), 2u);
  EXPECT_DOUBLE_EQ(g.positions[1], 0.75);
  ASSERT_EQ(g.colours.size(), 3u);
  // The direct components sit at bytes 24, 25 and 26 as red, green and blue, so the third colour,
  // blue, has its 255 at byte 26.
  EXPECT_EQ(g.colours[2].bytes[26], 255);

  auto r = l.only(el::kGradientDescription);
  EXPECT_EQ(r.integer(), 4);
  EXPECT_EQ(r.integer(), 9);
  EXPECT_EQ(r.integer(), 2);
  EXPECT_DOUBLE_EQ(r.real(), 0.25);
  EXPECT_DOUBLE_EQ(r.real(), 0.75);
  EXPECT_EQ(colour_bytes(r), (std::array<std::uint8_t, 3>{255, 0, 0}));

  l.forget();
  // A count of zero is reported as error 300, but it still clears the earlier stops and colours.
  // The valid arrays passed with it are not used.
  C_SetGradientDescription(l.ctx, 9, 0, stops, colours, 4);
  EXPECT_EQ(g.count, 0u);
  EXPECT_TRUE(g.positions.empty());
  EXPECT_TRUE(g.colours.empty());
  EXPECT_TRUE(l.of(el::kGradientDescription).empty());
  EXPECT_EQ(l.ctx->first_error, 300);
}

TEST(FillAttributes, GradientValuesAreKeptAndSent) {
  AttributeLayer l;
  C_SetGradientStyle(l.ctx, 2, cgi_f64(1.5));
  // An angle beyond a full turn is not reduced: 450 is both kept and sent as 450.
  C_SetGradientAngle(l.ctx, 450);
  C_SetGradientEdge(l.ctx, 12);
  C_SetGradientOffset(l.ctx, 30, 70, 1);
  const auto& g = l.attributes().gradient;
  EXPECT_EQ(g.style, 2);
  EXPECT_DOUBLE_EQ(g.aspect, 1.5);
  EXPECT_EQ(g.angle, 450);
  EXPECT_EQ(g.edge, 12);
  EXPECT_EQ(g.x_offset, 30);
  EXPECT_EQ(g.y_offset, 70);
  EXPECT_EQ(g.offset_kind, 1u);
  auto style = l.only(el::kGradientStyle);
  EXPECT_EQ(style.word(), 2);
  EXPECT_DOUBLE_EQ(style.real(), 1.5);
  EXPECT_EQ(l.only(el::kGradientAngle).integer(), 450);
  // Both offsets and their kind share one record, read in the order x, y, kind.
  auto offset = l.only(el::kGradientOffset);
  EXPECT_EQ(offset.integer(), 30);
  EXPECT_EQ(offset.integer(), 70);
  EXPECT_EQ(offset.word(), 1);
}

// Just one side holds the style. If capability 56 is present the driver gets it and the layer's
// copy stays at its defaults; if it is zero nothing is sent and the layer keeps the values for its
// own drawing.
TEST(FillAttributes, GeometricPatternDrawStyleIsKeptWhileTheLayerDrawsThosePatterns) {
  for (const bool native : {true, false}) {
    AttributeLayer l([&](RecordingDriver& d) {
      if (!native) d.capabilities[56] = 0;
    });
    CgiPatternDrawStyle s{};
    s.first = 3;
    s.kind = 2;
    s.scale = cgi_f64(0.5);
    s.x = cgi_i16(7);
    C_SetGeoPatDrawStyle(l.ctx, &s);
    EXPECT_EQ(l.of(el::kGeometricPatternDrawStyle).size(), native ? 1u : 0u);
    EXPECT_EQ(l.attributes().geo_pattern.first, native ? 0 : 3);
    EXPECT_DOUBLE_EQ(l.attributes().geo_pattern.x, native ? 0.0 : 7.0);
  }
}

}  // namespace
}  // namespace metaink::test
