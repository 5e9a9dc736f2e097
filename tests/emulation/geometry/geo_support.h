// What the geometry tests share: a picture body in real VDC opened through the layer on the
// recording driver, readers of the points that reached the driver, and the measures that judge
// them (distance to an ellipse, area).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "base/geometry.h"
#include "emulation/geometry/transform.h"
#include "emulation/layer_fixture.h"

namespace metaink::test {

inline CgiPoint at(double x, double y) { return {cgi_f64(x), cgi_f64(y)}; }

// A layer on the recorder with a metafile and a picture body open in real VDC (extent 0..10000
// both ways), and nothing recorded yet.
struct GeoLayer : LayerOnRecorder {
  explicit GeoLayer(const std::function<void(RecordingDriver&)>& setup = {},
                    bool long_protocol = true)
      : LayerOnRecorder(setup, long_protocol) {
    C_OpenDevice(ctx, "geometry");
    CSetVDCType(ctx, 1);
    C_BeginPic(ctx, "picture");
    const CgiPoint extent[2] = {at(0, 0), at(10000, 10000)};
    CSetVDCExtent(ctx, extent);
    C_BeginPicBody(ctx);
    forget();
  }

  // Pushes a 2-D node onto the layer's own transformation stack.
  void push(const emulation::TransformNode& node) const {
    emulation::xf_push(emu().transforms, node, true, false);
  }
};

// The points of a POLYLINE, POLYGON or POLYGON SET record (24-byte points, flags kept).
inline std::vector<Point> points_of(const RecordedElement& e) {
  auto r = e.reader();
  std::vector<Point> out;
  while (!r.at_end() && r.remaining() >= 24) {
    const auto p = r.flagged_point();
    out.push_back({p.x, p.y, p.flag});
  }
  return out;
}

// The points of a GDP record (identifier, count, points, data).
inline std::vector<Point> gdp_points(const RecordedElement& e, std::int32_t* id = nullptr) {
  auto r = e.reader();
  const std::int32_t identifier = r.integer();
  if (id != nullptr) *id = identifier;
  const std::int32_t n = r.integer();
  std::vector<Point> out;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto p = r.point();
    out.push_back({p.x, p.y, p.flag});
  }
  return out;
}

// An ellipse Z + a cos t + b sin t, by its centre and conjugate semi-diameters.
struct Ellipse {
  double cx, cy, ax, ay, bx, by;

  // How far v lies from the curve, relative to the longer semi-diameter: v's coordinates in
  // the frame (a, b) give the parameter, and the distance to that curve point bounds it.
  double off(double x, double y) const {
    const double det = ax * by - bx * ay;
    const double dx = x - cx, dy = y - cy;
    const double u = (dx * by - bx * dy) / det, w = (ax * dy - dx * ay) / det;
    const double t = std::atan2(w, u);
    const double d = std::hypot(cx + ax * std::cos(t) + bx * std::sin(t) - x,
                                cy + ay * std::cos(t) + by * std::sin(t) - y);
    return d / std::max(std::hypot(ax, ay), std::hypot(bx, by));
  }
};

inline double shoelace_area(const std::vector<Point>& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& p = ring[i];
    const Point& q = ring[(i + 1) % ring.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2;
}

}  // namespace metaink::test
