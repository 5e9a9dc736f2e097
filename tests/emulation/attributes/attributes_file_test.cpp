// Attributes through the layer and the library's own driver: the metafile says the same as when
// the filter talks to the driver directly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "emulation/attributes/attribute_support.h"
#include "text/charsets.h"

namespace metaink::test {
namespace {

using testing::Metafile;

// The extent is fixed at 2000 x 1000, and the scenes below keep their coordinates inside it. The
// call has to be qualified: inside the unnamed namespace a plain `drawn` finds this overload first
// and hides the four-number one of the support header.
Metafile drawn(int kind, std::uint16_t mode, const std::function<void(BindingContext*)>& body) {
  return test::drawn(kind, mode, 2000, 1000, body);
}

// A square whose corner of least x and y is (x, y). The first corner is not repeated at the end,
// since a polygon closes itself.
void ring(BindingContext* ctx, int x, int y, int side) {
  const CgiPoint r[4] = {point(x, y), point(x + side, y), point(x + side, y + side),
                         point(x, y + side)};
  CPolygon(ctx, 4, r);
}

void line(BindingContext* ctx, int x0, int y0, int x1, int y1) {
  const CgiPoint l[2] = {point(x0, y0), point(x1, y1)};
  CLine(ctx, 2, l);
}

// Each scene is drawn twice for each kind of metafile, in mode 0 through the layer and in mode 1
// straight to the driver, and the two results must agree record by record.
TEST(AttributesInTheFile, EachAttributeDrawsAsWithoutTheLayer) {
  const struct {
    const char* name;
    std::function<void(BindingContext*)> body;
  } scenes[] = {
      {"line types, widths and colours",
       [](BindingContext* c) {
         // Type 5 gives width 20, colour (200, 55, 7) and a line at y 500, so the five lines
         // differ in every attribute and the colour channels stay within 0 to 255.
         for (int type = 1; type <= 5; ++type) {
           CSetLineType(c, type);
           CSetLineWidth(c, cgi_i16(static_cast<std::int16_t>(type * 4)));
           const CgiColour colour = rgb(40 * type, 255 - 40 * type, 7);
           CSetLineColr(c, &colour);
           line(c, 100, 100 * type, 1900, 100 * type);
         }
       }},
      {"line caps and joins",
       [](BindingContext* c) {
         CSetLineWidth(c, cgi_i16(30));
         C_SetLineCapType(c, 2);
         C_SetLineJoinType(c, 1);
         // Two segments that meet at one corner, so the wide line shows both its caps and its
         // join.
         const CgiPoint zig[3] = {point(100, 100), point(500, 900), point(900, 100)};
         CLine(c, 3, zig);
       }},
      {"solid fills with visible edges",
       [](BindingContext* c) {
         CSetFillIntStyle(c, 1);
         const CgiColour fill = rgb(0, 128, 255), edge = rgb(200, 0, 0);
         CSetFillColr(c, &fill);
         CSetEdgeVis(c, 1);
         CSetEdgeColr(c, &edge);
         CSetEdgeWidth(c, cgi_i16(12));
         CSetEdgeType(c, 2);
         ring(c, 100, 100, 400);
         // The edge attributes stay as they are, so the second square differs from the first in
         // its interior style and its place alone.
         CSetFillIntStyle(c, 0);
         ring(c, 600, 100, 400);
       }},
      {"native hatches",
       [](BindingContext* c) {
         CSetFillIntStyle(c, 3);
         const CgiColour fill = rgb(0, 100, 0);
         CSetFillColr(c, &fill);
         // Squares start at x 100, 400 and so on to 1600. With a side of 250 they leave gaps of
         // 50, and the last ends at 1850, inside the extent.
         for (int h = 1; h <= 6; ++h) {
           CSetFillHatchInd(c, h);
           ring(c, 300 * h - 200, 300, 250);
         }
       }},
      {"markers",
       [](BindingContext* c) {
         CSetMarkerType(c, 2);
         CSetMarkerSize(c, cgi_i16(20));
         const CgiColour colour = rgb(255, 0, 255);
         CSetMarkerColr(c, &colour);
         const CgiPoint at[2] = {point(500, 500), point(1500, 500)};
         CMarker(c, 2, at);
       }},
  };
  for (const int kind : {kEmf, kPlaceableWmf}) {
    for (const auto& s : scenes) {
      const Metafile layer = drawn(kind, 0, s.body);
      const Metafile direct = drawn(kind, 1, s.body);
      const std::string what = std::string(s.name) + (kind == kEmf ? " emf" : " wmf");
      // This has to stop the test on a mismatch: the loop below indexes both record lists by the
      // length of the first, and a shorter second list would be read past its end.
      ASSERT_EQ(layer.types(), direct.types()) << what;
      EXPECT_GT(layer.types().size(), 6u) << what;  // more than the frame of a picture
      for (std::size_t i = 0; i < layer.records.size(); ++i)
        EXPECT_EQ(layer.records[i].data, direct.records[i].data)
            << what << ", record " << i << " of type " << layer.records[i].type;
    }
  }
}

// Attributes in a client's narrow and odd forms: real VDC as floats, indexes of 8 bits and
// reals in fixed point; the layer reads them as the binding wrote them and re-sends them wide.
TEST(AttributesInTheFile, ClientPrecisionsChangeNothingInTheFile) {
  // Draws the same picture in either mode, so the mode is the one thing that differs between the
  // two files compared below.
  const auto picture = [](std::uint16_t mode) {
    Import im(kEmf, Target::kMemory, "", mode);
    C_OpenDevice(im.ctx, "precisions");
    CSetVDCType(im.ctx, 1);
    CSetIndPrec(im.ctx, 8);
    CSetRealPrec(im.ctx, 1, 16, 16);
    C_BeginPic(im.ctx, "precisions");
    // 9 and 23 make up a 32-bit floating-point real, which is the form that `cgi_f32` gives to the
    // coordinates and widths below. The two must agree, or the values would be read in the wrong
    // form.
    CSetVDCRealPrec(im.ctx, 0, 9, 23);
    CSetColrSelMode(im.ctx, 1);
    // The extent is small so that widths such as 0.25 and 0.5 have a visible size; they also have
    // no whole-number form, so a reading as integers would show.
    const CgiPoint extent[2] = {{cgi_f32(0), cgi_f32(0)}, {cgi_f32(20), cgi_f32(10)}};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    CSetLineType(im.ctx, 3);
    CSetLineWidth(im.ctx, cgi_f32(0.25f));
    const CgiColour red = rgb(255, 0, 0);
    CSetLineColr(im.ctx, &red);
    const CgiPoint l[2] = {{cgi_f32(1), cgi_f32(1)}, {cgi_f32(19), cgi_f32(9)}};
    CLine(im.ctx, 2, l);
    CSetFillIntStyle(im.ctx, 3);
    CSetFillHatchInd(im.ctx, 4);
    CSetEdgeVis(im.ctx, 1);
    CSetEdgeWidth(im.ctx, cgi_f32(0.5f));
    const CgiPoint r[3] = {
        {cgi_f32(2), cgi_f32(2)}, {cgi_f32(8), cgi_f32(2)}, {cgi_f32(5), cgi_f32(8)}};
    CPolygon(im.ctx, 3, r);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    return testing::must_read(im.result());
  };
  const Metafile layer = picture(0), direct = picture(1);
  ASSERT_EQ(layer.types(), direct.types());
  for (std::size_t i = 0; i < layer.records.size(); ++i)
    EXPECT_EQ(layer.records[i].data, direct.records[i].data)
        << "record " << i << " of type " << layer.records[i].type;
}

// The attributes that SAVE PRIMITIVE CONTEXT of everything keeps, with a character height and
// a line width beside them, set from `shade`.
void paint(BindingContext* c, std::uint32_t shade, std::int32_t type) {
  // `shade` must not exceed 255, or the unsigned subtraction wraps. Shade 200 with type 2 gives
  // colour (200, 55, 100), height 60 and width 6; shade 10 with type 4 gives (10, 245, 5), height
  // 12 and width 12.
  const CgiColour colour = rgb(shade, 255 - shade, shade / 2);
  CSetLineType(c, type);
  CSetLineColr(c, &colour);
  CSetMarkerColr(c, &colour);
  CSetTextColr(c, &colour);
  CSetFillColr(c, &colour);
  CSetEdgeColr(c, &colour);
  CSetCharHt(c, cgi_i16(static_cast<std::int16_t>(shade / 4 + 10)));
  CSetLineWidth(c, cgi_i16(static_cast<std::int16_t>(type * 3)));
}

// Draws a line, an edged and filled square and a text, which together use the line, edge, fill and
// text attributes that `paint` sets. Interior style and edge visibility are set here on each call,
// so they do not depend on what a restore brings back.
void shapes(BindingContext* c) {
  CSetFillIntStyle(c, 1);
  CSetEdgeVis(c, 1);
  line(c, 100, 100, 900, 400);
  ring(c, 200, 200, 300);
  const CgiPoint at = point(100, 800);
  CText(c, &at, 1, "Ab");
}

// Two pictures under a scale of 2, each drawing `body`.
Metafile two_pictures(const std::function<void(BindingContext*)>& body) {
  Import im(kEmf, Target::kMemory, "", 0);
  C_OpenDevice(im.ctx, "restore");
  CSetFontSelMode(im.ctx, 1);
  for (const char* name : {"first", "second"}) {
    C_BeginPic(im.ctx, name);
    CSetColrSelMode(im.ctx, 1);
    const CgiPoint extent[2] = {point(0, 0), point(2000, 1000)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    // The scale makes a restore that applied it a second time to a kept height or width show up as
    // a different record; without a scale that would go unnoticed.
    const CgiValue two[2] = {cgi_f64(2), cgi_f64(2)};
    C_SetTranScale2D(im.ctx, two, 0);
    for (const std::uint16_t slot : {1, 2}) C_SetCharacterSet(im.ctx, text::kCharsetAnsi, slot);
    CgiFont font{};
    font.index = 5;
    std::strncpy(font.name, "Arial", sizeof font.name - 1);
    CSetTextFont(im.ctx, &font);
    body(im.ctx);
    C_EndPic(im.ctx);
  }
  C_CloseDevice(im.ctx);
  return testing::must_read(im.result());
}

TEST(AttributesInTheFile, WhatARestoreBringsBackDrawsAsIfNothingHadChanged) {
  // The first shapes use shade 10 and the second must be back at shade 200, which the other file
  // gets by calling `paint` again instead of restoring.
  const Metafile restored = two_pictures([](BindingContext* c) {
    paint(c, 200, 2);
    CSavePrimContext(c, 0);
    CSavePrimContext(c, metaink::element::kCharacterHeight);
    CSavePrimContext(c, metaink::element::kLineWidth);  // shares the clip rectangle's stack
    paint(c, 10, 4);
    shapes(c);
    // Restores run in the reverse order of the saves, so that entries on a shared stack come off
    // in turn.
    CResPrimContext(c, metaink::element::kLineWidth);
    CResPrimContext(c, metaink::element::kCharacterHeight);
    CResPrimContext(c, 0);
    shapes(c);
  });
  const Metafile unchanged = two_pictures([](BindingContext* c) {
    paint(c, 10, 4);
    shapes(c);
    paint(c, 200, 2);
    shapes(c);
  });
  // Counting the texts keeps the comparison from passing when both files lack them.
  std::size_t texts = 0;
  for (const auto& r : restored.records)
    texts += testing::text_of(r, testing::Format::kEmf) ? 1 : 0;
  EXPECT_EQ(texts, 4u);  // twice in each picture
  ASSERT_EQ(restored.types(), unchanged.types());
  for (std::size_t i = 0; i < restored.records.size(); ++i)
    EXPECT_EQ(restored.records[i].data, unchanged.records[i].data)
        << "record " << i << " of type " << restored.records[i].type;
}

}  // namespace
}  // namespace metaink::test
