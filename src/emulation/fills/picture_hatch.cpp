// Picture hatches: small fixed line drawings tiled over a polygon, inside the fill clip, for
// the hatch indexes that name them.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/numeric.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// A design point (0 to 254); x = 255 ends a run, whose points are drawn as one list.
struct DesignPoint {
  std::uint8_t x;
  std::uint8_t y;
};
constexpr std::uint8_t kEndMark = 255;
constexpr DesignPoint kEnd = {kEndMark, 4};

struct PictureHatchShape {
  element::Code element;
  std::uint32_t stagger;  // odd rows shift back by the tile width over this
  std::uint8_t width;     // tile, in design units
  std::uint8_t height;
  std::vector<DesignPoint> points;
};

constexpr element::Code kLine = element::kPolyline;
constexpr element::Code kDisjoint = element::kDisjointPolyline;

// Closed rings of `count` points (the last repeats the first) about (cx, cy), each followed by
// an end mark: the drawings that are easier given by their geometry than by their points.
void add_ring(std::vector<DesignPoint>& out, double cx, double cy, double rx, double ry, int count,
              double phase) {
  for (int i = 0; i < count; ++i) {
    const double t = phase + 2 * std::numbers::pi * (i % (count - 1)) / (count - 1);
    out.push_back({static_cast<std::uint8_t>(std::lround(cx + rx * std::cos(t))),
                   static_cast<std::uint8_t>(std::lround(cy + ry * std::sin(t)))});
  }
  out.push_back(kEnd);
}

// Nine small triangles (five points each: corners, one edge's middle, back to the start).
std::vector<DesignPoint> triangles() {
  std::vector<DesignPoint> out;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const auto x = static_cast<std::uint8_t>(4 + 20 * i),
                 y = static_cast<std::uint8_t>(3 + 14 * j);
      out.insert(out.end(), {{x, y},
                             {static_cast<std::uint8_t>(x + 5), y},
                             {static_cast<std::uint8_t>(x + 10), y},
                             {static_cast<std::uint8_t>(x + 5), static_cast<std::uint8_t>(y + 8)},
                             {x, y},
                             kEnd});
    }
  return out;
}

// Four concentric rings of 19, 16, 13 and 5 points.
std::vector<DesignPoint> rings() {
  std::vector<DesignPoint> out;
  const std::pair<int, double> kRings[] = {{19, 44}, {16, 33}, {13, 22}, {5, 8}};
  for (const auto& [count, radius] : kRings) add_ring(out, 50, 50, radius, radius, count, 0);
  return out;
}

// Six open wavy strokes of 8, 9, 8, 4, 3 and 3 points.
std::vector<DesignPoint> strokes() {
  std::vector<DesignPoint> out;
  const int kCounts[] = {8, 9, 8, 4, 3, 3};
  int x0 = 4;
  for (const int count : kCounts) {
    for (int i = 0; i < count; ++i)
      out.push_back({static_cast<std::uint8_t>(x0 + 5 * i),
                     static_cast<std::uint8_t>(i % 2 == 0 ? 12 + 3 * i : 40 - 2 * i)});
    out.push_back(kEnd);
    x0 += 5 * count + 3;
  }
  return out;
}

// Eighteen small closed blobs of 4 to 7 points, three rows of six.
std::vector<DesignPoint> blobs() {
  std::vector<DesignPoint> out;
  const int kCounts[] = {5, 6, 4, 7, 5, 6, 4, 5, 7, 6, 5, 4, 6, 5, 4, 5, 5, 5};
  for (int b = 0; b < 18; ++b) {
    const int row = b / 6, column = b % 6;
    const double cx = 20 + 42 * column + 10 * row, cy = 21 + 42 * row;
    add_ring(out, cx, cy, 9, 6, kCounts[b], 0.3 * b);
  }
  return out;
}

const std::array<PictureHatchShape, 16>& shapes() {
  static const std::array<PictureHatchShape, 16> kShapes = {{
      {kDisjoint,
       1,
       80,
       80,
       {{0, 40}, {20, 60}, {0, 0}, {20, 20}, {40, 40}, {60, 60}, {40, 0}, {60, 20}, kEnd}},
      {kDisjoint, 2, 70, 50, {{2, 23},  {8, 32},  {12, 38}, {16, 44}, {10, 0},  {30, 50}, {12, 10},
                              {52, 10}, {20, 20}, {38, 20}, {35, 30}, {60, 30}, {28, 40}, {42, 40},
                              {50, 0},  {70, 50}, {62, 3},  {68, 15}, {40, 50}, {70, 50}, kEnd}},
      {kDisjoint,
       1,
       120,
       120,
       {{0, 40},
        {80, 120},
        {0, 20},
        {100, 120},
        {0, 0},
        {120, 120},
        {20, 0},
        {120, 100},
        {80, 0},
        {120, 40},
        {100, 0},
        {120, 20},
        {0, 100},
        {20, 120},
        kEnd}},
      {kLine, 2, 60, 43, triangles()},
      {kLine, 3, 120, 80, {{80, 56}, {75, 70},  {82, 74}, {95, 60}, {80, 56},  kEnd,
                           {0, 40},  {40, 80},  kEnd,     {0, 0},   {80, 80},  kEnd,
                           {40, 0},  {120, 80}, kEnd,     {80, 0},  {120, 40}, kEnd,
                           {10, 45}, {10, 34},  {25, 25}, {35, 52}, {10, 45},  kEnd}},
      {kLine,
       1,
       40,
       40,
       {{0, 0}, {40, 40}, kEnd, {0, 0}, {0, 10}, {20, 10}, {20, 30}, {40, 30}, {40, 40}, kEnd}},
      {kDisjoint,
       1,
       80,
       80,
       {{0, 20},
        {60, 80},
        {0, 0},
        {20, 20},
        {40, 40},
        {60, 60},
        {20, 0},
        {80, 60},
        {0, 60},
        {20, 80},
        {60, 0},
        {80, 20},
        kEnd}},
      {kDisjoint, 2, 140, 110, {{0, 110},  {140, 110}, {0, 100},  {140, 100}, {0, 80},
                                {140, 80}, {0, 60},    {140, 60}, {0, 40},    {70, 40},
                                {90, 40},  {140, 40},  {0, 20},   {40, 20},   {50, 20},
                                {100, 20}, {110, 20},  {140, 20}, {0, 0},     {20, 0},
                                {35, 0},   {80, 0},    {90, 0},   {140, 0},   kEnd}},
      {kLine, 2, 100, 100, rings()},
      {kLine, 1, 250, 60, strokes()},
      {kDisjoint,
       1,
       80,
       80,
       {{0, 40},
        {40, 80},
        {0, 0},
        {20, 20},
        {40, 40},
        {60, 60},
        {40, 0},
        {80, 40},
        kEnd,
        {0, 0},
        {0, 0}}},
      {kLine, 1, 40, 40, {{0, 0}, {20, 20}, {27, 15}, {13, 25}, {20, 20}, {40, 40}, kEnd}},
      {kDisjoint, 1, 80, 80, {{0, 0}, {80, 80}, {0, 20}, {60, 80}, {60, 0}, {80, 20}, kEnd}},
      {kLine, 2, 255, 127, blobs()},
      {kLine, 2, 80, 40, {{0, 0}, {10, 10}, {50, 10}, {60, 20}, kEnd}},
      {0, 1, 0, 0, {}},
  }};
  return kShapes;
}

// The shape of each hatch index from -37 (k = index + 37); 15 has no shape.
constexpr std::uint8_t kNoShape = 15;
constexpr std::int32_t kMapBase = 37;
constexpr std::uint8_t kPictureMap[22] = {14, 13, 12, 11, 10, 9,  8, 7, 6, 5, 4,
                                          15, 15, 15, 15, 15, 15, 3, 2, 1, 0, 0};

constexpr double kMetricUnit = 1.27;
constexpr double kExtentFraction = 0.05 / 5;
constexpr double kDesignUnitsPerUnit = 20;
constexpr std::uint16_t kMetricViewport = 1;

// |v| truncated toward zero, saturated to the i64 range (NaN gives 0).
std::int64_t magnitude(double v) { return saturate<std::int64_t>(std::fabs(v)); }

}  // namespace

void fill_picture_hatch(EmulationState& emu, std::int32_t n, const Point* points,
                        std::int32_t index) {
  const std::int64_t k = std::int64_t{index} + kMapBase;
  if (n <= 0 || k < 0 || k >= static_cast<std::int64_t>(std::size(kPictureMap))) return;
  const PictureHatchShape& shape = shapes()[kPictureMap[k]];
  if (kPictureMap[k] == kNoShape || shape.points.empty()) return;
  const DescriptorState& d = emu.descriptors;
  const double ex = d.vdc_extent[2] - d.vdc_extent[0];
  const double ey = d.vdc_extent[3] - d.vdc_extent[1];
  const double sx = ex > 0 ? 1 : -1, sy = ey > 0 ? 1 : -1;
  const double u =
      (d.device_viewport_mode == kMetricViewport ? kMetricUnit / d.metric_scale
                                                 : std::fabs(std::min(ex, ey)) * kExtentFraction) /
      kDesignUnitsPerUnit;
  const double tw = shape.width * u * sx, th = shape.height * u * sy;
  const double step_x = std::fabs(tw), step_y = std::fabs(th);
  Point box[2];
  point_bounds({points, static_cast<std::size_t>(n)}, n, box);
  if (!std::isfinite(step_x) || !std::isfinite(step_y) || step_x == 0 || step_y == 0) return;
  // Tiles times the shape's points stay within the work of one tiled fill: a polygon far larger
  // than the picture draws none.
  const double tiles = ((box[1].x - box[0].x) / step_x + 2) * ((box[1].y - box[0].y) / step_y + 2);
  const TilePieces budget(emu.fills);
  const auto each = static_cast<std::int64_t>(shape.points.size());
  if (!(tiles <= static_cast<double>(budget.most_tiles(each)))) return;
  budget.take(static_cast<std::int64_t>(tiles), each);
  Point r{emu.attributes.fill.reference.x, emu.attributes.fill.reference.y, 0};
  xf_transform_points(emu, &r, 1, XfPointKind::kPoint);

  std::vector<Point>& design = emu.fills.shape;
  std::vector<Point>& run = emu.fills.run;
  if (!geo_fit(emu, design, shape.points.size()) || !geo_fit(emu, run, shape.points.size())) return;
  for (std::size_t i = 0; i < shape.points.size(); ++i)
    design[i] = {shape.points[i].x * u * sx, shape.points[i].y * u * sy, kEdgeVisible};
  // Under a warp the tiles' runs share the fill's bound on their pieces alike.
  const GeoFillPieces pieces(emu);
  const auto runs = std::count_if(shape.points.begin(), shape.points.end(),
                                  [](const DesignPoint& p) { return p.x == kEndMark; });
  pieces.spread(((box[1].x - box[0].x) / step_x + 2) * ((box[1].y - box[0].y) / step_y + 2) *
                static_cast<double>(runs));
  const bool emulated = emu_must_emulate(emu, geocap::kOwnOutput);
  GeoEmitter draw = shape.element == kLine
                        ? (emulated ? geo_polyline_out : geo_polyline_emit)
                        : (emulated ? geo_disjoint_polyline_out : geo_disjoint_polyline_emit);
  // The hatch lines take the line attributes that the hatch fill has set up.
  emu_put_line_attrs(emu, emu.attributes.line);

  // The phase of the grid: the tile step modulo the reference coordinate, both truncated and
  // taken as magnitudes (saturated, so that a huge or NaN reference gives a phase all the same).
  const auto phase = [](double step, double reference) {
    const std::int64_t m = magnitude(reference);
    return m != 0 ? static_cast<double>(magnitude(step) % m) : 0.0;
  };
  const double x0 = box[0].x - phase(tw, r.x);
  const double y0 = box[0].y - phase(th, r.y);
  // Rows and columns are counted, not stepped: far from the origin a step may be too small to
  // move a coordinate at all.
  const auto count = [](double from, double to, double step) {
    return saturate<std::int64_t>(std::ceil((to - from) / step));
  };
  const std::int64_t rows = count(y0, box[1].y + step_y, step_y);
  const std::int64_t columns = count(x0, box[1].x + step_x, step_x);
  for (std::int64_t j = 0; j < rows; ++j) {
    const double y = y0 + static_cast<double>(j) * step_y;
    const double shift = j % 2 == 1 ? -step_x / shape.stagger : 0;
    for (std::int64_t i = 0; i < columns; ++i) {
      const double x = x0 + static_cast<double>(i) * step_x;
      std::size_t start = 0;
      for (std::size_t i = 0; i < shape.points.size(); ++i) {
        if (shape.points[i].x != kEndMark) continue;
        const std::size_t count = i - start;
        for (std::size_t p = 0; p < count; ++p)
          run[p] = {design[start + p].x + x + shift, design[start + p].y + y, kEdgeVisible};
        if (count > 0) draw(emu, static_cast<std::int32_t>(count), run.data());
        start = i + 1;
      }
    }
  }
}

}  // namespace metaink::emulation
