#include "driver/drawing/gradients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "base/numeric.h"
#include "driver/drawing/gradient_bands.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// ---- Colours -------------------------------------------------------------------------------

constexpr std::uint32_t kModelRgb = 1;
constexpr std::uint32_t kModelCmyk = 2;
constexpr std::uint32_t kModelGrey = 16;
constexpr std::size_t kComponents = 24;  // the first component of a colour value

std::uint8_t byte_clamped(double v) {
  return static_cast<std::uint8_t>(std::clamp(saturate<std::int32_t>(v), 0, 255));
}

Rgb colour_value_rgb(const ColourValue& c) {
  std::uint32_t model = 0;
  std::memcpy(&model, c.data(), sizeof model);
  const std::uint8_t* k = c.data() + kComponents;
  switch (model) {
    case kModelRgb:
      return {k[0], k[1], k[2]};
    case kModelCmyk: {
      auto minus = [&](int i) {
        return static_cast<std::uint8_t>(255 - std::min(255, int{k[i]} + int{k[3]}));
      };
      return {minus(0), minus(1), minus(2)};
    }
    case kModelGrey:
      return {k[0], k[0], k[0]};
    default:
      return {0, 0, 0};
  }
}

// ---- Ramps ---------------------------------------------------------------------------------

constexpr std::size_t kTwoColourSteps = 32;
constexpr std::size_t kMirroredSteps = 31;
constexpr std::size_t kMirroredComputed = 16;
constexpr std::uint16_t kTwoColourMirrored = 3;
constexpr std::size_t kStepsPerStop = 16;
constexpr std::int32_t kMaxRampSteps = 32767;

// `count` colours from `from` by (to - from) / `divisor` each, truncated.
// The first `count` entries of a run from `from` towards `to`, whose colours change by
// 1 / `divisor` of the difference per entry.
void append_run(GradientRamp& ramp, Rgb from, Rgb to, std::size_t count, double divisor) {
  const double dr = (static_cast<double>(to.r) - from.r) / divisor,
               dg = (static_cast<double>(to.g) - from.g) / divisor,
               db = (static_cast<double>(to.b) - from.b) / divisor;
  for (std::size_t i = 0; i < count; ++i) {
    const double k = static_cast<double>(i);
    ramp.push_back({byte_clamped(from.r + k * dr), byte_clamped(from.g + k * dg),
                    byte_clamped(from.b + k * db)});
  }
}

double position_at(const MultiStopGradient& g, std::size_t i) {
  double v = 0;
  std::memcpy(&v, &g.positions[i], sizeof v);
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// ---- Records -------------------------------------------------------------------------------

constexpr std::int32_t kEscapeComment = 15;
constexpr std::int32_t kEscapePostScriptIgnore = 38;
constexpr std::int32_t kEscapeBeginPath = 4096;
constexpr std::int32_t kEscapeClipToPath = 4097;
constexpr std::int32_t kEscapeEndPath = 4098;
constexpr std::uint32_t kClipSave = 0, kClipRestore = 1, kClipInclusive = 2;
constexpr std::size_t kEndPathBytes = 48;
constexpr std::int32_t kRop2NotXorPen = 10;
constexpr std::int32_t kRop2CopyPen = 13;
constexpr std::int32_t kFillAlternate = 1, kFillWinding = 2;
constexpr std::int32_t kRegionAnd = 1;
constexpr std::uint32_t kBrushSolid = 0;
constexpr std::size_t kEscapeDataLimit = 65535;

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
void put_real(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  put_le(out, bits, sizeof bits);
}

void comment(MetafileOutput* out, std::string_view text) {
  mf_escape(out, kEscapeComment,
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void escape_value(MetafileOutput* out, std::int32_t escape, std::uint64_t value,
                  std::size_t bytes) {
  std::vector<std::uint8_t> data;
  put_le(data, value, bytes);
  mf_escape(out, escape, data);
}

Colour remembered(Driver& d, const Rgb& rgb) {
  dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
  return colour_of_rgb(rgb);
}

std::uint16_t device_coordinate(double v) {
  return static_cast<std::uint16_t>(saturate<std::int32_t>(v + 0.5));
}

DevicePoint device(const Driver& d, const Point& vdc) {
  DevicePoint out;
  dd_xform_to_device(d.state.transform, std::span(&vdc, 1), std::span(&out, 1));
  return out;
}

// "GINFO": the two points in device units, the two colours, the style.
void write_two_colour_definition(Driver& d, const TwoColourGradient& g) {
  std::vector<std::uint8_t> data;
  put_text(data, "GINFO");
  for (const Point& p : {g.first, g.second}) {
    const DevicePoint at = device(d, p);
    put_le(data, device_coordinate(at.x), 2);
    put_le(data, device_coordinate(at.y), 2);
  }
  for (const ColourValue& c : g.colours) put_le(data, remembered(d, gradient_rgb(d, c)), 4);
  put_le(data, g.style, 2);
  mf_escape(d.context.output.get(), kEscapeComment, data);
}

// "GRADIENT": the multi-stop definition, its 2-byte fields the low 16 bits of each value.
void write_multi_stop_definition(Driver& d, const MultiStopGradient& g) {
  const std::size_t n = g.positions.size();
  std::vector<std::uint8_t> data;
  put_text(data, "GRADIENT");
  put_le(data, g.style, 2);
  put_real(data, g.style_value);
  for (std::uint32_t v : {g.angle, g.edge, g.offset_x, g.offset_y})
    put_le(data, static_cast<std::uint16_t>(v), 2);
  put_le(data, g.offset_kind, 2);
  put_le(data, static_cast<std::uint16_t>(g.description), 2);
  put_le(data, static_cast<std::uint16_t>(n), 2);
  for (std::size_t i = 0; i < n; ++i) put_real(data, position_at(g, i));
  for (const ColourValue& c : g.colours) put_le(data, remembered(d, gradient_rgb(d, c)), 4);
  // A definition that no escape can hold is left out; the bands still follow.
  if (data.size() <= kEscapeDataLimit) mf_escape(d.context.output.get(), kEscapeComment, data);
}

// What both passes paint: the bands, made afresh for each pass, and the colour of each step.
struct Paint {
  std::function<void(const BandSink&)> bands;
  std::vector<Colour> colours;
};

// One pass of bands: a null pen, each band in its step's brush, then the level's objects again.
// `definition` marks the first WMF pass, which writes the definition comment first.
void paint_bands(Driver& d, const Paint& paint, bool definition) {
  MetafileOutput* out = d.context.output.get();
  const bool wmf = !is_emf(*out);
  if (definition && wmf) {
    if (d.state.bundles.fill.interior_style == kTwoColourGradient) {
      write_two_colour_definition(d, d.state.extras.two_colour);
    } else {
      write_multi_stop_definition(d, d.state.extras.multi_stop);
    }
  }
  mf_select_object(out, mf_stock_object(out, kStockNullPen));
  if (wmf) comment(out, "Begin Skip");
  const bool winding = current_level(d.context.levels).fill_rule == kFillWinding;
  if (winding) mf_set_polyfillmode(out, kFillAlternate);
  if (wmf) mf_set_rop2(out, kRop2NotXorPen);
  std::uint32_t brush = 0;
  std::size_t brush_step = paint.colours.size();
  paint.bands([&](std::size_t step, std::span<const Point> points) {
    if (step != brush_step) {
      const auto next =
          static_cast<std::uint32_t>(mf_create_brush(out, kBrushSolid, paint.colours[step], 0));
      mf_select_object(out, next);
      mf_delete_object(out, brush);
      brush = next;
      brush_step = step;
    }
    std::vector<DevicePair> pairs(points.size());
    mf_round_points(points, pairs);
    mf_polygon(out, pairs);
  });
  if (definition) {
    mf_set_rop2(out, kRop2CopyPen);
  } else if (wmf) {
    dd_apply_draw_mode(d, current_level(d.context.levels).draw_mode);
  }
  reselect_level_objects(d);
  mf_delete_object(out, brush);
  if (winding) mf_set_polyfillmode(out, kFillWinding);
  if (wmf) comment(out, "End Skip");
}

GradientArea bounds_of(std::span<const Point> points) {
  Point b[2];
  point_bounds(points, static_cast<std::int32_t>(points.size()), b);
  return {b[0].x, b[0].y, b[1].x, b[1].y};
}

}  // namespace

Rgb gradient_rgb(const Driver& d, const ColourValue& colour) {
  switch (d.state.picture.colour_selection) {
    case kColourIndexed:
      return d.state.picture.current_table[colour[0]];
    case kColourDirect:
      return {colour[0], colour[1], colour[2]};
    case kColourValues:
      return colour_value_rgb(colour);
    default:
      return {0, 0, 0};
  }
}

GradientRamp two_colour_ramp(const Driver& d, const TwoColourGradient& g) {
  const Rgb from = gradient_rgb(d, g.colours[0]), to = gradient_rgb(d, g.colours[1]);
  GradientRamp ramp;
  if (g.style == kTwoColourMirrored) {
    append_run(ramp, from, to, kMirroredComputed, kMirroredComputed);
    for (std::size_t i = kMirroredComputed - 1; i-- > 0 && ramp.size() < kMirroredSteps;)
      ramp.push_back(ramp[i]);
    return ramp;
  }
  append_run(ramp, from, to, kTwoColourSteps, kTwoColourSteps);
  return ramp;
}

GradientRamp multi_stop_ramp(const Driver& d, const MultiStopGradient& g) {
  GradientRamp ramp;
  const std::size_t n = g.positions.size();
  if (n == 0 || g.colours.size() != n + 1) return ramp;
  const auto given = static_cast<std::int32_t>(g.description);
  const std::size_t steps = given > 0 ? static_cast<std::size_t>(std::min(given, kMaxRampSteps))
                                      : std::min(kStepsPerStop * n, std::size_t{kMaxRampSteps});
  double previous = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double position = position_at(g, k);
    const std::int32_t share =
        round_nearest(static_cast<double>(steps) * (position - (k == 0 ? 0 : previous)));
    previous = position;
    if (share < 1 || (k > 0 && share < 2)) continue;
    const auto count = static_cast<std::size_t>(share);
    const Rgb from = gradient_rgb(d, g.colours[k]), to = gradient_rgb(d, g.colours[k + 1]);
    // One entry is the start colour; otherwise the segment runs onto its end colour. Stops
    // that fall back and rise again each ask for a share of the steps: only the entries that
    // the ramp keeps are made, so that it never holds more than its steps.
    append_run(ramp, from, to, std::min(count, steps - ramp.size()),
               count == 1 ? 1.0 : static_cast<double>(count - 1));
    if (ramp.size() == steps) break;
  }
  return ramp;
}

void dd_gradient_polygons(Driver& d, std::span<const Point> points,
                          std::span<const std::uint32_t> counts) {
  if (points.size() < 2) return;
  dd_gradient_shape(d, points, [&] { write_polygon_records(d, points, counts); });
}

void dd_gradient_shape(Driver& d, std::span<const Point> points,
                       const std::function<void()>& write_shape) {
  MetafileOutput* out = writable(d.context.output.get());
  if (out == nullptr || points.empty()) return;
  const bool emf = is_emf(*out);
  const bool pass_through = d.state.pass_through.eps_mode;
  const bool escapes = !emf && !pass_through;
  // The clip rectangle holds around the whole frame, clip path and bands alike.
  const bool clipped = dd_emit_clip_rect(d);
  const bool saved = emf && dd_push_level(d.context.levels, out, d.state.errors) == 0;
  if (emf) {
    mf_begin_path(out);
  } else if (escapes) {
    escape_value(out, kEscapeClipToPath, kClipSave, 4);
    mf_escape(out, kEscapeBeginPath, {});
  }
  const GradientArea box = bounds_of(points);
  Paint paint;
  const bool two = d.state.bundles.fill.interior_style == kTwoColourGradient;
  const GradientRamp ramp = two ? two_colour_ramp(d, d.state.extras.two_colour)
                                : multi_stop_ramp(d, d.state.extras.multi_stop);
  dd_add_colors(d.context.colours, ramp, d.state.errors);
  for (const Rgb& rgb : ramp) paint.colours.push_back(colour_of_rgb(rgb));
  const TwoColourGradient& pair = d.state.extras.two_colour;
  const Corners& window = d.state.picture.device_window;
  const double direction = window.second.y > window.first.y ? 1 : -1;
  const DevicePoint p1 = device(d, pair.first), p2 = device(d, pair.second);
  const MultiStopGradient& multi = d.state.extras.multi_stop;
  paint.bands = [&](const BandSink& sink) {
    if (two) {
      two_colour_bands(pair, p1, p2, ramp.size(), box, sink);
    } else {
      multi_stop_bands(multi, ramp, box, direction, emf, sink);
    }
  };
  if (!emf) {
    if (escapes) escape_value(out, kEscapePostScriptIgnore, 1, 2);
    paint_bands(d, paint, true);
    if (escapes) escape_value(out, kEscapePostScriptIgnore, 0, 2);
    // The shape in white: what the two passes of bands leave coloured.
    comment(out, "Begin Skip");
    select_stock_brush(d, kStockWhiteBrush);
    select_stock_pen(d, kStockNullPen);
    comment(out, "End Skip");
  }
  write_shape();
  if (emf) {
    mf_end_path(out);
    mf_select_clip_path(out, kRegionAnd);
  } else if (escapes) {
    escape_value(out, kEscapeClipToPath, kClipInclusive, 4);
    mf_escape(out, kEscapeEndPath, std::vector<std::uint8_t>(kEndPathBytes, 0));
  }
  paint_bands(d, paint, false);
  if (saved) dd_pop_level(d.context.levels, out);
  if (escapes) escape_value(out, kEscapeClipToPath, kClipRestore, 4);
  if (clipped) dd_pop_level(d.context.levels, out);
}

}  // namespace metaink::driver
