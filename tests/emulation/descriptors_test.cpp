// Metafile and picture descriptors through the layer: the output context is pinned to the
// widest forms whatever the client declares, and the picture's values are kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulation/records.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// Drives the layer through client descriptor calls and checks two results: the records that reach
// a recording driver, and the state the layer keeps for itself. A test opens the device, clears
// the recorded calls with forget(), makes the calls under test, then reads a record field by field
// or looks into emu(). The order of calls carries meaning, since metafile descriptors belong
// before a picture and picture descriptors between its beginning and its body. Entries in the
// driver's capabilities array are changed at construction to choose between passing a descriptor
// on and keeping it in the layer.
TEST(LayerDescriptors, NarrowClientFormsStillPinTheOutputToTheWidest) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  // Drops whatever opening the device sent, so that the records read below come from the calls
  // that follow.
  l.forget();
  CSetVDCType(l.ctx, 0);
  CSetIntPrec(l.ctx, 16);
  CSetRealPrec(l.ctx, 0, 9, 23);
  CSetIndPrec(l.ctx, 8);
  CSetColrPrec(l.ctx, 8);
  CSetColrIndPrec(l.ctx, 8);
  const CgiDirectColour low{10, 10, 10}, high{20, 20, 20};
  CSetColrValueExtent(l.ctx, &low, &high);
  CSetFontSelMode(l.ctx, 0);
  EXPECT_EQ(only_sent(l, el::kVdcType).word(), 1);
  EXPECT_EQ(only_sent(l, el::kIntegerPrecision).word(), 32);
  // The reader moves forward with each read, so the three values must be taken in record order.
  // The client declared 9 + 23 = 32 bits, and the output gets 12 + 52 = 64.
  element::RecordReader real = only_sent(l, el::kRealPrecision);
  EXPECT_EQ(real.integer(), 0);
  EXPECT_EQ(real.integer(), 12);
  EXPECT_EQ(real.integer(), 52);
  for (el::Code code : {el::kIndexPrecision, el::kColourPrecision, el::kColourIndexPrecision}) {
    EXPECT_EQ(only_sent(l, code).word(), 32) << code;
  }
  // The client's range of 10 to 20 must not narrow the output: the record holds the minimum colour
  // first and then the maximum, and they come out as 0 and 255.
  element::RecordReader extent = only_sent(l, el::kColourValueExtent);
  const auto minimum = extent.direct_colour();
  const auto maximum = extent.direct_colour();
  EXPECT_EQ(minimum.r, 0);
  EXPECT_EQ(maximum.r, 255);
  EXPECT_EQ(maximum.b, 255);
  const binding::Precision& out = l.emu().core.output->precision;
  EXPECT_EQ(out.vdc_type, 1);
  EXPECT_EQ(out.integer, 32);
  EXPECT_EQ(out.index, 32);
  EXPECT_EQ(out.colour, 32);
  EXPECT_EQ(out.colour_index, 32);
  // The kept form is 1 although the record above starts with 0 for the same precision; the two
  // numberings are separate and must not be compared with each other.
  EXPECT_EQ(out.real_form, 1);

  // Integer client coordinates reach the driver as the same values in real form.
  C_BeginPic(l.ctx, "p");
  const CgiPoint corners[2] = {point(0, 0), point(1000, 500)};
  CSetVDCExtent(l.ctx, corners);
  element::RecordReader vdc = only_sent(l, el::kVdcExtent);
  // The declarators are initialised from left to right, so a takes the first corner and b the
  // second.
  const auto a = vdc.point(), b = vdc.point();
  EXPECT_EQ(b.x, 1000);
  EXPECT_EQ(b.y, 500);
  EXPECT_EQ(a.x, 0);
  // The layer keeps the extent as four doubles in the order x1, y1, x2, y2, even though the client
  // gave integers.
  const double* kept = l.emu().descriptors.vdc_extent;
  EXPECT_EQ((std::vector<double>{kept[0], kept[1], kept[2], kept[3]}),
            (std::vector<double>{0, 0, 1000, 500}));
}

TEST(LayerDescriptors, DescriptorsOutsideTheirStateAreIgnored) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  C_BeginPic(l.ctx, "p");
  l.forget();
  C_MFVersion(l.ctx, 2);  // inside a picture
  C_SetMaxColrInd(l.ctx, 63);
  C_BeginPicBody(l.ctx);
  l.forget();
  const CgiPoint corners[2] = {point(0, 0), point(5, 5)};
  CSetDeviceViewport(l.ctx, corners);  // picture descriptors in the body
  CSetDevVpMap(l.ctx, 1, 0, 0);
  C_EndPic(l.ctx);
  l.forget();
  CSetColrSelMode(l.ctx, 1);  // outside a picture
  CSetLineWidthSpecMode(l.ctx, 1);
  EXPECT_TRUE(l.sent().empty());
  // With the picture ended, a metafile descriptor is in its state again and goes out with the
  // client's value.
  C_MFVersion(l.ctx, 3);
  EXPECT_EQ(only_sent(l, el::kMetafileVersion).integer(), 3);
}

TEST(LayerDescriptors, WidthModesGoOutAbsoluteAndTheMarkerModeIsKept) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  C_BeginPic(l.ctx, "p");
  l.forget();
  CSetLineWidthSpecMode(l.ctx, 1);
  CSetMarkerSizeSpecMode(l.ctx, 1);
  CSetEdgeWidthSpecMode(l.ctx, 1);
  CSetCharHtSpecMode(l.ctx, 1);
  // All three were requested as 1 and must arrive as 0, because the output's widths are absolute
  // whatever the client chose.
  for (el::Code code : {el::kLineWidthSpecMode, el::kMarkerSizeSpecMode, el::kEdgeWidthSpecMode}) {
    EXPECT_EQ(only_sent(l, code).word(), 0) << code;
  }
  // Character height is the exception among the four modes: the client's 1 goes out unchanged.
  EXPECT_EQ(only_sent(l, el::kCharHeightSpecMode).word(), 1);
  // The client's marker mode survives in the layer's own state although the driver was told 0, so
  // the two may differ and neither can stand in for the other.
  EXPECT_EQ(l.emu().descriptors.marker_size_mode, 1);
  EXPECT_EQ(l.emu().core.output->precision.line_width_mode, 0);
  // The selection mode is not copied through either: the client's 0 arrives as 3.
  CSetColrSelMode(l.ctx, 0);
  EXPECT_EQ(only_sent(l, el::kColourSelectionMode).word(), 3);
}

// CHARACTER SET LIST entries as the front writes them: a type at an even offset, a length at
// a multiple of 4, the name.
TEST(LayerDescriptors, CharacterSetListsAreParsedKeptAndOfferedOnlyToDriversWithoutTheirOwn) {
  for (const std::uint32_t own_sets : {0u, 1u}) {
    // Entry 95 decides whether the list is offered to the driver. Parsing and keeping are checked
    // in both passes, sending only where the entry is 0.
    LayerOnRecorder l([&](RecordingDriver& d) { d.capabilities[95] = own_sets; });
    C_OpenDevice(l.ctx, "m");
    l.forget();
    std::vector<std::string> names = {"abc", "de", std::string(80, 'x')};
    // Adds s0 to s39 to the three names above, giving 43 entries, more than the layer keeps.
    for (int i = 0; i < 40; ++i) names.push_back(std::string(1, 's').append(std::to_string(i)));
    std::vector<CgiCharSetEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // An entry holds a bare pointer into names, so names must be complete before this loop; a
      // later push_back could move the strings and leave the pointers dangling.
      entries.push_back({static_cast<std::uint16_t>(i + 1), names[i].c_str()});
    }
    CSetCharSetList(l.ctx, static_cast<std::int32_t>(entries.size()), entries.data());
    const emulation::DescriptorState& d = l.emu().descriptors;
    // Of the 43 entries the first 32 are kept. The check is fatal because the lines below index up
    // to entry 31.
    ASSERT_EQ(d.charset_count, 32u);
    EXPECT_EQ(d.charsets[0].type, 1);
    EXPECT_STREQ(d.charsets[0].name, "abc");
    EXPECT_EQ(d.charsets[1].type, 2);
    EXPECT_STREQ(d.charsets[1].name, "de");
    // The 80-character name is cut to 63 characters and still ends in a terminator.
    EXPECT_EQ(std::strlen(d.charsets[2].name), 63u);
    // Three names come before the numbered ones, so the last kept entry, 31, is s followed by 31 -
    // 3 = 28.
    EXPECT_STREQ(d.charsets[31].name, "s28");
    if (own_sets != 0) {
      EXPECT_TRUE(all_sent(l, el::kCharacterSetList).empty());
      EXPECT_FALSE(d.charset_list_sent);
      continue;
    }
    element::RecordReader r = only_sent(l, el::kCharacterSetList);
    EXPECT_EQ(r.word(), 1);
    EXPECT_EQ(r.string(), "abc");
    EXPECT_EQ(r.word(), 2);
    EXPECT_EQ(r.string(), "de");
    EXPECT_TRUE(d.charset_list_sent);
  }
}

TEST(LayerDescriptors, MultibyteAnnouncersNeedTheDriversCoding) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[53] = 0; });
  C_OpenDevice(l.ctx, "m");
  l.forget();
  // With entry 53 at 0 this announcer must leave no record, so the one read below belongs to the
  // second call, with value 1.
  CSetCharCodingAnn(l.ctx, 2);
  CSetCharCodingAnn(l.ctx, 1);
  EXPECT_EQ(only_sent(l, el::kCharacterCodingAnnouncer).word(), 1);
}

TEST(LayerDescriptors, EmulatedBackgroundStylePaintsTheExtentAndPatternsAreKeptByIndex) {
  LayerOnRecorder l([](RecordingDriver& d) {
    d.capabilities[50] = 0;
    d.capabilities[56] = 0;
  });
  C_OpenDevice(l.ctx, "m");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  const CgiPoint extent[2] = {real_point(-5, 0), real_point(300, 200)};
  CSetVDCExtent(l.ctx, extent);
  l.forget();
  const CgiDirectColour colours[2] = {{255, 0, 0}, {0, 0, 255}};
  // Deliberately different from the VDC extent, to tell the two apart: the rectangle painted must
  // span (-5, 0) to (300, 200), not this box.
  const CgiPoint box[2] = {real_point(1, 1), real_point(2, 2)};
  C_SetBackgroundStyle(l.ctx, colours, box, 1, 0);
  element::RecordReader r = only_sent(l, el::kRectangle);
  const auto a = r.point(), b = r.point();
  EXPECT_EQ(a.x, -5);
  EXPECT_EQ(b.x, 300);
  EXPECT_EQ(b.y, 200);
  EXPECT_TRUE(all_sent(l, el::kBackgroundStyleEscape).empty());

  const CgiPoint corners[2] = {real_point(0, 0), real_point(10, 10)};
  CSetGeoPatDef(l.ctx, 4, 1, corners);
  CSetGeoPatDef(l.ctx, 5, 1, corners);
  // Defines index 4 again with 9 in place of 1. The new definition replaces the old one in its
  // slot, so two patterns remain and the first one kept holds the 9.
  CSetGeoPatDef(l.ctx, 4, 9, corners);
  EXPECT_TRUE(all_sent(l, el::kGeometricPatternDefinition).empty());
  const auto& kept = l.emu().descriptors.geometric_patterns;
  ASSERT_EQ(kept.size(), 2u);
  std::uint32_t segment = 0;
  // The kept pattern is raw bytes with this value at offset 28; memcpy reads it without relying on
  // alignment.
  std::memcpy(&segment, kept[0].data() + 28, sizeof segment);
  EXPECT_EQ(segment, 9u);
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerDescriptors, HatchDefinitionsTravelInTheOutputsFormsOrStayWithTheLayer) {
  // The first pass lets the driver take hatch definitions itself; the second sets the entry to 0,
  // so that the layer must keep them and send nothing.
  for (const std::uint32_t native : {0xFFFFFFFFu, 0u}) {
    LayerOnRecorder l([&](RecordingDriver& d) { d.capabilities[55] = native; });
    C_OpenDevice(l.ctx, "m");
    C_BeginPic(l.ctx, "p");
    l.forget();
    // Integer VDCs and 16-bit integers on the client's side.
    const CgiValue vectors[4] = {cgi_i16(1), cgi_i16(0), cgi_i16(0), cgi_i16(1)};
    const CgiValue widths[2] = {cgi_i16(3), cgi_i16(4)};
    const std::int32_t types[2] = {1, 2};
    // Line counts per family: the one line record belongs to the first family.
    const std::int32_t values[2] = {1, 0};
    CgiHatchEntry entry{};
    entry.first = 5;
    entry.second = 6;
    entry.index = 9;
    entry.colour = rgb(255, 0, 0);
    CSetHatchStyleDef(l.ctx, 12, 2, vectors, widths, types, 1, values, &entry);
    if (native == 0) {
      EXPECT_TRUE(all_sent(l, element::kHatchStyleDefinition).empty());
      // Fatal on a wrong count, since the next lines read element 0.
      ASSERT_EQ(l.emu().core.hatch_defs.size(), 1u);
      EXPECT_EQ(l.emu().core.hatch_defs[0].index, 12);
      EXPECT_EQ(l.emu().core.hatch_defs[0].origin, 2);
      continue;
    }
    element::RecordReader r = only_sent(l, element::kHatchStyleDefinition);
    EXPECT_EQ(r.index(), 12);
    EXPECT_EQ(r.integer(), 2);
    std::vector<double> directions;
    // The client's 16-bit integers must come back as VDC values of the output, so they are read
    // with vdc() and compared as doubles.
    for (int i = 0; i < 4; ++i) directions.push_back(r.vdc());
    EXPECT_EQ(directions, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(r.vdc(), 3);
    EXPECT_EQ(r.vdc(), 4);
    EXPECT_EQ(r.integer(), 1);
    EXPECT_EQ(r.integer(), 2);
    // This 1 is the number of line records; the two reads after it are the counts per family, 1
    // and 0.
    EXPECT_EQ(r.integer(), 1);
    EXPECT_EQ(r.integer(), 1);
    EXPECT_EQ(r.integer(), 0);
    // The line records start at a multiple of 8, so padding has to be skipped before the entry's
    // 5, 6 and 9 can be read.
    r.align(8);
    EXPECT_EQ(r.integer(), 5);
    EXPECT_EQ(r.integer(), 6);
    EXPECT_EQ(r.index(), 9);
    // Confirms that the reads above stayed within the record, so the matching values are not
    // leftovers of a short one.
    EXPECT_FALSE(r.short_read);
  }
}

TEST(LayerDescriptors, ASixteenBitDriverScalesRealCoordinatesButNotIntegerOnes) {
  for (const std::uint16_t vdc_type : {0, 1}) {
    LayerOnRecorder l({}, false);
    ASSERT_EQ(l.init_status, 0);
    C_OpenDevice(l.ctx, "m");
    CSetVDCType(l.ctx, vdc_type);
    C_BeginPic(l.ctx, "p");
    const CgiPoint corners[2] = {vdc_type ? real_point(0, 0) : point(0, 0),
                                 vdc_type ? real_point(1, 1) : point(1000, 1000)};
    CSetVDCExtent(l.ctx, corners);
    // The flag and the factor run opposite ways: integer VDCs give flag 1 with a factor of exactly
    // 1.0, real ones flag 0 with a factor above 1000. Do not read the flag as saying that
    // coordinates get multiplied.
    EXPECT_EQ(l.emu().core.output->vdc_extent_scaling, vdc_type == 0 ? 1u : 0u);
    const binding::Scaling& s = l.emu().core.output->scaling;
    if (vdc_type == 0) {
      EXPECT_EQ(s.x_scale, 1.0);
    } else {
      // Without a large factor, real coordinates such as 0.25 and 0.4 would both end up as 0 in
      // integers.
      EXPECT_GT(s.x_scale, 1000.0) << "a real extent of 1 spreads over the integers";
    }
  }
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

TEST(LayerDescriptors, ALaterFontListEntersTheListInForceAndSendsNothing) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  const char* first[] = {"Arial", "", "Courier"};
  CSetFontList(l.ctx, 3, first);
  l.forget();
  // Empties the layer's font names, so that the names found at the end can only have been entered
  // by the second call.
  l.emu().text.fonts = {};
  const char* second[] = {"Other"};
  CSetFontList(l.ctx, 1, second);
  EXPECT_TRUE(l.sent().empty());
  // The names come from the first list, not from the one just passed. Its empty name is left out,
  // so three entries give two names and Courier moves up to second place.
  EXPECT_EQ(l.emu().text.fonts.names, (std::vector<std::string>{"Arial", "Courier"}));
}

}  // namespace
}  // namespace metaink::test

namespace metaink::test {
namespace {

namespace el = metaink::element;

TEST(LayerDescriptors, DescriptorsInTheirStateTravelOnInTheOutputsForms) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "m");
  CSetIntPrec(l.ctx, 8);
  // The comparison below is with the complete list of records sent, so those of the opening and of
  // the precision call have to go first.
  l.forget();
  C_MFDesc(l.ctx, "scene");
  const std::int32_t pairs[4] = {1, 2, 3, 4};
  // The count is in pairs: 2 here means four values, and the record repeats the 2 before the four
  // indices.
  C_MFElemList(l.ctx, 2, pairs);
  C_SetMaxColrInd(l.ctx, 200);
  C_BeginMFDefaultReplace(l.ctx);
  C_EndMFDefaultReplace(l.ctx);
  EXPECT_EQ(l.sent(),
            (std::vector<el::Code>{el::kMetafileDescription, el::kMetafileElementList,
                                   el::kMaximumColourIndex, el::kMetafileDefaultsReplacement,
                                   el::kEndDefaultsReplacement}));
  EXPECT_EQ(only_sent(l, el::kMetafileDescription).string(), "scene");
  element::RecordReader list = only_sent(l, el::kMetafileElementList);
  EXPECT_EQ(list.integer(), 2);
  for (std::int32_t want : pairs) EXPECT_EQ(list.index(), want);
  EXPECT_EQ(only_sent(l, el::kMaximumColourIndex).colour_index(), 200u);

  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  l.forget();
  const CgiPoint corners[2] = {real_point(1, 2), real_point(3, 4)};
  CSetDeviceViewport(l.ctx, corners);
  CSetDevVpSpecMode(l.ctx, 2, cgi_f64(0.25));
  CSetDevVpMap(l.ctx, 1, 2, 0);
  const CgiDirectColour sky{10, 20, 30};
  CSetBackgColr(l.ctx, &sky);
  const std::int32_t dashes[3] = {4, 2, 1};
  CSetLineEdgeTypeDef(l.ctx, -5, cgi_f64(7), 3, dashes);
  element::RecordReader viewport = only_sent(l, el::kDeviceViewport);
  // Each point() call consumes a corner, so this line takes x from (1, 2) and the next takes y
  // from (3, 4).
  EXPECT_EQ(viewport.point().x, 1);
  EXPECT_EQ(viewport.point().y, 4);
  // The viewport's mode and metric scale are checked in the layer's state, where the client's 2
  // and 0.25 are kept as given.
  EXPECT_EQ(l.emu().descriptors.device_viewport_mode, 2);
  EXPECT_EQ(l.emu().descriptors.metric_scale, 0.25);
  element::RecordReader map = only_sent(l, el::kDeviceViewportMapping);
  EXPECT_EQ(map.word(), 1);
  EXPECT_EQ(map.word(), 2);
  const auto background = only_sent(l, el::kBackgroundColour).direct_colour();
  EXPECT_EQ(background.g, 20);
  // The record follows the order of the call: index, dash repeat length as a VDC value, number of
  // dashes, then the dashes themselves.
  element::RecordReader type = only_sent(l, el::kLineEdgeTypeDefinition);
  EXPECT_EQ(type.index(), -5);
  EXPECT_EQ(type.vdc(), 7);
  EXPECT_EQ(type.integer(), 3);
  for (std::int32_t want : dashes) EXPECT_EQ(type.integer(), want);
}

}  // namespace
}  // namespace metaink::test
