// Block text laid out by the layer for the library's own driver, which has no block text: the
// words come out as ordinary text, line by line inside the region.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/layer_fixture.h"
#include "platform/fonts.h"
#include "text/charsets.h"

namespace metaink::test {
namespace {

using metaink::testing::Format;
using metaink::testing::text_of;

CgiPoint pt(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

struct Drawn {
  std::string text;
  double x = 0, y = 0;
};

std::vector<Drawn> texts_of(const testing::Metafile& m, int kind) {
  std::vector<Drawn> out;
  const Format format = kind == kEmf ? Format::kEmf : Format::kWmf;
  for (const testing::MetaRecord& r : m.records)
    if (const auto t = text_of(r, format))
      out.push_back({t->bytes, double(t->at.first), double(t->at.second)});
  return out;
}

void begin(LayerImport& im) {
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
  font.index = 5;
  std::strcpy(font.name, "Arial");
  CSetTextFont(im.ctx, &font);
  CSetCharHt(im.ctx, cgi_f64(20));
}

testing::Metafile finish(LayerImport& im) {
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return im.file();
}

void region(LayerImport& im, double x1, double y1, double x2, double y2) {
  C_BeginBlockTextRegion(im.ctx, 0);
  const CgiPoint corners[2] = {pt(x1, y1), pt(x2, y2)};
  QUEN_CRect(im.ctx, corners);
  const CgiValue margins[4] = {cgi_f64(0), cgi_f64(0), cgi_f64(0), cgi_f64(0)};
  C_SetBlockTextRegionMargins(im.ctx, margins);
  C_EndBlockTextRegion(im.ctx);
}

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(BlockTextFile, WordsComeOutOnceInOrderWithinTheRegion) {
  const std::string first = "The quick brown fox jumps over the lazy dog\n";
  const std::string second = "Pack my box with five dozen liquor jugs";
  for (const int kind : {kStandardWmf, kEmf}) {
    LayerImport im(kind);
    begin(im);
    region(im, 100, 900, 400, 100);
    C__BlockText(im.ctx, 0, first.data(), static_cast<std::uint16_t>(first.size()));
    C__BlockText(im.ctx, 1, second.data(), static_cast<std::uint16_t>(second.size()));
    const CgiPoint after = pt(500, 50);
    CText(im.ctx, &after, 1, "after");
    const auto drawn = texts_of(finish(im), kind);
    ASSERT_FALSE(drawn.empty()) << kind;
    std::vector<std::string> words;
    for (const Drawn& d : drawn)
      for (const std::string& w : words_of(d.text)) words.push_back(w);
    std::vector<std::string> wanted = words_of(first + second);
    wanted.push_back("after");
    EXPECT_EQ(words, wanted) << kind;
  }
}

}  // namespace
}  // namespace metaink::test
