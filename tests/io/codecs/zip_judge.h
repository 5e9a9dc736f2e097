// unzip as the judge of the test encoders: a one-member archive that `unzip -t` must accept.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace metaink::io::codecs::testing {

inline void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Whether `unzip -t` accepts `coded` as the member "m" of `method` and general purpose bits
// `flags` whose contents are `data`.
inline bool unzip_accepts(const std::vector<std::uint8_t>& coded,
                          const std::vector<std::uint8_t>& data, std::uint16_t method,
                          std::uint16_t flags) {
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  std::vector<std::uint8_t> zip;
  auto header = [&](bool central) {
    put_le(zip, central ? 0x02014b50 : 0x04034b50, 4);
    if (central) put_le(zip, 10, 2);  // made by
    put_le(zip, 10, 2);               // needed
    put_le(zip, flags, 2);
    put_le(zip, method, 2);
    put_le(zip, 0, 4);  // time and date
    put_le(zip, crc, 4);
    put_le(zip, static_cast<std::uint32_t>(coded.size()), 4);
    put_le(zip, static_cast<std::uint32_t>(data.size()), 4);
    put_le(zip, 1, 2);  // name length
    put_le(zip, 0, 2);  // extra
    if (central) {
      put_le(zip, 0, 2);  // comment
      put_le(zip, 0, 2);  // disk
      put_le(zip, 0, 2);  // internal attributes
      put_le(zip, 0, 4);  // external attributes
      put_le(zip, 0, 4);  // local header offset
    }
    zip.push_back('m');
  };
  header(false);
  zip.insert(zip.end(), coded.begin(), coded.end());
  const auto central_at = static_cast<std::uint32_t>(zip.size());
  header(true);
  const auto central_size = static_cast<std::uint32_t>(zip.size()) - central_at;
  put_le(zip, 0x06054b50, 4);
  put_le(zip, 0, 4);
  put_le(zip, 1, 2);
  put_le(zip, 1, 2);
  put_le(zip, central_size, 4);
  put_le(zip, central_at, 4);
  put_le(zip, 0, 2);

  const std::string path = platform::temp_file_create("zip");
  const platform::FileHandle file =
      platform::file_open(platform::utf8_to_utf16(path), platform::FileAccess::kReadWrite, true);
  platform::file_write(file, zip.data(), zip.size());
  platform::file_close(file);
  const int status = std::system(("unzip -tqq '" + path + "' >/dev/null 2>&1").c_str());
  platform::file_delete(platform::utf8_to_utf16(path));
  return status == 0;
}

}  // namespace metaink::io::codecs::testing
