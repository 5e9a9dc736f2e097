// Attribute save and restore in the layer: values come back into its state and go to the driver
// again as they were saved.
#include <gtest/gtest.h>

#include "emulation/attributes/attribute_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;
using emulation::emu_pop_attr;
using emulation::emu_push_attr;

constexpr std::int32_t kPop = 1;
// With this value the saved entry is applied but stays on the stack.
constexpr std::int32_t kPeek = 0;

// Several codes can map to one slot, so the size may include entries saved under another code.
std::size_t depth(const AttributeLayer& l, std::int32_t code) {
  return l.attributes().stacks[emulation::emu_attr_stack_slot(code)].size();
}

TEST(AttributeStacks, RestoreBringsTheSavedValueBackAndSendsIt) {
  AttributeLayer l;
  CSetLineType(l.ctx, 2);
  // The push copies the current value, 2. The later change to 4 does not touch that copy.
  EXPECT_EQ(emu_push_attr(l.emu(), el::kLineType), 0);
  CSetLineType(l.ctx, 4);
  l.forget();
  // The third argument counts back from the newest entry, so 0 takes the one saved last. The
  // restored value goes to the state and to the driver.
  EXPECT_EQ(emu_pop_attr(l.emu(), el::kLineType, 0, kPop), 0);
  EXPECT_EQ(l.attributes().line.entries[0].type, 2u);
  EXPECT_EQ(l.only(el::kLineType).index(), 2);
  EXPECT_EQ(depth(l, el::kLineType), 0u);

  // An empty stack restores nothing.
  l.forget();
  // An empty stack is not an error: the result is still 0, and neither the state nor the driver is
  // changed.
  EXPECT_EQ(emu_pop_attr(l.emu(), el::kLineType, 0, kPop), 0);
  EXPECT_TRUE(l.driver->elements.empty());
}

TEST(AttributeStacks, EveryKindOfSavedValueComesBack) {
  AttributeLayer l;
  const CgiColour red = value_rgb(255, 0, 0), blue = value_rgb(0, 0, 255);
  const CgiPoint vectors[2] = {{cgi_i16(0), cgi_i16(8)}, {cgi_i16(8), cgi_i16(0)}};
  // One number drives the whole set. For 3 the interior style is 1, visibility is on and the cap
  // kind is 3; for 6 they are 0, off and 2. A missed restore of these shows up as the value for 6.
  const auto set = [&](const CgiColour& colour, std::int16_t v) {
    CSetLineColr(l.ctx, &colour);
    CSetEdgeColr(l.ctx, &colour);
    CSetLineWidth(l.ctx, cgi_i16(v));
    CSetEdgeWidth(l.ctx, cgi_i16(v));
    CSetMarkerSize(l.ctx, cgi_i16(v));
    CSetFillIntStyle(l.ctx, static_cast<std::uint16_t>(v % 2));
    CSetFillPatInd(l.ctx, v);
    CSetEdgeVis(l.ctx, static_cast<std::uint16_t>(v % 2));
    C_SetLineJoinType(l.ctx, static_cast<std::uint16_t>(v % 3));
    C_SetLineCapType(l.ctx, static_cast<std::uint16_t>(v % 4));
    const CgiPoint p = {cgi_i16(v), cgi_i16(v)};
    CSetFillRefPt(l.ctx, &p);
    C_SetCurPosition(l.ctx, &p);
  };
  set(red, 3);
  CSetPatSize(l.ctx, vectors);
  const std::int32_t codes[] = {el::kLineColour,   el::kEdgeColour,         el::kLineWidth,
                                el::kEdgeWidth,    el::kMarkerSize,         el::kInteriorStyle,
                                el::kPatternIndex, el::kEdgeVisibility,     el::kLineJoinType,
                                el::kLineCapType,  el::kFillReferencePoint, el::kCurrentPosition,
                                el::kPatternSize};
  // A full copy, taken before anything is pushed. A reference would follow the later changes and
  // have nothing to compare with.
  const emulation::AttributeState before = l.attributes();
  for (const std::int32_t code : codes) emu_push_attr(l.emu(), code);
  set(blue, 6);
  // Entries are taken off in the reverse of the order they were saved. That order matters where
  // codes share a stack, as the line width does with the clip rectangle: the newest entry has to
  // belong to the code being restored.
  for (auto it = std::rbegin(codes); it != std::rend(codes); ++it)
    emu_pop_attr(l.emu(), *it, 0, kPop);

  const auto& a = l.attributes();
  EXPECT_EQ(a.line.entries[0].colour.bytes, before.line.entries[0].colour.bytes);
  EXPECT_EQ(a.edge.entries[0].colour.bytes, before.edge.entries[0].colour.bytes);
  EXPECT_DOUBLE_EQ(a.line.entries[0].width, 3.0);
  EXPECT_DOUBLE_EQ(a.edge.entries[0].width, 3.0);
  EXPECT_DOUBLE_EQ(a.marker.entries[0].width, 3.0);
  EXPECT_EQ(a.fill.entries[0].interior_style, 1);
  EXPECT_EQ(a.fill.entries[0].pattern_index, 3);
  EXPECT_EQ(a.edge.visibility, 1);
  EXPECT_EQ(a.line.join, 0);
  // One cap type covers both ends of the line, so both must return to 3.
  EXPECT_EQ(a.line.caps[0].kind, 3);
  EXPECT_EQ(a.line.caps[1].kind, 3);
  EXPECT_DOUBLE_EQ(a.fill.reference.x, 3.0);
  EXPECT_DOUBLE_EQ(a.extension.current.y, 3.0);
  EXPECT_DOUBLE_EQ(a.fill.pattern_size[0].y, 8.0);

  // What the driver got last of each is the saved value.
  EXPECT_EQ(colour_bytes(l.of(el::kLineColour).back().reader()),
            (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_DOUBLE_EQ(l.of(el::kEdgeWidth).back().reader().vdc(), 3.0);
  EXPECT_EQ(l.of(el::kInteriorStyle).back().reader().word(), 1);
  EXPECT_EQ(l.of(el::kLineCapType).back().reader().word(), 3);
  EXPECT_DOUBLE_EQ(l.of(el::kCurrentPosition).back().reader().point().x, 3.0);
}

// Saving and restoring the group are not symmetrical. The push must name the five codes one by
// one, while a single pop of the group code restores them and takes an entry from each of their
// stacks.
TEST(AttributeStacks, TheFiveColoursComeBackTogether) {
  AttributeLayer l;
  const CgiColour red = value_rgb(255, 0, 0), blue = value_rgb(0, 0, 255);
  const auto paint = [&](const CgiColour& c) {
    CSetLineColr(l.ctx, &c);
    CSetMarkerColr(l.ctx, &c);
    CSetTextColr(l.ctx, &c);
    CSetFillColr(l.ctx, &c);
    CSetEdgeColr(l.ctx, &c);
  };
  paint(red);
  // The colour group itself is expanded by its caller: pushed alone it saves nothing.
  emu_push_attr(l.emu(), emulation::kAllColours);
  EXPECT_EQ(depth(l, el::kLineColour), 0u);
  for (const auto code :
       {el::kLineColour, el::kMarkerColour, el::kTextColour, el::kFillColour, el::kEdgeColour})
    emu_push_attr(l.emu(), code);
  paint(blue);
  // Dropping the records of both paint calls leaves just those that the group restore sends.
  l.forget();
  emu_pop_attr(l.emu(), emulation::kAllColours, 0, kPop);
  for (const auto code :
       {el::kLineColour, el::kMarkerColour, el::kTextColour, el::kFillColour, el::kEdgeColour}) {
    EXPECT_EQ(colour_bytes(l.only(code)), (std::array<std::uint8_t, 3>{255, 0, 0})) << code;
    EXPECT_EQ(depth(l, code), 0u);
  }
  EXPECT_EQ(l.attributes().text.entries[0].colour.bytes[24], 255);
}

// The index counts back from the newest save. With 1, 2, 3 saved, 0 gives 3, 1 gives 2 and 2 gives
// 1; 7 goes past the end and gives the oldest, 1.
TEST(AttributeStacks, AnAssociationReappliesAnOlderSaveAndKeepsTheStack) {
  AttributeLayer l;
  for (const std::int32_t type : {1, 2, 3}) {
    CSetLineType(l.ctx, type);
    emu_push_attr(l.emu(), el::kLineType);
  }
  for (const auto& [n, wanted] : {std::pair{0, 3}, {1, 2}, {2, 1}, {7, 1}}) {
    l.forget();
    emu_pop_attr(l.emu(), el::kLineType, n, kPeek);
    EXPECT_EQ(l.only(el::kLineType).index(), wanted) << n;
    // The depth stays at 3 after every round, so a restore does not shift what a later index
    // refers to.
    EXPECT_EQ(depth(l, el::kLineType), 3u);
  }
}

TEST(AttributeStacks, UnstackableCodesShareTheClipRectangleStack) {
  AttributeLayer l;
  CSetLineWidth(l.ctx, cgi_i16(4));
  // The line width has no stack of its own, and its entry lands in the slot of the clip rectangle.
  emu_push_attr(l.emu(), el::kLineWidth);
  EXPECT_EQ(depth(l, el::kClipRectangle), 1u);
  CSetLineWidth(l.ctx, cgi_i16(9));
  // A code that is never saved restores nothing, and leaves the shared stack alone.
  emu_pop_attr(l.emu(), el::kMarkerBundleIndex, 0, kPop);
  EXPECT_EQ(depth(l, el::kClipRectangle), 1u);
  l.forget();
  // The entry carries the attribute it was saved from. Popping under the clip rectangle's code
  // thus restores a line width of 4 and sends no clip rectangle.
  emu_pop_attr(l.emu(), el::kClipRectangle, 0, kPop);
  EXPECT_DOUBLE_EQ(l.only(el::kLineWidth).vdc(), 4.0);
  EXPECT_DOUBLE_EQ(l.attributes().line.entries[0].width, 4.0);
  EXPECT_TRUE(l.of(el::kClipRectangle).empty());
}

// The height is kept after transformation: 10 under a scale of 2 is held as 20. A restore must
// bypass the transformation, or 20 would come back as 40.
TEST(AttributeStacks, ACharacterHeightComesBackAsItWasStoredUnderAScale) {
  AttributeLayer l;
  l.scale(2, 2);
  CSetCharHt(l.ctx, cgi_i16(10));
  const double stored = l.attributes().text.current.height;
  EXPECT_DOUBLE_EQ(stored, 20.0);
  emu_push_attr(l.emu(), el::kCharacterHeight);
  CSetCharHt(l.ctx, cgi_i16(3));
  // The second round applies the same entry again, which shows that the first left it unchanged.
  for (int round = 0; round < 2; ++round) {
    l.forget();
    emu_pop_attr(l.emu(), el::kCharacterHeight, 0, kPeek);
    EXPECT_DOUBLE_EQ(l.attributes().text.current.height, stored);
    EXPECT_DOUBLE_EQ(l.only(el::kCharacterHeight).vdc(), stored);
  }
}

}  // namespace
}  // namespace metaink::test
