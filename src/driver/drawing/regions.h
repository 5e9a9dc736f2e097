// Protection regions: shapes recorded from ordinary primitives that later limit drawing, as a
// clip (drawing only inside) or as a shield (drawing only outside).
//
// A metafile has no such object. While a region is recorded the output slots append their
// points, in device units, to it instead of drawing; whenever the set of active regions changes
// the driver writes clipping: in EMF a clip path of the region's outlines, in WMF clip rectangles
// from an even-odd scan conversion of them. Each active region sits in an attribute level of its
// own, in the order the regions were begun, so that popping levels removes exactly the clipping
// of the regions after a change, which are then applied again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "driver/metafile/records.h"
#include "driver/transform.h"

namespace metaink::driver {

struct Driver;

// PROTECTION REGION INDICATOR values. Indicators 2 and 2050 clip; every other active value
// shields. The "painted" kinds paint the region (or, for 2051, the device window) once.
enum RegionIndicator : std::uint32_t {
  kRegionOff = 1,
  kRegionClip = 2,
  kRegionShield = 3,
  kRegionOffPainted = 2048,
  kRegionClipPainted = 2050,
  kRegionShieldPaintsWindow = 2051,
};

// One recorded primitive: points in device units. An empty node ends a closed shape; a point
// with the closing flag ends its subpolygon.
struct RegionNode {
  std::vector<Point> points;
};

struct ProtectionRegion {
  std::uint32_t id = 0;
  std::uint32_t indicator = kRegionOff;
  std::vector<RegionNode> primitives;
  bool painted = false;
  std::optional<PointTransform> saved;  // the transformation when the indicator was last set
  std::uint64_t order = 0;              // rises with each BEGIN: the list order
  std::uint64_t points = 0;             // the recorded points
  std::optional<Box> box;               // their bounding box, once a coarse clip needed it
};

// An active region that holds an attribute level, and the level it pushed.
struct AppliedRegion {
  ProtectionRegion* region = nullptr;
  std::int32_t level = 0;
};

struct RegionState {
  // The regions by id; the list order is their `order`.
  std::unordered_map<std::uint32_t, std::unique_ptr<ProtectionRegion>> by_id;
  // The active regions by their list order, and those of them that hold an attribute level.
  std::map<std::uint64_t, ProtectionRegion*> active;
  std::vector<AppliedRegion> applied;
  ProtectionRegion* recording = nullptr;  // the region being recorded, or null
  std::uint64_t next_order = 0;
  // The work of applying regions in this picture: points, crossings and records written.
  std::uint64_t work = 0;
};

bool region_active(std::uint32_t indicator);

// Sets a region's indicator and rewrites the clipping of the active regions.
void dd_apply_prot_region(Driver& d, std::uint32_t id, std::uint32_t indicator);
// END PICTURE pops every level: the regions are switched off with them.
void regions_end_picture(Driver& d);

// While a region is recorded: appends the points (device units) as a recorded primitive, and
// an end of shape when `closes`. False when nothing is recorded, and the caller draws.
bool record_primitive(Driver& d, std::span<const Point> points, bool closes);
// While a region is recorded: ends its current shape. False when nothing is recorded.
bool record_shape_end(Driver& d);

// Clips to the outline `shape` (device units), in an attribute level of its own, and returns
// whether the level was pushed; the caller pops it after drawing.
bool push_shape_clip(Driver& d, std::span<const Point> shape);

}  // namespace metaink::driver
