// Line and marker attributes through the layer: what is kept, and what reaches the driver.
#include <gtest/gtest.h>

#include "emulation/attributes/attribute_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// With no bundle or selector set, individual attributes land in entry 0. No scale is active
// either, so a width of 7 is kept and sent as 7.0.
TEST(LineAttributes, ReachTheDriverAndAreKeptInEntryZero) {
  AttributeLayer l;
  CSetLineType(l.ctx, 3);
  CSetLineWidth(l.ctx, cgi_i16(7));
  const CgiColour red = value_rgb(255, 0, 0);
  CSetLineColr(l.ctx, &red);
  CSetMarkerType(l.ctx, 5);
  CSetMarkerSize(l.ctx, cgi_i16(4));
  CSetMarkerColr(l.ctx, &red);

  EXPECT_EQ(l.only(el::kLineType).index(), 3);
  EXPECT_DOUBLE_EQ(l.only(el::kLineWidth).vdc(), 7.0);
  EXPECT_EQ(colour_bytes(l.only(el::kLineColour)), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(l.only(el::kMarkerType).index(), 5);
  EXPECT_DOUBLE_EQ(l.only(el::kMarkerSize).vdc(), 4.0);
  EXPECT_EQ(colour_bytes(l.only(el::kMarkerColour)), (std::array<std::uint8_t, 3>{255, 0, 0}));

  const auto& line = l.attributes().line.entries[0];
  EXPECT_EQ(line.type, 3u);
  EXPECT_DOUBLE_EQ(line.width, 7.0);
  // Byte 24 is the red component of a directly given colour.
  EXPECT_EQ(line.colour.bytes[24], 255);
  EXPECT_EQ(l.attributes().marker.entries[0].type, 5u);
  EXPECT_DOUBLE_EQ(l.attributes().marker.entries[0].width, 4.0);
}

// For 0 and 17 the kept index falls back to 1, while 5 is in range and stays 5. The driver is
// given the caller's number in every case.
TEST(LineAttributes, BundleIndexOutOfRangeKeepsOneAndPassesItsOwnValue) {
  AttributeLayer l;
  for (const std::int32_t given : {0, 17, 5}) {
    l.forget();
    CSetLineInd(l.ctx, given);
    EXPECT_EQ(l.only(el::kLineBundleIndex).index(), given);
    EXPECT_EQ(l.attributes().line.bundle_index, given == 5 ? 5u : 1u);
  }
  // Zero selectors stay zero: a width set now still lives in entry 0.
  CSetLineWidth(l.ctx, cgi_i16(3));
  // Bundle 5 is selected at this point, yet the width goes to entry 0, because the selector
  // decides the entry and not the bundle index.
  EXPECT_EQ(l.attributes().line.width_selector, 0u);
  EXPECT_DOUBLE_EQ(l.attributes().line.entries[0].width, 3.0);
}

// The fallback changes both sides, unlike the bundle index above: an unsupported type is kept as 1
// and also sent as 1. Line and edge types are tested against the same mask.
TEST(LineAttributes, TypesTheDriverLacksBecomeSolid) {
  const struct {
    std::int32_t type;
    std::uint32_t mask;  // capability 75
    std::int32_t kept;
  } cases[] = {
      {4, 0xE000002Eu, 1},   // bit 4 clear
      {4, 0xE000003Eu, 4},   // bit 4 set
      {-1, 0x6000003Eu, 1},  // -1 tests bit 31
      {-1, 0x8000003Eu, -1},
  };
  for (const auto& c : cases) {
    AttributeLayer l([&](RecordingDriver& d) { d.capabilities[75] = c.mask; });
    CSetLineType(l.ctx, c.type);
    CSetEdgeType(l.ctx, c.type);
    EXPECT_EQ(l.only(el::kLineType).index(), c.kept) << c.type << " " << c.mask;
    EXPECT_EQ(l.only(el::kEdgeType).index(), c.kept);
    // The kept type is unsigned, so the cast is needed to compare -1 with the table.
    EXPECT_EQ(static_cast<std::int32_t>(l.attributes().line.entries[0].type), c.kept);
  }
}

// Here the width follows the size of the x scale and ignores its sign: 2 becomes 6 under 3 and
// under -3, and remains 2 when only y is scaled. Equal values in the state and the record show
// that the factor is applied once.
TEST(LineAttributes, WidthsAreTransformedOnceWhenSetAndMarkerSizesAreNot) {
  const struct { double sx, sy, width; } cases[] = {{3, 1, 6.0}, {1, 3, 2.0}, {-3, 1, 6.0}};
  for (const auto& c : cases) {
    AttributeLayer l;
    l.scale(c.sx, c.sy);
    CSetLineWidth(l.ctx, cgi_i16(2));
    CSetEdgeWidth(l.ctx, cgi_i16(2));
    CSetMarkerSize(l.ctx, cgi_i16(2));
    EXPECT_DOUBLE_EQ(l.only(el::kLineWidth).vdc(), c.width) << c.sx << " " << c.sy;
    EXPECT_DOUBLE_EQ(l.only(el::kEdgeWidth).vdc(), c.width);
    EXPECT_DOUBLE_EQ(l.attributes().line.entries[0].width, c.width);
    EXPECT_DOUBLE_EQ(l.only(el::kMarkerSize).vdc(), 2.0);
  }
}

TEST(LineAttributes, CapsJoinsAndEndStylesKeepOnlyTheirRange) {
  AttributeLayer l;
  C_SetLineCapType(l.ctx, 2);
  // 7 is out of range, so the 2 from the call before it must survive in the state.
  C_SetLineCapType(l.ctx, 7);
  C_SetLineJoinType(l.ctx, 9);
  // The leading 2 is a set of bits choosing the line ends, and 3 is the cap kind. The first end
  // therefore keeps kind 2 and its size of 1.0.
  C_SetLineCapAttr(l.ctx, 2, 3, cgi_f64(0.5), cgi_f64(0.25));
  // Kind 20 is out of range, so the first end style stays at 0.
  C_SetLineEndStyleAttr(l.ctx, 1, 20, cgi_f64(1), cgi_f64(2));

  // Every value reaches the driver; only those in range are kept.
  const auto caps = l.of(el::kLineCapType);
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[1].reader().word(), 7);
  EXPECT_EQ(l.only(el::kLineJoinType).word(), 9);
  EXPECT_EQ(l.attributes().line.join, 0);
  const auto& line = l.attributes().line;
  EXPECT_EQ(line.caps[0].kind, 2);
  EXPECT_DOUBLE_EQ(line.caps[0].first, 1.0);
  EXPECT_EQ(line.caps[1].kind, 3);  // bit 1: the second end only
  EXPECT_DOUBLE_EQ(line.caps[1].first, 0.5);
  EXPECT_DOUBLE_EQ(line.caps[1].second, 0.25);
  EXPECT_EQ(line.end_styles[0].kind, 0);

  auto r = l.only(el::kLineCapAttribute);
  EXPECT_EQ(r.word(), 2);
  // The end selector is padded to an 8-byte boundary before the attribute block. Without this step
  // the next word would be read from the padding.
  r.align(8);
  EXPECT_EQ(r.word(), 3);
  EXPECT_DOUBLE_EQ(r.real(), 0.5);
  EXPECT_DOUBLE_EQ(r.real(), 0.25);
}

TEST(LineAttributes, ExtendedLineTypeWithoutDashesSendsNothing) {
  AttributeLayer l;
  const double dashes[3] = {1, 2, 3};
  // A valid pointer does not help here: the count decides, and zero dashes produce no record.
  CSetLineTypeEx(l.ctx, 0, dashes);
  EXPECT_TRUE(l.of(el::kLineTypeExtended).empty());
  CSetLineTypeEx(l.ctx, 3, dashes);
  auto r = l.only(el::kLineTypeExtended);
  // The count is stored as four bytes with the lowest first, so the first byte is 3.
  const auto count = r.raw(4);
  ASSERT_EQ(count.size(), 4u);
  EXPECT_EQ(count[0], 3);
  const auto data = r.data();
  // The dashes travel as the caller's doubles, byte for byte: three of them make 24 bytes.
  ASSERT_EQ(data.size(), sizeof dashes);
  EXPECT_EQ(std::memcmp(data.data(), dashes, sizeof dashes), 0);
}

// The layer turns the relative size into an absolute one, 5 % of 1000 = 50, and keeps that in both
// cases. With pass_3d set the record carries 0 in its place, so state and record differ on
// purpose.
TEST(MarkerAttributes, RelativeSizeGoesToAThreeDimensionalDriverAsZero) {
  for (const bool pass_3d : {false, true}) {
    AttributeLayer l({}, [](BindingContext* ctx) {
      // The square extent of 1000 is the base for the relative size, so it has to be set before
      // the marker size.
      const CgiPoint extent[2] = {{cgi_i16(0), cgi_i16(0)}, {cgi_i16(1000), cgi_i16(1000)}};
      CSetVDCExtent(ctx, extent);
      CSetMarkerSizeSpecMode(ctx, 1);
    });
    l.emu().core.pass_3d = pass_3d;
    CSetMarkerSize(l.ctx, cgi_f64(5));  // a real in the scaled mode
    // A relative size of 5 is 5 % of the extent's side.
    EXPECT_DOUBLE_EQ(l.only(el::kMarkerSize).vdc(), pass_3d ? 0.0 : 50.0);
    EXPECT_DOUBLE_EQ(l.attributes().marker.entries[0].width, 50.0);
  }
}

// While a segment that the driver cannot keep is recorded, every attribute goes into its store
// and is neither applied nor sent.
TEST(LineAttributes, InsideARecordedSegmentTheyAreStoredNotApplied) {
  // Clearing capability 35 gives a driver that cannot keep segments, which is what makes the layer
  // record them itself.
  AttributeLayer l([](RecordingDriver& d) { d.capabilities[35] = 0; });
  emulation::Segment segment;
  // The layer holds a plain pointer to this local object. It must be reset before the test ends,
  // as `segment` is destroyed before the layer.
  l.emu().core.picture_store = &segment;
  // The bit is added to the mode and later removed by itself, so the other mode bits survive.
  l.emu().core.mode |= emulation::kModeSegmentInBody;
  const CgiColour red = value_rgb(255, 0, 0);
  CSetLineType(l.ctx, 3);
  CSetFillColr(l.ctx, &red);
  C_SetCurPosMode(l.ctx, 2);
  const std::int32_t dimensions[2] = {1, 1};
  const std::uint8_t cells[4] = {};
  const CgiPoint corners[3] = {};
  CCellArray(l.ctx, corners, dimensions, 8, 0, cells);
  l.emu().core.mode &= ~emulation::kModeSegmentInBody;
  l.emu().core.picture_store = nullptr;
  EXPECT_TRUE(l.driver->elements.empty());
  // Four calls give four items: line type, fill colour, position mode and cell array.
  EXPECT_EQ(segment.store.items, 4u);
  // The state still has its starting values, 1 and not the 3 that was stored.
  EXPECT_EQ(l.attributes().line.entries[0].type, 1u);
  EXPECT_EQ(l.attributes().fill.entries[0].colour.bytes[24], 0);
  EXPECT_EQ(l.attributes().extension.current_mode, 0);
}

// A driver of the 16-bit record protocol gets the attributes in its own record forms, and the
// extension attributes as escapes.
TEST(LineAttributes, ADriverOfTheShortProtocolGetsItsOwnRecordForms) {
  // The false argument selects the 16-bit protocol, as the protocol check on the elements
  // confirms.
  LayerOnRecorder l({}, false);
  // This fixture leaves opening to the test. Device, picture and body are opened in that order,
  // and their records are forgotten before the attributes are set.
  C_OpenDevice(l.ctx, "short");
  C_BeginPic(l.ctx, "short");
  C_BeginPicBody(l.ctx);
  l.forget();
  CSetLineType(l.ctx, 3);
  CSetLineWidth(l.ctx, cgi_i16(6));
  C_SetLineCapType(l.ctx, 2);
  const auto& elements = l.driver->elements;
  // A fatal check, because the lines below index three elements.
  ASSERT_EQ(elements.size(), 3u);
  for (const auto& e : elements) EXPECT_EQ(e.protocol, el::Protocol::k16);
  EXPECT_EQ(elements[0].code(), el::kLineType);
  EXPECT_EQ(elements[0].reader().index(), 3);
  EXPECT_EQ(elements[1].code(), el::kLineWidth);
  // The line cap is an extension attribute with no record of its own in this protocol, so it
  // arrives as an escape.
  EXPECT_EQ(elements[2].code(), el::kEscape);
}

}  // namespace
}  // namespace metaink::test
