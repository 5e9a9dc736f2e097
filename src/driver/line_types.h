// Line attributes beyond type, width and colour, the other attributes that primitives read when
// they are drawn, and the driver's table of dash patterns.
//
// The handlers only store values here; the loaders and the drawing routines read them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "driver/keyed_list.h"

namespace metaink::driver {

struct Driver;

// A line cap or a line-end shape: its kind and its size as factors of the line width.
struct LineEndStyle {
  std::uint16_t kind = 0;
  double width_factor = 1;
  double length_factor = 1;
};

inline constexpr std::uint16_t kCapKindMax = 4;
inline constexpr std::uint16_t kLineEndKindMax = 14;
inline constexpr std::uint16_t kJoinKindMax = 2;

struct LineShape {
  std::uint16_t join = 0;
  LineEndStyle start_cap, end_cap;
  LineEndStyle start_end, end_end;  // kind 0: no line end
  // Dash continuation and initial offset: no element sets them.
  std::uint16_t continuation = 0;
  double initial_offset = 0;
};

struct MarkerAttributes {
  std::int32_t type = 3;
  double size = 1;  // VDC
  std::uint32_t colour = 0x02000000;
};

using ColourValue = std::array<std::uint8_t, 32>;  // a colour slot as the record gave it

struct TwoColourGradient {
  Point first{}, second{};
  ColourValue colours[2]{};
  std::uint16_t style = 0;
};

struct MultiStopGradient {
  std::uint32_t offset_x = 0, offset_y = 0;
  std::uint16_t offset_kind = 0;
  std::uint32_t edge = 0;
  std::uint32_t angle = 0;
  std::uint32_t value = 0;
  std::uint32_t description = 0;
  std::vector<std::uint64_t> positions;  // one 8-byte position per stop
  std::vector<ColourValue> colours;      // one more than the positions
  std::uint16_t style = 0;
  double style_value = 0;
};

struct FillExtras {
  Point reference{};
  Point pattern_size[2]{};
  std::uint16_t fill_rule = 0;  // 0 alternate, 1 non-zero winding
};

struct AttributeExtras {
  LineShape line;
  MarkerAttributes marker;
  FillExtras fill;
  std::uint16_t edge_join = 0;
  TwoColourGradient two_colour;
  MultiStopGradient multi_stop;
};

// One dash pattern: lengths alternately drawn and skipped, starting with a drawn one.
struct LineTypeDef {
  std::int32_t type = 0;
  // Length of one cycle in VDC units; kDashesOfWidth: the lengths are multiples of the width.
  double repeat_length = -1.0;
  std::vector<std::uint32_t> dashes;
};
inline constexpr double kDashesOfWidth = -1.0;

// The dash patterns in the order they were defined; lives from driver open to close.
struct LineTypeTable {
  KeyedList<std::int32_t, LineTypeDef> defs;  // by line type
};

// The built-in patterns that an open driver starts with.
LineTypeTable default_line_types();
// The pattern of `type`, or null when there is none (the line is then drawn solid). A pattern
// without dashes counts as none.
const LineTypeDef* find_line_type(const LineTypeTable& table, std::int32_t type);
// Replaces the pattern of `type`, or appends a new one.
void define_line_type(LineTypeTable& table, std::int32_t type, double repeat_length,
                      std::span<const std::uint32_t> dashes);

// Windows pen styles.
enum PenStyle : std::uint32_t {
  kPenStyleSolid = 0,
  kPenStyleDash = 1,
  kPenStyleDot = 2,
  kPenStyleDashDot = 3,
  kPenStyleDashDotDot = 4,
  kPenStyleNull = 5,
  kPenStyleInsideFrame = 6,
};
// The pen style that draws lines of `type`.
std::uint32_t pen_style_of_line_type(std::int32_t type);

// A line as the pen and the emulation draw it: the current line attributes in device units.
struct DeviceLine {
  std::int32_t type = 1;
  double width = 1;  // device units, a whole number
  std::uint32_t colour = 0x02000000;
  std::uint16_t join = 0;
  LineEndStyle start_cap, end_cap;
  LineEndStyle start_end, end_end;
};

// The current line in device units. A line end of kind 1 to 7 decides the cap at its end: a
// triangle cap for kinds 3 and 6 (whose arrow is deepest), else a butt cap.
DeviceLine device_line(const Driver& d);
// The edge of a polygon as a line: the edge type, width, colour and join, with butt caps and no
// line ends, so that an outline never grows arrow heads.
DeviceLine edge_device_line(const Driver& d);

// Why a line is being drawn: directly, by the driver's own emulation of a line, or as the outline
// of a polygon.
enum class LineNesting : std::uint8_t { kNone = 0, kEmulation = 1, kOutline = 2 };

// Whether a metafile pen draws `line` as it should: thin dashed or solid lines of at most 5
// units, without line ends or oversized caps. The "Line Mode" setting can make every line native.
bool dd_pen_is_native(const Driver& d, const DeviceLine& line, LineNesting nesting);
// The same for polygon outlines: solid lines of at most 5 units, or wider ones with a join that
// the pen draws alike.
bool dd_solid_pen_is_native(const Driver& d, const DeviceLine& line);

// Picture defaults of the attributes kept here, the line, edge, marker and fill bundles included.
void reset_attribute_extras(Driver& d);

}  // namespace metaink::driver
