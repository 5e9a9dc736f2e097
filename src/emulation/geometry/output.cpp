// The emitters of the layer's own outlines and the roads that lead to them: capture, warp
// subdivision, or straight out. The emitters run the fill emulation a polygon needs, bend the
// points through the warp and send them in the output's VDC form.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/budget.h"
#include "base/numeric.h"
#include "binding/element_io.h"
#include "emulation/geometry/work.h"
#include "platform/platform.h"

namespace metaink::emulation {
namespace {

// Interior styles the emitters send after an emulated fill.
constexpr std::uint16_t kInteriorEmpty = 4;
constexpr std::uint16_t kInteriorInterpolatedStyle = 6;
// Room a point buffer takes beyond what an append needs.
constexpr std::uint32_t kPtbufSlack = 1024;
// Outcode tolerance: a point this close outside a side counts as inside.
constexpr double kOutcodeTolerance = 1e-5;
// Rounds of the clip test: each moves one end onto a side, so four settle any segment.
constexpr int kClipRounds = 4;
// The points a warp's subdivision gives one outline at most, in all its edges.
constexpr std::int64_t kMostSubdividedPoints = kPiecesOfOneElement;

bool closes(const Point& p) { return (p.flag & kPointClosesSubpolygon) != 0; }

// The subdivided polyline: every edge in pieces, then the last point whole.
bool subdivide_open(EmulationState& emu, std::int32_t n, const Point* points) {
  std::vector<Point>& out = emu.geometry.subdivided;
  out.clear();
  const std::int32_t most = geo_pieces_per_edge(emu, n - 1);
  for (std::int32_t i = 0; i + 1 < n; ++i)
    if (!geo_append_edge(emu, out, points[i], points[i + 1], points[i].flag, points[i].flag, most))
      return false;
  geo_pieces_taken(emu, out.size());
  return geo_push(emu, out, points[n - 1]);
}

// The subdivided polygon set: every point starts an edge, to the next point or, at a closing
// flag (or the list's last point), back to its subpath's first point. Only the last piece of a
// closing edge keeps the closing bit.
bool subdivide_set(EmulationState& emu, std::int32_t n, const Point* points) {
  std::vector<Point>& out = emu.geometry.subdivided;
  out.clear();
  const std::int32_t most = geo_pieces_per_edge(emu, n);
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    if (closes(points[i]) || last) {
      const std::uint16_t open_flag = points[i].flag & ~kPointClosesSubpolygon;
      const std::uint16_t close_flag = points[i].flag | kPointClosesSubpolygon;
      if (!geo_append_edge(emu, out, points[i], points[start], open_flag, close_flag, most))
        return false;
      start = i + 1;
    } else if (!geo_append_edge(emu, out, points[i], points[i + 1], points[i].flag, points[i].flag,
                                most)) {
      return false;
    }
  }
  geo_pieces_taken(emu, out.size());
  return true;
}

void warp(EmulationState& emu, std::int32_t n, Point* points) {
  if (emu.core.warp_active && emu.geometry.hooks.warp != nullptr)
    emu.geometry.hooks.warp(emu, n, points);
}

// Draws the interior that the driver lacks and puts the attributes back; true when an
// interpolated interior was set up for the polygon that follows.
bool emulate_fill(EmulationState& emu, std::int32_t n, Point* points) {
  AttributeState& a = emu.attributes;
  const LineArea line = a.line;
  const EdgeArea edge = a.edge;
  const FillArea fill = a.fill;
  const GeoHooks& hooks = emu.geometry.hooks;
  const GeoFillPieces pieces(emu);
  bool interpolated = false;
  switch (fill_style_entry(a).interior_style) {
    case kInteriorHatch:
      if (hooks.hatch != nullptr) hooks.hatch(emu, n, points);
      break;
    case kInteriorGeometricPattern:
      if (hooks.pattern != nullptr) hooks.pattern(emu, n, points);
      break;
    case kInteriorGradient:
      if (!emu_capability_missing(emu, kCapInteriorStyle6) && hooks.gradient != nullptr) {
        hooks.gradient(emu, n, points);
        interpolated = true;
      }
      break;
    default:
      break;
  }
  a.line = line;
  a.edge = edge;
  a.fill = fill;
  if (hooks.put_attributes != nullptr) hooks.put_attributes(emu);
  return interpolated;
}

// The POLYGON and POLYGON SET emitters' common steps.
void polygon_emit(EmulationState& emu, std::int32_t n, const Point* points, bool set) {
  if (n <= 0) return;
  // The list is this call's own: the fill below draws its clip outline through these emitters
  // again, and a shared list would grow (and move) under the outer polygon's points.
  std::vector<Point> work;
  if (!geo_fit(emu, work, static_cast<std::size_t>(n))) return;
  std::memcpy(work.data(), points, sizeof(Point) * static_cast<std::size_t>(n));
  // A client's protection region is being recorded: its outline is the clip, not a picture.
  const bool emulated =
      emu_fill_needs_emulation(emu, geocap::kOwnOutput) && !geo_mode(emu, kModeRecordingRegion);
  bool interpolated = false;
  if (emulated) interpolated = emulate_fill(emu, n, work.data());
  if (!geo_mode(emu, kModeBlockTextRegion)) warp(emu, n, work.data());
  if (emulated) {
    const std::uint16_t style = interpolated ? kInteriorInterpolatedStyle : kInteriorEmpty;
    binding::send(&geo_output(emu), element::kInteriorStyle, binding::word(style));
  }
  if (!set) {
    geo_send_points(emu, element::kPolygon, n, work.data());
  } else if (n >= kPolygonSetLimit) {
    emu_raise(emu, kErrorPolygonSetTooLarge);
  } else {
    geo_send_flagged(emu, n, work.data());
  }
}

}  // namespace

std::int32_t geo_pieces_per_edge(const EmulationState& emu, std::int64_t edges) {
  std::int64_t room = kMostSubdividedPoints;
  const GeometryState& g = emu.geometry;
  if (g.fill_pieces_left >= 0) room = std::min({room, g.fill_pieces_left, g.fill_pieces_each});
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      room / std::max<std::int64_t>(edges, 1), 1, std::numeric_limits<std::int32_t>::max()));
}

void geo_pieces_taken(EmulationState& emu, std::size_t pieces) {
  std::int64_t& left = emu.geometry.fill_pieces_left;
  if (left >= 0) left = std::max<std::int64_t>(0, left - static_cast<std::int64_t>(pieces));
}

GeoFillPieces::GeoFillPieces(EmulationState& state)
    : emu(state), outer(state.geometry.fill_pieces_left < 0) {
  if (!outer) return;
  emu.geometry.fill_pieces_left = kMostSubdividedPoints;
  emu.geometry.fill_pieces_each = kMostSubdividedPoints;
}

GeoFillPieces::~GeoFillPieces() {
  if (outer) emu.geometry.fill_pieces_left = -1;
}

void GeoFillPieces::spread(double outlines) const {
  if (!outer) return;
  const double each = static_cast<double>(kMostSubdividedPoints) / std::max(outlines, 1.0);
  emu.geometry.fill_pieces_each = saturate<std::int64_t>(std::max(each, 1.0));
}

bool geo_append_edge(EmulationState& emu, std::vector<Point>& out, const Point& p, const Point& q,
                     std::uint16_t flag, std::uint16_t last_flag, std::int32_t most) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double a = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
  std::int32_t k = std::min(emu_curve_segments(emu, length), std::max(most, 1));
  if (k == 2) k = 1;
  const std::size_t base = out.size();
  if (!geo_fit(emu, out, base + static_cast<std::size_t>(k))) return false;
  const double piece = length / k;
  for (std::int32_t j = 0; j < k; ++j) {
    Point& v = out[base + static_cast<std::size_t>(j)];
    v = p;
    v.x = p.x + j * piece * std::cos(a);
    v.y = p.y + j * piece * std::sin(a);
    v.flag = j + 1 == k ? last_flag : flag;
  }
  return true;
}

const CgiPoint* geo_converted(EmulationState& emu, std::int32_t n, const Point* points) {
  std::vector<CgiPoint>& out = emu.geometry.out;
  if (!geo_fit(emu, out, static_cast<std::size_t>(n))) return nullptr;
  binding::vdc_points(geo_output(emu), std::span(points, static_cast<std::size_t>(n)), out.data());
  return out.data();
}

void geo_send_points(EmulationState& emu, element::Code code, std::int32_t n, const Point* points) {
  binding::send(&geo_output(emu), code, binding::layer_points(n, points));
}

void geo_send_flagged(EmulationState& emu, std::int32_t n, const Point* points) {
  std::vector<CgiFlaggedPoint>& out = emu.geometry.out_flagged;
  if (!geo_fit(emu, out, static_cast<std::size_t>(n))) return;
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = CgiFlaggedPoint{};
    out[i].x = geo_vdc(emu, points[i].x);
    out[i].y = geo_vdc(emu, points[i].y);
    out[i].flag = points[i].flag;
  }
  const CgiFlaggedPoint* list = out.data();
  binding::send(&geo_output(emu), element::kPolygonSet,
                [n, list](binding::Context& c) { c.slots.flagged_points(c, n, list); });
}

void geo_send_bare(EmulationState& emu, element::Code code32, element::Code code16) {
  binding::Context* out = &geo_output(emu);
  binding::send(out, binding::by_protocol(out, code32, code16));
}

std::uint32_t ptbuf_append(EmulationState& emu, PointBuffer& buffer, const void* source,
                           std::uint32_t n, std::uint32_t item_size, std::uint32_t mode) {
  if (mode == kPtbufReplace) buffer.used = buffer.count = 0;
  const std::uint64_t size = std::uint64_t{n} * item_size;
  const std::uint64_t needed = std::uint64_t{buffer.used} + size;
  if (needed + kPtbufSlack > UINT32_MAX) {
    emu_raise(emu, kErrorNoMemory);
    return 0;
  }
  if (buffer.capacity <= needed) {
    // At least double, so that a buffer filled item by item reallocates rarely.
    const std::uint64_t grown =
        buffer.data != nullptr
            ? std::max<std::uint64_t>(buffer.capacity + size + kPtbufSlack, 2ull * buffer.capacity)
            : size + kPtbufSlack;
    void* block = buffer.data != nullptr ? platform::heap_realloc(buffer.data, grown)
                                         : platform::heap_alloc(grown);
    if (block == nullptr || grown > UINT32_MAX) {
      if (block != nullptr && buffer.data == nullptr) platform::heap_free(block);
      emu_raise(emu, kErrorNoMemory);
      return 0;
    }
    if (buffer.data == nullptr) std::memset(block, 0, grown);
    buffer.data = static_cast<std::uint8_t*>(block);
    buffer.capacity = static_cast<std::uint32_t>(grown);
  }
  if (source != nullptr) std::memcpy(buffer.data + buffer.used, source, size);
  buffer.used += static_cast<std::uint32_t>(size);
  buffer.count += n;
  return 1;
}

void ptbuf_free(PointBuffer& buffer) {
  platform::heap_free(buffer.data);
  buffer = PointBuffer{};
}

void geo_polyline_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  if (emu.core.path_capture) {
    fig_add_points(emu, n, points);
  } else if (!emu.core.warp_active) {
    geo_polyline_emit(emu, n, points);
  } else if (subdivide_open(emu, n, points)) {
    std::vector<Point>& s = emu.geometry.subdivided;
    geo_polyline_emit(emu, static_cast<std::int32_t>(s.size()), s.data());
  }
}

void geo_disjoint_polyline_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0 || n % 2 != 0) return;
  for (std::int32_t i = 0; i + 1 < n; i += 2) {
    if (emu.core.path_capture) {
      fig_add_points(emu, 2, points + i);
    } else if (!emu.core.warp_active) {
      geo_polyline_emit(emu, 2, points + i);
    } else if (subdivide_open(emu, 2, points + i)) {
      std::vector<Point>& s = emu.geometry.subdivided;
      geo_polyline_emit(emu, static_cast<std::int32_t>(s.size()), s.data());
    }
  }
}

void geo_polygon_out(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  if (emu.core.path_capture) {
    // Each subpath of the set stays a subpath of the figure, so holes stay holes.
    fig_close_subpath(emu);
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!closes(points[i]) && i + 1 < n) continue;
      fig_add_points(emu, i + 1 - start, points + start);
      fig_close_subpath(emu);
      start = i + 1;
    }
  } else if (!emu.core.warp_active || geo_mode(emu, kModeBlockTextRegion)) {
    fill_polygon_set_out(emu, n, points);
  } else if (subdivide_set(emu, n, points)) {
    std::vector<Point>& s = emu.geometry.subdivided;
    fill_polygon_set_out(emu, static_cast<std::int32_t>(s.size()), s.data());
  }
}

void fill_polygon_out(EmulationState& emu, std::int32_t n, Point* points) {
  polygon_emit(emu, n, points, false);
}

void fill_polygon_set_out(EmulationState& emu, std::int32_t n, Point* points) {
  polygon_emit(emu, n, points, true);
}

void geo_polyline_emit(EmulationState& emu, std::int32_t n, Point* points) {
  if (n <= 0) return;
  warp(emu, n, points);
  geo_send_points(emu, element::kPolyline, n, points);
}

void geo_disjoint_polyline_emit(EmulationState& emu, std::int32_t n, Point* points) {
  if (n < 1 || n % 2 != 0) return;
  for (std::int32_t i = 0; i + 1 < n; i += 2) geo_polyline_emit(emu, 2, points + i);
}

std::int32_t geo_drop_repeated_points(std::int32_t n, Point* points) {
  if (n <= 0) return 0;
  if (n < 2) return n;
  std::int32_t kept = 1;
  double before_x = points[0].x, before_y = points[0].y;
  for (std::int32_t i = 1; i < n; ++i) {
    const double x = points[i].x, y = points[i].y;
    if (x != before_x || y != before_y) {
      points[kept].x = x;
      points[kept].y = y;
      ++kept;
    }
    before_x = x;
    before_y = y;
  }
  return kept;
}

std::uint32_t geo_outcode(double x, double y, double xmin, double ymin, double xmax, double ymax) {
  std::uint32_t code = 0;
  if (y - ymax > kOutcodeTolerance) {
    code |= kOutAbove;
  } else if (ymin - y > kOutcodeTolerance) {
    code |= kOutBelow;
  }
  if (x - xmax > kOutcodeTolerance) {
    code |= kOutRight;
  } else if (xmin - x > kOutcodeTolerance) {
    code |= kOutLeft;
  }
  return code;
}

bool geo_clip_line(const Point segment[2], const Point rectangle[2]) {
  double x0 = segment[0].x, y0 = segment[0].y;
  const double x1 = segment[1].x, y1 = segment[1].y;
  const double xmin = rectangle[0].x, ymin = rectangle[0].y;
  const double xmax = rectangle[1].x, ymax = rectangle[1].y;
  for (const double v : {x0, y0, x1, y1, xmin, ymin, xmax, ymax})
    if (!std::isfinite(v)) return false;
  const std::uint32_t c1 = geo_outcode(x1, y1, xmin, ymin, xmax, ymax);
  for (int round = 0; round <= kClipRounds; ++round) {
    const std::uint32_t c0 = geo_outcode(x0, y0, xmin, ymin, xmax, ymax);
    if (c0 == 0 || c1 == 0) return true;
    if ((c0 & c1) != 0 || round == kClipRounds) return false;
    if ((c0 & (kOutAbove | kOutBelow)) != 0) {
      const double y = (c0 & kOutAbove) != 0 ? ymax : ymin;
      x0 = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
      y0 = y;
    } else {
      const double x = (c0 & kOutRight) != 0 ? xmax : xmin;
      y0 = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
      x0 = x;
    }
  }
  return false;
}

}  // namespace metaink::emulation
