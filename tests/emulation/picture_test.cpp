// Metafile and picture delimiters through the layer, seen from the recording driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "binding/layer.h"
#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// The first recorded element of `code`; fails the test when there is none.
const RecordedElement& first_of(const LayerOnRecorder& l, el::Code code) {
  // The result refers to the driver's own record, so callers must read it before that record is
  // cleared.
  const auto& all = l.driver->elements;
  const auto found =
      std::find_if(all.begin(), all.end(), [code](const auto& e) { return e.code() == code; });
  EXPECT_NE(found, all.end()) << code;
  // EXPECT_NE does not leave the function, so something must still be returned. A static object
  // outlives the call, where a local one would leave a dangling reference.
  static const RecordedElement none{};
  return found == all.end() ? none : *found;
}

// Relies on the numeric order of the codes: the metafile and picture delimiters lie at or below
// END PICTURE, and the precision and mode elements sent between them lie above it and drop out.
std::vector<el::Code> delimiters(const LayerOnRecorder& l) {
  std::vector<el::Code> out;
  for (el::Code c : l.sent())
    if (c <= el::kEndPicture) out.push_back(c);
  return out;
}

TEST(LayerPictures, TheOutputIsPinnedToTheWidestFormsBeforeItsFirstPicture) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "file");
  CSetIntPrec(l.ctx, 8);  // the client's own precisions stay with the front
  C_BeginPic(l.ctx, "first");
  C_BeginPicBody(l.ctx);
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
  EXPECT_EQ(delimiters(l),
            (std::vector<el::Code>{el::kBeginMetafile, el::kBeginPicture, el::kBeginPictureBody,
                                   el::kEndPicture, el::kEndMetafile}));
  // Each pin names an element and the first word it must carry. The client asked for integer
  // precision 8, but the driver must see 32.
  const struct {
    el::Code code;
    std::uint16_t word;
  } pins[] = {{el::kVdcType, 1},
              {el::kIntegerPrecision, 32},
              {el::kIndexPrecision, 32},
              {el::kColourPrecision, 32},
              {el::kColourIndexPrecision, 32},
              {el::kFontSelectionMode, 1},
              {el::kColourSelectionMode, 3}};
  for (const auto& pin : pins) {
    // Only the first element of a code is looked at, so a client value sent ahead of the pinned
    // one would fail here.
    auto r = first_of(l, pin.code).reader();
    EXPECT_EQ(r.word(), pin.word) << pin.code;
  }
  auto name = first_of(l, el::kBeginPicture).reader();
  EXPECT_EQ(name.string(), "first");
  // The layer's own output context must agree with what it told the driver, as later elements are
  // encoded by these precisions.
  const binding::Context& out = *l.emu().core.output;
  EXPECT_EQ(out.precision.vdc_type, 1);
  EXPECT_EQ(out.precision.integer, 32);
}

TEST(LayerPictures, ModeWordFollowsTheDelimitersAndStrayOnesChangeNothing) {
  LayerOnRecorder l;
  // A reference into the live state, so each check below reads the mode as it is at that moment.
  auto& core = l.emu().core;
  EXPECT_EQ(core.mode, emulation::kModeClosed);
  C_EndPic(l.ctx);  // a stray END PICTURE keeps the attachment's word
  C_OpenDevice(l.ctx, "file");
  C_OpenDevice(l.ctx, "again");  // ignored while a metafile is open
  EXPECT_EQ(core.mode, emulation::kModeMetafile);
  C_BeginPicBody(l.ctx);  // a body without a picture
  EXPECT_EQ(core.mode, emulation::kModeMetafile);
  C_BeginPic(l.ctx, "p");
  EXPECT_EQ(core.mode, emulation::kModePicture);
  C_BeginPicBody(l.ctx);
  C_BeginPicBody(l.ctx);  // a second body does nothing
  EXPECT_EQ(core.mode, emulation::kModePictureBody);
  C_EndPic(l.ctx);
  // The second END PICTURE arrives at metafile level and must not take a further step down to
  // closed.
  C_EndPic(l.ctx);
  EXPECT_EQ(core.mode, emulation::kModeMetafile);
  C_CloseDevice(l.ctx);
  EXPECT_EQ(core.mode, emulation::kModeClosed);
  // The one word left is the attachment's own; a larger stack would mean that a delimiter was
  // pushed and not popped.
  EXPECT_EQ(core.mode_stack.size(), 1u);
  const auto codes = l.sent();
  // The ignored calls must not reach the driver either: two opens give one BEGIN METAFILE, and
  // three calls for a body give one BEGIN PICTURE BODY.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), el::kBeginMetafile), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), el::kBeginPictureBody), 1);
}

TEST(LayerPictures, EndPictureFreesThePicturesSegmentsAndItsOpenStore) {
  LayerOnRecorder l;
  auto& core = l.emu().core;
  C_OpenDevice(l.ctx, "file");
  C_BeginPic(l.ctx, "p");
  // BEGIN PICTURE creates the list, and the lines below would dereference null without it.
  ASSERT_NE(core.picture_segments, nullptr);
  core.picture_segments->push_back(std::make_unique<emulation::Segment>());
  // A plain pointer into a segment that the list owns. When END PICTURE frees the list this
  // pointer has to be cleared too, or it would refer to freed memory.
  core.picture_store = core.picture_segments->back().get();
  core.metafile_segments.push_back(std::make_unique<emulation::Segment>());
  C_BeginPicBody(l.ctx);
  C_EndPic(l.ctx);
  EXPECT_EQ(core.picture_segments, nullptr);
  EXPECT_EQ(core.picture_store, nullptr);
  // Segments of the metafile outlive the picture, so this one stays.
  EXPECT_EQ(core.metafile_segments.size(), 1u);
}

TEST(LayerPictures, TheFirstFontListIsKeptAndTheBindingNamesItsFonts) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "file");
  const char* names[] = {"Arial", "Times New Roman"};
  CSetFontList(l.ctx, 2, names);
  // The list is held in the layer's state and not passed on.
  EXPECT_FALSE(l.sent(el::kFontList));
  ASSERT_EQ(l.emu().core.font_lists.lists.size(), 1u);
  EXPECT_EQ(l.emu().core.font_lists.lists[0],
            (std::vector<std::string>{"Arial", "Times New Roman"}));
  EXPECT_EQ(binding::layer_font_count(), 2u);
  // Font numbers start at 1: number 2 is the second name of the client's list.
  EXPECT_STREQ(binding::layer_font_name(2), "Times New Roman");
  C_CloseDevice(l.ctx);
  // The list belongs to the metafile and goes when that is closed.
  EXPECT_TRUE(l.emu().core.font_lists.lists.empty());
}

TEST(LayerPictures, WithoutCharacterSetsOfItsOwnTheDriverGetsTheBuiltInListOnce) {
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[95] = 0; });
  C_OpenDevice(l.ctx, "file");
  // Two pictures are drawn because the list is due once in the metafile, not once in each picture.
  for (const char* name : {"first", "second"}) {
    C_BeginPic(l.ctx, name);
    C_BeginPicBody(l.ctx);
    C_EndPic(l.ctx);
  }
  const auto codes = l.sent();
  ASSERT_EQ(std::count(codes.begin(), codes.end(), el::kCharacterSetList), 1);
  // The position matters as well as the count: the list has to be there before the first picture
  // begins.
  EXPECT_LT(std::find(codes.begin(), codes.end(), el::kCharacterSetList),
            std::find(codes.begin(), codes.end(), el::kBeginPicture));
  auto list = first_of(l, el::kCharacterSetList).reader();
  // The first entry is a type word, 4, followed by its name.
  EXPECT_EQ(list.word(), 4);
  EXPECT_EQ(list.string(), "WINDOWS-ANSI");
}

TEST(LayerPictures, AnEmulatedFillsBackgroundIsTheAuxiliaryColourUnlessTransparent) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "file");
  C_BeginPic(l.ctx, "p");
  CSetColrSelMode(l.ctx, 1);
  C_BeginPicBody(l.ctx);
  CgiColour green{};
  green.second = 200;
  CSetAuxColr(l.ctx, &green);
  CSetFillIntStyle(l.ctx, 3);
  const Point square[4] = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
  // The transparent case comes first and must send nothing; the opaque one then runs on the same
  // context, with only the transparency changed.
  for (std::uint16_t transparent : {1, 0}) {
    CSetTran(l.ctx, transparent);
    l.forget();
    // Called directly, so that the record holds the background's elements alone.
    emulation::fill_aux_background(l.emu(), 4, square);
    if (transparent) {
      EXPECT_TRUE(l.sent().empty());
      continue;
    }
    // Style and colour are set for the background, the polygon is drawn, and then both are set
    // back to the client's own.
    EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kInteriorStyle, el::kFillColour, el::kPolygon,
                                               el::kInteriorStyle, el::kFillColour}));
    auto fill = first_of(l, el::kFillColour).reader();
    fill.align(8);
    // Byte 25 of the aligned 32-byte colour holds the green value 200 given to CSetAuxColr.
    EXPECT_EQ(fill.raw(32)[25], 200);
    // Element 3 is the second INTERIOR STYLE of the list above; it must bring back the style 3
    // that the client chose.
    auto restored = l.driver->elements[3].reader();
    EXPECT_EQ(restored.word(), 3);
  }
}

TEST(LayerPictures, ASixteenBitDriverGetsRealCoordinatesSpreadOverItsRange) {
  LayerOnRecorder l({}, /*long_protocol=*/false);
  ASSERT_EQ(l.init_status, 0);
  EXPECT_EQ(l.ctx->protocol, binding::Protocol::k32);  // the front speaks to the layer
  C_OpenDevice(l.ctx, "file");
  CSetVDCType(l.ctx, 1);
  C_BeginPic(l.ctx, "p");
  // The extent is one unit wide. Merely rounded to integers, the line's ends at 0.25 and 0.75
  // could differ by 1 at most, so the layer has to scale them up.
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1), cgi_f64(1)}};
  CSetVDCExtent(l.ctx, extent);
  C_BeginPicBody(l.ctx);
  const CgiPoint line[2] = {{cgi_f64(0.25), cgi_f64(0.25)}, {cgi_f64(0.75), cgi_f64(0.5)}};
  CLine(l.ctx, 2, line);
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
  const RecordedElement& polyline = first_of(l, el::kPolyline);
  EXPECT_EQ(polyline.protocol, el::Protocol::k16);
  auto r = polyline.reader();
  const auto a = r.point(), b = r.point();
  // The line spans half of the extent in x and a quarter in y, hence limits of 1000 and 500. The
  // absolute value leaves the direction of the axes open.
  EXPECT_GT(std::abs(b.x - a.x), 1000) << a.x << " " << b.x;
  EXPECT_GT(std::abs(b.y - a.y), 500) << a.y << " " << b.y;
}

TEST(LayerPictures, SymbolsAndLayersPassOnWithTheirNames) {
  LayerOnRecorder l;
  C_OpenDevice(l.ctx, "file");
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  l.forget();
  C_BeginLayer(l.ctx, 7, "walls");
  C_BeginSymbol(l.ctx, 3, "door");
  C_EndSymbol(l.ctx);
  C_EndLayer(l.ctx);
  C_EndData(l.ctx);
  // The order is checked together with the codes, as each begin must keep its matching end.
  EXPECT_EQ(l.sent(), (std::vector<el::Code>{el::kBeginLayer, el::kBeginSymbol, el::kEndSymbol,
                                             el::kEndLayer, el::kEndData}));
  auto layer = first_of(l, el::kBeginLayer).reader();
  EXPECT_EQ(layer.u32(), 7u);
  EXPECT_EQ(layer.string(), "walls");
}

// Under a 16-bit character coding a picture name is text of 16-bit units: the driver gets
// every unit of it and nothing read past its end.
TEST(LayerPictures, APictureNameOfSixteenBitUnitsArrivesWhole) {
  constexpr std::size_t kCapCharacterSets = 95;
  constexpr std::uint16_t kSixteenBitCoding = 2;
  LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[kCapCharacterSets] = 0; });
  C_OpenDevice(l.ctx, "m");
  // The client's own list declares the 16-bit coding, which changes how the end of the picture
  // name is found.
  const CgiCharSetEntry sets[1] = {{kSixteenBitCoding, "WIDE"}};
  CSetCharSetList(l.ctx, 1, sets);
  // Seventeen letters and a zero byte are nine units; two more zero bytes end the text.
  const char name[20] = "abcdefghijklmnopq";
  C_BeginPic(l.ctx, name);
  const RecordedElement& begin = first_of(l, el::kBeginPicture);
  // The length word lies at byte 24 and the text starts at byte 28; the size is checked before
  // either is read.
  ASSERT_GE(begin.bytes.size(), 28u);
  std::uint32_t length = 0;
  std::memcpy(&length, begin.bytes.data() + 24, 4);
  // The length counts bytes: nine units of two bytes are 18, including the zero byte that fills
  // the ninth unit.
  ASSERT_EQ(length, 18u);
  // The record must hold the whole text, 28 + 18 = 46 bytes, before it is compared.
  ASSERT_GE(begin.bytes.size(), 28u + length);
  EXPECT_EQ(std::memcmp(begin.bytes.data() + 28, name, length), 0);
  C_BeginPicBody(l.ctx);
  C_EndPic(l.ctx);
  C_CloseDevice(l.ctx);
}

}  // namespace
}  // namespace metaink::test
