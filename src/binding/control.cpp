// Control elements: VDC precisions, clipping, figures, and the private controls at the top of
// the class. Three of them change their code with the record protocol.
#include <cstring>

#include "binding/element_io.h"
#include "binding/families.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

// An unchanged width returns 0 without sending, so asking for 16 on a fresh context sends nothing.
// A new width is stored before the send and stays even if the send fails. From then on the VDC
// conversions use it for integer coordinates; they handle only 16, 24 and 32.
METAINK_EXPORT uint16_t CSetVDCIntPrec(BindingContext* ctx, uint16_t bits) {
  if (!usable(ctx)) return kErrorNoDriver;
  if (bits == ctx->precision.vdc_integer) return 0;
  ctx->precision.vdc_integer = bits;
  return send_counted(ctx, kSlotVdcIntegerPrecision, el::kVdcIntegerPrecision, word(bits));
}

METAINK_EXPORT uint16_t CSetVDCRealPrec(BindingContext* ctx, int32_t form, int32_t width1,
                                        int32_t width2) {
  if (!usable(ctx)) return kErrorNoDriver;
  return set_real_precision(ctx, form, width1, width2, true);
}

// Uses the last of the deferred slots, so this colour comes after the other five when a colour
// table replays them.
METAINK_EXPORT uint16_t CSetAuxColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferAux, colour);
}

// Nothing is remembered on the context here, so a repeated value is passed on again, unlike in
// CSetVDCIntPrec.
METAINK_EXPORT uint16_t CSetTran(BindingContext* ctx, uint16_t indicator) {
  return send_counted(ctx, kSlotTransparency, el::kTransparency, word(indicator));
}

METAINK_EXPORT uint16_t CSetClipRect(BindingContext* ctx, const CgiPoint* corners) {
  if (!usable(ctx) || corners == nullptr) return kErrorNoDriver;
  // The corners are kept for CInqClipRect whether or not the send succeeds. Setting the indicator
  // to 1 makes them the reported rectangle without a call to CSetClipInd.
  ctx->clip_rectangle[0] = corners[0];
  ctx->clip_rectangle[1] = corners[1];
  ctx->clip_indicator = 1;
  return send_counted(ctx, kSlotClipRectangle, el::kClipRectangle, points(2, corners));
}

METAINK_EXPORT uint16_t CSetClipInd(BindingContext* ctx, uint16_t indicator) {
  const std::uint16_t status =
      send_counted(ctx, kSlotClipIndicator, el::kClipIndicator, word(indicator));
  // Stored whatever the status of the send. The rectangle is left alone, so switching from 1 to 0
  // and back to 1 makes CInqClipRect report the same corners again.
  if (usable(ctx)) ctx->clip_indicator = indicator;
  return status;
}

METAINK_EXPORT uint16_t CNewRegion(BindingContext* ctx) {
  return send(ctx, by_protocol(ctx, el::kNewRegion, el::kNewRegion16));
}

METAINK_EXPORT uint16_t CSavePrimContext(BindingContext* ctx, int32_t name) {
  return send(ctx, el::kSavePrimitiveContext, index(name));
}

METAINK_EXPORT uint16_t CResPrimContext(BindingContext* ctx, int32_t name) {
  return send(ctx, el::kRestorePrimitiveContext, index(name));
}

METAINK_EXPORT uint16_t CSetProtRegionInd(BindingContext* ctx, int32_t region, int32_t indicator) {
  // The 16-bit protocol carries this as an escape whose data is four bytes, region and indicator
  // as 16-bit words. Each keeps only its low 16 bits, so region 65537 goes out as 1. The null test
  // guards the read of the protocol; a null context is left to send.
  if (ctx != nullptr && ctx->protocol == Protocol::k16) {
    const std::uint16_t bytes[2] = {static_cast<std::uint16_t>(region),
                                    static_cast<std::uint16_t>(indicator)};
    return send(ctx, el::kEscape, integer(el::kEscapeProtectionIndicator),
                data(sizeof bytes, bytes));
  }
  return send(ctx, el::kProtectionRegionIndicator, index(region), index(indicator));
}

METAINK_EXPORT uint16_t CSetGenTextPathMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kGeneralizedTextPathMode, word(mode));
}

METAINK_EXPORT uint16_t CSetMiterLimit(BindingContext* ctx, CgiValue limit) {
  return send_counted(ctx, kSlotMitreLimit, el::kMitreLimit, real(limit));
}

METAINK_EXPORT uint16_t CSetTranspCellColr(BindingContext* ctx, uint16_t indicator,
                                           const CgiColour* colour) {
  // The parameter hides the function of the same name, hence the full qualification.
  return send(ctx, el::kTransparentCellColour, word(indicator), metaink::binding::colour(colour));
}

METAINK_EXPORT uint16_t CBeginFigure(BindingContext* ctx) {
  return send(ctx, by_protocol(ctx, el::kBeginFigure, el::kBeginFigure16));
}

METAINK_EXPORT uint16_t CEndFigure(BindingContext* ctx) {
  return send(ctx, by_protocol(ctx, el::kEndFigure, el::kEndFigure16));
}

METAINK_EXPORT uint16_t C_InitBuffering(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kInitBuffering, word(mode));
}

METAINK_EXPORT uint16_t C_NewFace(BindingContext* ctx) { return send(ctx, el::kNewFace); }

METAINK_EXPORT uint16_t C_SetTextPathAlign(BindingContext* ctx, uint16_t horizontal,
                                           uint16_t vertical) {
  return send(ctx, el::kTextPathAlignment, word(horizontal), word(vertical));
}

METAINK_EXPORT uint16_t C_PopTran(BindingContext* ctx) { return send(ctx, el::kPopWarp); }

METAINK_EXPORT uint16_t C_PushTranWarp(BindingContext* ctx, int32_t warp) {
  return send(ctx, el::kPushWarp, index(warp));
}

METAINK_EXPORT uint16_t C_SetPatchID(BindingContext* ctx, int32_t patch, uint16_t mode) {
  return send(ctx, el::kPatchIdentifier, index(patch), word(mode));
}

// Writes two points, so out must have room for both. Indicator 1 reports the stored rectangle, 0
// and 2 the VDC extent. Any other indicator leaves out untouched, so a caller that needs a defined
// result must preset it.
METAINK_EXPORT void CInqClipRect(BindingContext* ctx, CgiPoint* out) {
  if (ctx == nullptr || out == nullptr) return;
  if (ctx->clip_indicator == 1)
    std::memcpy(out, ctx->clip_rectangle, sizeof ctx->clip_rectangle);
  else if (ctx->clip_indicator == 0 || ctx->clip_indicator == 2)
    std::memcpy(out, ctx->vdc_extent, sizeof ctx->vdc_extent);
}
