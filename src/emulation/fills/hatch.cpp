// Hatch fills that the layer draws itself: the hatch style definitions of the picture (built-in
// and defined by the client) and the sweeps of parallel lines that draw one family of a style
// across a polygon, inside a fill clip.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTenthsPerHalfTurn = 1800;
constexpr double kTenthsPerDegree = 10;
constexpr std::int32_t kTenthsPerTurn = 3600;
constexpr std::int32_t kPictureHatchFirst = -20, kPictureHatchLast = -17;
constexpr std::int32_t kPictureHatchBelow = -26;  // every index below it names a picture

// The hatch unit: millimetres through the metric scale, else a 125th of the extent's shorter
// side. Small units get a large gap factor, so that the line (one part wide) stays thin.
constexpr double kMetricHatchUnit = 1.016;
constexpr double kExtentFraction = 0.04 / 5;
constexpr double kThinUnit = 40;
constexpr double kThinGapFactor = 200;
constexpr std::uint16_t kMetricViewport = 1;
constexpr std::uint32_t kSolidLine = 1;

// Directions of the built-in families: along the extent's sides and its diagonals.
enum Direction : std::uint8_t { kNone, kH, kV, kD1, kD2 };
// Line records of a built-in family: one line, or two at a quarter and three quarters.
enum Lines : std::uint8_t { kOneLine, kTwoLines };

struct BuiltIn {
  std::int32_t index;
  Direction first, second;
  double spacing;  // in hatch units
  Lines lines;
};

constexpr BuiltIn kBuiltIns[] = {
    {1, kH, kNone, 1, kOneLine},    {2, kV, kNone, 1, kOneLine},    {3, kD1, kNone, 1, kOneLine},
    {4, kD2, kNone, 1, kOneLine},   {5, kH, kV, 1, kOneLine},       {6, kD1, kD2, 1, kOneLine},
    {-1, kH, kNone, 1, kTwoLines},  {-2, kV, kNone, 1, kTwoLines},  {-3, kD1, kNone, 1, kTwoLines},
    {-4, kD2, kNone, 1, kTwoLines}, {-5, kH, kV, 1, kTwoLines},     {-6, kD1, kD2, 1, kTwoLines},
    {-7, kV, kD1, 1, kOneLine},     {-8, kH, kD2, 1, kOneLine},     {-9, kH, kD1, 1, kOneLine},
    {-10, kV, kD2, 1, kOneLine},    {-11, kH, kNone, 2, kOneLine},  {-12, kV, kNone, 2, kOneLine},
    {-13, kD1, kNone, 2, kOneLine}, {-14, kD2, kNone, 2, kOneLine}, {-15, kH, kV, 2, kOneLine},
    {-16, kD1, kD2, 2, kOneLine},   {-21, kH, kNone, 3, kOneLine},  {-22, kV, kNone, 3, kOneLine},
    {-23, kD1, kNone, 3, kOneLine}, {-24, kD2, kNone, 3, kOneLine}, {-25, kH, kV, 3, kOneLine},
    {-26, kD1, kD2, 3, kOneLine},
};

// x truncated toward zero, within the i32 range.
std::int32_t truncated(double x) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  if (!(x == x)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::trunc(x), kLow, kHigh));
}

HatchFamily built_in_family(Direction d, double ex, double ey, double spacing, Lines lines,
                            double gap_factor) {
  const double diagonal = std::numbers::sqrt2 / 2;  // cos and sin of 45 degrees
  HatchFamily f;
  switch (d) {
    case kH:
      f.dx = ex;
      break;
    case kV:
      f.dy = ey;
      break;
    case kD1:
      f.dx = ex * diagonal;
      f.dy = ey * diagonal;
      break;
    default:
      f.dx = -ex * diagonal;
      f.dy = ey * diagonal;
      break;
  }
  f.spacing = spacing;
  if (lines == kOneLine) {
    f.lines.push_back({truncated(gap_factor * spacing), 1, kSolidLine, {}});
  } else {
    f.lines.push_back({truncated(0.25 * spacing * gap_factor), 1, kSolidLine, {}});
    f.lines.push_back({truncated(0.75 * spacing * gap_factor), 1, kSolidLine, {}});
  }
  return f;
}

// A HATCH STYLE DEFINITION as the binding writes it: index, n families, n directions, n
// spacings, n offsets, the total line count L, n line counts, then L line records on 8-byte
// boundaries {gap, width, line type, colour}. False when the record does not hold what its
// counts announce.
bool read_definition(const EmuElement& e, HatchStyleDef& def) {
  element::RecordReader r = e.reader();
  def.index = r.index();
  const std::int32_t n = r.integer();
  constexpr std::size_t kFamilyBytes = 16 + 8 + 4 + 4;
  if (r.short_read || n < 0 || static_cast<std::size_t>(n) > r.remaining() / kFamilyBytes)
    return false;
  def.families.resize(static_cast<std::size_t>(n));
  for (HatchFamily& f : def.families) {
    f.dx = r.vdc();
    f.dy = r.vdc();
  }
  for (HatchFamily& f : def.families) f.spacing = r.vdc();
  for (HatchFamily& f : def.families) f.offset = r.integer();
  const std::int64_t total = r.integer();
  std::vector<std::int32_t> counts(static_cast<std::size_t>(n));
  std::int64_t sum = 0;
  for (std::int32_t& c : counts) {
    c = r.integer();
    if (c < 0) return false;
    sum += c;
  }
  constexpr std::size_t kLineBytes = 16 + kColourSpecBytes;
  if (r.short_read || sum != total || static_cast<std::uint64_t>(sum) > r.remaining() / kLineBytes)
    return false;
  for (std::size_t i = 0; i < def.families.size(); ++i) {
    std::vector<HatchLineSpec>& lines = def.families[i].lines;
    lines.resize(static_cast<std::size_t>(counts[i]));
    for (HatchLineSpec& line : lines) {
      r.align(8);
      line.gap = r.integer();
      line.width = r.integer();
      line.type = static_cast<std::uint32_t>(r.index());
      r.align(8);
      const auto bytes = r.raw(kColourSpecBytes);
      std::copy(bytes.begin(), bytes.end(), line.colour.bytes.begin());
    }
  }
  return !r.short_read;
}

// The lines one family draws across a box of diagonal `diag`, about: its periods both ways, each
// with every line record of the family. Infinite when the spacing sweeps nothing.
double family_lines(const HatchFamily& family, double diag) {
  const double spacing = family.spacing;
  if (!std::isfinite(spacing) || spacing <= 0 || !std::isfinite(diag))
    return std::numeric_limits<double>::infinity();
  return (2 * diag / spacing + 2) *
         static_cast<double>(std::max<std::size_t>(1, family.lines.size()));
}

// The lines of one family swept across the box, from its lower left corner both ways; none when
// the family would draw more lines than the limit, however its periods and records share them.
void sweep_family(EmulationState& emu, const HatchFamily& family, const Point box[2]) {
  const double diag = std::hypot(box[1].x - box[0].x, box[1].y - box[0].y);
  const double spacing = family.spacing;
  if (!(family_lines(family, diag) <= 2 * kHatchLineLimit)) return;
  double degrees = 90;
  if (family.dy == 0)
    degrees = 0;
  else if (family.dx != 0)
    degrees = std::atan2(family.dy, family.dx) * 180 / kPi;
  std::int32_t tenths = truncated(degrees * kTenthsPerDegree);
  if (tenths < 0) tenths += kTenthsPerTurn;
  tenths %= static_cast<std::int32_t>(kTenthsPerHalfTurn);
  const double a = tenths * kPi / kTenthsPerHalfTurn;
  const double ca = std::cos(a), sa = std::sin(a);
  const double nx = spacing * std::cos(a + kPi / 2), ny = spacing * std::sin(a + kPi / 2);
  for (const double way : {1.0, -1.0}) {
    // The second sweep starts one step away, so that the corner's lines are drawn once.
    Point p{box[0].x, box[0].y, 0};
    if (way < 0) {
      p.x -= nx;
      p.y -= ny;
    }
    for (std::int64_t steps = 0; steps <= static_cast<std::int64_t>(kHatchLineLimit); ++steps) {
      const Point segment[2] = {{p.x + diag * ca, p.y + diag * sa, 0},
                                {p.x - diag * ca, p.y - diag * sa, 0}};
      if (!geo_clip_line(segment, box)) break;
      fill_hatch_style_lines(emu, p, diag, a, family);
      p.x += way * nx;
      p.y += way * ny;
    }
  }
}

// A hatch drawn inside the tiles of a pattern takes its lines from the tiled fill's work, each
// line as its two points, its header and the line attributes sent before it; false when what is
// left cannot hold them, and the hatch draws none. A hatch of its own has only its own bound.
bool inside_tiles(FillState& f, double lines) {
  constexpr double kPiecesPerLine = 4;
  if (f.tile_pieces_left < 0) return true;
  const double pieces = lines * kPiecesPerLine;
  if (!(pieces <= static_cast<double>(f.tile_pieces_left))) return false;
  f.tile_pieces_left -= static_cast<std::int64_t>(pieces);
  return true;
}

}  // namespace

void fill_hatch_def_put(EmulationState& emu, const EmuElement* e, HatchStyleDef* def) {
  HatchStyleDef made;
  if (e != nullptr) {
    try {
      if (!read_definition(*e, made)) return;
    } catch (const std::bad_alloc&) {
      emu_raise(emu, kErrorNoMemory);
      return;
    }
    made.origin = kHatchDefined;
  } else if (def != nullptr) {
    made = std::move(*def);
  } else {
    return;
  }
  std::vector<HatchStyleDef>& defs = emu.core.hatch_defs;
  const std::int32_t index = made.index;
  if (const auto same = emu.core.hatch_def_at.find(index); same != emu.core.hatch_def_at.end()) {
    if (made.origin != kHatchBuiltIn) defs[same->second] = std::move(made);
    return;
  }
  if (!geo_push(emu, defs, made)) return;
  try {
    emu.core.hatch_def_at.emplace(index, defs.size() - 1);
  } catch (const std::bad_alloc&) {
    defs.pop_back();
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  IndexRanges& ranges = emu.attributes.ranges;
  if (index < ranges.lowest_hatch)
    ranges.lowest_hatch = index;
  else if (index > ranges.highest_hatch)
    ranges.highest_hatch = index;
}

void fill_hatch_def_defaults(EmulationState& emu) {
  fill_reset_regions(emu);
  const DescriptorState& d = emu.descriptors;
  const double ex = d.vdc_extent[2] - d.vdc_extent[0];
  const double ey = d.vdc_extent[3] - d.vdc_extent[1];
  const double u = d.device_viewport_mode == kMetricViewport
                       ? kMetricHatchUnit / d.metric_scale
                       : std::fabs(std::min(ex, ey)) * kExtentFraction;
  const double f = u < kThinUnit ? kThinGapFactor : 1;
  try {
    for (const BuiltIn& b : kBuiltIns) {
      HatchStyleDef def;
      def.index = b.index;
      def.origin = kHatchBuiltIn;
      for (const Direction dir : {b.first, b.second})
        if (dir != kNone)
          def.families.push_back(built_in_family(dir, ex, ey, b.spacing * u, b.lines, f));
      fill_hatch_def_put(emu, nullptr, &def);
    }
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}

void fill_hatch_style_lines(EmulationState& emu, const Point& p, double half, double a,
                            const HatchFamily& family) {
  std::int64_t sum = 0;
  for (const HatchLineSpec& l : family.lines) sum += std::int64_t{l.gap} + l.width;
  const double s = sum != 0 ? family.spacing / static_cast<double>(sum) : 0;
  const double b = a + kPi / 2;
  const double bx = std::cos(b), by = std::sin(b);
  const double qx = p.x + (family.offset + s) * bx, qy = p.y + (family.offset + s) * by;
  std::vector<Point>& line = emu.fills.line;
  if (!geo_fit(emu, line, 2)) return;
  double x0 = qx + half * std::cos(a), y0 = qy + half * std::sin(a);
  double x1 = qx - half * std::cos(a), y1 = qy - half * std::sin(a);
  LineArea& area = emu.attributes.line;
  for (const HatchLineSpec& l : family.lines) {
    bundle_entry(area.entries, area.colour_selector).colour = l.colour;
    bundle_entry(area.entries, area.width_selector).width = l.width * s;
    bundle_entry(area.entries, area.type_selector).type = l.type;
    emu_put_line_attrs(emu, area);
    line[0] = {x0, y0, kEdgeVisible};
    line[1] = {x1, y1, kEdgeVisible};
    if (emu_must_emulate(emu, geocap::kOwnOutput))
      geo_polyline_out(emu, 2, line.data());
    else
      geo_polyline_emit(emu, 2, line.data());
    const double move = static_cast<double>(std::int64_t{l.gap} + l.width) * s;
    x0 += move * bx;
    y0 += move * by;
    x1 += move * bx;
    y1 += move * by;
  }
}

void fill_hatch(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  AttributeState& a = emu.attributes;
  FillBundleEntry& style = bundle_entry(a.fill.entries, a.fill.style_selector);
  const FillBundleEntry& fill = bundle_entry(a.fill.entries, a.fill.colour_selector);
  const ColourSpec fill_colour = fill.colour;
  style.interior_style = kInteriorHollow;
  attr_sync_fill_decisions(emu);
  LineArea& line = a.line;
  bundle_entry(line.entries, line.type_selector).type = kSolidLine;
  bundle_entry(line.entries, line.width_selector).width = 0;
  bundle_entry(line.entries, line.colour_selector).colour = fill_colour;
  for (LineEndRecord& end : line.end_styles) end.kind = 0;

  // Under a warp the hatch's lines and its clip share one bound on their pieces.
  const GeoFillPieces pieces(emu);
  std::int32_t id = kFreshRegion;
  fill_begin_clip_region(emu, n, points, id);
  fill_aux_background(emu, n, points);

  const std::int32_t index = bundle_entry(a.fill.entries, a.fill.hatch_selector).hatch_index;
  const HatchStyleDef* def = emu_hatch_def(emu, index);
  if (def == nullptr) {
    if ((index >= kPictureHatchFirst && index <= kPictureHatchLast) || index < kPictureHatchBelow)
      fill_picture_hatch(emu, n, points, index);
  } else {
    std::vector<HatchFamily>& families = emu.fills.families;
    try {
      families = def->families;
    } catch (const std::bad_alloc&) {
      emu_raise(emu, kErrorNoMemory);
      families.clear();
    }
    Matrix4 m;
    std::uint16_t kind = 0;
    const bool mapped = xf_effective_matrix(emu.transforms, m, kind);
    Point box[2];
    point_bounds({points, static_cast<std::size_t>(n)}, n, box);
    const double diag = std::hypot(box[1].x - box[0].x, box[1].y - box[0].y);
    double lines = 0;
    for (HatchFamily& f : families) {
      if (mapped && kind == kMatrix2D) {
        const double dx = f.dx, dy = f.dy;
        f.dx = m[0] * dx + m[1] * dy;
        f.dy = m[4] * dx + m[5] * dy;
      }
      // The spacing is a length: it scales with the map, whatever it turns or mirrors.
      if (mapped) f.spacing *= std::hypot(m[0], m[4]);
      if (def->origin == kHatchBuiltIn)
        for (HatchLineSpec& l : f.lines) l.colour = fill_colour;
      const double drawn = family_lines(f, diag);
      if (drawn <= 2 * kHatchLineLimit) lines += drawn;
    }
    pieces.spread(lines);
    if (inside_tiles(emu.fills, lines))
      for (const HatchFamily& f : families) sweep_family(emu, f, box);
    families.clear();
  }
  fill_end_clip_region(emu, id);
  style.interior_style = kInteriorHatch;
  attr_sync_fill_decisions(emu);
}

}  // namespace metaink::emulation
