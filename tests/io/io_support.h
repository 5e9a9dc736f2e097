// Small helpers shared by the file-library tests: scratch files, whole-file reads, memory blocks.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "metaink/host.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io::testing {

using Bytes = std::vector<std::uint8_t>;

// A temporary file that is removed when the test ends.
struct ScratchFile {
  std::string path = platform::temp_file_create("vls");
  ~ScratchFile() { std::remove(path.c_str()); }
};

inline Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Everything from offset 0 to the end, read through the file.
inline Bytes read_all(VlsFile* file) {
  Bytes all;
  vlsSeek(file, 0, 0);
  std::uint8_t chunk[5000];
  for (std::int32_t got; (got = vlsRead(file, chunk, sizeof chunk)) > 0;) {
    all.insert(all.end(), chunk, chunk + got);
  }
  return all;
}

// A memory file over `bytes`, readable and writable, for the value and line tests.
inline VlsFile* memory_file_with(const Bytes& bytes) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  if (!bytes.empty()) vlsWrite(file, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  vlsSeek(file, 0, 0);
  return file;
}

// A locked global block of `size` bytes holding `bytes`, as an owner hands it to vlsOpen.
struct OwnedBlock {
  std::uint64_t handle = 0;
  void* address = nullptr;
  explicit OwnedBlock(std::size_t size, const Bytes& bytes = {}) {
    handle = mi_global_alloc(size);
    address = mi_global_lock(handle);
    auto* at = static_cast<std::uint8_t*>(address);
    for (std::size_t i = 0; i < bytes.size() && i < size; ++i) at[i] = bytes[i];
  }
  ~OwnedBlock() {
    if (mi_global_is_live(handle)) mi_global_free(handle);
  }
  // A context that hands this block to vlsOpen, with its whole size.
  VlsOpenContext context(std::uint32_t growth_step = 0) {
    VlsOpenContext c{};
    c.block_address = &address;
    c.block_size = static_cast<std::uint32_t>(mi_global_size(handle));
    c.growth_step = growth_step;
    return c;
  }
  Bytes contents() const {
    const auto* at = static_cast<const std::uint8_t*>(address);
    return Bytes(at, at + mi_global_size(handle));
  }
};

}  // namespace metaink::io::testing
