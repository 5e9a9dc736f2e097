// Extension attributes through the layer: the state it keeps for its own emulations, what it
// absorbs, and what it passes on.
#include <gtest/gtest.h>

#include <functional>

#include "emulation/attributes/attribute_support.h"

namespace metaink::test {
namespace {

namespace el = metaink::element;

// The parameter bytes of the last record of `code` that a call put on a recorder.
std::vector<std::uint8_t> parameters(const std::vector<RecordedElement>& records, el::Code code) {
  // Searching from the end finds the newest record of the code, and the header is cut off so that
  // parameters alone are compared.
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (it->code() == code) return {it->bytes.begin() + el::kHeader32, it->bytes.end()};
  // A missing record looks the same as one without parameters, so callers that care must count the
  // records as well.
  return {};
}

// The elements that the layer passes on as they stand: through the layer they reach the driver
// with the same parameters as when the client talks to the driver directly.
TEST(ExtensionAttributes, PassedOnElementsReachTheDriverAsTheClientWroteThem) {
  // The arrays are static so that the lambdas below can use them without capturing them.
  static const double doubles[3] = {1.5, -2, 3};
  static const std::uint16_t map[3] = {7, 8, 9};
  static const std::uint8_t palette[6] = {1, 2, 3, 4, 5, 6};
  static const std::uint8_t stream[5] = {9, 8, 7, 6, 5};
  static const std::uint8_t curves[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    el::Code code;
    std::function<void(BindingContext*)> call;
  } cases[] = {
      {el::kEpsMode, [](BindingContext* c) { C_EPSMode(c, 2); }},
      {el::kFontWidths,
       [](BindingContext* c) {
         // The negative width shows that the sign survives the way through the layer.
         const CgiValue widths[2] = {cgi_i16(10), cgi_i16(-3)};
         C_SetFontWidths(c, 3, 5, 2, widths);
       }},
      {el::kFontWidthsIndex, [](BindingContext* c) { C_SetFontWidthsIndex(c, 4); }},
      {el::kColourName, [](BindingContext* c) { C_SetColorName(c, 1, 2, "Pantone 300"); }},
      {el::kCharacterMap, [](BindingContext* c) { C_SetCharMap(c, 1, 2, 3, 3, map); }},
      {el::kCharacterMapIndex, [](BindingContext* c) { C_SetCharMapIndex(c, 6); }},
      {el::kDropShadowMode, [](BindingContext* c) { C_SetDropShadowMode(c, 1); }},
      {el::kOverprintStroke, [](BindingContext* c) { C_SetOverprintStroke(c, 1); }},
      {el::kOverprintFill, [](BindingContext* c) { C_SetOverprintFill(c, 1); }},
      {el::kBeginMeshFill, [](BindingContext* c) { C_BeginMeshFill(c, 3, 4); }},
      {el::kEndMeshFill, [](BindingContext* c) { C_EndMeshFill(c); }},
      {el::kMeshCurve,
       [](BindingContext* c) {
         // Zero-initialising the block gives the members not set here the same value in both runs,
         // which the byte comparison relies on. The same holds for the mask and page blocks below.
         CgiMeshCurveHeader h{};
         h.curves = 2;
         h.second = 77;
         C_AddMeshCurve(c, &h, curves);
       }},
      {el::kDoubleArray, [](BindingContext* c) { C_SendDoubleArray(c, 3, doubles); }},
      {el::kMidPointInfo, [](BindingContext* c) { C_SetMidPointInfo(c, 3, doubles); }},
      {el::kGradientTransformInfo, [](BindingContext* c) { C_SetGradTransInfo(c, 3, doubles); }},
      {el::kHasMask, [](BindingContext* c) { C_HasMask(c); }},
      {el::kBeginMask,
       [](BindingContext* c) {
         CgiMask m{};
         m.head[0] = 5;
         m.a = 1;
         m.c = 3;
         m.r1 = cgi_f64(0.5);
         m.r2 = cgi_f64(-1);
         C_BeginMask(c, &m);
       }},
      {el::kEndMask, [](BindingContext* c) { C_EndMask(c); }},
      {el::kBeginImageMask, [](BindingContext* c) { C_BeginImageMask(c); }},
      {el::kEndImageMask, [](BindingContext* c) { C_EndImageMask(c); }},
      {el::kSymbolMatrix,
       [](BindingContext* c) {
         CgiMatrixBlock m{
             {cgi_f64(1), cgi_f64(0)}, cgi_i16(5), {cgi_f64(0), cgi_f64(2)}, cgi_i16(-6)};
         C_AddSymbolMatrix(c, &m);
       }},
      {el::kTransparencyData,
       [](BindingContext* c) { C_AddTransparencyData(c, cgi_f64(0.25), cgi_f64(4), 9); }},
      {el::kFillStrokeOpenCurve, [](BindingContext* c) { C_FillStrokeOpenCurve(c, 1, 2, 3); }},
      {el::kTextCurve, [](BindingContext* c) { C_IsTextCurve(c, 1); }},
      {el::kLayerStructure,
       [](BindingContext* c) {
         const CgiLayerStructure s{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10}};
         C_AddLayerStruct(c, &s);
       }},
      {el::kDeviceNPalette, [](BindingContext* c) { C_SetDeviceNPalette(c, 2, 3, palette); }},
      {el::kCurrentPageInfo,
       [](BindingContext* c) {
         CgiPageInfo p{};
         p.kind = 2;
         // The eight values run from 0 to 10.5 in steps of 1.5, so two that changed places would
         // be noticed.
         for (int i = 0; i < 8; ++i) p.values[i] = cgi_f64(i * 1.5);
         C_SetCurPageInfo(c, &p);
       }},
      {el::kBeginTextStream, [](BindingContext* c) { C_BeginAICSTextStream(c, 5); }},
      {el::kTextStream, [](BindingContext* c) { C_SetAICSTextStream(c, 5, stream); }},
      {el::kEndTextStream, [](BindingContext* c) { C_EndAICSTextStream(c); }},
      {el::kRenderTextReference,
       [](BindingContext* c) {
         const CgiTextReference ref{2.5, 11};
         C_RenderAICSTextRef(c, &ref);
       }},
      {el::kBeginDeviceNImage, [](BindingContext* c) { C_BeginDeviceNImage(c, 0x01020304); }},
      {el::kEndDeviceNImage, [](BindingContext* c) { C_EndDeviceNImage(c); }},
      {el::kCurrentPositionMode, [](BindingContext* c) { C_SetCurPosMode(c, 3); }},
  };
  // Every case gets a fresh context on both sides, so no state carries over from one call to the
  // next.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> direct;
    {
      // The directly attached context lives in its own scope and is gone before the layer is set
      // up; only the copied parameter bytes outlast it.
      Attached a;
      c.call(a.ctx);
      direct = parameters(a.driver->elements, c.code);
    }
    AttributeLayer l;
    c.call(l.ctx);
    // The count is checked apart from the bytes, because `parameters` looks at the last match and
    // would neither notice a duplicate nor tell a missing record from an empty one.
    EXPECT_EQ(l.of(c.code).size(), 1u) << c.code;
    EXPECT_EQ(parameters(l.driver->elements, c.code), direct) << c.code;
  }
}

// The translation by (10, 0) turns (5, 6) into (15, 6). Both the position the layer keeps and the
// one it sends must be the transformed one, so later emulation and the driver agree on it.
TEST(ExtensionAttributes, CurrentPositionGoesThroughTheTransformation) {
  AttributeLayer l;
  emulation::xf_push(l.emu().transforms,
                     emulation::xf_translation_node(emulation::kMatrix2D, 10, 0), true, false);
  const CgiPoint p = {cgi_i16(5), cgi_i16(6)};
  C_SetCurPosition(l.ctx, &p);
  EXPECT_DOUBLE_EQ(l.attributes().extension.current.x, 15.0);
  EXPECT_DOUBLE_EQ(l.attributes().extension.current.y, 6.0);
  const auto sent = l.only(el::kCurrentPosition).point();
  EXPECT_DOUBLE_EQ(sent.x, 15.0);
  EXPECT_DOUBLE_EQ(sent.y, 6.0);
}

TEST(ExtensionAttributes, ThreeDimensionalStateIsKeptWhileTheLayerDrawsIt) {
  AttributeLayer l([](RecordingDriver& d) {
    d.capabilities[85] = 0;
    d.capabilities[86] = 0;
  });
  // Set by hand after the picture body is open, and before the first 3-D call, since it decides
  // whether those calls are kept or passed on.
  l.emu().core.pass_3d = false;  // the layer projects 3-D itself
  const CgiValue direction[3] = {cgi_f64(1), cgi_f64(2), cgi_f64(3)};
  C_SetExtrusion(l.ctx, direction, 1);
  const CgiValue other[3] = {cgi_f64(9), cgi_f64(9), cgi_f64(9)};
  C_SetExtrusion(l.ctx, other, 2);  // off: the vector stays
  // One direction is closed and the other open, so that a swap of rows and columns would fail the
  // checks below.
  const std::uint16_t closed[2] = {1, 0};
  C_SetRectMeshAttrs(l.ctx, 4, 5, closed);
  // The first count is kept as 2 although 1 is given, while 5 stays as it is.
  C_SetRulings(l.ctx, 1, 5);
  // The first two modes are kept inverted: 0 sets `uniform_u` to 1 and 1 sets `uniform_v` to 0.
  // The third is kept as given, and the counts 3 and 4 are kept as their product, 12.
  const std::uint16_t modes[3] = {0, 1, 7};
  C_SetSurfaceAttrs(l.ctx, 3, 4, modes);
  C_SetViewStatus(l.ctx, 99, 1);
  C_SetSilEdgeMode(l.ctx, 1);
  // None of the calls above, the view status and silhouette edge mode included, may reach the
  // driver.
  EXPECT_EQ(l.sent(), std::vector<el::Code>{});

  const auto& x = l.attributes().extension;
  EXPECT_EQ(x.extrusion_on, 0u);
  EXPECT_DOUBLE_EQ(x.extrusion[2], 3.0);
  EXPECT_EQ(x.mesh_rows, 4);
  EXPECT_EQ(x.mesh_columns, 5);
  EXPECT_EQ(x.rows_closed, 1u);
  EXPECT_EQ(x.columns_closed, 0u);
  EXPECT_EQ(x.rulings[0], 2);
  EXPECT_EQ(x.rulings[1], 5);
  EXPECT_EQ(x.surface.control_points, 12u);
  EXPECT_EQ(x.surface.uniform_u, 1);
  EXPECT_EQ(x.surface.uniform_v, 0);
  EXPECT_EQ(x.surface.third, 7);
}

// Both directions share one list of knots, here 3 + 2 = 5 values. Each direction holds the index
// of its first knot and not a pointer, so it stays valid when the list grows and moves. Knot i of
// a direction is at `first_knot + i`.
TEST(ExtensionAttributes, KnotsOfBothDirectionsAreReferredToByOffset) {
  AttributeLayer l;
  const CgiValue u[3] = {cgi_f64(0), cgi_f64(0.5), cgi_f64(1)};
  const CgiValue v[2] = {cgi_f64(2), cgi_f64(3)};
  C_SetCurveSurfaceParameters(l.ctx, 0, 3, cgi_f64(0), cgi_f64(1), 3, u);
  C_SetCurveSurfaceParameters(l.ctx, 1, 2, cgi_f64(2), cgi_f64(3), 2, v);
  const auto& x = l.attributes().extension;
  ASSERT_EQ(x.knots.size(), 5u);
  const auto& second = x.surface.directions[1];
  EXPECT_EQ(second.order, 2u);
  EXPECT_EQ(second.knot_count, 2u);
  EXPECT_DOUBLE_EQ(x.knots[second.first_knot + 1], 3.0);
  EXPECT_DOUBLE_EQ(x.knots[x.surface.directions[0].first_knot + 1], 0.5);
}

// The runs go one way or the other, never both: with `pass_3d` off the layer keeps the two runs
// and sends nothing, with it on it sends one record and keeps none.
TEST(ExtensionAttributes, RunsAreCollectedUnlessTheDriverDrawsThreeDimensions) {
  for (const bool pass : {false, true}) {
    AttributeLayer l;
    l.emu().core.pass_3d = pass;
    const CgiObjectAttribute runs[2] = {{4, cgi_i16(2), 1, 0}, {6, cgi_i16(3), 0, 1}};
    C_SetObjectAttributes(l.ctx, 3, 2, runs);
    const auto& kept = l.attributes().extension.runs;
    EXPECT_EQ(kept.size(), pass ? 0u : 2u);
    EXPECT_EQ(l.of(el::kObjectAttributes).size(), pass ? 1u : 0u);
    if (!pass) {
      // The second run is checked because its values differ from the first: 6 points, a width of 3
      // read from an integer, and the last field set.
      EXPECT_EQ(kept[1].points, 6u);
      EXPECT_DOUBLE_EQ(kept[1].line_width, 3.0);
      EXPECT_EQ(kept[1].new_polyline, 1);
    }
  }
}

TEST(ExtensionAttributes, ColourProfileCodesAreProfilesEvenFromBlockText) {
  AttributeLayer l;
  // The call arrives at the driver as the start of a colour profile list with no parameters, so
  // the 2.5 does not travel with it.
  C_SetBlockTextForwardAdvDist(l.ctx, cgi_f64(2.5));
  EXPECT_EQ(l.only(el::kBeginColourProfileList).length(), 0u);
  C_AddColorProfile(l.ctx, "sRGB");
  EXPECT_EQ(l.only(el::kColourProfile).string(), "sRGB");
  // The recorder must be emptied here, or the profile records above would make the check for no
  // elements fail.
  l.forget();
  // A word spacing of 0.1 is no string: dropped.
  C_SetBlockTextWordSpacing(l.ctx, cgi_f64(0.1));
  EXPECT_TRUE(l.driver->elements.empty());
}

TEST(ExtensionAttributes, DropShadowsAreConvertedAndAnEmptyListIsAnError) {
  AttributeLayer l;
  CgiDropShadow s{};
  s.kind = 2;
  // The fixture selects colour mode 3, so colours in these tests have to be built as value
  // records.
  s.colour = value_rgb(0, 0, 255);
  s.index = 3;
  s.offsets[0] = cgi_i16(4);
  s.offsets[1] = cgi_i16(-4);
  s.reals[0] = cgi_f64(0.5);
  s.mode = 1;
  s.second = cgi_f64(7);
  C_SetDropShadowSpecs(l.ctx, 1, &s);
  // The reader moves on with each field, so the checks must follow the order of the record. It
  // stays usable until the next call of `only`, which replaces the bytes behind it.
  auto r = l.only(el::kDropShadowSpecs);
  EXPECT_EQ(r.word(), 2);
  EXPECT_EQ(colour_bytes(r), (std::array<std::uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(r.index(), 3);
  EXPECT_DOUBLE_EQ(r.vdc(), 4.0);
  EXPECT_DOUBLE_EQ(r.vdc(), -4.0);
  EXPECT_DOUBLE_EQ(r.real(), 0.5);
  // Checked before the empty list is sent, so that the error found afterwards is known to come
  // from that call.
  EXPECT_EQ(l.ctx->first_error, 0);

  l.forget();
  // With a count of 0 the valid specification behind the pointer does not matter: nothing is sent
  // and error 300 is set.
  C_SetDropShadowSpecs(l.ctx, 0, &s);
  EXPECT_TRUE(l.driver->elements.empty());
  EXPECT_EQ(l.ctx->first_error, 300);
}

// The two calls differ in their first value alone: 0 suppresses the whole record, 7 lets it
// through.
TEST(ExtensionAttributes, MeshFillColoursWithoutAFirstValueSendNothing) {
  AttributeLayer l;
  const CgiColour green = value_rgb(0, 255, 0);
  const std::uint8_t data[4] = {1, 2, 3, 4};
  C_SetMeshFillColors(l.ctx, 0, 1, 2, &green, 4, data, 5, 6, cgi_f64(1));
  EXPECT_TRUE(l.driver->elements.empty());
  C_SetMeshFillColors(l.ctx, 7, 1, 2, &green, 4, data, 5, 6, cgi_f64(1));
  auto r = l.only(el::kMeshFillColours);
  EXPECT_EQ(r.raw(4)[0], 7);
  // Steps over the eight bytes between the first value and the colour, which are not checked here.
  r.raw(8);
  EXPECT_EQ(colour_bytes(r), (std::array<std::uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(r.raw(4)[0], 5);
  EXPECT_EQ(r.raw(4)[0], 6);
  EXPECT_DOUBLE_EQ(r.real(), 1.0);
  // The data comes last in the record, although the call takes it before the 5, the 6 and the
  // real.
  EXPECT_EQ(r.data().size(), 4u);
}

// Both colours, the separate one and the one inside the block, must arrive as RGB, in that order
// and ahead of the name.
TEST(ExtensionAttributes, DeviceNColoursAreConvertedAndTheirNameKeepsItsZero) {
  AttributeLayer l;
  const CgiColour first = value_rgb(10, 20, 30);
  CgiDeviceNColour block{};
  block.colour = value_rgb(200, 100, 0);
  block.name = "Gold";
  block.name_length = 4;
  C_SetDeviceNColor(l.ctx, &first, &block);
  auto r = l.only(el::kDeviceNColour);
  EXPECT_EQ(colour_bytes(r), (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(colour_bytes(r), (std::array<std::uint8_t, 3>{200, 100, 0}));
  const auto name = r.data();
  // A name length of 4 is sent as five bytes, the last being the closing zero. The comparison
  // below therefore leaves that byte out and checks it on its own.
  ASSERT_EQ(name.size(), 5u);
  EXPECT_EQ(std::string(name.begin(), name.end() - 1), "Gold");
  EXPECT_EQ(name.back(), 0);
}

}  // namespace
}  // namespace metaink::test
