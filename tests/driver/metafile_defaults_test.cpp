// What a metafile starts with: the setup record's grey palette, the preset picture fonts, the
// text defaults of the shared table, and the bounds that its pictures' device windows cover.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/attribute_defaults.h"
#include "base/font_names.h"
#include "driver/d_setup/setup_record.h"
#include "driver/import.h"
#include "driver/state.h"

namespace metaink::test {
namespace {

// The palette is read from the locked setup record while the device is open. Entry i must hold i
// in all three channels, so entry 128 is 128, 128, 128.
TEST(MetafileStart, AnEmfSetsTheSetupPaletteToTheGreyRamp) {
  Import im(kEmf);
  C_OpenDevice(im.ctx, "grey");
  {
    driver::LockedSetup locked(im.setup);
    ASSERT_NE(locked.record, nullptr);
    const driver::SetupPalette& p = locked.record->palette;
    EXPECT_EQ(p.version, 0x300);
    // A wrong count ends the test here, before the loop indexes 256 entries.
    ASSERT_EQ(p.count, 256);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(p.entries[i].red, i);
      EXPECT_EQ(p.entries[i].green, i);
      EXPECT_EQ(p.entries[i].blue, i);
    }
  }
  C_CloseDevice(im.ctx);
}

TEST(MetafileStart, PresetFontsBecomeThePictureFontsThatFontListMatches) {
  Import im(kEmf);
  // The presets go into the record between this C_Term and the C_Init below, so the driver starts
  // with them already in place.
  C_Term(im.ctx);
  DriverFontAttributes courier = font_parse_attrs("Courier New Bold");
  DriverFontAttributes times = font_parse_attrs("Times New Roman");
  {
    driver::LockedSetup locked(im.setup);
    locked.record->preset_font_count = 2;
    // The record keeps pointers to these two locals, so they must stay alive while the driver can
    // follow them.
    locked.record->preset_fonts[0] = &courier;
    locked.record->preset_fonts[1] = &times;
  }
  ASSERT_EQ(C_Init(im.ctx, "", "", 1, im.setup, &im.host), 0);
  C_OpenDevice(im.ctx, "fonts");
  const char* const names[1] = {"Times"};
  CSetFontList(im.ctx, 1, names);
  const driver::DriverState& s = driver::open_driver()->state;
  // Setting the font list adds no picture font: the two presets stay, and "Times" is matched to
  // index 1, Times New Roman.
  ASSERT_EQ(s.picture_fonts.size(), 2u);
  EXPECT_EQ(s.picture_fonts[0].name, "Courier New");
  EXPECT_EQ(s.picture_fonts[0].attributes.weight, courier.weight);
  ASSERT_EQ(s.font_matches.size(), 1u);
  EXPECT_EQ(s.font_matches[0].picture_font, 1);
  C_CloseDevice(im.ctx);
  C_Term(im.ctx);
  driver::LockedSetup locked(im.setup);
  // courier and times are destroyed before im, and the record still points at them; a zero count
  // leaves no preset to follow.
  locked.record->preset_font_count = 0;
}

TEST(MetafileStart, TextStartsFromTheSharedDefaultsAndBoundsCoverEveryPicture) {
  const AttributeDefaults& def = kAttributeDefaults;
  Import im(kEmf);
  C_OpenDevice(im.ctx, "bounds");
  driver::Driver& d = *driver::open_driver();
  std::vector<driver::Corners> windows;
  // The wide picture comes first, so windows[0] is the wide one and windows[1] the tall one; the
  // last two checks rely on that order.
  for (int wide : {1, 0}) {
    C_BeginPic(im.ctx, "bounds");
    const CgiPoint extent[2] = {point(0, 0), wide ? point(2000, 1000) : point(1000, 3000)};
    CSetVDCExtent(im.ctx, extent);
    C_BeginPicBody(im.ctx);
    // A copy is kept because the next picture has its own device window.
    windows.push_back(d.state.picture.device_window);
    const driver::TextAttributes& a = d.state.text_attributes;
    EXPECT_EQ(a.expansion, def.character_expansion);
    EXPECT_EQ(a.up.y, def.up_y);
    EXPECT_EQ(a.base.x, def.base_x);
    EXPECT_EQ(a.path, def.text_path);
    // Black in the palette-relative form: high byte 2, then zero blue, green and red.
    EXPECT_EQ(a.colour, 0x02000000u);
    C_EndPic(im.ctx);
  }
  const driver::PictureBounds& b = d.context.picture_bounds;
  for (const driver::Corners& w : windows) {
    // A window's corners may come in either order, hence min and max. The lower bounds may lie up
    // to half a unit inside the window, the upper ones not at all.
    EXPECT_LE(b.min_x, std::min(w.first.x, w.second.x) + 0.5);
    EXPECT_LE(b.min_y, std::min(w.first.y, w.second.y) + 0.5);
    EXPECT_GE(b.max_x, std::max(w.first.x, w.second.x));
    EXPECT_GE(b.max_y, std::max(w.first.y, w.second.y));
  }
  // The union is wider than the tall picture and taller than the wide one.
  EXPECT_GT(b.max_x - b.min_x, std::abs(windows[1].second.x - windows[1].first.x) + 1);
  EXPECT_GT(b.max_y - b.min_y, std::abs(windows[0].second.y - windows[0].first.y) + 1);
  C_CloseDevice(im.ctx);
}

}  // namespace
}  // namespace metaink::test
