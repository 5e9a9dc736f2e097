/*
 * Replays the clipping records of a WMF or EMF and tells whether a point is visible under the
 * resulting clip. Records go to clip_step in file order; it collects clip operations, saved states
 * and, for EMF, the current path. visible() then runs the collected operations for one point,
 * testing paths by counting the edges a ray crosses. distance_to_edges measures how near a point
 * lies to an outline.
 */
#include "support/clip_replay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace metaink::testing {
namespace {

// WMF functions and EMF record types.
constexpr std::uint32_t kWmfSaveDc = 0x001E, kWmfRestoreDc = 0x0127, kWmfIntersect = 0x0416,
                        kWmfExclude = 0x0415, kWmfPolyFillMode = 0x0106;
constexpr std::uint32_t kEmfSaveDc = 33, kEmfRestoreDc = 34, kEmfIntersect = 30, kEmfExclude = 29,
                        kEmfBeginPath = 59, kEmfSelectClipPath = 67, kEmfPolyPolygon16 = 91,
                        kEmfPolygon16 = 86, kEmfPolyFillMode = 19;
constexpr std::int32_t kAlternate = 1;
constexpr std::int32_t kRgnAnd = 1, kRgnDiff = 4, kRgnCopy = 5;

// Right and bottom edges are outside, so boxes that share an edge never both contain a point on
// it.
bool inside_box(const Box& b, double x, double y) {
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// Calls `crossing(+1 or -1)` for each edge of the rings that crosses the ray from (x, y) to the
// right, with the edge's direction.
template <typename Crossing>
void ray_crossings(const std::vector<std::vector<Pair>>& rings, double x, double y,
                   Crossing crossing) {
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Pair& a = ring[i];
      const Pair& b = ring[(i + 1) % ring.size()];
      // Counting y itself on one side only makes a vertex on the ray count once. It also skips
      // level edges, so the division below never has a zero divisor.
      if ((a.second <= y) == (b.second <= y)) continue;
      const double t = (y - a.second) / (b.second - a.second);
      if (a.first + t * (b.first - a.first) > x) crossing(b.second > a.second ? 1 : -1);
    }
  }
}

// Two nested rings drawn the same way add up to 2, inside; drawn in opposite ways they cancel to
// 0, a hole.
bool inside_winding(const std::vector<std::vector<Pair>>& rings, double x, double y) {
  int winding = 0;
  ray_crossings(rings, x, y, [&](int direction) { winding += direction; });
  return winding != 0;
}

void restore(ClipReplay& replay, std::int32_t relative) {
  if (relative >= 0 || replay.saved.empty()) return;
  // -1 means the latest save. With three saves, -2 restores the second and leaves one; a count
  // beyond the stack takes the oldest.
  const std::size_t pops =
      std::min<std::size_t>(static_cast<std::size_t>(-relative), replay.saved.size());
  replay.current = replay.saved[replay.saved.size() - pops];
  replay.saved.resize(replay.saved.size() - pops);
}

}  // namespace

void clip_step(ClipReplay& replay, const MetaRecord& record, Format format) {
  ClipState& c = replay.current;
  const bool emf = format == Format::kEmf;
  const std::uint32_t t = record.type;
  if (t == (emf ? kEmfSaveDc : kWmfSaveDc)) {
    replay.saved.push_back(c);
  } else if (t == (emf ? kEmfRestoreDc : kWmfRestoreDc)) {
    restore(replay, emf ? record.i32(0) : record.i16(0));
  } else if (t == (emf ? kEmfIntersect : kWmfIntersect)) {
    // The kind is left at its default, which has to be kIntersect.
    ClipOperation op;
    op.box = *box_of(record, format);
    c.operations.push_back(op);
  } else if (t == (emf ? kEmfExclude : kWmfExclude)) {
    ClipOperation op;
    op.kind = ClipOperation::kExclude;
    op.box = *box_of(record, format);
    c.operations.push_back(op);
  } else if (t == (emf ? kEmfPolyFillMode : kWmfPolyFillMode)) {
    // The fill mode is part of the clip state, so saving and restoring carry it along.
    c.even_odd = (emf ? record.i32(0) : record.i16(0)) == kAlternate;
  } else if (emf && t == kEmfBeginPath) {
    replay.path.clear();
  } else if (emf && t == kEmfPolyPolygon16) {
    for (auto& ring : polygons_of(record, format)) replay.path.push_back(ring);
  } else if (emf && t == kEmfPolygon16) {
    replay.path.push_back(points_of(record, format));
  } else if (emf && t == kEmfSelectClipPath) {
    const std::int32_t mode = record.i32(0);
    // A copy replaces the whole clip, so earlier operations no longer matter.
    if (mode == kRgnCopy) c.operations.clear();
    ClipOperation op;
    op.kind = ClipOperation::kPath;
    op.rings = replay.path;
    // Fixed at selection: a later change of fill mode does not alter this clip.
    op.even_odd = c.even_odd;
    op.mode = mode;
    c.operations.push_back(op);
  }
}

bool inside_even_odd(const std::vector<std::vector<Pair>>& rings, double x, double y) {
  bool in = false;
  ray_crossings(rings, x, y, [&](int) { in = !in; });
  return in;
}

bool visible(const ClipState& state, double x, double y) {
  // With no operations nothing is clipped. Order matters, as each step works on the result so far.
  bool in = true;
  for (const ClipOperation& op : state.operations) {
    switch (op.kind) {
      case ClipOperation::kIntersect:
        in = in && inside_box(op.box, x, y);
        break;
      case ClipOperation::kExclude:
        in = in && !inside_box(op.box, x, y);
        break;
      case ClipOperation::kPath: {
        const bool path =
            op.even_odd ? inside_even_odd(op.rings, x, y) : inside_winding(op.rings, x, y);
        if (op.mode == kRgnCopy) in = path;
        if (op.mode == kRgnAnd) in = in && path;
        if (op.mode == kRgnDiff) in = in && !path;
        break;
      }
    }
  }
  return in;
}

double distance_to_edges(const std::vector<std::vector<Pair>>& rings, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const double ax = ring[i].first, ay = ring[i].second;
      const double bx = ring[(i + 1) % ring.size()].first, by = ring[(i + 1) % ring.size()].second;
      const double dx = bx - ax, dy = by - ay;
      const double length = dx * dx + dy * dy;
      // `length` is the squared length. For the edge (0,0)-(10,0) and the point (13,4), t is 1.3,
      // clamped to 1, and the distance is 5. An edge of no length uses its start point.
      const double t =
          length > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
  }
  return best;
}

}  // namespace metaink::testing
