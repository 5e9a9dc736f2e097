/*
 * Checks the driver's point transform against a separately written formula, against its own
 * inverse and against exact values. A state holds a current matrix with offsets and a set of
 * function slots; dd_set_xform fills the matrix, and the tests then call the slots with that
 * matrix, as forward, inverse, vector or length maps. Results that must agree to the last bit are
 * compared with memcmp, others with a small tolerance. Further cases cover the bounded stack of
 * saved states, device pairs, the dropping of repeated points and rotation.
 */
#include "driver/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace metaink::driver {
namespace {

// The fields stand in the argument order of dd_set_xform. The direction (dx, dy) need not have
// unit length, and a negative px or py flips that device axis.
struct Params {
  double sx, sy, kx, ky, dx, dy, px, py;
};

// The map written as a product of 2x2 matrices acting on column vectors: device scale times
// rotation onto the direction times scale-and-shear, computed independently of the builder.
DevicePoint expected_map(const Params& p, double X, double Y) {
  const double len = std::hypot(p.dx, p.dy);
  const double c = len == 0 ? 1 : p.dx / len, s = len == 0 ? 0 : p.dy / len;
  // Scaling comes before the shear, so kx acts on sy * Y. For the third case and the point (1, 1),
  // u = 1.5 + 0.15 = 1.65 and v = -0.3 + 0.5 = 0.2. Turning by c = 0.6, s = 0.8 gives (0.83,
  // 1.44), and the device scale of 2 gives (1.66, 2.88).
  const double u = p.sx * X + p.kx * p.sy * Y, v = p.ky * p.sx * X + p.sy * Y;
  const double ur = c * u - s * v, vr = s * u + c * v;
  return {p.px * ur, p.py * vr};
}

// The tests invert these maps, so the determinant, sx * sy * (1 - kx * ky) * px * py, must not be
// 0: a case with kx * ky = 1 would not work.
constexpr Params kCases[] = {{1, 1, 0, 0, 1, 0, 1, 1},
                             {2, 3, 0, 0, 0, 1, 1, -1},
                             {1.5, 0.5, 0.3, -0.2, 3, 4, 2, 2},
                             {10, 10, 0, 0, 0, 0, 0.5, 0.25},
                             {-1, 2, 1, -1, -1, -1, 3, -2}};

TEST(PointTransform, MatrixIsScaleShearThenRotationThenDeviceScale) {
  for (const Params& p : kCases) {
    PointTransformState state;
    dd_set_xform(state, p.sx, p.sy, p.kx, p.ky, p.dx, p.dy, p.px, p.py);
    // The pre-offset is added before the matrix and the offset after it: in the first case (0, 0)
    // enters as (7, -3) and leaves as (107, 47).
    state.current.pre_offset_x = 7;
    state.current.pre_offset_y = -3;
    state.current.offset_x = 100;
    state.current.offset_y = 50;
    std::vector<Point> points = {{0, 0, 0x3}, {5, -2, 1}, {-40, 13, 2}};
    const auto before = points;
    state.slots.forward(state.current, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const DevicePoint want = expected_map(p, before[i].x + 7, before[i].y - 3);
      EXPECT_NEAR(points[i].x, want.x + 100, 1e-9) << p.sx << " " << i;
      EXPECT_NEAR(points[i].y, want.y + 50, 1e-9) << p.sx << " " << i;
      EXPECT_EQ(points[i].flag, before[i].flag);
    }
    state.slots.inverse(state.current, points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, before[i].x, 1e-9);
      EXPECT_NEAR(points[i].y, before[i].y, 1e-9);
      EXPECT_EQ(points[i].flag, before[i].flag);
    }
    // Vectors move by the matrix alone; the inverse vector is the inverse scaled by det.
    const PointTransform& t = state.current;
    std::vector<DevicePoint> v = {{3, 4}};
    state.slots.vectors(t, v);
    const DevicePoint want = expected_map(p, 3, 4);
    EXPECT_NEAR(v[0].x, want.x, 1e-9);
    EXPECT_NEAR(v[0].y, want.y, 1e-9);
    std::vector<Point> back = {{v[0].x, v[0].y, 9}};
    state.slots.inverse_vectors(t, back);
    // In the second case det is 2 * 3 * 1 * -1 = -6, so the vector (3, 4) comes back as (-18,
    // -24).
    const double det = t.a11 * t.a22 - t.a12 * t.a21;
    EXPECT_NEAR(back[0].x, 3 * det, 1e-6);
    EXPECT_NEAR(back[0].y, 4 * det, 1e-6);
    EXPECT_EQ(back[0].flag, 9);
  }
}

TEST(PointTransform, ZeroDirectionIsTheXAxisAndUnitParametersAreTheIdentity) {
  PointTransformState zero, x_axis;
  dd_set_xform(zero, 2, 3, 0.5, 0.1, 0, 0, 4, 5);
  dd_set_xform(x_axis, 2, 3, 0.5, 0.1, 1, 0, 4, 5);
  EXPECT_EQ(std::memcmp(&zero.current, &x_axis.current, sizeof(PointTransform)), 0);

  PointTransformState id;
  dd_set_xform(id, 1, 1, 0, 0, 1, 0, 1, 1);
  std::vector<Point> p = {{12.5, -7.25, 0}};
  std::vector<DevicePoint> v = {{12.5, -7.25}};
  std::vector<double> lengths = {3.5};
  id.slots.forward(id.current, p);
  id.slots.inverse(id.current, p);
  id.slots.inverse_vectors(id.current, p);
  id.slots.vectors(id.current, v);
  id.slots.scale(id.current, lengths);
  id.slots.unscale(id.current, lengths);
  EXPECT_EQ(p[0].x, 12.5);
  EXPECT_EQ(p[0].y, -7.25);
  EXPECT_EQ(v[0].x, 12.5);
  EXPECT_EQ(lengths[0], 3.5);
}

TEST(PointTransform, ScaleAndUnscaleUseA11) {
  PointTransformState s;
  dd_set_xform(s, 2, 1, 0, 0, 1, 0, 3, 1);  // a11 = 6
  // With no shear or turn, a11 is sx * px = 2 * 3. Lengths keep their sign, so -2.5 becomes -15.
  std::vector<double> lengths = {1, -2.5};
  s.slots.scale(s.current, lengths);
  EXPECT_EQ(lengths, (std::vector<double>{6, -15}));
  s.slots.unscale(s.current, lengths);
  EXPECT_EQ(lengths, (std::vector<double>{1, -2.5}));
}

TEST(PointTransform, TheStackKeepsTenAndIgnoresTheRest) {
  PointTransformState s;
  dd_reset_xform(s);
  for (int i = 1; i <= 11; ++i) {
    // Push i saves an offset of i - 1, and the alternating forward slot shows that slots are saved
    // with the matrix. Push 11 is dropped, so the first pop goes from offset 11 back to 9, which
    // push 10 saved.
    dd_push_xform(s);
    s.current.offset_x = i;  // what push i+1 will save
    s.slots.forward = i % 2 == 0 ? dd_xform_points : dd_xform_points_inverse;
  }
  EXPECT_EQ(s.depth, 10u);
  // The eleventh push was dropped: the pops restore what pushes 10 down to 1 saved.
  for (int i = 10; i >= 1; --i) {
    dd_pop_xform(s);
    EXPECT_EQ(s.current.offset_x, i - 1);
    EXPECT_EQ(s.slots.forward, i == 1             ? dd_xform_points
                               : (i - 1) % 2 == 0 ? dd_xform_points
                                                  : dd_xform_points_inverse);
  }
  const PointTransform before = s.current;
  dd_pop_xform(s);
  EXPECT_EQ(s.depth, 0u);
  EXPECT_EQ(std::memcmp(&before, &s.current, sizeof before), 0);
}

TEST(PointTransform, ToDeviceWritesUnroundedPairsThroughTheForwardSlot) {
  PointTransformState s;
  dd_set_xform(s, 1, 1, 0, 0, 1, 0, 0.5, -0.5);
  s.current.offset_x = 10;
  const std::vector<Point> points = {{3, 3, 1}, {1, -1, 0}};
  std::vector<DevicePoint> pairs(2, {99, 99});
  // An empty input must leave the output alone, so the 99 put there beforehand has to survive.
  dd_xform_to_device(s, std::span(points).first(0), pairs);
  EXPECT_EQ(pairs[0].x, 99);
  dd_xform_to_device(s, points, pairs);
  // 3 * 0.5 + 10 = 11.5, with the half kept.
  EXPECT_EQ(pairs[0].x, 11.5);
  EXPECT_EQ(pairs[0].y, -1.5);
  EXPECT_EQ(pairs[1].x, 10.5);
  EXPECT_EQ(pairs[1].y, 0.5);
}

// A forward slot other than the plain map, for the road that goes through the slot.
void halve_then_map(const PointTransform& t, std::span<Point> points) {
  for (Point& p : points) p.x /= 2;
  dd_xform_points(t, points);
}

// Mapping and dropping repeats at once gives what the two steps give one after the other, for
// the plain map's single pass and for another forward slot. Points that differ in VDC may meet
// in device units, and NaN never equals itself.
TEST(PointTransform, RepeatsAreDroppedAsTheMapAndTheRemovalGiveThem) {
  const double nan = std::nan("");
  // In the fifth list the pre-offset of -1 swallows 1e-300, so its first two points differ before
  // the map and coincide after it.
  const std::vector<std::vector<Point>> lists = {
      {},
      {{5, 5, 1}},
      {{1, 2, 1}, {1, 2, 0}, {3, 4, 1}, {3, 4, 1}, {3, 4, 0}, {1, 2, 1}},
      {{7, 7, 0}, {7, 7, 0}, {7, 7, 0}},
      {{0, 0, 1}, {1e-300, 0, 0}, {2, 1, 1}, {2, 1, 0}},
      {{nan, 1, 0}, {nan, 1, 1}, {4, nan, 0}, {6, 2, 1}, {6, 2, 0}}};
  for (PointsFunction forward : {dd_xform_points, halve_then_map}) {
    PointTransformState s;
    dd_set_xform(s, 0.5, 2, 0.25, 0, 3, 4, 1, -1);
    s.current.pre_offset_x = -1;
    s.current.offset_y = 300;
    s.slots.forward = forward;
    for (const auto& list : lists) {
      std::vector<Point> one = list, two = list;
      const std::size_t n = dd_xform_points_without_repeats(s, one);
      forward(s.current, two);
      const auto wanted = static_cast<std::size_t>(
          remove_duplicate_points(static_cast<std::int32_t>(two.size()), two));
      ASSERT_EQ(n, wanted) << list.size();
      for (std::size_t i = 0; i < n; ++i) {
        // Comparing bytes lets a NaN match itself and tells 0.0 from -0.0, which == would not do.
        EXPECT_EQ(std::memcmp(&one[i].x, &two[i].x, sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&one[i].y, &two[i].y, sizeof(double)), 0) << i;
        EXPECT_EQ(one[i].flag, two[i].flag) << i;
      }
    }
  }
}

TEST(PointTransform, RotationIsCounterClockwiseInPlaceAndKeepsFlags) {
  std::vector<Point> p = {{2, 1, 7}, {1, 1, 0}};
  // Around (1, 1) the point (2, 1) lies at (1, 0), which a quarter turn takes to (0, 1), giving
  // (1, 2).
  EXPECT_EQ(dd_rotate_points(p, {1, 1}, std::numbers::pi / 2), 1);
  EXPECT_NEAR(p[0].x, 1, 1e-12);
  EXPECT_NEAR(p[0].y, 2, 1e-12);
  EXPECT_EQ(p[0].flag, 7);
  EXPECT_EQ(p[1].x, 1);
}

}  // namespace
}  // namespace metaink::driver

namespace metaink::driver {
namespace {

TEST(PointTransform, ANewStateIsTheIdentityWithEverySlotInstalled) {
  // Nothing is set up before the slots are called, so the constructor alone must install them.
  const PointTransformState fresh;
  std::vector<Point> p = {{4, -5, 3}};
  fresh.slots.forward(fresh.current, p);
  fresh.slots.inverse(fresh.current, p);
  EXPECT_EQ(p[0].x, 4);
  EXPECT_EQ(p[0].y, -5);
  PointTransformState reset;
  dd_set_xform(reset, 3, 3, 1, 0, 0, 1, 2, 2);
  reset.current.offset_x = 9;
  dd_reset_xform(reset);
  EXPECT_EQ(std::memcmp(&reset.current, &fresh.current, sizeof(PointTransform)), 0);
}

}  // namespace
}  // namespace metaink::driver
