// Picture descriptor elements. VDC EXTENT sets the coordinate state that the writers use: the
// extent size (the base of scaled widths) and, for real VDC under the 16-bit protocol, the
// scaling that maps the extent's larger side onto 0..16383.
#include <cmath>

#include "binding/element_io.h"
#include "binding/families.h"
#include "binding/layer.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

namespace {
constexpr double kScaledSpan = 16383.0;
}  // namespace

METAINK_EXPORT uint16_t CSetDevVpSpecMode(BindingContext* ctx, uint16_t mode, CgiValue scale) {
  if (!usable(ctx)) return kErrorNoDriver;
  CgiValue divided{};
  double_to_real(*ctx, &divided, real_to_double(*ctx, &scale) / ctx->scaling.y_scale);
  ctx->precision.device_viewport_mode = mode;
  return send_counted(ctx, kSlotDeviceViewportSpec,
                      by_protocol(ctx, el::kDeviceViewportSpecMode, el::kDeviceViewportSpecMode16),
                      word(mode), real(divided));
}

METAINK_EXPORT uint16_t CSetScalingMode(BindingContext* ctx, uint16_t mode, CgiValue scale) {
  send(ctx, el::kScalingMode, word(mode), real(scale));
  return CSetDevVpSpecMode(ctx, mode == 1 ? 1 : 2, scale);
}

METAINK_EXPORT uint16_t CSetColrSelMode(BindingContext* ctx, uint16_t mode) {
  return set_colour_selection_mode(ctx, mode);
}

METAINK_EXPORT uint16_t CSetLineWidthSpecMode(BindingContext* ctx, uint16_t mode) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.line_width_mode = mode;
  return send_counted(ctx, kSlotLineWidthSpec, el::kLineWidthSpecMode, word(mode));
}

METAINK_EXPORT uint16_t CSetMarkerSizeSpecMode(BindingContext* ctx, uint16_t mode) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.marker_size_mode = mode;
  return send_counted(ctx, kSlotMarkerSizeSpec, el::kMarkerSizeSpecMode, word(mode));
}

METAINK_EXPORT uint16_t CSetEdgeWidthSpecMode(BindingContext* ctx, uint16_t mode) {
  if (!usable(ctx)) return kErrorNoDriver;
  ctx->precision.edge_width_mode = mode;
  return send_counted(ctx, kSlotEdgeWidthSpec, el::kEdgeWidthSpecMode, word(mode));
}

METAINK_EXPORT uint16_t CSetVDCExtent(BindingContext* ctx, const CgiPoint* corners) {
  if (!usable(ctx) || corners == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  c.scaling = Scaling{};
  const double x1 = vdc_to_double(c, &corners[0].x), y1 = vdc_to_double(c, &corners[0].y);
  const double x2 = vdc_to_double(c, &corners[1].x), y2 = vdc_to_double(c, &corners[1].y);
  const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  const double size = dx / dy >= 1.0 ? dx : dy;
  c.extent_size = size;
  // A degenerate extent keeps the identity scaling: its scale would be infinite.
  if (c.precision.vdc_type == 1 && size > 0 && std::isfinite(size)) {
    const double s = kScaledSpan / size;
    if (c.protocol == Protocol::k16 && c.vdc_extent_scaling == 0) c.scaling = {s, x1, s, y1};
    c.second_scaling = {s, x1, s, y1};
  }
  const std::uint16_t status =
      send_counted(ctx, kSlotVdcExtent, el::kVdcExtent, points(2, corners));
  c.clip_rectangle[0] = c.vdc_extent[0] = corners[0];
  c.clip_rectangle[1] = c.vdc_extent[1] = corners[1];
  return status;
}

METAINK_EXPORT uint16_t CSetBackgColr(BindingContext* ctx, const CgiDirectColour* colour) {
  if (!usable(ctx) || colour == nullptr) return kErrorNoDriver;
  if (ctx->colour_remap) {
    const std::uint32_t rgb[3] = {colour->red, colour->green, colour->blue};
    layer_colour_to_index(*ctx, rgb);
  }
  ctx->background = *colour;
  return send_counted(ctx, kSlotBackground, el::kBackgroundColour, direct_colours(1, colour));
}

METAINK_EXPORT uint16_t CSetDeviceViewport(BindingContext* ctx, const CgiPoint* corners) {
  return send_counted(ctx, kSlotDeviceViewport, el::kDeviceViewport, dev_points(2, corners));
}

METAINK_EXPORT uint16_t CSetDevVpMap(BindingContext* ctx, uint16_t mapping, uint16_t horizontal,
                                     uint16_t vertical) {
  return send(ctx, by_protocol(ctx, el::kDeviceViewportMapping, el::kDeviceViewportMapping16),
              word(mapping), word(horizontal), word(vertical));
}

METAINK_EXPORT uint16_t CSetIntStyleSpecMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kInteriorStyleSpecMode, word(mode));
}

METAINK_EXPORT uint16_t CSetLineEdgeTypeDef(BindingContext* ctx, int32_t type, CgiValue repeat,
                                            int32_t n, const int32_t* dashes) {
  return send(ctx, el::kLineEdgeTypeDefinition, index(type), vdc(repeat), [n, dashes](Context& c) {
    const auto count_n = list_count(c, n);
    put_whole(c, count_n);
    c.slots.ints(c, count_n, dashes);
  });
}

METAINK_EXPORT uint16_t CSetHatchStyleDef(BindingContext* ctx, int32_t style, int32_t n,
                                          const CgiValue* vectors, const CgiValue* widths,
                                          const int32_t* types, int32_t m, const int32_t* values,
                                          const CgiHatchEntry* entries) {
  return send(ctx, el::kHatchStyleDefinition, index(style), [=](Context& c) {
    const auto count_n = list_count(c, n);
    const auto count_m = list_count(c, m);
    put_whole(c, count_n);
    c.slots.vdcs(c, 2 * count_n, vectors);
    c.slots.vdcs(c, count_n, widths);
    c.slots.ints(c, count_n, types);
    put_whole(c, count_m);
    c.slots.ints(c, count_n, values);
    for (std::int32_t i = 0; i < count_m; ++i) {
      constexpr std::int32_t kGroup = 8;
      c.slots.align(c, kGroup);
      c.slots.ints(c, 1, &entries[i].first);
      c.slots.ints(c, 1, &entries[i].second);
      c.slots.indexes(c, 1, &entries[i].index);
      c.slots.colours(c, 1, &entries[i].colour);
      c.slots.align(c, kGroup);
    }
  });
}

METAINK_EXPORT uint16_t CSetGeoPatDef(BindingContext* ctx, int32_t pattern, int32_t segment,
                                      const CgiPoint* corners) {
  return send(ctx, el::kGeometricPatternDefinition, index(pattern), index(segment),
              points(2, corners));
}

METAINK_EXPORT uint16_t C_SetPrimContextAssoc(BindingContext* ctx, int32_t name, int32_t value) {
  return send(ctx, el::kPrimitiveContextAssociation, index(name), integer(value));
}

METAINK_EXPORT uint16_t C_SetViewOrientationMatrix(BindingContext* ctx, const CgiValue* matrix) {
  constexpr std::int32_t kEntries = 16;
  return send(ctx, el::kViewOrientationMatrix, reals(kEntries, matrix));
}

METAINK_EXPORT uint16_t C_SetVDCExtent3D(BindingContext* ctx, const CgiPoint3* corners) {
  return send_counted(ctx, kSlotVdcExtent3D, el::kVdcExtent3D, points3(2, corners));
}

METAINK_EXPORT uint16_t C_SetViewMapping(BindingContext* ctx, const CgiPoint3* window,
                                         const CgiPoint3* reference, CgiValue distance,
                                         uint16_t kind) {
  return send(ctx, el::kViewMapping, points3(2, window), points3(1, reference), vdc(distance),
              word(kind));
}

METAINK_EXPORT uint16_t C_SetViewOrientation(BindingContext* ctx, const CgiPoint3* reference,
                                             const CgiValue* normal, const CgiValue* up) {
  return send(ctx, el::kViewOrientation, points3(1, reference), vdcs(3, normal), vdcs(3, up));
}

METAINK_EXPORT uint16_t C_SetBackgStyle(BindingContext* ctx, int32_t style) {
  return send(ctx, el::kBackgroundStyle, index(style));
}

METAINK_EXPORT uint16_t CSetCharHtSpecMode(BindingContext* ctx, uint16_t mode) {
  return send_counted(ctx, kSlotCharHeightSpec, el::kCharHeightSpecMode, word(mode));
}
