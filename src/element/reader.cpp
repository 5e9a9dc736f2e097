/*
 * Turns the bytes of one record into typed values. Most readers first move the cursor to the
 * field's alignment, then call take(), which checks the count against what remains, returns a view
 * into the record and advances; load() copies the value out. Once a take() does not fit, the
 * cursor stands at the record's end and later non-empty takes fail as well, so a caller can decode
 * a whole record and test short_read once.
 */
#include "element/reader.h"

#include <algorithm>
#include <cstring>

namespace metaink::element {
namespace {

template <typename T>
T load(std::span<const std::uint8_t> bytes) {
  T value{};
  // An empty span, as a failed take() returns, gives zero. Copying also lifts any demand on the
  // address's alignment.
  if (bytes.size() >= sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

}  // namespace

std::uint64_t RecordReader::driver_handle() const {
  return protocol == Protocol::k32 ? at<std::uint64_t>(kHandleOffset32) : 0;
}

void RecordReader::skip(std::size_t count) { take(count); }

std::span<const std::uint8_t> RecordReader::take(std::size_t count) {
  // remaining() is 0 when align() has moved the cursor past the end, so this cannot wrap.
  if (count > remaining()) {
    short_read = true;
    cursor = header() + length();
    return {};
  }
  const auto field = bytes.subspan(cursor, count);
  cursor += count;
  return field;
}

std::uint16_t RecordReader::word() {
  align(2);
  return load<std::uint16_t>(take(2));
}

std::int32_t RecordReader::integer() {
  if (protocol == Protocol::k16) {
    align(2);
    return load<std::int16_t>(take(2));
  }
  align(4);
  return load<std::int32_t>(take(4));
}

// Zero-extends where integer() sign-extends: 16-bit 0xFFFF is 65535 here and -1 there.
std::uint32_t RecordReader::colour_index() {
  if (protocol == Protocol::k16) {
    align(2);
    return load<std::uint16_t>(take(2));
  }
  align(4);
  return load<std::uint32_t>(take(4));
}

std::uint32_t RecordReader::u32() {
  align(4);
  return load<std::uint32_t>(take(4));
}

double RecordReader::real() {
  align(8);
  return load<double>(take(8));
}

double RecordReader::vdc() {
  if (protocol == Protocol::k16) {
    align(2);
    return load<std::int16_t>(take(2));
  }
  align(8);
  return load<double>(take(8));
}

Point RecordReader::point() {
  if (protocol == Protocol::k16) {
    align(2);
    const auto field = take(kPoint16);
    // After a short read the field is empty; the min keeps the second offset at 0, since
    // subspan(2) would be out of range.
    return {double(load<std::int16_t>(field)),
            double(load<std::int16_t>(field.subspan(std::min<std::size_t>(field.size(), 2)))),
            kVisibleEdge};
  }
  // take() for the one field, without a second look at the record's length.
  align(8);
  const std::size_t end = header() + length();
  // Compare before subtracting: with end 20, align(8) moves a cursor of 20 to 24, and 20 - 24
  // would wrap to a huge size.
  if (cursor > end || end - cursor < kPoint32) {
    short_read = true;
    cursor = end;
    return {};
  }
  const std::uint8_t* at = bytes.data() + cursor;
  cursor += kPoint32;
  Point p;
  std::memcpy(&p.x, at, sizeof p.x);
  std::memcpy(&p.y, at + 8, sizeof p.y);
  std::memcpy(&p.flag, at + 16, sizeof p.flag);
  return p;
}

Point RecordReader::flagged_point() {
  if (protocol == Protocol::k16) {
    const auto field = take(kFlaggedPoint16);
    // A point that does not fit is zero as a whole, flag included.
    if (field.empty()) return {};
    return {double(load<std::int16_t>(field)), double(load<std::int16_t>(field.subspan(2))),
            load<std::uint16_t>(field.subspan(4))};
  }
  return point();
}

Point3 RecordReader::point3() {
  align(8);
  const auto field = take(kPoint3D32);
  if (field.empty()) return {};
  return {load<double>(field), load<double>(field.subspan(8)), load<double>(field.subspan(16))};
}

Rgb RecordReader::direct_colour() {
  const auto field = take(3);
  if (field.empty()) return {};
  return {field[0], field[1], field[2]};
}

std::span<const std::uint8_t> RecordReader::data() {
  std::size_t count = 0;
  if (protocol == Protocol::k16) {
    align(2);
    count = load<std::uint16_t>(take(2));
  } else {
    align(4);
    count = load<std::uint32_t>(take(4));
  }
  // A count above what remains gives an empty view, not the part that is there: count 10 with 6
  // bytes left yields none.
  return take(count);
}

std::string_view RecordReader::string() {
  const auto field = data();
  return {reinterpret_cast<const char*>(field.data()), field.size()};
}

std::span<const std::uint8_t> RecordReader::raw(std::size_t count) { return take(count); }

std::uint32_t RecordReader::font(std::string_view* name) {
  if (protocol == Protocol::k16) {
    align(2);
    if (name) *name = {};
    return load<std::uint16_t>(take(2));
  }
  align(4);
  const auto field = take(kFontRecord);
  if (field.empty()) {
    if (name) *name = {};
    return 0;
  }
  const std::uint32_t first = load<std::uint32_t>(field);
  if (name) {
    const auto* text = reinterpret_cast<const char*>(field.data() + 4);
    std::size_t size = first;
    // The search stops at the field's end, so a name without a zero byte takes all kFontName
    // bytes.
    if (size < 1 || size > kFontName) size = strnlen(text, kFontName);
    *name = {text, size};
  }
  return first;
}

}  // namespace metaink::element
