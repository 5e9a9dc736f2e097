// libtiff as an independent coder: a bitmap written as a Group 3 strip, and PackBits rows
// unpacked.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace metaink::io::codecs::testing {

// The strip that libtiff writes for a white-is-zero bitmap of `width` (a multiple of 8) by
// `rows`, Group 3 one-dimensional, its bits least significant first.
inline std::vector<std::uint8_t> tiff_group3(const std::vector<std::uint8_t>& bitmap,
                                             std::uint32_t width, std::uint32_t rows) {
  // libtiff opens by name, so the strip makes a round trip through a temporary file, which is
  // deleted once both handles are closed.
  const std::string path = platform::temp_file_create("g3");
  TIFF* out = TIFFOpen(path.c_str(), "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  // With all rows in one strip, strip 0 is the whole picture and its coded bytes come back in one
  // read.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  // Zero leaves out both two-dimensional coding and the fill bits that would align end-of-line
  // codes to bytes.
  TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, 0);
  TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // The cast is there because libtiff takes a non-const pointer. A bitmap 16 wide with 2 rows is 4
  // bytes.
  TIFFWriteEncodedStrip(out, 0, const_cast<std::uint8_t*>(bitmap.data()),
                        static_cast<tmsize_t>(bitmap.size()));
  TIFFClose(out);
  // The strip's coded length is known only from the directory that closing wrote, so the file is
  // opened again to size the vector. The raw read skips decoding and leaves the bits in the file's
  // order.
  TIFF* in = TIFFOpen(path.c_str(), "r");
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
  TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(in);
  platform::file_delete(platform::utf8_to_utf16(path));
  return strip;
}

// libtiff's unpacking of PackBits rows of `width` bytes, one row a strip.
inline std::vector<std::vector<std::uint8_t>> tiff_unpack_rows(
    const std::vector<std::vector<std::uint8_t>>& packed, std::uint32_t width) {
  const std::string path = platform::temp_file_create("pb");
  TIFF* out = TIFFOpen(path.c_str(), "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(packed.size()));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  // One row a strip makes the row index the strip number, and lets each row be decoded by itself.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  for (std::size_t row = 0; row < packed.size(); ++row) {
    // A raw write stores the packed bytes as given. An encoded write would pack them a second
    // time, and libtiff's decoder would then be judging its own encoder.
    TIFFWriteRawStrip(out, static_cast<std::uint32_t>(row),
                      const_cast<std::uint8_t*>(packed[row].data()),
                      static_cast<tmsize_t>(packed[row].size()));
  }
  TIFFClose(out);
  TIFF* in = TIFFOpen(path.c_str(), "r");
  std::vector<std::vector<std::uint8_t>> rows;
  for (std::size_t row = 0; row < packed.size(); ++row) {
    // Each returned row has exactly `width` bytes, whatever the length of its packed form.
    std::vector<std::uint8_t> bytes(width);
    TIFFReadEncodedStrip(in, static_cast<std::uint32_t>(row), bytes.data(), width);
    rows.push_back(bytes);
  }
  TIFFClose(in);
  platform::file_delete(platform::utf8_to_utf16(path));
  return rows;
}

}  // namespace metaink::io::codecs::testing
