// Extended attribute elements: the private attributes beyond the standard ones. Each is a
// fixed sequence of writes; those that use raw bytes, word lists, alignment or u32 values have
// no 16-bit form and are dropped under the 16-bit protocol.
#include <algorithm>

#include "binding/element_io.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

namespace {

// Sends one element per call, with the parameters in the order the driver reads them. Simple entry
// points list ready-made writers for `send`; those with counts or repeated groups add a lambda
// that writes through the context's `slots`. Writers hold pointers into the caller's arrays, or to
// the entry point's own parameters, so that memory must stay valid until `send` returns. Apart
// from a few early returns, arguments go on unchecked, so array lengths are the caller's duty.
constexpr std::int32_t kMatrixEntries = 16;
constexpr std::uint16_t kObjectAttributesKind = 3;

// Keeps the pointer rather than a copy. When it is given the address of a parameter, that holds
// only until the entry point returns.
auto word_list(std::int32_t n, const std::uint16_t* values) {
  return [n, values](Context& c) { c.slots.word_list(c, n, values); };
}

// The number of values that follow a count field; the field carries it whole.
std::int32_t values_of(const Context& c, std::int32_t n) {
  // Callers use this one result both for the count field and for the length of the list, so the
  // two cannot disagree.
  return static_cast<std::int32_t>(caller_count(c, n));
}

}  // namespace

// Reads 16 reals, the same number as the 3D form, so the caller's array must hold 16 cells here
// too.
METAINK_EXPORT uint16_t C_SetTranMatrix2D(BindingContext* ctx, const CgiValue* matrix,
                                          uint16_t mode) {
  return send(ctx, el::kMatrix2D, reals(kMatrixEntries, matrix), word(mode));
}
METAINK_EXPORT uint16_t C_SetTranMatrix3D(BindingContext* ctx, const CgiValue* matrix,
                                          uint16_t mode) {
  return send(ctx, el::kMatrix3D, reals(kMatrixEntries, matrix), word(mode));
}
// Reads two reals; the 3D form reads three.
METAINK_EXPORT uint16_t C_SetTranTranslation2D(BindingContext* ctx, const CgiValue* offsets,
                                               uint16_t mode) {
  return send(ctx, el::kTranslation2D, reals(2, offsets), word(mode));
}
METAINK_EXPORT uint16_t C_SetTranTranslation3D(BindingContext* ctx, const CgiValue* offsets,
                                               uint16_t mode) {
  return send(ctx, el::kTranslation3D, reals(3, offsets), word(mode));
}
METAINK_EXPORT uint16_t C_SetTranRotation2D(BindingContext* ctx, CgiValue angle, uint16_t mode) {
  return send(ctx, el::kRotation2D, real(angle), word(mode));
}
// Three axis values come first and the angle fourth. The angle is a separate argument, so `axis`
// needs only three cells.
METAINK_EXPORT uint16_t C_SetTranRotation3D(BindingContext* ctx, const CgiValue* axis,
                                            CgiValue angle, uint16_t mode) {
  return send(ctx, el::kRotation3D, reals(3, axis), real(angle), word(mode));
}
// One factor per axis: two cells here, three in the 3D form.
METAINK_EXPORT uint16_t C_SetTranScale2D(BindingContext* ctx, const CgiValue* factors,
                                         uint16_t mode) {
  return send(ctx, el::kScale2D, reals(2, factors), word(mode));
}
METAINK_EXPORT uint16_t C_SetTranScale3D(BindingContext* ctx, const CgiValue* factors,
                                         uint16_t mode) {
  return send(ctx, el::kScale3D, reals(3, factors), word(mode));
}
METAINK_EXPORT uint16_t C_SetTranStackMark(BindingContext* ctx, uint16_t mark) {
  return send(ctx, el::kTransformStackMark, word(mark));
}
METAINK_EXPORT uint16_t C_PopTransform(BindingContext* ctx) { return send(ctx, el::kPopTransform); }
METAINK_EXPORT uint16_t C_ClearTransforms(BindingContext* ctx) {
  return send(ctx, el::kClearTransforms);
}
METAINK_EXPORT uint16_t C_SetCharHtMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kCharHeightMode, word(mode));
}
METAINK_EXPORT uint16_t C_SetCharMap(BindingContext* ctx, uint32_t a, uint32_t b, uint16_t c_value,
                                     int32_t n, const uint16_t* values) {
  // `c_value` goes out as a word list of one, straight from the parameter. The count and its
  // values need a lambda because the count must be worked out from the context first.
  return send(ctx, el::kCharacterMap, u32(a), u32(b), word_list(1, &c_value),
              [n, values](Context& c) {
                const std::int32_t count_n = values_of(c, n);
                // The count comes before the list it describes: with a count of 3, a 3 is written
                // and then three words.
                put_whole(c, count_n);
                c.slots.word_list(c, count_n, values);
              });
}
METAINK_EXPORT uint16_t C_SetCharMapIndex(BindingContext* ctx, uint32_t map) {
  return send(ctx, el::kCharacterMapIndex, u32(map));
}
METAINK_EXPORT uint16_t C_SetCharacterSet(BindingContext* ctx, uint32_t set, uint16_t kind) {
  return send(ctx, el::kCharacterSet, u32(set), word(kind));
}
METAINK_EXPORT uint16_t C_SetColorName(BindingContext* ctx, int32_t a, int32_t b,
                                       const char* name) {
  return send(ctx, el::kColourName, integer(a), integer(b), text(name));
}
METAINK_EXPORT uint16_t C_SetCurPosMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kCurrentPositionMode, word(mode));
}
// Sends a single point, so `position` must point to one CgiPoint.
METAINK_EXPORT uint16_t C_SetCurPosition(BindingContext* ctx, const CgiPoint* position) {
  return send(ctx, el::kCurrentPosition, points(1, position));
}
METAINK_EXPORT uint16_t C_SetCurveSurfaceParameters(BindingContext* ctx, uint16_t kind,
                                                    int32_t value, CgiValue r1, CgiValue r2,
                                                    uint32_t n, const CgiValue* values) {
  // The count is written even when it is zero, and in that case `values` is never touched.
  return send(ctx, el::kCurveSurfaceParameters, word(kind), integer(value), real(r1), real(r2),
              u32(n), [n, values](Context& c) {
                if (n != 0)
                  c.slots.reals(
                      c, static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFF)), values);
              });
}
METAINK_EXPORT uint16_t C_SetDropShadowMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kDropShadowMode, word(mode));
}
// The number of specs is not written as a field; the element simply holds one block for each. A
// zero or negative `n` sends the element with no blocks, and `specs` is then not read.
METAINK_EXPORT uint16_t C_SetDropShadowSpecs(BindingContext* ctx, int16_t n,
                                             const CgiDropShadow* specs) {
  constexpr std::int32_t kOuter = 32;
  constexpr std::int32_t kInner = 8;
  return send(ctx, el::kDropShadowSpecs, [n, specs](Context& c) {
    for (std::int16_t i = 0; i < n; ++i) {
      const CgiDropShadow& s = specs[i];
      // Each block starts and ends on a multiple of 32, so its position does not depend on the
      // lengths of the fields in the block before.
      c.slots.align(c, kOuter);
      c.slots.words(c, 1, &s.kind);
      c.slots.colours(c, 1, &s.colour);
      c.slots.indexes(c, 1, &s.index);
      c.slots.vdcs(c, 2, s.offsets);
      // The pair of reals sits in its own group aligned to 8, between the offsets and the mode.
      c.slots.align(c, kInner);
      c.slots.reals(c, 2, s.reals);
      c.slots.align(c, kInner);
      c.slots.words(c, 1, &s.mode);
      c.slots.reals(c, 1, &s.first);
      c.slots.reals(c, 1, &s.second);
      c.slots.align(c, kOuter);
    }
  });
}
// `direction` must hold three cells.
METAINK_EXPORT uint16_t C_SetExtrusion(BindingContext* ctx, const CgiValue* direction,
                                       uint16_t mode) {
  return send(ctx, el::kExtrusion, reals(3, direction), word(mode));
}
// The width count goes through `values_of`, as in C_SetCharMap, and that many VDC values are then
// read from `widths`. The single word `w` is sent as a word list of one.
METAINK_EXPORT uint16_t C_SetFontWidths(BindingContext* ctx, int32_t font_index, uint16_t w,
                                        int32_t n, const CgiValue* widths) {
  return send(ctx, el::kFontWidths, index(font_index), word_list(1, &w), [n, widths](Context& c) {
    const std::int32_t count_n = values_of(c, n);
    put_whole(c, count_n);
    c.slots.vdcs(c, count_n, widths);
  });
}
METAINK_EXPORT uint16_t C_SetFontWidthsIndex(BindingContext* ctx, int32_t font_index) {
  return send(ctx, el::kFontWidthsIndex, index(font_index));
}
METAINK_EXPORT uint16_t C_SetGenTextPathStartFigure(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kGeneralTextPathStartFigure, real(v));
}
METAINK_EXPORT uint16_t C_SetGeoPatDrawStyle(BindingContext* ctx, const CgiPatternDrawStyle* s) {
  // The fields of `s` are read while the arguments for `send` are being built, so null must be
  // caught here and not left to `send`.
  if (s == nullptr) return kErrorNoDriver;
  // The scale is written as a real but x and y as VDC values, so they follow different precisions.
  return send(ctx, el::kGeometricPatternDrawStyle, integer(s->first), word(s->kind),
              integer(s->second), words(3, s->modes), real(s->scale), vdc(s->x), vdc(s->y));
}
METAINK_EXPORT uint16_t C_SetGradientOffset(BindingContext* ctx, int32_t x, int32_t y,
                                            uint16_t third) {
  return send(ctx, el::kGradientOffset, integer(x), integer(y), word(third));
}
METAINK_EXPORT uint16_t C_SetGradientEdge(BindingContext* ctx, int32_t edge) {
  return send(ctx, el::kGradientEdge, integer(edge));
}
METAINK_EXPORT uint16_t C_SetGradientAngle(BindingContext* ctx, int32_t tenths) {
  return send(ctx, el::kGradientAngle, integer(tenths));
}
METAINK_EXPORT uint16_t C_SetGradientDescription(BindingContext* ctx, int32_t a, int32_t n,
                                                 const CgiValue* stops, const CgiColour* colours,
                                                 int32_t b) {
  // `b` is written ahead of `a`, the reverse of their order in the parameter list.
  return send(ctx, el::kGradientDescription, integer(b), integer(a),
              [n, stops, colours](Context& c) {
                // The limit is one below the largest 32-bit signed value, so that `count_n + 1`
                // below cannot overflow.
                const std::int32_t count_n = std::min(values_of(c, n), 0x7FFFFFFE);
                put_whole(c, count_n);
                c.slots.reals(c, count_n, stops);
                // There is one more colour than there are stops: a count of 2 writes 2 stops and 3
                // colours, so `colours` must hold `n + 1` entries.
                c.slots.colours(c, count_n + 1, colours);
              });
}
METAINK_EXPORT uint16_t C_SetGradientStyle(BindingContext* ctx, uint16_t style, CgiValue v) {
  return send(ctx, el::kGradientStyle, word(style), real(v));
}
// Handles a single kind of entry. For other kinds it returns 0 without sending anything, so a zero
// result does not prove that an element went out.
METAINK_EXPORT uint16_t C_SetObjectAttributes(BindingContext* ctx, uint16_t kind, uint32_t n,
                                              const CgiObjectAttribute* entries) {
  constexpr std::int32_t kGroup = 8;
  if (kind != kObjectAttributesKind) return 0;
  return send(ctx, el::kObjectAttributes, word(kind), u32(n), [n, entries](Context& c) {
    // `n` has already been written ahead of this loop. Each entry is aligned to 8 at both ends;
    // with `n` zero the loop does not run and `entries` is not read.
    for (std::uint32_t i = 0; i < n; ++i) {
      c.slots.align(c, kGroup);
      c.slots.u32s(c, 1, &entries[i].value);
      // The width goes through the line width writer rather than as a plain real or VDC value.
      c.slots.line_widths(c, 1, &entries[i].width);
      c.slots.words(c, 1, &entries[i].first);
      c.slots.words(c, 1, &entries[i].second);
      c.slots.align(c, kGroup);
    }
  });
}
METAINK_EXPORT uint16_t C_SetOverprintFill(BindingContext* ctx, uint8_t flag) {
  // The flag is sent as one raw byte read from the parameter itself, which lives until this
  // function returns.
  return send(ctx, el::kOverprintFill, raw(1, &flag));
}
METAINK_EXPORT uint16_t C_SetOverprintStroke(BindingContext* ctx, uint8_t flag) {
  return send(ctx, el::kOverprintStroke, raw(1, &flag));
}
METAINK_EXPORT uint16_t C_SetSilEdgeMode(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kSilhouetteEdgeMode, word(mode));
}
METAINK_EXPORT uint16_t C_SetRulings(BindingContext* ctx, int32_t a, int32_t b) {
  return send(ctx, el::kRulings, integer(a), integer(b));
}
// Reads three words from `modes`, where C_SetRectMeshAttrs reads two; the arrays are not
// interchangeable in length.
METAINK_EXPORT uint16_t C_SetSurfaceAttrs(BindingContext* ctx, int32_t a, int32_t b,
                                          const uint16_t* modes) {
  return send(ctx, el::kSurfaceAttributes, integer(a), integer(b), words(3, modes));
}
METAINK_EXPORT uint16_t C_SetRectMeshAttrs(BindingContext* ctx, int32_t a, int32_t b,
                                           const uint16_t* modes) {
  return send(ctx, el::kRectMeshAttributes, integer(a), integer(b), words(2, modes));
}
// The view goes through the index writer, not the integer one, so it follows index precision.
METAINK_EXPORT uint16_t C_SetViewStatus(BindingContext* ctx, int32_t view, uint16_t status) {
  return send(ctx, el::kViewStatus, index(view), word(status));
}
