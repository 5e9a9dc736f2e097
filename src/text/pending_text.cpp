// The pending-text buffer and the measure of a whole text.
#include "text/pending_text.h"

#include <algorithm>
#include <cmath>

#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "text/layout.h"
#include "text/measure.h"

namespace metaink::emulation {
namespace {

constexpr std::size_t kRecordAlignment = 8;
constexpr std::uint16_t kCentre = 2, kRight = 3;
constexpr std::uint16_t kTop = 1, kCap = 2, kHalf = 3, kBottom = 5;
constexpr double kMediumWidth = 5;  // the name parser's width class of a normal face
constexpr double kFullTurn = 6.28;

// Bytes a piece takes: its header and its string with a terminating zero, 8-aligned.
std::size_t record_bytes(std::size_t length) {
  return (length + kPendingTextHeader + kRecordAlignment) / kRecordAlignment * kRecordAlignment;
}

}  // namespace

void txt_buffer_reset(PendingText& pending) {
  pending.records.clear();
  pending.used = 0;
  pending.start_transformed = false;
}

std::int16_t txt_buffer_append(EmulationState& emu, PendingText& pending,
                               const double restriction[2], const double position[2],
                               std::uint16_t final_flag, std::string_view text) {
  const std::size_t size = record_bytes(text.size());
  if (pending.used + size >= kPendingTextCapacity) return 1;
  if (pending.records.empty()) {
    pending.start[0] = position[0];
    pending.start[1] = position[1];
    pending.restriction[0] = restriction[0];
    pending.restriction[1] = restriction[1];
  }
  const TextArea& t = emu.attributes.text;
  PendingTextRecord r;
  r.font = bundle_entry(t.entries, t.font_selector).font;
  r.charset_index = bundle_entry(t.entries, t.charset_selector).charset_index;
  r.charset_mask = bundle_entry(t.entries, t.charset_selector).charset_mask;
  r.precision = bundle_entry(t.entries, t.precision_selector).precision;
  r.expansion = bundle_entry(t.entries, t.expansion_selector).expansion;
  r.spacing = bundle_entry(t.entries, t.spacing_selector).spacing;
  r.colour = bundle_entry(t.entries, t.colour_selector).colour;
  r.extended = t.extended;
  r.height = t.current.height;
  r.text.assign(text);
  pending.records.push_back(std::move(r));
  pending.used += size;
  return static_cast<std::int16_t>(final_flag);
}

std::uint16_t txt_extent_box(EmulationState& emu, PendingText& pending, TextBox& box) {
  return txt_extent_box(emu, pending, emu.attributes.text.current, box);
}

std::uint16_t txt_extent_box(EmulationState& emu, PendingText& pending, const TextCurrent& look,
                             TextBox& box) {
  // Measured where the text is drawn: after the transformation. Nothing of the layer's state
  // changes here, so every way out leaves the position, the restriction and the stack alone.
  double position[3] = {pending.start[0], pending.start[1], 0};
  if (!pending.start_transformed) xf_transform_points(emu, position, 1, XfPointKind::kPoint);
  double axes[2] = {1, 0};
  xf_transform_points(emu, axes, 1, XfPointKind::kVector2);
  // Sizes scale by the magnitude: a mirrored or decreasing axis gives no negative widths.
  const double x_scale = std::hypot(axes[0], axes[1]) > 0 ? std::hypot(axes[0], axes[1]) : 1;
  const double dx = pending.restriction[0] * x_scale, dy = pending.restriction[1] * x_scale;
  const double x = position[0], y = position[1];

  // The heights are kept through the transformation already.
  const auto height_of = [&](const PendingTextRecord& r) {
    const double h = std::fabs(r.height);
    if (dx != 0 && dy != 0) return dy <= 0 ? std::fabs(dy) : std::min(h, dy);
    return h;
  };
  double largest = 0;
  for (const PendingTextRecord& r : pending.records) largest = std::max(largest, height_of(r));
  // Measured over a square of the same scale where the picture's extent gives none; with no
  // scale at all the text has no size.
  const double scale = txt_text_scale(emu, largest);
  double kept[4];
  std::copy_n(emu.descriptors.vdc_extent, 4, kept);
  if (scale > 0 && scale != txt_measuring_scale(emu)) {
    const double square[4] = {0, 0, kMeasuringUnits / scale, kMeasuringUnits / scale};
    std::copy_n(square, 4, emu.descriptors.vdc_extent);
  }

  double width = 0, tallest = 0, half_ascent = 0, descent = 0, internal = 0;
  for (PendingTextRecord& r : pending.records) {
    if (r.expansion == 0) r.expansion = 1;
    r.metrics = {};
    if (!(scale > 0)) continue;
    const double h = height_of(r);
    const text::FontAttributes font = text::font_parse_name(txt_font_name_for_parsing(r.font));
    // The width factor: the face's width class against the medium one, times the expansion.
    const double width_class = font.width / kMediumWidth > 0 ? font.width / kMediumWidth : 1.0;
    const TextLook text_look{h, width_class * r.expansion, r.spacing, 0, r.charset_mask};
    const TextSize s = txt_measure_run(emu, font, text_look, r.text);
    const FaceMetrics f = txt_face_metrics(emu, font, text_look);
    r.metrics = {s.ascent,
                 std::round(s.height * kCapOfEm * scale) / scale,
                 std::floor(s.ascent * scale / 2) / scale,
                 0,
                 f.external_leading,
                 0,
                 -s.descent,
                 -s.descent,
                 f.widest,
                 s.height,
                 f.average};
    width += s.width;
    // A piece counts as high as it reaches above its baseline.
    const double reach = s.height - s.descent;
    if (reach > tallest) {
      tallest = reach;
      half_ascent = r.metrics[2];
      descent = s.descent;
      internal = f.internal_leading;
    }
  }
  std::copy_n(kept, 4, emu.descriptors.vdc_extent);
  // A restricted text is squeezed (or, for a negative width, stretched) into its box.
  if (dx != 0 && (dx < 0 || width > std::fabs(dx))) {
    const double f = width > 0 ? std::fabs(dx) / width : 1;
    for (PendingTextRecord& r : pending.records) {
      r.metrics[8] *= f;
      r.metrics[10] *= f;
    }
    width = std::fabs(dx);
  }
  const TextAlignment& a = look.alignment;
  double left = x, right = x + width, end = x + width;
  if (a.horizontal == kCentre) {
    left = x - width / 2;
    right = x + width / 2;
    end = x + width / 2;
  } else if (a.horizontal == kRight) {
    left = x - width;
    right = x;
    end = x - width;
  }
  double bottom = y, top = y + tallest;
  switch (a.vertical) {
    case kTop:
      top = y, bottom = y - tallest;
      break;
    case kCap:
      top = y + 2 * internal, bottom = top - tallest;
      break;
    case kHalf:
      bottom = y - half_ascent, top = bottom + tallest;
      break;
    case kBottom:
      bottom = y + descent, top = bottom + tallest;
      break;
    default:
      break;
  }
  double points[5][3] = {
      {end, y, 0}, {left, bottom, 0}, {right, bottom, 0}, {right, top, 0}, {left, top, 0}};
  double current[3] = {right, y, 0};
  // Turned with the text's base vector about its position; a full turn counts as 6.28, as the
  // layer's other angles do.
  const Vector2 base = look.orientation.base;
  double angle = base.x != 0 || base.y != 0 ? std::atan2(base.y, base.x) : 0;
  if (angle < 0) angle += kFullTurn;
  const auto turn = [&](double* p) {
    const double px = p[0] - x, py = p[1] - y;
    p[0] = x + px * std::cos(angle) - py * std::sin(angle);
    p[1] = y + px * std::sin(angle) + py * std::cos(angle);
  };
  for (auto& p : points) turn(p);
  turn(current);
  box.current[0] = current[0];
  box.current[1] = current[1];
  xf_inverse_transform_xy(emu.transforms, points, 5);
  for (std::size_t i = 0; i < 5; ++i) {
    box.points[i][0] = points[i][0];
    box.points[i][1] = points[i][1];
  }
  return 0;
}

TextBox txt_inquire_extent(EmulationState& emu, const TextExtentRequest& request) {
  PendingText pending;
  const double none[2] = {0, 0};
  txt_buffer_append(emu, pending, none, request.position, 1, request.text);
  TextBox box;
  if (pending.records.empty()) {
    // Longer than a pending text may be: the box stands at the position.
    for (auto& p : box.points) std::copy_n(request.position, 2, p);
    std::copy_n(request.position, 2, box.current);
    return box;
  }
  PendingTextRecord& r = pending.records.front();
  r.font = request.font;
  // A client that selects fonts by index names the font by its place in the font list.
  const std::vector<std::string>& names = emu.text.fonts.names;
  if (r.font.name[0] == 0 && r.font.length >= 1 && r.font.length <= names.size()) {
    const std::string& name = names[r.font.length - 1];
    r.font = {};
    r.font.length = static_cast<std::uint32_t>(std::min(name.size(), sizeof r.font.name));
    std::copy_n(name.data(), r.font.length, r.font.name);
  }
  r.expansion = request.expansion;
  r.spacing = request.spacing;
  // Heights and vectors as the text attributes would keep them: through the transformation.
  double axes[4] = {1, 0, 0, 1};
  xf_transform_points(emu, axes, 2, XfPointKind::kVector2);
  const double x_length = std::hypot(axes[0], axes[1]);
  const double det = axes[0] * axes[3] - axes[1] * axes[2];
  r.height = x_length > 0 ? std::fabs(request.height) * std::fabs(det) / x_length : 0;
  TextCurrent look = emu.attributes.text.current;
  const CharOrientation& o = request.orientation;
  if ((o.up.x != 0 || o.up.y != 0) && (o.base.x != 0 || o.base.y != 0)) {
    double vectors[4] = {o.up.x, o.up.y, o.base.x, o.base.y};
    xf_transform_points(emu, vectors, 2, XfPointKind::kVector2);
    look.orientation = {{vectors[0], vectors[1]}, {vectors[2], vectors[3]}};
  }
  look.path = request.path;
  look.alignment = request.alignment;
  double kept[4];
  std::copy_n(emu.descriptors.vdc_extent, 4, kept);
  std::copy_n(request.vdc_extent, 4, emu.descriptors.vdc_extent);
  txt_extent_box(emu, pending, look, box);
  std::copy_n(kept, 4, emu.descriptors.vdc_extent);
  return box;
}

void txt_track_text(EmulationState& emu, const double restriction[2], const double* position,
                    std::uint16_t final_flag, std::string_view text) {
  PendingText& pending = emu.text.block.pending;
  const double none[2] = {0, 0};
  if (position != nullptr) txt_buffer_reset(pending);
  const bool fresh = pending.records.empty();
  const std::int16_t ended =
      txt_buffer_append(emu, pending, restriction, position ? position : none, final_flag, text);
  if (fresh && position != nullptr && !pending.records.empty()) pending.start_transformed = true;
  if (ended != 1) return;
  ExtensionState& ext = emu.attributes.extension;
  // An empty chain (the first piece did not fit) has no end to measure.
  if ((ext.current_mode & kCurrentKeepLast) != 0 && !pending.records.empty()) {
    TextBox box;
    txt_extent_box(emu, pending, box);
    ext.current = {box.current[0], box.current[1]};
  }
  txt_buffer_reset(pending);
}

}  // namespace metaink::emulation
