// Figures: the shapes drawn between BEGIN FIGURE and END FIGURE become the subpolygons of one
// filled area, drawn at its end as a single polygon set.
#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {

void dd_figure_add_points(Driver& d, std::span<const Point> points) {
  for (const Point& p : points) d.state.figure.push_back({p.x, p.y, kPointEdgeVisible});
}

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
}

void dd_begin_figure(Driver& d, const Element&) {
  // A recorded region takes a figure's shapes as they come.
  if (record_shape_end(d)) return;
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  d.state.figure.clear();
  d.state.figure_start = 0;
  d.state.state_word = kStateFigure;
  d.context.figure_points = true;
}

void dd_new_region(Driver& d, const Element&) { dd_new_region(d); }

void dd_end_figure(Driver& d, const Element&) {
  d.state.state_word = kStatePictureBody;
  if (d.context.figure_points && !d.state.figure.empty()) {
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

}  // namespace metaink::driver
