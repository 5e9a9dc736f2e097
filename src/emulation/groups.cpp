// The elements that bracket parts of a picture: groups, NO-OP, effect definitions and foreign
// data blocks. (The compound text path, which the text layout follows, is the text module's.)
//
// Each is re-sent on the output context in its forms. Their points (a group's or a data block's
// bounding box, an effect's point) only mark where the bracketed part lies: they are converted
// to the output's VDC as they come, not moved by the transformation stack.
#include <cstdint>
#include <string>

#include "binding/context.h"
#include "binding/convert.h"
#include "binding/element_io.h"
#include "emulation/descriptors.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"
#include "metaink/binding.h"

namespace metaink::emulation {
namespace {

namespace bd = binding;

bd::Context* output_of(EmulationState& emu) {
  return bd::usable(emu.core.output) ? emu.core.output : nullptr;
}

// The parameters' point at `offset` as a point of the output context.
CgiPoint output_point(EmulationState& emu, const Params& p, std::size_t offset) {
  const XyzPoint point = p.point(offset);
  return {bd::vdc_value(*emu.core.output, point.x), bd::vdc_value(*emu.core.output, point.y)};
}

void emu_begin_group(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const CgiPoint corners[2] = {output_point(emu, p, 8), output_point(emu, p, 32)};
  CBeginGroup(out, static_cast<std::int32_t>(p.u32(0)), corners);
}

void emu_end_group(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (bd::Context* out = output_of(emu)) CEndGroup(out);
}

void emu_no_op(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const std::uint32_t n = p.u32(0);
  const auto bytes = p.span(4, n);
  if (bytes.size() != n) return;  // a count beyond the parameters: the element is dropped
  std::size_t length = 0;
  const std::string copy = emu_convert_string(emu, bytes, 0, &length);
  // An element of code 0 never reaches the driver; the copy is what a failing allocation shows.
  C_NoOp(out, static_cast<std::uint16_t>(length), copy.data());
}

// The effect group A at `at`: its kind, three indexes, colour and mode.
CgiEffect effect_at(EmulationState& emu, const Params& p, std::size_t at) {
  CgiEffect effect{};
  effect.kind = p.u16(at);
  for (std::size_t i = 0; i < 3; ++i) {
    effect.indexes[i] = static_cast<std::int32_t>(p.u32(at + 4 + 4 * i));
  }
  effect.colour = emu_colr_to_output(emu, p.colour(at + 16));
  effect.mode = p.u16(at + 48);
  return effect;
}

// The fill group B at `at`: colour, edge width, index, mode, and two kinds with two reals each.
CgiEffectFill fill_at(EmulationState& emu, const Params& p, std::size_t at) {
  const bd::Context& out = *emu.core.output;
  CgiEffectFill fill{};
  fill.colour = emu_colr_to_output(emu, p.colour(at));
  fill.width = bd::vdc_value(out, p.f64(at + 32));
  fill.index = static_cast<std::int32_t>(p.u32(at + 40));
  fill.mode = p.u16(at + 44);
  fill.first_kind = p.u16(at + 48);
  fill.first[0] = bd::real_value(out, p.f64(at + 56));
  fill.first[1] = bd::real_value(out, p.f64(at + 64));
  fill.second_kind = p.u16(at + 72);
  fill.second[0] = bd::real_value(out, p.f64(at + 80));
  fill.second[1] = bd::real_value(out, p.f64(at + 88));
  return fill;
}

// The parameter bytes that an effect definition's fields take, up to its point's y.
constexpr std::size_t kEffectDefinitionBytes = 384;

void emu_begin_effect_def(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  emu.core.effect_open = true;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  if (!p.has(0, kEffectDefinitionBytes)) return;
  CgiMatrixBlock matrix{};
  matrix.ab[0] = bd::real_value(*out, p.f64(8));
  matrix.ab[1] = bd::real_value(*out, p.f64(16));
  matrix.tx = bd::vdc_value(*out, p.f64(24));
  matrix.cd[0] = bd::real_value(*out, p.f64(32));
  matrix.cd[1] = bd::real_value(*out, p.f64(40));
  matrix.ty = bd::vdc_value(*out, p.f64(48));
  const CgiEffect effect1 = effect_at(emu, p, 64), effect2 = effect_at(emu, p, 216);
  const CgiEffectFill fill1 = fill_at(emu, p, 120), fill2 = fill_at(emu, p, 272);
  const CgiPoint point = output_point(emu, p, 368);
  C_BeginEffectDef(out, p.u32(0), p.u32(4), &matrix, p.u32(56), p.u32(60), &effect1, &fill1,
                   &effect2, &fill2, &point);
}

void emu_end_effect_def(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  emu.core.effect_open = false;
  if (bd::Context* out = output_of(emu)) C_EndEffectDef(out);
}

void emu_begin_data(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const CgiPoint corners[2] = {output_point(emu, p, 0), output_point(emu, p, 24)};
  C_BeginData(out, corners, p.u32(48), p.u16(52));
}

void emu_data(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const std::uint32_t n = p.u32(0);
  const auto bytes = p.span(4, n);
  if (bytes.size() != n) return;
  C_Data(out, static_cast<std::int32_t>(n), bytes.data());
}

constexpr EmuRow kGroupRows[] = {
    {element::kBeginGroup, emu_begin_group},
    {element::kEndGroup, emu_end_group},
    {element::kNoOp, emu_no_op},
    {element::kBeginEffectDef, emu_begin_effect_def},
    {element::kEndEffectDef, emu_end_effect_def},
    {element::kBeginData, emu_begin_data},
    {element::kData, emu_data},
};

}  // namespace

std::span<const EmuRow> emu_rows_groups() { return kGroupRows; }

}  // namespace metaink::emulation
