// What the typed, record, line and string operations share with the buffered transfers.
#pragma once

#include <cstdint>

#include "io/file.h"

namespace metaink::io {

// Bit 0 or bit 1 of an open mode asks for read and write access.
inline constexpr std::uint32_t kModeWriteBits = 0x3;
inline constexpr std::uint32_t kModeAccessByte = 0xFF;

inline bool writable(const VlsFile& file) { return (file.mode & kModeWriteBits) != 0; }

// Results of `read_byte` besides a byte 0..255.
inline constexpr int kNoByte = -1;     // end of file
inline constexpr int kByteError = -2;  // the read failed

// One byte as vlsRead would give it, taken straight from the buffer when it holds one.
int read_byte(VlsFile& file);

// The low 32 bits of a procedure's result, as the transfers report it.
inline std::int32_t low32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace metaink::io
