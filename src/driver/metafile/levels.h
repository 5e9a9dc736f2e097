// Attribute levels and the colour list.
//
// An `AttributeLevel` remembers the metafile attributes as last written, so that a record is
// written only when a wanted value differs. Levels nest like the player's saved states: pushing a
// level writes SaveDC, popping one selects the restored level's objects again, deletes the
// objects the popped level made and writes RestoreDC. Level 0, the base, is never popped.
//
// The background colour and mode are remembered like every other attribute: whoever writes
// SetBkColor or SetBkMode records the value in the current level, so that after a pop the driver
// believes what the player holds again.
//
// The colour list collects the RGB colours of a picture for its palette.
#pragma once

#include <cstdint>
#include <span>

#include "base/memory.h"
#include "base/palette.h"
#include "driver/errors.h"
#include "driver/metafile/records.h"

namespace metaink::driver {

struct AttributeLevel {
  std::int32_t draw_mode = 0;
  std::int32_t pen_width = 0;
  std::uint32_t pen_style = 0;
  std::uint32_t pen_colour = 0;
  std::uint32_t brush_kind = 0;
  std::uint32_t brush_colour = 0;
  std::int32_t brush_hatch = 0;  // hatch or pattern index
  std::int32_t fill_rule = 0;
  std::int32_t background_mode = 0;
  std::uint32_t background_colour = 0;
  // Whether the two values above are what the player holds; until one is written it is not known.
  bool background_mode_known = false;
  bool background_colour_known = false;
  std::uint32_t text_colour = 0;
  std::int32_t character_extra = 0;
  std::uint32_t text_alignment = 0;
  // Objects this level made and selected; 0 for none.
  std::uint32_t pen = 0;
  std::uint32_t brush = 0;
  std::uint32_t font = 0;
  LogicalFont last_font;
};

struct AttributeLevels {
  HeapArray<AttributeLevel> block;
  std::int32_t capacity = 0;  // levels in the block
  std::int32_t current = 0;   // 0 is the base level
};

// The base level alone; false (300 pushed) without memory.
bool dd_init_levels(AttributeLevels& levels, ErrorState& errors);

// The current level; levels must have been initialised.
inline AttributeLevel& current_level(AttributeLevels& levels) {
  return levels.block[static_cast<std::size_t>(levels.current)];
}

// A copy of the current level without its objects, and SaveDC. 0, or 300 (pushed) when the block
// cannot grow, leaving the levels as they were.
std::int32_t dd_push_level(AttributeLevels& levels, MetafileOutput* out, ErrorState& errors);

// Back to the level before; nothing at the base level.
void dd_pop_level(AttributeLevels& levels, MetafileOutput* out);

// SetBkColor and SetBkMode through the current level: written only when the level does not
// already hold the value, and remembered there. Every background record goes through these.
void dd_level_bkcolor(AttributeLevels& levels, MetafileOutput* out, std::uint32_t colour);
void dd_level_bkmode(AttributeLevels& levels, MetafileOutput* out, std::int32_t mode);

// The colours that a picture used, once per use, for its palette. A long list is counted into
// `counted` and emptied, so that its memory stays bounded however many elements the picture
// has; the palette is then reduced from both.
struct ColourList {
  HeapArray<Rgb> block;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
  QuantState counted;  // its histogram is set once the list was folded into it
};

inline constexpr std::uint32_t kColourListInitial = 256;
inline constexpr std::uint32_t kColourListFolded = 65536;  // entries that a list holds at most

// Appends the colours, growing the block geometrically. 0, or 300 (pushed, list unchanged).
std::int32_t dd_add_colors(ColourList& list, std::span<const Rgb> colours, ErrorState& errors);

}  // namespace metaink::driver
