/*
 * Encodes drawing calls as WMF or EMF records, choosing the layout by the output's format. Most
 * writers begin a record, append its fields in that format's order and finish it, while
 * mf_write_bounds writes its values straight to the file. Object creation first reserves a number,
 * and selection and deletion turn that number into what the format uses: the number itself in EMF,
 * a table index in WMF. Window origin and extent are remembered in the output as they are written.
 * Calls that one format lacks write nothing there, and data too large or of the wrong size pushes
 * a write error instead of a record.
 */
#include "driver/metafile/records.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "base/numeric.h"

namespace metaink::driver {
namespace {

// A WMF poly record holds its point count in a signed 16-bit field.
constexpr std::size_t kWmfMaxPolyPoints = std::numeric_limits<std::int16_t>::max();
// The byte count of an escape is an unsigned 16-bit field.
constexpr std::size_t kWmfMaxEscapeBytes = std::numeric_limits<std::uint16_t>::max();
// The size of a BITMAPINFOHEADER, which is also the value of its first field.
constexpr std::uint32_t kBitmapHeaderBytes = 40;
constexpr std::uint32_t kStretchDiBitsFixedBytes = 80;  // the record up to the bitmap header
// Bitmaps of 16 bits per pixel and more carry their colours in the pixels and get no palette here.
constexpr std::uint16_t kFirstPaletteFreeDepth = 16;

void push(MetafileOutput& out, DriverError code) {
  if (out.errors != nullptr) push_error(*out.errors, code);
}

// The output when it writes `format` records, or null.
MetafileOutput* target(MetafileOutput* out, MetafileFormat format) {
  MetafileOutput* open = writable(out);
  return open != nullptr && open->format == format ? open : nullptr;
}

// WMF stores call parameters last to first, hence bottom, right, top, left. Values beyond 16 bits
// are clamped.
void put_box_wmf(MetafileOutput& out, const Box& box) {
  put_i16(out, box.bottom);
  put_i16(out, box.right);
  put_i16(out, box.top);
  put_i16(out, box.left);
}

void put_box_emf(MetafileOutput& out, const Box& box) {
  put_i32(out, box.left);
  put_i32(out, box.top);
  put_i32(out, box.right);
  put_i32(out, box.bottom);
}

// A record of a box alone, which both formats have.
void box_record(MetafileOutput* out, wmf::Function function, emf::Type type, const Box& box) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, type);
    put_box_emf(*o, box);
  } else {
    begin_wmf(*o, function);
    put_box_wmf(*o, box);
  }
  finish_record(*o);
}

// A record of one 16-bit value (WMF) or one 32-bit value (EMF).
void value_record(MetafileOutput* out, wmf::Function function, emf::Type type, std::int32_t value) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, type);
    put_i32(*o, value);
  } else {
    begin_wmf(*o, function);
    put_i16(*o, value);
  }
  finish_record(*o);
}

// A record of one colour, which both formats carry as 32 bits.
void colour_record(MetafileOutput* out, wmf::Function function, emf::Type type,
                   std::uint32_t colour) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, type);
  } else {
    begin_wmf(*o, function);
  }
  put_u32(*o, colour);
  finish_record(*o);
}

// An EMF record without parameters, or with one.
void emf_record(MetafileOutput* out, emf::Type type) {
  MetafileOutput* o = target(out, MetafileFormat::kEmf);
  if (o == nullptr) return;
  begin_emf(*o, type);
  finish_record(*o);
}

void emf_value_record(MetafileOutput* out, emf::Type type, std::uint32_t value) {
  MetafileOutput* o = target(out, MetafileFormat::kEmf);
  if (o == nullptr) return;
  begin_emf(*o, type);
  put_u32(*o, value);
  finish_record(*o);
}

// saturate<std::int16_t>(v), as a choice rather than a branch, so that loops of it vectorise.
std::int16_t clamp16(std::int32_t v) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(v, kLow, kHigh));
}

// Whether every coordinate plus a half lies strictly inside +-2^`bits`, where truncation gives
// what saturating to `bits` + 1 bits gives. It looks at the exponent bits alone, so that the loop
// vectorises: adding the bias carries into the top bit exactly for exponents of 2^`bits` and up,
// infinities and NaN included.
template <std::uint64_t bits>
bool halves_inside(std::span<const Point> points) {
  // The mask drops sign and mantissa, so negative values are judged by their magnitude.
  constexpr std::uint64_t kExponent = 0x7FF0000000000000;
  // For 31 bits the bias is 2048 - 1054 = 994 in exponent units. A value of 2^31 has exponent
  // field 1054, and 1054 + 994 = 2048 sets bit 63; the next smaller field, 1053, gives 2047 and
  // does not.
  constexpr std::uint64_t kBias = (0x800 - (1023 + bits)) << 52;
  std::uint64_t carries = 0;
  for (const Point& p : points) {
    carries |= (std::bit_cast<std::uint64_t>(p.x + 0.5) & kExponent) + kBias;
    carries |= (std::bit_cast<std::uint64_t>(p.y + 0.5) & kExponent) + kBias;
  }
  // The sums were merged with OR, so one coordinate outside is enough to set the top bit. Exactly
  // -2^bits counts as outside as well, which merely sends the caller down the slower path.
  return (carries >> 63) == 0;
}

// Every value as put_i16 would write it, from `at` on.
void store_pairs16(std::uint8_t* at, std::span<const DevicePair> pairs) {
  // Bytes are stored one by one, which gives little-endian order on every host. The caller must
  // have reserved 4 bytes per pair.
  for (const DevicePair& p : pairs) {
    const auto x = static_cast<std::uint16_t>(clamp16(p.x));
    const auto y = static_cast<std::uint16_t>(clamp16(p.y));
    at[0] = static_cast<std::uint8_t>(x);
    at[1] = static_cast<std::uint8_t>(x >> 8);
    at[2] = static_cast<std::uint8_t>(y);
    at[3] = static_cast<std::uint8_t>(y >> 8);
    at += 4;
  }
}

// An EMF record of 16-bit points: bounds, count, then the pairs, each clamped to 16 bits. The
// bounds are those of the clamped pairs, found as they are stored. `pair(p)` gives a point's
// pair of 16-bit values.
template <typename T, typename Pair>
void emf_points16(MetafileOutput& out, emf::Type type, std::span<const T> points, Pair pair) {
  const auto count = checked<std::uint32_t>(points.size());
  // The 28 bytes are the 8 of the header and the 20 of bounds and count; with 4 per point the
  // record must fit a signed 32-bit size.
  if (!count || points.size() > (std::numeric_limits<std::int32_t>::max() - 28) / 4) {
    push(out, DriverError::kWrite);
    return;
  }
  constexpr std::size_t kFixed = 4 * 4 + 4;  // the bounds and the count
  begin_emf(out, type);
  // The whole record is reserved at once, so this pointer stays good while bounds, count and
  // points are filled in out of order.
  std::uint8_t* const fixed = put_space(out, kFixed + 4 * points.size());
  std::int16_t box[4] = {0, 0, 0, 0};
  // The box starts from the first point, since starting from zero would pull the origin into the
  // bounds. Without points it stays all zero.
  if (!points.empty()) {
    const auto [x, y] = pair(points[0]);
    box[0] = box[2] = x;
    box[1] = box[3] = y;
  }
  std::uint8_t* at = fixed + kFixed;
  for (const T& p : points) {
    const auto [x, y] = pair(p);
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
    // x goes to the low half and y to the high half: (1, 2) becomes 0x00020001. The casts to
    // unsigned 16 bits keep the sign bits of a negative x out of y.
    at = store_u32(at, std::uint32_t{static_cast<std::uint16_t>(x)} |
                           std::uint32_t{static_cast<std::uint16_t>(y)} << 16);
  }
  at = fixed;
  // The bounds are 32-bit fields, so each value is sign-extended from its 16 bits.
  for (std::int16_t v : box) at = store_u32(at, static_cast<std::uint32_t>(std::int32_t{v}));
  store_u32(at, *count);
  finish_record(out);
}

struct Pair16 {
  std::int16_t x, y;
};

void emf_points16(MetafileOutput& out, emf::Type type, std::span<const DevicePair> points) {
  emf_points16(out, type, points, [](const DevicePair& p) {
    return Pair16{clamp16(p.x), clamp16(p.y)};
  });
}

void wmf_points(MetafileOutput& out, wmf::Function function, std::span<const DevicePair> points) {
  begin_wmf(out, function);
  // Callers keep the count within kWmfMaxPolyPoints; a larger one would be clamped here and
  // disagree with the points that follow.
  put_i16(out, static_cast<std::int32_t>(points.size()));
  put_pairs16(out, points);
  finish_record(out);
}

// Makes the object and writes its creation record with `body`; 0 when no number was had.
template <typename Body>
std::int16_t create_object(MetafileOutput* out, std::uint16_t kind, wmf::Function function,
                           emf::Type type, Body body) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return 0;
  // The number is reserved before the record is begun, so running out of table space leaves no
  // record behind.
  const std::int16_t number = mf_new_object(o, kind);
  if (number == 0) return 0;
  if (is_emf(*o)) {
    begin_emf(*o, type);
    // Only EMF names the new object in its record. A WMF player puts it in its lowest free place,
    // which mf_new_object has mirrored in the index table.
    put_u32(*o, static_cast<std::uint32_t>(number));
  } else {
    begin_wmf(*o, function);
  }
  // The body appends the fields after the header, and after the number in EMF; it must neither
  // begin nor finish a record itself.
  body(*o);
  finish_record(*o);
  return number;
}

ObjectSlot* slot_of(MetafileOutput& out, std::uint32_t number) {
  // The comparison is unsigned, so a stock name with its top bit set is far beyond the count and
  // yields null.
  if (number < 1 || number > static_cast<std::uint32_t>(out.objects.count)) return nullptr;
  ObjectSlot& slot = out.objects.slots[number - 1];
  // A free slot holds 0 and therefore fails this test, as the number of a deleted object should.
  return slot.number == static_cast<std::int16_t>(number) ? &slot : nullptr;
}

// What a record names an object by: EMF its number, WMF its table index; -1 when it has none.
std::int64_t reference(MetafileOutput& out, std::uint32_t number) {
  if (number == 0) return -1;
  if (is_emf(out)) {
    // EMF stock names pass unchanged, as they have no slot to check.
    if ((number & kStockObjectBit) != 0) return number;
    return slot_of(out, number) != nullptr ? std::int64_t{number} : -1;
  }
  // Tested before the conversion to a signed type below. Numbers of this table are 16-bit, so a
  // larger one names nothing.
  if (number > static_cast<std::uint32_t>(std::numeric_limits<std::int16_t>::max())) return -1;
  return mf_object_index(&out, static_cast<std::int32_t>(number));
}

// The caller has to pass a reference that was found; -1 would be cut to a valid-looking unsigned
// value.
void object_record(MetafileOutput& out, wmf::Function function, emf::Type type, std::int64_t ref) {
  if (is_emf(out)) {
    begin_emf(out, type);
    put_u32(out, static_cast<std::uint32_t>(ref));
  } else {
    begin_wmf(out, function);
    put_u16(out, static_cast<std::uint16_t>(ref));
  }
  finish_record(out);
}

void select(MetafileOutput* out, std::uint32_t number, wmf::Function function, emf::Type type) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  const std::int64_t ref = reference(*o, number);
  // An unknown or deleted number writes no record, so the previous selection stays in force for
  // the player.
  if (ref < 0) return;
  object_record(*o, function, type, ref);
  // An EMF stock object has no slot, and so nothing is marked for it.
  if (ObjectSlot* slot = slot_of(*o, number)) slot->selected = 1;
}

LogicalFont stock_font() {
  LogicalFont font;
  constexpr char kSystem[] = "System";
  // The end of the array includes the terminating zero, so the copied name is closed.
  std::copy(std::begin(kSystem), std::end(kSystem), font.face.begin());
  return font;
}

// Brush styles and pen styles of the stock objects.
constexpr std::uint32_t kBrushSolid = 0;
constexpr std::uint32_t kBrushNull = 1;
constexpr std::uint32_t kPenSolid = 0;
constexpr std::uint32_t kPenNull = 5;

// Gives WMF, which has no stock objects, an ordinary object with the same look. An id outside
// these cases yields 0.
std::int16_t create_stock(MetafileOutput* out, std::int32_t id) {
  switch (id) {
    case kStockWhiteBrush:
      return mf_create_brush(out, kBrushSolid, 0xFFFFFF, 0);
    case kStockGrayBrush:
      return mf_create_brush(out, kBrushSolid, 0x808080, 0);
    case kStockNullBrush:
      return mf_create_brush(out, kBrushNull, 0, 0);
    case kStockBlackPen:
      return mf_create_pen(out, kPenSolid, 0, 0);
    case kStockNullPen:
      return mf_create_pen(out, kPenNull, 1, 0);
    case kStockSystemFont:
    // Both font ids give the same description but are told apart by stock_id, so using both makes
    // two objects.
    case kStockDeviceDefaultFont:
      return mf_create_font(out, stock_font());
    default:
      return 0;
  }
}

}  // namespace

std::uint32_t dib_row_bytes(std::int32_t width, std::uint16_t bit_count) {
  if (width < 0) return 0;
  // The multiplication is checked because size_t may be only 32 bits wide.
  const auto bits = checked_mul(static_cast<std::size_t>(width), bit_count);
  if (!bits) return 0;
  // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 units, so 16 bytes.
  const std::size_t bytes = (*bits + 31) / 32 * 4;
  // Zero stands for a size that does not fit; a width of 0 gives it too. Callers refuse a bitmap
  // whose row is 0.
  return saturate<std::uint32_t>(bytes) == bytes ? static_cast<std::uint32_t>(bytes) : 0;
}

std::uint32_t dib_palette_entries(std::uint16_t bit_count) {
  // A depth of 1 gives 2 entries, 4 gives 16 and 8 gives 256. The depth test also keeps the shift
  // small.
  return bit_count >= kFirstPaletteFreeDepth ? 0 : std::uint32_t{1} << bit_count;
}

void mf_round_points(std::span<const Point> points, std::span<DevicePair> pairs) {
  // With spans of different length the shorter one decides, and surplus pairs keep their values.
  const std::size_t n = std::min(points.size(), pairs.size());
  points = points.first(n);
  // One check over all points allows a loop without a range test per value. A single point outside
  // sends the whole run through the saturating loop, which gives the same results for the others.
  if (halves_inside<31>(points)) {
    for (std::size_t i = 0; i < n; ++i) {
      // Adding a half before the fraction is cut rounds positive values to the nearest: 7.6
      // becomes 8.1 and then 8.
      pairs[i] = {truncate_inside<std::int32_t>(points[i].x + 0.5),
                  truncate_inside<std::int32_t>(points[i].y + 0.5)};
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    pairs[i] = {saturate<std::int32_t>(points[i].x + 0.5),
                saturate<std::int32_t>(points[i].y + 0.5)};
  }
}

HeapArray<DevicePair> mf_new_points(std::span<const Point> points, ErrorState& errors) {
  auto pairs = zalloc_array<DevicePair>(points.size());
  if (pairs == nullptr) {
    push_error(errors, DriverError::kGlobalMemory);
    return nullptr;
  }
  mf_round_points(points, std::span<DevicePair>(pairs.get(), points.size()));
  return pairs;
}

void put_bounds(MetafileOutput& out, std::span<const DevicePair> pairs) {
  if (pairs.empty()) {
    // An empty list still needs its four fields, and there is no element to take them from.
    for (int i = 0; i < 4; ++i) put_i32(out, 0);
    return;
  }
  const auto [low_x, high_x] =
      std::minmax_element(pairs.begin(), pairs.end(),
                          [](const DevicePair& a, const DevicePair& b) { return a.x < b.x; });
  const auto [low_y, high_y] =
      std::minmax_element(pairs.begin(), pairs.end(),
                          [](const DevicePair& a, const DevicePair& b) { return a.y < b.y; });
  // The fields go out as left, top, right, bottom, unclamped, and the box includes its outermost
  // points.
  for (std::int32_t v : {low_x->x, low_y->y, high_x->x, high_y->y}) put_i32(out, v);
}

// put_i16 of every value, in one append.
void put_pairs16(MetafileOutput& out, std::span<const DevicePair> pairs) {
  // Reserving the space once avoids an append for each coordinate.
  store_pairs16(put_space(out, 4 * pairs.size()), pairs);
}

void mf_write_bounds(MetafileOutput* out, std::span<const DevicePair> pairs) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  std::int32_t box[4] = {0, 0, 0, 0};
  if (!pairs.empty()) {
    // Seeding with the first pair keeps the origin out of the box unless a point lies there.
    box[0] = box[2] = pairs[0].x;
    box[1] = box[3] = pairs[0].y;
  }
  for (const DevicePair& p : pairs) {
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
  }
  // These go straight to the file and not into the record buffer, so the caller has to account for
  // them through mf_count_record.
  for (std::int32_t v : box) mf_write_long(o, v);
}

void mf_ellipse(MetafileOutput* out, const Box& box) {
  box_record(out, wmf::kEllipse, emf::kEllipse, box);
}

void mf_rectangle(MetafileOutput* out, const Box& box) {
  box_record(out, wmf::kRectangle, emf::kRectangle, box);
}

void mf_intersect_cliprect(MetafileOutput* out, const Box& box) {
  box_record(out, wmf::kIntersectClipRect, emf::kIntersectClipRect, box);
}

void mf_exclude_cliprect(MetafileOutput* out, const Box& box) {
  box_record(out, wmf::kExcludeClipRect, emf::kExcludeClipRect, box);
}

void mf_roundrect(MetafileOutput* out, const Box& box, std::int32_t corner_width,
                  std::int32_t corner_height) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, emf::kRoundRect);
    put_box_emf(*o, box);
    put_i32(*o, corner_width);
    put_i32(*o, corner_height);
  } else {
    begin_wmf(*o, wmf::kRoundRect);
    // In WMF the reversed parameter order puts the corner height and width ahead of the box; in
    // EMF they follow it.
    put_i16(*o, corner_height);
    put_i16(*o, corner_width);
    put_box_wmf(*o, box);
  }
  finish_record(*o);
}

void mf_polygon(MetafileOutput* out, std::span<const DevicePair> points) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    // The EMF form has a 32-bit count and needs no limit of 16 bits on the number of points.
    emf_points16(*o, emf::kPolygon16, points);
  } else if (points.size() > kWmfMaxPolyPoints) {
    push(*o, DriverError::kWrite);  // a ring cannot be split without changing its fill
  } else {
    wmf_points(*o, wmf::kPolygon, points);
  }
}

void mf_polyline(MetafileOutput* out, std::span<const DevicePair> points) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    emf_points16(*o, emf::kPolyline16, points);
    return;
  }
  // An empty line still gets its record. It is kept out of the loop below, where n - 1 would wrap
  // round for n = 0.
  if (points.empty()) {
    wmf_points(*o, wmf::kPolyline, points);
    return;
  }
  // Pieces of at most kWmfMaxPolyPoints points; each begins where the one before ended.
  std::size_t start = 0;
  // For 40000 points the first piece takes 0 to 32766, the second starts again at 32766 and takes
  // the remaining 7234, and start then reaches 39999 and ends the loop. A single point gives one
  // piece, which is why the test comes last.
  do {
    const std::size_t n = std::min(points.size() - start, kWmfMaxPolyPoints);
    wmf_points(*o, wmf::kPolyline, points.subspan(start, n));
    // Stepping back by one repeats the joint, without which the line would have a gap between
    // pieces.
    start += n - 1;
  } while (start + 1 < points.size());
}

void mf_polyline_of(MetafileOutput* out, std::span<const Point> points) {
  // Does nothing for WMF; a caller with such an output has to round the points and use
  // mf_polyline.
  MetafileOutput* o = target(out, MetafileFormat::kEmf);
  if (o == nullptr) return;
  // With all sums inside +-32768 the points go straight to 16 bits, without an array of rounded
  // pairs in between.
  if (halves_inside<15>(points)) {
    emf_points16(*o, emf::kPolyline16, points, [](const Point& p) {
      return Pair16{truncate_inside<std::int16_t>(p.x + 0.5),
                    truncate_inside<std::int16_t>(p.y + 0.5)};
    });
    return;
  }
  // Saturates to 32 bits and then clamps to 16, as the route over mf_round_points does: 40000.2
  // ends as 32767.
  emf_points16(*o, emf::kPolyline16, points, [](const Point& p) {
    return Pair16{clamp16(saturate<std::int32_t>(p.x + 0.5)),
                  clamp16(saturate<std::int32_t>(p.y + 0.5))};
  });
}

void mf_polylineto(MetafileOutput* out, std::span<const DevicePair> points) {
  // WMF has no record that continues from the current position with several points, so nothing is
  // written there.
  if (MetafileOutput* o = target(out, MetafileFormat::kEmf)) {
    emf_points16(*o, emf::kPolylineTo16, points);
  }
}

void mf_polybezierto(MetafileOutput* out, std::span<const DevicePair> points) {
  if (MetafileOutput* o = target(out, MetafileFormat::kEmf)) {
    // Each curve takes two control points and an end point, so the count is cut to a multiple of
    // three: of 8 points 6 are written.
    emf_points16(*o, emf::kPolyBezierTo16, points.first(points.size() / 3 * 3));
  }
}

void mf_moveto(MetafileOutput* out, DevicePair point) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, emf::kMoveToEx);
    put_i32(*o, point.x);
    put_i32(*o, point.y);
  } else {
    begin_wmf(*o, wmf::kMoveTo);
    // WMF takes y before x, the reverse of the EMF order above.
    put_i16(*o, point.y);
    put_i16(*o, point.x);
  }
  finish_record(*o);
}

std::int16_t mf_create_brush(MetafileOutput* out, std::uint32_t style, std::uint32_t colour,
                             std::int32_t hatch) {
  return create_object(out, kObjectKindOther, wmf::kCreateBrush, emf::kCreateBrushIndirect,
                       [&](MetafileOutput& o) {
                         if (is_emf(o)) {
                           put_u32(o, style);
                           put_u32(o, colour);
                           put_i32(o, hatch);
                         } else {
                           // The WMF style is 16 bits wide while the colour stays at 32, which
                           // makes the field offsets differ from EMF.
                           put_u16(o, static_cast<std::uint16_t>(style));
                           put_u32(o, colour);
                           put_i16(o, hatch);
                         }
                       });
}

std::int16_t mf_create_pen(MetafileOutput* out, std::uint32_t style, std::int32_t width,
                           std::uint32_t colour) {
  return create_object(out, kObjectKindOther, wmf::kCreatePen, emf::kCreatePen,
                       [&](MetafileOutput& o) {
                         if (is_emf(o)) {
                           put_u32(o, style);
                           put_i32(o, width);
                           // The width is stored as a point, whose y is unused but still takes its
                           // place before the colour.
                           put_i32(o, 0);
                         } else {
                           put_u16(o, static_cast<std::uint16_t>(style));
                           put_i16(o, width);
                           put_i16(o, 0);
                         }
                         put_u32(o, colour);
                       });
}

std::int16_t mf_create_font(MetafileOutput* out, const LogicalFont& font) {
  return create_object(
      out, kObjectKindFont, wmf::kCreateFont, emf::kExtCreateFontIndirectW, [&](MetafileOutput& o) {
        const bool emf = is_emf(o);
        // The same five fields open both font records, as 32-bit values in EMF and clamped to 16
        // bits in WMF.
        for (std::int32_t v :
             {font.height, font.width, font.escapement, font.orientation, font.weight}) {
          if (emf) {
            put_i32(o, v);
          } else {
            put_i16(o, v);
          }
        }
        // Single bytes in both formats, and their order is fixed by the LOGFONT layout.
        for (std::uint8_t b :
             {font.italic, font.underline, font.strike_out, font.char_set, font.out_precision,
              font.clip_precision, font.quality, font.pitch_and_family}) {
          o.record.push_back(b);
        }
        // At most 31 characters, then a zero.
        std::size_t length = 0;
        while (length + 1 < kFaceSize && font.face[length] != 0) ++length;
        if (!emf) {
          // WMF stores just the characters in use and a zero, so the record's length varies with
          // the name.
          put_bytes(o, std::span(reinterpret_cast<const std::uint8_t*>(font.face.data()), length));
          o.record.push_back(0);  // finish_record pads to an even length
          return;
        }
        std::size_t wide_length = 0;
        // Stops one short of the array, so that a name filling it still ends in a zero when
        // written.
        while (wide_length + 1 < kFaceSize && font.wide_face[wide_length] != 0) {
          ++wide_length;
        }
        // EMF has a fixed-size name field, so every place is written and the unused ones are zero.
        for (std::size_t i = 0; i < kFaceSize; ++i) {
          char16_t c = 0;
          // The wide name wins when there is one. Otherwise the bytes of the narrow name are
          // widened one to one.
          if (wide_length > 0) {
            c = i < wide_length ? font.wide_face[i] : 0;
          } else if (i < length) {
            // The unsigned cast keeps a byte such as 0xE9 at 0x00E9, where a signed char would
            // become 0xFFE9.
            c = static_cast<unsigned char>(font.face[i]);
          }
          put_u16(o, c);
        }
        // Full name (64) and style (32) characters, six words of version,
        // style size, match, reserved, vendor and culture, a 10-byte
        // classification block and a padding word: all zero.
        constexpr std::size_t kZeroTail = 2 * 64 + 2 * 32 + 4 * 6 + 10 + 2;
        // The tail is 128 + 64 + 24 + 10 + 2 = 228 bytes. The record has to have its full extended
        // length even though nothing in this part is used.
        o.record.insert(o.record.end(), kZeroTail, 0);
      });
}

std::uint32_t mf_stock_object(MetafileOutput* out, std::int32_t id) {
  MetafileOutput* o = writable(out);
  if (o == nullptr || id < 0) return 0;
  // EMF players know the stock objects, so the name is computed and no record written: id 8
  // becomes 0x80000008.
  if (is_emf(*o)) return kStockObjectBit | static_cast<std::uint32_t>(id);
  // In WMF the object made for an earlier request is used again, so repeated requests do not fill
  // the table.
  for (std::int32_t i = 0; i < o->objects.count; ++i) {
    const ObjectSlot& slot = o->objects.slots[static_cast<std::size_t>(i)];
    if (slot.number >= 1 && slot.stock_id == id) return static_cast<std::uint32_t>(slot.number);
  }
  const std::int16_t number = create_stock(o, id);
  // The slot is looked up after the creation, which may have replaced the slot array by growing
  // it. The mark is what the search above finds next time.
  if (number > 0) o->objects.slots[static_cast<std::size_t>(number - 1)].stock_id = id;
  return static_cast<std::uint32_t>(std::max<std::int16_t>(number, 0));
}

void mf_select_object(MetafileOutput* out, std::uint32_t number) {
  select(out, number, wmf::kSelectObject, emf::kSelectObject);
}

void mf_select_palette(MetafileOutput* out, std::uint32_t number) {
  select(out, number, wmf::kSelectPalette, emf::kSelectPalette);
}

void mf_delete_object(MetafileOutput* out, std::uint32_t number) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  // EMF stock names and a number of 0 have no slot, so asking to delete them writes nothing.
  ObjectSlot* slot = slot_of(*o, number);
  // Found before the table is cleared, since the WMF record needs this index.
  const std::int32_t index = mf_object_index(o, static_cast<std::int32_t>(number));
  if (slot == nullptr || index < 0) return;
  object_record(*o, wmf::kDeleteObject, emf::kDeleteObject,
                is_emf(*o) ? std::int64_t{number} : index);
  *slot = ObjectSlot{};
  // Both entries are freed along with the player's: if the objects at indexes 0, 1 and 2 exist and
  // 1 is deleted, the next one made takes 1 on both sides. A stock object deleted in WMF is
  // forgotten too, and a later request makes it again.
  o->objects.index[static_cast<std::size_t>(index)] = ObjectIndexEntry{};
}

void mf_set_bkcolor(MetafileOutput* out, std::uint32_t colour) {
  // The value is written unconditionally here. Callers that hold attribute levels should use
  // dd_level_bkcolor, or the level no longer matches the player.
  colour_record(out, wmf::kSetBkColor, emf::kSetBkColor, colour);
}

void mf_set_textcolor(MetafileOutput* out, std::uint32_t colour) {
  colour_record(out, wmf::kSetTextColor, emf::kSetTextColor, colour);
}

void mf_set_bkmode(MetafileOutput* out, std::int32_t mode) {
  // The same holds for the mode and dd_level_bkmode.
  value_record(out, wmf::kSetBkMode, emf::kSetBkMode, mode);
}

void mf_set_polyfillmode(MetafileOutput* out, std::int32_t mode) {
  value_record(out, wmf::kSetPolyFillMode, emf::kSetPolyFillMode, mode);
}

void mf_set_rop2(MetafileOutput* out, std::int32_t draw_mode) {
  value_record(out, wmf::kSetRop2, emf::kSetRop2, draw_mode);
}

// Each record needs a matching mf_restore_dc, and nothing here counts them; dd_push_level and
// dd_pop_level keep the pairs.
void mf_save_dc(MetafileOutput* out) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (is_emf(*o)) {
    begin_emf(*o, emf::kSaveDc);
  } else {
    begin_wmf(*o, wmf::kSaveDc);
  }
  finish_record(*o);
}

void mf_restore_dc(MetafileOutput* out, std::int32_t level) {
  // A level of 0 names no saved state, so it is taken as the last one. Negative values count back
  // from the top.
  value_record(out, wmf::kRestoreDc, emf::kRestoreDc, level == 0 ? -1 : level);
}

namespace {

// A pair record: WMF y then x, EMF x then y.
void pair_record(MetafileOutput& o, wmf::Function function, emf::Type type, std::int32_t x,
                 std::int32_t y) {
  if (is_emf(o)) {
    begin_emf(o, type);
    put_i32(o, x);
    put_i32(o, y);
  } else {
    begin_wmf(o, function);
    put_i16(o, y);
    put_i16(o, x);
  }
  finish_record(o);
}

std::int32_t add_saturated(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits, so it cannot overflow before it is clamped.
  return saturate<std::int32_t>(std::int64_t{a} + b);
}

}  // namespace

void mf_offset_window_org(MetafileOutput* out, std::int32_t dx, std::int32_t dy) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  if (!is_emf(*o)) {
    // The record holds 16-bit offsets: the origin moves by what the player is told.
    dx = saturate<std::int16_t>(dx);
    // An offset of 40000 is written as 32767, and adding the full value would leave the remembered
    // origin 7233 away from the player's.
    dy = saturate<std::int16_t>(dy);
  }
  o->origin_x = add_saturated(o->origin_x, dx);
  o->origin_y = add_saturated(o->origin_y, dy);
  // EMF has no relative record and gets the resulting origin: from 100, an offset of 20 writes 120
  // in EMF but 20 in WMF.
  if (is_emf(*o)) {
    pair_record(*o, wmf::kOffsetWindowOrg, emf::kSetWindowOrgEx, o->origin_x, o->origin_y);
  } else {
    pair_record(*o, wmf::kOffsetWindowOrg, emf::kSetWindowOrgEx, dx, dy);
  }
}

void mf_set_window_org(MetafileOutput* out, std::int32_t x, std::int32_t y) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  // Later offsets start from the origin remembered here.
  o->origin_x = x;
  o->origin_y = y;
  pair_record(*o, wmf::kSetWindowOrg, emf::kSetWindowOrgEx, x, y);
}

void mf_set_window_ext(MetafileOutput* out, std::int32_t width, std::int32_t height) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  // The extent is kept in the output besides being written, for code that needs it later in the
  // picture.
  o->extent_width = width;
  o->extent_height = height;
  pair_record(*o, wmf::kSetWindowExt, emf::kSetWindowExtEx, width, height);
}

void mf_set_viewport_org(MetafileOutput* out, std::int32_t x, std::int32_t y) {
  if (MetafileOutput* o = target(out, MetafileFormat::kEmf)) {
    // The output is known to be EMF at this point, so the WMF function is a mere filler argument
    // and is not written.
    pair_record(*o, wmf::kEof, emf::kSetViewportOrgEx, x, y);
  }
}

namespace {

// The bitmap header, palette and rows of an image or a pattern brush.
void put_bitmap(MetafileOutput& o, const BitmapHeader& header,
                std::span<const std::uint32_t> palette, std::span<const std::uint8_t> bits) {
  // The fields add up to the 40 bytes announced in the first one. Header, palette and rows must
  // follow each other without a gap, because the offsets that callers write assume it.
  put_u32(o, kBitmapHeaderBytes);
  put_i32(o, header.width);
  put_i32(o, header.height);
  put_u16(o, header.planes);
  put_u16(o, header.bit_count);
  for (std::uint32_t v : {header.compression, header.size_image}) put_u32(o, v);
  put_i32(o, header.x_pels_per_meter);
  put_i32(o, header.y_pels_per_meter);
  put_u32(o, header.colours_used);
  put_u32(o, header.colours_important);
  for (std::uint32_t entry : palette) put_u32(o, entry);
  // May be empty: mf_stretch_dib passes the rows to finish_record instead.
  put_bytes(o, bits);
}

// Whether the palette and rows have the sizes that the header gives.
bool bitmap_fits(const BitmapHeader& header, std::size_t palette_entries, std::size_t bytes) {
  const std::uint32_t row = dib_row_bytes(header.width, header.bit_count);
  // A negative height marks rows stored from the top down. It is widened before the sign is
  // changed, since the lowest 32-bit value has no positive counterpart.
  const std::int64_t rows = header.height < 0 ? -std::int64_t{header.height} : header.height;
  const auto expected = checked_mul(row, static_cast<std::size_t>(rows));
  // An 8 by 8 bitmap of 1 bit has rows of 4 bytes, so it must come with 2 palette entries and
  // exactly 32 bytes. The product is tested for overflow before it is read.
  return palette_entries == dib_palette_entries(header.bit_count) && row != 0 && expected &&
         *expected == bytes;
}

}  // namespace

std::int16_t mf_create_pattern_brush(MetafileOutput* out, const BitmapHeader& header,
                                     std::span<const std::uint32_t> palette,
                                     std::span<const std::uint8_t> bits, bool mono) {
  // EMF: usage, then the offsets and sizes of the header block and the rows from the record's
  // start; WMF: the brush style and usage before the bitmap.
  constexpr std::uint32_t kEmfBrushFixedBytes = 32;
  // Under the index usage no colour table is stored; under the RGB usage the entries are colours.
  constexpr std::uint32_t kUsageRgb = 0, kUsageIndices = 2;
  constexpr std::uint16_t kStylePattern = 3, kStyleDibPattern = 5;
  // Index 0 is black and 1 is white, used for the monochrome WMF brush in place of the caller's
  // palette.
  constexpr std::uint32_t kMonoPalette[2] = {0x000000, 0xFFFFFF};
  MetafileOutput* o = writable(out);
  if (o == nullptr) return 0;
  // A monochrome EMF brush is written without a palette, while WMF gets the two fixed entries.
  const bool emf_mono = mono && is_emf(*o);
  const std::span<const std::uint32_t> written = emf_mono ? std::span<const std::uint32_t>{}
                                                 : mono   ? std::span(kMonoPalette)
                                                          : palette;
  // Half the signed range leaves ample room for the header and palette in the 32-bit sizes.
  constexpr std::size_t kMaxData = std::numeric_limits<std::int32_t>::max() / 2;
  // For a monochrome brush the check runs with 2 entries, which only a depth of 1 bit satisfies;
  // the palette passed in is not looked at. Checking before create_object means a refused bitmap
  // uses up no number.
  if (!bitmap_fits(header, mono ? 2 : palette.size(), bits.size()) || bits.size() > kMaxData) {
    push(*o, DriverError::kWrite);
    return 0;
  }
  // A monochrome brush gives 40 bytes in EMF and 40 + 2 * 4 = 48 in WMF.
  const auto info_bytes = static_cast<std::uint32_t>(kBitmapHeaderBytes + 4 * written.size());
  return create_object(o, kObjectKindOther, wmf::kDibCreatePatternBrush,
                       mono ? emf::kCreateMonoBrush : emf::kCreateDibPatternBrushPt,
                       [&](MetafileOutput& r) {
                         if (is_emf(r)) {
                           put_u32(r, emf_mono ? kUsageIndices : kUsageRgb);
                           put_u32(r, kEmfBrushFixedBytes);
                           put_u32(r, info_bytes);
                           // The rows begin right after header and palette: for a monochrome brush
                           // at 32 + 40 = 72.
                           put_u32(r, kEmfBrushFixedBytes + info_bytes);
                           put_u32(r, static_cast<std::uint32_t>(bits.size()));
                         } else {
                           // The style tells a WMF player whether to treat the bitmap as a
                           // two-colour pattern or as one with colours of its own.
                           put_u16(r, mono ? kStylePattern : kStyleDibPattern);
                           put_u16(r, static_cast<std::uint16_t>(kUsageRgb));
                         }
                         put_bitmap(r, header, written, bits);
                       });
}

void mf_stretch_dib(MetafileOutput* out, const DibPlacement& place, const BitmapHeader& header,
                    std::span<const std::uint32_t> palette, std::span<const std::uint8_t> bits) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  const std::uint32_t entries = dib_palette_entries(header.bit_count);
  const std::uint32_t row = dib_row_bytes(header.width, header.bit_count);
  const std::int64_t rows = header.height < 0 ? -std::int64_t{header.height} : header.height;
  const auto expected = checked_mul(row, static_cast<std::size_t>(rows));
  constexpr std::size_t kMaxData = std::numeric_limits<std::int32_t>::max() / 2;
  // Every size is checked before the record is begun, because the offsets below are computed from
  // the header and not from the data. A width or depth that gives no row is refused as well.
  if (palette.size() != entries || row == 0 || !expected || *expected != bits.size() ||
      bits.size() > kMaxData) {
    push(*o, DriverError::kWrite);
    return;
  }
  const std::uint32_t info_bytes = kBitmapHeaderBytes + 4 * entries;
  if (is_emf(*o)) {
    begin_emf(*o, emf::kStretchDiBits);
    // The last pixel column and row the image covers.
    const auto last = [](std::int32_t from, std::int32_t size) {
      // The bounds include their last pixel: from 10 with a size of 5 the last column is 14. The
      // sum is formed in 64 bits and then clamped.
      return saturate<std::int32_t>(std::int64_t{from} + size - 1);
    };
    put_box_emf(*o, {place.x, place.y, last(place.x, place.width), last(place.y, place.height)});
    // Destination corner, source corner at 0, 0 and source size. The height is written as a
    // positive count even for a top-down bitmap, whose sign stays in the bitmap header.
    for (std::int32_t v : {place.x, place.y, 0, 0, header.width, saturate<std::int32_t>(rows)}) {
      put_i32(*o, v);
    }
    put_u32(*o, kStretchDiBitsFixedBytes);
    put_u32(*o, info_bytes);
    // With 8 bits per pixel the header block is 40 + 4 * 256 = 1064 bytes, so the rows start at
    // 1144.
    put_u32(*o, kStretchDiBitsFixedBytes + info_bytes);
    put_u32(*o, static_cast<std::uint32_t>(bits.size()));
    put_u32(*o, 0);  // colours are RGB values
    put_u32(*o, place.raster_operation);
    // The destination size closes the fixed part, apart from its corner written earlier.
    put_i32(*o, place.width);
    put_i32(*o, place.height);
  } else {
    begin_wmf(*o, wmf::kStretchDib);
    put_u32(*o, place.raster_operation);
    put_u16(*o, 0);  // colours are RGB values
    // WMF order is reversed again: source height and width, source y and x, then destination
    // height, width, y and x.
    for (std::int64_t v : {rows, std::int64_t{header.width}, std::int64_t{0}, std::int64_t{0},
                           std::int64_t{place.height}, std::int64_t{place.width},
                           std::int64_t{place.y}, std::int64_t{place.x}}) {
      // Clamped to 32 bits here and to 16 by put_i16, so the large row count cannot wrap.
      put_i16(*o, saturate<std::int32_t>(v));
    }
  }
  put_bitmap(*o, header, palette, {});
  // The rows are handed over as the tail, which spares a copy of a possibly large image. They must
  // stay valid until this returns.
  finish_record(*o, bits);
}

void mf_escape(MetafileOutput* out, std::int32_t escape, std::span<const std::uint8_t> data) {
  // Escape records are written for WMF outputs alone; with EMF the data is dropped without an
  // error.
  MetafileOutput* o = target(out, MetafileFormat::kWmf);
  if (o == nullptr) return;
  if (data.size() > kWmfMaxEscapeBytes) {
    push(*o, DriverError::kWrite);
    return;
  }
  begin_wmf(*o, wmf::kEscape);
  put_i16(*o, escape);
  // The true length goes here. Five bytes are counted as 5, although finish_record adds a sixth to
  // make the record even.
  put_u16(*o, static_cast<std::uint16_t>(data.size()));
  put_bytes(*o, data);
  finish_record(*o);
}

// Path records exist in EMF alone, so with a WMF output these calls write nothing and the caller
// has to draw the outline another way.
void mf_begin_path(MetafileOutput* out) { emf_record(out, emf::kBeginPath); }
void mf_end_path(MetafileOutput* out) { emf_record(out, emf::kEndPath); }
void mf_close_figure(MetafileOutput* out) { emf_record(out, emf::kCloseFigure); }

void mf_select_clip_path(MetafileOutput* out, std::int32_t region_mode) {
  emf_value_record(out, emf::kSelectClipPath, static_cast<std::uint32_t>(region_mode));
}

}  // namespace metaink::driver

namespace metaink::driver {

void mf_set_textalign(MetafileOutput* out, std::uint32_t flags) {
  // EMF carries the flags in 32 bits; in WMF they pass through the clamp to a signed 16-bit value.
  value_record(out, wmf::kSetTextAlign, emf::kSetTextAlign, static_cast<std::int32_t>(flags));
}

void mf_set_textcharextra(MetafileOutput* out, std::int32_t extra) {
  MetafileOutput* o = writable(out);
  // EMF has no such record, so extra spacing has to be part of the advances given to the text
  // calls.
  if (o == nullptr || is_emf(*o)) return;
  begin_wmf(*o, wmf::kSetTextCharExtra);
  put_i16(*o, extra);
  finish_record(*o);
}

namespace {

// EMR_EXTTEXTOUTA or W: `count` characters of `bytes` (1 or 2 bytes each), one advance each.
void emf_text_out(MetafileOutput& o, std::uint32_t type, DevicePair at,
                  std::span<const std::uint8_t> bytes, std::uint32_t count,
                  std::span<const std::int32_t> advances) {
  // Offsets from the record's start: the fixed part is 76 bytes, then the characters padded
  // to 4 bytes, then the advances.
  constexpr std::uint32_t kStringOffset = 76;
  constexpr std::uint32_t kGraphicsModeCompatible = 1;
  constexpr float kUnitScale = 1.0f;
  constexpr std::uint8_t kPad = 0;
  const auto size = saturate<std::uint32_t>(bytes.size());
  // Five bytes of text are padded to 8, which puts the advances on a 4-byte boundary.
  const std::uint32_t padded = (size + 3) / 4 * 4;
  begin_emf(o, type);
  // Right and bottom below left and top make an empty rectangle, so no bounds are claimed for the
  // text.
  for (std::int32_t v : {0, 0, -1, -1}) put_i32(o, v);
  put_u32(o, kGraphicsModeCompatible);
  // Floating-point fields are stored as their bit patterns, through the same little-endian path as
  // integers.
  put_u32(o, std::bit_cast<std::uint32_t>(kUnitScale));
  put_u32(o, std::bit_cast<std::uint32_t>(kUnitScale));
  put_i32(o, at.x);
  put_i32(o, at.y);
  // Counts characters, not bytes: three wide characters take 6 bytes but are written as 3.
  put_u32(o, count);
  put_u32(o, kStringOffset);
  put_u32(o, 0);  // options
  for (std::int32_t v : {0, 0, -1, -1}) put_i32(o, v);
  // With 5 bytes of text the advances start at 76 + 8 = 84.
  put_u32(o, kStringOffset + padded);
  put_bytes(o, bytes);
  // finish_record pads just the end of a record, so this gap in the middle is filled here.
  for (std::uint32_t i = size; i < padded; ++i) put_bytes(o, {&kPad, 1});
  // Exactly one advance per character is written, whatever was passed: missing ones become 0 and
  // surplus ones are ignored.
  for (std::uint32_t i = 0; i < count; ++i) put_i32(o, i < advances.size() ? advances[i] : 0);
  finish_record(o);
}

}  // namespace

void mf_text_out_wide(MetafileOutput* out, DevicePair at, std::span<const char16_t> characters,
                      std::span<const std::int32_t> advances) {
  MetafileOutput* o = writable(out);
  if (o == nullptr || !is_emf(*o)) return;
  std::vector<std::uint8_t> bytes;
  // Each unit is split low byte first, as the file wants it on any host.
  for (char16_t c : characters) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  emf_text_out(*o, emf::kExtTextOutW, at, bytes, saturate<std::uint32_t>(characters.size()),
               advances);
}

void mf_text_out(MetafileOutput* out, DevicePair at, std::span<const std::uint8_t> characters,
                 std::span<const std::int32_t> advances) {
  MetafileOutput* o = writable(out);
  if (o == nullptr) return;
  constexpr std::uint8_t kPad = 0;
  if (is_emf(*o)) {
    emf_text_out(*o, emf::kExtTextOutA, at, characters, saturate<std::uint32_t>(characters.size()),
                 advances);
    return;
  }
  // The WMF length is a signed 16-bit field; longer text is refused whole and not cut.
  if (characters.size() > static_cast<std::size_t>(INT16_MAX)) {
    push(*o, DriverError::kWrite);
    return;
  }
  begin_wmf(*o, wmf::kTextOut);
  // The length leaves out the padding byte added below.
  put_u16(*o, static_cast<std::uint16_t>(characters.size()));
  put_bytes(*o, characters);
  // The position follows the text and must start on a word boundary, so the padding cannot wait
  // for finish_record.
  if (characters.size() % 2 != 0) put_bytes(*o, {&kPad, 1});
  // The position comes last and y first, by the reversed WMF order. The advances are not used in
  // this record.
  put_i16(*o, at.y);
  put_i16(*o, at.x);
  finish_record(*o);
}

}  // namespace metaink::driver
