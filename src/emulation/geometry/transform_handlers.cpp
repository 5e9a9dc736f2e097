// The handlers of the modelling-transformation elements.
//
// Each decides from the real driver's capabilities 63 (keeps transformations) and 66 (pops
// them back) whether the driver receives the element, whether the layer keeps it on its own
// stack and applies it to every coordinate it passes on, or both. A driver that transforms by
// itself but cannot pop gets every element as a composition, and the layer keeps an inactive
// shadow of its stack from which the new top is re-sent after each POP TRANSFORM.
#include <array>
#include <cstddef>

#include "binding/convert.h"
#include "binding/element_io.h"
#include "element/codes.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;

constexpr std::uint16_t kSetMark = 1;
constexpr std::size_t kMatrixValues = 16;

// The two answers, taken once per element.
struct Decision {
  bool emulate;  // E63: the layer applies the transformation itself
  bool shadow;   // E66: the driver cannot pop it back
};

Decision decide(const EmulationState& emu) {
  return {emu_must_emulate(emu, kCapTransformations), emu_must_emulate(emu, kCapPop)};
}

// One set element as read from its record: the node it makes, the reals that re-send it and
// where the reals are split into two writes (ROTATION 3-D: axis, then angle).
struct SetElement {
  TransformNode node;
  std::array<double, kMatrixValues> values{};
  std::size_t count = 0;
  std::size_t split = 0;
  std::uint16_t compose = 0;
};

std::array<double, kMatrixValues> read_reals(element::RecordReader& r, std::size_t n) {
  std::array<double, kMatrixValues> v{};
  for (std::size_t i = 0; i < n; ++i) v[i] = r.real();
  return v;
}

SetElement read_set(const EmuElement& e) {
  element::RecordReader r = e.reader();
  SetElement s;
  switch (e.code) {
    case el::kMatrix2D:
    case el::kMatrix3D: {
      const auto v = read_reals(r, kMatrixValues);
      Matrix4 m;
      std::copy(v.begin(), v.end(), m.begin());
      s.node = xf_matrix_node(e.code == el::kMatrix2D ? kMatrix2D : kMatrix3D, m);
      // A 2-D matrix travels as its 3 x 3 block in the 4 x 4 positions, the rest of the
      // identity's corner.
      std::copy(s.node.matrix.begin(), s.node.matrix.end(), s.values.begin());
      s.count = kMatrixValues;
      break;
    }
    case el::kTranslation2D:
    case el::kTranslation3D: {
      const bool flat = e.code == el::kTranslation2D;
      s.count = flat ? 2 : 3;
      s.values = read_reals(r, s.count);
      s.node = xf_translation_node(flat ? kMatrix2D : kMatrix3D, s.values[0], s.values[1],
                                   flat ? 0 : s.values[2]);
      break;
    }
    case el::kScale2D:
    case el::kScale3D: {
      const bool flat = e.code == el::kScale2D;
      s.count = flat ? 2 : 3;
      s.values = read_reals(r, s.count);
      s.node = xf_scale_node(flat ? kMatrix2D : kMatrix3D, s.values[0], s.values[1],
                             flat ? 1 : s.values[2]);
      break;
    }
    case el::kRotation2D:
      s.count = 1;
      s.values = read_reals(r, 1);
      s.node = xf_rotation_node(s.values[0]);
      break;
    case el::kRotation3D:
      s.count = 4;
      s.split = 3;
      s.values = read_reals(r, 4);
      s.node = xf_rotation_node(s.values[0], s.values[1], s.values[2], s.values[3]);
      break;
    default:
      break;
  }
  s.compose = r.word();
  return s;
}

void send_set(EmulationState& emu, el::Code code, const SetElement& s, std::uint16_t compose) {
  binding::Context* output = emu.core.output;
  if (output == nullptr) return;
  std::array<CgiValue, kMatrixValues> cells{};
  for (std::size_t i = 0; i < s.count; ++i) cells[i] = binding::real_value(*output, s.values[i]);
  if (s.split != 0) {
    binding::send(
        output, code, binding::reals(static_cast<std::int32_t>(s.split), cells.data()),
        binding::reals(static_cast<std::int32_t>(s.count - s.split), cells.data() + s.split),
        binding::word(compose));
    return;
  }
  binding::send(output, code, binding::reals(static_cast<std::int32_t>(s.count), cells.data()),
                binding::word(compose));
}

void emu_set_transform(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const Decision d = decide(emu);
  const SetElement s = read_set(e);
  TransformStack& stack = emu.transforms;
  std::uint16_t compose = s.compose;
  // A driver that cannot pop receives replacements as compositions onto what the layer's
  // shadow leaves once the current chain is gone.
  if (!d.emulate && d.shadow && compose == 0) {
    xf_pop_chain(stack);
    compose = 1;
  }
  TransformRoute route;
  if (!d.emulate) {
    send_set(emu, e.code, s, compose);
    route.driver = true;
  }
  if (d.emulate || d.shadow) {
    const bool active = d.emulate || (!stack.nodes.empty() && stack.nodes.back().active);
    // A 3-D matrix pushes with its flag as received: after the shadow's pop a replacing one
    // starts a chain of its own.
    const bool push_compose = (e.code == el::kMatrix3D ? s.compose : compose) != 0;
    xf_push(stack, s.node, active, push_compose);
    route.layer = true;
    route.replay = d.shadow;
    route.depth = stack.nodes.size();
  }
  stack.routes.push_back(route);
}

// The route of the push that a POP TRANSFORM undoes. Routes whose node another part of the
// layer has popped since are stale and dropped; with no route left the capabilities decide
// as they stand.
TransformRoute pop_route(EmulationState& emu) {
  auto& routes = emu.transforms.routes;
  const std::size_t depth = emu.transforms.nodes.size();
  while (!routes.empty() && routes.back().layer && routes.back().depth > depth) routes.pop_back();
  if (routes.empty()) {
    const Decision d = decide(emu);
    return {!d.emulate, d.emulate || d.shadow, d.shadow, depth};
  }
  const TransformRoute route = routes.back();
  routes.pop_back();
  return route;
}

void emu_pop_transform(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const TransformRoute route = pop_route(emu);
  if (route.driver && emu.core.output != nullptr) binding::send(emu.core.output, el::kPopTransform);
  if (!route.layer) return;
  const bool replay = emu.transforms.nodes.size() > 1;
  xf_pop(emu.transforms);
  if (route.replay && replay) xf_replay(emu);
}

void emu_set_tran_stack_mark(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  element::RecordReader r = e.reader();
  if (r.word() == kSetMark) {
    xf_set_mark(emu.transforms);
  } else {
    xf_release_mark(emu.transforms);
  }
}

constexpr EmuRow kRows[] = {
    {el::kMatrix2D, emu_set_transform},      {el::kMatrix3D, emu_set_transform},
    {el::kTranslation2D, emu_set_transform}, {el::kTranslation3D, emu_set_transform},
    {el::kRotation2D, emu_set_transform},    {el::kRotation3D, emu_set_transform},
    {el::kScale2D, emu_set_transform},       {el::kScale3D, emu_set_transform},
    {el::kPopTransform, emu_pop_transform},  {el::kTransformStackMark, emu_set_tran_stack_mark},
};

}  // namespace

std::span<const EmuRow> emu_rows_transforms() { return kRows; }

TransformNode xf_element_node(const EmuElement& e, std::uint16_t& compose) {
  const SetElement s = read_set(e);
  compose = s.compose;
  return s.node;
}

}  // namespace metaink::emulation
