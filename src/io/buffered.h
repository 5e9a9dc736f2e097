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

// A new zeroed record with the open mode set, or null when memory is exhausted; and its release
// together with the transfer buffer it owns (any buffer but a memory file's block, which belongs
// to its owner). vlsClose releases records this way, so every record that may reach it, and any
// buffer such a record owns, comes from here and from platform::heap_alloc.
VlsFile* new_record(std::uint32_t mode);
void free_record(VlsFile* file);

// Measures a disk file's length by seeking to its end and back; the length saturates at 2^31 - 1
// and stays as it was when the seek fails.
void measure_length(VlsFile& file);

// One byte as vlsRead would give it, taken straight from the buffer when it holds one.
int read_byte(VlsFile& file);

// The low 32 bits of a procedure's result, as the transfers report it.
inline std::int32_t low32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace metaink::io
