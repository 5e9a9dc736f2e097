// Reading back what the layer sent to a recording driver, for the descriptor, control, escape
// and transformation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulation/layer_fixture.h"

namespace metaink::test {

// The elements of `code` that reached the driver, in order.
inline std::vector<const RecordedElement*> all_sent(const LayerOnRecorder& l, element::Code code) {
  std::vector<const RecordedElement*> found;
  for (const RecordedElement& e : l.driver->elements) {
    if (e.code() == code) found.push_back(&e);
  }
  return found;
}

// The one element of `code`; fails the test unless exactly one reached the driver.
inline element::RecordReader only_sent(const LayerOnRecorder& l, element::Code code) {
  const auto found = all_sent(l, code);
  EXPECT_EQ(found.size(), 1u) << "element " << code;
  if (found.empty()) {
    static const std::vector<std::uint8_t> kEmpty(24, 0);
    return element::RecordReader::open(kEmpty, element::Protocol::k32);
  }
  return found.front()->reader();
}

inline CgiPoint real_point(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

// A metafile in real VDCs and a picture of extent (0, 0)-(1000, 1000) whose body is open.
inline void open_body(BindingContext* ctx) {
  C_OpenDevice(ctx, "m");
  CSetVDCType(ctx, 1);
  C_BeginPic(ctx, "p");
  const CgiPoint extent[2] = {real_point(0, 0), real_point(1000, 1000)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

// The two corners of the last CLIP RECTANGLE that reached the driver.
inline std::vector<double> last_clip(const LayerOnRecorder& l) {
  const auto found = all_sent(l, element::kClipRectangle);
  if (found.empty()) return {};
  element::RecordReader r = found.back()->reader();
  const auto a = r.point();
  const auto b = r.point();
  return {a.x, a.y, b.x, b.y};
}

inline void clip(BindingContext* ctx, double x1, double y1, double x2, double y2) {
  const CgiPoint corners[2] = {real_point(x1, y1), real_point(x2, y2)};
  CSetClipRect(ctx, corners);
}

}  // namespace metaink::test
