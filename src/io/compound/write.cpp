// Creating compound files: storages, streams written through their files, and the completion
// that writes the directory, the tables and the header when the root storage closes.
//
// Sectors are appended at the output's end in the order they fill, so streams written side by
// side interleave; small streams are gathered into the mini stream, which is written with the
// directory. Every entry is black and each sibling tree is a plain binary search tree in the
// format's order, which every reader accepts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "io/buffered.h"
#include "io/compound/compound.h"
#include "platform/platform.h"

namespace metaink::io::compound {
namespace {

// Builds a compound file on top of an output file. Creating storages and streams adds entries to a
// directory held in memory, while stream writes gather in a buffer that goes out as sectors each
// time it fills. Closing a stream settles where its remaining bytes lie, and closing the root
// storage writes all that had to wait. Streams must therefore be closed before the root: after
// completion they take no more bytes and their close fails. All records share one CompoundShared,
// whose failed flag, once set, makes the root's close report an error.
constexpr std::array<std::uint8_t, 16> kRootClassId = {
    0x70, 0xAE, 0x7B, 0xEA, 0x3B, 0xFB, 0xCD, 0x11, 0xA9, 0x03, 0x00, 0xAA, 0x00, 0x51, 0x0E, 0xA3};
constexpr std::array<std::uint8_t, 16> kStorageClassId = {
    0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint8_t kBlack = 1;
constexpr std::uint16_t kMinorVersion = 0x3E;
constexpr std::uint16_t kMajorVersion = 3;

using Sector = std::array<std::uint8_t, kSectorSize>;

// Keeps only the low 16 bits, which put32 relies on: 0x12345678 is stored as 78 56 34 12 on any
// machine.
void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

// Writes at a file offset; a failure sticks to the file being created.
bool write_at(CompoundShared& shared, std::uint64_t offset, const void* bytes, std::uint32_t n) {
  VlsFile* out = shared.file;
  // A seek by 0 from the current position tells where the output stands. When sectors follow one
  // another that already equals the offset, and the absolute seek is skipped.
  const bool placed =
      offset <= INT32_MAX &&
      (vlsSeek(out, 0, 1) == static_cast<std::int32_t>(offset) ||
       vlsSeek(out, static_cast<std::int32_t>(offset), 0) == static_cast<std::int32_t>(offset));
  if (!placed ||
      vlsWrite(out, bytes, static_cast<std::int32_t>(n)) != static_cast<std::int32_t>(n)) {
    shared.failed = true;
    return false;
  }
  return true;
}

// The table grows by whole sectors of links, the new ones marked free: with 128 links per sector,
// setting link 128 enlarges it from 128 to 256.
void set_fat(CompoundShared& shared, std::uint32_t sector, std::uint32_t value) {
  if (sector >= shared.fat.size()) {
    shared.fat.resize((sector / kLinksPerSector + 1) * kLinksPerSector, kFree);
  }
  shared.fat[sector] = value;
}

// Appends sectors holding `bytes` (the last one zero-padded) and links them after `chain`.
bool append_sectors(CompoundShared& shared, const std::uint8_t* bytes, std::size_t size,
                    std::vector<std::uint32_t>& chain) {
  // Empty input writes no sector and leaves the chain as it was.
  for (std::size_t done = 0; done < size; done += kSectorSize) {
    Sector sector{};
    std::memcpy(sector.data(), bytes + done, std::min<std::size_t>(kSectorSize, size - done));
    const std::uint32_t at = shared.sectors++;
    if (!write_at(shared, (std::uint64_t{at} + 1) * kSectorSize, sector.data(), kSectorSize)) {
      return false;
    }
    // The new sector is marked as the end before the old last one points to it. If a stream's
    // chain ends in 4 and other streams took 5 to 8, this gives fat[9] = end and fat[4] = 9.
    set_fat(shared, at, kEndOfChain);
    if (!chain.empty()) set_fat(shared, chain.back(), at);
    chain.push_back(at);
  }
  return true;
}

// The format's order of siblings: shorter names first, then by folded code units.
int compare_names(const std::string& a, const std::string& b) {
  // Length decides before any letter, so "Z" sorts before "aa".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint16_t x = folded_unit(a[i]), y = folded_unit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Adds an entry under `parent`'s entry; -1 for a bad or taken name.
std::int32_t add_entry(CompoundShared& shared, std::int32_t parent, const char* name,
                       EntryType type) {
  const std::string text = name != nullptr ? name : "";
  // The name and its terminator must fit into the 64 bytes that serialise_entry has before the
  // length field.
  if (text.size() > kLongestName) return -1;
  const auto index = static_cast<std::uint32_t>(shared.directory.size());
  if (parent >= 0) {
    // Walks down to the free link where the new entry belongs: with "b" as the only child, "a"
    // ends at b's left link. The pointer reaches into the directory vector, so it must be used
    // before push_back, which may move the entries.
    std::uint32_t* link = &shared.directory[static_cast<std::size_t>(parent)].child;
    while (*link != kFree) {
      Entry& node = shared.directory[*link];
      const int order = compare_names(text, node.name);
      // Names that differ only in case count as taken; nothing has been changed yet.
      if (order == 0) return -1;
      link = order < 0 ? &node.left : &node.right;
    }
    *link = index;
  }
  Entry entry;
  entry.name = text;
  entry.type = type;
  if (type == EntryType::kRoot) entry.class_id = kRootClassId;
  if (type == EntryType::kStorage) {
    entry.class_id = kStorageClassId;
    // Only streams and the root are given a starting sector later on.
    entry.start = 0;
  }
  shared.directory.push_back(entry);
  return static_cast<std::int32_t>(index);
}

// Accepts only storage records of a file still being written, so a child storage left open after
// the root has closed can no longer add entries.
bool is_created_storage(const VlsFile* record) {
  return record != nullptr && record->stream.shared != nullptr && record->stream.stream_flag &&
         !record->stream.stream_record && record->stream.shared->writing &&
         !record->stream.shared->completed;
}

// Only the root's record is made with owner set, and that is what makes vlsCloseStorage complete
// the file.
VlsFile* created_record(CompoundShared& shared, std::int32_t entry, bool owner) {
  VlsFile* record = new_record(shared);
  if (record == nullptr) return nullptr;
  record->mode = VLS_MODE_READ_WRITE;
  record->stream.owns_tables = owner;
  record->stream.stream_flag = true;
  record->stream.entry = entry;
  record->stream.first_child = kFree;
  return record;
}

VlsFile* create_storage(VlsFile* output, VlsFile* parent, const char* name) {
  if (output == nullptr) return nullptr;
  // With a parent, the new storage goes into the parent's file, and output is only checked for
  // null.
  if (parent != nullptr) {
    if (!is_created_storage(parent)) return nullptr;
    CompoundShared& shared = *parent->stream.shared;
    const std::int32_t entry = add_entry(shared, parent->stream.entry, name, EntryType::kStorage);
    return entry < 0 ? nullptr : created_record(shared, entry, false);
  }
  auto shared = std::make_unique<CompoundShared>();
  shared->file = output;
  shared->writing = true;
  if (add_entry(*shared, -1, name, EntryType::kRoot) < 0) return nullptr;
  // Reserves the header's place with zeros, so that appended sectors land behind it; complete()
  // overwrites it last.
  const Sector header_place{};
  if (!write_at(*shared, 0, header_place.data(), kSectorSize)) return nullptr;
  VlsFile* record = created_record(*shared, 0, true);
  // The record already points to this object; release() hands its lifetime over to the record
  // count. Until then the unique_ptr frees it on each early return.
  if (record != nullptr) record->stream.shared = shared.release();
  return record;
}

VlsFile* create_stream(VlsFile* storage, const char* name) {
  if (!is_created_storage(storage)) return nullptr;
  CompoundShared& shared = *storage->stream.shared;
  const std::int32_t entry = add_entry(shared, storage->stream.entry, name, EntryType::kStream);
  if (entry < 0) return nullptr;
  auto stream = std::make_unique<Stream>();
  stream->shared = &shared;
  stream->entry = entry;
  stream->writing = true;
  // The buffer never holds more than this, so writes do not have to reallocate it.
  stream->pending.reserve(kMiniCutoff);
  VlsFile* file = stream_file(stream.get(), VLS_MODE_READ_WRITE);
  // The file already carries this pointer; releasing it here passes the stream to the file's close
  // operation. If there is no file, the unique_ptr frees the stream.
  if (file != nullptr) file->procedure_handle = reinterpret_cast<std::uint64_t>(stream.release());
  return file;
}

void serialise_entry(const Entry* entry, std::uint8_t* at) {
  std::memset(at, 0, kEntrySize);
  // An empty slot links nowhere.
  put32(at + 68, kFree);
  put32(at + 72, kFree);
  put32(at + 76, kFree);
  if (entry == nullptr) return;
  for (std::size_t i = 0; i < entry->name.size(); ++i) {
    // The unsigned cast keeps high bytes from being sign-extended: 0xE9 becomes E9 00, not E9 FF.
    put16(at + 2 * i, static_cast<unsigned char>(entry->name[i]));
  }
  // The length is in bytes and includes the terminator, which the memset has already written: "ab"
  // gives 6.
  put16(at + 64, static_cast<std::uint32_t>((entry->name.size() + 1) * 2));
  at[66] = static_cast<std::uint8_t>(entry->type);
  at[67] = kBlack;
  put32(at + 68, entry->left);
  put32(at + 72, entry->right);
  put32(at + 76, entry->child);
  std::memcpy(at + 80, entry->class_id.data(), entry->class_id.size());
  put32(at + 116, entry->start);
  put32(at + 120, entry->size);
}

// Writes `links` as whole sectors of little-endian words, padded with free links.
bool append_links(CompoundShared& shared, std::vector<std::uint32_t> links,
                  std::vector<std::uint32_t>& chain) {
  // Rounds up to whole sectors, so 130 links become 256 at 128 per sector. The vector is the
  // function's own copy, so the caller's table keeps its size.
  links.resize((links.size() + kLinksPerSector - 1) / kLinksPerSector * kLinksPerSector, kFree);
  std::vector<std::uint8_t> bytes(links.size() * 4);
  for (std::size_t i = 0; i < links.size(); ++i) put32(&bytes[4 * i], links[i]);
  return append_sectors(shared, bytes.data(), bytes.size(), chain);
}

// Directory, mini stream, mini FAT, FAT, DIFAT and header, in that order.
bool complete(CompoundShared& shared) {
  Entry& root = shared.directory[0];
  std::vector<std::uint32_t> mini_chain;
  if (!append_sectors(shared, shared.mini_stream.data(), shared.mini_stream.size(), mini_chain)) {
    return false;
  }
  // The root entry describes the mini stream, so the mini stream must be placed before the
  // directory is serialised.
  root.start = mini_chain.empty() ? kEndOfChain : mini_chain.front();
  root.size = static_cast<std::uint32_t>(shared.mini_stream.size());

  // Directory sectors are written whole: with 4 entries per sector, 5 entries take 8 slots, the
  // last 3 empty.
  const std::size_t slots =
      (shared.directory.size() + kEntriesPerSector - 1) / kEntriesPerSector * kEntriesPerSector;
  std::vector<std::uint8_t> directory(slots * kEntrySize);
  for (std::size_t i = 0; i < slots; ++i) {
    serialise_entry(i < shared.directory.size() ? &shared.directory[i] : nullptr,
                    &directory[i * kEntrySize]);
  }
  std::vector<std::uint32_t> directory_chain;
  if (!append_sectors(shared, directory.data(), directory.size(), directory_chain)) return false;
  std::vector<std::uint32_t> mini_fat_chain;
  if (!shared.mini_fat.empty() && !append_links(shared, shared.mini_fat, mini_fat_chain)) {
    return false;
  }

  // The fewest FAT and DIFAT sectors whose links cover every sector, themselves included.
  const std::uint32_t data = shared.sectors;
  // The first guess covers only the sectors written so far; the loop raises it until the tables
  // fit as well. With 128 sectors of data the guess is 1, but 128 + 1 exceeds 128 links, so it
  // becomes 2, where 130 fits into 256.
  std::uint32_t fat_sectors =
      std::max<std::uint32_t>(1, (data + kLinksPerSector - 1) / kLinksPerSector);
  std::uint32_t difat_sectors = 0;
  for (;; ++fat_sectors) {
    // The header itself lists the first kHeaderDifat FAT sectors; only those beyond need DIFAT
    // sectors.
    difat_sectors = fat_sectors <= kHeaderDifat
                        ? 0
                        : (fat_sectors - kHeaderDifat + kDifatPerSector - 1) / kDifatPerSector;
    if (std::uint64_t{data} + fat_sectors + difat_sectors <=
        std::uint64_t{fat_sectors} * kLinksPerSector) {
      break;
    }
  }
  shared.fat.resize(std::size_t{fat_sectors} * kLinksPerSector, kFree);
  std::vector<std::uint32_t> difat(kHeaderDifat + std::size_t{difat_sectors} * kDifatPerSector,
                                   kFree);
  for (std::uint32_t i = 0; i < fat_sectors; ++i) {
    // Sectors are numbered in the order they are appended, so the FAT's own numbers are known
    // before it is written. Nothing else may be appended between here and the DIFAT, or these
    // numbers and marks would be wrong.
    difat[i] = data + i;
    shared.fat[data + i] = kFatSector;
  }
  for (std::uint32_t j = 0; j < difat_sectors; ++j)
    shared.fat[data + fat_sectors + j] = kDifatSector;
  std::vector<std::uint32_t> unlinked;
  // append_links turns its copy of the table into bytes before appending. The chain links that
  // append_sectors then sets in shared.fat for the FAT's own sectors do not reach the output,
  // which keeps the kFatSector marks.
  if (!append_links(shared, shared.fat, unlinked)) return false;
  for (std::uint32_t j = 0; j < difat_sectors; ++j) {
    Sector sector{};
    for (std::uint32_t i = 0; i < kDifatPerSector; ++i) {
      put32(&sector[4 * i], difat[kHeaderDifat + j * kDifatPerSector + i]);
    }
    const std::uint32_t at = shared.sectors++;
    // The last word of a DIFAT sector names the next one, which gets the following number; the
    // final sector holds the end mark.
    put32(&sector[4 * kDifatPerSector], j + 1 < difat_sectors ? at + 1 : kEndOfChain);
    if (!write_at(shared, (std::uint64_t{at} + 1) * kSectorSize, sector.data(), kSectorSize)) {
      return false;
    }
  }

  // The header goes last, so its place holds zeros until the sectors it refers to have been
  // written.
  Sector header{};
  static constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(kSignature.begin(), kSignature.end(), header.begin());
  put16(&header[24], kMinorVersion);
  put16(&header[26], kMajorVersion);
  // The format's byte-order mark for little-endian.
  put16(&header[28], 0xFFFE);
  // Sizes are stored as powers of two: 1 << 9 is a 512-byte sector and, below, 1 << 6 a 64-byte
  // mini sector.
  put16(&header[30], 9);
  put16(&header[32], 6);
  put32(&header[44], fat_sectors);
  // The chain is never empty, since the directory holds at least the root entry.
  put32(&header[48], directory_chain.front());
  put32(&header[56], kMiniCutoff);
  put32(&header[60], mini_fat_chain.empty() ? kEndOfChain : mini_fat_chain.front());
  put32(&header[64], static_cast<std::uint32_t>(mini_fat_chain.size()));
  put32(&header[68], difat_sectors == 0 ? kEndOfChain : data + fat_sectors);
  put32(&header[72], difat_sectors);
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i) put32(&header[76 + 4 * i], difat[i]);
  if (!write_at(shared, 0, header.data(), kSectorSize)) return false;
  // Flushes an output not held in memory, so that a late write error still shows in the result of
  // closing the storage.
  return shared.file->is_memory() || FlushVlsIO(shared.file) >= 0;
}

}  // namespace

// Returns the number of bytes taken, which is short when a write fails. Bytes below in_sectors are
// already in the output and those above lie in pending, so size equals in_sectors plus the pending
// bytes between calls.
std::int64_t write_stream(Stream& stream, const std::uint8_t* source, std::uint32_t count) {
  CompoundShared& shared = *stream.shared;
  if (shared.completed) return 0;
  Entry& entry = shared.directory[static_cast<std::size_t>(stream.entry)];
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t at = stream.position;
    std::uint32_t piece = 0;
    if (at < stream.in_sectors) {
      // A patch of bytes already in sectors: written in place.
      piece = std::min({count - done, kSectorSize - at % kSectorSize, stream.in_sectors - at});
      const std::uint64_t offset =
          (std::uint64_t{stream.chain[at / kSectorSize]} + 1) * kSectorSize + at % kSectorSize;
      if (!write_at(shared, offset, source + done, piece)) return done;
    } else {
      // Seeks clamp the position to the size, so this is at most pending.size() and no gap can
      // arise.
      const std::uint32_t in_buffer = at - stream.in_sectors;
      // With a 4096-byte buffer holding 4000 bytes, a write of 300 first takes 96; the full buffer
      // goes to sectors and the other 204 start a new one.
      piece = std::min(count - done, kMiniCutoff - in_buffer);
      // Only grows, so overwriting bytes in the middle keeps those behind them.
      if (stream.pending.size() < in_buffer + piece) stream.pending.resize(in_buffer + piece);
      std::memcpy(stream.pending.data() + in_buffer, source + done, piece);
      // A stream that reaches exactly kMiniCutoff bytes goes to sectors, in line with readers,
      // which look in the mini stream only below that size.
      if (stream.pending.size() == kMiniCutoff) {
        // On failure the current piece is not counted and the position stays before it.
        if (!append_sectors(shared, stream.pending.data(), kMiniCutoff, stream.chain)) return done;
        stream.in_sectors += kMiniCutoff;
        stream.pending.clear();
      }
    }
    done += piece;
    stream.position += piece;
    stream.size = std::max(stream.size, stream.position);
    entry.size = stream.size;
    entry.start = stream.chain.empty() ? kEndOfChain : stream.chain.front();
  }
  return done;
}

// Gives the entry its final size and start. It must run before the root closes, because complete()
// is what writes the mini stream and the directory.
bool finish_stream(Stream& stream) {
  CompoundShared& shared = *stream.shared;
  if (shared.completed) return false;
  Entry& entry = shared.directory[static_cast<std::size_t>(stream.entry)];
  entry.size = stream.size;
  if (stream.size == 0) {
    entry.start = kEndOfChain;
    return !shared.failed;
  }
  if (stream.in_sectors == 0 && stream.size < kMiniCutoff) {
    // A small stream: consecutive mini sectors at the mini stream's end.
    const auto first = static_cast<std::uint32_t>(shared.mini_stream.size() / kMiniSectorSize);
    const std::uint32_t count = (stream.size + kMiniSectorSize - 1) / kMiniSectorSize;
    stream.pending.resize(std::size_t{count} * kMiniSectorSize, 0);
    shared.mini_stream.insert(shared.mini_stream.end(), stream.pending.begin(),
                              stream.pending.end());
    for (std::uint32_t i = 0; i < count; ++i) {
      shared.mini_fat.push_back(i + 1 < count ? first + i + 1 : kEndOfChain);
    }
    entry.start = first;
    return !shared.failed;
  }
  // A larger stream's remaining bytes go to ordinary sectors, however few they are; its chain
  // already has sectors, so front() below is valid.
  if (!stream.pending.empty() &&
      !append_sectors(shared, stream.pending.data(), stream.pending.size(), stream.chain)) {
    return false;
  }
  entry.start = stream.chain.front();
  return !shared.failed;
}

}  // namespace metaink::io::compound

using namespace metaink::io::compound;

extern "C" {

VlsFile* vlsCreateStorage(VlsFile* output, VlsFile* parent, const char* name) {
  try {
    return create_storage(output, parent, name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Changes only the entry in memory, so it has an effect only until the root storage is closed.
void vlsSetStorageClassID(VlsFile* storage, const uint8_t* class_id) {
  if (!is_created_storage(storage) || class_id == nullptr) return;
  Entry& entry = storage->stream.shared->directory[static_cast<std::size_t>(storage->stream.entry)];
  std::memcpy(entry.class_id.data(), class_id, entry.class_id.size());
}

VlsFile* vlsCreateStream(VlsFile* storage, const char* name) {
  try {
    return create_stream(storage, name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Closing a child storage only frees its record, as its entry is already in the directory; closing
// the root of a written file completes it. The output file stays open and remains the caller's to
// close.
int32_t vlsCloseStorage(VlsFile* storage) {
  if (storage == nullptr || storage->stream.shared == nullptr) return -1;
  CompoundShared* shared = storage->stream.shared;
  bool written = true;
  if (shared->writing && storage->stream.owns_tables && !shared->completed) {
    try {
      written = complete(*shared) && !shared->failed;
    } catch (const std::bad_alloc&) {
      written = false;
    }
    // Set even after a failure, so completion is not tried twice and streams still open are
    // refused from here on.
    shared->completed = true;
  }
  metaink::io::free_record(storage);
  // Comes last, as it may delete the shared state; streams still open keep it alive.
  release(shared);
  return written ? 0 : -1;
}

}  // extern "C"
