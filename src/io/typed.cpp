// 16-, 32- and 64-bit values in the file's byte order, and floats as IEEE singles or 16.16 fixed
// point. Values in memory are in the machine's order, which is little-endian.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "io/buffered.h"

namespace metaink::io {
namespace {

// Values go to and from little-endian files with their bytes untouched, and reverse_each runs for
// big-endian files alone, so on a big-endian machine both cases would come out the wrong way
// round.
static_assert(std::endian::native == std::endian::little, "memory values are little-endian");

constexpr double kFixedOne = 65536.0;  // 1.0 in 16.16 fixed point

bool big_endian(const VlsFile& file) { return file.byte_order == ByteOrder::kBig; }
bool fixed_floats(const VlsFile& file) { return file.float_format == FloatFormat::kFixed16_16; }

// Works in place, swapping the outer bytes first and moving inward: width 4 swaps bytes 0 and 3,
// then 1 and 2. The width must be at least 1, because width - 1 is unsigned and would wrap.
void reverse_each(unsigned char* bytes, std::uint32_t count, std::uint32_t width) {
  for (std::uint32_t i = 0; i < count; ++i, bytes += width) {
    for (std::uint32_t a = 0, b = width - 1; a < b; ++a, --b) std::swap(bytes[a], bytes[b]);
  }
}

// The 16.16 value nearest to `value`: NaN gives 0, values out of range saturate.
std::int32_t to_fixed(float value) {
  // A double holds the product exactly, so the range tests below see the true value: 1.5 becomes
  // 98304, while 40000.0 becomes 2621440000 and saturates at 2147483647.
  const double scaled = static_cast<double>(value) * kFixedOne;
  // NaN compares false with everything, so it would slip through both range tests and reach a cast
  // whose result is undefined.
  if (std::isnan(scaled)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(scaled);  // truncates toward zero
}

// One element as one transfer: its status, where any short transfer counts as 0.
std::int32_t write_element(VlsFile& file, unsigned char* bytes, std::int32_t width) {
  // The swap changes the buffer passed in, so callers hand over a scratch copy and not the source
  // data.
  if (big_endian(file)) reverse_each(bytes, 1, static_cast<std::uint32_t>(width));
  const std::int32_t wrote = vlsWrite(&file, bytes, width);
  if (wrote == width) return 1;
  return wrote < 0 ? -1 : 0;
}

// Bytes converted at a time for a buffered file; a procedure sees one transfer per element.
constexpr std::int32_t kChunkBytes = 512;

// Convert gives an element its file representation but leaves it in machine byte order; the swap
// for big-endian files comes afterwards. The result is the full count, or 0 or -1 at the first
// failed transfer, even if earlier elements have already been passed on.
template <typename Convert>
std::int32_t write_elements(VlsFile* file, const void* source, std::int32_t count,
                            std::int32_t width, Convert convert) {
  // This test comes first, so a null file gives 0 even with a negative count or a null source.
  if (file == nullptr) return 0;
  if (count < 0 || (source == nullptr && count > 0)) return -1;
  const auto* from = static_cast<const unsigned char*>(source);
  if (file->procedure != nullptr) {
    for (std::int32_t i = 0; i < count; ++i, from += width) {
      unsigned char bytes[sizeof(double)];
      convert(from, bytes);
      const std::int32_t status = write_element(*file, bytes, width);
      if (status < 1) return status;
    }
    return count;
  }
  // Into the buffer, a run of elements goes exactly as its elements one by one would: bytes are
  // copied until the buffer is full, and the flush that follows succeeds or fails the same way.
  unsigned char chunk[kChunkBytes];
  // That is 256 shorts, 128 longs or floats, or 64 doubles. A write of 300 shorts goes out as 512
  // bytes and then 88.
  const std::int32_t per_chunk = kChunkBytes / width;
  for (std::int32_t i = 0; i < count;) {
    const std::int32_t n = std::min(per_chunk, count - i);
    for (std::int32_t k = 0; k < n; ++k, from += width) {
      unsigned char* to = chunk + k * width;
      convert(from, to);
      if (big_endian(*file)) reverse_each(to, 1, static_cast<std::uint32_t>(width));
    }
    const std::int32_t wrote = vlsWrite(file, chunk, n * width);
    if (wrote != n * width) return wrote < 0 ? -1 : 0;
    i += n;
  }
  return count;
}

void copy_bytes(const unsigned char* from, unsigned char* to, std::size_t width) {
  std::memcpy(to, from, width);
}

// Reads `count` elements of `width` bytes and puts them in memory form. The count, 0 after a
// short read, -1 after an error.
std::int32_t read_elements(VlsFile* file, void* destination, std::uint32_t count,
                           std::uint32_t width, bool floats) {
  // Dividing the limit avoids a product that could overflow. For 8-byte elements the largest count
  // accepted is 268435455, which is 2147483640 bytes.
  if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) / width) {
    return 0;
  }
  const auto bytes = static_cast<std::int32_t>(count * width);
  const std::int32_t got = vlsRead(file, destination, bytes);
  if (got < 0) return -1;
  // The null test is still needed when zero bytes were requested, since the length comparison
  // cannot catch that case and the code below dereferences file. After a short read, whatever
  // reached the destination stays unconverted.
  if (got < bytes || file == nullptr) return 0;
  auto* at = static_cast<unsigned char*>(destination);
  // Bytes must be in machine order before the fixed-point step reads them as integers. Big-endian
  // bytes 00 01 80 00 become 98304, which then becomes 1.5.
  if (big_endian(*file)) reverse_each(at, count, width);
  if (floats && fixed_floats(*file)) {
    for (std::uint32_t i = 0; i < count; ++i, at += width) {
      std::int32_t fixed;
      // Copying through a local lets the destination have any alignment. Both forms take four
      // bytes, so the conversion can be done in place.
      std::memcpy(&fixed, at, sizeof fixed);
      const auto value = static_cast<float>(static_cast<double>(fixed) / kFixedOne);
      std::memcpy(at, &value, sizeof value);
    }
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace
}  // namespace metaink::io

using namespace metaink::io;

extern "C" {

int32_t vlsReadChar(VlsFile* file, void* destination, uint32_t count) {
  // A larger count would turn negative in the cast. Otherwise vlsRead's result is passed on as it
  // is, without the rule of read_elements that turns a short read into 0.
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
  return vlsRead(file, destination, static_cast<int32_t>(count));
}

int32_t vlsReadShort(VlsFile* file, void* destination, uint32_t count) {
  return read_elements(file, destination, count, sizeof(int16_t), false);
}

int32_t vlsReadLong(VlsFile* file, void* destination, uint32_t count) {
  return read_elements(file, destination, count, sizeof(int32_t), false);
}

int32_t vlsReadFloat(VlsFile* file, void* destination, uint32_t count) {
  return read_elements(file, destination, count, sizeof(float), true);
}

// The fixed-point setting has no effect on doubles; they follow the byte order alone.
int32_t vlsReadDouble(VlsFile* file, void* destination, uint32_t count) {
  return read_elements(file, destination, count, sizeof(double), false);
}

int32_t vlsWriteChar(VlsFile* file, const void* source, uint32_t count) {
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
  return vlsWrite(file, source, static_cast<int32_t>(count));
}

int32_t vlsWriteShort(VlsFile* file, const void* source, int32_t count) {
  return write_elements(
      file, source, count, sizeof(int16_t),
      [](const unsigned char* from, unsigned char* to) { copy_bytes(from, to, sizeof(int16_t)); });
}

int32_t vlsWriteLong(VlsFile* file, const void* source, int32_t count) {
  return write_elements(
      file, source, count, sizeof(int32_t),
      [](const unsigned char* from, unsigned char* to) { copy_bytes(from, to, sizeof(int32_t)); });
}

int32_t vlsWriteFloat(VlsFile* file, const void* source, int32_t count) {
  // The format is looked up once for the whole call. The null test is needed here because
  // write_elements makes its own only later.
  const bool fixed = file != nullptr && fixed_floats(*file);
  return write_elements(file, source, count, sizeof(float),
                        [fixed](const unsigned char* from, unsigned char* to) {
                          copy_bytes(from, to, sizeof(float));
                          if (!fixed) return;
                          float value;
                          std::memcpy(&value, from, sizeof value);
                          // The result is still in machine order; write_elements swaps it if the
                          // file is big-endian.
                          const std::int32_t bits = to_fixed(value);
                          std::memcpy(to, &bits, sizeof bits);
                        });
}

int32_t vlsWriteDouble(VlsFile* file, const void* source, int32_t count) {
  return write_elements(
      file, source, count, sizeof(double),
      [](const unsigned char* from, unsigned char* to) { copy_bytes(from, to, sizeof(double)); });
}

// Affects later calls only: elements already written were converted under the earlier settings.
int32_t vlsSetDataFormat(VlsFile* file, uint16_t byte_order, uint16_t float_format) {
  if (file == nullptr) return -1;
  file->byte_order = static_cast<ByteOrder>(byte_order);
  file->float_format = static_cast<FloatFormat>(float_format);
  return 0;
}

int32_t vlsGetDataFormat(VlsFile* file, uint16_t* byte_order, uint16_t* float_format) {
  if (file == nullptr) return -1;
  // Either pointer may be null when the caller wants just the other setting.
  if (byte_order != nullptr) *byte_order = static_cast<uint16_t>(file->byte_order);
  if (float_format != nullptr) *float_format = static_cast<uint16_t>(file->float_format);
  return 0;
}

int32_t vlsNativeToLE(unsigned char* destination, uint32_t value, int32_t n) {
  if (n < 1 || destination == nullptr) return 0;
  for (int32_t i = 0; i < n; ++i) {
    // Shifting a 32-bit value by 32 or more is undefined, so bytes past the fourth are set to zero
    // directly. For 0x01020304, n = 2 stores 04 03 and n = 6 stores 04 03 02 01 00 00.
    destination[i] = i < 4 ? static_cast<unsigned char>(value >> (8 * i)) : 0;
  }
  return n;
}

int32_t vlsNativeToBE(unsigned char* destination, uint32_t value, int32_t n) {
  if (n < 1 || destination == nullptr) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t from_low = n - 1 - i;  // byte index in the value, counted from its low end
    // Padding goes in front here, and a short n keeps the low bytes: 0x01020304 gives 03 04 for n
    // = 2 and 00 00 01 02 03 04 for n = 6.
    destination[i] = from_low < 4 ? static_cast<unsigned char>(value >> (8 * from_low)) : 0;
  }
  return n;
}

}  // extern "C"
