// The one reader of the metafiles that tests write, written from the public Windows Metafile and
// Enhanced Metafile formats.
//
// `read_metafile` takes a whole file: a standard or placeable WMF, or an EMF. It refuses a file
// whose sizes or counts disagree with its header, whose records run past its end, that does not
// end in its EOF record, that uses an object outside the declared table or one that is not live,
// whose point records disagree with their counts, or whose saves and paths do not balance.
// `read_records` takes a bare sequence of records of one format and checks their sizes only.
//
// Every read is bounds-checked: a field beyond a record's end fails the test and reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace metaink::testing {

enum class Format { kWmf, kEmf };

struct MetaRecord {
  std::uint32_t type = 0;          // WMF function or EMF record type
  std::size_t offset = 0;          // of the record in the file
  std::vector<std::uint8_t> data;  // the parameters after the record's size and type

  std::uint8_t u8(std::size_t at) const;
  std::uint16_t u16(std::size_t at) const;
  std::int16_t i16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;
  std::int32_t i32(std::size_t at) const;
  std::size_t size() const { return data.size(); }
};

using Pair = std::pair<std::int32_t, std::int32_t>;

struct PlaceableHeader {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t inch = 0;
};

struct EmfHeader {
  std::int32_t bounds[4] = {};
  std::int32_t frame[4] = {};
  std::uint32_t bytes = 0;
  std::uint32_t records = 0;
  std::uint16_t handles = 0;
  std::uint32_t palette_entries = 0;
  std::int32_t device[2] = {};
  std::int32_t millimetres[2] = {};
};

struct Metafile {
  Format format = Format::kWmf;
  std::optional<PlaceableHeader> placeable;
  // WMF header.
  std::uint16_t objects = 0;
  std::uint32_t size_words = 0;
  std::uint32_t max_record = 0;
  EmfHeader emf;
  std::vector<MetaRecord> records;  // after the header, the EOF record included

  std::vector<const MetaRecord*> all(std::uint32_t type) const;
  std::size_t count(std::uint32_t type) const { return all(type).size(); }
  // The one record of that type; fails the test unless there is exactly one.
  const MetaRecord& only(std::uint32_t type) const;
  // The record types in order, without the EOF record.
  std::vector<std::uint32_t> types() const;
};

struct ReadResult {
  std::optional<Metafile> file;
  std::string error;  // why the file was refused
};

ReadResult read_metafile(std::span<const std::uint8_t> bytes);
ReadResult read_records(std::span<const std::uint8_t> bytes, Format format);

// The file, or a failed test and an empty file.
Metafile must_read(std::span<const std::uint8_t> bytes);

// The points of a WMF Polyline or Polygon or of an EMF 16-bit point record.
std::vector<Pair> points_of(const MetaRecord& record, Format format);

// The rings of a WMF PolyPolygon or of an EMF POLYPOLYGON16 or POLYPOLYLINE16.
std::vector<std::vector<Pair>> polygons_of(const MetaRecord& record, Format format);

struct Box {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The box of a Rectangle, Ellipse, RoundRect, IntersectClipRect or ExcludeClipRect record,
// whichever order the format stores it in; nothing for other records.
std::optional<Box> box_of(const MetaRecord& record, Format format);

// The text of a WMF TextOut or ExtTextOut, an EMF EXTTEXTOUTA (bytes as they are) or
// EXTTEXTOUTW (UTF-16 code units narrowed to their low byte when below 256, else '?'), and the
// reference point it is drawn at.
struct Text {
  std::string bytes;
  std::u16string wide;  // EXTTEXTOUTW only
  Pair at;
};
std::optional<Text> text_of(const MetaRecord& record, Format format);

// The image of a WMF StretchDIB or an EMF STRETCHDIBITS: where it goes and its pixels.
struct Image {
  Box destination;                     // x, y, x + width, y + height
  std::int32_t width = 0, height = 0;  // pixels; height as in the bitmap header
  std::uint16_t bit_count = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::vector<std::uint8_t> bits;      // rows padded to 4 bytes, bottom row first when height > 0
  // The colour of the pixel in column x of row y counted from the top, as 0x00RRGGBB.
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const;
};
std::optional<Image> image_of(const MetaRecord& record, Format format);

}  // namespace metaink::testing
