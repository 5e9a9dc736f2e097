#include "driver/output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "driver/cells.h"
#include "driver/drawing/regions.h"
#include "driver/handlers.h"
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

Rgb rgb_of(Colour c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c >> 16)};
}

void remember_colour(Driver& d, Colour c) {
  const Rgb rgb = rgb_of(c);
  dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
}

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

void select_edge_pen(Driver& d) {
  const EdgeBundle& edge = d.state.bundles.edge;
  if (edge.visible != 0) {
    select_pen(d, device_width(d, edge.width), edge.colour);
  } else {
    select_stock_pen(d, kStockNullPen);
  }
}

bool writes_records(const Driver& d) { return writable(d.context.output.get()) != nullptr; }

constexpr std::uint16_t kWmfSetPixel = 0x041F;
constexpr std::uint32_t kEmfSetPixelV = 15;

// One pixel in the line colour: what a line of a single point leaves.
void write_pixel(Driver& d, const DevicePair& at) {
  MetafileOutput& out = *d.context.output;
  const Colour colour = d.state.bundles.line.colour;
  if (is_emf(out)) {
    begin_emf(out, kEmfSetPixelV);
    put_i32(out, at.x);
    put_i32(out, at.y);
    put_u32(out, colour);
  } else {
    begin_wmf(out, kWmfSetPixel);
    put_u32(out, colour);
    put_i16(out, at.y);
    put_i16(out, at.x);
  }
  finish_record(out);
  remember_colour(d, colour);
}

}  // namespace

void write_polypolygon(MetafileOutput& out, std::span<const DevicePair> pairs,
                       std::span<const std::uint32_t> counts) {
  if (is_emf(out)) {
    begin_emf(out, kEmfPolyPolygon16);
    const auto [low_x, high_x] =
        std::minmax_element(pairs.begin(), pairs.end(),
                            [](const DevicePair& a, const DevicePair& b) { return a.x < b.x; });
    const auto [low_y, high_y] =
        std::minmax_element(pairs.begin(), pairs.end(),
                            [](const DevicePair& a, const DevicePair& b) { return a.y < b.y; });
    for (std::int32_t v : {low_x->x, low_y->y, high_x->x, high_y->y}) put_i32(out, v);
    put_u32(out, static_cast<std::uint32_t>(counts.size()));
    put_u32(out, static_cast<std::uint32_t>(pairs.size()));
    for (std::uint32_t n : counts) put_u32(out, n);
  } else {
    begin_wmf(out, kWmfPolyPolygon);
    put_u16(out, saturate<std::uint16_t>(counts.size()));
    for (std::uint32_t n : counts) put_u16(out, saturate<std::uint16_t>(n));
  }
  for (const DevicePair& p : pairs) {
    put_i16(out, p.x);
    put_i16(out, p.y);
  }
  finish_record(out);
}

namespace {

// Fills and outlines the subpolygons whose point counts are `counts`, with the fill bundle's
// brush and, when edges are visible, the edge pen.
void out_polygons(Driver& d, std::span<const Point> points, std::span<const std::uint32_t> counts) {
  if (points.size() < 2 || !writes_records(d)) return;
  const bool edges = d.state.bundles.edge.visible != 0 && d.state.bundles.polygon_edges;
  const std::uint16_t style = d.state.bundles.fill.interior_style;
  const bool filled = style == kSolid || style == kHatch || style == kPattern;
  if (!edges && !filled) return;
  // A one-bit pattern paints its set cells in the fill colour and the others in the auxiliary
  // colour.
  if (style == kPattern && d.context.mono_brush) {
    MetafileOutput* out = d.context.output.get();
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
    dd_level_bkcolor(d.context.levels, d.context.output.get(),
                     colour_of_slot(d, d.state.picture.auxiliary_colour));
  if (edges) {
    select_edge_pen(d);
  } else {
    select_stock_pen(d, kStockNullPen);
  }
  std::vector<DevicePair> pairs(points.size());
  mf_round_points(points, pairs);
  const bool clipped = dd_emit_clip_rect(d);
  MetafileOutput* out = d.context.output.get();
  if (counts.size() > 1) {
    write_polypolygon(*out, pairs, counts);
  } else {
    mf_polygon(out, pairs);
  }
  if (clipped) dd_pop_level(d.context.levels, out);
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

Colour colour_of_rgb(const Rgb& rgb) {
  return 0x02000000u | std::uint32_t{rgb.b} << 16 | std::uint32_t{rgb.g} << 8 | rgb.r;
}

Colour colour_of_slot(const Driver& d, std::span<const std::uint8_t> slot) {
  if (slot.size() < 4) return kBlack;
  if (d.state.picture.colour_selection == kColourDirect)
    return colour_of_rgb({slot[0], slot[1], slot[2]});
  // An index takes its low 8 bits, whatever its sign.
  return colour_of_rgb(d.state.picture.current_table[slot[0]]);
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

void dd_load_line_attrs(Driver& d) {
  const LineBundle& line = d.state.bundles.line;
  select_pen(d, device_width(d, line.width), line.colour, pen_style_of_line_type(line.type));
}

namespace {

// The pattern of a pattern interior (index 0 is 1); the first of the table when that one is not
// defined; null for an empty table.
const Pattern* pattern_of(const Driver& d, std::int32_t index) {
  const auto& patterns = d.state.picture.patterns;
  if (patterns.empty()) return nullptr;
  const std::int32_t wanted = index == 0 ? 1 : index;
  const auto it = std::find_if(patterns.begin(), patterns.end(),
                               [wanted](const Pattern& p) { return p.index == wanted; });
  return it != patterns.end() ? &*it : &patterns.front();
}

// The pattern as a bottom-up bitmap: rows bottom first, 24-bit cells as B, G, R, each row
// padded to 4 bytes; the palette from the colour table as B, G, R, 0.
void select_pattern_brush(Driver& d, const Pattern& p) {
  BitmapHeader header;
  header.width = p.nx;
  header.height = p.ny;
  header.bit_count = static_cast<std::uint16_t>(std::max(p.precision, 1));
  const std::uint32_t out_row = dib_row_bytes(p.nx, header.bit_count);
  const std::size_t in_row = p.rows.size() / static_cast<std::size_t>(p.ny);
  const std::size_t cells_row =
      (static_cast<std::size_t>(p.nx) * header.bit_count + 7) / kBitsPerByte;
  if (out_row == 0 || in_row < cells_row) return;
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
  const auto& table = d.state.picture.current_table;
  for (std::size_t i = 0; !mono && i < palette.size() && i < table.size(); ++i)
    palette[i] = std::uint32_t{table[i].r} << 16 | std::uint32_t{table[i].g} << 8 | table[i].b;
  MetafileOutput* out = d.context.output.get();
  const auto brush =
      static_cast<std::uint32_t>(mf_create_pattern_brush(out, header, palette, bits, mono));
  if (brush == 0) return;
  AttributeLevel& level = current_level(d.context.levels);
  mf_select_object(out, brush);
  mf_delete_object(out, level.brush);
  level.brush = brush;
  level.brush_kind = kBrushPattern;
  level.brush_hatch = p.index;
  d.context.mono_brush = mono;
}

}  // namespace

void dd_load_fill_attrs(Driver& d) {
  const FillBundle& fill = d.state.bundles.fill;
  if (fill.interior_style == kPattern) {
    const Pattern* p = pattern_of(d, fill.pattern);
    if (p == nullptr) {
      select_stock_brush(d, kStockNullBrush);
      return;
    }
    AttributeLevel& level = current_level(d.context.levels);
    if (level.brush == 0 || level.brush_kind != kBrushPattern || level.brush_hatch != p->index)
      select_pattern_brush(d, *p);
    return;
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

void dd_out_polyline(Driver& d, std::span<Point> points) {
  if (points.empty() || record_primitive(d, points, false) || !writes_records(d)) return;
  std::vector<DevicePair> pairs(points.size());
  mf_round_points(points, pairs);
  if (pairs.size() == 1) {
    // Inside a figure a lone point adds nothing to the outline.
    if ((d.state.state_word & kStateFigure) == 0) write_pixel(d, pairs[0]);
    return;
  }
  const bool clipped = dd_emit_clip_rect(d);
  mf_polyline(d.context.output.get(), pairs);
  if (clipped) dd_pop_level(d.context.levels, d.context.output.get());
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
  if (b.edge.visible != 0 && writes_records(d)) {
    select_edge_pen(d);
    draw_visible_runs(d, copy);
  }
}

void dd_out_rect(Driver& d, const Point& first, const Point& second) {
  if (first.x == second.x || first.y == second.y) {
    if (d.state.bundles.edge.visible != 0) {
      Point line[2] = {first, second};
      d.state.slots.polyline(d, std::span<Point>(line));
    }
    return;
  }
  Point ring[5] = {first, {second.x, first.y, 0}, second, {first.x, second.y, 0}, first};
  d.state.slots.polygon(d, std::span<Point>(ring));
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
  return s;
}

}  // namespace metaink::driver
