// Text through the layer into the library's own driver: the face and the characters that the
// finished metafile holds, read back by the metafile reader.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>
#include <utility>

#include "emulation/layer_fixture.h"
#include "text/charsets.h"
#include "text/text_picture.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::MetaRecord;
using metaink::testing::text_of;

constexpr std::uint32_t kWmfCreateFont = 0x02FB, kEmfExtCreateFont = 82;
constexpr std::size_t kWmfFace = 18;  // after height, width, escapement, orientation, weight ...
constexpr std::size_t kEmfFace = 32;  // after the object index and the LOGFONTW head

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

// The face names of the fonts that the file creates (8-bit for WMF, UTF-16 for EMF, narrowed).
std::vector<std::string> faces(const testing::Metafile& m, int kind) {
  std::vector<std::string> out;
  const bool emf = kind == kEmf;
  for (const MetaRecord* r : m.all(emf ? kEmfExtCreateFont : kWmfCreateFont)) {
    std::string face;
    const std::size_t at = emf ? kEmfFace : kWmfFace;
    for (std::size_t i = at; i + (emf ? 1 : 0) < r->data.size(); i += emf ? 2 : 1) {
      const std::uint32_t unit = emf ? r->u16(i) : r->u8(i);
      if (unit == 0) break;
      face.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
    }
    out.push_back(face);
  }
  return out;
}

// A context in `mode` (0 through the layer, 1 the driver alone) whose metafile is read back.
struct Attached : Import {
  Attached(int kind, std::uint16_t mode) : Import(kind, Target::kMemory, "", mode) {}
  testing::Metafile file() const { return testing::must_read(result()); }
};

// A picture whose text names its font and character set as a filter would, through `mode`,
// turned by `degrees` (through the layer only).
testing::Metafile text_picture(int kind, const char* font_name, const std::string& line,
                               std::uint16_t mode = 0, double degrees = 0) {
  Attached im(kind, mode);
  EXPECT_EQ(im.init_status, 0);
  open_text_body(im.ctx, font_name, 60);
  if (degrees != 0) {
    C_SetTranRotation2D(im.ctx, cgi_f64(degrees * std::numbers::pi / 180), 1);
    // The orientation turns with the transformation in force when it is set.
    const CgiValue upright[4] = {cgi_f64(0), cgi_f64(1), cgi_f64(1), cgi_f64(0)};
    CSetCharOri(im.ctx, upright);
  }
  const CgiPoint at = pt(100, 500);
  C_Text(im.ctx, &at, 1, line.data(), static_cast<std::int32_t>(line.size()));
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

// The weight of the font that the file creates (LOGFONT's lfWeight).
std::int32_t weight_of(const MetaRecord& font, int kind) {
  constexpr std::size_t kWmfWeight = 8, kEmfWeight = 20;
  return kind == kEmf ? font.i32(kEmfWeight) : font.i16(kWmfWeight);
}

TEST(LayerTextFile, StyleWordsAroundAFamilyChooseTheWeightNotTheFace) {
  constexpr std::int32_t kBold = 700;
  for (const int kind : {kStandardWmf, kEmf}) {
    const testing::Metafile m = text_picture(kind, "Arial Bold", "heavy");
    const auto names = faces(m, kind);
    const auto at = std::find(names.begin(), names.end(), "Arial");
    ASSERT_NE(at, names.end()) << kind;
    const auto fonts = m.all(kind == kEmf ? kEmfExtCreateFont : kWmfCreateFont);
    EXPECT_EQ(weight_of(*fonts[static_cast<std::size_t>(at - names.begin())], kind), kBold) << kind;
  }
}

TEST(LayerTextFile, ANamedFontAndItsCharactersReachTheFile) {
  const std::string line =
      "Gr\xFC\xDF"
      "e";  // in code page 1252
  for (const auto& [kind, mode] : {std::pair{kStandardWmf, 0}, std::pair{kEmf, 0},
                                   std::pair{kStandardWmf, 1}, std::pair{kEmf, 1}}) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode);
    const testing::Metafile m = text_picture(kind, "Arial", line, static_cast<std::uint16_t>(mode));
    const auto names = faces(m, kind);
    EXPECT_NE(std::find(names.begin(), names.end(), "Arial"), names.end()) << kind;
    const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
    std::vector<std::string> texts;
    for (const MetaRecord& r : m.records) {
      if (const auto t = text_of(r, format)) texts.push_back(t->bytes);
    }
    ASSERT_EQ(texts.size(), 1u) << kind;
    EXPECT_EQ(texts[0], line) << kind;
  }
}

// A client that selects fonts by index (the default) names them through its FONT LIST.
TEST(LayerTextFile, AFontChosenByIndexFromTheFontListIsThatFace) {
  for (const auto& [kind, mode] : {std::pair{kStandardWmf, 0}, std::pair{kEmf, 0},
                                   std::pair{kStandardWmf, 1}, std::pair{kEmf, 1}}) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind << " mode " << mode);
    Attached im(kind, static_cast<std::uint16_t>(mode));
    C_OpenDevice(im.ctx, "x");
    CSetVDCType(im.ctx, 1);
    const char* const names[] = {"Times New Roman", "Courier New"};
    CSetFontList(im.ctx, 2, names);
    // Font names in code page 1252, said before the picture, as a filter says it.
    C_SetCharacterSet(im.ctx, text::kCharsetAnsi, 2);
    C_BeginPic(im.ctx, "x");
    const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    CSetTextFontInd(im.ctx, 2);
    CSetCharHt(im.ctx, cgi_f64(60));
    const CgiPoint at = pt(100, 500);
    CText(im.ctx, &at, 1, "by index");
    C_EndPic(im.ctx);
    C_CloseDevice(im.ctx);
    const auto names_seen = faces(im.file(), kind);
    EXPECT_NE(std::find(names_seen.begin(), names_seen.end(), "Courier New"), names_seen.end())
        << kind;
    EXPECT_EQ(std::find(names_seen.begin(), names_seen.end(), "Times New Roman"), names_seen.end())
        << kind;
  }
}

// The font that draws a text, in the file: its height and escapement (LOGFONT's first and third
// fields).
std::pair<std::int32_t, std::int32_t> height_and_escapement(const testing::Metafile& m, int kind,
                                                            const char* face) {
  const auto names = faces(m, kind);
  const auto at = std::find(names.begin(), names.end(), face);
  EXPECT_NE(at, names.end()) << kind;
  if (at == names.end()) return {};
  const MetaRecord& font =
      *m.all(kind == kEmf ? kEmfExtCreateFont
                          : kWmfCreateFont)[static_cast<std::size_t>(at - names.begin())];
  if (kind == kEmf) return {font.i32(4), font.i32(12)};  // after the object index
  return {font.i16(0), font.i16(4)};
}

// A quarter turn keeps the text's height and turns its baseline.
TEST(LayerTextFile, TextTurnedByAQuarterKeepsItsHeight) {
  for (const int kind : {kStandardWmf, kEmf}) {
    const auto [height, flat] =
        height_and_escapement(text_picture(kind, "Arial", "up"), kind, "Arial");
    const auto [turned_height, escapement] =
        height_and_escapement(text_picture(kind, "Arial", "up", 0, 90), kind, "Arial");
    EXPECT_NE(height, 0) << kind;
    EXPECT_EQ(turned_height, height) << kind;
    EXPECT_EQ(flat % 3600, 0) << kind;
    EXPECT_EQ(escapement % 3600, 900) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
