// Geometric patterns that the layer tiles itself, and gradients turned into an interpolated
// interior for a driver that has those but not the gradient.
//
// A pattern is a segment drawn once per cell of a lattice spanned by the PATTERN SIZE vectors:
// each cell that reaches into the polygon's box gets one copy, mapped from the definition's
// corner box onto the cell, clipped to the polygon through a fill clip. Cells are told apart
// by their integer lattice position, kept in hash sets, so each is drawn once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <unordered_set>

#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// A pattern that would need more tiles than this over one polygon draws none.
constexpr std::size_t kTileLimit = 100000;
// A piece of a tile's drawing: one 24-byte point of the stored records (a record's header counts
// as one).
constexpr std::size_t kBytesPerPiece = 24;
constexpr double kLatticeTolerance = 1e-5;
constexpr std::int32_t kClipEachTile = 0x2;  // draw-style flag: each tile clipped to its cell
constexpr std::uint16_t kStaggerAlongW = 1, kStaggerAlongH = 2;
constexpr std::uint16_t kFlipY = 1, kFlipX = 2, kFlipBoth = 3, kReflect = 4;
constexpr double kPerMille = 1000;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double length(Vec a) { return std::hypot(a.x, a.y); }

// A GEOMETRIC PATTERN DEFINITION as kept: pattern index, segment, corners P and Q.
struct PatternDef {
  std::int32_t index = 0;
  std::int32_t segment = 0;
  Vec p, q;
};

template <typename T>
T field(const std::uint8_t* record, std::size_t at) {
  T v;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

bool find_definition(EmulationState& emu, std::int32_t index, PatternDef& out) {
  constexpr std::size_t kParams = 24, kCornerP = kParams + 8, kCornerQ = kParams + 32;
  const auto& kept = emu.descriptors.geometric_patterns;
  FillState& f = emu.fills;
  if (f.pattern_positions_of != kept.size()) {
    f.pattern_position.clear();
    for (std::size_t i = 0; i < kept.size(); ++i)
      f.pattern_position.emplace(field<std::int32_t>(kept[i].data(), kParams), i);
    f.pattern_positions_of = kept.size();
  }
  const auto found = f.pattern_position.find(index);
  if (found == f.pattern_position.end()) return false;
  const std::uint8_t* r = kept[found->second].data();
  out.index = index;
  out.segment = field<std::int32_t>(r, kParams + 4);
  out.p = {field<double>(r, kCornerP), field<double>(r, kCornerP + 8)};
  out.q = {field<double>(r, kCornerQ), field<double>(r, kCornerQ + 8)};
  return true;
}

// The lattice of the pattern in force: the cell vectors, the steps (with the gaps) and the
// staggered steps between neighbouring cells.
struct Lattice {
  Vec h, w;            // cell edges
  Vec step_h, step_w;  // steps with the gaps
  Vec stag_h, stag_w;  // steps between neighbours, staggered
  Vec origin;          // P0 of the cell at (0, 0)
  bool mirror_w = false, mirror_h = false;
};

bool make_lattice(const EmulationState& emu, Lattice& l) {
  const FillArea& fill = emu.attributes.fill;
  const GeoPatternDrawStyle& style = emu.attributes.geo_pattern;
  const double* e = emu.descriptors.vdc_extent;
  // The vectors are kept as transformed when they were set.
  l.h = {fill.pattern_size[0].x, fill.pattern_size[0].y};
  l.w = {fill.pattern_size[1].x, fill.pattern_size[1].y};
  if (e[0] > e[2]) l.w = -1.0 * l.w;
  if (e[1] > e[3]) l.h = -1.0 * l.h;
  const double lw = length(l.w), lh = length(l.h);
  const double cross = l.w.x * l.h.y - l.w.y * l.h.x;
  if (!std::isfinite(lw) || !std::isfinite(lh) || lw == 0 || lh == 0 ||
      std::fabs(cross) <= kLatticeTolerance * lw * lh)
    return false;
  l.step_w = ((lw + style.x) / lw) * l.w;
  l.step_h = ((lh + style.y) / lh) * l.h;
  const double k = std::fabs(style.second / kPerMille);
  l.stag_w = l.step_w;
  l.stag_h = l.step_h;
  if (style.kind == kStaggerAlongW) l.stag_h = l.step_h - k * l.w;
  if (style.kind == kStaggerAlongH) l.stag_w = l.step_w - k * l.h;
  const double step_cross = l.step_w.x * l.step_h.y - l.step_w.y * l.step_h.x;
  const double stag_cross = l.stag_w.x * l.stag_h.y - l.stag_w.y * l.stag_h.x;
  if (!(std::fabs(step_cross) > 0) || !(std::fabs(stag_cross) > 0)) return false;
  l.mirror_w = style.modes[0] == 1;
  l.mirror_h = style.modes[1] == 1;
  return true;
}

// The seed: the lattice cell at the box centre, from the reference point, its lattice
// coordinates rounded down (so that the cell contains the centre on either side of it).
void seed_cell(EmulationState& emu, const Lattice& l, const Point box[2], Lattice& placed,
               std::int64_t& a0, std::int64_t& b0) {
  Point r{emu.attributes.fill.reference.x, emu.attributes.fill.reference.y, 0};
  xf_transform_points(emu, &r, 1, XfPointKind::kPoint);
  const Vec c{(box[0].x + box[1].x) / 2, (box[0].y + box[1].y) / 2};
  const Vec d = c - Vec{r.x, r.y};
  const Vec hs = l.step_h, ws = l.step_w;
  const double det = hs.x * ws.y - hs.y * ws.x;
  const double a = (d.x * ws.y - d.y * ws.x) / det;
  const double b = (hs.x * d.y - hs.y * d.x) / det;
  a0 = static_cast<std::int64_t>(std::floor(a));
  b0 = static_cast<std::int64_t>(std::floor(b));
  placed = l;
  placed.origin = Vec{r.x, r.y} + static_cast<double>(a0) * hs + static_cast<double>(b0) * ws;
}

PatternTile tile_at(const Lattice& l, std::int64_t a0, std::int64_t b0, std::int64_t a,
                    std::int64_t b) {
  const Vec p0 =
      l.origin + static_cast<double>(a - a0) * l.stag_h + static_cast<double>(b - b0) * l.stag_w;
  const Vec c[4] = {p0, p0 + l.h, p0 + l.h + l.w, p0 + l.w};
  PatternTile t;
  for (int i = 0; i < 4; ++i) t.corners[i] = {c[i].x, c[i].y, kEdgeVisible};
  t.column = b;
  t.row = a;
  const bool odd_b = (b % 2) != 0, odd_a = (a % 2) != 0;
  t.mirror = ((l.mirror_w && odd_b) ? 1u : 0u) ^ ((l.mirror_h && odd_a) ? 1u : 0u);
  return t;
}

bool reaches(const PatternTile& t, const Point box[2]) {
  bool xr = false, xl = false, yu = false, yd = false;
  for (const Point& c : t.corners) {
    xr |= c.x > box[0].x;
    xl |= c.x < box[1].x;
    yu |= c.y > box[0].y;
    yd |= c.y < box[1].y;
  }
  return xr && xl && yu && yd;
}

struct CellHash {
  std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& c) const {
    return std::hash<std::int64_t>{}(c.first * 0x9E3779B97F4A7C15ll ^ c.second);
  }
};
using CellSet = std::unordered_set<std::pair<std::int64_t, std::int64_t>, CellHash>;

// The cells to draw, in the order of the four sweeps from the seed: (+W, +H), (+W, -H),
// (-W, -H), (-W, +H). False when there would be more than `most`.
bool collect(const Lattice& l, std::int64_t a0, std::int64_t b0, const Point box[2],
             std::size_t most, std::vector<PatternTile>& done) {
  CellSet drawn;
  drawn.insert({a0, b0});
  done.push_back(tile_at(l, a0, b0, a0, b0));
  const int sweeps[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (int s = 0; s < 4; ++s) {
    const int dw = sweeps[s][0], dh = sweeps[s][1];
    const bool w_first = dw == dh;
    std::deque<std::pair<std::int64_t, std::int64_t>> pending{{a0, b0}};
    CellSet queued{{a0, b0}};
    while (!pending.empty()) {
      const auto [a, b] = pending.front();
      pending.pop_front();
      if (drawn.insert({a, b}).second) {
        done.push_back(tile_at(l, a0, b0, a, b));
        if (done.size() > most) return false;
      }
      const std::pair<std::int64_t, std::int64_t> moved_w{a, b + dw}, moved_h{a + dh, b};
      for (const auto& next :
           w_first ? std::array{moved_w, moved_h} : std::array{moved_h, moved_w}) {
        if (queued.count(next) != 0) continue;
        if (!reaches(tile_at(l, a0, b0, next.first, next.second), box)) continue;
        queued.insert(next);
        pending.push_back(next);
      }
    }
  }
  return done.size() <= most;
}

// The pieces that one tile sends: the segment's stored records when the layer replays them, one
// COPY SEGMENT when the driver copies segments itself.
std::int64_t tile_pieces(EmulationState& emu, std::int32_t segment) {
  if (!emu_capability_missing(emu, kCapSegments)) return 1;
  const SegmentStore* store = seg_find_store(emu, segment);
  if (store == nullptr) return 1;
  return std::max<std::int64_t>(1, store->used / kBytesPerPiece);
}

void push2d(EmulationState& emu, const Matrix4& m) {
  xf_push(emu.transforms, xf_matrix_node(kMatrix2D, m), true, true);
}

Matrix4 linear(double a, double b, double c, double d) {
  Matrix4 m = kIdentity4;
  m[0] = a;
  m[1] = b;
  m[4] = c;
  m[5] = d;
  return m;
}

void put_tile(EmulationState& emu, const PatternTile& t, const PatternDef& def,
              std::int32_t& tile_clip) {
  const GeoPatternDrawStyle& style = emu.attributes.geo_pattern;
  if ((style.first & kClipEachTile) != 0) fill_begin_clip_region(emu, 4, t.corners, tile_clip);
  const Vec q0{t.corners[0].x, t.corners[0].y}, q1{t.corners[1].x, t.corners[1].y},
      q3{t.corners[3].x, t.corners[3].y};
  Point box[2];
  point_bounds({t.corners, 4}, 4, box);
  const Vec cb{(box[0].x + box[1].x) / 2, (box[0].y + box[1].y) / 2};
  const double w = std::fabs(def.p.x - def.q.x), h = std::fabs(def.p.y - def.q.y);
  const Vec ex = (1 / w) * (q3 - q0), ey = (1 / h) * (q1 - q0);
  xf_push_identity(emu.transforms);
  push2d(emu, xf_translation_node(kMatrix2D, cb.x, cb.y).matrix);
  if (t.mirror != 0) {
    const double th = style.scale;
    switch (style.modes[2]) {
      case kFlipY:
        push2d(emu, linear(1, 0, 0, -1));
        break;
      case kFlipX:
        push2d(emu, linear(-1, 0, 0, 1));
        break;
      case kFlipBoth:
        push2d(emu, linear(-1, 0, 0, -1));
        break;
      case kReflect:
        push2d(emu, linear(std::cos(th), std::sin(th), -std::sin(th), std::cos(th)));
        push2d(emu, linear(1, 0, 0, -1));
        push2d(emu, linear(std::cos(th), -std::sin(th), std::sin(th), std::cos(th)));
        break;
      default:
        break;
    }
  }
  push2d(emu, linear(ex.x, ey.x, ex.y, ey.y));
  push2d(emu,
         xf_translation_node(kMatrix2D, -(def.p.x + def.q.x) / 2, -(def.p.y + def.q.y) / 2).matrix);
  if (emu_capability_missing(emu, kCapSegments)) {
    constexpr double kIdentity2[4] = {1, 0, 0, 1};
    constexpr double kNoTranslation[2] = {0, 0};
    seg_replay(emu, def.segment, kIdentity2, kNoTranslation, 0);
  } else if (binding::Context* out = attr_output(emu)) {
    // A driver that copies segments itself gets the tile's whole map in the copy.
    const Matrix4& m = emu.transforms.nodes.back().composed;
    // [a b; c d]: x' = a x + b y + tx, y' = c x + d y + ty.
    const CgiValue matrix[4] = {out_real(*out, m[0]), out_real(*out, m[1]), out_real(*out, m[4]),
                                out_real(*out, m[5])};
    const CgiValue translation[2] = {out_vdc(*out, m[2]), out_vdc(*out, m[6])};
    CCopySeg(out, static_cast<std::uint32_t>(def.segment), matrix, translation, 1);
  }
  xf_pop_chain(emu.transforms);
}

}  // namespace

void fill_pattern_tiles(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  AttributeState& a = emu.attributes;
  const std::int32_t index = bundle_entry(a.fill.entries, a.fill.pattern_selector).pattern_index;
  PatternDef def;
  std::vector<std::int32_t>& drawing = emu.fills.patterns_drawing;
  if (!find_definition(emu, index, def) ||
      std::find(drawing.begin(), drawing.end(), index) != drawing.end())
    return;
  FillBundleEntry& style = bundle_entry(a.fill.entries, a.fill.style_selector);
  const std::uint16_t kept_style = style.interior_style;
  style.interior_style = kInteriorHollow;
  attr_sync_fill_decisions(emu);
  Point box[2];
  point_bounds({points, static_cast<std::size_t>(n)}, n, box);
  std::int32_t id = kFreshRegion;
  fill_begin_clip_region(emu, n, points, id);
  fill_aux_background(emu, n, points);

  Lattice lattice, placed;
  std::vector<PatternTile> tiles;
  const bool drawable = def.p.x != def.q.x && def.p.y != def.q.y && make_lattice(emu, lattice);
  const TilePieces pieces(emu.fills);
  if (drawable && geo_push(emu, drawing, index)) {
    std::int64_t a0 = 0, b0 = 0;
    seed_cell(emu, lattice, box, placed, a0, b0);
    const std::int64_t each = tile_pieces(emu, def.segment);
    bool complete = false;
    try {
      const std::int64_t most = std::min<std::int64_t>(kTileLimit, pieces.most_tiles(each));
      complete = collect(placed, a0, b0, box, static_cast<std::size_t>(most), tiles);
    } catch (const std::bad_alloc&) {
      emu_raise(emu, kErrorNoMemory);
    }
    std::int32_t tile_clip = kFreshRegion;
    if (complete) {
      pieces.take(static_cast<std::int64_t>(tiles.size()), each);
      for (const PatternTile& t : tiles) put_tile(emu, t, def, tile_clip);
    }
    if ((a.geo_pattern.first & kClipEachTile) != 0 &&
        !emu_capability_missing(emu, kCapProtectionRegions) && tile_clip != kFreshRegion)
      CSetProtRegionInd(attr_output(emu), tile_clip, 1);
    drawing.pop_back();
  }
  fill_end_clip_region(emu, id);
  style.interior_style = kept_style;
  attr_sync_fill_decisions(emu);
}

void fill_gradient_to_interp(EmulationState& emu, std::int32_t n, Point* points) {
  binding::Context* out = attr_output(emu);
  const GradientState& g = emu.attributes.gradient;
  if (n <= 0 || out == nullptr || g.colours.empty()) return;
  Point box[2];
  point_bounds({points, static_cast<std::size_t>(n)}, n, box);
  const double* e = emu.descriptors.vdc_extent;
  const double sy = e[3] - e[1] > 0 ? 1 : -1;
  const double x1 = box[0].x, x2 = box[1].x;
  const double ya = sy > 0 ? box[0].y : box[1].y, yb = sy > 0 ? box[1].y : box[0].y;
  std::int64_t angle = std::int64_t{g.angle} + 900;
  angle = ((angle % 3600) + 3600) % 3600;
  const double alpha = static_cast<double>(angle) * std::numbers::pi / 1800;
  const double s = std::sin(alpha), c = std::cos(alpha);
  Vec first, second;
  constexpr std::uint16_t kLinear = 1;
  if (g.style == kLinear) {
    const Vec d{10000 * c, 10000 * s};
    const Vec m{(x1 + x2) / 2, (box[0].y + box[1].y) / 2};
    const double ex = g.edge / 100.0 * (x2 - x1), ey = g.edge / 100.0 * (yb - ya);
    Vec corner;
    const bool up = sy > 0;
    if (angle >= 900 && angle < 1800)
      corner = {x1 + ex, up ? yb - ey : ya + ey};
    else if (angle >= 1800 && angle < 2700)
      corner = {x1 + ex, up ? ya + ey : yb - ey};
    else if (angle >= 2700 && angle < 3600)
      corner = {x2 - ex, up ? ya + ey : yb - ey};
    else
      corner = {x2 - ex, up ? yb - ey : ya + ey};
    const Vec cm = corner - m;
    const double t = (cm.x * d.x + cm.y * d.y) / (d.x * d.x + d.y * d.y);
    first = {m.x - t * d.x, m.y - t * d.y * sy};
    second = {m.x + t * d.x, m.y + t * d.y * sy};
  } else {
    const double hw = (x2 - x1) / 2, hh = (yb - ya) / 2;
    const double ox = (g.x_offset - 50) / 25.0 * hw, oy = (g.y_offset - 50) / 25.0 * hh * sy;
    first = {x1 + hw + ox, ya + hh + oy};
    double rho = std::max(std::fabs(ox) + hw, std::fabs(std::fabs(oy) * sy + hh));
    rho -= g.edge * rho / 50;
    const double kappa = rho * g.aspect;
    second = first + Vec{rho * s * sy + kappa * c, rho * c - kappa * s * sy};
  }
  const CgiPoint ends[2] = {out_point(*out, first.x, first.y), out_point(*out, second.x, second.y)};
  const CgiColour colours[2] = {out_colour(emu, g.colours.front()),
                                out_colour(emu, g.colours.back())};
  std::uint16_t kind = 1;
  if (g.style == 2 || g.style == 4) kind = 0;
  if (g.style == 3) kind = 2;
  CSetInterpIntDef(out, ends, colours, kind);
}

}  // namespace metaink::emulation
