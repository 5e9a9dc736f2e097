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
  // Measured where the text is drawn: after the transformation.
  double position[3] = {pending.start[0], pending.start[1], 0};
  if (!pending.start_transformed) xf_transform_points(emu, position, 1, XfPointKind::kPoint);
  double axes[2] = {1, 0};
  xf_transform_points(emu, axes, 1, XfPointKind::kVector2);
  const double x_scale = std::hypot(axes[0], axes[1]) > 0 ? std::hypot(axes[0], axes[1]) : 1;
  const double dx = pending.restriction[0] * x_scale, dy = pending.restriction[1] * x_scale;
  const double x = position[0], y = position[1];

  double width = 0, tallest = 0, ascent = 0, descent = 0, internal = 0;
  for (PendingTextRecord& r : pending.records) {
    double h = std::fabs(r.height);
    if (dx != 0 && dy != 0) h = dy <= 0 ? std::fabs(dy) : std::min(h, dy);
    if (r.expansion == 0) r.expansion = 1;
    const TextLook look{h, r.expansion, r.spacing, 0, r.charset_mask};
    const text::FontAttributes font = text::font_parse_name(txt_font_name_for_parsing(r.font));
    const TextSize s = txt_measure_run(emu, font, look, r.text);
    const TextSize em = txt_measure_run(emu, font, look, "M");
    r.metrics = {
        s.ascent, h,       std::floor(s.ascent / 2), 0, 0, 0, -s.descent, -s.descent, em.width,
        s.height, em.width};
    width += s.width;
    if (s.height > tallest) {
      tallest = s.height;
      ascent = s.ascent;
      descent = s.descent;
      internal = s.height - h / kCapOfEm;
    }
  }
  // A restricted text is squeezed (or, for a negative width, stretched) into its box.
  if (dx != 0 && (dx < 0 || width > std::fabs(dx))) {
    const double f = width > 0 ? std::fabs(dx) / width : 1;
    for (PendingTextRecord& r : pending.records) {
      r.metrics[8] *= f;
      r.metrics[10] *= f;
    }
    width = std::fabs(dx);
  }
  const TextAlignment& a = emu.attributes.text.current.alignment;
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
      bottom = y - std::floor(ascent / 2), top = bottom + tallest;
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
  // Turned with the text's base vector about its position.
  const Vector2 base = emu.attributes.text.current.orientation.base;
  const double angle = base.x != 0 || base.y != 0 ? std::atan2(base.y, base.x) : 0;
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
