#include "driver/drawing/regions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/budget.h"
#include "base/numeric.h"
#include "driver/drawing/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

// SelectClipPath modes.
constexpr std::int32_t kClipAnd = 1;
constexpr std::int32_t kClipDifference = 4;
constexpr std::int32_t kAlternate = 1;  // the even-odd fill rule

// Recorded points at this x are placeholders and bound nothing.
constexpr double kUnboundedX = 2147483647.0;

constexpr std::int32_t kDeviceLow = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t kDeviceHigh = std::numeric_limits<std::int16_t>::max();

bool is_clip(std::uint32_t indicator) {
  return indicator == kRegionClip || indicator == kRegionClipPainted;
}

using Shape = std::vector<Point>;

// The closed shapes of a region's primitives: a closing flag or an empty node ends one.
std::vector<Shape> shapes_of(std::span<const RegionNode> nodes) {
  std::vector<Shape> shapes;
  Shape current;
  const auto close = [&] {
    if (!current.empty()) shapes.push_back(std::move(current));
    current.clear();
  };
  for (const RegionNode& node : nodes) {
    if (node.points.empty()) close();
    for (const Point& p : node.points) {
      current.push_back(p);
      if ((p.flag & kPointClosesSubpolygon) != 0) close();
    }
  }
  close();
  return shapes;
}

std::int32_t device_coordinate(double v) {
  return std::clamp(round_nearest(v), kDeviceLow, kDeviceHigh);
}

// The shapes of at least two points as integer pairs and their counts.
struct Outline {
  std::vector<DevicePair> pairs;
  std::vector<std::uint32_t> counts;
};

Outline outline_of(std::span<const Shape> shapes) {
  Outline o;
  for (const Shape& s : shapes) {
    std::uint32_t n = 0;
    for (const Point& p : s) {
      if (p.x == kUnboundedX) continue;
      o.pairs.push_back({device_coordinate(p.x), device_coordinate(p.y)});
      ++n;
    }
    if (n >= 2) {
      o.counts.push_back(n);
    } else {
      o.pairs.resize(o.pairs.size() - n);
    }
  }
  return o;
}

// Spans of one row, [left, right) in device units.
using Span = std::pair<std::int32_t, std::int32_t>;

struct Edge {
  double x0, y0, slope;      // x = x0 + (y - y0) * slope
  std::int32_t top, bottom;  // rows [top, bottom)
};

// The work of a WMF clip. A row costs one crossing per edge over it; past this many crossings
// over the box the rows are taken in bands, each sampled at its centre, so that a region of
// thousands of tall edges is drawn coarser rather than in a longer loop.
constexpr std::uint64_t kMostCrossings = kPiecesOfOneElement;
// The most rectangles one clip writes. Past it the bands are made taller until it holds or the
// box is one band, whose spans are bounded by the outline's edges.
constexpr std::size_t kMostClipRectangles = 16384;
// Switching an early region re-applies every active region after it, so many switches of many
// large regions would write their outlines again each time. Past this much work in a picture
// (points, crossings and clip rectangles) a clip region is applied as its bounding box and a
// shield is left out: both hide no more than the region would, because drawing that the filter
// meant to show is worse lost than drawing that a region would have hidden is shown. Past twice
// this much, regions are left out altogether.
constexpr std::uint64_t kMostRegionWork = kPiecesOfOneElement;

// The outline's edges that are not horizontal, by their top row.
std::vector<Edge> edges_of(const Outline& o) {
  std::vector<Edge> edges;
  std::size_t start = 0;
  for (std::uint32_t n : o.counts) {
    for (std::size_t i = 0; i < n; ++i) {
      const DevicePair& a = o.pairs[start + i];
      const DevicePair& b = o.pairs[start + (i + 1) % n];
      if (a.y == b.y) continue;
      const double slope = static_cast<double>(b.x - a.x) / (b.y - a.y);
      edges.push_back({static_cast<double>(a.x), static_cast<double>(a.y), slope,
                       std::min(a.y, b.y), std::max(a.y, b.y)});
    }
    start += n;
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const Edge& a, const Edge& b) { return a.top < b.top; });
  return edges;
}

// The even-odd inside of the outline over [top, bottom) in bands of `band` rows, each sampled
// at its centre (a row's centre when `band` is 1); `row` receives the band's first row and its
// spans, and returns false to stop.
template <typename Row>
void scan_rows(std::span<const Edge> edges, std::int32_t top, std::int32_t bottom,
               std::int32_t band, Row row) {
  std::vector<const Edge*> active;
  std::vector<double> crossings;
  std::vector<Span> spans;
  std::size_t next = 0;
  for (std::int64_t y = top; y < bottom; y += band) {
    const std::int64_t end = std::min<std::int64_t>(y + band, bottom);
    const double centre = static_cast<double>(y + end) / 2;
    while (next < edges.size() && edges[next].top <= centre) active.push_back(&edges[next++]);
    std::erase_if(active, [centre](const Edge* e) { return e->bottom <= centre; });
    crossings.clear();
    for (const Edge* e : active) crossings.push_back(e->x0 + (centre - e->y0) * e->slope);
    std::sort(crossings.begin(), crossings.end());
    spans.clear();
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const std::int32_t left = round_nearest(crossings[i]);
      const std::int32_t right = round_nearest(crossings[i + 1]);
      if (right > left) spans.push_back({left, right});
    }
    if (!row(static_cast<std::int32_t>(y), spans)) return;
  }
}

// Collects one clip rectangle for each run of equal spans over consecutive rows. Players differ
// on a rectangle's bottom edge: GDI leaves the bottom row out, others take it as the last row
// inside and leave out one row fewer. Each rectangle therefore reaches one row past its run, so
// that stacked runs overlap rather than leave a seam under the second reading; under the first
// the overlap moves the outline by at most one unit, as rounding the crossings already does.
struct Runs {
  // The open runs, sorted by span (the spans of a row are sorted and apart), with their first
  // rows; the finished rectangles in the order they are written.
  std::vector<std::pair<Span, std::int32_t>> open, now;
  std::vector<Box> rectangles;

  void row(std::int32_t y, std::span<const Span> spans) {
    now.clear();
    auto it = open.begin();
    for (const Span& s : spans) {
      for (; it != open.end() && it->first < s; ++it) write(it->first, it->second, y);
      if (it != open.end() && it->first == s) {
        now.push_back(*it++);
      } else {
        now.push_back({s, y});
      }
    }
    for (; it != open.end(); ++it) write(it->first, it->second, y);
    std::swap(open, now);
  }
  void finish(std::int32_t bottom) {
    for (const auto& [s, first] : open) write(s, first, bottom);
    open.clear();
  }
  void write(const Span& s, std::int32_t first, std::int32_t end) {
    rectangles.push_back({s.first, first, s.second, end + 1});
  }
};

// The rectangles of a clip (the box's spans outside the region) or a shield (the spans inside
// it), in bands of `band` rows; stops early once there are more than the cap.
std::vector<Box> scan_rectangles(std::span<const Edge> edges, const Box& box, bool clip,
                                 std::int32_t band) {
  Runs runs;
  std::vector<Span> outside;
  scan_rows(edges, box.top, box.bottom, band, [&](std::int32_t y, std::span<const Span> inside) {
    if (!clip) {
      runs.row(y, inside);
    } else {
      outside.clear();
      std::int32_t x = box.left;
      for (const Span& s : inside) {
        if (s.first > x) outside.push_back({x, s.first});
        x = std::max(x, s.second);
      }
      if (box.right > x) outside.push_back({x, box.right});
      runs.row(y, outside);
    }
    return runs.rectangles.size() <= kMostClipRectangles;
  });
  runs.finish(box.bottom);
  return std::move(runs.rectangles);
}

// The box of the outline's points.
Box bounding_box(const Outline& o) {
  Box box{kDeviceHigh, kDeviceHigh, kDeviceLow, kDeviceLow};
  for (const DevicePair& p : o.pairs) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

// WMF: a clip keeps the box less the spans outside the region; a shield hides the spans
// inside it. Returns the work: the crossings scanned and the rectangles written.
std::uint64_t write_wmf_clip(MetafileOutput* out, const Outline& o, bool clip) {
  const Box box = bounding_box(o);
  if (clip) mf_intersect_cliprect(out, box);
  const std::vector<Edge> edges = edges_of(o);
  std::uint64_t crossings = 0;
  for (const Edge& e : edges) crossings += static_cast<std::uint64_t>(e.bottom - e.top);
  const std::int64_t rows = std::int64_t{box.bottom} - box.top;
  std::int64_t band = static_cast<std::int64_t>((crossings + kMostCrossings - 1) / kMostCrossings);
  band = std::clamp<std::int64_t>(band, 1, std::max<std::int64_t>(rows, 1));
  std::vector<Box> rectangles = scan_rectangles(edges, box, clip, static_cast<std::int32_t>(band));
  while (rectangles.size() > kMostClipRectangles && band < rows) {
    band = std::min(band * 2, rows);
    rectangles = scan_rectangles(edges, box, clip, static_cast<std::int32_t>(band));
  }
  for (const Box& r : rectangles) mf_exclude_cliprect(out, r);
  return std::min(crossings, kMostCrossings) + rectangles.size();
}

// The clipping of one region's outlines; returns the work (points, crossings and records
// written).
std::uint64_t write_clip(Driver& d, std::span<const Shape> shapes, bool clip) {
  MetafileOutput* out = d.context.output.get();
  if (writable(out) == nullptr) return 1;
  const Outline o = outline_of(shapes);
  if (o.counts.empty()) {
    // An empty region leaves nothing inside: a clip hides everything, a shield nothing.
    if (clip) mf_intersect_cliprect(out, {0, 0, 0, 0});
    return 1;
  }
  if (!is_emf(*out)) return o.pairs.size() + write_wmf_clip(out, o, clip);
  // The outlines go into the path as bare geometry: no pen, brush or fill of the picture's. The
  // path clips by the alternate rule, as the scan conversion does; the region's level keeps it.
  AttributeLevel& level = current_level(d.context.levels);
  if (level.fill_rule != kAlternate) {
    mf_set_polyfillmode(out, kAlternate);
    level.fill_rule = kAlternate;
  }
  mf_begin_path(out);
  write_polypolygon(*out, o.pairs, o.counts);
  mf_end_path(out);
  // Every clip is intersected with the clip in force, the first too: copying the path in place
  // would drop the picture's own clip rectangle.
  mf_select_clip_path(out, clip ? kClipAnd : kClipDifference);
  return o.pairs.size() + 4;
}

// The points of the shapes with each one's end flagged, for the polygon-set slot.
std::vector<Point> closed_points(std::span<const Shape> shapes) {
  std::vector<Point> points;
  for (const Shape& s : shapes) {
    for (const Point& p : s) points.push_back({p.x, p.y, kPointEdgeVisible});
    points.back().flag |= kPointClosesSubpolygon;
  }
  return points;
}

// Paints a region once with the current fill and edge attributes.
void paint_region(Driver& d, const ProtectionRegion& r) {
  std::vector<Point> points = closed_points(shapes_of(r.primitives));
  if (points.empty()) return;
  const std::uint32_t word = d.state.state_word;
  d.state.state_word = kStatePictureBody;
  d.state.slots.load_line(d);
  d.state.slots.load_fill(d);
  d.state.slots.load_edge(d);
  d.state.slots.polygon_set(d, points);
  d.state.state_word = word;
}

// The device window in one Rectangle record with the current pen and brush.
void paint_device_window(Driver& d) {
  MetafileOutput* out = d.context.output.get();
  if (writable(out) == nullptr) return;
  const Corners& w = d.state.picture.device_window;
  mf_rectangle(
      out, {saturate<std::int32_t>(w.first.x + 0.5), saturate<std::int32_t>(w.first.y + 0.5),
            saturate<std::int32_t>(w.second.x + 0.5), saturate<std::int32_t>(w.second.y + 0.5)});
}

// Pushes a level and writes the region's clipping into it, within the picture's work budget
// (kMostRegionWork). Returns false once the budget leaves no room for any more regions.
bool apply_level(Driver& d, ProtectionRegion& r) {
  RegionState& s = d.state.regions;
  if (s.work >= 2 * kMostRegionWork) return false;
  const bool coarse = s.work >= kMostRegionWork;
  if (coarse && !is_clip(r.indicator)) {
    ++s.work;
    return true;
  }
  if (dd_push_level(d.context.levels, d.context.output.get(), d.state.errors) != 0) return true;
  s.applied.push_back({&r, d.context.levels.current});
  s.work += 2;
  if (!coarse) {
    s.work += r.points + write_clip(d, shapes_of(r.primitives), is_clip(r.indicator));
  } else {
    // The box is found once; an empty region keeps its empty clip, which hides everything.
    if (!r.box) {
      s.work += r.points;
      const Outline o = outline_of(shapes_of(r.primitives));
      r.box = o.counts.empty() ? Box{0, 0, 0, 0} : bounding_box(o);
    }
    if (writable(d.context.output.get()) != nullptr)
      mf_intersect_cliprect(d.context.output.get(), *r.box);
    ++s.work;
  }
  if (r.indicator == kRegionShieldPaintsWindow && !r.painted) {
    paint_device_window(d);
    r.painted = true;
  }
  return true;
}

// Pops the levels of the regions from `order` on, in the list.
void pop_from(Driver& d, std::uint64_t order) {
  std::vector<AppliedRegion>& applied = d.state.regions.applied;
  while (!applied.empty() && applied.back().region->order >= order) {
    while (d.context.levels.current >= applied.back().level)
      dd_pop_level(d.context.levels, d.context.output.get());
    applied.pop_back();
  }
}

// Keeps the index of active regions in step with an indicator.
void set_indicator(RegionState& s, ProtectionRegion& r, std::uint32_t indicator) {
  r.indicator = indicator;
  if (region_active(indicator)) {
    s.active[r.order] = &r;
  } else {
    s.active.erase(r.order);
  }
}

}  // namespace

bool region_active(std::uint32_t indicator) {
  return indicator != kRegionOff && indicator != kRegionOffPainted;
}

void dd_apply_prot_region(Driver& d, std::uint32_t id, std::uint32_t indicator) {
  RegionState& s = d.state.regions;
  const auto it = s.by_id.find(id);
  if (it == s.by_id.end()) return;
  ProtectionRegion& r = *it->second;
  pop_from(d, r.order);
  set_indicator(s, r, indicator);
  r.saved.reset();
  if (indicator != kRegionOffPainted) r.saved = d.state.transform.current;
  if ((indicator == kRegionOffPainted || indicator == kRegionClipPainted) && !r.painted) {
    paint_region(d, r);
    r.painted = true;
  }
  for (auto it = s.active.lower_bound(r.order); it != s.active.end(); ++it)
    if (!apply_level(d, *it->second)) break;
}

void regions_end_picture(Driver& d) {
  RegionState& s = d.state.regions;
  s.applied.clear();
  for (auto& [order, r] : s.active) r->indicator = kRegionOff;
  s.active.clear();
  s.work = 0;
}

bool record_primitive(Driver& d, std::span<const Point> points, bool closes) {
  ProtectionRegion* r = d.state.regions.recording;
  if (r == nullptr || (d.state.state_word & kStateRecording) == 0) return false;
  r->primitives.push_back({{points.begin(), points.end()}});
  r->points += points.size();
  r->box.reset();
  if (closes) r->primitives.emplace_back();
  return true;
}

bool record_shape_end(Driver& d) { return record_primitive(d, {}, false); }

bool push_shape_clip(Driver& d, std::span<const Point> shape) {
  if (dd_push_level(d.context.levels, d.context.output.get(), d.state.errors) != 0) return false;
  const Shape outline(shape.begin(), shape.end());
  write_clip(d, std::span(&outline, 1), true);
  return true;
}

void dd_begin_prot_region(Driver& d, const Element& e) {
  const auto id = field_at<std::uint32_t>(e, kParameters);
  RegionState& s = d.state.regions;
  if (const auto it = s.by_id.find(id); it != s.by_id.end()) {
    if (region_active(it->second->indicator)) dd_apply_prot_region(d, id, kRegionOff);
    s.active.erase(it->second->order);
    s.by_id.erase(it);
  }
  auto r = std::make_unique<ProtectionRegion>();
  r->id = id;
  r->order = s.next_order++;
  s.recording = r.get();
  s.by_id[id] = std::move(r);
  d.state.state_word |= kStateRecording;
}

void dd_end_prot_region(Driver& d, const Element&) {
  RegionState& s = d.state.regions;
  // The last shape of a recording is closed.
  if (s.recording != nullptr && !s.recording->primitives.empty() &&
      !s.recording->primitives.back().points.empty())
    s.recording->primitives.emplace_back();
  s.recording = nullptr;
  d.state.state_word &= ~static_cast<std::uint32_t>(kStateRecording);
}

void dd_prot_region_indicator(Driver& d, const Element& e) {
  dd_apply_prot_region(d, field_at<std::uint32_t>(e, kParameters),
                       field_at<std::uint32_t>(e, kParameters + 4));
}

}  // namespace metaink::driver
