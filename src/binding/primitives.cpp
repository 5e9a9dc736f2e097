// Graphical primitives: the standard ones of the class, the private 2-D primitives carried in
// GENERALIZED DRAWING PRIMITIVE under negative identifiers, and the private 3-D primitives.
#include <algorithm>
#include <array>
#include <cstring>

#include "binding/element_io.h"
#include "binding/families.h"
#include "binding/slots.h"
#include "platform/export.h"
#include "platform/platform.h"

namespace metaink::binding {
namespace {

namespace el = metaink::element;
namespace p = metaink::platform;

// Each of these values is written to the output as the GDP identifier, so renumbering one changes
// the meaning of the primitive for whatever reads the stream.
constexpr std::int32_t kGdpPolyBezier = -1;
constexpr std::int32_t kGdpSharpPolyBezier = -2;
constexpr std::int32_t kGdpPolySpline = -3;
constexpr std::int32_t kGdpRoundRect = -4;
constexpr std::int32_t kGdpBeginCellArray = -5;
constexpr std::int32_t kGdpEndCellArray = -6;
constexpr std::int32_t kGdpInsertFile = -7;
// The 260 bytes include the terminating zero, so at most 259 bytes of text are kept. With the
// length word in front the block is 264 bytes, a multiple of 4.
constexpr std::size_t kLinkText = 260;
constexpr std::size_t kLinkBlock = 4 + kLinkText;

// Callers name T explicitly so that the width written is fixed by the record layout and not by the
// argument's type. Nothing checks the range: at + sizeof(T) must not exceed N.
template <typename T, std::size_t N>
void put(std::array<std::uint8_t, N>& out, std::size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

// A null context yields false here, so this test does not replace the usable() check that callers
// make before they dereference the context.
bool sixteen(const Context* c) { return c != nullptr && c->protocol == Protocol::k16; }

// A GDP: identifier, count, the points, a data record. The count written is the number of
// points written.
std::uint16_t gdp(Context* ctx, std::int32_t id, std::int32_t n, const CgiPoint* pts,
                  std::size_t length, const void* bytes) {
  // The lambda copies the pointers, not what they point to. Callers pass addresses of their own
  // locals or of a heap block as bytes, so the writer has to run before send returns. Here &id is
  // the address of the closure's own copy.
  return send(ctx, el::kGdp, [=](Context& c) {
    c.slots.ints(c, 1, &id);
    put_whole(c, n);
    c.slots.points(c, n, pts);
    c.slots.data(c, static_cast<std::int32_t>(length), bytes);
  });
}

// Cell data bytes of a cell array: rows of whole bytes rounded up to 4.
std::uint32_t local_precision(const Context& c, std::int32_t precision) {
  // The result is the number of bits per cell used to size the rows. An integer precision other
  // than 8, 16, 24 or 32 bits falls back to 1 bit per cell without reading the caller's value.
  const std::uint16_t bits = c.precision.integer;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 1;
  const std::int32_t p0 = caller_int(c, precision);
  // Zero and -32768 both select 1 bit per cell. Other negative values count by magnitude, so -8
  // gives 8.
  if (p0 == 0 || p0 == -32768) return 1;
  // The value is widened to 64 bits before the sign is changed, because negating the lowest 32-bit
  // integer in 32 bits is undefined. Its magnitude, 2147483648, still fits the unsigned result.
  return static_cast<std::uint32_t>(p0 < 0 ? -static_cast<std::int64_t>(p0) : p0);
}

// A text block of a hyperlink: u32 length, then the string and its zero in 260 bytes.
auto link_text(const char* s) {
  return [s](Context& c) {
    // Zero-filling supplies the terminator and gives the unused tail a fixed content, so no stale
    // stack bytes reach the output.
    std::uint8_t block[kLinkBlock] = {};
    // A null string becomes an empty one with length 0. The scan stops at 259 bytes, so a longer
    // string is cut and a zero still follows it. For "abc" the stated length is 3, the text sits
    // at offsets 4 to 6 and the remaining 257 bytes stay zero.
    const std::size_t length = s ? strnlen(s, kLinkText - 1) : 0;
    const auto stated = static_cast<std::uint32_t>(length);
    std::memcpy(block, &stated, sizeof stated);
    if (length) std::memcpy(block + 4, s, length);
    // The block starts and ends on a 4-byte boundary, so neither the slot before it nor the one
    // after it can shift its length word.
    c.slots.align(c, 4);
    c.slots.bytes(c, sizeof block, block);
    c.slots.align(c, 4);
  };
}

}  // namespace
}  // namespace metaink::binding

using namespace metaink::binding;
namespace el = metaink::element;

METAINK_EXPORT uint16_t CLine(BindingContext* ctx, int32_t n, const CgiPoint* pts) {
  return send(ctx, el::kPolyline, points_counted(n, pts));
}
METAINK_EXPORT uint16_t CDisjLine(BindingContext* ctx, int32_t n, const CgiPoint* pts) {
  return send(ctx, el::kDisjointPolyline, points_counted(n, pts));
}
METAINK_EXPORT uint16_t CMarker(BindingContext* ctx, int32_t n, const CgiPoint* pts) {
  return send(ctx, el::kPolymarker, points_counted(n, pts));
}
METAINK_EXPORT uint16_t CText(BindingContext* ctx, const CgiPoint* position, uint16_t final_flag,
                              const char* string) {
  return send(ctx, el::kText, points(1, position), word(final_flag), text(string));
}
// Sends the same element as CText, but the length comes from the caller and not from a terminator,
// so the bytes need not end in zero.
METAINK_EXPORT uint16_t C_Text(BindingContext* ctx, const CgiPoint* position, uint16_t final_flag,
                               const void* bytes, int32_t length) {
  return send(ctx, el::kText, points(1, position), word(final_flag), data(length, bytes));
}
METAINK_EXPORT uint16_t C_RestrText(BindingContext* ctx, CgiValue width, CgiValue height,
                                    const CgiPoint* position, uint16_t final_flag,
                                    const void* bytes, int32_t length) {
  return send(ctx, el::kRestrictedText, vdc(width), vdc(height), points(1, position),
              word(final_flag), data(length, bytes));
}
METAINK_EXPORT uint16_t CRestrText(BindingContext* ctx, CgiValue width, CgiValue height,
                                   const CgiPoint* position, uint16_t final_flag,
                                   const char* string) {
  // This test has to come first because string_bytes is handed *ctx, and a null context must not
  // be dereferenced.
  if (!usable(ctx)) return kErrorNoDriver;
  // Measured as TEXT measures its string: in 2-byte units under the wide character codings.
  const auto length = static_cast<std::int32_t>(string_bytes(*ctx, string));
  // Handing over the measured length lets C_RestrText build the element, so the parameter order of
  // restricted text is laid down in one place.
  return C_RestrText(ctx, width, height, position, final_flag, string, length);
}
METAINK_EXPORT uint16_t CAppendText(BindingContext* ctx, uint16_t final_flag, const char* string) {
  return send(ctx, el::kAppendText, word(final_flag), text(string));
}
METAINK_EXPORT uint16_t C_AppendText(BindingContext* ctx, uint16_t final_flag, const void* bytes,
                                     int32_t length) {
  return send(ctx, el::kAppendText, word(final_flag), data(length, bytes));
}
METAINK_EXPORT uint16_t CPolygon(BindingContext* ctx, int32_t n, const CgiPoint* pts) {
  return send(ctx, el::kPolygon, points_counted(n, pts));
}
METAINK_EXPORT uint16_t CPolygonSet(BindingContext* ctx, int32_t n, const CgiFlaggedPoint* pts) {
  // The count is resolved inside the writer because caller_count needs the context to interpret
  // the caller's integer.
  return send(ctx, el::kPolygonSet, [n, pts](Context& c) {
    c.slots.flagged_points(c, static_cast<std::int32_t>(caller_count(c, n)), pts);
  });
}
METAINK_EXPORT uint16_t CCellArray(BindingContext* ctx, const CgiPoint* corners,
                                   const int32_t* dimensions, int32_t precision, uint16_t mode,
                                   const void* cells) {
  // The dimensions are read right below, before send is reached, so a null array is refused here
  // with the same code as an unusable context.
  if (!usable(ctx) || dimensions == nullptr) return kErrorNoDriver;
  // Both counts are resolved once, so the numbers written in the element and those used to size
  // the cell data cannot differ.
  const std::uint32_t nx = caller_count(*ctx, dimensions[0]),
                      ny = caller_count(*ctx, dimensions[1]);
  return send(ctx, el::kCellArray, points(3, corners), counted(nx), counted(ny), integer(precision),
              word(mode), [nx, ny, precision, cells](Context& c) {
                // Bits are rounded up to whole bytes, then bytes to a multiple of 4. Ten cells of
                // 1 bit need 2 bytes and take 4; five cells of 8 bits need 5 bytes and take 8. The
                // 64-bit type keeps the product of cells and bits from wrapping at 32 bits.
                const std::uint64_t row =
                    ((std::uint64_t{nx} * local_precision(c, precision) + 7) / 8 + 3) / 4 * 4;
                const std::uint64_t length = std::uint64_t{ny} * row;
                // The length is passed on as a signed 32-bit integer, so a larger one fails the
                // element before the cast could change its value. No cell data is handed over in
                // that case.
                if (length > 0x7FFFFFFF) {
                  fail_element(c, kErrorMemory);
                  return;
                }
                // The precision goes on as the caller gave it, not as the bit count from
                // local_precision, which serves only to compute the length.
                c.slots.cell_data(c, static_cast<std::int32_t>(length), cells, precision);
              });
}
METAINK_EXPORT uint16_t CGDP(BindingContext* ctx, int32_t id, int32_t n, const CgiPoint* pts,
                             int32_t length, const void* bytes) {
  // Has the same layout as gdp(), but resolves the count inside the writer, where the context is
  // at hand, and passes the caller's signed length on unchanged.
  return send(ctx, el::kGdp, [=](Context& c) {
    // One resolved count serves both the written number and the point list, which keeps the two in
    // agreement.
    const auto count_n = static_cast<std::int32_t>(caller_count(c, n));
    c.slots.ints(c, 1, &id);
    put_whole(c, count_n);
    c.slots.points(c, count_n, pts);
    c.slots.data(c, length, bytes);
  });
}
// Reads exactly two points from corners.
METAINK_EXPORT uint16_t QUEN_CRect(BindingContext* ctx, const CgiPoint* corners) {
  return send(ctx, el::kRectangle, points(2, corners));
}
METAINK_EXPORT uint16_t CCirc(BindingContext* ctx, const CgiPoint* centre, CgiValue radius) {
  return send(ctx, el::kCircle, points(1, centre), vdc(radius));
}
METAINK_EXPORT uint16_t CCircArc3Pt(BindingContext* ctx, const CgiPoint* pts) {
  return send(ctx, el::kCircularArc3Point, points(3, pts));
}
METAINK_EXPORT uint16_t CCircArc3PtClose(BindingContext* ctx, const CgiPoint* pts, uint16_t close) {
  return send(ctx, el::kCircularArc3PointClose, points(3, pts), word(close));
}
// Four VDC values are read from vectors whatever the arc, so the caller's array must hold at least
// four. The radius follows them, although it could be mistaken for part of the same list.
METAINK_EXPORT uint16_t CCircArcCtr(BindingContext* ctx, const CgiPoint* centre,
                                    const CgiValue* vectors, CgiValue radius) {
  return send(ctx, el::kCircularArcCentre, points(1, centre), vdcs(4, vectors), vdc(radius));
}
METAINK_EXPORT uint16_t CCircArcCtrClose(BindingContext* ctx, const CgiPoint* centre,
                                         const CgiValue* vectors, CgiValue radius, uint16_t close) {
  return send(ctx, el::kCircularArcCentreClose, points(1, centre), vdcs(4, vectors), vdc(radius),
              word(close));
}
// The array ends must hold two points, which are written after the centre as one group.
METAINK_EXPORT uint16_t CEllip(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends) {
  return send(ctx, el::kEllipse, points(1, centre), points(2, ends));
}
METAINK_EXPORT uint16_t CEllipArc(BindingContext* ctx, const CgiPoint* centre, const CgiPoint* ends,
                                  const CgiValue* vectors) {
  return send(ctx, el::kEllipticalArc, points(1, centre), points(2, ends), vdcs(4, vectors));
}
METAINK_EXPORT uint16_t CEllipArcClose(BindingContext* ctx, const CgiPoint* centre,
                                       const CgiPoint* ends, const CgiValue* vectors,
                                       uint16_t close) {
  return send(ctx, el::kEllipticalArcClose, points(1, centre), points(2, ends), vdcs(4, vectors),
              word(close));
}
METAINK_EXPORT uint16_t CConnEdge(BindingContext* ctx) { return send(ctx, el::kConnectingEdge); }
// The two points of ends go out as separate single-point parameters, while the two points of arc
// go out as one group. Both arrays must hold two points.
METAINK_EXPORT uint16_t CHyperbArc(BindingContext* ctx, const CgiPoint* centre,
                                   const CgiPoint* ends, const CgiPoint* arc) {
  return send(ctx, el::kHyperbolicArc, points(1, centre), points(1, ends), points(1, ends + 1),
              points(2, arc));
}
// Three points are read, each written as a parameter of its own, unlike CCircArc3Pt, which writes
// its three as one list.
METAINK_EXPORT uint16_t CParabArc(BindingContext* ctx, const CgiPoint* pts) {
  return send(ctx, el::kParabolicArc, points(1, pts), points(1, pts + 1), points(1, pts + 2));
}

namespace {
// A spline of n control points and the given order carries n + order knots.
std::int32_t knots_of(const Context& c, std::int32_t order, std::int32_t points) {
  // Four points of order 4 give 8 knots. A negative order counts as 0, so order -3 with 4 points
  // gives 4. The sum is formed in 64 bits to avoid signed overflow and then capped at
  // kMaxListItems, which also makes the narrowing cast harmless.
  return static_cast<std::int32_t>(std::min<std::int64_t>(
      std::int64_t{points} + std::max(0, caller_int(c, order)), std::int64_t{kMaxListItems}));
}

// Builds the common writer for CNUB and CNURB; a null weights pointer selects the form without
// weights. The caller's arrays are captured by pointer and must stay valid until the writer has
// run.
auto spline(std::int32_t order, std::int32_t n, const CgiPoint* pts, const CgiValue* knots,
            CgiValue start, CgiValue end, const CgiValue* weights) {
  return [=](Context& c) {
    const auto count_n = list_count(c, n);
    // The knot count starts from the resolved count_n and not from the raw n, so it matches the
    // number of points actually written.
    const auto knot_count = knots_of(c, order, count_n);
    // The order is written from the caller's own cell; its interpreted value is used only to count
    // the knots.
    c.slots.ints(c, 1, &order);
    put_whole(c, count_n);
    c.slots.points(c, count_n, pts);
    c.slots.reals(c, knot_count, knots);
    // The bounds were captured by value, so these addresses point into the closure and do not
    // depend on the parameters of the function that created it.
    c.slots.reals(c, 1, &start);
    c.slots.reals(c, 1, &end);
    // One weight per control point follows the bounds. With a null pointer the element ends after
    // the upper bound.
    if (weights) c.slots.reals(c, count_n, weights);
  };
}
}  // namespace

METAINK_EXPORT uint16_t CNUB(BindingContext* ctx, int32_t order, int32_t n, const CgiPoint* pts,
                             const CgiValue* knots, CgiValue start, CgiValue end) {
  return send(ctx, el::kNonUniformBSpline, spline(order, n, pts, knots, start, end, nullptr));
}
// The weights come last and there must be n of them, in the order of the control points.
METAINK_EXPORT uint16_t CNURB(BindingContext* ctx, int32_t order, int32_t n, const CgiPoint* pts,
                              const CgiValue* knots, CgiValue start, CgiValue end,
                              const CgiValue* weights) {
  return send(ctx, el::kNonUniformRationalBSpline,
              spline(order, n, pts, knots, start, end, weights));
}
METAINK_EXPORT uint16_t CPolybezier(BindingContext* ctx, int32_t continuity, int32_t n,
                                    const CgiPoint* pts) {
  return send(ctx, el::kPolybezier, index(continuity), points_counted(n, pts));
}
METAINK_EXPORT uint16_t CSymbol(BindingContext* ctx, int32_t symbol, int32_t n,
                                const CgiPoint* pts) {
  return send(ctx, el::kPolysymbol, index(symbol), points_counted(n, pts));
}
// Reads three points and four VDC values, so shorter arrays would be overrun.
METAINK_EXPORT uint16_t C_EllipArc3Pt(BindingContext* ctx, const CgiPoint* pts,
                                      const CgiValue* vectors) {
  return send(ctx, el::kEllipticalArc3Point, points(3, pts), vdcs(4, vectors));
}

METAINK_EXPORT uint16_t C_PolyBezier(BindingContext* ctx, int32_t n, const CgiPoint* pts,
                                     int32_t degree) {
  if (!usable(ctx)) return kErrorNoDriver;
  // The count and the degree are converted from the caller's form here because gdp expects
  // resolved numbers and does not interpret them again.
  const auto count_n = static_cast<std::int32_t>(caller_count(*ctx, n));
  const std::int32_t value = caller_int(*ctx, degree);
  // The data record holds only the degree: 2 bytes under the 16-bit protocol and 4 otherwise. The
  // local that holds it must outlive the call to gdp, which is why each branch sends its own.
  if (sixteen(ctx)) {
    const auto d16 = static_cast<std::uint16_t>(value);
    return gdp(ctx, kGdpPolyBezier, count_n, pts, sizeof d16, &d16);
  }
  return gdp(ctx, kGdpPolyBezier, count_n, pts, sizeof value, &value);
}

METAINK_EXPORT uint16_t C_SharpPolyBezier(BindingContext* ctx, int32_t n, const CgiPoint* pts,
                                          int32_t flag, CgiValue value) {
  // Both protocols use a 16-byte record with the flag at offset 0 and the value at offset 8; only
  // the widths of the fields differ.
  constexpr std::size_t kRecord = 16;
  if (!usable(ctx)) return kErrorNoDriver;
  const auto count_n = static_cast<std::int32_t>(caller_count(*ctx, n));
  // The record starts as zeros because the fields leave a gap: bytes 2 to 7 in the 16-bit form,
  // bytes 4 to 7 in the other.
  std::array<std::uint8_t, kRecord> record{};
  if (sixteen(ctx)) {
    put<std::uint16_t>(record, 0, static_cast<std::uint16_t>(caller_int(*ctx, flag)));
    // The 16-bit form copies the caller's cell unconverted, in whatever representation it has. The
    // cell must fit the last 8 bytes of the record.
    std::memcpy(record.data() + 8, &value, sizeof value);
  } else {
    put<std::int32_t>(record, 0, caller_int(*ctx, flag));
    // Here the value is turned into a double first, so the layout does not depend on how the
    // caller represents reals.
    put<double>(record, 8, real_to_double(*ctx, &value));
  }
  return gdp(ctx, kGdpSharpPolyBezier, count_n, pts, record.size(), record.data());
}

METAINK_EXPORT uint16_t C_PolySpline(BindingContext* ctx, int32_t n, const CgiPoint* pts) {
  // The context is dereferenced for the count below, so it is tested before gdp is entered. The
  // data record is empty: points are all this primitive carries.
  if (!usable(ctx)) return kErrorNoDriver;
  return gdp(ctx, kGdpPolySpline, static_cast<std::int32_t>(caller_count(*ctx, n)), pts, 0,
             nullptr);
}

METAINK_EXPORT uint16_t C_RoundRect(BindingContext* ctx, const CgiPoint* corners,
                                    const CgiValue* radii) {
  // Both radii are read before anything is sent, so a null array is refused together with an
  // unusable context.
  if (!usable(ctx) || radii == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  if (sixteen(ctx)) {
    // With VDC type 0 the 16-bit member of the cell is read directly; otherwise vdc_to_double
    // interprets the cell.
    const bool integer_vdc = c.precision.vdc_type == 0;
    const double rx = integer_vdc ? radii[0].i16 : vdc_to_double(c, &radii[0]);
    const double ry = integer_vdc ? radii[1].i16 : vdc_to_double(c, &radii[1]);
    // Radii are lengths, so they take the axis scale but no offset. A horizontal radius of 10 at
    // an x scale of 2.5 is stored as 25. The two axes may scale differently, hence one factor for
    // each.
    const std::int16_t record[2] = {to_i16_rounded(rx * c.scaling.x_scale),
                                    to_i16_rounded(ry * c.scaling.y_scale)};
    return gdp(ctx, kGdpRoundRect, 2, corners, sizeof record, record);
  }
  // The other protocol stores the radii as two unscaled doubles, making the record 16 bytes long
  // where the 16-bit form has 4.
  const double record[2] = {vdc_to_double(c, &radii[0]), vdc_to_double(c, &radii[1])};
  return gdp(ctx, kGdpRoundRect, 2, corners, sizeof record, record);
}

METAINK_EXPORT uint16_t C_BeginCellArray(BindingContext* ctx, const CgiPoint* corners,
                                         const int32_t* dimensions, int32_t precision, int16_t a,
                                         int16_t b, int32_t c_index, int16_t d) {
  // The two dimensions are read in both branches below, so the pointer is tested before the
  // protocol is chosen.
  if (!usable(ctx) || dimensions == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  if (sixteen(ctx)) {
    // Seven 16-bit words, 14 bytes in all. Each cast keeps the low 16 bits, so an a of -1 is
    // stored as 0xFFFF. The order of the fields must stay the same as in the 32-bit record below.
    const std::uint16_t record[7] = {static_cast<std::uint16_t>(dimensions[0]),
                                     static_cast<std::uint16_t>(dimensions[1]),
                                     static_cast<std::uint16_t>(precision),
                                     static_cast<std::uint16_t>(a),
                                     static_cast<std::uint16_t>(b),
                                     static_cast<std::uint16_t>(c_index),
                                     static_cast<std::uint16_t>(d)};
    return gdp(ctx, kGdpBeginCellArray, 3, corners, sizeof record, record);
  }
  // Seven 32-bit integers, 28 bytes in all. Dimensions and precision are interpreted as caller
  // integers and c_index as a caller index, while the 16-bit arguments are sign-extended, so -1
  // stays -1.
  const std::int32_t record[7] = {caller_int(c, dimensions[0]),
                                  caller_int(c, dimensions[1]),
                                  caller_int(c, precision),
                                  a,
                                  b,
                                  caller_index(c, c_index),
                                  d};
  return gdp(ctx, kGdpBeginCellArray, 3, corners, sizeof record, record);
}

METAINK_EXPORT uint16_t C_EndCellArray(BindingContext* ctx) {
  // Only the identifier carries information here: the count is 0 and the data record is empty.
  return gdp(ctx, kGdpEndCellArray, 0, nullptr, 0, nullptr);
}

METAINK_EXPORT uint16_t C_InsertFile(BindingContext* ctx, const CgiPoint* corners,
                                     uint16_t file_type, const char* name) {
  namespace p = metaink::platform;
  if (!usable(ctx)) return kErrorNoDriver;
  const std::size_t length = name ? std::strlen(name) : 0;
  // The protocol fixes the offsets. The 16-bit form has the type at 0, the name length at 2 and
  // the name at 4; the other has them at 0, 4 and 8.
  const bool short_form = sixteen(ctx);
  // The constant covers the fields before the name plus zero bytes after it: 4 + 2 in the short
  // form, 8 + 4 in the other. A 5-byte name gives records of 11 and 17 bytes.
  const std::size_t size = length + (short_form ? 6 : 12);
  auto* record = static_cast<std::uint8_t*>(p::heap_alloc(size));
  if (record == nullptr) {
    // The allocation fails before send is involved, so the error and the element code it belongs
    // to are entered in the context by hand.
    ctx->first_error = kErrorMemory;
    ctx->current_code = el::kGdp;
    return kErrorMemory;
  }
  // Clearing the block sets the zeros behind the name and, in the wider form, the unused bytes 2
  // to 3 and 6 to 7.
  std::memset(record, 0, size);
  const auto name_length = static_cast<std::uint16_t>(length);
  std::memcpy(record, &file_type, 2);
  std::memcpy(record + (short_form ? 2 : 4), &name_length, 2);
  // A null name has length 0 and is skipped here, which leaves a record of header and zeros.
  if (length) std::copy_n(name, length, record + (short_form ? 4 : 8));
  gdp(ctx, kGdpInsertFile, 2, corners, size, record);
  // The block is owned by this function and can be released only after gdp has returned, since the
  // writer reads from it.
  p::heap_free(record);
  return 0;
}

METAINK_EXPORT uint16_t C_Weights(BindingContext* ctx, int32_t n, const CgiValue* weights) {
  return send(ctx, el::kWeights, [n, weights](Context& c) {
    // The count is kept in a local because it is written through its address and then used again
    // for the list, so the two agree.
    const auto count_n = caller_count(c, n);
    c.slots.u32s(c, 1, &count_n);
    c.slots.reals(c, static_cast<std::int32_t>(count_n), weights);
  });
}
METAINK_EXPORT uint16_t C_Cvpoint3D(BindingContext* ctx, int32_t n, const CgiPoint3* pts) {
  // An explicit 32-bit count precedes the points, as in C_Weights. The other 3-D point lists go
  // through points3_counted, which does not write one itself.
  return send(ctx, el::kControlPoints3D, [n, pts](Context& c) {
    const auto count_n = caller_count(c, n);
    c.slots.u32s(c, 1, &count_n);
    c.slots.points3d(c, static_cast<std::int32_t>(count_n), pts);
  });
}
// Reads one centre, two end points and six reals, so values must hold at least six entries.
METAINK_EXPORT uint16_t C_EllipArc3D(BindingContext* ctx, const CgiPoint3* centre,
                                     const CgiPoint3* ends, const CgiValue* values) {
  return send(ctx, el::kEllipticalArc3D, points3(1, centre), points3(2, ends), reals(6, values));
}
// The direction is three reals, not a point, and follows the origin.
METAINK_EXPORT uint16_t C_CadRay(BindingContext* ctx, const CgiPoint3* origin,
                                 const CgiValue* direction, uint16_t type) {
  return send(ctx, el::kRay, points3(1, origin), reals(3, direction), word(type));
}

namespace {
// Shared by the 3-D primitives that consist of a point list alone. It resolves the caller's count
// and hands the points straight to the slot.
auto points3_counted(std::int32_t n, const CgiPoint3* pts) {
  return [n, pts](Context& c) {
    c.slots.points3d(c, static_cast<std::int32_t>(caller_count(c, n)), pts);
  };
}
}  // namespace

METAINK_EXPORT uint16_t C_Marker3D(BindingContext* ctx, int32_t n, const CgiPoint3* pts) {
  return send(ctx, el::kPolymarker3D, points3_counted(n, pts));
}
METAINK_EXPORT uint16_t C_PolySpline3D(BindingContext* ctx, int32_t n, const CgiPoint3* pts) {
  return send(ctx, el::kPolySpline3D, points3_counted(n, pts));
}
METAINK_EXPORT uint16_t C_NURB3D(BindingContext* ctx, int32_t order, int32_t n,
                                 const CgiPoint3* pts, const CgiValue* knots, CgiValue start,
                                 CgiValue end, const CgiValue* weights) {
  // Follows the field order of spline() with 3-D points in place of 2-D ones; a change to the
  // order there has to be weighed here too.
  return send(ctx, el::kRationalBSpline3D, [=](Context& c) {
    const auto count_n = list_count(c, n);
    const auto knot_count = knots_of(c, order, count_n);
    c.slots.ints(c, 1, &order);
    put_whole(c, count_n);
    c.slots.points3d(c, count_n, pts);
    c.slots.reals(c, knot_count, knots);
    c.slots.reals(c, 1, &start);
    c.slots.reals(c, 1, &end);
    // The weights are passed on unconditionally: unlike spline(), this writer has no form without
    // them.
    c.slots.reals(c, count_n, weights);
  });
}
METAINK_EXPORT uint16_t C_CircArc3Pt3D(BindingContext* ctx, const CgiPoint3* pts) {
  return send(ctx, el::kCircularArc3Point3D, points3(3, pts));
}
METAINK_EXPORT uint16_t C_VertexInd(BindingContext* ctx, int32_t n, const uint32_t* vertices) {
  return send(ctx, el::kVertexIndexes, [n, vertices](Context& c) {
    // The indexes are written as unsigned 32-bit values, with the caller's count resolved against
    // the context.
    c.slots.u32s(c, static_cast<std::int32_t>(caller_count(c, n)), vertices);
  });
}
// The radius is a VDC value, whereas the three components of the normal are reals, so the two
// follow different precisions.
METAINK_EXPORT uint16_t C_Circ3D(BindingContext* ctx, const CgiPoint3* centre, CgiValue radius,
                                 const CgiValue* normal) {
  return send(ctx, el::kCircle3D, points3(1, centre), vdc(radius), reals(3, normal));
}
METAINK_EXPORT uint16_t C_Ellip3D(BindingContext* ctx, const CgiPoint3* centre,
                                  const CgiPoint3* ends) {
  return send(ctx, el::kEllipse3D, points3(1, centre), points3(2, ends));
}
METAINK_EXPORT uint16_t C_Line3D(BindingContext* ctx, int32_t n, const CgiPoint3* pts) {
  return send(ctx, el::kPolyline3D, points3_counted(n, pts));
}
METAINK_EXPORT uint16_t C_Vertex3D(BindingContext* ctx, int32_t n, const CgiPoint3* pts) {
  return send(ctx, el::kVertices3D, points3_counted(n, pts));
}

METAINK_EXPORT uint16_t C_HyperLinkDef(BindingContext* ctx, const CgiLink* link,
                                       const CgiLinkGeometry* geometry, const CgiLinkAnchor* anchor,
                                       const CgiLinkTarget* target) {
  // The argument list below dereferences the four structures before send is entered, so each must
  // be tested first. Strings inside them may be null where they go through link_text, which writes
  // an empty block.
  if (!usable(ctx) || !link || !geometry || !anchor || !target) return kErrorNoDriver;
  // The four structures are written as one flat sequence: link, geometry, anchor, target. The
  // geometry corners form one group of two points, while the anchor corners are two separate
  // points.
  return send(ctx, el::kHyperlinkDefinition, index(link->name), link_text(link->text),
              points(2, geometry->corners), direct_colours(1, &geometry->colour),
              vdcs(2, geometry->sizes), vdc(geometry->width), index(geometry->index),
              word(geometry->kind), points(1, &anchor->corners[0]), points(1, &anchor->corners[1]),
              word(anchor->kind), link_text(target->first), integer(target->number),
              link_text(target->second), index(target->name), link_text(target->third));
}
