// The record writers: every drawing decision of the driver ends in one of these, which writes one
// Windows Metafile record (u32 size in words, u16 function, 16-bit parameters) or one Enhanced
// Metafile record (u32 type, u32 size in bytes, 32-bit parameters), little-endian, as the output's
// format asks. A writer that exists for one format writes nothing for the other.
//
// Arguments are device units. Boxes come as left, top, right, bottom: a WMF record carries them
// reversed (bottom, right, top, left), an EMF record as a rectangle in that order. Every value is
// saturated to its field: 16 bits in WMF records and in the 16-bit point records, 32 bits in EMF.
// Records whose counts cannot be expressed are left out with 303 pushed; a WMF polyline longer
// than its count field is split into records that share their end points.
//
// Colours are COLORREF values as the driver makes them (0x02bbggrr).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "driver/metafile/output.h"

namespace metaink::driver {

// WMF function numbers and EMF record types that the writers use.
namespace wmf {
enum Function : std::uint16_t {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kSetBkMode = 0x0102,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kRestoreDc = 0x0127,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kSetTextCharExtra = 0x0108,
  kSetTextAlign = 0x012E,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kOffsetWindowOrg = 0x020F,
  kMoveTo = 0x0214,
  kSelectPalette = 0x0234,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kDibCreatePatternBrush = 0x0142,
  kPolygon = 0x0324,
  kTextOut = 0x0521,
  kPolyline = 0x0325,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kRoundRect = 0x061C,
  kEscape = 0x0626,
  kStretchDib = 0x0F43,
};
}  // namespace wmf

namespace emf {
enum Type : std::uint32_t {
  kHeader = 1,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportOrgEx = 12,
  kEof = 14,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetRop2 = 20,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kCreateMonoBrush = 93,
  kCreateDibPatternBrushPt = 94,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kSelectPalette = 48,
  kCreatePalette = 49,
  kRealizePalette = 52,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kSelectClipPath = 67,
  kStretchDiBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyBezierTo16 = 88,
  kPolylineTo16 = 89,
};
}  // namespace emf

// An EMF stock object is named by this bit and its id.
inline constexpr std::uint32_t kStockObjectBit = 0x80000000u;
enum StockObject : std::int32_t {
  kStockWhiteBrush = 0,
  kStockGrayBrush = 2,
  kStockNullBrush = 5,
  kStockBlackPen = 7,
  kStockNullPen = 8,
  kStockSystemFont = 13,
  kStockDeviceDefaultFont = 14,
  kStockDefaultPalette = 15,
};

// A point in device units, as the writers take it.
struct DevicePair {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const DevicePair&, const DevicePair&) = default;
};

struct Box {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

inline constexpr std::size_t kFaceSize = 32;  // face name characters, terminator included

// A logical font as the font writer takes it.
struct LogicalFont {
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;   // tenths of a degree
  std::int32_t orientation = 0;  // tenths of a degree
  std::int32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strike_out = 0;
  std::uint8_t char_set = 0;
  std::uint8_t out_precision = 0;
  std::uint8_t clip_precision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitch_and_family = 0;
  std::array<char, kFaceSize> face{};  // 8-bit, zero-terminated: the WMF name
  // The EMF name; when empty the 8-bit name is widened byte by byte.
  std::array<char16_t, kFaceSize> wide_face{};
};

// The 40-byte bitmap header of a device-independent bitmap.
struct BitmapHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: bottom row first
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;
};

struct DibPlacement {
  std::int32_t x = 0;  // destination
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t raster_operation = 0;
};

// Bytes of one row of `width` pixels at `bit_count` bits, padded to 4 bytes; 0 on overflow.
std::uint32_t dib_row_bytes(std::int32_t width, std::uint16_t bit_count);
// Palette entries of a bitmap: 2 to the bit count below 16 bits, else 0.
std::uint32_t dib_palette_entries(std::uint16_t bit_count);

// ---- Points --------------------------------------------------------------------------------

// Each point becomes an integer pair: trunc(v + 0.5), saturated (NaN gives 0). Writes
// min(points, pairs) pairs.
void mf_round_points(std::span<const Point> points, std::span<DevicePair> pairs);
// The same into a new array; null with 300 pushed when there are no points or no memory.
HeapArray<DevicePair> mf_new_points(std::span<const Point> points, ErrorState& errors);

// The EMF bounds rectangle {min x, min y, max x, max y} of the pairs, as four i32 values.
void mf_write_bounds(MetafileOutput* out, std::span<const DevicePair> pairs);
// The same into the record being built (begin_emf), and the pairs as i16 x, y after it.
void put_bounds(MetafileOutput& out, std::span<const DevicePair> pairs);
void put_pairs16(MetafileOutput& out, std::span<const DevicePair> pairs);

// ---- Shapes --------------------------------------------------------------------------------

void mf_ellipse(MetafileOutput* out, const Box& box);
void mf_rectangle(MetafileOutput* out, const Box& box);
void mf_roundrect(MetafileOutput* out, const Box& box, std::int32_t corner_width,
                  std::int32_t corner_height);
void mf_intersect_cliprect(MetafileOutput* out, const Box& box);
void mf_exclude_cliprect(MetafileOutput* out, const Box& box);
void mf_polygon(MetafileOutput* out, std::span<const DevicePair> points);
void mf_polyline(MetafileOutput* out, std::span<const DevicePair> points);
// mf_polyline of the points as mf_round_points rounds them, without the pairs in between. EMF only.
void mf_polyline_of(MetafileOutput* out, std::span<const Point> points);
void mf_polylineto(MetafileOutput* out, std::span<const DevicePair> points);  // EMF only
// The count is cut down to a multiple of 3. EMF only.
void mf_polybezierto(MetafileOutput* out, std::span<const DevicePair> points);
void mf_moveto(MetafileOutput* out, DevicePair point);

// ---- Objects -------------------------------------------------------------------------------

// Each returns the new object's number, or 0 (nothing written) when no object could be made.
std::int16_t mf_create_brush(MetafileOutput* out, std::uint32_t style, std::uint32_t colour,
                             std::int32_t hatch);
// A brush that tiles a bitmap: the header, its palette (dib_palette_entries of the bit count) and
// its rows (dib_row_bytes each), bottom row first. A one-bit `mono` brush paints its 0 cells in
// the text colour and its 1 cells in the background colour, and takes no palette.
std::int16_t mf_create_pattern_brush(MetafileOutput* out, const BitmapHeader& header,
                                     std::span<const std::uint32_t> palette,
                                     std::span<const std::uint8_t> bits, bool mono);
std::int16_t mf_create_pen(MetafileOutput* out, std::uint32_t style, std::int32_t width,
                           std::uint32_t colour);
std::int16_t mf_create_font(MetafileOutput* out, const LogicalFont& font);

// The number of a stock object: for EMF kStockObjectBit | id; for WMF an object made once per
// metafile (white, grey and null brushes, black and null pens, the "System" font) and kept in
// its slot. 0 for other ids.
std::uint32_t mf_stock_object(MetafileOutput* out, std::int32_t id);

// Select and delete by number. Nothing is written for number 0 or an unknown number.
void mf_select_object(MetafileOutput* out, std::uint32_t number);
void mf_select_palette(MetafileOutput* out, std::uint32_t number);
void mf_delete_object(MetafileOutput* out, std::uint32_t number);

// ---- State ---------------------------------------------------------------------------------

void mf_set_bkcolor(MetafileOutput* out, std::uint32_t colour);
void mf_set_textcolor(MetafileOutput* out, std::uint32_t colour);
void mf_set_bkmode(MetafileOutput* out, std::int32_t mode);
void mf_set_polyfillmode(MetafileOutput* out, std::int32_t mode);
void mf_set_rop2(MetafileOutput* out, std::int32_t draw_mode);
void mf_save_dc(MetafileOutput* out);
// Level 0 is written as -1 (the level saved last).
void mf_restore_dc(MetafileOutput* out, std::int32_t level);
// Adds the offset to the output's window origin; WMF writes OffsetWindowOrg with the offset,
// EMF SETWINDOWORGEX with the new origin.
void mf_offset_window_org(MetafileOutput* out, std::int32_t dx, std::int32_t dy);
// The window origin and extent of a picture, kept in the output too, and the EMF viewport
// origin.
void mf_set_window_org(MetafileOutput* out, std::int32_t x, std::int32_t y);
void mf_set_window_ext(MetafileOutput* out, std::int32_t width, std::int32_t height);
void mf_set_viewport_org(MetafileOutput* out, std::int32_t x, std::int32_t y);  // EMF only

// ---- Images, escapes, paths ----------------------------------------------------------------

// One image: the header, its palette (dib_palette_entries of the bit count, RGBQUAD values) and
// its rows, each dib_row_bytes long. A palette or rows of another size push 303 and write
// nothing.
void mf_stretch_dib(MetafileOutput* out, const DibPlacement& place, const BitmapHeader& header,
                    std::span<const std::uint32_t> palette, std::span<const std::uint8_t> bits);
// WMF only; more than 65535 bytes push 303 and write nothing.
void mf_escape(MetafileOutput* out, std::int32_t escape, std::span<const std::uint8_t> data);
void mf_begin_path(MetafileOutput* out);                                  // EMF only
void mf_end_path(MetafileOutput* out);                                    // EMF only
void mf_close_figure(MetafileOutput* out);                                // EMF only
void mf_select_clip_path(MetafileOutput* out, std::int32_t region_mode);  // EMF only

// ---- Text ----------------------------------------------------------------------------------

// Text-align flags as the player takes them.
enum TextAlignFlag : std::uint32_t {
  kAlignLeftTop = 0,
  kAlignUpdatePosition = 1,
  kAlignRight = 2,
  kAlignCentre = 6,
  kAlignBottom = 8,
  kAlignBaseline = 24,
};

void mf_set_textalign(MetafileOutput* out, std::uint32_t flags);
// The extra space after every character, in device units. WMF only: EMF carries it in the
// advances of each text record.
void mf_set_textcharextra(MetafileOutput* out, std::int32_t extra);
// One string of 8-bit characters at `at`. WMF writes TextOut; EMF writes EXTTEXTOUTA with one
// advance per byte (`advances`, 0 for missing entries) and bounds and rectangle left empty
// (0, 0, -1, -1), so that players measure the text themselves.
void mf_text_out(MetafileOutput* out, DevicePair at, std::span<const std::uint8_t> characters,
                 std::span<const std::int32_t> advances);
// The same for 16-bit characters as EXTTEXTOUTW, one advance per character; EMF only.
void mf_text_out_wide(MetafileOutput* out, DevicePair at, std::span<const char16_t> characters,
                      std::span<const std::int32_t> advances);

}  // namespace metaink::driver
