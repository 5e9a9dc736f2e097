// PostScript pass-through and layer comments: the escape records of a WMF, none in an EMF.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/import.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::must_read;

constexpr std::uint32_t kWmfEscape = 0x0626, kWmfRectangle = 0x041B, kWmfSetRop2 = 0x0104;
constexpr std::uint16_t kComment = 15, kPostScriptData = 37, kPostScriptIgnore = 38;
constexpr std::uint32_t kEps = 224;

std::uint16_t u16_at(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) |
                                    static_cast<std::uint8_t>(s[at + 1]) << 8);
}

struct Escape {
  std::uint16_t number;
  std::string data;  // after the escape's byte count
};

std::vector<Escape> escapes_of(const Metafile& file) {
  std::vector<Escape> found;
  for (const MetaRecord* r : file.all(kWmfEscape)) {
    const std::uint16_t count = r->u16(2);
    Escape e{r->u16(0), std::string(r->data.begin() + 4, r->data.begin() + 4 + count)};
    // PostScript data count their own bytes once more.
    if (e.number == kPostScriptData) {
      EXPECT_EQ(u16_at(e.data, 0), count - 2u);
      e.data.erase(0, 2);
    }
    found.push_back(e);
  }
  return found;
}

// A 1000 x 1000 picture whose body runs `body`; EPS mode on before it when `eps` is set.
template <typename Body>
Metafile picture(int kind, Body body, bool eps = false) {
  Import im(kind);
  C_OpenDevice(im.ctx, "eps");
  if (eps) C_EPSMode(im.ctx, 0);
  C_BeginPic(im.ctx, "eps");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(1000, 1000)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  body(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return must_read(im.result());
}

void eps_data(BindingContext* ctx, std::uint32_t type, const std::string& bytes) {
  const CgiPoint corners[2] = {point(100, 200), point(300, 400)};
  C_BeginData(ctx, corners, type, 0);
  C_Data(ctx, static_cast<std::int32_t>(bytes.size()), bytes.data());
  C_EndData(ctx);
}

TEST(PostScript, EpsDataTravelsInEscapesAroundAGreyPlaceholder) {
  const std::string data(70000, 'x');
  for (std::uint16_t no_placeholder : {0, 1}) {
    const Metafile file = picture(kPlaceableWmf, [&](BindingContext* ctx) {
      C_EPSMode(ctx, no_placeholder);
      eps_data(ctx, kEps, data);
    });
    const std::vector<Escape> e = escapes_of(file);
    // EPS mode came after BEGIN PICTURE: only END PICTURE's "stop ignoring" follows the data.
    ASSERT_EQ(e.size(), 9u) << no_placeholder;
    EXPECT_EQ(e.back().number, kPostScriptIgnore);
    EXPECT_EQ(u16_at(e.back().data, 0), 0);
    const std::string& prologue = e[0].data;
    EXPECT_EQ(e[0].number, kPostScriptData);
    EXPECT_TRUE(prologue.starts_with("/pp_save save def\r"));
    EXPECT_TRUE(
        prologue.ends_with("/pp_bx1 100 def /pp_by1 200 def /pp_bx2 300 def "
                           "/pp_by2 400 def\r"))
        << prologue;
    EXPECT_EQ(e[1].number, kPostScriptIgnore);
    EXPECT_EQ(u16_at(e[1].data, 0), 0);
    EXPECT_EQ(e[2].number, kPostScriptIgnore);
    EXPECT_EQ(u16_at(e[2].data, 0), 1);
    EXPECT_TRUE(e[3].data.ends_with("end\r"));
    // 70000 bytes in escapes of at most 32765, then the epilogue.
    EXPECT_EQ(e[4].data.size(), 32765u);
    EXPECT_EQ(e[5].data.size(), 32765u);
    EXPECT_EQ(e[6].data.size(), 70000u - 2 * 32765u);
    EXPECT_EQ(e[4].data + e[5].data + e[6].data, data);
    EXPECT_EQ(e[7].data, "\tpp_save restore\r");
    // The device box is drawn with "no operation", so only PostScript printers see it.
    EXPECT_EQ(file.count(kWmfRectangle), no_placeholder ? 1u : 2u);
    std::vector<std::uint16_t> rops;
    for (const MetaRecord* r : file.all(kWmfSetRop2)) rops.push_back(r->u16(0));
    EXPECT_EQ(rops, (std::vector<std::uint16_t>{11, 13}));
  }
}

TEST(PostScript, TheDeviceBoxGivesBackThePicturesDrawMode) {
  // Draw mode 6 is the pen XOR the picture; the box is drawn with "no operation" between.
  const Metafile file = picture(kStandardWmf, [](BindingContext* ctx) {
    CSetDrawMode(ctx, 6);
    C_EPSMode(ctx, 1);
    eps_data(ctx, kEps, "abc");
    CSetDrawMode(ctx, 6);  // already the player's again: nothing to write
  });
  std::vector<std::uint16_t> rops;
  for (const MetaRecord* r : file.all(kWmfSetRop2)) rops.push_back(r->u16(0));
  EXPECT_EQ(rops, (std::vector<std::uint16_t>{7, 11, 7}));
}

TEST(PostScript, InEpsModeEachPictureIsIgnoredByPostScriptPlayers) {
  const Metafile file = picture(
      kPlaceableWmf, [](BindingContext*) {}, true);
  const std::vector<Escape> e = escapes_of(file);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].number, kPostScriptIgnore);
  EXPECT_EQ(u16_at(e[0].data, 0), 1);
  EXPECT_EQ(e[1].number, kPostScriptIgnore);
  EXPECT_EQ(u16_at(e[1].data, 0), 0);
  // The two escapes bracket the picture's saved state whole.
  constexpr std::uint32_t kWmfSaveDc = 0x001E, kWmfRestoreDc = 0x0127;
  const std::vector<std::uint32_t> types = file.types();
  const auto first = [&](std::uint32_t type) {
    return std::find(types.begin(), types.end(), type) - types.begin();
  };
  const auto last = [&](std::uint32_t type) {
    return types.rend() - std::find(types.rbegin(), types.rend(), type) - 1;
  };
  EXPECT_LT(first(kWmfEscape), first(kWmfSaveDc));
  EXPECT_GT(last(kWmfEscape), last(kWmfRestoreDc));
}

TEST(PostScript, OtherDataAndEmfWriteNothing) {
  const Metafile plain = picture(kPlaceableWmf, [](BindingContext*) {});
  const Metafile other = picture(kPlaceableWmf, [](BindingContext* ctx) {
    C_EPSMode(ctx, 0);
    eps_data(ctx, 5, "abc");
  });
  // Only END PICTURE's "stop ignoring" tells that EPS mode is on.
  const std::vector<Escape> e = escapes_of(other);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].number, kPostScriptIgnore);
  EXPECT_EQ(other.types().size(), plain.types().size() + 1);
  const Metafile emf_plain = picture(kEmf, [](BindingContext*) {});
  const Metafile emf = picture(kEmf, [](BindingContext* ctx) {
    C_EPSMode(ctx, 0);
    eps_data(ctx, kEps, "abc");
    C_BeginLayer(ctx, 7, "abcde");
    C_SetLayerVis(ctx, 7, 1);
    C_EndLayer(ctx);
  });
  EXPECT_EQ(emf.types(), emf_plain.types());
}

TEST(Layers, CommentsCarryIdentifierNameAndVisibility) {
  const Metafile file = picture(kPlaceableWmf, [](BindingContext* ctx) {
    C_BeginLayer(ctx, 0x10007, "abcde");
    C_SetLayerVis(ctx, 7, 1);
    C_EndLayer(ctx);
  });
  const auto records = file.all(kWmfEscape);
  ASSERT_EQ(records.size(), 3u);
  // 16 words: size, function, escape, count and 21 data bytes with a zero after them.
  EXPECT_EQ(records[0]->size(), 16u * 2 - 6);
  const std::vector<Escape> e = escapes_of(file);
  EXPECT_EQ(e[0].number, kComment);
  EXPECT_EQ(e[0].data, std::string("Begin Layer\0\x07\0\x05\0abcde", 21));
  EXPECT_EQ(e[1].data, std::string("Layer Visibility\x07\0\x01\0", 20));
  EXPECT_EQ(e[2].data, "End Layer");
}

}  // namespace
}  // namespace metaink::test
