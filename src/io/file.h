// The open file behind every `VlsFile*` of the I/O library.
//
// One record stands for a disk file or wrapped system handle (read and written through a
// 12288-byte buffer), a memory file (the buffer is the whole block), a caller's I/O procedure
// (every transfer goes to it, the buffer fields play no part), or a compound-file storage or
// stream (the stream fields below, kept by io/compound/).
//
// Buffer invariants: `position`, `last_valid` and `last_index` describe the buffer; bytes past
// `last_valid` are not file data. The file offset of buffer byte i is `buffer_offset + i`. After
// a flush a disk file's buffer is empty and `buffer_offset == next_offset`.
#pragma once

#include <cstdint>
#include <string>

#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io {

inline constexpr std::int32_t kDiskBufferSize = 12288;
inline constexpr std::uint32_t kMemoryFileMark = 0xFFFFFFFFu;  // `next_offset` of a memory file
inline constexpr std::uint32_t kDefaultGrowthStep = 4096;

enum class ByteOrder : std::uint16_t { kLittle = 0, kBig = 1 };
enum class FloatFormat : std::uint16_t { kIeee = 0, kFixed16_16 = 1 };
enum class LineFormat : std::uint16_t { kCrLf = 0, kCr = 1, kLf = 2 };

// What a compound-file storage or stream record adds to a file. The tables are shared by every
// record of one compound file and owned by its root storage record.
struct CompoundShared;
struct StreamFields {
  CompoundShared* shared = nullptr;  // header copy, FAT, mini FAT, directory; null otherwise
  std::uint32_t position = 0;        // position in the stream or storage data
  bool owns_tables = false;          // the root storage record
  bool stream_flag = false;          // reads and seeks go to the stream reader
  bool stream_record = false;        // the record behind an opened or created stream
  std::uint32_t start_sector = 0;
  std::uint32_t size = 0;
  std::uint32_t first_child = 0;
  std::int32_t entry = -1;  // the record's own directory entry
};

}  // namespace metaink::io

struct VlsFile {
  metaink::platform::FileHandle native = 0;  // 0 for memory and procedure files
  unsigned char* buffer = nullptr;           // transfer buffer, or a memory file's whole block
  std::int32_t position = 0;
  std::int32_t last_valid = -1;
  std::int32_t last_index = -1;
  std::uint32_t buffer_offset = 0;
  std::uint32_t next_offset = 0;  // kMemoryFileMark for a memory file
  bool dirty = false;
  std::uint32_t growth_step = 0;
  std::int32_t length = 0;  // disk: measured at open and after each flush; memory: at open
  // A memory file's block: the owner's pointer, updated whenever the block moves. For a block
  // that the library owns (`vlsOpenMemFile`) it points at `own_block`.
  void** block_address = nullptr;
  void* own_block = nullptr;
  void** global_slot = nullptr;  // owner's pointer to a global block that vlsCloseandDelete frees
  VlsIOProc procedure = nullptr;
  std::uint64_t procedure_handle = 0;
  // Set by whoever installs one of the library's own procedures (compound-file streams, format
  // layers): a negative result of its close operation is then a failed close. A caller's
  // procedure's close result is ignored.
  bool library_procedure = false;
  std::uint32_t mode = 0;
  bool caller_owned = false;
  std::int32_t last_error = 0;
  metaink::io::ByteOrder byte_order = metaink::io::ByteOrder::kLittle;
  metaink::io::FloatFormat float_format = metaink::io::FloatFormat::kIeee;
  metaink::io::LineFormat line_format = metaink::io::LineFormat::kCrLf;
  bool named = false;
  metaink::io::StreamFields stream;

  bool is_memory() const { return next_offset == metaink::io::kMemoryFileMark; }
};

namespace metaink::io {

// The reader and seek that `vlsRead` and `vlsSeek` hand a record with the stream flag to.
// Defined with the compound files.
std::int32_t stream_read(VlsFile& file, void* destination, std::int32_t count);
std::int32_t stream_seek(VlsFile& file, std::int32_t offset, std::uint32_t origin);

}  // namespace metaink::io

namespace metaink::io::formats {

// Removes the format library that the file carries, if any, so that a close reaches the file
// itself. Defined with the format layers.
bool detach_format_library(VlsFile& file);

}  // namespace metaink::io::formats
