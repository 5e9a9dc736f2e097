// Files with given contents, for the tests of the layers that read and write through them.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io::testing {

using Bytes = std::vector<std::uint8_t>;

// A temporary disk file holding `bytes`, deleted with the object.
struct TempFile {
  std::string path;

  explicit TempFile(const Bytes& bytes) : path(platform::temp_file_create("layer")) {
    VlsFile* file = vlsOpen(path.c_str(), nullptr, VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
    if (!bytes.empty()) {
      vlsWrite(file, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    vlsClose(file);
  }
  ~TempFile() { platform::file_delete(platform::utf8_to_utf16(path)); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  VlsFile* open(std::uint32_t mode = VLS_MODE_READ) const {
    return vlsOpen(path.c_str(), nullptr, mode);
  }
  Bytes contents() const {
    VlsFile* file = open();
    Bytes bytes;
    std::uint8_t buffer[4096];
    for (std::int32_t n; (n = vlsRead(file, buffer, sizeof buffer)) > 0;) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    vlsClose(file);
    return bytes;
  }
};

// Everything a file gives from where it stands, `piece` bytes a read.
inline Bytes read_rest(VlsFile* file, std::size_t piece, std::int32_t* last = nullptr) {
  Bytes out;
  Bytes buffer(piece);
  for (;;) {
    const std::int32_t n = vlsRead(file, buffer.data(), static_cast<std::int32_t>(piece));
    if (n > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (n < static_cast<std::int32_t>(piece)) {
      if (last != nullptr) *last = n;
      return out;
    }
  }
}

// zlib's compression: `window_bits` 15 with the two-byte header, -15 raw deflate.
inline Bytes zlib_compress(const Bytes& data, int window_bits, int level = 6) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace metaink::io::testing
