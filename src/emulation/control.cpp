// The handlers of the control elements and of the private extensions that travel with them.
//
// They keep the control values that the layer's own emulation needs (auxiliary colour,
// transparency, clip rectangle and indicator, text path settings) and pass the elements on,
// converted to the output context's forms. SAVE and RESTORE PRIMITIVE CONTEXT use the layer's
// attribute stacks when the driver cannot save attributes itself.
#include <algorithm>
#include <cstring>

#include "binding/convert.h"
#include "binding/element_io.h"
#include "element/codes.h"
#include "emulation/descriptors.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;
namespace bd = binding;

constexpr std::uint16_t kWidestPrecision = 32;
constexpr std::int32_t kFloatingForm = 0;
constexpr std::int32_t kDoubleExponent = 12;
constexpr std::int32_t kDoubleFraction = 52;

// The picture body and segments recorded from the metafile or the body: these controls are
// ignored in the metafile and picture-descriptor states.
constexpr std::uint32_t kBodyStates = 0x1408;

// SAVE PRIMITIVE CONTEXT of every control attribute, and of the five colours.
constexpr std::int32_t kAllAttributes = 0;
constexpr std::int32_t kAllColours = 0xE01;
// The stackable attributes that SAVE PRIMITIVE CONTEXT of everything saves, in order: clip
// rectangle and indicator, line type, the five colours, the current position.
constexpr std::int32_t kControlAttributes[] = {
    el::kClipRectangle, el::kClipIndicator, el::kLineType,   el::kLineColour,     el::kMarkerColour,
    el::kTextColour,    el::kFillColour,    el::kEdgeColour, el::kCurrentPosition};
constexpr std::int32_t kPop = 1;
constexpr std::int32_t kColourCodes[] = {el::kLineColour, el::kMarkerColour, el::kTextColour,
                                         el::kFillColour, el::kEdgeColour};

bd::Context* output_of(EmulationState& emu) {
  return bd::usable(emu.core.output) ? emu.core.output : nullptr;
}

// The common head: the record-or-process check, then the output context.
bd::Context* head(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return nullptr;
  return output_of(emu);
}

bd::Context* body_head(EmulationState& emu, const EmuElement& e) {
  if ((emu.core.mode & kBodyStates) == 0) return nullptr;
  return head(emu, e);
}

void emu_set_vdc_int_prec(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = body_head(emu, e)) CSetVDCIntPrec(out, kWidestPrecision);
}

void emu_set_vdc_real_prec(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = body_head(emu, e)) {
    CSetVDCRealPrec(out, kFloatingForm, kDoubleExponent, kDoubleFraction);
  }
}

void emu_set_miter_limit(EmulationState& emu, const EmuElement& e) {
  if (bd::Context* out = body_head(emu, e)) {
    CSetMiterLimit(out, bd::real_value(*out, Params::of(e).f64(0)));
  }
}

void emu_set_aux_colr(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  emu.descriptors.auxiliary_colour = p.colour(0);
  const CgiColour colour = emu_colr_to_output(emu, emu.descriptors.auxiliary_colour);
  // The binding holds the colour back itself while its output defers colours.
  CSetAuxColr(out, &colour);
}

void emu_set_transparency(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  emu.descriptors.transparency = Params::of(e).u16(0);
  CSetTran(out, emu.descriptors.transparency);
}

void emu_set_transp_cell_colr(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const CgiColour colour = emu_colr_to_output(emu, p.colour(8));
  CSetTranspCellColr(out, p.u16(0), &colour);
}

void emu_set_clip_rect(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  XyzPoint* clip = emu.descriptors.clip_rectangle;
  clip[0] = p.point(0);
  clip[1] = p.point(24);
  // The third value of an element point is its flag: a 2-D map leaves it, a 3-D map takes z
  // as 0.
  xf_transform_points(emu, clip, 2, XfPointKind::kPoint);
  const CgiPoint corners[2] = {{bd::vdc_value(*out, clip[0].x), bd::vdc_value(*out, clip[0].y)},
                               {bd::vdc_value(*out, clip[1].x), bd::vdc_value(*out, clip[1].y)}};
  CSetClipRect(out, corners);
}

void emu_set_clip_ind(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  emu.descriptors.clip_indicator = Params::of(e).u16(0);
  CSetClipInd(out, emu.descriptors.clip_indicator);
}

void emu_set_gen_text_path_mode(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  emu.descriptors.text_path_mode = Params::of(e).u16(0);
  CSetGenTextPathMode(out, emu.descriptors.text_path_mode);
}

void emu_save_prim_context(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const auto code = static_cast<std::int32_t>(Params::of(e).u32(0));
  if (!emu_must_emulate(emu, kCapPrimitiveContext)) {
    CSavePrimContext(out, code);
    return;
  }
  if (code == kAllAttributes) {
    for (std::int32_t attribute : kControlAttributes) {
      if (emu_push_attr(emu, attribute) != 0) return;
    }
  } else if (code == kAllColours) {
    for (std::int32_t colour : kColourCodes) {
      if (emu_push_attr(emu, colour) != 0) return;
    }
  } else {
    emu_push_attr(emu, code);
  }
}

void emu_restore_prim_context(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const auto code = static_cast<std::int32_t>(Params::of(e).u32(0));
  if (!emu_must_emulate(emu, kCapPrimitiveContext)) {
    CResPrimContext(out, code);
    return;
  }
  if (code != kAllAttributes) {
    // The five colours of 0xE01 come back together.
    emu_pop_attr(emu, code, 0, kPop);
    return;
  }
  for (std::int32_t attribute : kControlAttributes) {
    if (emu_pop_attr(emu, attribute, 0, kPop) != 0) return;
  }
}

void emu_set_layer_vis(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr || emu_must_emulate(emu, kCapLayers)) return;
  const Params p = Params::of(e);
  C_SetLayerVis(out, p.u32(0), p.u16(4));
}

void emu_set_text_path_align(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = head(emu, e);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  if (emu_capability_missing(emu, kCapTextPath)) {
    emu.descriptors.text_path_alignment[0] = p.u16(0);
    emu.descriptors.text_path_alignment[1] = p.u16(2);
    return;
  }
  C_SetTextPathAlign(out, p.u16(0), p.u16(2));
}

// NEW FACE only matters to a recording store, which the check offers it to.
// A face separator inside a 3-D object; the objects decide what it means.
void emu_new_face(EmulationState& emu, const EmuElement& e) {
  if (head(emu, e) != nullptr) v3d_new_face(emu);
}

constexpr EmuRow kRows[] = {
    {el::kVdcIntegerPrecision, emu_set_vdc_int_prec},
    {el::kVdcRealPrecision, emu_set_vdc_real_prec},
    {el::kAuxiliaryColour, emu_set_aux_colr},
    {el::kTransparency, emu_set_transparency},
    {el::kClipRectangle, emu_set_clip_rect},
    {el::kClipIndicator, emu_set_clip_ind},
    {el::kTransparentCellColour, emu_set_transp_cell_colr},
    {el::kGeneralizedTextPathMode, emu_set_gen_text_path_mode},
    {el::kMitreLimit, emu_set_miter_limit},
    {el::kSavePrimitiveContext, emu_save_prim_context},
    {el::kRestorePrimitiveContext, emu_restore_prim_context},
    {el::kLayerVisibility, emu_set_layer_vis},
    {el::kTextPathAlignment, emu_set_text_path_align},
    {el::kNewFace, emu_new_face},
};

}  // namespace

std::span<const EmuRow> emu_rows_control() { return kRows; }

}  // namespace metaink::emulation
