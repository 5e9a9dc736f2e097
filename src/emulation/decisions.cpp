// The capability test and the decisions built on it.
//
// A capability entry is a mask of the mode-word states in which the real driver supports the
// feature; it counts only when it covers every bit of the current word, flags included. The
// table is the front context's copy, as adjusted at attach.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "binding/convert.h"
#include "binding/raw.h"
#include "emulation/geometry/work.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr std::int32_t kMinSegments = 2;
constexpr std::int32_t kMaxSegments = 32767;

// Capabilities that neither a warp nor an emulated fill forces to emulation.
constexpr std::int32_t kWarpExempt[] = {4, 5, 32, 33, 34, 35, 40, 41, 44};
constexpr std::int32_t kFillExempt[] = {4, 5, 25, 26, 31, 32, 33, 34, 35, 40, 41, 43, 44};
// Exempt from fill emulation while no figure is open.
constexpr std::int32_t kFillExemptOutsideFigure[] = {16, 19, 20, 23, 27};

// Interior styles.
constexpr std::int32_t kStyleHatch = 3;
constexpr std::int32_t kStyleGeometricPattern = 5;
constexpr std::int32_t kStyle6 = 6;
constexpr std::int32_t kStyle7 = 7;

constexpr std::uint16_t kHatchFromElement = 2;
// Hatch indexes with no definition that the flags still describe.
constexpr std::int32_t kFlagHatchFirst = -20, kFlagHatchLast = -17, kFlagHatchBelow = -27;
constexpr std::int32_t kFlagOffset = 10;  // negative index h reads flag 10 - h

// Colour models of a colour specifier.
constexpr std::uint32_t kModelCmyk = 2;
constexpr std::uint32_t kModelGrey = 16;
constexpr std::size_t kSpecBytes = 24;  // offset of the colour bytes

template <std::size_t N>
bool listed(const std::int32_t (&list)[N], std::int32_t n) {
  return std::find(std::begin(list), std::end(list), n) != std::end(list);
}

std::uint32_t entry(const EmulationState& emu, std::uint32_t n) {
  return emu.core.capabilities && n < kCapabilityEntries ? emu.core.capabilities[n] : 0;
}

// The flag of a hatch index; a hatch outside the flags is unsupported.
bool hatch_flag(const EmulationState& emu, std::int32_t h) {
  const std::int64_t at = h >= 1 ? h : std::int64_t{kFlagOffset} - h;
  if (at < 0 || at >= DRIVER_CAPABILITY_FLAG_COUNT || emu.core.capability_flags == nullptr)
    return false;
  return emu.core.capability_flags[at] != 0;
}

std::int32_t narrowed(std::uint16_t bits, std::int32_t value) {
  return binding::integer_at(bits, value);
}

// Whether the interior style in force is one that the driver may lack.
bool fill_style_needs_emulation(const EmulationState& emu) {
  switch (emu.core.fill_style) {
    case kStyleHatch:
      return emu_hatch_needs_emulation(emu, emu.core.hatch_index);
    case kStyleGeometricPattern:
      return entry(emu, kCapProtectionRegions) != 0 &&
             emu_capability_missing(emu, kCapGeometricPattern);
    case kStyle6:
      return emu_capability_missing(emu, kCapInteriorStyle6);
    case kStyle7:
      return emu_capability_missing(emu, kCapInteriorStyle7);
    default:
      return false;
  }
}

}  // namespace

bool emu_capability_missing(const EmulationState& emu, std::uint32_t n) {
  if (n >= kCapabilityEntries) return false;
  const std::uint32_t mode = emu.core.mode;
  return (mode & entry(emu, n)) != mode;
}

bool emu_must_emulate(const EmulationState& emu, std::int32_t n) {
  if (n >= 0 && emu_capability_missing(emu, static_cast<std::uint32_t>(n))) return true;
  if (emu_fill_needs_emulation(emu, n)) return true;
  if (emu.core.warp_active && !listed(kWarpExempt, n)) return true;
  return emu.core.path_capture;
}

// The style is asked first: the common fills need nothing, and then no list is searched.
bool emu_fill_needs_emulation(const EmulationState& emu, std::int32_t n) {
  if (!fill_style_needs_emulation(emu)) return false;
  if (listed(kFillExempt, n)) return false;
  return (emu.core.mode & kModeFigure) != 0 || !listed(kFillExemptOutsideFigure, n);
}

const HatchStyleDef* emu_hatch_def(const EmulationState& emu, std::int32_t h) {
  const auto at = emu.core.hatch_def_at.find(h);
  return at == emu.core.hatch_def_at.end() ? nullptr : &emu.core.hatch_defs[at->second];
}

bool emu_hatch_needs_emulation(const EmulationState& emu, std::int32_t h) {
  bool unsupported = false;
  if (const HatchStyleDef* def = emu_hatch_def(emu, h); def != nullptr) {
    unsupported = def->origin == kHatchFromElement
                      ? emu_capability_missing(emu, kCapHatchDefinition)
                      : !hatch_flag(emu, h);
  } else if ((h >= kFlagHatchFirst && h <= kFlagHatchLast) || h <= kFlagHatchBelow) {
    unsupported = !hatch_flag(emu, h);
  }
  // With protection regions emulated, every hatch counts as supported here.
  return unsupported && entry(emu, kCapProtectionRegions) != 0;
}

bool emu_line_type_missing(const EmulationState& emu, std::int32_t type) {
  const std::int64_t b = type >= 0 ? type : std::int64_t{type} + 32;
  const auto bit = static_cast<std::uint32_t>(((b % 32) + 32) % 32);
  return (entry(emu, kCapLineTypes) & (1u << bit)) == 0;
}

std::int32_t emu_curve_segments(const EmulationState& emu, double length) {
  const double* e = emu.descriptors.vdc_extent;
  const double d = std::hypot(e[2] - e[0], e[3] - e[1]);
  const double resolution = entry(emu, kCapResolution);
  if (!(d > 0) || !std::isfinite(d) || !std::isfinite(length)) return kMinSegments;
  const double count = std::trunc(resolution / d * length);
  if (!(count >= kMinSegments)) return kMinSegments;
  return count >= kMaxSegments ? kMaxSegments : static_cast<std::int32_t>(count);
}

std::string emu_convert_string(EmulationState& emu, std::span<const std::uint8_t> bytes,
                               std::int32_t slot, std::size_t* length) {
  if (length) *length = 0;
  try {
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (slot >= 0 && static_cast<std::size_t>(slot) < text::kCharsetSlots)
      text::cs_convert_string(emu.text.tables, text, emu.text.conversions[slot]);
    if (length) *length = text.size();
    // A reader of 16-bit text looks for a zero unit at an even offset.
    constexpr std::size_t kUnit = 2;
    text.append(kUnit + text.size() % kUnit, '\0');
    return text;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
    return {};
  }
}

CgiColour emu_colr_to_output(const EmulationState& emu, const ColourSpec& in) {
  const binding::Context& out = *emu.core.output;
  const std::uint8_t* b = in.bytes.data();
  CgiColour c{};
  c.first = load<std::uint32_t>(b);
  c.second = narrowed(out.precision.integer, load<std::int32_t>(b + 4));
  c.third = load<std::uint32_t>(b + 8);
  c.fourth = narrowed(out.precision.integer, load<std::int32_t>(b + 12));
  c.carried = load<std::uint64_t>(b + 16);
  const std::uint8_t* channels = b + kSpecBytes;
  if (c.first == kModelCmyk || c.first == kModelGrey) {
    for (int i = 0; i < 4; ++i) c.channel[i] = channels[i];
  } else {
    binding::rgb8_to_colour(out, channels, c.channel);
  }
  return c;
}

void fill_aux_background(EmulationState& emu, std::int32_t n, const Point* points) {
  binding::Context* out = emu.core.output;
  if (emu.descriptors.transparency != 0 || n <= 0 || points == nullptr || out == nullptr) return;
  const FillArea& area = emu.attributes.fill;
  const std::uint16_t style = fill_style_entry(emu.attributes).interior_style;
  const ColourSpec colour = bundle_entry(area.entries, area.colour_selector).colour;
  CSetFillIntStyle(out, kInteriorSolid);
  const CgiColour auxiliary = emu_colr_to_output(emu, emu.descriptors.auxiliary_colour);
  CSetFillColr(out, &auxiliary);
  try {
    std::vector<Point> ring(points, points + n);
    // A polygon set or a captured figure keeps its pieces and holes apart.
    const bool pieces = std::any_of(ring.begin(), ring.end() - 1, [](const Point& p) {
      return (p.flag & kPointClosesSubpolygon) != 0;
    });
    if (emu_must_emulate(emu, -1)) {
      if (pieces)
        geo_polygon_out(emu, n, ring.data());
      else
        geo_closed_polygon_out(emu, n, ring.data());
    } else if (pieces) {
      if (n >= kPolygonSetLimit)
        emu_raise(emu, kErrorPolygonSetTooLarge);
      else
        geo_send_flagged(emu, n, ring.data());
    } else {
      std::vector<CgiPoint> sent(ring.size());
      for (std::size_t i = 0; i < ring.size(); ++i) {
        binding::double_to_vdc(*out, &sent[i].x, ring[i].x);
        binding::double_to_vdc(*out, &sent[i].y, ring[i].y);
      }
      CPolygon(out, n, sent.data());
    }
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
  CSetFillIntStyle(out, style);
  const CgiColour restored = emu_colr_to_output(emu, colour);
  CSetFillColr(out, &restored);
}

void v3d_points_from_2d(std::span<const std::uint8_t> points, std::span<PathPoint> out) {
  const std::size_t n = std::min(points.size() / element::kPoint32, out.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = points.data() + i * element::kPoint32;
    out[i] = {.x = load<double>(p), .y = load<double>(p + 8), .z = 0, .flags = 1};
  }
}

}  // namespace metaink::emulation
