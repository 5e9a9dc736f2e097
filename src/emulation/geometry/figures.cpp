// Figures: BEGIN FIGURE, END FIGURE and NEW REGION, and the capture that collects the outlines
// of a figure the driver cannot draw, so that the whole figure fills once as one polygon set
// and its holes and separate pieces come out right.
#include <cmath>

#include "binding/element_io.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/work.h"

namespace metaink::emulation {
namespace {

bool recording_region(const EmulationState& emu) { return geo_mode(emu, kModeRecordingRegion); }

void send_begin_figure(EmulationState& emu) {
  geo_send_bare(emu, element::kBeginFigure, element::kBeginFigure16);
}
void send_end_figure(EmulationState& emu) {
  geo_send_bare(emu, element::kEndFigure, element::kEndFigure16);
}
void send_new_region(EmulationState& emu) {
  geo_send_bare(emu, element::kNewRegion, element::kNewRegion16);
}

// Opens a figure on the driver when it draws figures, else in the capture.
FigureRoute open_figure(EmulationState& emu) {
  if (!emu_must_emulate(emu, geocap::kFigure)) {
    send_begin_figure(emu);
    return FigureRoute::kDriver;
  }
  fig_begin(emu);
  return FigureRoute::kCapture;
}

void close_figure(EmulationState& emu, FigureRoute route) {
  if (route == FigureRoute::kDriver) {
    send_end_figure(emu);
  } else {
    fig_end(emu);
  }
}

}  // namespace

// The kModeFigure bit stays clear while a protection region is recorded, so fig_new_region and
// geo_begin_own_figure see either the region or a figure.
void emu_begin_figure(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  if (!recording_region(emu)) emu.core.mode |= kModeFigure;
  // The route is kept until END FIGURE, so that the figure is closed where it was opened even if
  // emu_must_emulate answers differently by then.
  emu.geometry.figure_route = open_figure(emu);
}

void emu_end_figure(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  if (!recording_region(emu)) emu.core.mode &= ~kModeFigure;
  FigureRoute route = emu.geometry.figure_route;
  // No route is stored when END FIGURE arrives without a BEGIN FIGURE processed here; the driver's
  // present ability then decides.
  if (route == FigureRoute::kNone)
    route = emu_must_emulate(emu, geocap::kFigure) ? FigureRoute::kCapture : FigureRoute::kDriver;
  emu.geometry.figure_route = FigureRoute::kNone;
  close_figure(emu, route);
}

void fig_new_region(EmulationState& emu) {
  if (recording_region(emu)) {
    // An empty entry separates the regions of the protection region.
    if (emu.core.region_recording != nullptr) geo_push(emu, *emu.core.region_recording, {});
    send_new_region(emu);
    return;
  }
  // A captured figure never counts as the driver's: its regions must be split in the point list,
  // which fig_close_subpath does below.
  const bool driver_figure = geo_mode(emu, kModeFigure) &&
                             emu.geometry.figure_route == FigureRoute::kDriver &&
                             !emu.core.path_capture;
  const bool text_region =
      geo_mode(emu, kModeBlockTextRegion) && !emu_must_emulate(emu, geocap::kBlockTextRegion);
  if (driver_figure || emu.core.effect_open || text_region) {
    send_new_region(emu);
  } else {
    fig_close_subpath(emu);
  }
}

void emu_new_region(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreStructure) == 0) return;
  fig_new_region(emu);
}

// Starts an empty capture. Until fig_end, path_capture makes geo_closed_polygon_out append its
// outlines to the list instead of filling them.
void fig_begin(EmulationState& emu) {
  if (recording_region(emu)) return;
  FigurePath& f = emu.geometry.figure;
  f.points.clear();
  f.subpath_start = 0;
  f.overflow = false;
  emu.core.path_capture = true;
}

// Appends all n points or none. Once the list cannot grow, overflow stays set until the next
// fig_begin: later points are ignored and fig_end draws nothing, so no partial figure is filled.
// The callers' edge flags are replaced by kEdgeVisible.
void fig_add_points(EmulationState& emu, std::int32_t n, const Point* points) {
  FigurePath& f = emu.geometry.figure;
  if (f.overflow || n <= 0) return;
  const std::size_t base = f.points.size();
  if (!geo_fit(emu, f.points, base + static_cast<std::size_t>(n))) {
    f.overflow = true;
    return;
  }
  for (std::int32_t i = 0; i < n; ++i)
    f.points[base + static_cast<std::size_t>(i)] = {points[i].x, points[i].y, kEdgeVisible};
}

void fig_add_path_points(EmulationState& emu, std::int32_t n, const PathPoint* points) {
  for (std::int32_t i = 0; i < n; ++i) {
    const Point p = {points[i].x, points[i].y, kEdgeVisible};
    fig_add_points(emu, 1, &p);
  }
}

// Closes the outline begun at subpath_start by repeating its first point, flagged as the closing
// edge. With start 0 and points A, B, C the list becomes A, B, C, A and the next outline starts at
// 4. A second call in a row finds no new points and adds nothing, so callers may close before and
// after an outline.
void fig_close_subpath(EmulationState& emu) {
  if (recording_region(emu)) return;
  FigurePath& f = emu.geometry.figure;
  const auto count = static_cast<std::int32_t>(f.points.size());
  if (count - f.subpath_start >= 2) {
    // Copied by value, because adding a point may reallocate the list this element lives in.
    const Point first = f.points[static_cast<std::size_t>(f.subpath_start)];
    fig_add_points(emu, 1, &first);
    f.points.back().flag = kEdgeCloseVisible;
  }
  f.subpath_start = static_cast<std::int32_t>(f.points.size());
}

void fig_end(EmulationState& emu) {
  if (recording_region(emu)) return;
  // Cleared before the polygon goes out; output that tests path_capture would otherwise be
  // appended to the very list being drawn.
  emu.core.path_capture = false;
  FigurePath& f = emu.geometry.figure;
  if (!f.points.empty() && !f.overflow) {
    fig_close_subpath(emu);
    // The emitters copy the list, so the figure's own buffer can be handed over.
    geo_polygon_out(emu, static_cast<std::int32_t>(f.points.size()), f.points.data());
  }
  f.points.clear();
  f.subpath_start = 0;
}

// Sends one closed polygon to the capture, through the warp or straight to the fill. In a capture
// it is bracketed by region breaks, so it joins neither the outline before it nor the one after.
void geo_closed_polygon_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  if (emu.core.path_capture) {
    fig_new_region(emu);
    fig_add_points(emu, n, points);
    fig_new_region(emu);
  } else if (!geo_mode(emu, kModeBlockTextRegion) && emu.core.warp_active) {
    std::vector<Point>& out = emu.geometry.subdivided;
    out.clear();
    const std::int32_t most = geo_pieces_per_edge(emu, n);
    for (std::int32_t i = 0; i < n; ++i) {
      // The last edge wraps to point 0: for n = 4 the edges are 0-1, 1-2, 2-3 and 3-0. If one edge
      // cannot be appended, the whole polygon is dropped.
      const Point& to = points[i + 1 < n ? i + 1 : 0];
      if (!geo_append_edge(emu, out, points[i], to, points[i].flag, points[i].flag, most)) return;
    }
    geo_pieces_taken(emu, out.size());
    fill_polygon_out(emu, static_cast<std::int32_t>(out.size()), out.data());
  } else {
    fill_polygon_out(emu, n, points);
  }
}

// Brackets output that needs a figure of its own. Inside an existing figure, region or capture it
// only starts a new outline and returns kNone, which tells geo_end_own_figure to leave the outer
// figure open. The result must be passed to that call unchanged.
FigureRoute geo_begin_own_figure(EmulationState& emu) {
  if (geo_mode(emu, kModeFigure) || recording_region(emu) || emu.core.path_capture) {
    fig_close_subpath(emu);
    return FigureRoute::kNone;
  }
  const FigureRoute route = open_figure(emu);
  emu.core.mode |= kModeFigure;
  return route;
}

void geo_end_own_figure(EmulationState& emu, FigureRoute route) {
  if (route != FigureRoute::kNone) {
    close_figure(emu, route);
    // Cleared only when this pair set it; on kNone the bit belongs to the enclosing figure.
    emu.core.mode &= ~kModeFigure;
  } else if (!emu_must_emulate(emu, geocap::kFigure) &&
             !emu_must_emulate(emu, geocap::kNewRegion) && !emu.core.path_capture) {
    send_new_region(emu);
  } else {
    fig_close_subpath(emu);
  }
}

namespace {
constexpr EmuRow kFigureRows[] = {
    {element::kBeginFigure, emu_begin_figure},
    {element::kEndFigure, emu_end_figure},
    {element::kNewRegion, emu_new_region},
};
}  // namespace

std::span<const EmuRow> emu_rows_figures() { return kFigureRows; }

}  // namespace metaink::emulation
