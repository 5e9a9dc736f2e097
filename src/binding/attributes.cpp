// Attribute elements. Only CHARACTER SET INDEX keeps state here (the character coding of the
// strings that follow); colours follow the deferred-colour rules, widths and sizes go through
// the writers that apply the specification modes.
#include <algorithm>
#include <cstring>

#include "binding/element_io.h"
#include "binding/families.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

METAINK_EXPORT uint16_t CSetLineInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kLineBundleIndex, index(v));
}
METAINK_EXPORT uint16_t CSetLineType(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kLineType, index(v));
}
METAINK_EXPORT uint16_t CSetLineWidth(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kLineWidth, line_width(v));
}
METAINK_EXPORT uint16_t CSetMarkerInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kMarkerBundleIndex, index(v));
}
METAINK_EXPORT uint16_t CSetMarkerType(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kMarkerType, index(v));
}
METAINK_EXPORT uint16_t CSetMarkerSize(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kMarkerSize, marker_size(v));
}
METAINK_EXPORT uint16_t CSetTextInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kTextBundleIndex, index(v));
}
METAINK_EXPORT uint16_t CSetTextFont(BindingContext* ctx, const CgiFont* f) {
  return send(ctx, el::kTextFontByName, font(f));
}
// Sends the same element as CSetTextFont, through a record that carries an index and a zeroed
// name. Where write_fonts32 handles the record, caller font mode 0 reads the index, while other
// modes work from the name field. The record is a local, so the pointer to it holds good just
// until send returns.
METAINK_EXPORT uint16_t CSetTextFontInd(BindingContext* ctx, int32_t v) {
  CgiFont f{};
  f.index = v;
  return send(ctx, el::kTextFontByName, font(&f));
}
METAINK_EXPORT uint16_t CSetTextPrec(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kTextPrecision, word(v));
}
METAINK_EXPORT uint16_t CSetCharExpanFactor(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kCharacterExpansionFactor, real(v));
}
METAINK_EXPORT uint16_t CSetCharSpace(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kCharacterSpacing, real(v));
}
METAINK_EXPORT uint16_t CSetCharHt(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kCharacterHeight, vdc(v));
}
// Four consecutive values are read from the array. No length is passed with it, so the caller has
// to supply at least four.
METAINK_EXPORT uint16_t CSetCharOri(BindingContext* ctx, const CgiValue* vectors) {
  return send(ctx, el::kCharacterOrientation, vdcs(4, vectors));
}
METAINK_EXPORT uint16_t CSetTextPath(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kTextPath, word(v));
}
// The two words go ahead of the two reals, horizontal before vertical in both pairs.
METAINK_EXPORT uint16_t CSetTextAlign(BindingContext* ctx, uint16_t horizontal, uint16_t vertical,
                                      CgiValue continuous_h, CgiValue continuous_v) {
  return send(ctx, el::kTextAlignment, word(horizontal), word(vertical), real(continuous_h),
              real(continuous_v));
}
// Besides sending the element, this switches the character coding kept in the context. The switch
// happens before send, so it stays in place whatever status send returns.
METAINK_EXPORT uint16_t CSetCharSetInd(BindingContext* ctx, int32_t v) {
  // The context is read and written below, ahead of send, so it has to be checked here first.
  if (!usable(ctx)) return kErrorNoDriver;
  // The lookup uses the low 16 bits of the index: 65537 narrows to 1 and selects the first entry.
  // The element itself is built from the full v.
  const auto position = static_cast<std::int16_t>(v);
  // Positions count from 1, so index 1 reads charset_types[0]. Zero, a negative index or one past
  // kCharSetTypes leaves the current coding alone, and the element is still sent.
  if (position >= 1 && position <= static_cast<std::int16_t>(kCharSetTypes))
    ctx->character_coding = ctx->charset_types[position - 1];
  return send(ctx, el::kCharacterSetIndex, index(v));
}
METAINK_EXPORT uint16_t CSetAltCharSetInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kAlternateCharacterSetIndex, index(v));
}
METAINK_EXPORT uint16_t CSetFillInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kFillBundleIndex, index(v));
}
METAINK_EXPORT uint16_t CSetFillIntStyle(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kInteriorStyle, word(v));
}
METAINK_EXPORT uint16_t CSetFillHatchInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kHatchIndex, index(v));
}
METAINK_EXPORT uint16_t CSetFillPatInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kPatternIndex, index(v));
}
METAINK_EXPORT uint16_t CSetEdgeInd(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kEdgeBundleIndex, index(v));
}
METAINK_EXPORT uint16_t CSetEdgeType(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kEdgeType, index(v));
}
METAINK_EXPORT uint16_t CSetEdgeWidth(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kEdgeWidth, edge_width(v));
}
METAINK_EXPORT uint16_t CSetEdgeVis(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kEdgeVisibility, word(v));
}
METAINK_EXPORT uint16_t CSetFillRefPt(BindingContext* ctx, const CgiPoint* p) {
  return send(ctx, el::kFillReferencePoint, points(1, p));
}
// Sends the pattern index, the two cell counts, the cell precision and then the packed cell bits.
// The lambda keeps the cells pointer, not a copy, so the caller's buffer must stay valid until
// send returns.
METAINK_EXPORT uint16_t CSetPatTable(BindingContext* ctx, int32_t pattern, int32_t nx, int32_t ny,
                                     int32_t precision, const void* cells) {
  // caller_count dereferences the context for both counts before send is reached, so the check
  // cannot be left to send.
  if (!usable(ctx)) return kErrorNoDriver;
  const std::uint32_t count_x = caller_count(*ctx, nx), count_y = caller_count(*ctx, ny);
  return send(ctx, el::kPatternTable, index(pattern), counted(count_x), counted(count_y),
              integer(precision), [=](Context& c) {
                // Rows of whole bytes, no row padding; the whole length goes out.
                std::uint64_t p = 1;
                const std::uint16_t bits = c.precision.integer;
                // The caller's precision argument is converted only at one of these four integer
                // widths. At other widths p stays 1 and the length is worked out for one-bit
                // cells.
                if (bits == 8 || bits == 16 || bits == 24 || bits == 32) {
                  const std::int32_t given = caller_int(c, precision);
                  // Zero and -32768 also keep one bit per cell. Other negative values count by
                  // magnitude, so -8 means 8 bits; negating in 64 bits keeps the lowest 32-bit
                  // value from overflowing.
                  if (given != 0 && given != -32768)
                    p = static_cast<std::uint64_t>(given < 0 ? -std::int64_t{given} : given);
                }
                // Rounding up is per row, before multiplying by the row count: 5 cells of 4 bits
                // are 20 bits, (20 + 7) / 8 = 3 bytes, and 2 such rows take 6 bytes. Since p is 64
                // bits wide, the arithmetic is not cut to 32.
                const std::uint64_t length = (count_x * p + 7) / 8 * count_y;
                // cell_data takes a signed 32-bit length, so a longer table fails the element with
                // a memory error instead of being narrowed.
                if (length > 0x7FFFFFFF) {
                  fail_element(c, kErrorMemory);
                  return;
                }
                // The precision handed on is the caller's own argument, not the p derived above.
                c.slots.cell_data(c, static_cast<std::int32_t>(length), cells, precision);
              });
}
METAINK_EXPORT uint16_t CSetPatSize(BindingContext* ctx, const CgiPoint* vectors) {
  return send(ctx, el::kPatternSize, points(2, vectors));
}
// The flags are a flat run of 16-bit words, two per pair, so a list count of 3 reads 6 words in
// one call.
METAINK_EXPORT uint16_t CSetASFs(BindingContext* ctx, int32_t n, const uint16_t* pairs) {
  return send(ctx, el::kAspectSourceFlags,
              [n, pairs](Context& c) { c.slots.words(c, 2 * list_count(c, n), pairs); });
}
METAINK_EXPORT uint16_t CSetLineTypeContinuation(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kLineTypeContinuation, word(v));
}
METAINK_EXPORT uint16_t CSetLineTypeInitOffset(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kLineTypeInitialOffset, real(v));
}
// The two members of a pair are encoded differently, type as an index and indicator as a word, so
// they are written alternately, pair by pair. A count of zero writes no pairs.
METAINK_EXPORT uint16_t CSetTextScoreType(BindingContext* ctx, int32_t n,
                                          const CgiScoreType* pairs) {
  return send(ctx, el::kTextScoreType, [n, pairs](Context& c) {
    const std::uint32_t count_n = caller_count(c, n);
    for (std::uint32_t i = 0; i < count_n; ++i) {
      c.slots.indexes(c, 1, &pairs[i].type);
      c.slots.words(c, 1, &pairs[i].indicator);
    }
  });
}
METAINK_EXPORT uint16_t CSetRestrTextType(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kRestrictedTextType, index(v));
}
// Field order is two points, two colours, then the style word. Both arrays must hold two entries;
// the colours are read through the captured pointer while send runs.
METAINK_EXPORT uint16_t CSetInterpIntDef(BindingContext* ctx, const CgiPoint* pts,
                                         const CgiColour* colours, uint16_t style) {
  return send(
      ctx, el::kInterpolatedInterior, points(2, pts),
      [colours](Context& c) { c.slots.colours(c, 2, colours); }, word(style));
}
METAINK_EXPORT uint16_t CSetEdgeCap(BindingContext* ctx, int32_t cap, int32_t dash_cap) {
  return send(ctx, el::kEdgeCap, index(cap), index(dash_cap));
}
METAINK_EXPORT uint16_t CSetEdgeTypeContinuation(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kEdgeTypeContinuation, word(v));
}
METAINK_EXPORT uint16_t CSetEdgeTypeInitOffset(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kEdgeTypeInitialOffset, real(v));
}
METAINK_EXPORT uint16_t CSetSymbolLibIndex(BindingContext* ctx, int32_t v) {
  return send(ctx, el::kSymbolLibraryIndex, index(v));
}
METAINK_EXPORT uint16_t CSetSymbolColr(BindingContext* ctx, const CgiColour* v) {
  return send(ctx, el::kSymbolColour, colour(v));
}
// Height goes out before width, after the indicator word.
METAINK_EXPORT uint16_t CSetSymbolSize(BindingContext* ctx, uint16_t indicator, CgiValue height,
                                       CgiValue width) {
  return send(ctx, el::kSymbolSize, word(indicator), vdc(height), vdc(width));
}
METAINK_EXPORT uint16_t CSetSymbolOri(BindingContext* ctx, const CgiValue* vectors) {
  return send(ctx, el::kSymbolOrientation, vdcs(4, vectors));
}
METAINK_EXPORT uint16_t CSetLineTypeEx(BindingContext* ctx, int32_t n, const double* values) {
  // An empty list succeeds without sending anything. This comes before the context is looked at,
  // so the result is 0 even when the context could not be used.
  if (n == 0) return 0;
  // The count is written as the bytes of n itself, without the caller_count conversion that
  // CSetTextScoreType applies. Taking the address of the parameter works because it outlives the
  // call to send.
  return send(ctx, el::kLineTypeExtended, raw(sizeof n, &n), [n, values](Context& c) {
    // Eight bytes per double, computed in 64 bits. The max stops a negative n from turning into a
    // huge unsigned length; it gives zero bytes.
    const std::uint64_t bytes = 8 * static_cast<std::uint64_t>(std::max(0, n));
    // The data writer takes a signed 32-bit length: 268435455 values make 2147483640 bytes and
    // pass, one more makes 2147483648 and fails the element.
    if (bytes > 0x7FFFFFFF) {
      fail_element(c, kErrorMemory);
      return;
    }
    c.slots.data(c, static_cast<std::int32_t>(bytes), values);
  });
}
