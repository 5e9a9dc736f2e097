// Block text: regions, paragraphs and runs that the layer collects and lays out itself when the
// real driver cannot.
//
// A filter describes block text as BEGIN BLOCK TEXT REGION, the region's attributes (margins,
// anchor, alignments, the rectangle), END BLOCK TEXT REGION, then paragraph and line attributes
// and the text, with line feeds between paragraphs. With a driver that lays block text out
// itself every element goes on unchanged. Otherwise the layer keeps the region parameters, a
// copy of the paragraph attributes per paragraph and the text as runs with their attributes,
// and when the final piece of text arrives it lays the block out (`txt_block_layout`) and sends
// ordinary TEXT, APPEND TEXT and attribute elements.
//
// Phases: 0 idle, 1 inside a region's definition, 2 between paragraphs, 4 inside a paragraph.
// Region attributes count only in phase 1, paragraph and line attributes only in phase 2.
//
// The layout works in the client's VDC before the transformation (heights and vectors as the
// client gave them) and transforms each position once when it sends it, so that a block under a
// scale breaks where it would without one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/attributes/areas.h"
#include "emulation/core.h"
#include "text/measure.h"
#include "text/pending_text.h"

namespace metaink::emulation {

// The text layout mode: who collects the text pieces.
enum class TextLayoutMode : std::uint32_t { kNone = 0, kBlockText = 1, kPath = 2 };

enum BlockTextPhase : std::uint16_t {
  kPhaseIdle = 0,
  kPhaseRegion = 1,
  kPhaseBetweenParagraphs = 2,
  kPhaseInParagraph = 4,
};

inline constexpr std::size_t kBulletLevels = 10;
inline constexpr std::size_t kBulletTextBytes = 20;
inline constexpr std::size_t kLeaderBytes = 5;

enum TabKind : std::uint16_t {
  kTabRemove = 0,
  kTabClear = 1,
  kTabLeft = 2,
  kTabRight = 3,
  kTabCentre = 4,
  kTabDecimal = 5,
};

struct TabStop {
  std::uint16_t kind = kTabLeft;
  double position = 0;  // VDC from the line start
  std::uint8_t decimal = 0;
  std::string leader;  // at most kLeaderBytes
};

enum BulletKind : std::uint16_t { kBulletCharacters = 1, kBulletMarker = 2, kBulletNumber = 4 };

struct BulletDef {
  std::uint16_t kind = 0;
  double indent = 0;  // VDC from the line start to the bullet
  std::uint16_t vertical = 0;
  std::uint16_t horizontal = 0;
  // Kinds 1 and 4.
  FontRecord font;
  double height = 0;  // VDC
  ColourSpec colour;
  std::uint16_t underline = 0;
  ColourSpec underline_colour;
  std::string characters;  // kind 1, converted for the text slot when stored
  // Kind 4.
  std::int32_t start = 0;
  std::int32_t increment = 0;
  std::int16_t style = 0;
  std::uint16_t count_down = 0;
  std::uint16_t single_level = 0;  // non-zero: no parent numbers in front
  std::uint8_t prefix = 0;
  std::uint8_t suffix = 0;
  // Kind 2.
  double size = 0;  // VDC
  std::uint32_t marker_type = 0;
  ColourSpec marker_colour;
};

struct RegionParameters {
  CharOrientation orientation;  // untransformed
  std::uint16_t path = 0;
  std::uint16_t kind = 0;
  double corners[2][2] = {};  // the region rectangle, untransformed
  double margins[4] = {};     // top, bottom, right, left
  std::uint16_t vertical = 0;
  std::uint16_t horizontal = 0;
  std::uint16_t line_flow = 0;
  std::uint16_t expansion = 0;
  std::uint16_t word_wrap = 0;
  double anchor[2] = {};
};
enum Margin : std::size_t { kMarginTop = 0, kMarginBottom = 1, kMarginRight = 2, kMarginLeft = 3 };

// A paragraph's tab stops and bullet definitions, which paragraphs mostly share: every collected
// paragraph holds the marks in force when it began, and they are copied only when a tab or a
// bullet changes, so that a text of many line feeds costs a pointer per paragraph rather than a
// copy of every tab and bullet.
struct ParagraphMarks {
  std::vector<TabStop> tabs;  // at most kMaxTabStops
  std::array<BulletDef, kBulletLevels> bullets{};
  BulletDef current_bullet;
  std::array<std::uint32_t, kBulletLevels> bullet_charsets{};
  std::uint32_t current_bullet_charset = 0;
};

// Tab stops that one paragraph keeps; further stops are not added. Far more than a line holds
// in practice, and it bounds the search that every tab character and every tab entry makes.
inline constexpr std::size_t kMaxTabStops = 256;

struct ParagraphAttributes {
  double space_before = 0;
  double space_after = 0;
  std::uint16_t spacing_mode = 0;  // non-zero: spaces are multiples of the line height
  double first_indent = 0;
  double left_indent = 0;
  double right_indent = 0;
  std::shared_ptr<ParagraphMarks> marks;  // shared with the paragraphs collected before
  std::int32_t bullet_level = -1;
  std::array<std::int32_t, kBulletLevels> counters{};
  std::int32_t line_vertical = 0;
  std::int32_t line_horizontal = 0;
  std::int32_t line_spacing_mode = 0;  // non-zero: a multiple of the line height
  double line_spacing = 0;
};

// What a run looks like: the text attributes in effect when it was collected.
struct RunAttributes {
  double height = 0;              // untransformed VDC
  double height_transformed = 0;  // as the text attributes keep it, for sending
  double spacing = 0;
  double expansion = 1;
  ColourSpec colour;
  FontRecord font;  // as received
  TextExtended extended;
  std::uint32_t charset = 0;  // slot 1's target set at collection: the run's bytes are in it
};

struct BlockTextRun {
  RunAttributes look;
  std::string text;
};

// Where a collection stands, beside the collected lists.
struct BlockTextState {
  TextLayoutMode mode = TextLayoutMode::kNone;
  std::uint16_t phase = kPhaseIdle;
  RegionParameters region;
  ParagraphAttributes paragraph;
  std::vector<RegionParameters> regions;
  std::vector<ParagraphAttributes> paragraphs;
  std::vector<BlockTextRun> runs;
  double text_position[2] = {};  // of the last collected TEXT (untransformed)
  MeasureCache measures;
  PendingText pending;  // the ordinary text being sent, for its end point
};

// The marks of a paragraph (none yet: no tab stops, no bullets).
const ParagraphMarks& txt_marks(const ParagraphAttributes& p);
// The marks of a paragraph for changing them: its own copy when they are shared.
ParagraphMarks& txt_edit_marks(ParagraphAttributes& p);

// The rows of the block-text elements, and of TEXT, APPEND TEXT and RECTANGLE while text is
// collected (other times they go on to their own handlers).
std::span<const EmuRow> emu_rows_block_text();

// Collects one piece of text (already converted for the text slot): one run, a paragraph per
// line feed, and at the final piece the layout of the current mode and the lists freed.
void txt_block_collect(EmulationState& emu, std::string_view text, std::uint16_t final_flag);
void txt_block_add_run(EmulationState& emu, std::string_view text);
void txt_block_add_para(EmulationState& emu);
void txt_block_free(EmulationState& emu);
// A bullet's font record with its family converted into the driver's name set (unchanged when
// the name needs no conversion), cut at a whole character to the record's name field.
FontRecord txt_block_convert_bullet(EmulationState& emu, const FontRecord& font);

// Lays out and draws the collected block (layout.cpp).
void txt_block_layout(EmulationState& emu);
// Places the collected runs along the captured figure path (path_text.cpp).
void txt_path_layout(EmulationState& emu);

// The untransformed size of a transformed character height: the height divided by the factor
// by which the transformation in force scales heights (|determinant| / |T(1, 0)|).
double txt_untransformed_height(EmulationState& emu, double height);

}  // namespace metaink::emulation
