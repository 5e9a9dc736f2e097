// CELL ARRAY: the caller's cells are copied, translated, counted for the palette and placed.
#include "driver/cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/numeric.h"
#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// Offsets in the CELL ARRAY record.
constexpr std::size_t kCornersAt = kParameters;
constexpr std::size_t kPointBytes = element::kPoint32;
constexpr std::size_t kNxAt = kCornersAt + 3 * kPointBytes;
constexpr std::size_t kNyAt = kNxAt + 4;
constexpr std::size_t kPrecisionAt = kNyAt + 4;
constexpr std::size_t kCellsAt = kPrecisionAt + 4 + 2;  // after the u16 mode

// A negative precision hands the cells by address; this one stands for precision 0.
constexpr std::int32_t kAddressedPrecisionZero = -32768;
constexpr std::int32_t kDirectPrecision = 24;
constexpr std::size_t kRgbBytes = 3;
constexpr double kEdgeExtension = 0.5;  // device units added below the lowest row
constexpr std::int32_t kImageDrawMode = 7;

constexpr std::uint32_t kRopSourceCopy = 0xCC0020;
constexpr std::uint32_t kRopSourcePaint = 0xEE0086;  // source OR destination
constexpr std::uint32_t kRopSourceAnd = 0x8800C6;
constexpr std::uint32_t kRasterOperations[] = {
    0x000042, 0x8800C6, 0x440328, 0xCC0020, 0x220326, 0xAA0029, 0x660046, 0xEE0086, 0x1100A6,
    0x990066, 0x550009, 0xDD0228, 0x330008, 0xBB0226, 0x7700E6, 0xFF0062, 0xE20746};

constexpr std::uint32_t kRgbQuadWhite = 0xFFFFFF;
constexpr std::uint32_t kRgbQuadBlack = 0;

constexpr std::int32_t kNearGrey = 11;  // channels closer than this count as one grey
constexpr std::uint8_t kFull = 255;

bool valid_depth(std::int32_t precision) {
  constexpr std::int32_t kDepths[] = {0, 1, 4, 8, 16, 24, 32};
  return std::find(std::begin(kDepths), std::end(kDepths), precision) != std::end(kDepths);
}

std::int32_t bits_per_cell(std::int32_t precision) { return std::max(precision, 1); }

std::uint8_t grey_of(const std::uint8_t* cell) {
  return static_cast<std::uint8_t>((3 * cell[0] + 6 * cell[1] + cell[2]) / 10);
}

std::uint32_t quad_of_rgb(const Rgb& c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}
Rgb rgb_of_colour(Colour c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c >> 16)};
}

// Cell `i` of a row of sub-byte cells, and its replacement.
std::uint32_t get_cell(const std::uint8_t* row, std::int32_t i, std::int32_t bits) {
  const std::int32_t bit = i * bits;
  const std::int32_t shift = 8 - bits - bit % 8;
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}
void set_cell(std::uint8_t* row, std::int32_t i, std::int32_t bits, std::uint32_t value) {
  const std::int32_t bit = i * bits;
  const std::int32_t shift = 8 - bits - bit % 8;
  const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
  row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | (value << shift & mask));
}

// Reverses the order of the cells in every row.
void mirror_rows(std::vector<std::uint8_t>& image, const CellImage& shape, std::uint32_t row) {
  const std::int32_t bits = bits_per_cell(shape.precision);
  for (std::int32_t y = 0; y < shape.ny; ++y) {
    std::uint8_t* r = image.data() + static_cast<std::size_t>(y) * row;
    if (bits >= 8) {
      const std::size_t cell = static_cast<std::size_t>(bits) / 8;
      for (std::int32_t a = 0, b = shape.nx - 1; a < b; ++a, --b)
        std::swap_ranges(r + a * cell, r + (a + 1) * cell, r + b * cell);
      continue;
    }
    for (std::int32_t a = 0, b = shape.nx - 1; a < b; ++a, --b) {
      const std::uint32_t left = get_cell(r, a, bits);
      set_cell(r, a, bits, get_cell(r, b, bits));
      set_cell(r, b, bits, left);
    }
  }
}

void flip_rows(std::vector<std::uint8_t>& image, std::int32_t ny, std::uint32_t row) {
  for (std::int32_t a = 0, b = ny - 1; a < b; ++a, --b)
    std::swap_ranges(image.begin() + a * static_cast<std::ptrdiff_t>(row),
                     image.begin() + (a + 1) * static_cast<std::ptrdiff_t>(row),
                     image.begin() + b * static_cast<std::ptrdiff_t>(row));
}

// Rows along x and columns along y: the image needs no turning.
bool upright(const CellPlacement& at) { return at.p.y == at.r.y && at.q.x == at.r.x; }

Point point_at(const Element& e, std::size_t offset) {
  return {field_at<double>(e, offset), field_at<double>(e, offset + 8),
          field_at<std::uint16_t>(e, offset + 16)};
}

// Places an upright image from its working copy `work`, whose rows are already last first when
// `flipped`; `shape` gives the image's size and precision.
void place_upright(Driver& d, const std::array<Point, 4>& corners, double edge_extension,
                   const CellImage& shape, std::vector<std::uint8_t>& work, bool flipped) {
  const std::uint32_t row = cell_row_bytes(shape.nx, shape.precision);
  const Point& p = corners[0];
  const Point& q = corners[1];
  const Point& r = corners[2];
  if (p.x > r.x) mirror_rows(work, shape, row);
  // The bitmap keeps its last row first; the first row belongs at the larger device y when R
  // lies below Q.
  if (r.y <= q.y && !flipped) flip_rows(work, shape.ny, row);
  const TargetBox box = cell_target(corners, edge_extension);
  // Images are drawn in the OR mode; the picture's own mode comes back after them.
  const std::int32_t mode = current_level(d.context.levels).draw_mode;
  if (mode != kImageDrawMode) dd_apply_draw_mode(d, kImageDrawMode);
  d.state.slots.cell_array(d, shape.precision, shape.nx, shape.ny, box.x, box.y, box.width,
                           box.height, work);
  if (mode != kImageDrawMode) dd_apply_draw_mode(d, mode);
}

}  // namespace

void copy_cell(const std::uint8_t* from_row, std::int32_t from, std::uint8_t* to_row,
               std::int32_t to, std::int32_t bits) {
  if (bits >= 8) {
    const std::size_t bytes = static_cast<std::size_t>(bits) / 8;
    std::memcpy(to_row + static_cast<std::size_t>(to) * bytes,
                from_row + static_cast<std::size_t>(from) * bytes, bytes);
    return;
  }
  set_cell(to_row, to, bits, get_cell(from_row, from, bits));
}

std::uint32_t cell_row_bytes(std::int32_t nx, std::int32_t precision) {
  const auto bits = checked_mul(static_cast<std::size_t>(std::max(nx, 0)),
                                static_cast<std::size_t>(bits_per_cell(precision)));
  if (!bits || *bits > 0x7FFFFFF0u * std::size_t{8}) return 0;
  return static_cast<std::uint32_t>((*bits + 7) / 8 + 3) / 4 * 4;
}

std::uint32_t cell_array_rop(std::uint32_t mode) {
  return mode < std::size(kRasterOperations) ? kRasterOperations[mode] : kRopSourceCopy;
}

void dd_translate_colors(std::int32_t count, std::uint8_t* row, std::uint32_t mode) {
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t* c = row + static_cast<std::size_t>(i) * kRgbBytes;
    const auto near = [](int a, int b) { return std::abs(a - b) < kNearGrey; };
    switch (static_cast<ColourTranslation>(mode)) {
      case ColourTranslation::kInverseGrays:
        if (!near(c[0], c[1]) || !near(c[1], c[2]) || !near(c[0], c[2])) break;
        [[fallthrough]];
      case ColourTranslation::kInverse:
        for (std::size_t k = 0; k < kRgbBytes; ++k) c[k] = static_cast<std::uint8_t>(kFull - c[k]);
        break;
      case ColourTranslation::kGrayScale:
        c[0] = c[1] = c[2] = grey_of(c);
        break;
      case ColourTranslation::kInverseGrayScale:
        c[0] = c[1] = c[2] = static_cast<std::uint8_t>(kFull - grey_of(c));
        break;
      default:
        return;
    }
  }
}

void dd_cell_array(Driver& d, const Element& e) {
  const CellPlacement at{point_at(e, kCornersAt), point_at(e, kCornersAt + kPointBytes),
                         point_at(e, kCornersAt + 2 * kPointBytes)};
  const auto nx = field_at<std::int32_t>(e, kNxAt);
  const auto ny = field_at<std::int32_t>(e, kNyAt);
  std::int32_t precision = field_at<std::int32_t>(e, kPrecisionAt);
  const bool addressed = precision < 0;
  if (addressed) precision = precision == kAddressedPrecisionZero ? 0 : -precision;
  if (nx < 1 || ny < 1) return;
  const std::uint32_t row = cell_row_bytes(nx, precision);
  const auto size = checked_mul(row, static_cast<std::size_t>(ny));
  const std::uint8_t* source = nullptr;
  if (addressed) {
    source = reinterpret_cast<const std::uint8_t*>(
        static_cast<std::uintptr_t>(field_at<std::uint64_t>(e, kCellsAt)));
  } else if (size && e.record.size() >= kCellsAt + *size) {
    source = e.record.data() + kCellsAt;
  }
  if (!valid_depth(precision) || row == 0 || !size || source == nullptr) {
    push_error(d.state.errors, DriverError::kWrite);
    return;
  }
  CellArrayState& cs = d.context.cells;
  const bool direct = precision == kDirectPrecision;
  const auto mode = static_cast<std::uint32_t>(d.state.settings.colour);
  const bool translate = direct && d.state.settings.colour != ColourTranslation::kNormal;
  // An upright image drawn at once takes its rows last first straight from the copy.
  const bool at_once = !cs.bracket.collecting && upright(at);
  const std::array<Point, 4> corners = at_once ? device_corners(d, at) : std::array<Point, 4>{};
  const bool flip = at_once && corners[2].y <= corners[1].y;
  // The caller's cells stay as they are: the work is done on a copy, made a row at a time so
  // that each row is counted, translated and reordered while it is at hand.
  std::vector<std::uint8_t> cells;
  cells.reserve(*size);
  if (direct) cs.saw_24_bit = true;
  for (std::int32_t k = 0; k < ny; ++k) {
    const std::uint8_t* from = source + static_cast<std::size_t>(flip ? ny - 1 - k : k) * row;
    if (direct) {
      std::uint32_t count = 0;
      if (quant_reduce(cs.histogram, {from, row}, static_cast<std::uint32_t>(nx), 1, count,
                       QuantMode::kCount, {}) != 0) {
        push_error(d.state.errors, DriverError::kGlobalMemory);
        return;
      }
    }
    cells.insert(cells.end(), from, from + row);
    if (!direct) continue;
    std::uint8_t* r = cells.data() + cells.size() - row;
    // Translated while the cells are R, G, B, so that greys weigh red and blue as elsewhere.
    if (translate) dd_translate_colors(nx, r, mode);
    for (std::int32_t x = 0; x < nx; ++x) std::swap(r[x * kRgbBytes], r[x * kRgbBytes + 2]);
  }
  if (cs.bracket.collecting) {
    append_cell_band(cs.bracket, cells);
    return;
  }
  if (!at_once) {
    dd_draw_turned_cells(d, at, kEdgeExtension, {nx, ny, precision, cells});
    return;
  }
  place_upright(d, corners, kEdgeExtension, {nx, ny, precision, cells}, cells, flip);
}

void dd_draw_cell_array(Driver& d, const CellPlacement& placement, double edge_extension,
                        const CellImage& image) {
  if (!upright(placement)) {
    dd_draw_turned_cells(d, placement, edge_extension, image);
    return;
  }
  std::vector<std::uint8_t> work(image.cells.begin(), image.cells.end());
  place_upright(d, device_corners(d, placement), edge_extension, image, work, false);
}

std::array<Point, 4> device_corners(const Driver& d, const CellPlacement& placement) {
  std::array<Point, 4> corners{placement.p,
                               placement.q,
                               placement.r,
                               {placement.p.x + placement.q.x - placement.r.x,
                                placement.p.y + placement.q.y - placement.r.y, 0}};
  d.state.transform.slots.forward(d.state.transform.current, corners);
  return corners;
}

TargetBox cell_target(const std::array<Point, 4>& corners, double edge_extension) {
  std::array<Point, 4> c = corners;
  Point& p = c[0];
  Point& q = c[1];
  Point& r = c[2];
  Point& s = c[3];
  if (p.y > q.y) {
    p.y += edge_extension;
    r.y += edge_extension;
  } else {
    q.y += edge_extension;
    s.y += edge_extension;
  }
  double min_x = p.x, max_x = p.x, min_y = p.y, max_y = p.y;
  for (const Point& k : c) {
    min_x = std::min(min_x, k.x);
    max_x = std::max(max_x, k.x);
    min_y = std::min(min_y, k.y);
    max_y = std::max(max_y, k.y);
  }
  TargetBox box;
  box.x = round_nearest(min_x);
  box.y = round_nearest(min_y);
  // A box that reaches past the device plane ends at its edge, so that its far side is still a
  // device coordinate.
  constexpr double kPlaneEnd = std::numeric_limits<std::int32_t>::max();
  box.width = saturate<std::int32_t>(
      std::min(std::abs(static_cast<double>(round_nearest(max_x)) - box.x) + 1, kPlaneEnd - box.x));
  box.height = saturate<std::int32_t>(
      std::min(std::abs(static_cast<double>(round_nearest(max_y)) - box.y) + 1, kPlaneEnd - box.y));
  return box;
}

void dd_begin_cell_bracket(Driver& d, const Point corners[3], const CellArrayValues& values) {
  CellArrayState& cs = d.context.cells;
  const BracketStart start =
      begin_cell_array(cs.bracket, corners, values, d.state.settings.band_raster_data);
  cs.mode = static_cast<std::uint16_t>(cs.bracket.draw_mode);
  cs.transparent = cs.bracket.transparent;
  if (start == BracketStart::kNoMemory) push_error(d.state.errors, DriverError::kGlobalMemory);
}

void dd_end_cell_bracket(Driver& d) {
  CellArrayState& cs = d.context.cells;
  std::optional<CollectedImage> image = end_cell_array(cs.bracket);
  if (image) {
    dd_draw_cell_array(d, {image->p, image->q, image->r}, kEdgeExtension,
                       {static_cast<std::int32_t>(image->nx), static_cast<std::int32_t>(image->ny),
                        static_cast<std::int32_t>(image->precision), image->rows});
  }
  cs.mode = kDrawModeCopy;
}

void dd_out_cell_array(Driver& d, std::int32_t precision, std::int32_t width, std::int32_t height,
                       std::int32_t x, std::int32_t y, std::int32_t target_width,
                       std::int32_t target_height, std::span<const std::uint8_t> bits) {
  d.state.slots.load_fill(d);
  BitmapHeader header;
  header.width = width;
  header.height = height;
  header.bit_count = static_cast<std::uint16_t>(bits_per_cell(precision));
  std::vector<std::uint32_t> palette(dib_palette_entries(header.bit_count), 0);
  std::vector<Rgb> colours(palette.size());
  const PictureState& pic = d.state.picture;
  const Rgb auxiliary = rgb_of_colour(colour_of_slot(d, pic.auxiliary_colour));
  if (precision == 0) {
    colours = {rgb_of_colour(d.state.bundles.fill.colour), auxiliary};
    dd_add_colors(d.context.colours, colours, d.state.errors);
  } else {
    // The image's cells name the filter's own entries: the defined table, whose entry 0 is the
    // one COLOUR TABLE gave even after BACKGROUND COLOUR.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pic.defined_table[i];
  }
  MetafileOutput* out = d.context.output.get();
  const bool clipped = dd_emit_clip_rect(d);
  const DibPlacement place{x, y, target_width, target_height, 0};
  const bool transparent =
      !palette.empty() && d.context.cells.transparent && d.state.settings.emulate_transparency;
  if (!transparent) {
    std::transform(colours.begin(), colours.end(), palette.begin(), quad_of_rgb);
    mf_stretch_dib(out, {x, y, target_width, target_height, cell_array_rop(d.context.cells.mode)},
                   header, palette, bits);
  } else {
    // The see-through cells first punch white holes into nothing else, then the real colours
    // are ANDed into the picture, the see-through cells white so that they keep what lies below.
    const auto see_through = [&](std::size_t i) {
      return precision == 0 ? i == 1 : colours[i] == auxiliary;
    };
    for (std::size_t i = 0; i < palette.size(); ++i)
      palette[i] = see_through(i) ? kRgbQuadBlack : kRgbQuadWhite;
    DibPlacement first = place;
    first.raster_operation = kRopSourcePaint;
    mf_stretch_dib(out, first, header, palette, bits);
    for (std::size_t i = 0; i < palette.size(); ++i)
      palette[i] = see_through(i) ? kRgbQuadWhite : quad_of_rgb(colours[i]);
    DibPlacement second = place;
    second.raster_operation = kRopSourceAnd;
    mf_stretch_dib(out, second, header, palette, bits);
  }
  if (clipped) dd_pop_level(d.context.levels, out);
}

void reduce_picture_colours(Driver& d) {
  ColourList& list = d.context.colours;
  CellArrayState& cs = d.context.cells;
  constexpr std::uint32_t kPaletteColours = 255;  // and white after them
  const bool folded = static_cast<bool>(list.counted.histogram);
  if (list.count <= kPaletteColours + 1 && !cs.saw_24_bit && !folded) return;
  cs.saw_24_bit = false;
  const bool merged = quant_merge(cs.histogram, list.counted) == 0;
  list.counted = {};
  // The list is counted as one row of 24-bit pixels beside the images' histogram.
  std::vector<std::uint8_t> row((std::size_t{list.count} * kRgbBytes + 3) / 4 * 4, 0);
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const Rgb& c = list.block[i];
    std::memcpy(row.data() + i * kRgbBytes, &c, kRgbBytes);
  }
  std::array<Rgb, kPaletteColours> reduced{};
  std::uint32_t count = kPaletteColours;
  if (!merged ||
      quant_reduce(cs.histogram, row, list.count, 1, count, QuantMode::kReduce, reduced) != 0) {
    push_error(d.state.errors, DriverError::kGlobalMemory);
    list.count = 0;
    return;
  }
  list.count = 0;
  dd_add_colors(list, std::span(reduced).first(count), d.state.errors);
}

}  // namespace metaink::driver
