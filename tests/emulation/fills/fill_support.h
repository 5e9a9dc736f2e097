// What the fill, marker and warp tests share: a picture body in real VDC opened through the
// layer on the recording driver, with an extent of the test's choosing, and readers of what
// reached the driver.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "emulation/geometry/geo_support.h"

namespace metaink::test {

struct FillLayer : LayerOnRecorder {
  explicit FillLayer(double x2 = 1000, double y2 = 1000,
                     const std::function<void(RecordingDriver&)>& setup = {},
                     const std::function<void(BindingContext*)>& descriptors = {})
      : LayerOnRecorder(setup) {
    // The driver draws none of the hatches: the layer hatches every one itself.
    constexpr int kHatchFlags = 48;  // indexes 1 to 6 and, from 11, -1 to -37
    for (int i = 1; i < kHatchFlags; ++i) emu().core.capability_flags[i] = 0;
    C_OpenDevice(ctx, "fills");
    CSetVDCType(ctx, 1);
    C_BeginPic(ctx, "fills");
    const CgiPoint extent[2] = {at(0, 0), at(x2, y2)};
    CSetVDCExtent(ctx, extent);
    if (descriptors) descriptors(ctx);
    C_BeginPicBody(ctx);
    forget();
  }
};

// A polygon of real VDC corners.
inline void polygon(BindingContext* ctx, const std::vector<std::pair<double, double>>& corners) {
  std::vector<CgiPoint> p;
  for (const auto& [x, y] : corners) p.push_back(at(x, y));
  CPolygon(ctx, static_cast<std::int32_t>(p.size()), p.data());
}

inline void hatch(BindingContext* ctx, std::int32_t index) {
  CSetFillIntStyle(ctx, 3);
  CSetFillHatchInd(ctx, index);
}

}  // namespace metaink::test
