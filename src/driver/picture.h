// The picture's geometry and descriptor state: the windows that map VDC to device units, the
// clip, the colour tables and the modes that descriptor elements set.
//
// Device units run from the default device window, which BEGIN METAFILE and VDC EXTENT set, to
// the device window that DEVICE VIEWPORT fits into it with the aspect ratio of the VDC extent;
// the picture mapping takes VDC points onto that device window. Every window is a pair of
// corners; the second corner of a device window may lie above or left of the first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/palette.h"
#include "driver/keyed_list.h"

namespace metaink::driver {

struct Corners {
  Point first;
  Point second;
};

inline constexpr std::size_t kColourTableSize = 256;

enum ClipIndicator : std::uint16_t { kClipOff = 0, kClipRectangle = 1, kClipDeviceWindow = 2 };
// Colour values name a colour by its model and components (RGB, CMYK, grey).
enum ColourSelection : std::uint16_t { kColourIndexed = 0, kColourDirect = 1, kColourValues = 3 };

inline constexpr std::size_t kListCapacity = 32;  // character sets and fonts of a picture
inline constexpr std::size_t kCharacterSetNameSize = 32;

// The stored colours that can name a colour-table entry. In indexed selection each keeps its
// index, because an index names the entry in force when the shape is drawn: a later COLOUR TABLE
// or BACKGROUND COLOUR recolours what is drawn after it.
enum class ColourUse : std::uint8_t {
  kLine,
  kFill,
  kEdge,
  kMarker,
  kText,
  kUnderline,
  kCharacter,
  kShadow,
  kCount
};
inline constexpr std::int16_t kDirectColour = -1;  // the colour is its own, not an entry's
using ColourIndexes = std::array<std::int16_t, static_cast<std::size_t>(ColourUse::kCount)>;
inline constexpr ColourIndexes kNoColourIndexes = [] {
  ColourIndexes none{};
  none.fill(kDirectColour);
  return none;
}();

struct CharacterSetEntry {
  std::uint16_t type = 0;
  std::array<char, kCharacterSetNameSize> name{};  // zero-terminated, cut to fit
};

// A fill pattern of the pattern table: nx x ny cells of `precision` bits (0 and 1: one bit),
// rows of whole bytes, top row first, each padded to 4 bytes unless the precision is 0.
struct Pattern {
  std::int32_t index = 0;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t precision = 0;
  std::vector<std::uint8_t> rows;
};

struct PictureState {
  Corners default_window;
  double default_width = 0;
  double default_height = 0;
  double window_scale_x = 1;  // of the default window against its size
  double window_scale_y = 1;
  double aspect = 1;  // window_scale_x / window_scale_y
  Corners vdc_extent;
  Corners device_window;
  Corners first_device_window;  // as BEGIN PICTURE made it
  std::int32_t margin = 0;      // device units left free on every side of the device window
  Corners clip_rectangle;       // VDC, first corner the smaller x and y
  std::uint16_t clip_indicator = kClipRectangle;
  Corners device_clip;  // device units
  bool device_clip_active = false;
  std::uint16_t colour_selection = kColourIndexed;
  std::uint16_t font_selection = 1;   // by name
  std::uint16_t transparency = 1;     // 1: transparent background
  bool background_set = false;        // a BACKGROUND COLOUR came in this picture
  bool background_rectangle = false;  // paint it at BEGIN PICTURE BODY
  Rgb background{255, 255, 255};
  std::array<Rgb, kColourTableSize> defined_table{};
  std::array<Rgb, kColourTableSize> current_table{};
  std::uint32_t defined_count = 0;
  std::uint32_t protected_count = 0;
  std::array<std::uint8_t, 32> auxiliary_colour{};
  ColourIndexes colour_indexes = kNoColourIndexes;
  std::vector<CharacterSetEntry> character_sets;  // at most kListCapacity
  KeyedList<std::int32_t, Pattern> patterns;      // by index, in the order they were defined
};

}  // namespace metaink::driver
