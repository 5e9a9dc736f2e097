// The one reader of element records, for every interpreter of them.
//
// A reader walks the parameters of one record in the order in which they were written, with
// the alignment that each field kind has in the record's protocol (offsets are counted from the
// start of the record). It never reads outside the record: a field that does not fit in the
// stated length reads as zero and marks the reader short, and lists come back empty when the
// record is too short for their count, so that work stays bounded by the size of the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "element/codes.h"

namespace metaink::element {

enum class Protocol : std::uint8_t { k16, k32 };

struct Point {
  double x = 0;
  double y = 0;
  std::uint16_t flag = 0;
};

struct Point3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct RecordReader {
  std::span<const std::uint8_t> bytes;  // the whole record, header included
  Protocol protocol = Protocol::k32;
  std::size_t cursor = 0;
  bool short_read = false;

  // A reader of `record`, whose stated length is cut to the bytes that really exist.
  static RecordReader open(std::span<const std::uint8_t> record, Protocol protocol);

  Code code() const;
  std::size_t length() const;  // parameter bytes as stated (bounded by the record)
  std::size_t header() const { return protocol == Protocol::k32 ? kHeader32 : kHeader16; }
  std::uint64_t driver_handle() const;  // 32-bit records only
  std::size_t remaining() const {
    const std::size_t end = header() + length();
    return cursor < end ? end - cursor : 0;
  }
  bool at_end() const { return cursor >= header() + length(); }

  void align(std::size_t to) {
    if (to > 1 && cursor % to != 0) cursor += to - cursor % to;
  }
  void skip(std::size_t bytes);  // raw, no alignment

  std::uint16_t word();
  std::int32_t integer();  // i32 (32-bit) or i16 (16-bit)
  std::int32_t index() { return integer(); }
  std::uint32_t colour_index();
  std::uint32_t u32();
  double real();
  double vdc();  // f64 (32-bit) or i16 (16-bit)
  Point point();
  // `into.size()` points, each as point() reads it, with one look at the record's length: those
  // past the record read as zero and mark the reader short. `P` is laid out as a 32-bit record's
  // point, {f64 x, f64 y, u16 flag}.
  template <typename P>
  void points(std::span<P> into);
  Point flagged_point();
  Point3 point3();
  Rgb direct_colour();
  std::span<const std::uint8_t> data();  // {length, bytes}
  std::string_view string();             // the same, as text
  std::span<const std::uint8_t> raw(std::size_t bytes);
  // A 68-byte font record (32-bit) or a u16 index (16-bit).
  std::uint32_t font(std::string_view* name);

 private:
  std::span<const std::uint8_t> take(std::size_t bytes);
  // The field of `T` at `offset`, zero when the record is too short for it.
  template <typename T>
  T at(std::size_t offset) const {
    T value{};
    if (offset <= bytes.size() && bytes.size() - offset >= sizeof value)
      std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
};

// These run several times for every record, so they are written where they inline.
inline Code RecordReader::code() const {
  return protocol == Protocol::k32 ? Code(at<std::uint32_t>(0)) : at<std::uint16_t>(0);
}

inline std::size_t RecordReader::length() const {
  const std::size_t stated = protocol == Protocol::k32 ? at<std::uint32_t>(kLengthOffset32)
                                                       : at<std::uint16_t>(kLengthOffset16);
  const std::size_t present = bytes.size() > header() ? bytes.size() - header() : 0;
  return std::min(stated, present);
}

inline RecordReader RecordReader::open(std::span<const std::uint8_t> record, Protocol protocol) {
  RecordReader reader{record, protocol, 0, false};
  reader.cursor = reader.header();
  if (reader.code() == kEscape)
    reader.cursor += protocol == Protocol::k32 ? kEscapeReserved32 : kEscapeReserved16;
  return reader;
}

template <typename P>
void RecordReader::points(std::span<P> into) {
  static_assert(std::is_trivially_copyable_v<P> && std::is_standard_layout_v<P> &&
                sizeof(P) == kPoint32 && offsetof(P, x) == 0 && offsetof(P, y) == 8 &&
                offsetof(P, flag) == 16 && sizeof(P::flag) == 2);
  std::size_t whole = 0;
  if (protocol == Protocol::k32) {
    align(8);
    const std::size_t left = remaining();
    whole = std::min(into.size(), left / kPoint32);
    // The record's layout is the point's own: its padding takes the record's spare bytes.
    if (whole > 0) std::memcpy(into.data(), bytes.data() + cursor, whole * kPoint32);
    cursor += whole * kPoint32;
  }
  for (std::size_t i = whole; i < into.size(); ++i) {
    const Point p = point();
    into[i].x = p.x;
    into[i].y = p.y;
    into[i].flag = p.flag;
  }
}

}  // namespace metaink::element
