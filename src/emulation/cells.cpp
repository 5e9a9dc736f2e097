// Cell arrays: re-sent with their corners through the transformation stack, the cells of a
// stream in a colour model the driver does not take turned into RGB, and, inside a pattern
// definition, collected as the pattern's cells instead of drawn. The layer never draws a cell
// array itself: one that must be emulated (inside a captured figure) is dropped.
//
// Rows that are converted, or that a record of negative precision points at, are copied first,
// so the caller's own rows are never changed or passed on; rows carried in the record itself are
// sent from there, since sending copies them into the driver's record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emulation/attributes/send.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"
#include "emulation/view3d/view3d.h"

namespace metaink::emulation {
namespace {

namespace el = element;

constexpr std::uint32_t kCapabilityCellArray = 41;
constexpr std::uint32_t kCapabilityCellStream = 32;
constexpr std::size_t kCapabilityCellModels = 52;
constexpr std::int32_t kUnsetPrecision = -32768;
constexpr std::uint32_t kModelRgb = 1;
constexpr std::uint32_t kModelCmyk = 2;
constexpr std::uint32_t kModelFourBytes = 256;
constexpr std::int32_t kFourByteCells = 32;
constexpr std::int32_t kRgbCells = 24;
constexpr std::uint64_t kMostBytes = 0x7FFFFFFF;
constexpr std::size_t kDescriptionBytes = 28;
constexpr std::size_t kCorners = 3;

// Bits per cell: |precision|, with 0 and the unset value counting as 1.
std::uint64_t cell_bits(std::int32_t precision) {
  if (precision == 0 || precision == kUnsetPrecision) return 1;
  return static_cast<std::uint64_t>(std::abs(std::int64_t{precision}));
}

// Bytes of one packed row, and of one row as records carry them (rounded up to 4).
std::uint64_t packed_row(std::uint64_t nx, std::uint64_t bits) { return (nx * bits + 7) / 8; }
std::uint64_t record_row(std::uint64_t nx, std::uint64_t bits) {
  return (packed_row(nx, bits) + 3) / 4 * 4;
}

// Cells that the stream's colour model needs converted: four bytes per cell without a DeviceN
// image, which keeps its own channels.
bool converts(const EmulationState& emu, std::int32_t precision) {
  const std::uint32_t model = emu.attributes.cells.colour_model;
  return (model == kModelCmyk || model == kModelFourBytes) &&
         std::abs(precision) == kFourByteCells && emu.attributes.extension.device_n_open == 0;
}

// Four-byte cells into three-byte RGB rows; CMYK cells as (255 - max(C, K), ...).
std::vector<std::uint8_t> to_rgb(std::uint32_t model, const std::uint8_t* rows, std::uint64_t nx,
                                 std::uint64_t ny) {
  const std::uint64_t from = record_row(nx, kFourByteCells);
  const std::uint64_t to = record_row(nx, kRgbCells);
  std::vector<std::uint8_t> out(to * ny);
  for (std::uint64_t y = 0; y < ny; ++y) {
    const std::uint8_t* s = rows + y * from;
    std::uint8_t* d = out.data() + y * to;
    for (std::uint64_t x = 0; x < nx; ++x, s += 4, d += 3) {
      if (model == kModelCmyk) {
        for (int i = 0; i < 3; ++i) d[i] = static_cast<std::uint8_t>(255 - std::max(s[i], s[3]));
      } else {
        std::memcpy(d, s, 3);
      }
    }
  }
  return out;
}

// Appends the rows of a CELL ARRAY inside a pattern definition to the pattern's cells, packed.
void collect_pattern_cells(EmulationState& emu, std::int32_t nx, std::int32_t ny,
                           std::int32_t precision, const std::uint8_t* rows) {
  PatternCells& p = emu.attributes.cells.pattern;
  const std::uint64_t bits = precision == kUnsetPrecision ? 0 : std::abs(std::int64_t{precision});
  const std::uint64_t packed =
      packed_row(static_cast<std::uint64_t>(nx), std::max<std::uint64_t>(bits, 1));
  const std::uint64_t stride = (packed + 3) / 4 * 4;
  const std::uint64_t end = p.fill_position + packed * static_cast<std::uint64_t>(ny);
  if (end > kMostBytes) return;
  if (!p.dimensions_fixed) {
    if (end > p.buffer.size()) p.buffer.resize(end);
    p.nx = static_cast<std::uint32_t>(nx);
    p.ny = static_cast<std::uint32_t>(ny);
    p.precision = static_cast<std::uint32_t>(bits);
  }
  for (std::int32_t row = 0; row < ny; ++row) {
    const std::uint64_t at = p.fill_position + static_cast<std::uint64_t>(row) * packed;
    // With fixed dimensions the rows beyond the pattern have no place; the rows within it are
    // held as they come.
    if (at + packed > (p.dimensions_fixed ? p.fixed_bytes : p.buffer.size())) break;
    if (at + packed > p.buffer.size()) p.buffer.resize(at + packed);
    std::memcpy(p.buffer.data() + at, rows + static_cast<std::uint64_t>(row) * stride, packed);
  }
  p.fill_position = static_cast<std::uint32_t>(end);
}

// The corners through the transformation stack and, in a picture whose 3-D views the layer
// keeps, through the first drawn view, so that the image lands where that view puts the
// primitives around it.
void place_corners(EmulationState& emu, const double xy[kCorners][2], AreaPoint out[kCorners]) {
  PathPoint corners[kCorners];
  for (std::size_t i = 0; i < kCorners; ++i) corners[i] = {xy[i][0], xy[i][1], 0, kEdgeVisible};
  v3d_cell_array_corners(emu, corners);
  for (std::size_t i = 0; i < kCorners; ++i) out[i] = {corners[i].x, corners[i].y, kEdgeVisible};
}

// CELL ARRAY: corners P, Q, R, nx, ny, the local colour precision, the representation mode,
// then the rows, or a pointer to them when the precision is negative.
void emu_cell_array(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  element::Point corners[kCorners];
  for (auto& corner : corners) corner = r.point();
  const std::int32_t nx = r.integer();
  const std::int32_t ny = r.integer();
  std::int32_t precision = r.integer();
  const std::uint16_t mode = r.word();
  if (r.short_read || nx < 0 || ny < 0) return;
  const std::uint64_t bits = cell_bits(precision);
  const std::uint64_t bytes =
      record_row(static_cast<std::uint64_t>(nx), bits) * static_cast<std::uint64_t>(ny);
  if (bytes > kMostBytes) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  const std::uint8_t* rows = read_cells(r, precision, bytes);
  if (rows == nullptr && bytes != 0) return;
  if (emu.core.mode & kModePatternDefinition) {
    if (rows != nullptr) collect_pattern_cells(emu, nx, ny, precision, rows);
    return;
  }
  const double xy[kCorners][2] = {
      {corners[0].x, corners[0].y}, {corners[1].x, corners[1].y}, {corners[2].x, corners[2].y}};
  AreaPoint p[kCorners];
  place_corners(emu, xy, p);
  std::vector<std::uint8_t> copy;
  const std::uint8_t* sent_rows = bytes != 0 ? rows : nullptr;
  if (converts(emu, precision)) {
    copy = to_rgb(emu.attributes.cells.colour_model, rows, static_cast<std::uint64_t>(nx),
                  static_cast<std::uint64_t>(ny));
    precision = precision < 0 ? -kRgbCells : kRgbCells;
    sent_rows = copy.empty() ? nullptr : copy.data();
  } else if (bytes != 0 && precision < 0) {
    copy.assign(rows, rows + bytes);
    sent_rows = copy.data();
  }
  if (emu_must_emulate(emu, kCapabilityCellArray)) return;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiPoint sent[kCorners] = {out_point(*out, p[0].x, p[0].y), out_point(*out, p[1].x, p[1].y),
                                   out_point(*out, p[2].x, p[2].y)};
  const std::int32_t dimensions[2] = {out_integer(*out, nx), out_integer(*out, ny)};
  CCellArray(out, sent, dimensions, out_integer(*out, precision), mode, sent_rows);
}

constexpr EmuRow kRows[] = {
    {el::kCellArray, emu_cell_array},
};

}  // namespace

std::span<const EmuRow> emu_rows_cells() { return kRows; }

// BEGIN CELL ARRAY's description: nx, ny, precision, colour model (u16), second value (u16),
// index, last value (u16), each in a 4-byte field.
void emu_begin_cell_array(EmulationState& emu, std::span<const std::uint8_t> corners,
                          std::span<const std::uint8_t> description) {
  if (corners.size() < kCorners * element::kPoint32 || description.size() < kDescriptionBytes)
    return;
  const auto field = [&](std::size_t i) {
    std::int32_t v = 0;
    std::memcpy(&v, description.data() + 4 * i, sizeof v);
    return v;
  };
  const std::int32_t nx = field(0);
  const std::int32_t ny = field(1);
  std::int32_t precision = field(2);
  auto model = static_cast<std::uint16_t>(field(3));
  const auto second = static_cast<std::int16_t>(field(4));
  const std::int32_t index = field(5);
  const auto last = static_cast<std::int16_t>(field(6));
  if (nx < 0 || ny < 0) return;

  if (emu.core.mode & kModePatternDefinition) {
    PatternCells& p = emu.attributes.cells.pattern;
    const std::uint64_t bits = precision == kUnsetPrecision ? 0 : std::abs(std::int64_t{precision});
    const std::uint64_t bytes =
        record_row(static_cast<std::uint64_t>(nx), std::max<std::uint64_t>(bits, 1)) *
        static_cast<std::uint64_t>(ny);
    p.dimensions_fixed = false;
    p.nx = static_cast<std::uint32_t>(nx);
    p.ny = static_cast<std::uint32_t>(ny);
    p.precision = static_cast<std::uint32_t>(bits);
    std::vector<std::uint8_t>{}.swap(p.buffer);
    if (bytes > kMostBytes) return;
    // Nothing is held before the rows come: one BEGIN CELL ARRAY could claim 2 GB.
    p.fixed_bytes = packed_row(static_cast<std::uint64_t>(nx), std::max<std::uint64_t>(bits, 1)) *
                    static_cast<std::uint64_t>(ny);
    p.dimensions_fixed = true;
    return;
  }

  double xy[kCorners][2];
  for (std::size_t i = 0; i < kCorners; ++i)
    std::memcpy(xy[i], corners.data() + i * element::kPoint32, sizeof xy[i]);
  AreaPoint p[kCorners];
  place_corners(emu, xy, p);
  CellState& cells = emu.attributes.cells;
  if (model != 0 && model != kModelRgb) {
    cells.colour_model = model;
    const std::uint32_t taken =
        emu.core.output ? binding::capability(*emu.core.output, kCapabilityCellModels) : 0;
    if ((model & taken) != 0) {
      cells.colour_model = 0;
    } else if (converts(emu, precision)) {
      precision = precision < 0 ? -kRgbCells : kRgbCells;
      model = kModelRgb;
    }
  }
  if (emu_must_emulate(emu, kCapabilityCellStream)) return;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiPoint sent[kCorners] = {out_point(*out, p[0].x, p[0].y), out_point(*out, p[1].x, p[1].y),
                                   out_point(*out, p[2].x, p[2].y)};
  const std::int32_t dimensions[2] = {out_integer(*out, nx), out_integer(*out, ny)};
  C_BeginCellArray(out, sent, dimensions, out_integer(*out, precision),
                   static_cast<std::int16_t>(model), second, out_index(*out, index), last);
}

void emu_end_cell_array(EmulationState& emu) { emu.attributes.cells.colour_model = 0; }

}  // namespace metaink::emulation
