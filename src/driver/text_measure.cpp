// Measuring a text: each run's face is chosen and measured by the platform's font service at the
// device height the metafile will ask for, and the runs are laid out by path and alignment into
// the five points of the text's extent. The font-metrics and text-extent inquiries answer from
// the same measurement.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/attribute_defaults.h"
#include "driver/handlers.h"
#include "driver/state.h"
#include "driver/text_fonts.h"
#include "platform/fonts.h"

namespace metaink::driver {
namespace {

// The character height is the em less the internal leading: fonts are asked for by em, which
// the cap advance is this fraction of.
constexpr double kCapOfEm = 0.727;

double scale_x(const Driver& d) {
  return d.state.mapping_scale_x > 0 ? d.state.mapping_scale_x : 1;
}
double scale_y(const Driver& d) {
  return d.state.mapping_scale_y > 0 ? d.state.mapping_scale_y : 1;
}

// The run's character height in VDC after the box of a restricted text: a negative box height
// replaces it, a positive one caps it.
double limited_height(const TextState& text, double height) {
  height = std::fabs(height);
  if (text.box_width != 0 && text.box_height != 0) {
    if (text.box_height < 0) return std::fabs(text.box_height);
    return std::min(height, text.box_height);
  }
  return height;
}

struct RunLayout {
  double width = 0;                  // VDC, along the path
  std::vector<double> char_heights;  // VDC, per character of a vertical path
};

}  // namespace

double run_height(const Driver& d, const TextState& text, const TextRun& run) {
  const TextAttributes& a = run.attributes;
  double height = a.height;
  if (!a.height_given) {
    const Corners& e = d.state.picture.vdc_extent;
    height = std::max(std::fabs(e.second.x - e.first.x), std::fabs(e.second.y - e.first.y)) *
             kAttributeDefaults.character_height_fraction;
  }
  return limited_height(text, height);
}

std::int32_t device_font_height(double device_height) {
  // A font height of 0 means "the default size" to a player: at least 1.
  return -std::max<std::int32_t>(1, round_nearest(device_height / kCapOfEm));
}

double width_factor(const RunFont& font, const TextAttributes& a) {
  const double width_class =
      font.attributes.width != 0 ? font.attributes.width / double{kFontWidthMedium} : 1.0;
  return width_class * a.expansion;
}

std::u16string run_units(const TextRun& run) {
  std::u16string units;
  if ((run.attributes.character_set_code & kCharCodeWide) != 0) {
    for (std::size_t i = 0; i + 1 < run.characters.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(run.characters[i]) |
                                            static_cast<std::uint8_t>(run.characters[i + 1]) << 8));
  } else {
    for (char c : run.characters) units.push_back(static_cast<std::uint8_t>(c));
  }
  return units;
}

std::uint16_t dd_text_extent(Driver& d, TextState& text, TextExtent& extent) {
  const double sx = scale_x(d), sy = scale_y(d);
  double total_width = 0, tallest = 0, ascent = 0, descent = 0, cap = 0, half = 0;
  double vertical_height = 0, widest_char = 0;
  const std::uint16_t path =
      text.runs.empty() ? std::uint16_t{kPathRight} : text.runs.front().attributes.path;
  const bool vertical = path == kPathUp || path == kPathDown;
  for (TextRun& run : text.runs) {
    const TextAttributes& a = run.attributes;
    const RunFont font = run_font(d, a, /*for_output=*/false);
    const double h = run_height(d, text, run) * sy;  // device
    platform::FontRequest request{font.face, device_font_height(h), font.weight, font.italic,
                                  font.pitch_and_family};
    const platform::FontMetrics m = platform::font_metrics(request);
    const double factor = width_factor(font, a);
    RunMetrics& rm = run.metrics;
    rm.ascent = m.ascent / sy;
    rm.cap = std::round(h * kCapOfEm) / sy;
    rm.half_ascent = std::floor(m.ascent / 2.0) / sy;  // the integer half
    rm.external_leading = m.external_leading / sy;
    rm.descent = m.descent / sy;
    rm.widest = m.max_width * factor / sx;
    rm.average = m.average_width * factor / sx;
    rm.height = m.height / sy;
    const double extra = std::round(h * a.spacing * factor);
    const std::u16string units = run_units(run);
    const std::vector<std::int32_t> advances = platform::font_advances(request, units);
    double run_width = 0;
    for (std::int32_t advance : advances) {
      const double one = std::round((advance + extra) * factor);
      run_width += one;
      widest_char = std::max(widest_char, one / sx);
    }
    if (vertical) vertical_height += rm.cap * static_cast<double>(units.size());
    rm.width = run_width / sx;
    total_width += rm.width;
    if (rm.height > tallest) {
      tallest = rm.height;
      ascent = rm.ascent;
      descent = rm.descent;
      cap = rm.cap;
      half = rm.half_ascent;
    }
  }
  double width = vertical ? widest_char : total_width;
  // A restricted text wider than its box is pressed into it through the font width.
  const double box = std::fabs(text.box_width);
  if (text.box_width != 0 && width > 0 && (width > box || text.box_width < 0)) {
    const double squeeze = box / width;
    for (TextRun& run : text.runs) {
      run.metrics.widest *= squeeze;
      run.metrics.average *= squeeze;
      run.metrics.width *= squeeze;
      run.metrics.squeeze = squeeze;
    }
    width = box;
  }
  const TextAttributes& first =
      text.runs.empty() ? d.state.text_attributes : text.runs.front().attributes;
  const Point at = text.position;
  // Horizontal placement along the path; a vertical path is centred on the position.
  double left = at.x;
  if (vertical || first.horizontal == kHorizontalCentre) {
    left = at.x - width / 2;
  } else if (first.horizontal == kHorizontalRight ||
             (path == kPathLeft && first.horizontal != kHorizontalLeft)) {
    left = at.x - width;
  }
  // Where the baseline lies below or above the position.
  double baseline = at.y;
  if (vertical) {
    baseline = path == kPathDown ? at.y - cap : at.y;
  } else {
    switch (first.vertical) {
      case kVerticalTop:
        baseline = at.y - ascent;
        break;
      case kVerticalCap:
        baseline = at.y - cap;
        break;
      case kVerticalHalf:
        baseline = at.y - half;
        break;
      // A continuous alignment's extent stands on the position, one text height high.
      case kVerticalBottom:
      case kVerticalContinuous:
        baseline = at.y + descent;
        break;
      default:
        break;
    }
  }
  double lower = baseline - descent, upper = baseline + ascent;
  if (vertical) {
    const double span = std::max(vertical_height, tallest);
    if (path == kPathUp) {
      upper = baseline + span - cap + ascent;
    } else {
      lower = baseline + cap - span - descent;
    }
  }
  Point next = path == kPathLeft ? Point{left, baseline, 0} : Point{left + width, baseline, 0};
  if (vertical) next = {at.x, path == kPathUp ? upper : lower, 0};
  extent = {next, Point{left, lower, 0}, Point{left + width, lower, 0},
            Point{left + width, upper, 0}, Point{left, upper, 0}};
  double angle = std::atan2(first.base.y * sy, first.base.x * sx);
  if (angle < 0) angle += 2 * std::numbers::pi;
  text.layout = {left, baseline, lower, upper, width, angle};
  // Rotating in device proportions keeps the text's shape where the two scales differ.
  for (Point& p : extent) {
    const double dx = (p.x - at.x) * sx, dy = (p.y - at.y) * sy;
    p.x = at.x + (dx * std::cos(angle) - dy * std::sin(angle)) / sx;
    p.y = at.y + (dy * std::cos(angle) + dx * std::sin(angle)) / sy;
  }
  return 0;
}

namespace {

constexpr std::size_t kMetricValues = 11;

TextRun snapshot(const Driver& d, std::string characters) {
  TextRun run{d.state.text_attributes, std::move(characters), {}};
  return run;
}

template <std::size_t N>
void reply_doubles(Driver& d, const Element& e, const std::array<double, N>& values) {
  auto& reply = d.state.reply.bytes;
  const std::size_t bytes = std::min(reply.size(), sizeof values);
  if (bytes > 0) std::memcpy(reply.data(), values.data(), bytes);
  send_reply(d, e, bytes);
}

}  // namespace

void dd_inq_font_metrics(Driver& d, const Element& e) {
  TextState probe;
  probe.runs.push_back(snapshot(d, " "));
  TextExtent extent;
  if (const std::uint16_t error = dd_text_extent(d, probe, extent); error != 0) {
    push_error(d.state.errors, error);
    return;
  }
  const RunMetrics& m = probe.runs.front().metrics;
  reply_doubles(
      d, e,
      std::array<double, kMetricValues>{m.ascent, m.cap, m.half_ascent, 0, m.external_leading, 0,
                                        -m.descent, -m.descent, m.widest, m.height, m.average});
}

void dd_inq_text_extent(Driver& d, const Element& e) {
  // The request carries the text's own orientation where CHARACTER ORIENTATION would, its font
  // and the position and characters after them.
  constexpr std::size_t kVectors = 96;
  constexpr std::size_t kFont = 136;
  constexpr std::size_t kPosition = 208;
  constexpr std::size_t kLength = 232;
  constexpr std::size_t kCharacters = 236;
  TextState probe;
  probe.position = {field_at<double>(e, kPosition), field_at<double>(e, kPosition + 8), 0};
  const auto length = field_at<std::int32_t>(e, kLength);
  std::string characters;
  if (length > 0 && kCharacters + static_cast<std::size_t>(length) <= e.record.size())
    characters.assign(reinterpret_cast<const char*>(e.record.data() + kCharacters),
                      static_cast<std::size_t>(length));
  TextRun run = snapshot(d, std::move(characters));
  const Point up{field_at<double>(e, kVectors), field_at<double>(e, kVectors + 8), 0};
  const Point base{field_at<double>(e, kVectors + 16), field_at<double>(e, kVectors + 24), 0};
  if ((up.x != 0 || up.y != 0) && (base.x != 0 || base.y != 0)) {
    run.attributes.up = up;
    run.attributes.base = base;
  }
  if (kFont + element::kFontRecord <= e.record.size()) {
    std::string_view name;
    auto r = element::RecordReader::open(e.record, element::Protocol::k32);
    r.cursor = kFont;
    run.attributes.font_index = r.font(&name);
    if (!name.empty()) run.attributes.font_name.assign(name);
  }
  probe.runs.push_back(std::move(run));
  TextExtent extent;
  if (const std::uint16_t error = dd_text_extent(d, probe, extent); error != 0) {
    push_error(d.state.errors, error);
    return;
  }
  std::array<double, 15> values{};
  for (std::size_t i = 0; i < extent.size(); ++i) {
    values[i * 3] = extent[i].x;
    values[i * 3 + 1] = extent[i].y;
  }
  reply_doubles(d, e, values);
}

}  // namespace metaink::driver
