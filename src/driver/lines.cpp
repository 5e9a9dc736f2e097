// The polyline output: every line of the driver ends here. A line that a metafile pen draws as
// the picture asks becomes one record; any other is emulated: its line-end shapes first, then
// its body as filled polygons with caps and joins, then its dashes, each piece drawn again
// through the output slots as a plain line or polygon.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "driver/drawing/dashes.h"
#include "driver/drawing/line_ends.h"
#include "driver/drawing/regions.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::uint16_t kTransparencyOff = 0;
constexpr std::int32_t kSolidType = 1;
constexpr std::int32_t kInvisibleType = -4;  // a line drawn with the null pen and no body
constexpr std::uint16_t kWmfSetPixel = 0x041F;
constexpr std::uint32_t kEmfSetPixelV = 15;
// Dash walks are bounded: a longer or non-finite segment is drawn solid, and so is the rest of a
// line once its dashes would pass kMostDashElements pattern elements in all.
constexpr double kLongestDashedSegment = 1 << 20;
constexpr double kMostDashElements = 1 << 16;
// The shorter end of a dash cycle that still starts the next cycle, in device units.
constexpr double kShortestRemainder = 1.0;
constexpr double kDefaultScaleDivisor = 1000;

bool in_figure(const Driver& d) { return (d.state.state_word & kStateFigure) != 0; }

// One pixel in the line colour: what a line of a single point leaves.
void write_pixel(Driver& d, const DevicePair& at) {
  MetafileOutput& out = *d.context.output;
  const Colour colour = d.state.line.colour;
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

// The line as one record of the current pen. Inside an EMF path the points continue the path.
void draw_with_pen(Driver& d, std::span<const Point> points) {
  MetafileOutput* out = d.context.output.get();
  dd_prepare_line_record(d);
  const bool clipped = dd_emit_clip_rect(d);
  if (is_emf(*out) && !d.context.path_open) {
    mf_polyline_of(out, points);  // the pairs are needed for nothing else
  } else {
    Borrowed<DevicePair> borrowed(d.context.pairs);
    std::vector<DevicePair>& pairs = *borrowed;
    pairs.resize(points.size());
    mf_round_points(points, pairs);
    if (d.context.path_open) {
      if (d.context.path_has_point) {
        mf_polylineto(out, pairs);
      } else {
        mf_moveto(out, pairs.front());
        mf_polylineto(out, std::span(pairs).subspan(1));
        d.context.path_has_point = true;
      }
      d.context.path_point = pairs.back();
    } else {
      mf_polyline(out, pairs);
    }
  }
  if (clipped) dd_pop_level(d.context.levels, out);
}

// The body and line-end pieces are filled polygons in the line colour; a line of the invisible
// type leaves them empty.
FillBundle fill_of_line(const DeviceLine& line) {
  FillBundle fill;
  fill.interior_style = line.type == kInvisibleType ? kEmpty : kSolid;
  fill.colour = line.colour;
  return fill;
}

// A polygon through the polygon slot with its own fill and edge, the picture's bundles kept.
void draw_area(Driver& d, std::span<Point> points, const FillBundle& fill, const EdgeBundle& edge) {
  Bundles& b = d.state.bundles;
  const FillBundle saved_fill = b.fill;
  const EdgeBundle saved_edge = b.edge;
  b.fill = fill;
  b.edge = edge;
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  d.state.slots.polygon(d, points);
  b.fill = saved_fill;
  b.edge = saved_edge;
}

// A piece of the emulation drawn as a line of its own: the nesting says so, which keeps it from
// growing line ends again.
void draw_piece(Driver& d, std::span<Point> points, const DeviceLine& line) {
  const DeviceLine saved = d.state.line;
  const LineNesting nesting = d.state.line_nesting;
  d.state.line = line;
  d.state.line_nesting = LineNesting::kEmulation;
  d.state.slots.polyline(d, points);
  d.state.line = saved;
  d.state.line_nesting = nesting;
}

// The scale of line-end shapes: the VDC line width, or a thousandth of the VDC extent's larger
// side (at most 1) for a width of 0, in device units.
double line_end_scale(const Driver& d) {
  const Corners& extent = d.state.picture.vdc_extent;
  double s = d.state.bundles.line.width;
  if (s == 0) {
    const double larger = std::max(std::fabs(extent.second.x - extent.first.x),
                                   std::fabs(extent.second.y - extent.first.y));
    s = std::min(1.0, larger / kDefaultScaleDivisor);
  }
  return s * d.state.mapping_scale_y;
}

struct LineEndSink {
  Driver* d;
  DeviceLine line;  // the outline's own pen
  FillBundle fill;
  EdgeBundle edge;
};

void line_end_polygon(void* context, std::span<Point> points) {
  auto* s = static_cast<LineEndSink*>(context);
  draw_area(*s->d, points, s->fill, s->edge);
}

void line_end_polyline(void* context, std::span<Point> points) {
  auto* s = static_cast<LineEndSink*>(context);
  draw_piece(*s->d, points, s->line);
}

// The start and end shapes, drawn in the line colour; the line's ends are pulled back to the
// shapes' bases.
void draw_line_ends(Driver& d, const DeviceLine& line, std::span<Point> points) {
  const double scale = line_end_scale(d);
  const bool invisible = line.type == kInvisibleType;
  for (int side = 0; side < 2; ++side) {
    const LineEndStyle& style = side == 0 ? line.start_end : line.end_end;
    const std::int32_t index = style.kind - 1;
    const LineEndShape* shape = line_end_shape(index);
    if (shape == nullptr) continue;
    LineEndSink sink{.d = &d, .line = {}, .fill = fill_of_line(line), .edge = {}};
    sink.line.type = invisible ? kInvisibleType : kSolidType;
    sink.line.colour = line.colour;
    sink.line.join = kJoinBevel;
    // Filled shapes draw only their bar as a line, which is a hairline.
    sink.line.width = shape->filled ? 0 : line_end_pen_width(index, line.width);
    sink.edge.type = sink.line.type;
    sink.edge.width = 0;
    sink.edge.colour = line.colour;
    sink.edge.visible = invisible ? 0 : 1;
    const LineEnd only{style.kind, style.width_factor, style.length_factor};
    const ShapeSink to{
        .context = &sink, .polygon = line_end_polygon, .polyline = line_end_polyline};
    draw_line_end_shapes(d.state.transform, side == 0 ? only : LineEnd{},
                         side == 0 ? LineEnd{} : only, scale, points, to);
  }
}

void body_polygon(void* context, std::span<Point> points) {
  auto* d = static_cast<Driver*>(context);
  d->state.slots.polygon(*d, points);
}

WideLineMode body_mode(LineNesting nesting, std::span<const Point> points) {
  switch (nesting) {
    case LineNesting::kNone:
      return kWideOpen;
    case LineNesting::kEmulation:
      return kWideOpenWithoutCaps;
    case LineNesting::kOutline:
      break;
  }
  const bool closed = points.front().x == points.back().x && points.front().y == points.back().y;
  return closed ? kWideClosed : kWideOpenWithoutCaps;
}

// The body as filled polygons in the line colour, edges off. A dashed line gets only its caps
// here: the dashes are its body.
void draw_body(Driver& d, const DeviceLine& line, LineNesting nesting, std::span<const Point> p) {
  PictureState& pic = d.state.picture;
  Bundles& b = d.state.bundles;
  const std::uint16_t transparency = pic.transparency;
  const FillBundle fill = b.fill;
  const std::uint16_t visible = b.edge.visible;
  pic.transparency = kTransparencyOff;
  b.fill = fill_of_line(line);
  b.edge.visible = 0;
  d.state.wide_line = true;
  d.state.line_nesting = LineNesting::kEmulation;
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  WideLine wide;
  wide.width = line.width;
  wide.start = {line.start_cap.kind, line.start_cap.width_factor, line.start_cap.length_factor};
  wide.end = {line.end_cap.kind, line.end_cap.width_factor, line.end_cap.length_factor};
  wide.join = line.join;
  wide.mode = line.type == kSolidType || nesting == LineNesting::kEmulation ? body_mode(nesting, p)
                                                                            : kWideCapsOnly;
  const Corners& extent = pic.vdc_extent;
  wide.vdc_larger_side = std::max(std::fabs(extent.second.x - extent.first.x),
                                  std::fabs(extent.second.y - extent.first.y));
  dd_line_ends(d.state.transform, wide, p, {.context = &d, .polygon = body_polygon});
  d.state.line_nesting = nesting;
  d.state.wide_line = false;
  pic.transparency = transparency;
  b.fill = fill;
  b.edge.visible = visible;
}

// The dash pattern of a line type in device units: lengths of the line width (or of the
// pattern's repeat length), none shorter than a unit.
DashPattern device_pattern(const Driver& d, const LineTypeDef& def, double width) {
  DashPattern pattern;
  const bool of_width = def.repeat_length == kDashesOfWidth;
  for (std::uint32_t dash : def.dashes) {
    double length = width > 0 ? width : 1.0;
    if (dash >= 1) length = of_width ? dash * width : dash;
    pattern.lengths.push_back(length);
  }
  double sum = 0;
  for (double length : pattern.lengths) sum += length;
  const double k = of_width || !(sum > 0) ? 1.0 : def.repeat_length / sum * d.state.mapping_scale_x;
  for (double& length : pattern.lengths) {
    length = std::max(1.0, k * length);
    if (!std::isfinite(length)) length = 1.0;
    pattern.total += length;
  }
  return pattern;
}

struct DashSink {
  Driver* d;
  DeviceLine line;
};

void dash_polyline(void* context, std::span<Point> points) {
  auto* s = static_cast<DashSink*>(context);
  draw_piece(*s->d, points, s->line);
}

// The dashes laid along the segments; the cycle carries over from one segment to the next.
void draw_dashes(Driver& d, const DeviceLine& line, std::span<const Point> p) {
  DashSink sink{.d = &d, .line = line};
  sink.line.type = kSolidType;
  sink.line.start_end = sink.line.end_end = {};
  const ShapeSink to{.context = &sink, .polyline = dash_polyline};
  const LineTypeDef* def = find_line_type(d.state.line_types, line.type);
  const bool patterned = def != nullptr && def->dashes.size() > 1;
  const DashPattern pattern = patterned ? device_pattern(d, *def, line.width) : DashPattern{};
  double phase = 0;  // the part of a cycle that the segments before have laid
  double elements_left = kMostDashElements;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const DevicePoint a{p[i - 1].x, p[i - 1].y};
    const DevicePoint direction{p[i].x - a.x, p[i].y - a.y};
    const double length = std::hypot(direction.x, direction.y);
    if (!(length > 0)) continue;
    bool dashed = patterned && length <= kLongestDashedSegment;
    if (dashed) {
      // The cycles that the segment takes, its two partial cycles included.
      const double elements =
          (length / pattern.total + 2) * static_cast<double>(pattern.lengths.size());
      dashed = elements <= elements_left;
      elements_left = dashed ? elements_left - elements : 0;
    }
    if (!dashed) {
      Point segment[2] = {p[i - 1], p[i]};
      sink_polyline(to, segment);
      phase = 0;
      continue;
    }
    const double t = pattern.total;
    DevicePoint cursor = a;
    double left = length;
    if (phase > 0) {
      const double rest = (1 - phase) * t;
      if (rest > left) {
        const double to_phase = std::min(1.0, phase + left / t);
        dd_walk_dashes(cursor, dd_slice_dash_pattern(pattern, phase, to_phase), direction, to);
        phase = to_phase < 1.0 ? to_phase : 0;
        continue;
      }
      cursor = dd_walk_dashes(cursor, dd_slice_dash_pattern(pattern, phase, 1.0), direction, to);
      left -= rest;
      phase = 0;
    }
    for (; left >= t; left -= t) cursor = dd_walk_dashes(cursor, pattern, direction, to);
    if (left >= kShortestRemainder) {
      phase = left / t;
      dd_walk_dashes(cursor, dd_slice_dash_pattern(pattern, 0, phase), direction, to);
    }
  }
}

// A line that no pen draws exactly, in its pieces.
void emulate_line(Driver& d, std::span<const Point> points) {
  const DeviceLine line = d.state.line;
  const LineNesting nesting = d.state.line_nesting;
  std::vector<Point> p(points.begin(), points.end());
  if (nesting == LineNesting::kNone && (line.start_end.kind != 0 || line.end_end.kind != 0))
    draw_line_ends(d, line, p);
  draw_body(d, line, nesting, p);
  if (line.type != kSolidType && line.type != kInvisibleType) draw_dashes(d, line, p);
}

}  // namespace

void remember_colour(Driver& d, Colour c) {
  const Rgb rgb = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                   static_cast<std::uint8_t>(c >> 16)};
  dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
}

void dd_load_line_attrs(Driver& d) {
  d.state.line = device_line(d);
  remember_colour(d, d.state.line.colour);
}

void dd_realize_line_pen(Driver& d) {
  const DeviceLine& line = d.state.line;
  select_pen(d, std::max(1, saturate<std::int32_t>(line.width)), line.colour,
             pen_style_of_line_type(line.type));
}

void dd_prepare_line_record(Driver& d) {
  // The gaps of a dashed pen show the background, which an opaque picture paints in the
  // auxiliary colour.
  if (d.state.picture.transparency == kTransparencyOff)
    dd_level_bkcolor(d.context.levels, d.context.output.get(),
                     colour_of_slot(d, d.state.picture.auxiliary_colour));
  if (!in_figure(d)) dd_realize_line_pen(d);
}

void dd_out_polyline(Driver& d, std::span<Point> points) {
  if (points.empty() || record_primitive(d, points, false)) return;
  if (d.context.figure_points) {
    dd_figure_add_points(d, points);
    return;
  }
  if (writable(d.context.output.get()) == nullptr) return;
  if (points.size() == 1) {
    // Inside a path a lone point adds nothing to the outline.
    if (!in_figure(d)) {
      DevicePair at;
      mf_round_points(points, std::span(&at, 1));
      write_pixel(d, at);
    }
    return;
  }
  const bool pen = d.state.line_nesting == LineNesting::kOutline
                       ? dd_solid_pen_is_native(d, d.state.line)
                       : dd_pen_is_native(d, d.state.line, d.state.line_nesting);
  if (pen) {
    draw_with_pen(d, points);
  } else {
    emulate_line(d, points);
  }
}

}  // namespace metaink::driver
