// Text: the text attributes, the parts of a text waiting for their final part, and the
// measuring and writing of a finished text.
//
// A text arrives as TEXT or RESTRICTED TEXT and any number of APPEND TEXT parts; each part is
// kept as a run with a copy of the text attributes in force when it came, so a text may change
// font, colour or height between parts. The final part makes it drawable: the runs are measured
// with the faces the metafile asks for (the platform's font service), placed by alignment, path
// and orientation, and written as one font and one text record per run (per character for the
// vertical paths). The same measurement answers the font-metrics and text-extent inquiries.
//
// Units: heights, offsets and positions are VDC unless a name says device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "driver/output.h"

namespace metaink::driver {

struct Driver;
struct Element;

// Character set codes of CHARACTER SET; bit 29 marks 16-bit characters.
inline constexpr std::uint32_t kCharCodeWide = 0x20000000;
inline constexpr std::size_t kCharacterSetCodes = 8;

enum TextPath : std::uint16_t { kPathRight = 0, kPathLeft = 1, kPathUp = 2, kPathDown = 3 };
enum HorizontalAlign : std::uint16_t {
  kHorizontalNormal = 0,
  kHorizontalLeft = 1,
  kHorizontalCentre = 2,
  kHorizontalRight = 3,
  kHorizontalContinuous = 4,
};
enum VerticalAlign : std::uint16_t {
  kVerticalNormal = 0,
  kVerticalTop = 1,
  kVerticalCap = 2,
  kVerticalHalf = 3,
  kVerticalBase = 4,
  kVerticalBottom = 5,
  kVerticalContinuous = 6,
};

// Underline mode bits: 0-1 underline, 2-3 strike-out.
inline constexpr std::uint16_t kUnderlineBits = 0x3;
inline constexpr std::uint16_t kStrikeOutBits = 0xC;

struct TextAttributes {
  std::uint32_t font_index = 0;  // font selection by index
  std::string font_name;         // font selection by name; bytes as the record gave them
  std::int32_t character_set_index = 1;
  std::uint32_t character_set_code = 0;  // 0: none given, the "CharacterSet" setting decides
  std::uint16_t precision = 0;
  double expansion = 1;
  double spacing = 0;  // a fraction of the height
  Colour colour = kBlack;
  // The character height; until one is given, a hundredth of the VDC extent's longer side.
  double height = 0;
  bool height_given = false;
  Point up{0, 1, 0};
  Point base{1, 0, 0};
  std::uint16_t path = kPathRight;
  std::uint16_t horizontal = kHorizontalNormal;
  std::uint16_t vertical = kVerticalNormal;
  std::uint16_t underline = 0;
  Colour underline_colour = kBlack;
  std::uint16_t character_mode = 0;  // 0 to 2
  bool character_flag = false;
  Colour character_colour = kBlack;
  std::uint16_t script = 0;  // 0 none, 1 superscript, 2 subscript
  bool shadow = false;
  Colour shadow_colour = kBlack;
  double shadow_dx = 0;  // percent of the height
  double shadow_dy = 0;
  double offset_x = 0;  // percent of the height
  double offset_y = 0;
};

// The measured metrics of a run, VDC.
struct RunMetrics {
  double ascent = 0;
  double cap = 0;  // the cap advance: the em without the internal leading
  double half_ascent = 0;
  double external_leading = 0;
  double descent = 0;
  double widest = 0;
  double height = 0;
  double average = 0;
  double width = 0;    // the run's extent along the path
  double squeeze = 1;  // a restricted text's compression into its box
};

struct TextRun {
  TextAttributes attributes;
  std::string characters;  // 8-bit, or UTF-16LE pairs for a wide code
  RunMetrics metrics;
};

struct TextState {
  double box_width = 0;  // RESTRICTED TEXT's box; 0, 0 for other texts
  double box_height = 0;
  Point position;
  std::vector<TextRun> runs;
  // The measured layout before it is turned with the text: the left end, the baseline, the box's
  // lower and upper edge, the width, and the turn (radians, device proportions).
  struct Layout {
    double left = 0, baseline = 0, lower = 0, upper = 0, width = 0, angle = 0;
  } layout;
};

// The five points of a text's extent: where a following text would start, then the box's
// corners (left, lower), (right, lower), (right, upper), (left, upper), turned with the text.
using TextExtent = std::array<Point, 5>;

// Attributes of the picture defaults.
TextAttributes default_text_attributes();

// Measures the runs and writes their metrics into them; the extent in VDC. 0, or 303.
std::uint16_t dd_text_extent(Driver& d, TextState& text, TextExtent& extent);
// Draws the runs.
void dd_out_text(Driver& d, TextState& text);

void dd_text(Driver& d, const Element& e);
void dd_restricted_text(Driver& d, const Element& e);
void dd_append_text(Driver& d, const Element& e);
void dd_inq_font_metrics(Driver& d, const Element& e);
void dd_inq_text_extent(Driver& d, const Element& e);

void dd_text_font(Driver& d, const Element& e);
void dd_character_set_index(Driver& d, const Element& e);
void dd_character_set(Driver& d, const Element& e);
void dd_text_precision(Driver& d, const Element& e);
void dd_character_expansion(Driver& d, const Element& e);
void dd_character_spacing(Driver& d, const Element& e);
void dd_text_colour(Driver& d, const Element& e);
void dd_character_height(Driver& d, const Element& e);
void dd_character_orientation(Driver& d, const Element& e);
void dd_text_path(Driver& d, const Element& e);
void dd_text_alignment(Driver& d, const Element& e);
void dd_underline_mode(Driver& d, const Element& e);
void dd_script_mode(Driver& d, const Element& e);
void dd_character_mode(Driver& d, const Element& e);
void dd_shadow_mode(Driver& d, const Element& e);
void dd_text_offset(Driver& d, const Element& e);

}  // namespace metaink::driver
