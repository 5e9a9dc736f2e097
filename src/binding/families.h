// What the element families share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "binding/context.h"

namespace metaink::binding {

// Sent counters (see C_BeginPic and C_BeginPicBody for their use).
inline constexpr std::size_t kSlotNoOp = 0;
inline constexpr std::size_t kSlotBeginPicture = 3;
inline constexpr std::size_t kSlotBeginPictureBody = 4;
inline constexpr std::size_t kSlotEndPicture = 5;
inline constexpr std::size_t kSlotViewDescription = 6;
inline constexpr std::size_t kSlotMetafileBase = 7;  // plus the metafile descriptor's id
inline constexpr std::size_t kSlotPictureBase = 24;  // plus the picture descriptor's own id
inline constexpr std::size_t kSlotControlBase = 35;  // plus the control element's id
inline constexpr std::size_t kSlotDeviceViewportSpec = kSlotPictureBase + 1;
inline constexpr std::size_t kSlotColourSelection = kSlotPictureBase + 2;
inline constexpr std::size_t kSlotLineWidthSpec = kSlotPictureBase + 3;
inline constexpr std::size_t kSlotMarkerSizeSpec = kSlotPictureBase + 4;
inline constexpr std::size_t kSlotEdgeWidthSpec = kSlotPictureBase + 5;
inline constexpr std::size_t kSlotVdcExtent = kSlotPictureBase + 6;
inline constexpr std::size_t kSlotBackground = kSlotPictureBase + 7;
inline constexpr std::size_t kSlotCharHeightSpec = kSlotPictureBase + 8;
inline constexpr std::size_t kSlotDeviceViewport = kSlotPictureBase + 9;
inline constexpr std::size_t kSlotVdcExtent3D = kSlotPictureBase + 10;
inline constexpr std::size_t kSlotVdcIntegerPrecision = kSlotControlBase + 1;
inline constexpr std::size_t kSlotVdcRealPrecision = kSlotControlBase + 2;
inline constexpr std::size_t kSlotAuxiliaryColour = kSlotControlBase + 3;
inline constexpr std::size_t kSlotTransparency = kSlotControlBase + 4;
inline constexpr std::size_t kSlotClipRectangle = kSlotControlBase + 5;
inline constexpr std::size_t kSlotClipIndicator = kSlotControlBase + 6;
inline constexpr std::size_t kSlotMitreLimit = kSlotControlBase + 7;
inline constexpr std::size_t kSlotLineWidth = 63;
inline constexpr std::size_t kSlotEdgeWidth = 64;
inline constexpr std::size_t kSlotMarkerSize = 65;

inline constexpr std::size_t kColourSelectionCapability = 38;
inline constexpr std::size_t kColourModelCapability = 49;

void ensure_colour_precision(Context& c);
// REAL PRECISION or VDC REAL PRECISION and the caller form that it selects.
std::uint16_t set_real_precision(Context* ctx, std::int32_t form, std::int32_t a, std::int32_t b,
                                 bool vdc);
// The driver's answer in a capability entry, or `mode` when the entry says "in every state".
std::uint32_t effective_mode(const Context& c, std::size_t entry, std::uint32_t mode);
std::uint16_t set_font_selection_mode(Context* ctx, std::uint16_t mode);
std::uint16_t set_colour_selection_mode(Context* ctx, std::uint16_t mode);
std::uint16_t close_driver(Context& c, std::uint16_t flag);
// Sends a colour attribute now, or holds it back while an indexed caller drives a
// direct-colour driver and no colour table is known.
std::uint16_t set_deferred_colour(Context* ctx, DeferredSlot slot, const CgiColour* colour);
// Frees the reduction map of the picture's colour table.
void drop_reduction_map(Context& c);

}  // namespace metaink::binding
