// A small player of the filled polygons in a metafile, for tests of what the driver paints: it
// fills polygons, ellipses and rounded rectangles (as fine polygons) by the alternate rule with the
// brush and raster operation in force onto a grid of sample points, clips to an EMF clip path, and
// logs every fill and stroke in order.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/metafile_reader.h"

namespace metaink::test {

using Rings = std::vector<std::vector<metaink::testing::Pair>>;

inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// Whether (x, y) lies inside the rings by the alternate rule.
bool inside(const Rings& rings, double x, double y);

// The rings of a Polygon, PolyPolygon, Ellipse or RoundRect record of either format.
Rings rings_of(const metaink::testing::MetaRecord& r, metaink::testing::Format f);

// A polygon painted with a brush (0x00RRGGBB), outside any path.
struct Painted {
  std::uint32_t colour = 0;
  Rings rings;
};

struct Player {
  std::int32_t x0, y0, step, n;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, white at first
  std::vector<Rings> lines;           // the outlines stroked after the last fill
  std::vector<Painted> painted;       // every fill, in order

  // A grid of n x n samples over the square of `size` device units from (x0, y0).
  Player(std::int32_t x0, std::int32_t y0, std::int32_t size, std::int32_t n);

  std::uint32_t at(std::int32_t i, std::int32_t j) const {
    return pixels[std::size_t(j) * std::size_t(n) + std::size_t(i)];
  }
  double px(std::int32_t i) const { return x0 + (i + 0.5) * step; }
  double py(std::int32_t j) const { return y0 + (j + 0.5) * step; }

  void play(const metaink::testing::Metafile& file);
};

}  // namespace metaink::test
