// Extension elements written mostly as raw bytes: mesh fills, device-N images, colour
// profiles, masks, layer structures, page information, text streams, symbol matrices,
// transparency data, gradient positions and open curves. They have no 16-bit form.
#include <algorithm>
#include <cstring>

#include "binding/element_io.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

namespace {

// A data record whose whole length goes out; past 32 bits the element fails for memory.
auto sized_data(std::uint64_t bytes, const void* source) {
  // The size arrives in 64 bits so that callers can multiply counts without wrapping before the
  // limit is tested.
  return [bytes, source](Context& c) {
    if (bytes > 0x7FFFFFFF) {
      fail_element(c, kErrorMemory);
      return;
    }
    // The cast keeps the value because larger sizes have already returned above.
    c.slots.data(c, static_cast<std::int32_t>(bytes), source);
  };
}

auto matrix(const CgiMatrixBlock* m) {
  // Writes two rows of three values: the pair ab with tx, then the pair cd with ty. The pairs go
  // out as reals and tx and ty as VDC values, so the interleaved order cannot be merged into one
  // list.
  return [m](Context& c) {
    c.slots.reals(c, 2, m->ab);
    c.slots.vdcs(c, 1, &m->tx);
    c.slots.reals(c, 2, m->cd);
    c.slots.vdcs(c, 1, &m->ty);
  };
}

// Writes the count as 4 raw bytes, then the values at 8 bytes each: three values give a data
// record of 24 bytes. A null array writes no element at all, not an empty one.
void doubles(BindingContext* ctx, el::Code code, uint32_t n, const double* values) {
  if (ctx == nullptr || values == nullptr) return;
  // The product is formed in 64 bits. A count of 0x20000000 would wrap to 0 bytes in 32 bits; here
  // it exceeds the limit and fails the element. The largest count that passes is 268435455.
  send(ctx, code, raw(4, &n), sized_data(8 * std::uint64_t{n}, values));
}

}  // namespace

METAINK_EXPORT uint16_t C_BeginMeshFill(BindingContext* ctx, uint32_t a, uint32_t b) {
  // The arguments are written as their 4 bytes in memory, through the addresses of the parameters,
  // which stay valid for the duration of the call.
  return send(ctx, el::kBeginMeshFill, raw(4, &a), raw(4, &b));
}
METAINK_EXPORT uint16_t C_EndMeshFill(BindingContext* ctx) { return send(ctx, el::kEndMeshFill); }
METAINK_EXPORT uint16_t C_AddMeshCurve(BindingContext* ctx, const CgiMeshCurveHeader* header,
                                       const void* curves) {
  // The header is read here and in the writer, so it is tested before either use.
  if (header == nullptr) return kErrorNoDriver;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header);
  // The first 16 bytes of the header go out as groups of 4, 4 and 8, taken by offset. A change to
  // the structure's layout therefore changes the output.
  return send(ctx, el::kMeshCurve, raw(4, bytes), raw(4, bytes + 4), raw(8, bytes + 8),
              [header, curves](Context& c) {
                // A curve takes 32 bytes, so a header that states 3 curves makes the writer read
                // 96 bytes from the array.
                constexpr std::int32_t kCurveBytes = 32;
                c.slots.raw(c, std::int32_t{header->curves} * kCurveBytes, curves);
              });
}
METAINK_EXPORT uint16_t C_SetMeshFillColors(BindingContext* ctx, uint32_t a, uint32_t b,
                                            uint32_t c_value, const CgiColour* colour, int32_t n,
                                            const void* bytes, uint32_t d, uint32_t e, CgiValue r) {
  // The function colour needs its full name because the parameter of the same name hides it. The
  // data bytes go out last, although n and bytes precede d, e and r in the signature.
  return send(ctx, el::kMeshFillColours, raw(4, &a), raw(4, &b), raw(4, &c_value),
              metaink::binding::colour(colour), raw(4, &d), raw(4, &e), real(r),
              [n, bytes](Context& c) {
                const std::uint32_t count_n = caller_count(c, n);
                // With a zero count or a null pointer the data slot is not called, so the element
                // ends after the real value.
                if (count_n != 0 && bytes != nullptr)
                  c.slots.data(c, static_cast<std::int32_t>(count_n), bytes);
              });
}
METAINK_EXPORT void C_SendDoubleArray(BindingContext* ctx, uint32_t n, const double* values) {
  doubles(ctx, el::kDoubleArray, n, values);
}
METAINK_EXPORT void C_SetMidPointInfo(BindingContext* ctx, uint32_t n, const double* values) {
  doubles(ctx, el::kMidPointInfo, n, values);
}
METAINK_EXPORT void C_SetGradTransInfo(BindingContext* ctx, uint32_t n, const double* values) {
  doubles(ctx, el::kGradientTransformInfo, n, values);
}
METAINK_EXPORT uint16_t C_BeginColorProfileList(BindingContext* ctx) {
  return send(ctx, el::kBeginColourProfileList);
}
METAINK_EXPORT uint16_t C_AddColorProfile(BindingContext* ctx, const char* name) {
  return send(ctx, el::kColourProfile, text(name));
}
METAINK_EXPORT uint16_t C_EndColorProfileList(BindingContext* ctx) {
  return send(ctx, el::kEndColourProfileList);
}
METAINK_EXPORT void C_HasMask(BindingContext* ctx) {
  // As in the other void functions here, a null context makes the call do nothing, and the result
  // of send is not passed on.
  if (ctx) send(ctx, el::kHasMask);
}
METAINK_EXPORT void C_BeginMask(BindingContext* ctx, const CgiMask* mask) {
  if (ctx == nullptr || mask == nullptr) return;
  // The size of head is taken from the member itself, so it goes out whole, followed by three
  // 4-byte values and two reals.
  send(ctx, el::kBeginMask, raw(sizeof mask->head, mask->head), raw(4, &mask->a), raw(4, &mask->b),
       raw(4, &mask->c), real(mask->r1), real(mask->r2));
}
METAINK_EXPORT void C_EndMask(BindingContext* ctx) {
  if (ctx) send(ctx, el::kEndMask);
}
METAINK_EXPORT void C_AddLayerStruct(BindingContext* ctx, const CgiLayerStructure* layer) {
  if (ctx == nullptr || layer == nullptr) return;
  // The values are copied as raw bytes, while the four indexes go through the index writer and so
  // are not simply bytes.
  send(ctx, el::kLayerStructure, raw(sizeof layer->values, layer->values),
       indexes(4, layer->indexes));
}
METAINK_EXPORT void C_BeginDeviceNImage(BindingContext* ctx, uint32_t a) {
  if (ctx) send(ctx, el::kBeginDeviceNImage, raw(4, &a));
}
METAINK_EXPORT void C_SetDeviceNColor(BindingContext* ctx, const CgiColour* first,
                                      const CgiDeviceNColour* block) {
  if (ctx == nullptr || first == nullptr || block == nullptr) return;
  // One byte more than name_length is sent, so a length of 5 writes 6 bytes and the name buffer
  // must hold them. Widening first keeps the addition from wrapping.
  send(ctx, el::kDeviceNColour, metaink::binding::colour(first),
       metaink::binding::colour(&block->colour),
       sized_data(std::uint64_t{block->name_length} + 1, block->name));
}
METAINK_EXPORT void C_SetDeviceNPalette(BindingContext* ctx, uint8_t n, uint8_t m,
                                        const void* bytes) {
  // The palette is n times m bytes. Both are 8-bit, so the size is at most 65025 and stays far
  // below the limit of sized_data.
  if (ctx)
    send(ctx, el::kDeviceNPalette, raw(1, &n), raw(1, &m), sized_data(std::uint64_t{n} * m, bytes));
}
METAINK_EXPORT void C_EndDeviceNImage(BindingContext* ctx) {
  if (ctx) send(ctx, el::kEndDeviceNImage);
}
METAINK_EXPORT void C_SetCurPageInfo(BindingContext* ctx, const CgiPageInfo* page) {
  // Eight reals are read from the page structure, after the 4 raw bytes of its kind.
  constexpr std::int32_t kPageReals = 8;
  if (ctx && page)
    send(ctx, el::kCurrentPageInfo, raw(4, &page->kind), reals(kPageReals, page->values));
}
METAINK_EXPORT void C_BeginAICSTextStream(BindingContext* ctx, uint32_t a) {
  if (ctx) send(ctx, el::kBeginTextStream, raw(4, &a));
}
METAINK_EXPORT void C_SetAICSTextStream(BindingContext* ctx, int32_t n, const void* bytes) {
  // A null pointer suppresses the element, even when the count is zero.
  if (ctx == nullptr || bytes == nullptr) return;
  send(ctx, el::kTextStream, [n, bytes](Context& c) {
    c.slots.data(c, static_cast<std::int32_t>(caller_count(c, n)), bytes);
  });
}
METAINK_EXPORT void C_EndAICSTextStream(BindingContext* ctx) {
  if (ctx) send(ctx, el::kEndTextStream);
}
METAINK_EXPORT void C_RenderAICSTextRef(BindingContext* ctx, const CgiTextReference* reference) {
  if (ctx == nullptr || reference == nullptr) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(reference);
  // The first 8 bytes of the structure go out by offset as two groups of 4, and value follows by
  // name.
  send(ctx, el::kRenderTextReference, raw(4, bytes), raw(4, bytes + 4), raw(4, &reference->value));
}
METAINK_EXPORT void C_IsTextCurve(BindingContext* ctx, uint32_t a) {
  if (ctx) send(ctx, el::kTextCurve, raw(4, &a));
}
METAINK_EXPORT void C_AddSymbolMatrix(BindingContext* ctx, const CgiMatrixBlock* block) {
  if (ctx && block) send(ctx, el::kSymbolMatrix, matrix(block));
}
METAINK_EXPORT void C_AddTransparencyData(BindingContext* ctx, CgiValue a, CgiValue b,
                                          uint32_t c_value) {
  // The two reals are converted by the real writer; c_value goes out as 4 unconverted bytes.
  if (ctx) send(ctx, el::kTransparencyData, real(a), real(b), raw(4, &c_value));
}
METAINK_EXPORT void C_BeginImageMask(BindingContext* ctx) {
  if (ctx) send(ctx, el::kBeginImageMask);
}
METAINK_EXPORT void C_EndImageMask(BindingContext* ctx) {
  if (ctx) send(ctx, el::kEndImageMask);
}
METAINK_EXPORT void C_AddGradientPos(BindingContext* ctx, CgiValue a, CgiValue b, CgiValue c_value,
                                     CgiValue d, CgiValue e, const CgiMatrixBlock* block) {
  // A null block drops the whole element, including the five reals, since the matrix is a fixed
  // part of it.
  if (ctx && block)
    send(ctx, el::kGradientPosition, real(a), real(b), real(c_value), real(d), real(e),
         matrix(block));
}
METAINK_EXPORT void C_FillStrokeOpenCurve(BindingContext* ctx, uint32_t a, uint32_t b,
                                          uint32_t c_value) {
  if (ctx) send(ctx, el::kFillStrokeOpenCurve, raw(4, &a), raw(4, &b), raw(4, &c_value));
}
