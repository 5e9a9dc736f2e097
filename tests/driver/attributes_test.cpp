// The line, marker, fill and edge attribute handlers, the dash patterns and the pens of lines.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string_view>

#include "driver/import.h"
#include "driver/pictures.h"
#include "driver/state.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::must_read;

// WMF function numbers and EMF record types are two separate numberings, so a test that runs both
// kinds has to pick the constant by kind before it searches the file.
constexpr std::uint32_t kWmfCreatePen = 0x02FA;
constexpr std::uint32_t kEmfCreatePen = 38;
constexpr std::uint32_t kWmfPolyline = 0x0325;
constexpr std::uint32_t kEmfPolyline16 = 87;

// Valid only while a device is open, since it goes through the open driver. It returns a reference
// to the live state, so a value needed after C_CloseDevice has to be copied before.
driver::DriverState& state() { return driver::open_driver()->state; }

// A 1000 x 1000 direct-colour picture of `kind` whose body `draw` fills; the finished file.
Metafile picture(int kind, const std::function<void(BindingContext*)>& draw) {
  return direct_picture(kind, 1000, draw);
}

// Each case sets a value and reads back what the driver stored. A bad hatch, edge type or marker
// type ends up as 1, 1 or 3, the values a picture starts with or falls back to, while negative
// types such as -37 and -41 are kept. A bad join, cap or line end leaves 0. A line type is stored
// even if unknown; what it looks like is settled when a line is drawn.
TEST(DrawingAttributes, OutOfRangeValuesAreIgnoredOrReplaced) {
  struct Case {
    const char* what;
    std::function<void(BindingContext*)> set;
    std::function<std::int32_t()> stored;
    // Two ends are packed into one number where both matter. Cap 4 on both ends gives 4 * 10 + 4 =
    // 44. Line end 14 at the end alone gives 0 * 100 + 14 = 14, while 14 at both ends would give
    // 1414.
    std::int32_t expected;
  } cases[] = {
      {"hatch 0", [](BindingContext* c) { CSetFillHatchInd(c, 0); },
       [] { return state().bundles.fill.hatch; }, 1},
      {"hatch 7", [](BindingContext* c) { CSetFillHatchInd(c, 7); },
       [] { return state().bundles.fill.hatch; }, 1},
      {"hatch -37", [](BindingContext* c) { CSetFillHatchInd(c, -37); },
       [] { return state().bundles.fill.hatch; }, -37},
      {"edge type 14", [](BindingContext* c) { CSetEdgeType(c, 14); },
       [] { return state().bundles.edge.type; }, 1},
      {"edge type -3", [](BindingContext* c) { CSetEdgeType(c, -3); },
       [] { return state().bundles.edge.type; }, -3},
      {"marker type 6", [](BindingContext* c) { CSetMarkerType(c, 6); },
       [] { return state().extras.marker.type; }, 3},
      {"marker type -41", [](BindingContext* c) { CSetMarkerType(c, -41); },
       [] { return state().extras.marker.type; }, -41},
      {"line type kept as given", [](BindingContext* c) { CSetLineType(c, 77); },
       [] { return state().bundles.line.type; }, 77},
      {"line join 2", [](BindingContext* c) { C_SetLineJoinType(c, 2); },
       [] { return state().extras.line.join; }, 2},
      {"line join 3 ignored", [](BindingContext* c) { C_SetLineJoinType(c, 3); },
       [] { return state().extras.line.join; }, 0},
      {"cap type 4 on both ends", [](BindingContext* c) { C_SetLineCapType(c, 4); },
       [] { return state().extras.line.start_cap.kind * 10 + state().extras.line.end_cap.kind; },
       44},
      {"cap type 5 ignored", [](BindingContext* c) { C_SetLineCapType(c, 5); },
       [] { return state().extras.line.start_cap.kind; }, 0},
      {"line end 14 at the end only",
       [](BindingContext* c) { C_SetLineEndStyleAttr(c, 2, 14, cgi_f64(2), cgi_f64(3)); },
       [] { return state().extras.line.start_end.kind * 100 + state().extras.line.end_end.kind; },
       14},
      {"line end 15 ignored",
       [](BindingContext* c) { C_SetLineEndStyleAttr(c, 3, 15, cgi_f64(1), cgi_f64(1)); },
       [] { return state().extras.line.end_end.kind; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects -999, so a picture body that never ran shows up as a failure.
    std::int32_t got = -999;
    picture(kEmf, [&](BindingContext* ctx) {
      c.set(ctx);
      // Read inside the body, because picture has closed the device by the time it returns and
      // state() then has no driver to look at.
      got = c.stored();
    });
    EXPECT_EQ(got, c.expected);
  }
}

// Some attribute handlers first ask the host whether to go on: a host that says stop makes the
// element's status 901, and the value is stored all the same.
TEST(DrawingAttributes, TheHandlersThatAskTheHostReport901AndStoreTheirValue) {
  const CgiColour red = rgb(255, 0, 0);
  // The first six rows are handlers that ask the host and so report 901. The last three, marker
  // colour, edge colour and edge width, do not ask and return 0 under the same callback. Red is
  // stored as 0x020000FF, with the red component in the lowest byte and 2 in the highest.
  struct Case {
    const char* what;
    std::function<std::uint16_t(BindingContext*)> set;
    std::function<bool()> stored;
    std::uint16_t status;
  } cases[] = {
      {"line type", [](BindingContext* c) { return CSetLineType(c, 4); },
       [] { return state().bundles.line.type == 4; }, 901},
      {"line width", [](BindingContext* c) { return CSetLineWidth(c, cgi_i16(7)); },
       [] { return state().bundles.line.width > 1; }, 901},
      {"line colour", [&](BindingContext* c) { return CSetLineColr(c, &red); },
       [] { return state().bundles.line.colour == 0x020000FFu; }, 901},
      {"fill colour", [&](BindingContext* c) { return CSetFillColr(c, &red); },
       [] { return state().bundles.fill.colour == 0x020000FFu; }, 901},
      {"text colour", [&](BindingContext* c) { return CSetTextColr(c, &red); },
       [] { return state().text_attributes.colour == 0x020000FFu; }, 901},
      {"character set", [](BindingContext* c) { return C_SetCharacterSet(c, 0x40000200, 1); },
       [] { return state().text_attributes.character_set_code == 0x40000200u; }, 901},
      {"marker colour", [&](BindingContext* c) { return CSetMarkerColr(c, &red); },
       [] { return state().extras.marker.colour == 0x020000FFu; }, 0},
      {"edge colour", [&](BindingContext* c) { return CSetEdgeColr(c, &red); },
       [] { return state().bundles.edge.colour == 0x020000FFu; }, 0},
      {"edge width", [](BindingContext* c) { return CSetEdgeWidth(c, cgi_i16(7)); },
       [] { return state().bundles.edge.width > 1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new import for each case, so a value stored by one row cannot make a later row pass.
    Import im(kEmf);
    // The host says stop to every question, and confirms it.
    im.host.callback = [](std::uint64_t, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, void*) -> std::uint32_t { return 1; };
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    C_BeginPicBody(im.ctx);
    EXPECT_EQ(c.set(im.ctx), c.status);
    EXPECT_TRUE(c.stored());
    // Taken away before the picture ends, so that the closing calls run without a host that
    // cancels them.
    im.host.callback = nullptr;
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
  }
}

TEST(DrawingAttributes, APictureStartsFromTheDefaults) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  // The first round shows the defaults. The second shows that a new picture in the same metafile
  // restores them, because each value set at the end of a round differs from its default, such as
  // line type 4 against 1.
  for (int pic = 0; pic < 2; ++pic) {
    C_BeginPic(im.ctx, "x");
    C_BeginPicBody(im.ctx);
    EXPECT_EQ(state().bundles.line.type, 1);
    EXPECT_EQ(state().extras.marker.type, 3);
    EXPECT_EQ(state().bundles.fill.hatch, 1);
    EXPECT_EQ(state().extras.line.end_cap.kind, 0);
    CSetLineType(im.ctx, 4);
    CSetMarkerType(im.ctx, 1);
    CSetFillHatchInd(im.ctx, 3);
    C_SetLineCapType(im.ctx, 2);
    C_EndPic(im.ctx);
  }
  C_CloseDevice(im.ctx);
}

TEST(DrawingAttributes, AGradientDescriptionKeepsItsStops) {
  picture(kEmf, [](BindingContext* c) {
    const CgiValue stops[2] = {cgi_f64(0.25), cgi_f64(0.75)};
    const CgiColour colours[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
    // Two stops go with three colours: the count passed is that of the stops, and the colour array
    // must hold one more.
    C_SetGradientDescription(c, 1, 2, stops, colours, 0);
    const driver::MultiStopGradient& g = state().extras.multi_stop;
    EXPECT_EQ(g.positions.size(), 2u);
    ASSERT_EQ(g.colours.size(), 3u);
  });
}

// The pen style that each line type draws with, as the metafile's pen records give it.
TEST(LineTypes, EachTypeDrawsWithItsPenStyle) {
  // The styles are the Windows pen styles: 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 the null
  // pen and 6 solid inside the frame. Several types share a style, and those without a pattern
  // here, such as 0, 7 and 14, are drawn like the solid type 1.
  const struct {
    std::int32_t type;
    std::uint16_t style;
  } cases[] = {{1, 6},  {2, 1}, {9, 1},  {3, 2},  {12, 2}, {-2, 2}, {4, 3}, {10, 3}, {11, 3},
               {-3, 3}, {5, 4}, {13, 4}, {-1, 4}, {-4, 5}, {7, 6},  {0, 6}, {-5, 6}, {14, 6}};
  for (int kind : {kStandardWmf, kEmf}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " type " << c.type);
      const Metafile m = picture(kind, [&](BindingContext* ctx) {
        CSetLineType(ctx, c.type);
        const CgiPoint line[2] = {point(100, 500), point(900, 500)};
        CLine(ctx, 2, line);
      });
      // The line's pen is the last one made before the line; EMF pens begin with the object
      // number.
      const std::size_t line = m.only(kind == kEmf ? kEmfPolyline16 : kWmfPolyline).offset;
      const metaink::testing::MetaRecord* pen = nullptr;
      // Records come in file order, so the last one that still lies before the line wins. Pens
      // made after the line are passed over.
      for (const auto* r : m.all(kind == kEmf ? kEmfCreatePen : kWmfCreatePen))
        if (r->offset < line) pen = r;
      ASSERT_NE(pen, nullptr);
      // An EMF pen has its 32-bit style after the 4-byte object number, a WMF pen has a 16-bit
      // style at the very start.
      EXPECT_EQ(kind == kEmf ? pen->u32(4) : pen->u16(0), c.style);
    }
  }
}

TEST(LineTypes, DefinitionsReplaceAppendAndOutliveThePicture) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  const std::int32_t replaced[3] = {6, 2, 1};
  // Type 2 already has a pattern, so this replaces it, while type 20 below is new.
  CSetLineEdgeTypeDef(im.ctx, 2, cgi_f64(-1), 3, replaced);
  const std::int32_t added[2] = {5, 5};
  CSetLineEdgeTypeDef(im.ctx, 20, cgi_f64(-1), 2, added);
  // The count of 0 decides, even though an array is passed along with it.
  CSetLineEdgeTypeDef(im.ctx, 21, cgi_f64(-1), 0, added);
  C_BeginPicBody(im.ctx);
  C_EndPic(im.ctx);
  // The definitions were made in the first picture; reading the table in the second one shows that
  // a new picture does not reset it, unlike the attributes.
  C_BeginPic(im.ctx, "x");
  const driver::LineTypeTable& table = state().line_types;
  const driver::LineTypeDef* two = driver::find_line_type(table, 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->dashes, (std::vector<std::uint32_t>{6, 2, 1}));
  ASSERT_NE(driver::find_line_type(table, 20), nullptr);
  EXPECT_EQ(driver::find_line_type(table, 20)->dashes.size(), 2u);
  // No dashes is no pattern: the type is drawn solid.
  EXPECT_EQ(driver::find_line_type(table, 21), nullptr);
  // Type 6 was never defined here and has no built-in pattern, so the search gives null. Callers
  // have to expect that for any type number.
  EXPECT_EQ(driver::find_line_type(table, 6), nullptr);
  ASSERT_NE(driver::find_line_type(table, -3), nullptr);
  // A built-in pattern that nobody redefined is still there after the other definitions.
  EXPECT_EQ(driver::find_line_type(table, -3)->dashes, (std::vector<std::uint32_t>{1, 3, 1, 8}));
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

// Which lines a metafile pen draws, under "Line Mode" 120 (exact lines) and 119 (all native).
TEST(LineTypes, PensDrawOnlyLinesTheyDrawExactly) {
  // The two expectations hold under exact lines: native is for dd_pen_is_native and outline_native
  // for dd_solid_pen_is_native. They can differ. A dashed line of width 1 passes the first and
  // fails the second, and a solid line of width 6 with a mitre join does the reverse. For a plain
  // solid line the change lies between widths 5 and 6.
  struct Case {
    const char* what;
    std::int32_t type;
    double device_width;
    std::uint16_t join, start_end, cap_kind;
    double cap_factor;
    bool native, outline_native;
  } cases[] = {
      {"solid 5", 1, 5, 0, 0, 0, 1, true, true},
      {"solid 6", 1, 6, 0, 0, 0, 1, false, false},
      {"solid 6 with a mitre join", 1, 6, 1, 0, 0, 1, false, true},
      {"dashed 1", 2, 1, 0, 0, 0, 1, true, false},
      {"dashed 2", 2, 2, 0, 0, 0, 1, false, false},
      {"arrow head", 1, 1, 0, 1, 0, 1, false, true},
      {"oversized square cap", 1, 1, 0, 0, 4, 1.5, false, true},
      {"oversized round cap", 1, 1, 0, 0, 3, 1.5, true, true},
  };
  for (const char* mode : {"Line Mode=120\n", "Line Mode=119\n"}) {
    const bool exact = std::string_view(mode).find("120") != std::string_view::npos;
    Import im(kEmf, Target::kMemory, mode);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    C_BeginPicBody(im.ctx);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << mode << c.what);
      // The state is written directly, since the cases need exact device widths. All cases share
      // one picture, so each of them sets every field that the table varies; a field left out
      // would keep the previous case's value.
      driver::Driver& d = *driver::open_driver();
      d.state.bundles.line.type = c.type;
      // The state holds the width before mapping. Dividing by the vertical scale makes device_line
      // come out at the wanted width again, which the check on line.width confirms.
      d.state.bundles.line.width = c.device_width / d.state.mapping_scale_y;
      d.state.extras.line.join = c.join;
      d.state.extras.line.start_end = {c.start_end, 1, 1};
      d.state.extras.line.end_cap = {c.cap_kind, c.cap_factor, 1};
      const driver::DeviceLine line = driver::device_line(d);
      EXPECT_EQ(line.width, c.device_width);
      // Under mode 119 the left side is true, so every line must be native; under 120 the table
      // decides.
      EXPECT_EQ(driver::dd_pen_is_native(d, line, driver::LineNesting::kNone), !exact || c.native);
      EXPECT_EQ(driver::dd_solid_pen_is_native(d, line), !exact || c.outline_native);
    }
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
  }
}

TEST(LineTypes, ALineEndDecidesTheCapAtItsEnd) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  C_BeginPicBody(im.ctx);
  // Cap 2 is set for both ends first and then survives at neither: line end 3 at the start gives a
  // start cap of 3, and line end 2 at the end gives an end cap of 0. device_line works this out,
  // so the result is read from the line and not from the stored attributes.
  C_SetLineCapType(im.ctx, 2);
  C_SetLineEndStyleAttr(im.ctx, 1, 3, cgi_f64(1), cgi_f64(1));
  C_SetLineEndStyleAttr(im.ctx, 2, 2, cgi_f64(1), cgi_f64(1));
  const driver::DeviceLine line = driver::device_line(*driver::open_driver());
  EXPECT_EQ(line.start_cap.kind, 3);
  EXPECT_EQ(line.end_cap.kind, 0);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
}

// A line of one point is one pixel in the line colour, at the point.
TEST(LineTypes, ALineOfOnePointIsAPixel) {
  constexpr std::uint32_t kWmfSetPixel = 0x041F, kEmfSetPixelV = 15;
  for (int kind : {kStandardWmf, kEmf}) {
    SCOPED_TRACE(kind);
    const Metafile m = picture(kind, [](BindingContext* c) {
      const CgiColour red = rgb(255, 0, 0);
      CSetLineColr(c, &red);
      // Two equal points, because the line is still passed as a list of two.
      const CgiPoint same[2] = {point(500, 500), point(500, 500)};
      CLine(c, 2, same);
    });
    EXPECT_EQ(m.count(kWmfPolyline) + m.count(kEmfPolyline16), 0u);
    const auto& pixel = m.only(kind == kEmf ? kEmfSetPixelV : kWmfSetPixel);
    // The EMF record has the 8 bytes of the point before the colour, the WMF record begins with
    // the colour. The mask drops the top byte, which is not a colour component.
    EXPECT_EQ(pixel.u32(kind == kEmf ? 8 : 0) & 0xFFFFFF, 0x0000FFu);
  }
}

// An element of `code` with the parameter bytes, sent to the open driver as it stands.
void send_element(std::uint32_t code, const std::vector<std::uint8_t>& params) {
  // Builds the record by hand and bypasses the binding. The 64 extra bytes stay zero and count in
  // the size given to dd_entry32, while the header states the length of the parameters alone. A
  // driver must be open.
  std::vector<std::uint8_t> r(sizeof(ElementHeader32) + params.size() + 64, 0);
  const ElementHeader32 header{code, static_cast<std::uint32_t>(params.size()), 0, {}};
  std::memcpy(r.data(), &header, sizeof header);
  std::copy(params.begin(), params.end(), r.begin() + sizeof header);
  dd_entry32(0, DRIVER_OP_ELEMENT, r.data(), static_cast<std::uint32_t>(r.size()));
}

// A colour attribute of a driver in indexed selection: a 32-byte slot led by the index.
void set_index(std::uint32_t code, std::uint8_t index) {
  // The index fills one byte, so 0 to 255 can be named, and the remaining 31 bytes stay zero.
  std::vector<std::uint8_t> slot(32, 0);
  slot[0] = index;
  send_element(code, slot);
}

// A colour value: the model, then the components from byte 24 of the slot.
void set_colour_value(std::uint32_t code, std::uint8_t model,
                      std::initializer_list<std::uint8_t> components) {
  std::vector<std::uint8_t> slot(32, 0);
  slot[0] = model;
  // Four components fill bytes 24 to 27. The slot ends at byte 32, so there must be no more than
  // eight.
  std::copy(components.begin(), components.end(), slot.begin() + 24);
  send_element(code, slot);
}

// COLOUR TABLE of one entry.
void set_entry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Three zero bytes follow the index, and the components begin at byte 4: entry 5 as red is 5, 0,
  // 0, 0, 255, 0, 0.
  send_element(0x522, {index, 0, 0, 0, r, g, b});
}

// An index names the colour-table entry in force when the shape is drawn, not the one in force
// when the index was set. The binding gives this driver direct colours, so the indexed elements
// go to it as records.
TEST(DrawingAttributes, AnIndexedColourTakesTheTableEntryInForceWhenDrawn) {
  constexpr std::uint32_t kLineColour = 0x504, kFillColour = 0x517, kTextColour = 0x50E;
  constexpr std::uint32_t kEmfCreateBrush = 39, kEmfSetTextColor = 24;
  constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
  const CgiPoint line[2] = {point(100, 500), point(900, 500)};
  const CgiPoint square[4] = {point(100, 100), point(400, 100), point(400, 400), point(100, 400)};
  struct Case {
    const char* what;
    std::function<void(BindingContext*)> draw;
    // The type of record to collect and the offset of the colour in it. A pen has object number,
    // style and an 8-byte width before the colour, so 16; a brush has object number and style, so
    // 8; a text colour record begins with it, so 0.
    std::uint32_t record;
    std::size_t colour_at;
    std::vector<std::uint32_t> colours;  // 0x00BBGGRR of each such record, in order
    // Sent to the driver as its selection mode: 0 for indexed in most cases, 3 for colour values
    // in the last.
    std::uint8_t selection = 0;
  } cases[] = {
      {"line colour set before its entry",
       [&](BindingContext* c) {
         set_index(kLineColour, 5);
         set_entry(5, 255, 0, 0);
         CLine(c, 2, line);
       },
       kEmfCreatePen,
       16,
       {kRed}},
      {"the body's default line index 1",
       [&](BindingContext* c) {
         // No index is set here, so the green can come only from the default index.
         set_entry(1, 0, 255, 0);
         CLine(c, 2, line);
       },
       kEmfCreatePen,
       16,
       {kGreen}},
      {"an entry redefined between two lines",
       [&](BindingContext* c) {
         set_index(kLineColour, 5);
         set_entry(5, 255, 0, 0);
         CLine(c, 2, line);
         // The index stays 5 and just the entry changes. The second line must still get a pen of
         // its own, so a pen may not be reused merely because the index is the same.
         set_entry(5, 0, 0, 255);
         CLine(c, 2, line);
       },
       kEmfCreatePen,
       16,
       {kRed, kBlue}},
      {"fill colour",
       [&](BindingContext* c) {
         // Solid interior, so that the polygon is filled with a brush in the fill colour.
         CSetFillIntStyle(c, 1);
         set_index(kFillColour, 7);
         set_entry(7, 0, 0, 255);
         CPolygon(c, 4, square);
       },
       kEmfCreateBrush,
       8,
       {kBlue}},
      {"text colour",
       [&](BindingContext* c) {
         set_index(kTextColour, 7);
         set_entry(7, 0, 255, 0);
         CText(c, &line[0], 1, "ab");
       },
       kEmfSetTextColor,
       0,
       {kGreen}},
      // Colour values (selection mode 3) name their colour by model and components, never an
      // entry.
      {"RGB and CMYK colour values",
       [&](BindingContext* c) {
         // Entry 1 is made green as a trap: if the model number 1 were taken for an index, the
         // first line would come out green instead of blue.
         set_entry(1, 0, 255, 0);
         set_colour_value(kLineColour, 1, {0, 0, 255, 0});
         CLine(c, 2, line);
         // Model 2 is CMYK: full magenta and yellow without cyan or black make red.
         set_colour_value(kLineColour, 2, {0, 255, 255, 0});
         CLine(c, 2, line);
       },
       kEmfCreatePen,
       16,
       {kBlue, kRed},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Import im(kEmf);
    C_OpenDevice(im.ctx, "x");
    C_BeginPic(im.ctx, "x");
    CSetColrSelMode(im.ctx, 1);
    // Follows the binding's own call, because it must override the direct mode in the driver while
    // the binding still believes in direct colours. It also has to come before the body begins.
    send_element(0x202, {c.selection, 0});  // COLOUR SELECTION MODE
    const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    c.draw(im.ctx);
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const Metafile m = must_read(im.result());
    std::vector<std::uint32_t> got;
    for (const auto* r : m.all(c.record)) got.push_back(r->u32(c.colour_at) & 0xFFFFFF);
    // Compares the whole list, so a missing or extra record fails the case as well as a wrong
    // colour.
    EXPECT_EQ(got, c.colours);
  }
}

}  // namespace
}  // namespace metaink::test
