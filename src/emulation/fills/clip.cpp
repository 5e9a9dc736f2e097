// Fill clips: a protection region opened around a polygon so that the lines and tiles of an
// emulated fill, drawn over the polygon's whole bounding box, stay inside it.
#include <algorithm>

#include "emulation/attributes/send.h"
#include "emulation/geometry/work.h"
#include "emulation/replay.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// What the fill clips know of a region id; the layer's region list knows every id in use.
constexpr std::uint8_t kRegionFree = 0;
constexpr std::uint8_t kRegionFillOn = 2;
constexpr std::uint8_t kRegionFillOff = 3;
constexpr std::int32_t kInsideIndicator = 2;  // draws only inside the region
constexpr std::int32_t kOffIndicator = 1;     // the region no longer clips

bool table_ready(EmulationState& emu) {
  std::vector<std::uint8_t>& regions = emu.fills.regions;
  if (!regions.empty()) return true;
  return geo_fit(emu, regions, kRegionIds);
}

bool in_use(const EmulationState& emu, std::int32_t id) {
  return emu.fills.regions[static_cast<std::size_t>(id)] != kRegionFree ||
         emu.replay.definitions.region_of.count(static_cast<std::uint32_t>(id)) != 0;
}

// The lowest id that no region holds; once every id is taken, the lowest fill clip that is
// switched off (never a client's region), else the lowest fill clip.
std::int32_t fresh_id(EmulationState& emu) {
  if (!table_ready(emu)) return 0;
  FillState& f = emu.fills;
  while (f.lowest_free < kRegionIds && in_use(emu, f.lowest_free)) ++f.lowest_free;
  if (f.lowest_free < kRegionIds) return f.lowest_free;
  for (const std::uint8_t holder : {kRegionFillOff, kRegionFillOn}) {
    const auto at = std::find(f.regions.begin(), f.regions.end(), holder);
    if (at != f.regions.end()) return static_cast<std::int32_t>(at - f.regions.begin());
  }
  return 0;
}

void hold(EmulationState& emu, std::int32_t id, std::uint8_t holder) {
  if (id < 0 || id >= kRegionIds || !table_ready(emu)) return;
  emu.fills.regions[static_cast<std::size_t>(id)] = holder;
}

bool has_regions(const EmulationState& emu) {
  return !emu_capability_missing(emu, kCapProtectionRegions);
}

// Calls `each` (count, first point) for every subpath, each ending at a closing flag or the
// list's end, so that a polygon set's holes and pieces stay apart in the clip.
template <typename PointT, typename Each>
void for_each_subpath(std::int32_t n, PointT* points, const Each& each) {
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if ((points[i].flag & kPointClosesSubpolygon) == 0 && i + 1 < n) continue;
    each(i + 1 - start, points + start);
    start = i + 1;
  }
}

// The clip outline: one POLYGON per subpath.
void send_outline(EmulationState& emu, std::int32_t n, const Point* points) {
  for_each_subpath(n, points, [&](std::int32_t count, const Point* first) {
    geo_send_points(emu, element::kPolygon, count, first);
  });
}

}  // namespace

void fill_reset_regions(EmulationState& emu) {
  std::fill(emu.fills.regions.begin(), emu.fills.regions.end(), kRegionFree);
  emu.fills.lowest_free = 0;
}

std::int32_t fill_begin_clip_region(EmulationState& emu, std::int32_t n, const Point* points,
                                    std::int32_t& id) {
  if (id == kFreshRegion) id = fresh_id(emu);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return id;
  const std::uint16_t style = fill_style_entry(emu.attributes).interior_style;
  CSetFillIntStyle(out, kInteriorHollow);
  hold(emu, id, kRegionFillOn);
  // The layer's list holds the id from now on; a recording the client has open goes on.
  StoredRecords* recording = emu.core.region_recording;
  if (id >= 0) emu_open_prot_region(emu, static_cast<std::uint32_t>(id));
  emu.core.region_recording = recording;
  const bool regions = has_regions(emu);
  if (regions) CBegProtRegion(out, id);
  if (!emu_fill_needs_emulation(emu, geocap::kOwnOutput) && !emu.core.warp_active &&
      !emu.core.path_capture) {
    send_outline(emu, n, points);
  } else {
    // Under a warp or a capture each subpath is a closed outline of its own: joined into one,
    // the pieces of a set would gain edges from one subpath to the next.
    std::vector<Point>& copy = emu.fills.clip;
    if (geo_fit(emu, copy, static_cast<std::size_t>(n))) {
      std::copy(points, points + n, copy.begin());
      for_each_subpath(n, copy.data(), [&](std::int32_t count, Point* first) {
        geo_closed_polygon_out(emu, count, first);
      });
    }
  }
  if (regions) {
    CEndProtRegion(out);
    CSetProtRegionInd(out, id, kInsideIndicator);
  }
  CSetFillIntStyle(out, style);
  return id;
}

void fill_end_clip_region(EmulationState& emu, std::int32_t id) {
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const FillArea& fill = emu.attributes.fill;
  const std::uint16_t style = fill_style_entry(emu.attributes).interior_style;
  const ColourSpec colour = bundle_entry(fill.entries, fill.colour_selector).colour;
  CSetFillIntStyle(out, kInteriorSolid);
  attr_send_colour(emu, emu.descriptors.auxiliary_colour, CSetFillColr);
  if (has_regions(emu)) CSetProtRegionInd(out, id, kOffIndicator);
  hold(emu, id, kRegionFillOff);
  CSetFillIntStyle(out, style);
  attr_send_colour(emu, colour, CSetFillColr);
}

}  // namespace metaink::emulation
