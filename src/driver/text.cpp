// The text elements and the writing of a finished text: the parts are collected as runs until
// the final one, then measured and written as fonts and text records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "base/numeric.h"
#include "driver/handlers.h"
#include "driver/state.h"
#include "driver/text_fonts.h"
#include "platform/fonts.h"

namespace metaink::driver {
namespace {

constexpr std::int32_t kEscapementTurn = 3600;  // tenths of a degree
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr std::uint8_t kOutputPrecisionOutline = 4;
constexpr std::uint8_t kClipPrecisionStroke = 2;
constexpr double kPercent = 100;
constexpr std::uint16_t kTransparencyOff = 0;

// Character sets whose characters may take two bytes: a lead byte and a trail byte.
bool is_lead_byte(std::uint8_t char_set, std::uint8_t byte) {
  constexpr std::uint8_t kShiftJis = 128, kHangul = 129, kGb2312 = 134, kBig5 = 136;
  constexpr std::uint8_t kLeadFirst = 0x81, kLeadLast = 0xFE;
  const bool double_byte =
      char_set == kShiftJis || char_set == kHangul || char_set == kGb2312 || char_set == kBig5;
  return double_byte && byte >= kLeadFirst && byte <= kLeadLast;
}

// The run's characters as 8-bit text with the length of each character (1 or 2 bytes), so that
// reversing or stepping never splits one. 16-bit characters above 255 are kept as `units` when
// the metafile can take them (EMF), and otherwise become '?'.
struct Characters {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> lengths;
  std::u16string units;  // empty unless 16-bit characters are written as they are
};
Characters characters_of(const TextRun& run, std::uint8_t char_set, bool wide_records) {
  Characters c;
  if ((run.attributes.character_set_code & kCharCodeWide) != 0) {
    const std::u16string units = run_units(run);
    for (char16_t unit : units) {
      c.bytes.push_back(unit < 0x100 ? static_cast<std::uint8_t>(unit) : '?');
      c.lengths.push_back(1);
    }
    if (wide_records &&
        std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; }))
      c.units = units;
    return c;
  }
  const std::string& s = run.characters;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n =
        is_lead_byte(char_set, static_cast<std::uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
    for (std::size_t k = 0; k < n; ++k) c.bytes.push_back(static_cast<std::uint8_t>(s[i + k]));
    c.lengths.push_back(n);
    i += n;
  }
  return c;
}

// The characters in reverse order, each character's bytes kept in order.
Characters reversed(const Characters& c) {
  Characters r;
  std::size_t end = c.bytes.size();
  for (std::size_t k = c.lengths.size(); k-- > 0;) {
    const std::size_t n = c.lengths[k];
    end -= n;
    r.bytes.insert(r.bytes.end(), c.bytes.begin() + static_cast<std::ptrdiff_t>(end),
                   c.bytes.begin() + static_cast<std::ptrdiff_t>(end + n));
    r.lengths.push_back(n);
  }
  r.units.assign(c.units.rbegin(), c.units.rend());
  return r;
}

// One piece of the characters: bytes [at, at + n), as 16-bit or 8-bit characters.
void write_piece(MetafileOutput* out, DevicePair where, const Characters& c, std::size_t at,
                 std::size_t n, std::span<const std::int32_t> advances) {
  if (!c.units.empty()) {
    mf_text_out_wide(out, where, std::u16string_view(c.units).substr(at, n), advances);
  } else {
    mf_text_out(out, where, std::span(c.bytes).subspan(at, n), advances);
  }
}

bool same_font(const LogicalFont& a, const LogicalFont& b) {
  static_assert(sizeof(LogicalFont) == 20 + 8 + kFaceSize + 2 * kFaceSize);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

DevicePair device_pair(const Driver& d, Point p) {
  d.state.transform.slots.forward(d.state.transform.current, std::span(&p, 1));
  return {saturate<std::int32_t>(p.x + 0.5), saturate<std::int32_t>(p.y + 0.5)};
}

// A point of the unturned layout, turned about the text's position.
Point turned(const Driver& d, const TextState& text, double x, double y) {
  const double sx = d.state.mapping_scale_x > 0 ? d.state.mapping_scale_x : 1;
  const double sy = d.state.mapping_scale_y > 0 ? d.state.mapping_scale_y : 1;
  const double a = text.layout.angle;
  const double dx = (x - text.position.x) * sx, dy = (y - text.position.y) * sy;
  return {text.position.x + (dx * std::cos(a) - dy * std::sin(a)) / sx,
          text.position.y + (dy * std::cos(a) + dx * std::sin(a)) / sy, 0};
}

// Where a run starting at `run_left` is anchored under the text-align flags: the layout's centre
// or right end for those alignments, else the run's left end; its baseline, its lower edge for
// bottom alignment, else its upper edge.
Point reference(const Driver& d, const TextState& text, std::uint32_t flags, double run_left) {
  const TextState::Layout& lay = text.layout;
  const std::uint32_t horizontal = flags & kAlignCentre;
  const std::uint32_t vertical = flags & kAlignBaseline;
  double x = run_left;
  if (horizontal == kAlignCentre) x = lay.left + lay.width / 2;
  if (horizontal == kAlignRight) x = lay.left + lay.width;
  const double y = vertical == kAlignBaseline ? lay.baseline
                   : vertical == kAlignBottom ? lay.lower
                                              : lay.upper;
  return turned(d, text, x, y);
}

struct TextOutput {
  std::int32_t escapement = 0;
  std::uint32_t flags = 0;
  bool shadow_pass = false;
};

// Creates and selects the font unless the player holds an equal one.
void select_font(Driver& d, const LogicalFont& font) {
  AttributeLevel& level = current_level(d.context.levels);
  if (level.font != 0 && same_font(level.last_font, font)) return;
  MetafileOutput* out = d.context.output.get();
  const auto number = static_cast<std::uint32_t>(mf_create_font(out, font));
  if (number == 0) {
    push_error(d.state.errors, DriverError::kGlobalMemory);
    return;
  }
  mf_select_object(out, number);
  mf_delete_object(out, level.font);
  level.font = number;
  level.last_font = font;
}

// `run_start` is where the run begins along the path: its left end for the paths right and left,
// its distance from the text's first character for the paths up and down, where the result is
// the distance that the run's characters take.
double write_run(Driver& d, const TextState& text, const TextRun& run, const TextOutput& how,
                 double run_start) {
  const TextAttributes& a = run.attributes;
  MetafileOutput* out = d.context.output.get();
  const double sx = d.state.mapping_scale_x > 0 ? d.state.mapping_scale_x : 1;
  const double sy = d.state.mapping_scale_y > 0 ? d.state.mapping_scale_y : 1;
  const RunFont font = run_font(d, a, /*for_output=*/true);
  const double h = run_height(d, text, run);  // VDC
  const bool script = a.script == 1 || a.script == 2;
  const double factor = width_factor(font, a);
  LogicalFont lf;
  lf.height = device_font_height(h * sy * (script ? 0.5 : 1.0));
  if (factor != 1.0 || text.box_width != 0)
    lf.width = round_nearest(run.metrics.average * sx * (script ? 0.5 : 1.0));
  lf.escapement = lf.orientation = how.escapement;
  lf.weight = font.weight;
  lf.italic = font.italic ? 1 : 0;
  lf.underline = (a.underline & kUnderlineBits) != 0 ? 1 : 0;
  lf.strike_out = (a.underline & kStrikeOutBits) != 0 ? 1 : 0;
  lf.char_set = font.char_set;
  lf.out_precision = kOutputPrecisionOutline;
  lf.clip_precision = kClipPrecisionStroke;
  lf.pitch_and_family = font.pitch_and_family;
  for (std::size_t i = 0; i < font.face.size() && i + 1 < kFaceSize; ++i) {
    lf.wide_face[i] = font.face[i];
    lf.face[i] = font.face[i] < 0x100 ? static_cast<char>(font.face[i]) : '?';
  }
  const std::int32_t extra = round_nearest(h * sy * a.spacing * factor);

  // The shift of a script, of the text offset and of the shadow, in VDC along the text.
  double dx = 0, dy = 0;
  if (a.script == 1) dy += h / 2;
  if (a.script == 2) dy -= run.metrics.descent;
  dx += a.offset_x / kPercent * h;
  dy += a.offset_y / kPercent * h;
  if (how.shadow_pass) {
    dx += a.shadow_dx / kPercent * h;
    dy -= a.shadow_dy / kPercent * h;
  }
  // The origin is put back as it was, not moved back by the negated shift, which a saturated
  // shift would not undo.
  std::optional<DevicePair> saved_origin;
  if (dx != 0 || dy != 0) {
    const Point end = turned(d, text, text.position.x + dx, text.position.y + dy);
    DevicePoint v{end.x - text.position.x, end.y - text.position.y};
    d.state.transform.slots.vectors(d.state.transform.current, std::span(&v, 1));
    const DevicePair shift{round_nearest(-v.x), round_nearest(-v.y)};
    const MetafileOutput* o = writable(out);
    if ((shift.x != 0 || shift.y != 0) && o != nullptr) {
      saved_origin = DevicePair{o->origin_x, o->origin_y};
      mf_offset_window_org(out, shift.x, shift.y);
    }
  }

  select_font(d, lf);
  AttributeLevel& level = current_level(d.context.levels);
  if (!is_emf(*out) && level.character_extra != extra) {
    mf_set_textcharextra(out, extra);
    level.character_extra = extra;
  }
  const Colour colour = how.shadow_pass ? a.shadow_colour : a.colour;
  if (level.text_colour != colour) {
    mf_set_textcolor(out, colour);
    level.text_colour = colour;
    // The picture's colours make the metafile palette.
    const Rgb rgb{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                  static_cast<std::uint8_t>(colour >> 16)};
    dd_add_colors(d.context.colours, std::span(&rgb, 1), d.state.errors);
  }

  Characters chars = characters_of(run, font.char_set, out != nullptr && is_emf(*out));
  const TextState::Layout& lay = text.layout;
  // Device advances of each byte, the character extra included; 0 for a trail byte.
  platform::FontRequest request{font.face, device_font_height(h * sy), font.weight, font.italic,
                                font.pitch_and_family};
  const std::vector<std::int32_t> measured = platform::font_advances(request, run_units(run));
  const double squeeze = run.metrics.squeeze;
  std::vector<std::int32_t> advances;
  for (std::size_t k = 0, unit = 0; k < chars.lengths.size(); ++k) {
    const std::int32_t m = unit < measured.size() ? measured[unit] : 0;
    advances.push_back(round_nearest((static_cast<double>(m) + extra) * factor * squeeze));
    for (std::size_t extra_byte = 1; extra_byte < chars.lengths[k]; ++extra_byte)
      advances.push_back(0);
    unit += (a.character_set_code & kCharCodeWide) != 0 ? 1 : chars.lengths[k];
  }

  const std::uint16_t path = text.runs.front().attributes.path;
  double along = 0;
  if (path == kPathRight || path == kPathLeft) {
    if (path == kPathLeft) {
      chars = reversed(chars);
      std::reverse(advances.begin(), advances.end());
    }
    write_piece(out, device_pair(d, reference(d, text, how.flags, run_start)), chars, 0,
                chars.bytes.size(), advances);
  } else {
    // One character at a time down or up the path, a cap advance apart, each run after the
    // characters of the runs before it; each character anchored across the path as the
    // text-align flags say.
    const double sign = path == kPathUp ? 1 : -1;
    const std::uint32_t horizontal = how.flags & kAlignCentre;
    const double x = horizontal == kAlignCentre  ? lay.left + lay.width / 2
                     : horizontal == kAlignRight ? lay.left + lay.width
                                                 : lay.left;
    std::size_t at = 0;
    for (std::size_t k = 0; k < chars.lengths.size(); ++k) {
      const std::size_t n = chars.lengths[k];
      const double y = lay.baseline + sign * (run_start + run.metrics.cap * static_cast<double>(k));
      write_piece(out, device_pair(d, turned(d, text, x, y)), chars, at, n,
                  std::span(advances).subspan(at, n));
      at += n;
    }
    along = run.metrics.cap * static_cast<double>(chars.lengths.size());
  }
  if (saved_origin) mf_set_window_org(out, saved_origin->x, saved_origin->y);
  return along;
}

void write_runs(Driver& d, const TextState& text, const TextOutput& how) {
  // Each run's left end along the path; with path left the first run is the rightmost.
  const std::uint16_t path = text.runs.front().attributes.path;
  if (path == kPathUp || path == kPathDown) {
    double along = 0;  // the cap advances of the characters written before
    for (const TextRun& run : text.runs) {
      if (run.characters.empty()) continue;
      along += write_run(d, text, run, how, along);
    }
    return;
  }
  std::vector<double> lefts(text.runs.size());
  double at = text.layout.left;
  if (path == kPathLeft) {
    for (std::size_t i = text.runs.size(); i-- > 0;) {
      lefts[i] = at;
      at += text.runs[i].metrics.width;
    }
    for (std::size_t i = text.runs.size(); i-- > 0;)
      if (!text.runs[i].characters.empty()) write_run(d, text, text.runs[i], how, lefts[i]);
    return;
  }
  for (std::size_t i = 0; i < text.runs.size(); ++i) {
    lefts[i] = at;
    at += text.runs[i].metrics.width;
    if (!text.runs[i].characters.empty()) write_run(d, text, text.runs[i], how, lefts[i]);
  }
}

}  // namespace

void dd_out_text(Driver& d, TextState& text) {
  if (text.runs.empty() || d.context.output == nullptr) return;
  const bool shadow = std::any_of(text.runs.begin(), text.runs.end(),
                                  [](const TextRun& r) { return r.attributes.shadow; });
  // A negative box width fits the characters themselves to the box: the spacing goes before
  // they are measured, so that what is written is as wide as what was fitted.
  if (text.box_width < 0)
    for (TextRun& run : text.runs) run.attributes.spacing = 0;
  TextExtent extent;
  if (const std::uint16_t error = dd_text_extent(d, text, extent); error != 0) {
    push_error(d.state.errors, error);
    return;
  }
  const TextAttributes& first = text.runs.front().attributes;
  DevicePoint base{first.base.x, first.base.y};
  d.state.transform.slots.vectors(d.state.transform.current, std::span(&base, 1));
  double angle = std::atan2(base.y, base.x);
  if (angle < 0) angle += kTwoPi;
  TextOutput how;
  how.escapement = saturate<std::int32_t>(kEscapementTurn - angle * 180 / std::numbers::pi * 10);
  const bool level = how.escapement % kEscapementTurn == 0;
  const bool one_run = text.runs.size() == 1;
  const bool vertical = first.path == kPathUp || first.path == kPathDown;
  if ((one_run || vertical) && first.horizontal == kHorizontalCentre) {
    how.flags = kAlignCentre;
  } else if (one_run && (first.horizontal == kHorizontalRight ||
                         (first.path == kPathLeft && first.horizontal != kHorizontalLeft))) {
    how.flags = kAlignRight;
  }
  if (level && first.vertical == kVerticalBottom) how.flags |= kAlignBottom;
  // Continuous alignment is anchored by its extent's top, like cap and half.
  const bool baseline = first.vertical == kVerticalNormal || first.vertical == kVerticalBase;
  if (level && baseline) how.flags |= kAlignBaseline;
  if (first.path == kPathRight || first.path == kPathLeft) how.flags |= kAlignUpdatePosition;

  MetafileOutput* out = d.context.output.get();
  AttributeLevel& current = current_level(d.context.levels);
  if (d.state.picture.transparency == kTransparencyOff) {
    dd_level_bkcolor(d.context.levels, out, colour_of_slot(d, d.state.picture.auxiliary_colour));
  }
  if (current.text_alignment != how.flags) {
    mf_set_textalign(out, how.flags);
    current.text_alignment = how.flags;
  }
  const bool clipped = dd_emit_clip_rect(d);
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    how.shadow_pass = pass == 0;
    // The current position starts where the first run written is anchored: the left end, also
    // for path left, whose last run is written first.
    mf_moveto(out, device_pair(d, reference(d, text, how.flags, text.layout.left)));
    write_runs(d, text, how);
  }
  if (clipped) dd_pop_level(d.context.levels, out);
}

namespace {

// Stores a part; a final part draws the text unless a figure or a recording holds it, and
// always closes it.
void add_part(Driver& d, bool first_part, bool final_part, std::span<const std::uint8_t> bytes,
              double box_width, double box_height, Point position) {
  DriverState& s = d.state;
  TextState& text = s.text_runs;
  if (first_part) {
    text.runs.clear();
    text.box_width = box_width;
    text.box_height = box_height;
    text.position = position;
  }
  text.runs.push_back({s.text_attributes,
                       std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       {}});
  // An effect definition keeps its text until it ends; its figure stays open meanwhile.
  if (s.effect.open) {
    if (final_part) s.effect.text_pending = true;
    return;
  }
  // A recorded region stays recorded while a text is open.
  const std::uint32_t recording = s.state_word & kStateRecording;
  if (!final_part) {
    s.state_word = kStateText | recording;
    return;
  }
  // A text inside a figure or a recording of anything but an effect is dropped, so that it
  // cannot join the next one.
  if ((s.state_word & (kStateFigure | kStateRecording)) == 0) dd_out_text(d, text);
  text.runs.clear();
  if ((s.state_word & ~recording) == kStateText) s.state_word = kStatePictureBody | recording;
}

}  // namespace

void dd_text(Driver& d, const Element& e) {
  auto r = e.reader();
  const element::Point p = r.point();
  const bool final_part = r.word() != 0;
  add_part(d, true, final_part, r.data(), 0, 0, {p.x, p.y, 0});
}

void dd_restricted_text(Driver& d, const Element& e) {
  auto r = e.reader();
  const double width = r.vdc();
  const double height = r.vdc();
  const element::Point p = r.point();
  const bool final_part = r.word() != 0;
  add_part(d, true, final_part, r.data(), width, height, {p.x, p.y, 0});
}

void dd_append_text(Driver& d, const Element& e) {
  auto r = e.reader();
  const bool final_part = r.word() != 0;
  // APPEND TEXT without an open text starts one at the last position.
  const bool first = d.state.text_runs.runs.empty();
  const TextState& t = d.state.text_runs;
  add_part(d, first, final_part, r.data(), t.box_width, t.box_height, t.position);
}

}  // namespace metaink::driver
