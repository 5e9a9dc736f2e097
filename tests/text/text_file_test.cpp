// Text through the layer into the library's own driver: the face and the characters that the
// finished metafile holds, read back by the metafile reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emulation/layer_fixture.h"
#include "text/charsets.h"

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

// A picture whose text names its font and character set as a filter would, through mode 0.
testing::Metafile text_picture(int kind, const char* font_name, const std::string& line) {
  LayerImport im(kind);
  EXPECT_EQ(im.init_status, 0);
  C_OpenDevice(im.ctx, "x");
  CSetVDCType(im.ctx, 1);
  CSetFontSelMode(im.ctx, 1);
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {pt(0, 0), pt(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  for (const std::uint16_t slot : {1, 2}) C_SetCharacterSet(im.ctx, text::kCharsetAnsi, slot);
  CgiFont font{};
  font.index = static_cast<std::int32_t>(std::strlen(font_name));
  std::strncpy(font.name, font_name, sizeof font.name - 1);
  CSetTextFont(im.ctx, &font);
  CSetCharHt(im.ctx, cgi_f64(60));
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
  for (const int kind : {kStandardWmf, kEmf}) {
    const testing::Metafile m = text_picture(kind, "Arial", line);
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
  for (const int kind : {kStandardWmf, kEmf}) {
    LayerImport im(kind);
    C_OpenDevice(im.ctx, "x");
    CSetVDCType(im.ctx, 1);
    const char* const names[] = {"Times New Roman", "Courier New"};
    CSetFontList(im.ctx, 2, names);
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
  }
}

}  // namespace
}  // namespace metaink::test
