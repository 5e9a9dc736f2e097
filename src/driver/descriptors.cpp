// The picture-descriptor and control handlers: the windows, the clip, colour tables and modes,
// the raster operation, the error stack, and the one escape the driver answers.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr double kWmfWindowLow = -5000, kWmfWindowHigh = 5000;
constexpr double kEmfWindowLow = 0, kEmfWindowHigh = 10000;
constexpr std::int32_t kEmfKind = 7;
constexpr double kMarginPerSide = 0.001;
constexpr double kMetricSideLimit = 32767;
constexpr double kMetricScaleLimit = 0.26458333333333334;  // millimetres per unit at 96 dpi
constexpr std::uint16_t kLastViewportMode = 2;
constexpr std::int32_t kTransparentMode = 1, kOpaqueMode = 2;

// ROP2 codes by draw mode; other modes give 13 (copy pen).
constexpr std::int32_t kRop2ByMode[] = {1, 9, 5, 13, 3, 11, 7, 15, 2, 10, 6, 14, 4, 12, 8, 16};
constexpr std::int32_t kRop2Default = 13;

constexpr std::int32_t kSupportInquiry = 0;
constexpr std::int32_t kBackgroundStyle = -45;
constexpr std::uint32_t kBackgroundOff = 4, kBackgroundOn = 1;
constexpr std::uint32_t kGdpCode = 0x40A, kInterpolatedInterior = 0x52B;
constexpr std::size_t kEscapeIdAt = 32, kEscapeDataAt = 40;
constexpr std::uint32_t kSupported = 2;

Corners normalised(const Corners& c) {
  return {{std::min(c.first.x, c.second.x), std::min(c.first.y, c.second.y), 0},
          {std::max(c.first.x, c.second.x), std::max(c.first.y, c.second.y), 0}};
}

std::uint32_t gdp_support(std::int32_t id) {
  if (id >= -3 && id <= -1) return 1;
  if (id >= -6 && id <= -4) return 2;
  return 0;
}

std::uint32_t escape_support(std::int32_t id) {
  constexpr std::int32_t kNative[] = {-1,  -2,  -3,  -6,  -10, -11, -17, -18, -19, -26,
                                      -36, -39, -40, -41, -42, -43, -44, -46, -47, -54};
  constexpr std::uint32_t kPrivate[] = {2, 2, 2, 2, 0, 0, 2, 0, 0, 0};  // ids -32762..-32753
  constexpr std::int32_t kPrivateFirst = -32762;
  if (id == kBackgroundStyle) return 3;
  if (std::find(std::begin(kNative), std::end(kNative), id) != std::end(kNative)) return kSupported;
  if (id >= kPrivateFirst && id < kPrivateFirst + static_cast<std::int32_t>(std::size(kPrivate)))
    return kPrivate[id - kPrivateFirst];
  return 0;
}

}  // namespace

void fit_device_window(Driver& d) {
  PictureState& pic = d.state.picture;
  if (auto* bounds = static_cast<const std::int32_t*>(d.state.settings.host_output_record)) {
    // The host's own output record: its bounds follow the handle field.
    const std::int32_t* b = bounds + 2;
    pic.device_window = {{double(b[0]), double(b[1]), 0}, {double(b[2]), double(b[3]), 0}};
    return;
  }
  double x0 = pic.default_window.first.x, y0 = pic.default_window.first.y;
  double x1 = pic.default_window.second.x, y1 = pic.default_window.second.y;
  double vw = std::fabs(pic.vdc_extent.second.x - pic.vdc_extent.first.x);
  double vh = std::fabs(pic.vdc_extent.second.y - pic.vdc_extent.first.y);
  if (d.context.viewport_mode == kViewportMetric && vw <= kMetricSideLimit &&
      vh <= kMetricSideLimit && d.context.millimetres_per_unit <= kMetricScaleLimit) {
    x0 = y0 = 0;
    x1 = vw;
    y1 = vh;
  }
  // A zero side counts as the other one; both zero give a square.
  if (vw == 0) vw = vh != 0 ? vh : 1;
  if (vh == 0) vh = vw;
  const double w = std::fabs(x1 - x0) + 1, h = std::fabs(y1 - y0) + 1;
  const double margin = round_nearest(std::max(w, h) * kMarginPerSide);
  d.state.picture.margin = static_cast<std::int32_t>(margin);
  const double r = vw / vh;
  if (w / h > r) {
    const double in = (w - h * r) / 2;
    x0 += in;
    x1 -= in;
  } else if (r > w / h) {
    const double in = (h - w / r) / 2;
    y0 += in;
    y1 -= in;
  }
  x1 -= 1;
  y1 -= 1;
  // The margin never leaves a side below one unit.
  const double mx = std::min(margin, std::max(0.0, (x1 - x0 - 1) / 2));
  const double my = std::min(margin, std::max(0.0, (y1 - y0 - 1) / 2));
  pic.device_window = {{x0 + mx, y1 - my, 0},
                       {std::max(x1 - mx, x0 + mx + 1), std::min(y0 + my, y1 - my - 1), 0}};
}

void update_clip(Driver& d) {
  PictureState& pic = d.state.picture;
  if (pic.clip_indicator == kClipDeviceWindow) {
    pic.device_clip = normalised(pic.device_window);
    pic.device_clip_active = true;
  } else if (pic.clip_indicator == kClipRectangle) {
    Point corners[2] = {pic.clip_rectangle.first, pic.clip_rectangle.second};
    d.state.transform.slots.forward(d.state.transform.current, std::span<Point>(corners));
    pic.device_clip = normalised({corners[0], corners[1]});
    pic.device_clip_active = true;
  } else {
    pic.device_clip_active = false;
  }
}

void dd_font_selection_mode(Driver& d, const Element& e) {
  d.state.picture.font_selection = e.reader().word();
}

void dd_colour_selection_mode(Driver& d, const Element& e) {
  d.state.picture.colour_selection = e.reader().word();
}

void dd_vdc_extent(Driver& d, const Element& e) {
  PictureState& pic = d.state.picture;
  auto r = e.reader();
  const element::Point a = r.point(), b = r.point();
  pic.vdc_extent = {{a.x, a.y, 0}, {b.x, b.y, 0}};
  pic.clip_rectangle = normalised(pic.vdc_extent);
  const bool emf = d.state.output_kind == kEmfKind;
  const double low = emf ? kEmfWindowLow : kWmfWindowLow;
  const double high = emf ? kEmfWindowHigh : kWmfWindowHigh;
  pic.default_window = {{low, low, 0}, {high, high, 0}};
  pic.default_width = pic.default_height = high - low;
}

void dd_background_colour(Driver& d, const Element& e) {
  PictureState& pic = d.state.picture;
  const element::Rgb c = e.reader().direct_colour();
  pic.background = {c.r, c.g, c.b};
  pic.current_table[0] = pic.defined_table[0] = pic.background;
  pic.protected_count = 1;
  pic.background_set = true;
  recolour_indexed(d);
}

void dd_device_viewport(Driver& d, const Element&) { fit_device_window(d); }

void dd_device_viewport_mode(Driver& d, const Element& e) {
  auto r = e.reader();
  const std::uint16_t mode = r.word();
  if (mode > kLastViewportMode) return;
  d.context.viewport_mode = mode;
  if (mode == kViewportMetric) d.context.millimetres_per_unit = r.real();
}

void dd_auxiliary_colour(Driver& d, const Element& e) {
  auto& aux = d.state.picture.auxiliary_colour;
  const auto bytes = e.record.subspan(std::min(e.record.size(), kParameters));
  std::copy_n(bytes.begin(), std::min(bytes.size(), aux.size()), aux.begin());
}

void dd_transparency(Driver& d, const Element& e) {
  const std::uint16_t value = e.reader().word();
  dd_level_bkmode(d.context.levels, d.context.output.get(),
                  value == 1 ? kTransparentMode : kOpaqueMode);
  d.state.picture.transparency = value;
}

void dd_clip_rectangle(Driver& d, const Element& e) {
  auto r = e.reader();
  const element::Point a = r.point(), b = r.point();
  d.state.picture.clip_rectangle = normalised({{a.x, a.y, 0}, {b.x, b.y, 0}});
  update_clip(d);
}

void dd_clip_indicator(Driver& d, const Element& e) {
  const std::uint16_t value = e.reader().word();
  if (value > kClipDeviceWindow || value == d.state.picture.clip_indicator) return;
  d.state.picture.clip_indicator = value;
  update_clip(d);
}

void dd_colour_table(Driver& d, const Element& e) {
  PictureState& pic = d.state.picture;
  const auto start = field_at<std::int32_t>(e, kParameters);
  const std::size_t length =
      e.record.size() > kParameters + 4 ? e.record.size() - kParameters - 4 : 0;
  const std::size_t count = length / 3;
  std::vector<Rgb> colours(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = e.record.data() + kParameters + 4 + 3 * i;
    colours[i] = {at[0], at[1], at[2]};
  }
  dd_add_colors(d.context.colours, colours, d.state.errors);
  if (start < 0 || static_cast<std::size_t>(start) + count > kColourTableSize) return;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t index = static_cast<std::size_t>(start) + i;
    pic.defined_table[index] = colours[i];
    if (index >= pic.protected_count) pic.current_table[index] = colours[i];
  }
  pic.defined_count =
      std::max<std::uint32_t>(pic.defined_count, static_cast<std::uint32_t>(start + count));
  d.context.colour_table_changed = true;
  recolour_indexed(d);
}

void dd_apply_draw_mode(Driver& d, std::int32_t mode) {
  const auto index = static_cast<std::size_t>(mode);
  mf_set_rop2(d.context.output.get(),
              mode >= 0 && index < std::size(kRop2ByMode) ? kRop2ByMode[index] : kRop2Default);
  current_level(d.context.levels).draw_mode = mode;
}

void dd_draw_mode(Driver& d, const Element& e) {
  const std::uint16_t mode = e.reader().word();
  if (current_level(d.context.levels).draw_mode != mode) dd_apply_draw_mode(d, mode);
}

void dd_escape(Driver& d, const Element& e) {
  const auto id = field_at<std::int32_t>(e, kEscapeIdAt);
  if (id == kBackgroundStyle) {
    const auto value = field_at<std::uint32_t>(e, kEscapeDataAt);
    if (value == kBackgroundOff) d.state.picture.background_set = false;
    if (value == kBackgroundOn) d.state.picture.background_set = true;
    return;
  }
  if (id != kSupportInquiry) return;
  const auto code = field_at<std::uint32_t>(e, kEscapeDataAt);
  const auto identifier = field_at<std::int32_t>(e, kEscapeDataAt + 4);
  std::uint32_t answer = 0;
  if (code == kGdpCode) {
    answer = gdp_support(identifier);
  } else if (code == element::kEscape) {
    answer = escape_support(identifier);
  } else if (code != kInterpolatedInterior) {
    answer = dispatch_handles(code) ? kSupported : 0;
  }
  auto& reply = d.state.reply.bytes;
  if (reply.size() < sizeof answer) return;
  std::memcpy(reply.data(), &answer, sizeof answer);
  send_reply(d, e, sizeof answer);
}

void dd_inquire_error_stack(Driver& d, const Element& e) {
  constexpr std::size_t kReplyBytes = 16;
  inquire_error_stack(d.state.errors, d.state.reply.bytes);
  send_reply(d, e, kReplyBytes);
}

void dd_pop_error_stack(Driver& d, const Element& e) {
  constexpr std::size_t kEntryBytes = 8;
  const auto wanted = field_at<std::int32_t>(e, kParameters);
  pop_error_stack(d.state.errors, wanted, d.state.reply.bytes);
  std::uint32_t n = 0;
  if (d.state.reply.bytes.size() >= sizeof n) std::memcpy(&n, d.state.reply.data(), sizeof n);
  send_reply(d, e, sizeof n + kEntryBytes * n);
}

void dd_empty_error_stack(Driver& d, const Element&) { empty_error_stack(d.state.errors); }

}  // namespace metaink::driver
