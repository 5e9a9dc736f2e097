// The layer's colour list and the colour tables in force, as the binding asks for them.
#include <gtest/gtest.h>

#include <vector>

#include "binding/layer.h"
#include "emulation/layer_fixture.h"

namespace metaink::test {
namespace {

using emulation::emu_colr_to_index;
using emulation::emu_find_colr_index;
using emulation::emu_index_to_colr;

struct Rgb {
  std::uint32_t v[3];
};

// A context whose direct colours are bytes (precision 8, extent 0..255) and whose colour
// indexes are 32 bits wide.
BindingContext byte_colours() {
  BindingContext c{};
  c.precision.colour = 8;
  c.precision.colour_index = 32;
  return c;
}

TEST(LayerColourList, EachColourIsEnteredOnceAndTheListGrows) {
  LayerOnRecorder l;
  BindingContext c = byte_colours();
  auto& emu = l.emu();
  const Rgb red{{255, 0, 0}};
  EXPECT_EQ(emu_colr_to_index(emu, c, red.v), 0u);
  EXPECT_EQ(emu_colr_to_index(emu, c, red.v), 0u);
  for (std::uint32_t i = 1; i <= 20; ++i) {
    const Rgb grey{{i, i, i}};
    EXPECT_EQ(emu_colr_to_index(emu, c, grey.v), i);
  }
  EXPECT_EQ(emu.core.colours.entries.size(), 21u);
  // While a segment is recorded outside a body, colours go to the second list.
  emu.core.mode = emulation::kModeSegmentInPicture;
  const Rgb blue{{0, 0, 255}};
  EXPECT_EQ(emu_colr_to_index(emu, c, blue.v), 0u);
  EXPECT_EQ(emu.core.colours.entries.size(), 21u);
  // Indexes come back at the context's colour-index precision.
  c.precision.colour_index = 8;
  emu.core.mode = emulation::kModePictureBody;
  for (std::uint32_t i = 21; i < 300; ++i) {
    const Rgb colour{{i & 0xFF, i >> 8, 7}};
    EXPECT_EQ(emu_colr_to_index(emu, c, colour.v), i & 0xFF) << i;
  }
}

TEST(LayerColourList, NearestEntryMatchesGreyWithGreyAndColourWithColour) {
  LayerOnRecorder l;
  BindingContext c = byte_colours();
  auto& emu = l.emu();
  EXPECT_EQ(emu_find_colr_index(emu, c, Rgb{{9, 9, 9}}.v), 1u);  // an empty list
  for (const Rgb& entry : {Rgb{{0, 0, 0}}, Rgb{{255, 0, 0}}, Rgb{{0, 255, 0}}, Rgb{{100, 100, 100}},
                           Rgb{{100, 103, 101}}, Rgb{{250, 250, 250}}})
    emu_colr_to_index(emu, c, entry.v);
  const struct {
    Rgb colour;
    std::uint32_t index;
  } cases[] = {
      {{{100, 102, 101}}, 3},  // grey: only grey entries are candidates
      {{{100, 110, 101}}, 4},  // not grey
      {{{240, 10, 10}}, 1},   {{{255, 255, 255}}, 5}, {{{0, 255, 0}}, 2},  // exact
  };
  for (const auto& k : cases) EXPECT_EQ(emu_find_colr_index(emu, c, k.colour.v), k.index);
}

TEST(LayerColourTables, IndexesResolveThroughEveryTableOfTheLevel) {
  LayerOnRecorder l;
  BindingContext c = byte_colours();
  Rgb out{};
  emu_index_to_colr(l.emu(), out.v, c, 1);
  EXPECT_EQ(out.v[0] + out.v[1] + out.v[2], 0u);  // no table yet
  C_OpenDevice(l.ctx, "x");
  C_BeginPic(l.ctx, "p");
  C_BeginPicBody(l.ctx);
  const CgiDirectColour first[3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  const CgiDirectColour later[2] = {{1, 2, 3}, {4, 5, 6}};
  CSetColrTable(l.ctx, 0, 3, first);
  CSetColrTable(l.ctx, 5, 2, later);
  EXPECT_EQ(l.emu().core.colour_tables.entries.size(), 1u);
  const struct {
    std::int32_t index;
    Rgb colour;
  } cases[] = {
      {1, {{40, 50, 60}}},   {6, {{4, 5, 6}}},     {3, {{0, 0, 0}}},
      {300, {{10, 20, 30}}}, {-2, {{10, 20, 30}}},
  };
  for (const auto& k : cases) {
    emu_index_to_colr(l.emu(), out.v, c, k.index);
    EXPECT_EQ(std::vector<std::uint32_t>(out.v, out.v + 3),
              std::vector<std::uint32_t>(k.colour.v, k.colour.v + 3))
        << k.index;
  }
  C_EndPic(l.ctx);
  EXPECT_TRUE(l.emu().core.colour_tables.entries.empty());
  C_CloseDevice(l.ctx);
}

TEST(LayerColourTables, EndMetafileEndsEveryLevelAndAStrayPopEndsNone) {
  LayerOnRecorder l;
  auto& emu = l.emu();
  C_OpenDevice(l.ctx, "x");
  const std::uint8_t rgb[3] = {1, 2, 3};
  for (int level = 1; level <= 3; ++level) {
    emu.core.colour_tables.level = level;
    emu.core.colour_tables.level_has_table.assign(4, 0);
    emulation::emu_keep_colr_table(emu, 0, rgb);
  }
  EXPECT_EQ(emu.core.colour_tables.entries.size(), 3u);
  C_CloseDevice(l.ctx);
  EXPECT_TRUE(emu.core.colour_tables.entries.empty());
  EXPECT_EQ(emu.core.colour_tables.level, 0);
  emulation::emu_pop_colr_level(emu);  // nothing to pop
  EXPECT_EQ(emu.core.colour_tables.level, 0);
  // A start index that is negative or too large is not kept.
  emulation::emu_keep_colr_table(emu, -1, rgb);
  emulation::emu_keep_colr_table(emu, 0x7FFFFFFF, rgb);
  EXPECT_TRUE(emu.core.colour_tables.entries.empty());
}

TEST(LayerColourTables, TheBindingsColourWritersReachTheLayer) {
  LayerOnRecorder l;
  BindingContext c = byte_colours();
  const std::uint32_t red[3] = {255, 0, 0};
  EXPECT_EQ(binding::layer_colour_to_index(c, red), 0);
  EXPECT_EQ(binding::layer_find_colour_index(c, red), 0);
  EXPECT_EQ(l.emu().core.colours.entries.size(), 1u);
}

}  // namespace
}  // namespace metaink::test
