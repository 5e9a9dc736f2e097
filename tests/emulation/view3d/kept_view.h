// What the 3-D tests share: 3-D points, and a picture whose one view the layer keeps for a
// driver without 3-D views.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "emulation/geometry/geo_support.h"

namespace metaink::test {

// The driver's capability of 3-D views.
inline constexpr std::int32_t kViewCapability = 76;

inline CgiPoint3 p3(double x, double y, double z) { return {cgi_f64(x), cgi_f64(y), cgi_f64(z)}; }

// A driver without 3-D views, so that the layer keeps them: one view along `normal` from
// `reference`, with the 3-D extent (0, 0, 0)-(100, 50, 10), drawn; nothing recorded yet.
struct KeptView : LayerOnRecorder {
  explicit KeptView(const std::function<void(RecordingDriver&)>& setup, double rx = -50,
                    std::array<double, 3> normal = {0, 0, 1})
      : LayerOnRecorder([setup](RecordingDriver& d) {
          d.capabilities[kViewCapability] = 0;
          if (setup) setup(d);
        }) {
    C_OpenDevice(ctx, "views");
    CSetVDCType(ctx, 1);
    C_BeginPic(ctx, "views");
    const CgiPoint extent[2] = {at(-1000, -1000), at(1000, 1000)};
    CSetVDCExtent(ctx, extent);
    C_BeginViewDescription(ctx, 7, 1);
    const CgiPoint3 reference = p3(rx, 0, 0);
    const CgiValue n[3] = {cgi_f64(normal[0]), cgi_f64(normal[1]), cgi_f64(normal[2])};
    const CgiValue up[3] = {cgi_f64(0), cgi_f64(1), cgi_f64(0)};
    C_SetViewOrientation(ctx, &reference, n, up);
    const CgiPoint3 box[2] = {p3(0, 0, 0), p3(100, 50, 10)};
    C_SetVDCExtent3D(ctx, box);
    C_EndViewDescription(ctx);
    C_BeginPicBody(ctx);
    C_SetViewStatus(ctx, 7, 1);
    forget();
  }
};

// Polygons that reached the driver, as their points.
inline std::vector<std::vector<Point>> polygons(const KeptView& l) {
  std::vector<std::vector<Point>> out;
  for (const auto& e : l.of(element::kPolygon)) out.push_back(points_of(e));
  return out;
}

}  // namespace metaink::test
