// Figures: the lines, arcs and closed shapes drawn between BEGIN FIGURE and END FIGURE become the
// outline of one filled area. In EMF, when a metafile pen draws the figure's line, the figure is
// a path that the player fills and strokes; otherwise its points are collected and drawn at its
// end as one polygon set.
#include "driver/drawing/regions.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::uint16_t kTwoColourGradient = 6;
constexpr std::uint16_t kMultiStopGradient = 7;
// The bounds of a path's fill or stroke record: the player computes its own.
constexpr std::int32_t kPathBoundsRight = 65535;
constexpr std::int32_t kPathBoundsBottom = 65535;

bool gradient_interior(const Driver& d) {
  const std::uint16_t style = d.state.bundles.fill.interior_style;
  return style == kTwoColourGradient || style == kMultiStopGradient;
}

// Whether the figure's outline can be a path: a pen must draw its line, and a gradient or an
// effect definition needs the points themselves.
bool figure_as_path(const Driver& d) {
  const MetafileOutput* out = writable(d.context.output.get());
  if (out == nullptr || !is_emf(*out) || gradient_interior(d) || d.state.effect.open) return false;
  if (d.state.line_nesting == LineNesting::kOutline) return dd_solid_pen_is_native(d, d.state.line);
  return dd_pen_is_native(d, d.state.line, d.state.line_nesting);
}

// The path's fill or stroke: stroked with the edge pen when edges are visible, filled unless
// the interior is empty.
void finish_path(Driver& d) {
  MetafileOutput* out = d.context.output.get();
  mf_close_figure(out);
  mf_end_path(out);
  d.context.path_open = false;
  d.context.path_has_point = false;
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  const bool stroked = d.state.bundles.edge.visible != 0;
  const bool filled = d.state.bundles.fill.interior_style != kEmpty;
  if (!stroked && !filled) return;
  if (stroked) {
    const DeviceLine line = d.state.line;
    d.state.line = edge_device_line(d);
    dd_realize_line_pen(d);
    d.state.line = line;
  }
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  const bool clipped = dd_emit_clip_rect(d);
  begin_emf(*o, stroked ? (filled ? emf::kStrokeAndFillPath : emf::kStrokePath) : emf::kFillPath);
  for (std::int32_t v : {0, 0, kPathBoundsRight, kPathBoundsBottom}) put_i32(*o, v);
  finish_record(*o);
  if (clipped) dd_pop_level(d.context.levels, out);
}

}  // namespace

void dd_figure_add_points(Driver& d, std::span<const Point> points) {
  for (const Point& p : points) d.state.figure.push_back({p.x, p.y, kPointEdgeVisible});
}

void dd_figure_add_set(Driver& d, std::span<const Point> points) {
  d.state.figure.insert(d.state.figure.end(), points.begin(), points.end());
  d.state.figure_start = d.state.figure.size();
}

std::span<const Point> figure_outline(const Driver& d) { return d.state.figure; }

void dd_new_region(Driver& d) {
  if (record_shape_end(d)) return;
  std::vector<Point>& figure = d.state.figure;
  if (figure.size() > d.state.figure_start) {
    // The closing edge back to the subpolygon's first point is visible.
    const Point first = figure[d.state.figure_start];
    if (figure.back().x != first.x || figure.back().y != first.y)
      figure.push_back({first.x, first.y, kPointEdgeVisible});
    figure.back().flag = kPointEdgeVisible | kPointClosesSubpolygon;
  }
  d.state.figure_start = figure.size();
  if (d.context.path_open) {
    mf_close_figure(d.context.output.get());
    d.context.path_has_point = false;
  }
}

void dd_begin_figure(Driver& d) {
  if ((d.state.state_word & kStateRecording) != 0) {
    dd_new_region(d);
    return;
  }
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  d.state.slots.load_line(d);
  d.state.figure.clear();
  d.state.figure_start = 0;
  d.state.state_word = kStateFigure;
  d.context.path_open = figure_as_path(d);
  d.context.path_has_point = false;
  d.context.figure_points = !d.context.path_open;
  if (d.context.path_open) mf_begin_path(d.context.output.get());
}

void dd_end_figure(Driver& d) {
  // While shapes are recorded (a protection region or an effect definition) a figure's end only
  // closes a region.
  if ((d.state.state_word & kStateRecording) != 0) {
    dd_new_region(d);
    return;
  }
  d.state.state_word = kStatePictureBody;
  if (d.context.path_open) {
    finish_path(d);
  } else if (!d.state.figure.empty()) {
    dd_new_region(d);
    d.context.figure_points = false;
    d.state.slots.load_fill(d);
    d.state.slots.load_edge(d);
    d.state.slots.polygon_set(d, d.state.figure);
  }
  d.context.figure_points = false;
  d.state.figure.clear();
  d.state.figure_start = 0;
}

void dd_begin_figure(Driver& d, const Element&) { dd_begin_figure(d); }
void dd_new_region(Driver& d, const Element&) { dd_new_region(d); }
void dd_end_figure(Driver& d, const Element&) { dd_end_figure(d); }

}  // namespace metaink::driver
