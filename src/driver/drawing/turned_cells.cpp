// Images on turned or slanted parallelograms. A metafile image fills an upright rectangle, so the
// image is resampled into the device bounding box of its corners: each cell of the box takes
// the image cell under its centre by the inverse of the affine map, which places every image
// cell exactly where the corners put it whatever the cells' shape. The box is then clipped to
// the parallelogram.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "driver/cells.h"
#include "driver/drawing/regions.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// A box image of at most this many cells; the box is never finer than one cell per device
// unit.
constexpr double kMaxBoxCells = 1 << 22;
// Nor has it more than this many cells for each cell of the image's (nx + ny) squared, which
// holds the image turned any way at four box cells to an image cell's width: a sliver or a
// huge placement is drawn coarser, not in more work than its cells ask for.
constexpr double kBoxCellsPerImageSpan = 16;
// Sides closer to parallel than this (the sine of their angle) span no area that rounding did not
// make: the parallelogram is flat.
constexpr double kFlat = 1e-9;

bool turnable(std::int32_t precision) {
  return precision == 0 || precision == 1 || precision == 4 || precision == 8 || precision == 24;
}

struct BoxSize {
  std::int32_t width = 1, height = 1;
};

BoxSize box_size(const TargetBox& box, double cell, const CellImage& image) {
  double w = std::clamp(std::ceil(box.width / cell), 1.0, static_cast<double>(box.width));
  double h = std::clamp(std::ceil(box.height / cell), 1.0, static_cast<double>(box.height));
  const double span = static_cast<double>(image.nx) + static_cast<double>(image.ny);
  const double most = std::min(kMaxBoxCells, kBoxCellsPerImageSpan * span * span);
  if (w * h > most) {
    const double shrink = std::sqrt(most / (w * h));
    w = std::max(1.0, std::floor(w * shrink));
    h = std::max(1.0, std::floor(h * shrink));
    // A side already down to one cell leaves the rest of the shrinking to the other.
    w = std::min(w, std::max(1.0, std::floor(most / h)));
    h = std::min(h, std::max(1.0, std::floor(most / w)));
  }
  return {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

}  // namespace

void dd_draw_turned_cells(Driver& d, const CellPlacement& placement, double edge_extension,
                          const CellImage& image) {
  if (!turnable(image.precision) || image.nx < 1 || image.ny < 1) return;
  const std::array<Point, 4> corners = device_corners(d, placement);
  const Point& p = corners[0];
  const Point& q = corners[1];
  const Point& r = corners[2];
  const Point& s = corners[3];
  // Rows run from P towards R, columns from P towards S, which is the way from R to Q: taken
  // from R and Q, a parallelogram whose Q is its R keeps no area however far away it lies.
  const double ux = r.x - p.x, uy = r.y - p.y, vx = q.x - r.x, vy = q.y - r.y;
  const double det = ux * vy - uy * vx;
  if (!std::isfinite(det) || std::abs(det) <= kFlat * std::hypot(ux, uy) * std::hypot(vx, vy))
    return;
  const TargetBox box = cell_target(corners, edge_extension);
  if (box.width < 1 || box.height < 1) return;
  // Half the narrower width of an image cell across its rows or its columns, so that each image
  // cell's centre falls on a box cell whose centre lies in the same image cell.
  const double across_rows = std::abs(det) / std::hypot(ux, uy) / image.ny;
  const double across_columns = std::abs(det) / std::hypot(vx, vy) / image.nx;
  const double cell = std::min(across_rows, across_columns) / 2;
  const BoxSize size = box_size(box, cell > 0 ? cell : 1, image);
  const std::int32_t bits = std::max(image.precision, 1);
  const std::uint32_t from_row = cell_row_bytes(image.nx, image.precision);
  const std::uint32_t to_row = cell_row_bytes(size.width, image.precision);
  if (from_row == 0 || to_row == 0) return;
  std::vector<std::uint8_t> work(std::size_t{to_row} * static_cast<std::size_t>(size.height), 0);
  const double step_x = static_cast<double>(box.width) / size.width;
  const double step_y = static_cast<double>(box.height) / size.height;
  for (std::int32_t j = 0; j < size.height; ++j) {
    // The bitmap keeps its bottom row first.
    std::uint8_t* to =
        work.data() + std::size_t{to_row} * static_cast<std::size_t>(size.height - 1 - j);
    const double dy = box.y + (j + 0.5) * step_y - p.y;
    for (std::int32_t i = 0; i < size.width; ++i) {
      const double dx = box.x + (i + 0.5) * step_x - p.x;
      const double u = (dx * vy - dy * vx) / det;
      const double v = (ux * dy - uy * dx) / det;
      // Far corners can make u or v NaN, which lands on the first cell.
      const std::int32_t column =
          std::clamp(saturate<std::int32_t>(std::floor(u * image.nx)), 0, image.nx - 1);
      const std::int32_t row =
          std::clamp(saturate<std::int32_t>(std::floor(v * image.ny)), 0, image.ny - 1);
      copy_cell(image.cells.data() + std::size_t{from_row} * static_cast<std::size_t>(row), column,
                to, i, bits);
    }
  }
  const Point outline[4] = {p, r, q, s};
  const bool clipped = push_shape_clip(d, outline);
  d.state.slots.cell_array(d, image.precision, size.width, size.height, box.x, box.y, box.width,
                           box.height, work);
  if (clipped) dd_pop_level(d.context.levels, d.context.output.get());
}

}  // namespace metaink::driver
