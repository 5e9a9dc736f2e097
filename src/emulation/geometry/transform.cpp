#include "emulation/geometry/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "binding/convert.h"
#include "binding/element_io.h"
#include "element/codes.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;

constexpr std::size_t at(std::size_t row, std::size_t column) { return 4 * row + column; }

// The 2-D map of `m` as a 3-D map: its translation moves from column 2 to column 3, and z is
// kept.
Matrix4 widened(const Matrix4& m) {
  Matrix4 w = kIdentity4;
  w[at(0, 0)] = m[at(0, 0)];
  w[at(0, 1)] = m[at(0, 1)];
  w[at(0, 3)] = m[at(0, 2)];
  w[at(1, 0)] = m[at(1, 0)];
  w[at(1, 1)] = m[at(1, 1)];
  w[at(1, 3)] = m[at(1, 2)];
  return w;
}

// A * B where either may be 2-D: mixed kinds compose as 3-D.
Matrix4 compose(const Matrix4& a, std::uint16_t a_kind, const Matrix4& b, std::uint16_t b_kind,
                std::uint16_t& kind) {
  if (a_kind == b_kind) {
    kind = a_kind;
    return xf_matrix_multiply(a, b, kind);
  }
  kind = kMatrix3D;
  return xf_matrix_multiply(a_kind == kMatrix2D ? widened(a) : a,
                            b_kind == kMatrix2D ? widened(b) : b, kMatrix3D);
}

// Marks are held in ascending positions, so those of popped nodes are the last ones.
void drop_stale_marks(TransformStack& stack) {
  const std::size_t depth = stack.nodes.size();
  while (!stack.marks.empty() && stack.marks.back() >= depth) {
    stack.marks.pop_back();
    stack.marked_maps.pop_back();
  }
}

// The innermost mark below `position`, or marks.size() when there is none.
std::size_t mark_below(const TransformStack& stack, std::size_t end, std::size_t position) {
  const auto first = stack.marks.begin();
  const auto found = std::lower_bound(first, first + static_cast<std::ptrdiff_t>(end), position);
  return found == first ? stack.marks.size() : static_cast<std::size_t>(found - first) - 1;
}

// Layout of one kind of point: its size, whether it has a z of its own and whether
// translations apply.
struct PointLayout {
  std::size_t size;
  bool has_z;
  bool translate;
};

constexpr PointLayout layout_of(XfPointKind kind) {
  switch (kind) {
    case XfPointKind::kPoint:
      return {24, false, true};
    case XfPointKind::kVector2:
      return {16, false, false};
    case XfPointKind::kPathPoint:
      return {32, true, true};
    case XfPointKind::kVector3:
      return {24, true, false};
    case XfPointKind::kPoint3:
      return {24, true, true};
  }
  return {24, false, true};
}

double load(const std::uint8_t* at_byte) {
  double v;
  std::memcpy(&v, at_byte, sizeof v);
  return v;
}
void store(std::uint8_t* at_byte, double v) { std::memcpy(at_byte, &v, sizeof v); }

// The reals that re-send a node, by its kind and type, and the element that carries them.
struct Resend {
  el::Code code = 0;
  std::array<double, 16> values{};
  std::size_t count = 0;
};

Resend resend_of(const TransformNode& node) {
  Resend r;
  const Matrix4& m = node.matrix;
  const bool flat = node.kind == kMatrix2D;
  auto put = [&r](std::initializer_list<double> values) {
    for (double v : values) r.values[r.count++] = v;
  };
  switch (node.type) {
    case kTransformTranslation:
      r.code = flat ? el::kTranslation2D : el::kTranslation3D;
      if (flat) {
        put({m[at(0, 2)], m[at(1, 2)]});
      } else {
        put({m[at(0, 3)], m[at(1, 3)], m[at(2, 3)]});
      }
      break;
    case kTransformRotation:
      r.code = flat ? el::kRotation2D : el::kRotation3D;
      if (flat) {
        put({node.parameters[0]});
      } else {
        put({node.parameters[1], node.parameters[2], node.parameters[3], node.parameters[0]});
      }
      break;
    case kTransformScale:
      r.code = flat ? el::kScale2D : el::kScale3D;
      if (flat) {
        put({m[at(0, 0)], m[at(1, 1)]});
      } else {
        put({m[at(0, 0)], m[at(1, 1)], m[at(2, 2)]});
      }
      break;
    default:
      r.code = flat ? el::kMatrix2D : el::kMatrix3D;
      if (flat) {
        // The 3 x 3 block in its 4 x 4 positions, the rest that of the identity's corner.
        for (std::size_t row = 0; row < 3; ++row) {
          for (std::size_t column = 0; column < 3; ++column) {
            r.values[at(row, column)] = m[at(row, column)];
          }
        }
        r.values[at(3, 3)] = 1;
      } else {
        r.values = m;
      }
      r.count = 16;
      break;
  }
  return r;
}

}  // namespace

TransformNode xf_matrix_node(std::uint16_t kind, const Matrix4& m) {
  TransformNode node;
  node.kind = kind;
  node.type = kTransformMatrix;
  if (kind == kMatrix3D) {
    node.matrix = m;
    return node;
  }
  node.matrix = Matrix4{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 3; ++column) {
      node.matrix[at(row, column)] = m[at(row, column)];
    }
  }
  node.matrix[at(3, 3)] = 1;
  return node;
}

TransformNode xf_translation_node(std::uint16_t kind, double tx, double ty, double tz) {
  TransformNode node;
  node.kind = kind;
  node.type = kTransformTranslation;
  const std::size_t column = kind == kMatrix3D ? 3 : 2;
  node.matrix[at(0, column)] = tx;
  node.matrix[at(1, column)] = ty;
  if (kind == kMatrix3D) node.matrix[at(2, column)] = tz;
  return node;
}

TransformNode xf_scale_node(std::uint16_t kind, double sx, double sy, double sz) {
  TransformNode node;
  node.kind = kind;
  node.type = kTransformScale;
  node.matrix[at(0, 0)] = sx;
  node.matrix[at(1, 1)] = sy;
  if (kind == kMatrix3D) node.matrix[at(2, 2)] = sz;
  return node;
}

TransformNode xf_rotation_node(double angle) {
  TransformNode node;
  node.kind = kMatrix2D;
  node.type = kTransformRotation;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  node.matrix[at(0, 0)] = c;
  node.matrix[at(0, 1)] = -s;
  node.matrix[at(1, 0)] = s;
  node.matrix[at(1, 1)] = c;
  node.parameters[0] = angle;
  return node;
}

TransformNode xf_rotation_node(double ux, double uy, double uz, double angle) {
  TransformNode node;
  node.kind = kMatrix3D;
  node.type = kTransformRotation;
  node.parameters = {angle, ux, uy, uz, 0};
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  // A zero (or unusable) axis names no rotation: the node maps points unchanged rather than
  // turning every later coordinate into NaN.
  if (!(length > 0) || !std::isfinite(length)) return node;
  ux /= length;
  uy /= length;
  uz /= length;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1 - c;
  // R = c I + (1 - c) u u^T + s K, K the cross-product matrix of u.
  node.matrix[at(0, 0)] = c + t * ux * ux;
  node.matrix[at(0, 1)] = t * ux * uy - s * uz;
  node.matrix[at(0, 2)] = t * ux * uz + s * uy;
  node.matrix[at(1, 0)] = t * uy * ux + s * uz;
  node.matrix[at(1, 1)] = c + t * uy * uy;
  node.matrix[at(1, 2)] = t * uy * uz - s * ux;
  node.matrix[at(2, 0)] = t * uz * ux - s * uy;
  node.matrix[at(2, 1)] = t * uz * uy + s * ux;
  node.matrix[at(2, 2)] = c + t * uz * uz;
  return node;
}

std::uint32_t xf_push(TransformStack& stack, const TransformNode& node, bool active,
                      bool compose_below) {
  TransformNode pushed;
  pushed.kind = node.kind;
  pushed.type = node.type;
  pushed.matrix = node.matrix;
  pushed.parameters = node.parameters;
  pushed.active = active;
  const std::size_t position = stack.nodes.size();
  if (compose_below && !stack.nodes.empty()) {
    const TransformNode& below = stack.nodes.back();
    pushed.chain_start = false;
    pushed.chain_base = below.chain_base;
    pushed.hides_marks = below.hides_marks;
    pushed.composed =
        compose(below.composed, below.composed_kind, node.matrix, node.kind, pushed.composed_kind);
  } else {
    pushed.chain_start = true;
    pushed.chain_base = position;
    pushed.composed = node.matrix;
    pushed.composed_kind = node.kind;
  }
  stack.nodes.push_back(pushed);
  return static_cast<std::uint32_t>(stack.nodes.size());
}

std::uint32_t xf_push_identity(TransformStack& stack, bool hide_marks) {
  const std::uint32_t depth = xf_push(stack, TransformNode{}, true, false);
  stack.nodes.back().hides_marks = hide_marks;
  return depth;
}

void xf_pop(TransformStack& stack) {
  if (stack.nodes.empty()) return;
  stack.nodes.pop_back();
  drop_stale_marks(stack);
}

void xf_pop_chain(TransformStack& stack) {
  while (!stack.nodes.empty() && !stack.nodes.back().chain_start) stack.nodes.pop_back();
  xf_pop(stack);
}

void xf_set_mark(TransformStack& stack) {
  if (stack.nodes.empty()) return;
  const std::size_t position = stack.nodes.size() - 1;
  const std::size_t index = stack.marks.size();
  const TransformNode& marked = stack.nodes[position];
  // The nodes below a mark stay as they are while it is held, so what the walk applies from
  // here outward is fixed now. An inactive node is passed over, as are the outer marks inside
  // its chain, which its own map already holds.
  MarkedMap here;
  if (!marked.active) {
    if (index > 0) here = stack.marked_maps[index - 1];
  } else {
    const std::size_t below = mark_below(stack, index, marked.chain_base);
    here = {marked.composed, marked.composed_kind, true};
    if (below < index && stack.marked_maps[below].applies) {
      const MarkedMap& outer = stack.marked_maps[below];
      here.map = compose(outer.map, outer.kind, marked.composed, marked.composed_kind, here.kind);
    }
  }
  stack.marks.push_back(position);
  stack.marked_maps.push_back(here);
}

void xf_release_mark(TransformStack& stack) {
  if (stack.marks.empty() || stack.nodes.empty()) return;
  const std::size_t held = stack.marks.back();
  while (!stack.nodes.empty() && stack.nodes.size() - 1 > held) xf_pop(stack);
  // The pops drop only marks above the held node, so the innermost mark is still the held one.
  if (!stack.marks.empty()) {
    stack.marks.pop_back();
    stack.marked_maps.pop_back();
  }
}

void xf_clear(TransformStack& stack) {
  stack.nodes.clear();
  stack.marks.clear();
  stack.marked_maps.clear();
  stack.routes.clear();
}

bool xf_in_force(const TransformStack& stack) {
  return !stack.nodes.empty() && stack.nodes.back().active;
}

bool xf_effective_matrix(const TransformStack& stack, Matrix4& out, std::uint16_t& kind) {
  if (!xf_in_force(stack)) return false;
  const std::size_t top = stack.nodes.size() - 1;
  const TransformNode& first = stack.nodes[top];
  out = first.composed;
  kind = first.composed_kind;
  if (first.hides_marks || stack.marks.empty()) return true;
  // The top's chain covers the marks inside it; the innermost mark below it brings the rest,
  // each node applied once.
  const std::size_t below = mark_below(stack, stack.marks.size(), first.chain_base);
  if (below == stack.marks.size() || !stack.marked_maps[below].applies) return true;
  const MarkedMap& outer = stack.marked_maps[below];
  out = compose(outer.map, outer.kind, first.composed, first.composed_kind, kind);
  return true;
}

void xf_transform_points(const TransformStack& stack, void* points, std::size_t n,
                         XfPointKind kind) {
  if (points == nullptr || n == 0) return;
  Matrix4 c;
  std::uint16_t map_kind = kMatrix2D;
  if (!xf_effective_matrix(stack, c, map_kind)) return;
  const PointLayout layout = layout_of(kind);
  const double t = layout.translate ? 1.0 : 0.0;
  auto* bytes = static_cast<std::uint8_t*>(points);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = bytes + i * layout.size;
    const double x = load(p);
    const double y = load(p + 8);
    if (map_kind == kMatrix2D) {
      store(p, c[at(0, 0)] * x + c[at(0, 1)] * y + c[at(0, 2)] * t);
      store(p + 8, c[at(1, 0)] * x + c[at(1, 1)] * y + c[at(1, 2)] * t);
      continue;
    }
    const double z = layout.has_z ? load(p + 16) : 0.0;
    store(p, c[at(0, 0)] * x + c[at(0, 1)] * y + c[at(0, 2)] * z + c[at(0, 3)] * t);
    store(p + 8, c[at(1, 0)] * x + c[at(1, 1)] * y + c[at(1, 2)] * z + c[at(1, 3)] * t);
    if (layout.has_z) {
      store(p + 16, c[at(2, 0)] * x + c[at(2, 1)] * y + c[at(2, 2)] * z + c[at(2, 3)] * t);
    }
  }
}

void xf_transform_points(EmulationState& emu, void* points, std::size_t n, XfPointKind kind) {
  xf_transform_points(emu.transforms, points, n, kind);
}

bool xf_inverse_transform_xy(const TransformStack& stack, void* points, std::size_t n) {
  if (stack.nodes.empty() || n == 0 || points == nullptr) return false;
  const TransformNode& top = stack.nodes.back();
  if (top.composed_kind != kMatrix2D) return false;
  Matrix4 inverse = top.composed;
  constexpr std::size_t kPointSize = 24;
  auto* bytes = static_cast<std::uint8_t*>(points);
  std::vector<double> vectors(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    vectors[3 * i] = load(bytes + i * kPointSize);
    vectors[3 * i + 1] = load(bytes + i * kPointSize + 8);
    vectors[3 * i + 2] = 1;
  }
  // A singular map has no inverse: the points stay as they are.
  if (xf_matrix_solve(inverse, 3, vectors, static_cast<std::int32_t>(n)) != 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    store(bytes + i * kPointSize, vectors[3 * i]);
    store(bytes + i * kPointSize + 8, vectors[3 * i + 1]);
  }
  return true;
}

void xf_unscale(const TransformStack& stack, double* values, std::size_t n) {
  if (stack.nodes.empty() || values == nullptr) return;
  const double scale = stack.nodes.back().composed[at(0, 0)];
  if (scale == 0.0 || !std::isfinite(scale)) return;
  for (std::size_t i = 0; i < n; ++i) values[i] /= scale;
}

void xf_replay(EmulationState& emu) {
  const TransformStack& stack = emu.transforms;
  binding::Context* output = emu.core.output;
  if (stack.nodes.empty() || output == nullptr) return;
  const Resend r = resend_of(stack.nodes.back());
  std::array<CgiValue, 16> cells{};
  for (std::size_t i = 0; i < r.count; ++i) cells[i] = binding::real_value(*output, r.values[i]);
  constexpr std::uint16_t kCompose = 1;
  const auto count = static_cast<std::int32_t>(r.count);
  if (r.code == el::kRotation3D) {
    // The axis and the angle travel as two writes, as the element's own function makes them.
    binding::send(output, r.code, binding::reals(3, cells.data()), binding::real(cells[3]),
                  binding::word(kCompose));
    return;
  }
  binding::send(output, r.code, binding::reals(count, cells.data()), binding::word(kCompose));
}

void xf_identity_matrix(const binding::Context& c, CgiValue* slots) {
  if (slots == nullptr) return;
  for (std::size_t i = 0; i < kIdentity4.size(); ++i) {
    binding::double_to_real(c, &slots[i], kIdentity4[i]);
  }
}

}  // namespace metaink::emulation
