// The layer's transformation stack: the modelling transformations that the layer keeps and
// applies itself when the real driver cannot (capability 63), or shadows when the driver keeps
// them but cannot pop them back (capability 66).
//
// Composition happens at push time: every node carries its own matrix composed with the chain
// below it, so mapping a point costs one affine map however deep the stack. A push that does
// not compose starts a chain and hides every node below it until it is popped; a mark held by
// SET TRANSFORMATION STACK MARK brings its node back into force above a later chain.
//
// Matrices are those of matrix.h: 4 x 4 f64, row-major, for column vectors; a 2-D map in the
// upper-left 3 x 3 block, a 3-D map in rows 0 to 2. A chain that mixes 2-D and 3-D nodes is a
// 3-D map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/context.h"
#include "emulation/geometry/matrix.h"

namespace metaink::emulation {

struct EmulationState;
struct EmuElement;

// Point layouts that `xf_transform_points` takes.
enum class XfPointKind : std::uint8_t {
  // 24-byte 2-D element points {f64 x, f64 y, u16 flag, padding}: under a 3-D map z is taken
  // as 0 and only x and y are written, so the flag comes out as it went in.
  kPoint = 0,
  kVector2 = 1,    // 16-byte vectors {f64 x, y} (widths, heights, radii): no translation
  kPathPoint = 2,  // 32-byte PathPoints {f64 x, y, z, u16 flags}: flags untouched
  kVector3 = 3,    // 24-byte vectors {f64 x, y, z}: no translation
  kPoint3 = 4,     // 24-byte 3-D points {f64 x, y, z}
};

enum TransformType : std::uint16_t {
  kTransformMatrix = 1,
  kTransformTranslation = 2,
  kTransformRotation = 3,
  kTransformScale = 4,
};

// One transformation on the stack.
struct TransformNode {
  std::uint16_t kind = kMatrix2D;  // of its own matrix
  std::uint16_t type = kTransformMatrix;
  Matrix4 matrix = kIdentity4;  // its own transformation
  // What a re-send needs beyond the matrix: a rotation's angle in radians at 0; a 3-D
  // rotation's axis, as received, at 1 to 3.
  std::array<double, 5> parameters{};
  // Its matrix composed with the chain below it (the only matrix that maps points), and the
  // kind of that map.
  Matrix4 composed = kIdentity4;
  std::uint16_t composed_kind = kMatrix2D;
  bool active = true;          // applied to points; a shadow of the driver's stack is not
  bool chain_start = true;     // its composed matrix is its own
  bool hides_marks = false;    // a chain of points already transformed: marks stay out of it
  std::size_t chain_base = 0;  // position of its chain's start
};

// Where a transformation element went, so that its POP TRANSFORM goes the same way.
struct TransformRoute {
  bool driver = false;    // the element was sent to the real driver
  bool layer = false;     // a node was pushed here
  bool replay = false;    // the driver cannot pop: re-send the new top after a pop
  std::size_t depth = 0;  // the stack's depth after the push
};

// What the walk applies after the top's chain when it reaches a mark uncovered: that mark's
// node and those of the outer marks it does not cover, composed once when the mark is set.
struct MarkedMap {
  Matrix4 map = kIdentity4;
  std::uint16_t kind = kMatrix2D;
  bool applies = false;  // false when none of those nodes is active
};

struct TransformStack {
  std::vector<TransformNode> nodes;    // bottom first
  std::vector<std::size_t> marks;      // positions of the marked nodes, innermost last, ascending
  std::vector<MarkedMap> marked_maps;  // one beside each mark
  std::vector<TransformRoute> routes;
};

// Nodes of the transformation elements. A 2-D matrix node keeps the upper-left 3 x 3 block of
// `m`; a 3-D one all of it. A 3-D rotation turns counter-clockwise by `angle` radians about the
// axis (normalised here) when it points at the viewer; about a zero axis it is the identity.
TransformNode xf_matrix_node(std::uint16_t kind, const Matrix4& m);
TransformNode xf_translation_node(std::uint16_t kind, double tx, double ty, double tz = 0);
TransformNode xf_scale_node(std::uint16_t kind, double sx, double sy, double sz = 1);
TransformNode xf_rotation_node(double angle);
TransformNode xf_rotation_node(double ux, double uy, double uz, double angle);
// The node that a MATRIX, TRANSLATION, ROTATION or SCALE element (2-D or 3-D) makes, as its
// handler builds it, and the element's compose flag.
TransformNode xf_element_node(const EmuElement& e, std::uint16_t& compose);

// Pushes a node made from `node`'s kind, type, matrix and parameters; it composes onto the
// node below when `compose` is set and the stack is not empty (whether or not that node is
// active), else it starts a chain. Returns the new depth.
std::uint32_t xf_push(TransformStack& stack, const TransformNode& node, bool active, bool compose);
// Pushes an active 2-D identity that starts a chain. A chain whose points another part of the
// layer has already transformed sets `hide_marks`.
std::uint32_t xf_push_identity(TransformStack& stack, bool hide_marks = false);
// Pops the top node; nothing on an empty stack. Marks of a popped node are dropped.
void xf_pop(TransformStack& stack);
// Pops down to and including the nearest chain start.
void xf_pop_chain(TransformStack& stack);
// SET TRANSFORMATION STACK MARK 1: the top node is marked (nothing on an empty stack).
void xf_set_mark(TransformStack& stack);
// Any other value: pops down to the node of the innermost mark, which stays, and drops that
// mark. Nothing with no mark or an empty stack.
void xf_release_mark(TransformStack& stack);
// Drops every node, mark and route.
void xf_clear(TransformStack& stack);

// The map that points undergo now, and its kind: the top node's composed matrix, then the
// node of each mark that the top's chain does not contain. False when nothing applies (an
// empty stack or an inactive top).
bool xf_effective_matrix(const TransformStack& stack, Matrix4& out, std::uint16_t& kind);
// Whether any map applies: xf_effective_matrix's answer, without composing the map.
bool xf_in_force(const TransformStack& stack);
// Maps n points of `kind` in place.
void xf_transform_points(const TransformStack& stack, void* points, std::size_t n,
                         XfPointKind kind);
void xf_transform_points(EmulationState& emu, void* points, std::size_t n, XfPointKind kind);
// Maps x and y of n 24-byte points back through the top node's composed matrix. Nothing when
// the stack is empty, the top's map is 3-D or singular; false then.
bool xf_inverse_transform_xy(const TransformStack& stack, void* points, std::size_t n);
// Divides n values by the top node's composed x scale (row 0, column 0); unchanged when that
// entry is 0 or not finite, or the stack is empty.
void xf_unscale(const TransformStack& stack, double* values, std::size_t n);
// Re-sends the top node's own transformation on the output context, composed onto the
// driver's (compose flag 1). Nothing on an empty stack.
void xf_replay(EmulationState& emu);
// Writes the 4 x 4 identity into 16 value slots in `c`'s real form; nothing when `slots` is
// null. Bytes of a slot that the form does not use are left as they were.
void xf_identity_matrix(const binding::Context& c, CgiValue* slots);

}  // namespace metaink::emulation
