/*
 * Replays a metafile's records in order against a small model of the drawing state, so that a test
 * can ask what colour each sample point ends up with. The object table, brush, raster operation,
 * path and clips are locals of play, so each call starts from the defaults, while pixels, lines
 * and painted belong to the Player and carry over between calls. Shape records go through
 * rings_of, which turns them into rings of points, and inside then tests the sample points against
 * both the shape and the clip. Record types without a branch in play are skipped.
 */
#include "driver/drawing/playback.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace metaink::test {

using metaink::testing::Format;
using metaink::testing::Metafile;
using metaink::testing::MetaRecord;
using metaink::testing::Pair;

namespace {

namespace wmf {
constexpr std::uint32_t kPolygon = 0x0324, kPolyPolygon = 0x0538, kPolyline = 0x0325,
                        kCreateBrush = 0x02FC, kSelectObject = 0x012D, kDeleteObject = 0x01F0,
                        kSetRop2 = 0x0104, kCreatePen = 0x02FA, kCreatePatternBrush = 0x0142,
                        kCreateFont = 0x02FB, kCreatePalette = 0x00F7, kEllipse = 0x0418,
                        kRoundRect = 0x061C;
}
namespace emf {
// No number here occurs in the WMF list as well, so a record type can be compared with both lists
// without asking for the format first.
constexpr std::uint32_t kPolygon16 = 86, kPolyPolygon16 = 91, kPolyline16 = 87, kCreateBrush = 39,
                        kSelectObject = 37, kBeginPath = 59, kEndPath = 60, kSelectClipPath = 67,
                        kSaveDc = 33, kRestoreDc = 34, kSetRop2 = 20, kCreatePen = 38,
                        kCreatePalette = 49, kCreateFont = 82, kCreateMonoBrush = 93,
                        kCreateDibBrush = 94, kEllipse = 42, kRoundRect = 44;
}
constexpr std::uint32_t kStock = 0x80000000u, kStockWhiteBrush = 0, kStockNullBrush = 5;
constexpr std::uint16_t kNullBrushStyle = 1;
constexpr std::int32_t kRop2NotXor = 10, kRop2Copy = 13;

// What an object number names: a brush with a colour, a null brush, or something else.
struct Object {
  // False for pens, fonts and palettes: selecting one leaves the current brush alone.
  bool brush = false;
  // Empty for a pattern brush too, so selecting one counts as having no brush to fill with.
  std::optional<std::uint32_t> colour;
};

// Swaps the red and blue bytes and drops the top one: 0x00FF8000 becomes 0x0080FF.
std::uint32_t rgb_of(std::uint32_t colorref) {
  return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

}  // namespace

bool inside(const Rings& rings, double x, double y) {
  bool in = false;
  // The parity runs on across the rings, so a ring within another makes a hole. Starting j at the
  // last point closes each ring; a repeated first point only adds an edge of no length.
  for (const auto& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double xi = ring[i].first, yi = ring[i].second;
      const double xj = ring[j].first, yj = ring[j].second;
      // The half-open test counts a vertex at height y once, and skips level edges, so yj - yi is
      // never zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
  return in;
}

Rings rings_of(const MetaRecord& r, Format f) {
  const bool emf = f == Format::kEmf;
  if (r.type == (emf ? emf::kEllipse : wmf::kEllipse) ||
      r.type == (emf ? emf::kRoundRect : wmf::kRoundRect)) {
    // The shape of the box: a rounded rectangle's corners are quarters of an ellipse of the
    // record's corner size; an ellipse is one whose corners take the whole box.
    const auto box = metaink::testing::box_of(r, f);
    if (!box) return {};
    // The corners may come in either order.
    const double left = std::min(box->left, box->right), right = std::max(box->left, box->right);
    const double top = std::min(box->top, box->bottom), bottom = std::max(box->top, box->bottom);
    const double w = right - left, h = bottom - top;
    double cw = w, ch = h;
    if (r.type == (emf ? emf::kRoundRect : wmf::kRoundRect)) {
      // The WMF record holds the corner height before the width. Limiting both to the box keeps
      // the four centres from passing each other.
      cw = std::min(w, std::fabs(emf ? r.i32(16) : r.i16(2)));
      ch = std::min(h, std::fabs(emf ? r.i32(20) : r.i16(0)));
    }
    const double rx = cw / 2, ry = ch / 2;
    const double centres[4][2] = {{right - rx, bottom - ry},
                                  {left + rx, bottom - ry},
                                  {left + rx, top + ry},
                                  {right - rx, top + ry}};
    constexpr int kSteps = 24;  // per quarter
    std::vector<Pair> ring;
    // Quarter q sweeps from q to q + 1 right angles about its own centre, with y growing
    // downwards. Both ends are included, so joining one quarter to the next draws the straight
    // side: 4 x 25 points, and one more to close the ring.
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k <= kSteps; ++k) {
        const double a = (q + static_cast<double>(k) / kSteps) * std::numbers::pi / 2;
        ring.emplace_back(static_cast<std::int32_t>(std::lround(centres[q][0] + rx * std::cos(a))),
                          static_cast<std::int32_t>(std::lround(centres[q][1] + ry * std::sin(a))));
      }
    ring.push_back(ring.front());
    return {ring};
  }
  if (r.type == wmf::kPolygon || r.type == emf::kPolygon16)
    return {metaink::testing::points_of(r, f)};
  return metaink::testing::polygons_of(r, f);
}

// The step is a whole number of at least 1, so the grid may not match the square exactly: size
// 1000 with n 300 gives step 3 and covers 900 units. n must not be zero.
Player::Player(std::int32_t x0, std::int32_t y0, std::int32_t size, std::int32_t n)
    : x0(x0),
      y0(y0),
      step(std::max(1, size / n)),
      n(n),
      pixels(std::size_t(n) * std::size_t(n), kWhite) {}

void Player::play(const Metafile& file) {
  const bool is_emf = file.format == Format::kEmf;
  std::map<std::uint32_t, Object> objects;
  std::vector<bool> wmf_slots;  // the WMF object table: which indexes are taken
  bool has_brush = true;
  std::uint32_t brush = kWhite;
  std::int32_t rop = kRop2Copy;
  Rings path;
  bool in_path = false;
  // The last entry is the clip in force; nullopt means unclipped.
  std::vector<std::optional<Rings>> clips{std::nullopt};
  // A WMF object takes the lowest free index of the table.
  auto create_wmf = [&](Object object) {
    // After objects 0, 1 and 2, deleting 1 makes the next object number 1 again.
    const auto free = std::find(wmf_slots.begin(), wmf_slots.end(), false);
    const auto index = static_cast<std::uint32_t>(free - wmf_slots.begin());
    if (free == wmf_slots.end()) wmf_slots.push_back(false);
    wmf_slots[index] = true;
    objects[index] = object;
  };
  for (const MetaRecord& r : file.records) {
    if (!is_emf && r.type == wmf::kCreateBrush) {
      create_wmf(
          {true, r.u16(0) == kNullBrushStyle ? std::nullopt : std::optional(rgb_of(r.u32(2)))});
    } else if (!is_emf && (r.type == wmf::kCreatePen || r.type == wmf::kCreatePatternBrush ||
                           r.type == wmf::kCreateFont || r.type == wmf::kCreatePalette)) {
      // Objects that never paint must still take an index, or later brushes would be filed under
      // the wrong numbers.
      create_wmf({r.type == wmf::kCreatePatternBrush, std::nullopt});
    } else if (is_emf && r.type == emf::kCreateBrush) {
      objects[r.u32(0)] = {
          true, r.u32(4) == kNullBrushStyle ? std::nullopt : std::optional(rgb_of(r.u32(8)))};
    } else if (is_emf && (r.type == emf::kCreatePen || r.type == emf::kCreatePalette ||
                          r.type == emf::kCreateFont || r.type == emf::kCreateMonoBrush ||
                          r.type == emf::kCreateDibBrush)) {
      objects[r.u32(0)] = {r.type == emf::kCreateMonoBrush || r.type == emf::kCreateDibBrush,
                           std::nullopt};
    } else if (r.type == (is_emf ? emf::kSelectObject : wmf::kSelectObject)) {
      const std::uint32_t number = is_emf ? r.u32(0) : r.u16(0);
      // WMF numbers are 16 bits wide, so the stock numbers match only in EMF.
      if (number == (kStock | kStockWhiteBrush)) has_brush = true, brush = kWhite;
      if (number == (kStock | kStockNullBrush)) has_brush = false;
      const auto it = objects.find(number);
      if (it != objects.end() && it->second.brush) {
        has_brush = it->second.colour.has_value();
        brush = it->second.colour.value_or(0);
      }
    } else if (!is_emf && r.type == wmf::kDeleteObject) {
      if (r.u16(0) < wmf_slots.size()) wmf_slots[r.u16(0)] = false;
      // The selected brush was copied into locals, so deleting its object does not change the
      // fills that follow.
      objects.erase(r.u16(0));
    } else if (r.type == (is_emf ? emf::kSetRop2 : wmf::kSetRop2)) {
      rop = is_emf ? r.i32(0) : r.u16(0);
    } else if (is_emf && r.type == emf::kBeginPath) {
      in_path = true;
      path.clear();
    } else if (is_emf && r.type == emf::kEndPath) {
      in_path = false;
    } else if (is_emf && r.type == emf::kSelectClipPath) {
      // An empty path becomes a clip with no rings, which hides every point.
      clips.back() = path;
    } else if (is_emf && r.type == emf::kSaveDc) {
      clips.push_back(clips.back());
    } else if (is_emf && r.type == emf::kRestoreDc && clips.size() > 1) {
      // The first entry must stay, since clips.back() is read for each fill.
      clips.pop_back();
    } else if (r.type == wmf::kPolygon || r.type == wmf::kPolyPolygon ||
               r.type == (is_emf ? emf::kEllipse : wmf::kEllipse) ||
               r.type == (is_emf ? emf::kRoundRect : wmf::kRoundRect) ||
               (is_emf && (r.type == emf::kPolygon16 || r.type == emf::kPolyPolygon16))) {
      const Rings rings = rings_of(r, file.format);
      if (in_path) {
        // Shapes inside a path only build the clip; they are neither painted nor logged.
        path.insert(path.end(), rings.begin(), rings.end());
        continue;
      }
      // A box shape without a brush is its outline stroked with the pen.
      const bool box_shape = r.type == (is_emf ? emf::kEllipse : wmf::kEllipse) ||
                             r.type == (is_emf ? emf::kRoundRect : wmf::kRoundRect);
      if (box_shape && !has_brush) {
        lines.push_back(rings);
        continue;
      }
      // A polygon restarts the list even when there is no brush to fill it.
      lines.clear();
      if (!has_brush) continue;
      // Logged whole, before clipping.
      painted.push_back({brush, rings});
      for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i) {
          if (!inside(rings, px(i), py(j))) continue;
          if (clips.back() && !inside(*clips.back(), px(i), py(j))) continue;
          std::uint32_t& p = pixels[std::size_t(j) * std::size_t(n) + std::size_t(i)];
          // Under NOT XOR a second identical fill undoes the first: red on white gives 0xFF0000,
          // and red again gives 0xFFFFFF. Other operations are played as a plain copy.
          p = rop == kRop2NotXor ? ~(brush ^ p) & kWhite : brush;
        }
    } else if (r.type == (is_emf ? emf::kPolyline16 : wmf::kPolyline)) {
      lines.push_back({metaink::testing::points_of(r, file.format)});
    }
  }
}

}  // namespace metaink::test
