#include "driver/drawing/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "base/budget.h"
#include "base/numeric.h"
#include "driver/drawing/line_ends.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// The fields of the definition record that the driver reads, by their offset.
namespace at {
constexpr std::size_t kKind = 24;
constexpr std::size_t kCount = 28;
constexpr std::size_t kA = 32, kB = 40, kE = 48, kC = 56, kD = 64, kF = 72;
constexpr std::size_t kBackground = 80;
constexpr std::size_t kFlags = 84;
constexpr std::size_t kFirstColour = 104;
constexpr std::size_t kInterior = 240, kHatch = 244, kPattern = 248;
constexpr std::size_t kSecondColour = 256;
constexpr std::size_t kFillRule = 288;
constexpr std::size_t kLineColour = 296;
constexpr std::size_t kLineWidth = 328;
constexpr std::size_t kLineType = 336;
constexpr std::size_t kReferenceX = 392, kReferenceY = 400;
}  // namespace at

constexpr std::size_t kColourSlot = 32;
constexpr std::int32_t kShadow = 2;
constexpr std::int32_t kBlend = 8;
constexpr std::int32_t kBevel = 10;
constexpr std::uint32_t kBevelSides = 0x1;
constexpr std::uint32_t kReferenceGiven = 0x8000;
constexpr std::int32_t kMarkerTransparent = 0, kMarkerTransparentToo = 100;
constexpr std::int32_t kBkTransparent = 1, kBkOpaque = 2;
constexpr std::int32_t kMaxBlendCount = 32767;
// The points (or characters) that the copies of one blend may write in all: the count is one
// value of the element, so a blend whose copies would write more is drawn coarser, every so
// many copies, instead of in work that its element's size does not ask for.
constexpr std::size_t kBlendBudget = kPiecesOfOneElement;

template <typename T>
T field(const EffectState& s, std::size_t offset) {
  T v{};
  std::memcpy(&v, s.record.data() + offset, sizeof v);
  return v;
}

Colour colour_at(const Driver& d, std::size_t offset) {
  return colour_of_slot(d, std::span(d.state.effect.record).subspan(offset, kColourSlot));
}

Rgb rgb_of(Colour c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c >> 16)};
}

// The effect transformation: x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

Affine affine_of(const EffectState& s) {
  Affine m;
  m.a = field<double>(s, at::kA);
  m.b = field<double>(s, at::kB);
  m.e = field<double>(s, at::kE);
  m.c = field<double>(s, at::kC);
  m.d = field<double>(s, at::kD);
  m.f = field<double>(s, at::kF);
  return m;
}

// The point moved about `r` by the matrix, then by (e, f).
Point moved(const Affine& m, const Point& r, const Point& p) {
  const double x = p.x - r.x, y = p.y - r.y;
  return {r.x + m.a * x + m.b * y + m.e, r.y + m.c * x + m.d * y + m.f, p.flag};
}

// ---- Attributes ----------------------------------------------------------------------------

// What the effect changes while it draws, to be put back afterwards.
struct Saved {
  Bundles bundles;
  std::uint16_t fill_rule = 0;
  std::uint16_t transparency = 0;
  std::int32_t background_mode = 0;
  bool background_mode_known = false;
  std::uint32_t background_colour = 0;
  bool background_colour_known = false;
};

Saved save(Driver& d) {
  const AttributeLevel& level = current_level(d.context.levels);
  return {d.state.bundles,
          d.state.extras.fill.fill_rule,
          d.state.picture.transparency,
          level.background_mode,
          level.background_mode_known,
          level.background_colour,
          level.background_colour_known};
}

void restore(Driver& d, const Saved& s) {
  d.state.bundles = s.bundles;
  d.state.extras.fill.fill_rule = s.fill_rule;
  d.state.picture.transparency = s.transparency;
  MetafileOutput* out = d.context.output.get();
  if (s.background_mode_known) dd_level_bkmode(d.context.levels, out, s.background_mode);
  if (s.background_colour_known) dd_level_bkcolor(d.context.levels, out, s.background_colour);
}

// The effect's line, edge and fill bundles and its background: transparent for the markers 0
// and 100; any other marker is opaque in the first colour and is the hatch index of the fill.
void set_effect_attributes(Driver& d) {
  const EffectState& s = d.state.effect;
  Bundles& b = d.state.bundles;
  const Colour line_colour = colour_at(d, at::kLineColour);
  const double width = field<double>(s, at::kLineWidth);
  const std::int32_t type = field<std::int32_t>(s, at::kLineType);
  b.line = {type, std::isfinite(width) && width >= 0 ? width : 1, line_colour};
  b.edge = {type, b.line.width, line_colour, 1};
  b.fill = FillBundle{};
  b.fill.interior_style = field<std::uint16_t>(s, at::kInterior);
  b.fill.hatch = field<std::int32_t>(s, at::kHatch);
  b.fill.pattern = field<std::int32_t>(s, at::kPattern);
  b.fill.colour = colour_at(d, at::kSecondColour);
  d.state.extras.fill.fill_rule = field<std::uint16_t>(s, at::kFillRule);
  const auto marker = field<std::int32_t>(s, at::kBackground);
  MetafileOutput* out = d.context.output.get();
  if (marker == kMarkerTransparent || marker == kMarkerTransparentToo) {
    dd_level_bkmode(d.context.levels, out, kBkTransparent);
    return;
  }
  b.fill.hatch = marker;
  dd_level_bkcolor(d.context.levels, out, colour_at(d, at::kFirstColour));
  dd_level_bkmode(d.context.levels, out, kBkOpaque);
  // The hatches show the first colour between their lines, not the auxiliary colour.
  d.state.picture.transparency = 1;
}

// ---- Figures -------------------------------------------------------------------------------

bool closed(std::span<const Point> figure) {
  return !figure.empty() && (figure.back().flag & kPointClosesSubpolygon) != 0;
}

// The figure in the current bundles: closed figures filled and edged as one polygon set, open
// ones as a line (whose ends the line output may move, so it draws a copy).
void draw_figure(Driver& d, std::span<const Point> figure) {
  if (figure.empty()) return;
  std::vector<Point> copy(figure.begin(), figure.end());
  if (closed(figure)) {
    d.state.slots.load_fill(d);
    d.state.slots.load_edge(d);
    d.state.slots.polygon_set(d, copy);
  } else {
    d.state.slots.load_line(d);
    d.state.slots.polyline(d, copy);
  }
}

struct DeviceBounds {
  double x0, y0, x1, y1;
};
DeviceBounds bounds(std::span<const Point> points) {
  Point b[2];
  point_bounds(points, static_cast<std::int32_t>(points.size()), b);
  return {b[0].x, b[0].y, b[1].x, b[1].y};
}

void to_vdc(Driver& d, std::span<Point> points) {
  d.state.transform.slots.inverse(d.state.transform.current, points);
}
void to_device(Driver& d, std::span<Point> points) {
  d.state.transform.slots.forward(d.state.transform.current, points);
}

// The centre of the transformation in VDC: the given point, or the centre of the figure's
// bounds in whole device units.
Point reference_of(Driver& d, std::span<const Point> figure) {
  const EffectState& s = d.state.effect;
  if ((field<std::uint32_t>(s, at::kFlags) & kReferenceGiven) != 0)
    return {field<double>(s, at::kReferenceX), field<double>(s, at::kReferenceY), 0};
  const DeviceBounds b = bounds(figure);
  auto middle = [](double low, double high) {
    const std::int64_t sum = saturate<std::int64_t>(low) + saturate<std::int64_t>(high);
    const std::int64_t half = sum / 2;  // whole units, as the stored pictures were made
    return static_cast<double>(half);
  };
  Point centre{middle(b.x0, b.x1), middle(b.y0, b.y1), 0};
  to_vdc(d, std::span(&centre, 1));
  return centre;
}

// The figure in VDC, each point moved about `r`, back in device units.
std::vector<Point> moved_figure(Driver& d, std::span<const Point> vdc, const Affine& m,
                                const Point& r) {
  std::vector<Point> out(vdc.size());
  std::transform(vdc.begin(), vdc.end(), out.begin(),
                 [&](const Point& p) { return moved(m, r, p); });
  to_device(d, out);
  return out;
}

void set_copy_colour(Driver& d, Colour c) {
  Bundles& b = d.state.bundles;
  b.fill.colour = b.line.colour = b.edge.colour = c;
}

// The colours of a blend: `n` steps from `from` to `to` through HLS, the hue the shorter way
// round.
std::vector<Colour> step_colours(Driver& d, Colour from, Colour to, std::size_t n) {
  Hls a = dd_rgb_to_hls(rgb_of(from)), b = dd_rgb_to_hls(rgb_of(to));
  if (std::fabs(a.hue - b.hue) > 180) (a.hue < b.hue ? a.hue : b.hue) += 360;
  std::vector<Colour> out;
  const double steps = n > 1 ? static_cast<double>(n - 1) : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / steps;
    Hls h{a.hue + (b.hue - a.hue) * t, a.lightness + (b.lightness - a.lightness) * t,
          a.saturation + (b.saturation - a.saturation) * t};
    if (h.hue >= 360) h.hue -= 360;
    const Rgb rgb = dd_hls_to_rgb(h);
    dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
    out.push_back(colour_of_rgb(rgb));
  }
  return out;
}

void shadow(Driver& d, std::span<const Point> figure) {
  const Affine m = affine_of(d.state.effect);
  const Point r = reference_of(d, figure);
  std::vector<Point> vdc(figure.begin(), figure.end());
  to_vdc(d, vdc);
  draw_figure(d, moved_figure(d, vdc, m, r));
}

// The matrix that takes a copy one step back towards the figure: the inverse of the matrix and
// the opposite offset. The caller makes sure that the matrix is not singular.
Affine step_back(const Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  return {m.d / det, -m.b / det, -m.c / det, m.a / det, -m.e, -m.f};
}

// Every how many copies one is drawn, so that copies of `size` points each stay within the
// budget: 1 unless the blend is huge.
std::int32_t blend_stride(std::int32_t copies, std::size_t size) {
  const std::size_t total = static_cast<std::size_t>(copies) * std::max<std::size_t>(size, 1);
  return static_cast<std::int32_t>((total + kBlendBudget - 1) / kBlendBudget);
}

// Copy k lies k steps from the figure. A negative count draws the farthest first, so that the
// one nearest the figure ends on top: the steps are taken out to the farthest copy and walked
// back. Each copy is drawn as it is made, so memory does not grow with the count. With a
// stride above 1 only every stride-th copy is drawn, counted from the farthest, which is always
// drawn.
template <typename Step, typename Draw>
void walk_blend(std::int32_t count, std::int32_t copies, std::int32_t stride, const Affine& m,
                Point r, Step step, Draw draw) {
  if (count > 0) {
    for (std::int32_t k = 0; k < copies; ++k) {
      step(m, r);
      r = {r.x + m.e, r.y + m.f, 0};
      if ((copies - 1 - k) % stride == 0) draw(static_cast<std::size_t>(k));
    }
    return;
  }
  for (std::int32_t k = 0; k < copies; ++k) {
    step(m, r);
    r = {r.x + m.e, r.y + m.f, 0};
  }
  const Affine back = step_back(m);
  for (std::int32_t k = 0; k < copies; ++k) {
    if (k > 0) {
      step(back, r);
      r = {r.x + back.e, r.y + back.f, 0};
    }
    if (k % stride == 0) draw(static_cast<std::size_t>(k));
  }
}

bool blend_copies(const EffectState& s, std::int32_t& count, std::int32_t& copies) {
  count = field<std::int32_t>(s, at::kCount);
  copies = std::min(kMaxBlendCount, count < 0 ? -std::max(count, -kMaxBlendCount) : count) - 1;
  if (copies < 1) return false;
  // Copies built from the far end need the inverse of the matrix: none for a singular one.
  const Affine m = affine_of(s);
  return count > 0 || m.a * m.d - m.b * m.c != 0;
}

void blend(Driver& d, std::span<const Point> figure) {
  const EffectState& s = d.state.effect;
  std::int32_t count = 0, copies = 0;
  if (!blend_copies(s, count, copies)) return;
  const Affine m = affine_of(s);
  const std::vector<Colour> colours =
      step_colours(d, colour_at(d, at::kFirstColour), colour_at(d, at::kSecondColour),
                   static_cast<std::size_t>(copies));
  std::vector<Point> vdc(figure.begin(), figure.end());
  to_vdc(d, vdc);
  std::vector<Point> device;
  walk_blend(
      count, copies, blend_stride(copies, figure.size()), m, reference_of(d, figure),
      [&](const Affine& by, const Point& r) {
        std::transform(vdc.begin(), vdc.end(), vdc.begin(),
                       [&](const Point& p) { return moved(by, r, p); });
      },
      [&](std::size_t k) {
        device.assign(vdc.begin(), vdc.end());
        to_device(d, device);
        set_copy_colour(d, colours[k]);
        draw_figure(d, device);
      });
}

// The four sides of the bevel, lighter towards the first corner, in the fill's hue.
void bevel_sides(Driver& d, const DeviceBounds& r, double g) {
  const Rgb base = rgb_of(d.state.bundles.fill.colour);
  const Hls hls = dd_rgb_to_hls(base);
  constexpr std::int32_t kMarkerWhiteIsSolid = 100;
  if (base == Rgb{255, 255, 255} &&
      field<std::int32_t>(d.state.effect, at::kBackground) == kMarkerWhiteIsSolid)
    d.state.bundles.fill.interior_style = kSolid;
  const double l = hls.lightness;
  const struct {
    Point p[4];
    double lightness;
  } sides[] = {
      {{{r.x0, r.y0, 1}, {r.x0, r.y1, 1}, {r.x0 - g, r.y1 + g, 1}, {r.x0 - g, r.y0 - g, 1}},
       l + 0.75 * (1 - l)},
      {{{r.x0, r.y0, 1}, {r.x0 - g, r.y0 - g, 1}, {r.x1 + g, r.y0 - g, 1}, {r.x1, r.y0, 1}},
       l + 0.25 * (1 - l)},
      {{{r.x1, r.y0, 1}, {r.x1 + g, r.y0 - g, 1}, {r.x1 + g, r.y1 + g, 1}, {r.x1, r.y1, 1}}, l / 2},
      {{{r.x1, r.y1, 1}, {r.x1 + g, r.y1 + g, 1}, {r.x0 - g, r.y1 + g, 1}, {r.x0, r.y1, 1}}, l / 4},
  };
  const Colour fill = d.state.bundles.fill.colour, edge = d.state.bundles.edge.colour;
  for (const auto& side : sides) {
    const Rgb rgb = dd_hls_to_rgb({hls.hue, side.lightness, hls.saturation});
    dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
    d.state.bundles.fill.colour = d.state.bundles.edge.colour = colour_of_rgb(rgb);
    d.state.slots.load_fill(d);
    d.state.slots.load_edge(d);
    std::vector<Point> ring(std::begin(side.p), std::end(side.p));
    d.state.slots.polygon(d, ring);
  }
  d.state.bundles.fill.colour = fill;
  d.state.bundles.edge.colour = edge;
}

// The figure's bounds, widened for an open figure by the line-end shapes at its two ends (with
// the figure's own line): a shape reaches its length along the line from the end point and half
// its width to either side.
DeviceBounds framed_bounds(const Driver& d, std::span<const Point> figure) {
  DeviceBounds b = bounds(figure);
  if (closed(figure) || figure.size() < 2) return b;
  const DeviceLine line = device_line(d);
  const double scale = std::max(line.width, 1.0);
  auto widen = [&](const LineEndStyle& end, const Point& tip, const Point& toward) {
    const double dx = toward.x - tip.x, dy = toward.y - tip.y;
    const double length = std::hypot(dx, dy);
    if (line_end_shape(end.kind - 1) == nullptr || length == 0) return;
    const double ux = dx / length, uy = dy / length;
    const double width = scale * end.width_factor;
    const double along = width * end.length_factor;
    for (const double side : {-width / 2, width / 2}) {
      const double x = tip.x + along * ux - side * uy, y = tip.y + along * uy + side * ux;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
  };
  widen(line.start_end, figure.front(), figure[1]);
  widen(line.end_end, figure.back(), figure[figure.size() - 2]);
  return b;
}

// A frame round `b`, the figure's bounds as `framed_bounds` gives them.
void bevel(Driver& d, DeviceBounds b) {
  const EffectState& s = d.state.effect;
  const Affine m = affine_of(s);
  // The margins are VDC, carried through the picture mapping; a wide line moves each side out by
  // half its width.
  const double mx = std::fabs(m.e * d.state.mapping_scale_x);
  const double my = std::fabs(m.f * d.state.mapping_scale_y);
  const double w = d.state.bundles.line.width;
  const double half = w > 1 ? std::fabs(w * d.state.mapping_scale_y) / 2 : 0;
  b = {b.x0 - mx - half, b.y0 - my - half, b.x1 + mx + half, b.y1 + my + half};
  const Point first{b.x0, b.y0, 0}, second{b.x1, b.y1, 0};
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  d.state.slots.rectangle(d, first, second);
  if ((field<std::uint32_t>(s, at::kFlags) & kBevelSides) == 0) return;
  const auto width = static_cast<std::int16_t>(field<std::int32_t>(s, at::kCount));
  bevel_sides(d, b, width);
}

// ---- Texts ---------------------------------------------------------------------------------

Point turned(const Affine& m, const Point& v) {
  return {m.a * v.x + m.b * v.y, m.c * v.x + m.d * v.y, v.flag};
}

// The text moved about `r` (VDC): its position, its direction vectors and its height.
TextState moved_text(const TextState& text, const Affine& m, const Point& r, Colour colour) {
  TextState out = text;
  out.position = moved(m, r, text.position);
  const double scale = std::hypot(m.a, m.b);
  for (TextRun& run : out.runs) {
    run.attributes.up = turned(m, run.attributes.up);
    run.attributes.base = turned(m, run.attributes.base);
    run.attributes.height *= scale;
    run.attributes.colour = colour;
  }
  return out;
}

void text_effect(Driver& d) {
  const EffectState& s = d.state.effect;
  TextState& text = d.state.text_runs;
  const Affine m = affine_of(s);
  const std::int32_t kind = field<std::int32_t>(s, at::kKind);
  if (kind == kShadow) {
    TextState copy = moved_text(text, m, {}, colour_at(d, at::kSecondColour));
    dd_out_text(d, copy);
  } else if (kind == kBlend) {
    std::int32_t count = 0, copies = 0;
    if (blend_copies(s, count, copies)) {
      const std::vector<Colour> colours =
          step_colours(d, colour_at(d, at::kFirstColour), colour_at(d, at::kSecondColour),
                       static_cast<std::size_t>(copies));
      TextState step = text;
      std::size_t characters = 0;
      for (const TextRun& run : text.runs) characters += run.characters.size() + 1;
      walk_blend(
          count, copies, blend_stride(copies, characters), m,
          {field<double>(s, at::kReferenceX), field<double>(s, at::kReferenceY), 0},
          [&](const Affine& by, const Point& r) { step = moved_text(step, by, r, 0); },
          [&](std::size_t k) {
            TextState shown = step;
            for (TextRun& run : shown.runs) run.attributes.colour = colours[k];
            dd_out_text(d, shown);
          });
    }
  }
  dd_out_text(d, text);
  text.runs.clear();
}

}  // namespace

void dd_begin_effect_def(Driver& d, const Element& e) {
  // Only in a picture body, and only a whole record.
  if (d.state.state_word != kStatePictureBody || e.record.size() < kEffectRecordBytes) return;
  EffectState& s = d.state.effect;
  std::memcpy(s.record.data(), e.record.data(), kEffectRecordBytes);
  s.open = true;
  s.text_pending = false;
  d.state.text_runs.runs.clear();
  // The open effect makes the figure collect its points, whatever the output.
  dd_begin_figure(d, e);
  d.state.state_word |= kStateRecording;
}

void dd_end_effect_def(Driver& d, const Element& e) {
  EffectState& s = d.state.effect;
  if (!s.open) return;
  s.open = false;
  d.state.state_word &= ~std::uint32_t{kStateRecording};
  if (s.text_pending) {
    s.text_pending = false;
    const std::uint32_t word = d.state.state_word;
    d.state.state_word = kStatePictureBody;
    text_effect(d);
    d.state.state_word = word;
    dd_end_figure(d, e);
    return;
  }
  const std::vector<Point> figure = d.state.figure;
  d.state.figure.clear();
  d.state.figure_start = 0;
  d.context.figure_points = false;
  const std::uint32_t word = d.state.state_word;
  d.state.state_word = kStatePictureBody;
  // Taken before the effect's attributes replace the figure's line.
  const DeviceBounds figure_bounds = figure.empty() ? DeviceBounds{} : framed_bounds(d, figure);
  const Saved saved = save(d);
  set_effect_attributes(d);
  if (!figure.empty()) {
    switch (field<std::int32_t>(s, at::kKind)) {
      case kShadow:
        shadow(d, figure);
        break;
      case kBlend:
        blend(d, figure);
        break;
      case kBevel:
        bevel(d, figure_bounds);
        break;
      default:
        break;
    }
  }
  restore(d, saved);
  draw_figure(d, figure);
  d.state.state_word = word;
  dd_end_figure(d, e);
}

Hls dd_rgb_to_hls(const Rgb& rgb) {
  // Single precision, as the stored pictures were made.
  const float r = rgb.r / 255.0f, g = rgb.g / 255.0f, b = rgb.b / 255.0f;
  const float high = std::max({r, g, b}), low = std::min({r, g, b});
  Hls out;
  const float l = (high + low) / 2;
  out.lightness = l;
  if (high == low) {
    out.hue = kNoHue;
    out.saturation = 0;
    return out;
  }
  const float span = high - low;
  out.saturation = l <= 0.5f ? span / (high + low) : span / (2 - high - low);
  float h;
  if (r == high) {
    h = (g - b) / span;
  } else if (g == high) {
    h = 2 + (b - r) / span;
  } else {
    h = 4 + (r - g) / span;
  }
  h *= 60;
  if (h < 0) h += 360;
  out.hue = h;
  return out;
}

double dd_hls_value(double m1, double m2, double hue) {
  if (hue > 360) hue -= 360;
  if (hue < 0) hue += 360;
  if (hue < 60) return m1 + (m2 - m1) * hue / 60;
  if (hue < 180) return m2;
  if (hue < 240) return m1 + (m2 - m1) * (240 - hue) / 60;
  return m1;
}

Rgb dd_hls_to_rgb(const Hls& hls) {
  const double l = hls.lightness, s = hls.saturation;
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(saturate<std::int32_t>(v * 255), 0, 255));
  };
  if (s == 0) return {byte(l), byte(l), byte(l)};
  return {byte(dd_hls_value(m1, m2, hls.hue + 120)), byte(dd_hls_value(m1, m2, hls.hue)),
          byte(dd_hls_value(m1, m2, hls.hue - 120))};
}

}  // namespace metaink::driver
