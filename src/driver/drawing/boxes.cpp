#include "driver/drawing/boxes.h"

#include "driver/drawing/gradients.h"
#include "driver/state.h"

namespace metaink::driver {

bool box_shape_is_native(const Driver& d) {
  if ((d.state.state_word & (kStateFigure | kStateRecording)) != 0) return false;
  if (writable(d.context.output.get()) == nullptr) return false;
  const DriverSettings& s = d.state.settings;
  if (!s.native_fills) return false;
  return s.native_lines || d.state.bundles.edge.visible == 0;
}

void draw_box_shape(Driver& d, BoxShape shape, const Box& box, std::int32_t corner_width,
                    std::int32_t corner_height) {
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  MetafileOutput* out = d.context.output.get();
  auto write_record = [&] {
    if (shape == BoxShape::kEllipse) {
      mf_ellipse(out, box);
    } else {
      mf_roundrect(out, box, corner_width, corner_height);
    }
  };
  auto write = [&] {
    const bool clipped = dd_emit_clip_rect(d);
    write_record();
    if (clipped) dd_pop_level(d.context.levels, out);
  };
  bool edge_drawn = false;
  if (is_gradient(dd_effective_fill(d).interior_style)) {
    // The gradient's frame round the one record: the bands cover the shape's box.
    const Point corners[2] = {
        {.x = static_cast<double>(box.left), .y = static_cast<double>(box.top)},
        {.x = static_cast<double>(box.right), .y = static_cast<double>(box.bottom)}};
    dd_gradient_shape(d, corners, write_record);
  } else {
    dd_sync_aux_bkcolor(d);
    edge_drawn = dd_realize_edge_pen(d);
    write();
  }
  if (d.state.bundles.edge.visible == 0 || edge_drawn) return;
  // The edge that the shape's own pen could not draw: the same shape again, unfilled, with the
  // edge as its line.
  const DeviceLine line = d.state.line;
  d.state.line = edge_device_line(d);
  dd_realize_line_pen(d);
  d.state.line = line;
  select_stock_brush(d, kStockNullBrush);
  write();
}

}  // namespace metaink::driver
