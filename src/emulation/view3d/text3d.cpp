// Text and cell arrays in 3-D: text keeps its characters and is placed, turned and sized per
// drawn view; a cell array's corners are taken through the first drawn view.
#include <cmath>

#include "emulation/geometry/work.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

// The text's orientation and height as one view shows them, sent on the output. Both are kept
// through the transformations already: only the view applies.
void place_text(EmulationState& emu, const ViewRecord& view) {
  const TextCurrent& text = emu_text_area(emu).current;
  double vectors[2][3] = {{text.orientation.up.x, text.orientation.up.y, 0},
                          {text.orientation.base.x, text.orientation.base.y, 0}};
  v3d_transform_vectors(2, vectors, view.matrix);
  const CgiValue orientation[4] = {geo_vdc(emu, vectors[0][0]), geo_vdc(emu, vectors[0][1]),
                                   geo_vdc(emu, vectors[1][0]), geo_vdc(emu, vectors[1][1])};
  CSetCharOri(&geo_output(emu), orientation);
  PathPoint ends[2] = {{0, 0, 0, 0}, {0, text.height, 0, 0}};
  v3d_transform_points(2, ends, view.matrix);
  CSetCharHt(&geo_output(emu),
             geo_vdc(emu, std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y)));
}

Point projected(EmulationState& emu, const ViewRecord& view, double x, double y) {
  PathPoint p = {x, y, 0, kEdgeVisible};
  xf_transform_points(emu, &p, 1, XfPointKind::kPathPoint);
  Point out;
  v3d_project_points(view, 1, &p, &out);
  return out;
}

}  // namespace

void v3d_put_text_pieces(EmulationState& emu, const double* position, const double* extent,
                         std::span<const V3dTextPiece> pieces) {
  const View3dState& v = emu.view3d;
  for (std::int32_t i = 0; i < v.count; ++i) {
    const ViewRecord& view = v.views[static_cast<std::size_t>(i)];
    if (!v3d_view_drawn(emu, view)) continue;
    place_text(emu, view);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const V3dTextPiece& piece = pieces[k];
      const auto length = static_cast<std::int32_t>(piece.text.size());
      if (k > 0 || position == nullptr) {
        C_AppendText(&geo_output(emu), piece.final_flag, piece.text.data(), length);
        continue;
      }
      const CgiPoint at = geo_vdc_point(emu, projected(emu, view, position[0], position[1]));
      if (extent == nullptr) {
        C_Text(&geo_output(emu), &at, piece.final_flag, piece.text.data(), length);
        continue;
      }
      const Point o = projected(emu, view, 0, 0), w = projected(emu, view, extent[0], 0),
                  h = projected(emu, view, 0, extent[1]);
      C_RestrText(&geo_output(emu), geo_vdc(emu, std::hypot(w.x - o.x, w.y - o.y)),
                  geo_vdc(emu, std::hypot(h.x - o.x, h.y - o.y)), &at, piece.final_flag,
                  piece.text.data(), length);
    }
  }
}

void v3d_put_text(EmulationState& emu, const double* position, std::uint16_t final_flag,
                  std::span<const std::uint8_t> text) {
  const V3dTextPiece piece{final_flag, text};
  v3d_put_text_pieces(emu, position, nullptr, {&piece, 1});
}

void v3d_put_restr_text(EmulationState& emu, const double position[2], const double extent[2],
                        std::uint16_t final_flag, std::span<const std::uint8_t> text) {
  const V3dTextPiece piece{final_flag, text};
  v3d_put_text_pieces(emu, position, extent, {&piece, 1});
}

void v3d_cell_array_corners(EmulationState& emu, PathPoint corners[3]) {
  xf_transform_points(emu, corners, 3, XfPointKind::kPathPoint);
  const View3dState& v = emu.view3d;
  if (v.count == 0) return;
  // A view without a usable matrix (a zero normal) leaves the image where the stack puts it.
  const ViewRecord& view = v.views[static_cast<std::size_t>(v3d_first_view(emu))];
  if (view.usable) v3d_transform_points(3, corners, view.matrix);
}

}  // namespace metaink::emulation
