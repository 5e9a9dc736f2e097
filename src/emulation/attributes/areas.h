// The layer's attribute areas: line, marker, text, fill and edge, with their bundle entries and
// selectors; the fill-related state that the fill emulations read (index ranges, gradient,
// geometric pattern draw style); the extension attributes; the attribute save and restore
// stacks; and the cell-array state.
//
// Bundle entries and selectors: entry 0 holds the individually set values, entries 1 to 16
// stand for bundle indexes 1 to 16. Each attribute lives in the entry that its own selector
// names, and every reader takes it from there (`bundle_entry`). A BUNDLE INDEX element changes
// only the selectors that are already non-zero, so values set through elements live in entry 0;
// the areas are still saved, restored and copied whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace metaink::emulation {

struct EmulationState;

// A colour as the element record holds it (32 bytes: u32 model, i32 tint, u32, i32, u64, then
// the colour bytes from byte 24); converted only when it is sent.
struct ColourSpec {
  std::array<std::uint8_t, 32> bytes{};
};
inline constexpr std::size_t kColourSpecBytes = 32;
inline constexpr std::size_t kColourSpecChannels = 24;  // offset of the colour bytes

inline constexpr std::size_t kBundleEntries = 17;

// A line, marker or edge bundle entry.
struct StrokeBundleEntry {
  std::uint32_t type = 0;  // line, marker or edge type
  double width = 0;        // line or edge width in VDC, or the marker size
  ColourSpec colour;
};

// The 68-byte font record: the name's byte length (or the index, where fonts go by index) and
// 64 name bytes. A length outside 1..64 means the name runs to its first zero within the field.
struct FontRecord {
  std::uint32_t length = 0;
  char name[64] = {};
};
static_assert(sizeof(FontRecord) == 68);

struct TextBundleEntry {
  FontRecord font;
  std::uint32_t charset_index = 0;
  std::uint16_t precision = 0;
  double expansion = 0;
  double spacing = 0;
  ColourSpec colour;
  std::uint32_t charset_mask = 0;  // the character set in effect
};

struct FillBundleEntry {
  // 0 hollow, 1 solid, 2 pattern, 3 hatch, 5 geometric pattern, 6 and 7 the interpolated styles.
  std::uint16_t interior_style = 0;
  std::int32_t hatch_index = 0;
  std::int32_t pattern_index = 0;
  ColourSpec colour;
  std::uint16_t fill_mode = 0;
};

enum InteriorStyle : std::uint16_t {
  kInteriorHollow = 0,
  kInteriorSolid = 1,
  kInteriorPattern = 2,
  kInteriorHatch = 3,
  kInteriorGeometricPattern = 5,
  kInteriorInterpolated = 6,
  kInteriorGradient = 7,
};

// A line cap or line end style record of one end of a line.
struct LineEndRecord {
  std::uint16_t kind = 0;
  double first = 0;
  double second = 0;
};

struct LineArea {
  std::uint32_t bundle_index = 0;
  std::array<StrokeBundleEntry, kBundleEntries> entries{};
  std::uint16_t join = 0;
  std::array<LineEndRecord, 2> caps{};        // the first and the second end
  std::array<LineEndRecord, 2> end_styles{};  // the same
  std::uint32_t type_selector = 0;
  std::uint32_t width_selector = 0;
  std::uint32_t colour_selector = 0;
};

struct MarkerArea {
  std::uint32_t bundle_index = 0;
  std::array<StrokeBundleEntry, kBundleEntries> entries{};  // type, size, colour
  std::uint32_t type_selector = 0;
  std::uint32_t size_selector = 0;
  std::uint32_t colour_selector = 0;
};

struct Vector2 {
  double x = 0;
  double y = 0;
};

struct TextAlignment {
  std::uint16_t horizontal = 0;  // 0 to 4
  std::uint16_t vertical = 0;    // 0 to 6
  double continuous_horizontal = 0;
  double continuous_vertical = 0;
};

// The character up and base vectors of CHARACTER ORIENTATION.
struct CharOrientation {
  Vector2 up;
  Vector2 base;
};

// The current text attributes, set by CHARACTER ORIENTATION, TEXT PATH, TEXT ALIGNMENT and
// CHARACTER HEIGHT.
struct TextCurrent {
  CharOrientation orientation;
  std::uint16_t path = 0;  // 0 to 3
  TextAlignment alignment;
  double height = 0;  // VDC, already through the transformation in force when it was set
};

// The extended text attributes of the underline, script, shadow, character mode and text
// offset elements.
struct TextExtended {
  std::uint16_t underline_mode = 0;  // bits 0-1 underline, bits 2-3 strike-out
  ColourSpec underline_colour;
  std::uint16_t script_mode = 0;  // 0 to 2
  std::uint16_t shadow_on = 0;
  ColourSpec shadow_colour;
  Vector2 shadow_offset;        // VDC
  std::uint16_t char_mode = 0;  // 0 to 2
  std::uint16_t char_mode_flag = 0;
  ColourSpec char_mode_colour;
  Vector2 text_offset;  // VDC
};

// The text area; its handlers and apply setters are the text module's.
struct TextArea {
  std::uint32_t bundle_index = 0;
  std::array<TextBundleEntry, kBundleEntries> entries{};
  TextCurrent current;
  TextExtended extended;
  std::uint32_t font_selector = 0;
  std::uint32_t precision_selector = 0;
  std::uint32_t expansion_selector = 0;
  std::uint32_t spacing_selector = 0;
  std::uint32_t colour_selector = 0;
  std::uint32_t charset_selector = 0;
  // The character height a picture starts with, a fraction of its VDC extent: while the text
  // height is this value no CHARACTER HEIGHT has replaced it.
  double default_height = 0;
};

// A 24-byte point as the layer keeps it: the flag is POLYGON SET's edge flag.
struct AreaPoint {
  double x = 0;
  double y = 0;
  std::uint16_t flag = 0;
};

struct FillArea {
  std::uint32_t bundle_index = 0;
  std::array<FillBundleEntry, kBundleEntries> entries{};
  Vector2 reference;                        // as given, not transformed
  std::array<AreaPoint, 2> pattern_size{};  // the height vector, then the width vector
  std::uint32_t style_selector = 0;
  std::uint32_t colour_selector = 0;
  std::uint32_t hatch_selector = 0;
  std::uint32_t pattern_selector = 0;
  std::uint32_t mode_selector = 0;
};

struct EdgeArea {
  std::uint32_t bundle_index = 0;
  std::array<StrokeBundleEntry, kBundleEntries> entries{};  // type, width, colour
  std::uint16_t visibility = 0;
  std::uint16_t join = 0;
  std::uint32_t type_selector = 0;
  std::uint32_t width_selector = 0;
  std::uint32_t colour_selector = 0;
};

// Hatch and pattern indexes that the index handlers keep; others become 1. Hatch style
// definitions widen the hatch range.
struct IndexRanges {
  std::int32_t lowest_hatch = -37;
  std::int32_t highest_hatch = 6;
  std::int32_t lowest_pattern = 0;
  std::int32_t highest_pattern = 32767;
};

// The gradient that the gradient emulation reads. Without stops (`count` 0, both lists empty)
// a gradient draws no interior.
struct GradientState {
  std::uint16_t style = 0;
  double aspect = 0;
  std::int32_t angle = 0;  // tenths of a degree
  std::int32_t edge = 0;
  std::int32_t x_offset = 0, y_offset = 0;  // 50 centred
  std::uint32_t offset_kind = 0;
  std::uint32_t second = 0;         // second value of the description
  std::uint32_t count = 0;          // stops
  std::vector<double> positions;    // count
  std::vector<ColourSpec> colours;  // count + 1
  std::uint32_t first = 0;          // first value of the description
};

// The parameters of the geometric pattern draw style in record order (i32, u16, i32, three
// u16, real, two VDC values), kept while geometric patterns are emulated.
struct GeoPatternDrawStyle {
  std::int32_t first = 0;
  std::uint16_t kind = 0;
  std::int32_t second = 0;
  std::array<std::uint16_t, 3> modes{};
  double scale = 0;
  double x = 0, y = 0;  // VDC
};

// One run record of object attributes (3-D objects).
struct ObjectRun {
  std::uint32_t points = 0;
  double line_width = 0;
  std::uint16_t edge_visible = 0;
  std::uint16_t new_polyline = 0;
};

// One direction of a NURBS surface: its knots are `knot_count` values of the knot list from
// `first_knot` (an offset, so that it stays valid as the list grows); none when the count is 0.
struct SurfaceDirection {
  std::uint32_t order = 0;
  double start = 0, end = 0;
  std::uint32_t knot_count = 0;
  std::size_t first_knot = 0;
};

struct SurfaceBlock {
  std::uint32_t control_points = 0;  // nu x nv
  std::uint32_t nu = 0, nv = 0;
  std::uint16_t uniform_u = 0, uniform_v = 0;
  std::uint16_t third = 0;
  std::array<SurfaceDirection, 2> directions{};
};

struct ExtensionState {
  Vector2 current;  // the current point, after the transformation stack
  std::uint16_t current_mode = 0;
  // The status of each view id that a 3-D view description registered, found by its id.
  std::unordered_map<std::uint32_t, std::uint16_t> views;
  std::uint32_t extrusion_on = 0;
  double extrusion[3] = {0, 0, 0};
  std::int32_t mesh_rows = 0, mesh_columns = 0;
  std::uint32_t rows_closed = 0, columns_closed = 0;
  std::vector<ObjectRun> runs;
  SurfaceBlock surface;
  std::vector<double> knots;
  // Each at least 2 once SET RULINGS gave them. Before, 0: a ruled surface has no rulings and
  // a NURBS surface takes 2.
  std::int32_t rulings[2] = {0, 0};
  std::uint32_t device_n_open = 0;
};

// Attribute save and restore stacks: one per stackable code, the most recent save last.
inline constexpr std::size_t kAttributeStacks = 10;
inline constexpr std::int32_t kAllColours = 0xE01;
inline constexpr std::size_t kSavedValueBytes = 48;  // the largest saved value

struct SavedAttribute {
  std::int32_t code = 0;
  std::uint32_t size = 0;
  std::array<std::uint8_t, kSavedValueBytes> bytes{};
};

using AttributeStack = std::vector<SavedAttribute>;

// Cells collected while a pattern is defined; END PATTERN sends them as a pattern table.
struct PatternCells {
  std::uint32_t fill_position = 0;  // bytes
  bool dimensions_fixed = false;
  std::uint32_t nx = 0, ny = 0, precision = 0;
  std::uint64_t fixed_bytes = 0;     // the most bytes that fixed dimensions take
  std::vector<std::uint8_t> buffer;  // the rows that came, packed
};

struct CellState {
  // The colour model of an open cell-array stream that the layer converts: 0 none, 2 CMYK,
  // 256 four bytes of which the fourth is dropped.
  std::uint32_t colour_model = 0;
  PatternCells pattern;
};

struct AttributeState {
  LineArea line;
  TextArea text;
  MarkerArea marker;
  FillArea fill;
  EdgeArea edge;
  IndexRanges ranges;
  GradientState gradient;
  GeoPatternDrawStyle geo_pattern;
  ExtensionState extension;
  std::array<AttributeStack, kAttributeStacks> stacks;
  CellState cells;
};

// The entry that `selector` names; an out-of-range selector names entry 0.
template <typename Entry>
Entry& bundle_entry(std::array<Entry, kBundleEntries>& entries, std::uint32_t selector) {
  return entries[selector < kBundleEntries ? selector : 0];
}
template <typename Entry>
const Entry& bundle_entry(const std::array<Entry, kBundleEntries>& entries,
                          std::uint32_t selector) {
  return entries[selector < kBundleEntries ? selector : 0];
}

// The interior style in force, read from the entry that its selector names.
const FillBundleEntry& fill_style_entry(const AttributeState& a);
// The text area, for the text module's handlers and setters.
TextArea& emu_text_area(EmulationState& emu);

// The picture defaults: every area, range and extension value as a picture starts, with the
// character height taken from the longer side of the VDC extent. Called at set-up and at each
// outer BEGIN PICTURE; the stacks, gradient stops and pattern cells are kept.
void emu_attr_defaults(EmulationState& emu);
// BEGIN PICTURE BODY: the picture's VDC extent is known, and the default character height
// follows it, as the driver's does, unless a CHARACTER HEIGHT has come.
void emu_attr_body_defaults(EmulationState& emu);
// Frees what the attribute state owns (stacks, gradient stops, runs, knots, pattern cells).
void emu_attr_release(EmulationState& emu);

// Attribute save and restore. `kAllColours` stands for the line, marker, text, fill and edge
// colours together (SAVE and RESTORE PRIMITIVE CONTEXT expand it); the slot of `code` among the
// stackable codes, 0 for any other.
std::int32_t emu_attr_stack_slot(std::int32_t code);
// Pushes a copy of the current value of `code`; other codes push nothing. Returns 0.
std::int32_t emu_push_attr(EmulationState& emu, std::int32_t code);
// pop 1: removes the most recent save of the code's stack and re-applies it; pop 0: re-applies
// the n-th most recent (the oldest when there are fewer) and leaves the stack. Returns 0.
std::int32_t emu_pop_attr(EmulationState& emu, std::int32_t code, std::int32_t n, std::int32_t pop);
// Writes a saved value back into the state and sends it on the output context.
void emu_apply_attr(EmulationState& emu, std::int32_t code, std::uint32_t size,
                    const std::uint8_t* data);

// The body of BEGIN CELL ARRAY (the GDP of identifier -5): `corners` holds the GDP's points P,
// Q and R as the record has them (24 bytes each), `description` its 28-byte data record.
void emu_begin_cell_array(EmulationState& emu, std::span<const std::uint8_t> corners,
                          std::span<const std::uint8_t> description);
// The body of END CELL ARRAY (identifier -6): the stream's colour conversion ends, whether or
// not the element is re-sent.
void emu_end_cell_array(EmulationState& emu);

}  // namespace metaink::emulation
