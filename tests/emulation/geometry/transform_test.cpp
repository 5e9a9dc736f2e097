/*
 * Checks the stack of maps that an element's points pass through. A push says whether the node is
 * active and whether it composes with the chain below or starts a new one, which hides the older
 * nodes unless a mark brings them back. The first tests work out single rules by hand, sending a
 * point through mapped() and comparing it with expect_near(). The random test makes the same
 * pushes, pops and marks on a TransformStack and on a plain list of ModelNode, and compares the
 * stack's result with model_map(), which applies the nodes one at a time.
 */
#include "emulation/geometry/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "binding/context.h"

namespace metaink::emulation {
namespace {

constexpr double kPi = std::numbers::pi;

struct P3 {
  double x, y, z;
};

// A 2-D element point as the layer's lists hold it.
struct ElementPoint {
  // The flag lies where a three-coordinate point has its z, so a map that wrote z here would
  // overwrite it.
  double x, y;
  std::uint16_t flag;
  std::uint8_t padding[6];
};
// The lists are handed over by address with a kind, so the stride must agree with the layout: 8 +
// 8 + 2 + 6 bytes.
static_assert(sizeof(ElementPoint) == 24);

// Maps a copy and returns it, so the caller's point stays as it was. P3 is three doubles in a row,
// which suits both the 3-D point and the 3-D vector kind.
P3 mapped(const TransformStack& stack, P3 p, XfPointKind kind = XfPointKind::kPoint3) {
  xf_transform_points(stack, &p, 1, kind);
  return p;
}

// A tolerance of 0 asks for exact equality.
void expect_near(P3 got, P3 want, double within, const char* what) {
  EXPECT_NEAR(got.x, want.x, within) << what;
  EXPECT_NEAR(got.y, want.y, within) << what;
  EXPECT_NEAR(got.z, want.z, within) << what;
}

TEST(TransformStack, ChainsComposeAndChainStartsHideWhatLiesBelow) {
  TransformStack s;
  expect_near(mapped(s, {3, 4, 5}), {3, 4, 5}, 0, "empty");
  xf_push(s, xf_translation_node(kMatrix2D, 1, 0), true, true);  // composes onto nothing
  // A node pushed with compose onto an empty stack still starts a chain, so the bottom node is a
  // chain start whatever the flag said.
  EXPECT_TRUE(s.nodes[0].chain_start);
  xf_push(s, xf_translation_node(kMatrix2D, 0, 2), true, true);
  expect_near(mapped(s, {0, 0, 7}), {1, 2, 7}, 0, "two translations");
  xf_push(s, xf_translation_node(kMatrix2D, 5, 5), true, false);
  expect_near(mapped(s, {0, 0, 0}), {5, 5, 0}, 0, "chain start");
  xf_pop(s);
  expect_near(mapped(s, {0, 0, 0}), {1, 2, 0}, 0, "after the pop");
  // A rotation composed after a translation turns the point first.
  xf_push(s, xf_rotation_node(kPi / 2), true, true);
  // (1, 0) turns to (0, 1), and the two translations below then add (1, 2), giving (1, 3). The
  // opposite order would give (-2, 2).
  expect_near(mapped(s, {1, 0, 0}), {1, 3, 0}, 1e-12, "rotate, then translate");
  // The three remaining nodes form one chain and go together. Popping the empty stack afterwards,
  // by chain or by node, has no effect.
  xf_pop_chain(s);
  EXPECT_TRUE(s.nodes.empty());
  xf_pop_chain(s);
  xf_pop(s);
}

// The inactive translation is on top, so nothing is applied, not even the active scale in the same
// chain below it.
TEST(TransformStack, InactiveTopLeavesPointsAlone) {
  TransformStack s;
  xf_push(s, xf_scale_node(kMatrix2D, 2, 2), true, false);
  xf_push(s, xf_translation_node(kMatrix2D, 1, 1), false, true);
  expect_near(mapped(s, {1, 1, 0}), {1, 1, 0}, 0, "inactive");
}

TEST(TransformStack, KindsOfPointsKeepTheirFlagsAndDropTranslationForVectors) {
  TransformStack s;
  xf_push(s, xf_translation_node(kMatrix3D, 10, 20, 30), true, false);
  xf_push(s, xf_scale_node(kMatrix2D, 2, 3), true, true);  // mixed kinds: a 3-D map

  ElementPoint points[2] = {{1, 1, 3, {1, 2, 3, 4, 5, 6}}, {0, 0, 1, {}}};
  xf_transform_points(s, points, 2, XfPointKind::kPoint);
  // The scale comes first: (1, 1) becomes (2, 3), and the translation then adds (10, 20). The
  // origin in the second point gets the translation alone.
  EXPECT_EQ(points[0].x, 12);
  EXPECT_EQ(points[0].y, 23);
  EXPECT_EQ(points[0].flag, 3);
  EXPECT_EQ(points[0].padding[5], 6);
  EXPECT_EQ(points[1].x, 10);

  double vector[2] = {1, 1};
  xf_transform_points(s, vector, 1, XfPointKind::kVector2);
  // A vector is a direction, so it takes the scale (2, 3) but not the translation.
  EXPECT_EQ(vector[0], 2);
  EXPECT_EQ(vector[1], 3);
  expect_near(mapped(s, {1, 1, 1}, XfPointKind::kVector3), {2, 3, 1}, 0, "3-D vector");
  expect_near(mapped(s, {1, 1, 1}), {12, 23, 31}, 0, "3-D point");

  struct Path {
    double x, y, z;
    std::uint16_t flags;
    std::uint8_t padding[6];
  } path = {1, 1, 1, 0xABCD, {}};
  static_assert(sizeof(Path) == 32);
  xf_transform_points(s, &path, 1, XfPointKind::kPathPoint);
  // The 2-D scale keeps z at 1 and the 3-D translation adds 30.
  EXPECT_EQ(path.z, 31);
  EXPECT_EQ(path.flags, 0xABCD);

  // A 2-D map leaves z, and the flag in its place, as they were.
  TransformStack flat;
  xf_push(flat, xf_translation_node(kMatrix2D, 1, 1), true, false);
  ElementPoint p = {0, 0, 2, {}};
  xf_transform_points(flat, &p, 1, XfPointKind::kPoint);
  EXPECT_EQ(p.flag, 2);
  expect_near(mapped(flat, {0, 0, 9}), {1, 1, 9}, 0, "2-D map keeps z");
}

// A 2-D matrix holds its translation in the third column and a 3-D one in the fourth, so composing
// the two kinds has to move it. Left in place, the 7 would be multiplied by z: x would be 1 + 7 x
// 4 = 29 and not 8.
TEST(TransformStack, ComposedThreeDimensionalIdentityKeepsATwoDimensionalTranslation) {
  TransformStack s;
  xf_push(s, xf_translation_node(kMatrix2D, 7, -3), true, false);
  xf_push(s, xf_matrix_node(kMatrix3D, kIdentity4), true, true);
  expect_near(mapped(s, {1, 1, 4}), {8, -2, 4}, 0, "widened");
}

TEST(TransformStack, InverseUndoesTheMapAndRefusesSingularOrSpatialTops) {
  TransformStack s;
  xf_push(s, xf_rotation_node(0.3), true, false);
  xf_push(s, xf_scale_node(kMatrix2D, 2, -5), true, true);
  xf_push(s, xf_translation_node(kMatrix2D, 4, 9), true, true);
  ElementPoint p = {3, -7, 1, {}};
  xf_transform_points(s, &p, 1, XfPointKind::kPoint);
  ASSERT_TRUE(xf_inverse_transform_xy(s, &p, 1));
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, -7, 1e-12);
  EXPECT_EQ(p.flag, 1);

  // Starts a chain of its own, so the zero scale makes the top singular. The inverse reports false
  // and leaves the point alone. A 3-D top is refused even where, as with the translation below,
  // its matrix could be inverted.
  xf_push(s, xf_scale_node(kMatrix2D, 0, 1), true, false);
  ElementPoint q = {5, 6, 0, {}};
  EXPECT_FALSE(xf_inverse_transform_xy(s, &q, 1));
  EXPECT_EQ(q.x, 5);
  xf_push(s, xf_translation_node(kMatrix3D, 1, 1, 1), true, false);
  EXPECT_FALSE(xf_inverse_transform_xy(s, &q, 1));
}

TEST(TransformStack, UnscaleDividesByTheXScaleUnlessItIsZero) {
  TransformStack s;
  double values[2] = {4, 6};
  xf_unscale(s, values, 2);
  EXPECT_EQ(values[0], 4);
  xf_push(s, xf_scale_node(kMatrix2D, 2, 7), true, false);
  // 4 and 6 are divided by the x scale 2; the y scale 7 plays no part.
  xf_unscale(s, values, 2);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 3);
  // A quarter turn has 0 in the place of the x scale, so no division takes place and the values
  // stay 2 and 3.
  xf_push(s, xf_matrix_node(kMatrix2D, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), true,
          false);
  xf_unscale(s, values, 2);
  EXPECT_EQ(values[0], 2);
}

TEST(TransformStack, RotationsAboutAnAxis) {
  TransformStack s;
  // About (0, 0, 2): the turn in the x-y plane, z kept, the axis stored as received.
  xf_push(s, xf_rotation_node(0, 0, 2, kPi / 2), true, false);
  expect_near(mapped(s, {1, 0, 5}), {0, 1, 5}, 1e-12, "about z");
  EXPECT_EQ(s.nodes[0].parameters[3], 2);
  // An axis without a direction gives the identity, with no division by its zero length showing up
  // in the result.
  xf_push(s, xf_rotation_node(0, 0, 0, 1), true, false);
  expect_near(mapped(s, {1, 2, 3}), {1, 2, 3}, 0, "zero axis");
  // Two half turns composed equal one turn.
  TransformStack t;
  xf_push(t, xf_rotation_node(0.35), true, false);
  xf_push(t, xf_rotation_node(0.35), true, true);
  expect_near(mapped(t, {2, 1, 0}),
              {2 * std::cos(0.7) - std::sin(0.7), 2 * std::sin(0.7) + std::cos(0.7), 0}, 1e-12,
              "composed rotations");
}

TEST(TransformStack, IdentitySlotsInEachRealForm) {
  binding::Context* c = binding::create_context();
  ASSERT_NE(c, nullptr);
  CgiValue slots[16];
  // Form 2 holds a whole and a fraction part, form 1 a double; the form must be set before the
  // call, which fills the slots to match. Slots 0 and 5 lie on the diagonal of the 4 x 4 matrix, 1
  // and 6 beside it.
  c->precision.real_form = 2;
  xf_identity_matrix(*c, slots);
  EXPECT_EQ(slots[0].fixed16.whole, 1);
  EXPECT_EQ(slots[0].fixed16.fraction, 0);
  EXPECT_EQ(slots[1].fixed16.whole, 0);
  c->precision.real_form = 1;
  xf_identity_matrix(*c, slots);
  EXPECT_EQ(slots[5].f64, 1);
  EXPECT_EQ(slots[6].f64, 0);
  xf_identity_matrix(*c, nullptr);
  binding::destroy_context(*c);
}

// An independent model of the stack: every node is applied by itself, from the top down to
// its chain's start, 2-D nodes leaving z alone; marks bring back chains that the top does not
// reach. An inactive node still belongs to its chain; on top it maps nothing, and a mark that
// holds it brings nothing back.
struct ModelNode {
  // Marks refer to nodes by this number, so they stay valid while nodes above are pushed and
  // popped.
  int id;
  TransformNode node;
  bool chain_start;
  bool active = true;
};

P3 apply_node(const TransformNode& n, P3 p) {
  const Matrix4& m = n.matrix;
  if (n.kind == kMatrix2D) {
    return {m[0] * p.x + m[1] * p.y + m[2], m[4] * p.x + m[5] * p.y + m[6], p.z};
  }
  // The bottom row is not read, so the model holds for affine 3-D matrices alone; the random test
  // sets that row to 0, 0, 0, 1.
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Walks down to the start of the chain. Node 0 must be a chain start, or the unsigned index would
// run below zero.
std::size_t chain_base(const std::vector<ModelNode>& nodes, std::size_t top) {
  std::size_t i = top;
  while (!nodes[i].chain_start) --i;
  return i;
}

// Runs the top chain first, then goes through the marks from newest to oldest. A mark inside a
// stretch already applied is passed over, so a node marked twice still counts once.
P3 model_map(const std::vector<ModelNode>& nodes, const std::vector<int>& marks, P3 p) {
  if (nodes.empty() || !nodes.back().active) return p;
  std::vector<std::pair<std::size_t, std::size_t>> covered;
  auto run = [&](std::size_t top) {
    const std::size_t base = chain_base(nodes, top);
    // The index is tested before it is lowered, so the loop visits top down to base and ends
    // properly when base is 0.
    for (std::size_t i = top + 1; i-- > base;) p = apply_node(nodes[i].node, p);
    covered.push_back({base, top});
  };
  run(nodes.size() - 1);
  for (std::size_t k = marks.size(); k-- > 0;) {
    // The search needs no bound, since a mark is erased together with its node and the marked node
    // is therefore in the list.
    std::size_t at = 0;
    while (nodes[at].id != marks[k]) ++at;
    if (!nodes[at].active) continue;
    bool inside = false;
    for (auto [low, high] : covered) inside = inside || (at >= low && at <= high);
    if (!inside) run(at);
  }
  return p;
}

TEST(TransformStack, RandomChainsAgreeWithNodesAppliedOneByOne) {
  // The fixed seed repeats the same run each time, so a failure can be reproduced.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-3, 3);
  std::uniform_int_distribution<int> pick(0, 99);
  for (int trial = 0; trial < 40; ++trial) {
    TransformStack s;
    std::vector<ModelNode> model;
    std::vector<int> marks;
    int next_id = 0;
    for (int step = 0; step < 60; ++step) {
      const int what = pick(random);
      if (what < 55) {
        const std::uint16_t kind = pick(random) % 2 ? kMatrix2D : kMatrix3D;
        TransformNode n;
        switch (pick(random) % 4) {
          case 0:
            n = xf_translation_node(kind, value(random), value(random), value(random));
            break;
          case 1:
            n = xf_scale_node(kind, value(random), value(random), value(random));
            break;
          case 2:
            n = kind == kMatrix2D
                    ? xf_rotation_node(value(random))
                    : xf_rotation_node(value(random), value(random), value(random), value(random));
            break;
          default: {
            Matrix4 m;
            // Entries within -1 to 1 keep products of many matrices from growing too fast.
            for (double& v : m) v = value(random) / 3;
            n = xf_matrix_node(kind, m);
            if (kind == kMatrix3D) n.matrix[12] = n.matrix[13] = n.matrix[14] = 0;
            if (kind == kMatrix3D) n.matrix[15] = 1;
            break;
          }
        }
        const bool compose = pick(random) % 3 != 0;
        const bool active = pick(random) % 5 != 0;
        xf_push(s, n, active, compose);
        // Mirrors the rule for the bottom of the stack: the first node starts a chain even when it
        // was asked to compose.
        model.push_back({next_id++, n, !compose || model.empty(), active});
      } else if (what < 70) {
        xf_pop(s);
        if (!model.empty()) {
          const int id = model.back().id;
          model.pop_back();
          // Removes all marks on the node, as it may have been marked more than once.
          std::erase(marks, id);
        }
      } else if (what < 75) {
        xf_pop_chain(s);
        // The loop stops at the chain's start, which belongs to the chain and is popped by the
        // step after it.
        while (!model.empty() && !model.back().chain_start) {
          std::erase(marks, model.back().id);
          model.pop_back();
        }
        if (!model.empty()) {
          std::erase(marks, model.back().id);
          model.pop_back();
        }
      } else if (what < 90) {
        xf_set_mark(s);
        if (!model.empty()) marks.push_back(model.back().id);
      } else {
        xf_release_mark(s);
        // Release pops down to the newest marked node, keeps that node and drops one mark. On an
        // empty list it does nothing.
        if (!marks.empty() && !model.empty()) {
          while (model.back().id != marks.back()) model.pop_back();
          marks.pop_back();
        }
      }
      ASSERT_EQ(s.nodes.size(), model.size());
      ASSERT_EQ(s.marks.size(), marks.size());
      const P3 p = {value(random), value(random), value(random)};
      const P3 want = model_map(model, marks, p);
      const P3 got = mapped(s, p);
      // Long chains can give large coordinates, so the tolerance grows with the expected result.
      const double scale = 1 + std::fabs(want.x) + std::fabs(want.y) + std::fabs(want.z);
      expect_near(got, want, 1e-9 * scale, "random chain");
    }
  }
}

TEST(TransformStack, ReleasingMarksPopsBackToEachHeldNode) {
  TransformStack s;
  for (int i = 0; i < 6; ++i) {
    xf_push(s, xf_translation_node(kMatrix2D, 1, 0), true, true);
    xf_set_mark(s);
  }
  xf_push(s, xf_translation_node(kMatrix2D, 100, 0), true, false);
  EXPECT_EQ(s.marks.size(), 6u);
  // The first release removes just the separate translation by 100 and leaves six nodes. Each
  // later one takes off one more, so x, the sum of the remaining steps of 1, equals the node
  // count.
  for (std::size_t held = 6; held > 0; --held) {
    xf_release_mark(s);
    EXPECT_EQ(s.nodes.size(), held);
    EXPECT_EQ(mapped(s, {0, 0, 0}).x, double(held));
  }
  EXPECT_TRUE(s.marks.empty());
  // With no mark left, a release pops nothing and the last node stays.
  xf_release_mark(s);
  EXPECT_EQ(s.nodes.size(), 1u);
  TransformStack empty;
  xf_set_mark(empty);
  EXPECT_TRUE(empty.marks.empty());
}

TEST(TransformStack, TemporaryChainsOfTransformedPointsHideMarks) {
  TransformStack s;
  xf_push(s, xf_translation_node(kMatrix2D, 5, 0), true, false);
  xf_set_mark(s);
  xf_push(s, xf_scale_node(kMatrix2D, 2, 2), true, false);
  // The scale on top gives (2, 2), and the marked chain then adds 5 to x.
  expect_near(mapped(s, {1, 1, 0}), {7, 2, 0}, 0, "mark applied after the top");
  // Under a chain begun this way the mark is not applied: (1, 1) gives (2, 1), where the marked
  // translation would have made it (7, 1).
  xf_push_identity(s, true);
  xf_push(s, xf_translation_node(kMatrix2D, 1, 0), true, true);
  expect_near(mapped(s, {1, 1, 0}), {2, 1, 0}, 0, "hidden");
}

}  // namespace
}  // namespace metaink::emulation
