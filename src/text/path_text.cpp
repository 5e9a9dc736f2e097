// Text on a path.
#include "text/path_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "binding/convert.h"
#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "metaink/binding.h"
#include "text/attributes.h"
#include "text/fonts.h"
#include "text/layout.h"

namespace metaink::emulation {
namespace {

constexpr std::uint16_t kAlignCentre = 2, kAlignRight = 3, kAlignLeft = 1;
// A mode outside 1 to 4 makes txt_path_layout send the text straight, without walking the path.
enum PathMode : std::int16_t { kUpright = 1, kNormal = 2, kTangent = 3, kDirection = 4 };

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// The point the walk heads for on the current segment.
const Point& target(const PathWalker& w) {
  // Segment s runs from point s to point s + 1 in either walking direction; a backwards walk heads
  // for its lower end.
  return w.backwards ? w.points[w.segment] : w.points[w.segment + 1];
}

// Past the end of the path: on along the line of the end segment.
void move_beyond(PathWalker& w, double by) {
  // The direction follows the order of the points, so a backwards walk negates it to leave the
  // path before its first point.
  const Vector2 d = txt_path_direction_at(w);
  const double sign = w.backwards ? -1 : 1;
  w.x += sign * d.x * by;
  w.y += sign * d.y * by;
}

double length_of(Vector2 v) { return std::hypot(v.x, v.y); }

Vector2 scaled(Vector2 v, double to) {
  const double l = length_of(v);
  // A zero vector has no direction to stretch and comes back unchanged, which avoids a division by
  // zero.
  return l > 0 ? Vector2{v.x * to / l, v.y * to / l} : v;
}

// The orientation of a character at the walker for modes 2 to 4, from the text's own up and
// base vectors.
CharOrientation orientation_at(const PathWalker& w, std::int16_t mode, const CharOrientation& own) {
  const Vector2 d = txt_path_direction_at(w);
  const double b = length_of(own.base), u = length_of(own.up);
  CharOrientation o = own;
  if (mode == kNormal && b > 0) {
    // The up vector against the base, rebuilt against the path.
    const Vector2 bh{own.base.x / b, own.base.y / b};
    const double along = own.up.x * bh.x + own.up.y * bh.y;
    // `along` and `across` are the up vector's components parallel and perpendicular to the base;
    // putting them on the path direction keeps the angle between the two, skew included. With base
    // (1,0), up (0,2) and a path going (0,1), along is 0 and across 2, so base becomes (0,1) and
    // up (-1,0), scaled to the base's length.
    const double across = -own.up.x * bh.y + own.up.y * bh.x;
    o.base = {d.x * b, d.y * b};
    o.up = scaled({along * d.x - across * d.y, along * d.y + across * d.x}, b);
  } else if (mode == kTangent) {
    // Only the up vector turns, by the path's angle; the base stays as the text set it. For a path
    // going (0,1), up (0,1) becomes (-1,0) when the base has length 1.
    const double a = std::atan2(d.y, d.x);
    o.up = scaled({own.up.x * std::cos(a) - own.up.y * std::sin(a),
                   own.up.x * std::sin(a) + own.up.y * std::cos(a)},
                  b);
  } else if (mode == kDirection) {
    // The reverse of the tangent mode: the base follows the path, at the up vector's length, and
    // up stays.
    o.base = {d.x * u, d.y * u};
  }
  return o;
}

void send_orientation(EmulationState& emu, const CharOrientation& o) {
  // The orientation is sent directly, so the layer's current state is updated by hand to stay in
  // step with the output.
  emu.attributes.text.current.orientation = o;
  binding::Context& out = *emu.core.output;
  const CgiValue v[4] = {binding::vdc_value(out, o.up.x), binding::vdc_value(out, o.up.y),
                         binding::vdc_value(out, o.base.x), binding::vdc_value(out, o.base.y)};
  CSetCharOri(&out, v);
}

void send_text(EmulationState& emu, double x, double y, std::string_view text,
               std::uint16_t final_flag) {
  binding::Context& out = *emu.core.output;
  const CgiPoint at = {binding::vdc_value(out, x), binding::vdc_value(out, y)};
  C_Text(&out, &at, final_flag, text.data(), static_cast<std::int32_t>(text.size()));
}

TextLook transformed_look(const RunAttributes& a) {
  // The values are matched to TextLook by position, so a change in that struct's field order must
  // be repeated here.
  return {a.height_transformed, a.expansion, a.spacing, a.extended.script_mode, a.charset};
}

text::FontAttributes font_of(const RunAttributes& a) {
  return text::font_parse_name(txt_font_name_for_parsing(a.font));
}

}  // namespace

Vector2 txt_path_direction_at(const PathWalker& w) {
  // Needs at least two points, because the unsigned `size() - 2` would wrap below that. A segment
  // without length yields (1,0).
  const std::size_t s = std::min(w.segment, w.points.size() - 2);
  const Point& a = w.points[s];
  const Point& b = w.points[s + 1];
  const double l = distance(a.x, a.y, b.x, b.y);
  return l > 0 ? Vector2{(b.x - a.x) / l, (b.y - a.y) / l} : Vector2{1, 0};
}

double txt_path_length(const PathWalker& w) {
  double sum = 0;
  for (std::size_t i = 1; i < w.points.size(); ++i)
    sum += distance(w.points[i - 1].x, w.points[i - 1].y, w.points[i].x, w.points[i].y);
  return sum;
}

// Moves by step plus spacing, measured along the path and carried round corners. On (0,0), (10,0),
// (10,10), a move of 5 from (8,0) uses 2 to reach the corner and ends at (10,3). Returns true when
// the move reaches or passes the end, with the remainder continued along the end segment's line.
bool txt_path_advance(PathWalker& w) {
  double go = w.step + w.spacing;
  for (;;) {
    const Point& t = target(w);
    const double rest = distance(w.x, w.y, t.x, t.y);
    // The strict comparison sends a move that ends exactly on a point into the branch below, so
    // landing on the last point counts as having ended. It also keeps a `rest` of 0 out of the
    // division for a move of 0 or more.
    if (go < rest) {
      const double f = go / rest;
      w.x += (t.x - w.x) * f;
      w.y += (t.y - w.y) * f;
      return false;
    }
    go -= rest;
    w.x = t.x;
    w.y = t.y;
    const bool last = w.backwards ? w.segment == 0 : w.segment + 2 >= w.points.size();
    if (last) {
      w.ended = true;
      move_beyond(w, go);
      return true;
    }
    if (w.backwards) {
      --w.segment;
    } else {
      ++w.segment;
    }
  }
}

void txt_path_segment_start(PathWalker& w, std::uint16_t horizontal, double text_width) {
  w.ended = false;
  if (horizontal == kAlignRight) {
    w.backwards = true;
    w.segment = w.points.size() - 2;
    w.x = w.points.back().x;
    w.y = w.points.back().y;
    return;
  }
  w.backwards = false;
  w.segment = 0;
  w.x = w.points.front().x;
  w.y = w.points.front().y;
  if (horizontal != kAlignCentre) return;
  const double slack = txt_path_length(w) - text_width;
  if (slack <= 0) return;
  // Centring borrows the walker's own step: a path of 100 and a text of 60 leave 40, so the walk
  // starts 20 in. The caller sets step and spacing anew before its next advance. A text longer
  // than the path starts at the first point.
  w.step = slack / 2;
  w.spacing = 0;
  txt_path_advance(w);
}

void txt_path_layout(EmulationState& emu) {
  BlockTextState& b = emu.text.block;
  FigurePath& figure = emu.geometry.figure;
  PathWalker w;
  // The points are taken over and cleared before the first return, so a path that is skipped
  // leaves none behind for the next figure.
  w.points = figure.points;
  figure.points.clear();
  if (figure.overflow || b.runs.empty()) return;
  w.points.resize(static_cast<std::size_t>(
      geo_drop_repeated_points(static_cast<std::int32_t>(w.points.size()), w.points.data())));
  // One point makes no segment, and the walker's functions rely on having two.
  if (w.points.size() < 2) return;
  if ((emu.core.spool_mode & kSpoolExtentPass) != 0) return;

  TextCurrent& current = emu.attributes.text.current;
  const std::int16_t mode = static_cast<std::int16_t>(emu.descriptors.text_path_mode);
  const bool right = current.alignment.horizontal == kAlignRight;
  std::vector<BlockTextRun>& runs = b.runs;
  // Right-aligned text is laid from the path's end, so the runs go last to first, and so do the
  // characters within each: "AB", "CD" is placed as D, C, B, A. This reverses the stored runs
  // themselves.
  if (right && mode >= kUpright && mode <= kDirection) std::reverse(runs.begin(), runs.end());

  if (mode < kUpright || mode > kDirection) {
    // The text as it is, at the position of its TEXT.
    double at[3] = {b.text_position[0], b.text_position[1], 0};
    xf_transform_points(emu, at, 1, XfPointKind::kPoint);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      txt_block_put_run_attrs(emu, runs[i].look);
      // Only the last run closes the text; the earlier ones leave it open for the APPEND TEXT that
      // follows.
      const std::uint16_t final_flag = i + 1 == runs.size() ? 1 : 0;
      if (i == 0) {
        send_text(emu, at[0], at[1], runs[i].text, final_flag);
      } else {
        C_AppendText(emu.core.output, final_flag, runs[i].text.data(),
                     static_cast<std::int32_t>(runs[i].text.size()));
      }
    }
    return;
  }

  // A copy, because send_orientation overwrites the current orientation; turning that one again
  // for each character would add up the angles.
  const CharOrientation own = current.orientation;
  double total = 0;
  for (const BlockTextRun& r : runs)
    total += txt_measure_run(emu, font_of(r.look), transformed_look(r.look), r.text).width;
  txt_path_segment_start(w, current.alignment.horizontal, total);
  // Each character is sent as a text of its own at the walker's point. Once the start allows for
  // centring, left alignment lets a character extend forward from that point; centred, it would
  // sit half its width too far back. Right alignment stays, matching the backwards walk.
  if (current.alignment.horizontal == kAlignCentre) current.alignment.horizontal = kAlignLeft;
  emu_apply_text_path(emu, current.path);
  emu_apply_text_align(emu, current.alignment);
  const bool stop = emu.descriptors.text_path_alignment[1] != 0;
  for (const BlockTextRun& r : runs) {
    txt_block_put_run_attrs(emu, r.look);
    const text::FontAttributes font = font_of(r.look);
    const TextLook look = transformed_look(r.look);
    w.spacing = r.look.spacing * std::fabs(r.look.height_transformed);
    // The characters of a run laid from the path's end come last to first.
    std::vector<std::string_view> characters;
    const std::string_view t = r.text;
    for (std::size_t i = 0; i < t.size();) {
      const std::size_t n = std::max<std::size_t>(1, txt_char_length(t.substr(i), r.look.charset));
      characters.push_back(t.substr(i, n));
      i += n;
    }
    // Whole characters are reversed, not bytes, so a two-byte character keeps its byte order.
    if (right) std::reverse(characters.begin(), characters.end());
    // With the stop flag a run ends at the character that reaches the path's end; a following
    // run still places its first character there, beyond the end, and stops.
    for (const std::string_view c : characters) {
      send_orientation(emu, mode == kUpright ? own : orientation_at(w, mode, own));
      send_text(emu, w.x, w.y, c, 1);
      w.step = txt_measure_run(emu, font, look, c).width;
      if (w.ended && stop) break;
      if (!w.ended) {
        if (txt_path_advance(w) && stop) break;
      } else {
        // Once the end is passed, txt_path_advance would measure back to the end point: from 5
        // beyond it, a move of 3 would go towards the path instead of away.
        move_beyond(w, w.step + w.spacing);
      }
    }
  }
}

}  // namespace metaink::emulation
