#include "driver/output.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric.h"
#include "driver/cells.h"
#include "driver/drawing/gradients.h"
#include "driver/drawing/regions.h"
#include "driver/handlers.h"
#include "driver/messages.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::uint32_t kBrushSolid = 0;
constexpr std::uint32_t kBrushHatched = 2;
constexpr std::uint32_t kBrushPattern = 3;
constexpr std::uint32_t kBitsPerByte = 8;
constexpr std::int32_t kRgbPrecision = 24;
constexpr std::uint16_t kTransparencyOff = 0;
constexpr std::int32_t kSolidLineType = 1;
constexpr std::uint32_t kMissingPatternMessage = 163;
// The most bitmap bytes that one metafile's pattern brushes may hold. Every fill that selects a
// pattern again after another brush writes the whole bitmap anew, so a large pattern alternated
// with another would grow the file by its size with each fill; beyond this budget a pattern
// fill is drawn coarser, with a solid brush of the pattern's mean colour.
constexpr std::uint64_t kPatternBrushBudget = std::uint64_t{16} << 20;
// The most cells on a side that the mean colour of a pattern samples, so that each coarse fill
// costs the same whatever the pattern's size.
constexpr std::int32_t kMeanSamples = 64;

// The metafile hatch style (0 horizontal, 1 vertical, 2 forward diagonal, 3 backward diagonal,
// 4 cross, 5 diagonal cross) of each hatch index from kFirstHatch to kLastHatch; the picture's
// other indexes hatch horizontally.
constexpr std::int32_t kFirstHatch = -37;
constexpr std::int32_t kLastHatch = 6;
constexpr std::uint8_t kHatchStyles[kLastHatch - kFirstHatch + 1] = {
    0, 5, 2, 2, 2, 1, 0, 0, 2, 2,  // -37 to -28
    2, 5, 4, 2, 3, 1, 0, 4, 2, 2,  // -27 to -18
    2, 5, 4, 2, 3, 1, 0, 5, 5, 5,  // -17 to -8
    5, 5, 4, 2, 3, 1, 0, 0, 0, 1,  // -7 to 2
    3, 2, 4, 5,                    // 3 to 6
};

std::int32_t hatch_style(std::int32_t index) {
  if (index < kFirstHatch || index > kLastHatch) return 0;
  return kHatchStyles[index - kFirstHatch];
}
// A level that holds a stock object records it by this bit and the stock id, so that a
// remembered object matches only what the player really holds.
constexpr std::uint32_t kHeldStock = 0x100;
constexpr std::uint16_t kWmfPolyPolygon = 0x0538;
constexpr std::uint32_t kEmfPolyPolygon16 = 91;
// The most points of one WMF ring, as a Polygon record counts them.
constexpr std::uint32_t kWmfMostPoints = std::numeric_limits<std::int16_t>::max();

std::int32_t device_width(const Driver& d, double vdc_width) {
  return std::max(1, round_nearest(vdc_width * d.state.mapping_scale_y));
}

}  // namespace

void select_pen(Driver& d, std::int32_t width, Colour colour, std::uint32_t style) {
  AttributeLevel& level = current_level(d.context.levels);
  if (level.pen != 0 && level.pen_style == style && level.pen_width == width &&
      level.pen_colour == colour)
    return;
  MetafileOutput* out = d.context.output.get();
  const auto pen = static_cast<std::uint32_t>(mf_create_pen(out, style, width, colour));
  if (pen == 0) return;
  mf_select_object(out, pen);
  mf_delete_object(out, level.pen);
  level.pen = pen;
  level.pen_style = style;
  level.pen_width = width;
  level.pen_colour = colour;
  remember_colour(d, colour);
}

namespace {

void draw_visible_runs(Driver& d, std::span<const Point> points);

// The edge pen, in the style of the edge type.
void select_edge_pen(Driver& d) {
  const EdgeBundle& edge = d.state.bundles.edge;
  select_pen(d, device_width(d, edge.width), edge.colour, pen_style_of_line_type(edge.type));
}

// The pen that the polygon record is written with. True when that pen draws the visible edges
// completely; otherwise they follow as lines. An edge that no pen can draw leaves a pen of width
// 1 in the fill colour: inside the frame of a hollow interior, which then shows its outline, and
// of the pieces of a wide line; null for the others.
bool realize_edge_pen(Driver& d, const FillBundle& fill, bool edges) {
  const EdgeBundle& edge = d.state.bundles.edge;
  if (edges && (edge.colour == fill.colour || edge.type == kSolidLineType)) {
    select_edge_pen(d);
    return dd_solid_pen_is_native(d, edge_device_line(d));
  }
  if (fill.interior_style == kHollow || (d.state.wide_line && fill.interior_style != kEmpty)) {
    select_pen(d, 1, fill.colour, kPenStyleInsideFrame);
  } else {
    select_stock_pen(d, kStockNullPen);
  }
  return false;
}

constexpr std::int32_t kFillAlternate = 1;
constexpr std::int32_t kFillWinding = 2;

// SetPolyFillMode when the fill rule differs from what the player holds (alternate until set).
void realize_fill_rule(Driver& d) {
  AttributeLevel& level = current_level(d.context.levels);
  const std::int32_t wanted = d.state.extras.fill.fill_rule == 1 ? kFillWinding : kFillAlternate;
  const std::int32_t held = level.fill_rule == 0 ? kFillAlternate : level.fill_rule;
  if (wanted != held) mf_set_polyfillmode(d.context.output.get(), wanted);
  level.fill_rule = wanted;
}

// The line nesting of polygon outlines while a polygon is drawn, restored on every exit.
struct OutlineNesting {
  explicit OutlineNesting(Driver& d) : d(d), saved(d.state.line_nesting) {
    if (saved == LineNesting::kNone) d.state.line_nesting = LineNesting::kOutline;
  }
  ~OutlineNesting() { d.state.line_nesting = saved; }
  OutlineNesting(const OutlineNesting&) = delete;
  OutlineNesting& operator=(const OutlineNesting&) = delete;
  Driver& d;
  LineNesting saved;
};

bool writes_records(const Driver& d) { return writable(d.context.output.get()) != nullptr; }

// The visible edges of a polygon drawn apart, as the polygon's outline: the edge is the line.
void draw_edges_apart(Driver& d, std::span<const Point> points, bool runs) {
  const DeviceLine line = d.state.line;
  const LineNesting nesting = d.state.line_nesting;
  d.state.line = edge_device_line(d);
  d.state.line_nesting = LineNesting::kOutline;
  if (runs) {
    draw_visible_runs(d, points);
  } else {
    std::vector<Point> ring(points.begin(), points.end());
    d.state.slots.polyline(d, ring);
  }
  d.state.line = line;
  d.state.line_nesting = nesting;
}

}  // namespace

void write_polypolygon(MetafileOutput& out, std::span<const DevicePair> pairs,
                       std::span<const std::uint32_t> counts) {
  if (is_emf(out)) {
    begin_emf(out, kEmfPolyPolygon16);
    put_bounds(out, pairs);
    put_u32(out, static_cast<std::uint32_t>(counts.size()));
    put_u32(out, static_cast<std::uint32_t>(pairs.size()));
    for (std::uint32_t n : counts) put_u32(out, n);
  } else {
    // A WMF counts subpolygons and their points in 16 bits. A shape beyond that is left out
    // with 303: cut counts would make a player read the points as other rings, and splitting
    // the shape into several records would change its fill where the subpolygons overlap.
    const bool countable = counts.size() <= std::numeric_limits<std::uint16_t>::max() &&
                           std::all_of(counts.begin(), counts.end(),
                                       [](std::uint32_t n) { return n <= kWmfMostPoints; });
    if (!countable) {
      if (out.errors != nullptr) push_error(*out.errors, DriverError::kWrite);
      return;
    }
    begin_wmf(out, kWmfPolyPolygon);
    put_u16(out, static_cast<std::uint16_t>(counts.size()));
    for (std::uint32_t n : counts) put_u16(out, static_cast<std::uint16_t>(n));
  }
  put_pairs16(out, pairs);
  finish_record(out);
}

namespace {

// Writes the shape as one Polygon record or, for two or more subpolygons, one PolyPolygon.
void write_shape(Driver& d, std::span<const Point> points, std::span<const std::uint32_t> counts) {
  std::vector<DevicePair> pairs(points.size());
  mf_round_points(points, pairs);
  MetafileOutput* out = d.context.output.get();
  if (counts.size() > 1) {
    write_polypolygon(*out, pairs, counts);
  } else {
    mf_polygon(out, pairs);
  }
}

// Fills the subpolygons whose point counts are `counts` with the fill bundle's interior and,
// when edges are visible, outlines them: with the polygon's own pen where it can, else as lines.
// Inside an EMF path the polygon is part of the figure's outline and its edges are the path's:
// none is drawn apart, which would add the outline to the path a second time.
void out_polygons(Driver& d, std::span<const Point> points, std::span<const std::uint32_t> counts) {
  if (points.size() < 2 || !writes_records(d)) return;
  const OutlineNesting nesting(d);
  const bool edges = d.state.bundles.edge.visible != 0 && d.state.bundles.polygon_edges;
  const FillBundle fill = dd_effective_fill(d);
  const std::uint16_t style = fill.interior_style;
  bool edge_drawn = false;
  if (is_gradient(style)) {
    dd_gradient_polygons(d, points, counts);
  } else if (style <= kEmpty) {
    realize_fill_rule(d);
    dd_sync_aux_bkcolor(d);
    edge_drawn = realize_edge_pen(d, fill, edges);
    const bool clipped = dd_emit_clip_rect(d);
    write_shape(d, points, counts);
    if (clipped) dd_pop_level(d.context.levels, d.context.output.get());
  }
  if (edges && !edge_drawn && !d.context.path_open) draw_edges_apart(d, points, counts.size() > 1);
}

// Each run of visible edges goes to the polyline slot. The edge from a point leads to the next
// point of its subpolygon; from the point that closes a subpolygon it leads back to the first.
void draw_visible_runs(Driver& d, std::span<const Point> points) {
  std::vector<Point> run;
  auto flush = [&] {
    if (run.size() > 1) d.state.slots.polyline(d, run);
    run.clear();
  };
  std::size_t start = 0;
  while (start < points.size()) {
    std::size_t end = start;
    while (end + 1 < points.size() && (points[end].flag & kPointClosesSubpolygon) == 0) ++end;
    // A subpolygon of one point has no edge.
    for (std::size_t k = start; k <= end && end > start; ++k) {
      const bool has_edge = k < end || (points[k].flag & kPointClosesSubpolygon) != 0;
      if ((points[k].flag & kPointEdgeVisible) == 0 || !has_edge) {
        flush();
        continue;
      }
      if (run.empty()) run.push_back(points[k]);
      run.push_back(k < end ? points[k + 1] : points[start]);
    }
    flush();
    start = end + 1;
  }
}

}  // namespace

void dd_sync_aux_bkcolor(Driver& d) {
  const std::uint16_t style = d.state.bundles.fill.interior_style;
  MetafileOutput* out = d.context.output.get();
  // A one-bit pattern paints its set cells in the fill colour and the others in the auxiliary
  // colour.
  if (style == kPattern && d.context.mono_brush) {
    dd_level_bkcolor(d.context.levels, out, d.state.bundles.fill.colour);
    const Colour aux = colour_of_slot(d, d.state.picture.auxiliary_colour);
    AttributeLevel& level = current_level(d.context.levels);
    if (level.text_colour != aux) {
      mf_set_textcolor(out, aux);
      level.text_colour = aux;
    }
  }
  // An opaque picture shows the auxiliary colour between the hatch lines.
  if (style == kHatch && d.state.picture.transparency == kTransparencyOff)
    dd_level_bkcolor(d.context.levels, out, colour_of_slot(d, d.state.picture.auxiliary_colour));
}

bool dd_realize_edge_pen(Driver& d) {
  const Bundles& b = d.state.bundles;
  return realize_edge_pen(d, dd_effective_fill(d), b.edge.visible != 0 && b.polygon_edges);
}

Colour colour_of_rgb(const Rgb& rgb) {
  return 0x02000000u | std::uint32_t{rgb.b} << 16 | std::uint32_t{rgb.g} << 8 | rgb.r;
}

Colour colour_of_slot(const Driver& d, std::span<const std::uint8_t> slot) {
  if (slot.size() < 4) return kBlack;
  const std::uint16_t selection = d.state.picture.colour_selection;
  if (selection == kColourDirect) return colour_of_rgb({slot[0], slot[1], slot[2]});
  if (selection == kColourValues) {
    ColourValue value{};
    std::copy_n(slot.begin(), std::min(slot.size(), value.size()), value.begin());
    return colour_of_rgb(gradient_rgb(d, value));
  }
  // An index takes its low 8 bits, whatever its sign.
  return colour_of_rgb(d.state.picture.current_table[slot[0]]);
}

namespace {

Colour& colour_for(Driver& d, ColourUse use) {
  DriverState& s = d.state;
  switch (use) {
    case ColourUse::kLine:
      return s.bundles.line.colour;
    case ColourUse::kFill:
      return s.bundles.fill.colour;
    case ColourUse::kEdge:
      return s.bundles.edge.colour;
    case ColourUse::kMarker:
      return s.extras.marker.colour;
    case ColourUse::kText:
      return s.text_attributes.colour;
    case ColourUse::kUnderline:
      return s.text_attributes.underline_colour;
    case ColourUse::kCharacter:
      return s.text_attributes.character_colour;
    case ColourUse::kShadow:
    case ColourUse::kCount:
      break;
  }
  return s.text_attributes.shadow_colour;
}

std::int16_t& index_for(Driver& d, ColourUse use) {
  return d.state.picture.colour_indexes[static_cast<std::size_t>(use)];
}

}  // namespace

Colour take_colour(Driver& d, std::span<const std::uint8_t> slot, ColourUse use) {
  const std::uint16_t selection = d.state.picture.colour_selection;
  const bool indexed = selection != kColourDirect && selection != kColourValues && slot.size() >= 4;
  index_for(d, use) = indexed ? slot[0] : kDirectColour;
  return colour_of_slot(d, slot);
}

void take_colour_index(Driver& d, ColourUse use, std::uint8_t index) {
  index_for(d, use) = index;
  colour_for(d, use) = colour_of_rgb(d.state.picture.current_table[index]);
}

void recolour_indexed(Driver& d) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(ColourUse::kCount); ++i) {
    const auto use = static_cast<ColourUse>(i);
    const std::int16_t index = index_for(d, use);
    if (index != kDirectColour)
      colour_for(d, use) =
          colour_of_rgb(d.state.picture.current_table[static_cast<std::size_t>(index)]);
  }
}

void select_stock_pen(Driver& d, std::int32_t stock) {
  AttributeLevel& level = current_level(d.context.levels);
  const std::uint32_t held = kHeldStock | static_cast<std::uint32_t>(stock);
  if (level.pen == 0 && level.pen_style == held) return;
  MetafileOutput* out = d.context.output.get();
  mf_select_object(out, mf_stock_object(out, stock));
  mf_delete_object(out, level.pen);
  level.pen = 0;
  level.pen_style = held;
}

void select_stock_brush(Driver& d, std::int32_t stock) {
  AttributeLevel& level = current_level(d.context.levels);
  const std::uint32_t held = kHeldStock | static_cast<std::uint32_t>(stock);
  if (level.brush == 0 && level.brush_kind == held) return;
  MetafileOutput* out = d.context.output.get();
  mf_select_object(out, mf_stock_object(out, stock));
  mf_delete_object(out, level.brush);
  level.brush = 0;
  level.brush_kind = held;
}

namespace {

// The pattern of a pattern interior (index 0 is 1); the first of the table, with message 163 to
// the host, when that one is not defined; null for an empty table.
const Pattern* pattern_of(Driver& d, std::int32_t index) {
  const auto& patterns = d.state.picture.patterns;
  if (patterns.empty()) return nullptr;
  const std::int32_t wanted = index == 0 ? 1 : index;
  if (const Pattern* found = patterns.find(wanted)) return found;
  const std::uint64_t arguments[kMessageArguments] = {static_cast<std::uint64_t>(wanted)};
  if (send_message(d.state.host, kMissingPatternMessage, arguments) == kCancelled)
    push_error(d.state.errors, DriverError::kCancelled);
  return &patterns.items.front();
}

// The pattern as a bottom-up bitmap: rows bottom first, 24-bit cells as B, G, R, each row
// padded to 4 bytes; the palette from the defined colour table as B, G, R, 0, black beyond the
// entries that COLOUR TABLE defined. The defined table, not the current one: a pattern's cells
// name the filter's entries, and entry 0 is theirs even where the background keeps it for lines
// and fills.
// False, with nothing written, when the bitmap would take the metafile's pattern brushes past
// their budget.
bool select_pattern_brush(Driver& d, const Pattern& p) {
  MetafileOutput* out = d.context.output.get();
  BitmapHeader header;
  header.width = p.nx;
  header.height = p.ny;
  header.bit_count = static_cast<std::uint16_t>(std::max(p.precision, 1));
  const std::uint32_t out_row = dib_row_bytes(p.nx, header.bit_count);
  const std::size_t in_row = p.rows.size() / static_cast<std::size_t>(p.ny);
  const std::size_t cells_row =
      (static_cast<std::size_t>(p.nx) * header.bit_count + 7) / kBitsPerByte;
  if (out_row == 0 || in_row < cells_row) return true;
  const std::uint64_t size = std::uint64_t{out_row} * static_cast<std::uint64_t>(p.ny);
  if (out == nullptr ||
      size > kPatternBrushBudget - std::min(out->pattern_bytes, kPatternBrushBudget))
    return false;
  std::vector<std::uint8_t> bits(std::size_t{out_row} * static_cast<std::size_t>(p.ny), 0);
  for (std::int32_t y = 0; y < p.ny; ++y) {
    const std::uint8_t* from = p.rows.data() + in_row * static_cast<std::size_t>(p.ny - 1 - y);
    std::uint8_t* to = bits.data() + std::size_t{out_row} * static_cast<std::size_t>(y);
    std::copy(from, from + cells_row, to);
    if (p.precision == kRgbPrecision)
      for (std::size_t x = 0; x + 2 < cells_row; x += 3) std::swap(to[x], to[x + 2]);
  }
  const bool mono = p.precision == 0;
  std::vector<std::uint32_t> palette(mono ? 2 : dib_palette_entries(header.bit_count), 0);
  const auto& table = d.state.picture.defined_table;
  const std::size_t defined = std::min<std::size_t>(d.state.picture.defined_count, table.size());
  for (std::size_t i = 0; !mono && i < palette.size() && i < defined; ++i)
    palette[i] = std::uint32_t{table[i].r} << 16 | std::uint32_t{table[i].g} << 8 | table[i].b;
  const auto brush =
      static_cast<std::uint32_t>(mf_create_pattern_brush(out, header, palette, bits, mono));
  if (brush == 0) return true;
  out->pattern_bytes += size;
  AttributeLevel& level = current_level(d.context.levels);
  mf_select_object(out, brush);
  mf_delete_object(out, level.brush);
  level.brush = brush;
  level.brush_kind = kBrushPattern;
  level.brush_hatch = p.index;
  d.context.mono_brush = mono;
  d.context.colour_table_changed = false;
  return true;
}

// The colour of one cell of the pattern, as its brush would paint it: a one-bit cell in the fill
// or the auxiliary colour, an indexed cell from the defined table (black beyond it), 16- and
// 32-bit cells as the bitmap holds them, 24-bit cells as R, G, B.
Rgb pattern_cell(const Driver& d, const Pattern& p, std::size_t in_row, std::int32_t x,
                 std::int32_t y) {
  const std::uint8_t* row = p.rows.data() + in_row * static_cast<std::size_t>(y);
  const auto cx = static_cast<std::size_t>(x);
  const std::int32_t depth = std::max(p.precision, 1);
  if (depth <= 8) {
    const std::size_t bit = cx * static_cast<std::size_t>(depth);
    const auto shift = static_cast<std::uint32_t>(8 - depth) - bit % 8;
    const std::uint32_t value = (row[bit / 8] >> shift) & ((1u << depth) - 1);
    if (p.precision == 0) {
      const Colour c = value != 0 ? d.state.bundles.fill.colour
                                  : colour_of_slot(d, d.state.picture.auxiliary_colour);
      return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
              static_cast<std::uint8_t>(c >> 16)};
    }
    const auto& table = d.state.picture.defined_table;
    const std::size_t defined = std::min<std::size_t>(d.state.picture.defined_count, table.size());
    return value < defined ? table[value] : Rgb{};
  }
  if (depth == 16) {
    const std::uint32_t v = row[cx * 2] | std::uint32_t{row[cx * 2 + 1]} << 8;
    auto five = [](std::uint32_t c) { return static_cast<std::uint8_t>((c & 31) * 255 / 31); };
    return {five(v >> 10), five(v >> 5), five(v)};
  }
  const std::uint8_t* c = row + cx * static_cast<std::size_t>(depth / 8);
  if (depth == kRgbPrecision) return {c[0], c[1], c[2]};
  return {c[2], c[1], c[0]};
}

// The mean colour of the pattern's cells, from at most kMeanSamples cells on a side spread
// evenly over it.
Colour pattern_mean(const Driver& d, const Pattern& p) {
  const std::size_t in_row = p.rows.size() / static_cast<std::size_t>(std::max(p.ny, 1));
  const std::size_t cells_row =
      (static_cast<std::size_t>(p.nx) * static_cast<std::size_t>(std::max(p.precision, 1)) + 7) /
      kBitsPerByte;
  if (p.nx < 1 || p.ny < 1 || in_row < cells_row) return d.state.bundles.fill.colour;
  const std::int32_t sx = std::min(p.nx, kMeanSamples);
  const std::int32_t sy = std::min(p.ny, kMeanSamples);
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::int32_t j = 0; j < sy; ++j) {
    const auto y = static_cast<std::int32_t>(std::int64_t{j} * p.ny / sy);
    for (std::int32_t i = 0; i < sx; ++i) {
      const Rgb c =
          pattern_cell(d, p, in_row, static_cast<std::int32_t>(std::int64_t{i} * p.nx / sx), y);
      sum[0] += c.r;
      sum[1] += c.g;
      sum[2] += c.b;
    }
  }
  const auto n = static_cast<std::uint64_t>(sx) * static_cast<std::uint64_t>(sy);
  auto mean = [n](std::uint64_t total) { return static_cast<std::uint8_t>((total + n / 2) / n); };
  return colour_of_rgb({mean(sum[0]), mean(sum[1]), mean(sum[2])});
}

// The first colour of a two-colour gradient unless its first word is zero; the first stop colour
// of a multi-stop gradient unless it is the background colour the player holds.
Colour gradient_solid_colour(const Driver& d, const FillBundle& fill) {
  if (fill.interior_style == kTwoColourGradient) {
    const ColourValue* c = d.state.extras.two_colour.colours;
    return colour_of_rgb(gradient_rgb(d, c[0][0] != 0 || c[0][1] != 0 ? c[0] : c[1]));
  }
  const auto& colours = d.state.extras.multi_stop.colours;
  if (colours.empty()) return fill.colour;
  const Colour first = colour_of_rgb(gradient_rgb(d, colours[0]));
  const AttributeLevel& level =
      d.context.levels.block[static_cast<std::size_t>(d.context.levels.current)];
  if (colours.size() > 1 && level.background_colour_known && level.background_colour == first)
    return colour_of_rgb(gradient_rgb(d, colours[1]));
  return first;
}

}  // namespace

FillBundle dd_effective_fill(const Driver& d) {
  FillBundle fill = d.state.bundles.fill;
  if (is_gradient(fill.interior_style) && !d.state.settings.gradients) {
    fill.colour = gradient_solid_colour(d, fill);
    fill.interior_style = kSolid;
  }
  return fill;
}

void dd_load_fill_attrs(Driver& d) {
  FillBundle fill = dd_effective_fill(d);
  if (fill.interior_style == kPattern) {
    const Pattern* p = pattern_of(d, fill.pattern);
    if (p == nullptr) {
      select_stock_brush(d, kStockNullBrush);
      return;
    }
    AttributeLevel& level = current_level(d.context.levels);
    if (level.brush != 0 && level.brush_kind == kBrushPattern && level.brush_hatch == p->index &&
        !d.context.colour_table_changed)
      return;
    if (select_pattern_brush(d, *p)) return;
    // Past the pattern budget: the pattern's mean colour, solid.
    d.context.mono_brush = false;
    fill.colour = pattern_mean(d, *p);
    fill.interior_style = kSolid;
  }
  if (fill.interior_style != kSolid && fill.interior_style != kHatch) {
    select_stock_brush(d, kStockNullBrush);
    return;
  }
  const bool hatched = fill.interior_style == kHatch;
  const std::uint32_t kind = hatched ? kBrushHatched : kBrushSolid;
  const std::int32_t hatch = hatched ? hatch_style(fill.hatch) : 0;
  AttributeLevel& level = current_level(d.context.levels);
  if (level.brush != 0 && level.brush_kind == kind && level.brush_colour == fill.colour &&
      level.brush_hatch == hatch)
    return;
  MetafileOutput* out = d.context.output.get();
  const auto brush = static_cast<std::uint32_t>(mf_create_brush(out, kind, fill.colour, hatch));
  if (brush == 0) return;
  mf_select_object(out, brush);
  mf_delete_object(out, level.brush);
  level.brush = brush;
  level.brush_kind = kind;
  level.brush_colour = fill.colour;
  level.brush_hatch = hatch;
  remember_colour(d, fill.colour);
}

void dd_load_edge_attrs(Driver& d) {
  if (d.state.bundles.edge.visible != 0) remember_colour(d, d.state.bundles.edge.colour);
}

bool dd_emit_clip_rect(Driver& d) {
  const PictureState& pic = d.state.picture;
  if ((d.state.state_word & kStateFigure) != 0 || pic.clip_indicator != kClipRectangle ||
      !pic.device_clip_active)
    return false;
  const Corners& extent = pic.vdc_extent;
  const Corners& clip = pic.clip_rectangle;
  if (clip.first.x == std::min(extent.first.x, extent.second.x) &&
      clip.first.y == std::min(extent.first.y, extent.second.y) &&
      clip.second.x == std::max(extent.first.x, extent.second.x) &&
      clip.second.y == std::max(extent.first.y, extent.second.y))
    return false;
  if (dd_push_level(d.context.levels, d.context.output.get(), d.state.errors) != 0) return false;
  const double m = pic.margin;
  const Corners& box = pic.device_clip;
  mf_intersect_cliprect(d.context.output.get(), {saturate<std::int32_t>(box.first.x + 0.5),
                                                 saturate<std::int32_t>(box.first.y + 0.5),
                                                 saturate<std::int32_t>(box.second.x + m + 0.5),
                                                 saturate<std::int32_t>(box.second.y + m + 0.5)});
  return true;
}

void dd_out_polygon(Driver& d, std::span<Point> points) {
  if (points.size() < 2 || record_primitive(d, points, true)) return;
  if (d.context.figure_points) {
    dd_new_region(d);
    dd_figure_add_points(d, points);
    dd_new_region(d);
    return;
  }
  // An open ring is closed on a copy, with an edge as visible as the polygon's others.
  std::vector<Point> ring(points.begin(), points.end());
  if (ring.back().x != ring.front().x || ring.back().y != ring.front().y) {
    Point closing = ring.front();
    closing.flag = d.state.bundles.edge.visible != 0 ? kPointEdgeVisible : 0;
    ring.push_back(closing);
  }
  const auto n = static_cast<std::uint32_t>(ring.size());
  out_polygons(d, ring, std::span(&n, 1));
}

void dd_out_disjoint(Driver& d, std::span<Point> points) {
  if (points.empty() || points.size() % 2 != 0) return;
  for (std::size_t i = 0; i < points.size(); i += 2)
    d.state.slots.polyline(d, points.subspan(i, 2));
}

void dd_out_edges(Driver& d, std::span<Point> points) {
  if (!record_primitive(d, points, false)) draw_visible_runs(d, points);
}

void dd_out_polygon_set(Driver& d, std::span<Point> points) {
  if (points.empty()) return;
  std::vector<Point> copy(points.begin(), points.end());
  copy.back().flag |= kPointClosesSubpolygon;
  if (record_primitive(d, copy, false)) return;
  if (d.context.figure_points) {
    dd_new_region(d);
    dd_figure_add_set(d, copy);
    dd_new_region(d);
    return;
  }
  // Subpolygons of fewer than two points are left out: a player may refuse the whole record.
  std::vector<Point> kept;
  std::vector<std::uint32_t> counts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if ((copy[i].flag & kPointClosesSubpolygon) == 0) continue;
    if (i + 1 - start >= 2) {
      kept.insert(kept.end(), copy.begin() + static_cast<std::ptrdiff_t>(start),
                  copy.begin() + static_cast<std::ptrdiff_t>(i + 1));
      counts.push_back(static_cast<std::uint32_t>(i + 1 - start));
    }
    start = i + 1;
  }
  Bundles& b = d.state.bundles;
  b.polygon_edges = false;
  out_polygons(d, kept, counts);
  b.polygon_edges = true;
  if (b.edge.visible != 0 && writes_records(d) && !d.context.path_open)
    draw_edges_apart(d, copy, true);
}

void dd_out_rect(Driver& d, const Point& first, const Point& second) {
  if (first.x == second.x || first.y == second.y) {
    if (d.state.bundles.edge.visible != 0) {
      const Point line[2] = {first, second};
      draw_edges_apart(d, line, false);
    }
    return;
  }
  // Every side is an edge, drawn with the polygon's pen or apart from it.
  constexpr std::uint16_t v = kPointEdgeVisible;
  Point ring[5] = {{first.x, first.y, v},
                   {second.x, first.y, v},
                   {second.x, second.y, v},
                   {first.x, second.y, v},
                   {first.x, first.y, v}};
  d.state.slots.polygon(d, std::span<Point>(ring));
}

void write_polygon_records(Driver& d, std::span<const Point> points,
                           std::span<const std::uint32_t> counts) {
  if (points.size() < 2 || !writes_records(d)) return;
  write_shape(d, points, counts);
}

void reselect_level_objects(Driver& d) {
  AttributeLevel& level = current_level(d.context.levels);
  MetafileOutput* out = d.context.output.get();
  if (level.pen == 0 && (level.pen_style & kHeldStock) == 0)
    level.pen_style = kHeldStock | kStockBlackPen;
  if (level.brush == 0 && (level.brush_kind & kHeldStock) == 0)
    level.brush_kind = kHeldStock | kStockWhiteBrush;
  mf_select_object(
      out, level.pen != 0
               ? level.pen
               : mf_stock_object(out, static_cast<std::int32_t>(level.pen_style & ~kHeldStock)));
  mf_select_object(
      out, level.brush != 0
               ? level.brush
               : mf_stock_object(out, static_cast<std::int32_t>(level.brush_kind & ~kHeldStock)));
}

DeviceOutputSlots default_output_slots() {
  DeviceOutputSlots s;
  s.disjoint = dd_out_disjoint;
  s.polyline = dd_out_polyline;
  s.polygon = dd_out_polygon;
  s.edges = dd_out_edges;
  s.polygon_set = dd_out_polygon_set;
  s.rectangle = dd_out_rect;
  s.cell_array = dd_out_cell_array;
  s.load_edge = dd_load_edge_attrs;
  s.load_fill = dd_load_fill_attrs;
  s.load_line = dd_load_line_attrs;
  s.new_region = dd_new_region;
  s.begin_figure = dd_begin_figure;
  s.end_figure = dd_end_figure;
  return s;
}

}  // namespace metaink::driver
