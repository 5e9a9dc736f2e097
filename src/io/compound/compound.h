// Compound files (structured storage, version 3): what the reader and the writer share.
//
// The header, the tables and the directory are always little-endian, whatever byte order the
// file record is set to. Every record of one compound file (storages, streams) shares one
// `CompoundShared` and reaches the file only through it, so no record ever holds bytes the
// others miss. Sector chains are followed once, into vectors: a read or a write then finds any
// sector by index. A chain that leaves the table or the file, or loops, ends where it broke.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/file.h"

namespace metaink::io::compound {

inline constexpr std::uint32_t kSectorSize = 512;
inline constexpr std::uint32_t kMiniSectorSize = 64;
inline constexpr std::uint32_t kMiniCutoff = 4096;  // smaller streams live in the mini stream
inline constexpr std::uint32_t kLinksPerSector = kSectorSize / 4;
inline constexpr std::uint32_t kEntrySize = 128;
inline constexpr std::uint32_t kEntriesPerSector = kSectorSize / kEntrySize;
inline constexpr std::uint32_t kHeaderDifat = 109;  // FAT sector numbers in the header
inline constexpr std::uint32_t kDifatPerSector = kLinksPerSector - 1;  // and the next link
inline constexpr std::size_t kLongestName = 31;  // characters; the 32nd code unit ends the name

// Special links.
inline constexpr std::uint32_t kFree = 0xFFFFFFFF;  // also: no sibling, no child
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kLastSector = 0xFFFFFFFA;  // links above are special

enum class EntryType : std::uint8_t { kEmpty = 0, kStorage = 1, kStream = 2, kRoot = 5 };

struct Entry {
  std::string name;  // 8-bit: the low bytes of the code units
  EntryType type = EntryType::kEmpty;
  std::uint32_t left = kFree;
  std::uint32_t right = kFree;
  std::uint32_t child = kFree;
  std::array<std::uint8_t, 16> class_id{};
  std::uint32_t start = kEndOfChain;
  std::uint32_t size = 0;
};

}  // namespace metaink::io::compound

namespace metaink::io {

// What the records of one compound file share.
struct CompoundShared {
  VlsFile* file = nullptr;  // the file read, or the output written
  bool writing = false;
  bool completed = false;     // the root of a created file was closed
  bool failed = false;        // a write of the output failed
  std::uint32_t records = 0;  // open storage and stream records that use this
  std::vector<compound::Entry> directory;
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> mini_fat;
  std::vector<std::uint32_t> mini_chain;  // sectors of the mini stream, in order
  // Reading: the chains of the storages opened besides the root, by entry, each found once.
  std::map<std::int32_t, std::vector<std::uint32_t>> storage_chains;
  std::uint64_t file_size = 0;  // reading: bytes in the file
  // Writing: sectors used so far (the next one appended is this), and the mini stream's
  // contents, written out when the root closes.
  std::uint32_t sectors = 0;
  std::vector<std::uint8_t> mini_stream;
};

}  // namespace metaink::io

namespace metaink::io::compound {

using io::CompoundShared;

// One open stream, behind the stream file's procedure.
struct Stream {
  CompoundShared* shared = nullptr;
  std::int32_t entry = -1;
  bool writing = false;
  bool mini = false;                 // reading: the data lies in mini sectors
  std::vector<std::uint32_t> chain;  // its sectors (or mini sectors), in order
  std::uint32_t position = 0;
  std::uint32_t size = 0;
  // Writing: bytes already in sectors, and the bytes after them.
  std::uint32_t in_sectors = 0;
  std::vector<std::uint8_t> pending;
};

// The sectors of the chain that starts at `start`, following `table`; it stops at the end of
// the chain, at a link outside the table or beyond `limit` sectors, or when it would loop.
std::vector<std::uint32_t> follow_chain(const std::vector<std::uint32_t>& table,
                                        std::uint32_t start, std::uint64_t limit);

// A name's code unit upper-cased as the format folds it, whatever the host's locale: the simple
// upper case of Unicode, for the units U+0000 to U+00FF that the names here hold (their low
// bytes). Two of them fold outside that range: U+00B5 to U+039C, U+00FF to U+0178.
std::uint16_t folded_unit(char unit);
// Equality of two names by their folded units.
bool same_name(const std::string& a, const std::string& b);

// A new record for a storage or stream that shares `shared`; null when memory runs out.
VlsFile* new_record(CompoundShared& shared);
// Frees a record made by `new_record` (storages only: streams are freed by `vlsClose`), and
// the shared tables with the last one.
void release(CompoundShared* shared);

// The stream file procedure: reads, writes, seeks and the close of a stream.
std::int64_t stream_procedure(std::uint64_t handle, std::uint32_t operation, void* buffer,
                              std::uint32_t count);

// Writes `count` bytes of a created stream at its position; the bytes written, 0 when a write
// of the output failed.
std::int64_t write_stream(Stream& stream, const std::uint8_t* source, std::uint32_t count);

// Writes the created stream's last bytes at its close; false when a write failed.
bool finish_stream(Stream& stream);

// A stream file (mode 0 to read, 1 to write) around `stream`; null when memory runs out.
VlsFile* stream_file(Stream* stream, std::uint32_t mode);

}  // namespace metaink::io::compound
