// Opening compound files, their storages and streams for reading.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "io/compound/compound.h"
#include "platform/platform.h"

namespace metaink::io::compound {
namespace {

namespace p = metaink::platform;

// Opens a compound file by loading all its tables into one CompoundShared, then finds storages and
// streams by name in the directory held there. Given a plain file, vlsOpenStorage goes through
// load and returns the root's record; given a storage's record, it searches that storage's
// children, as vlsOpenStream does. Sector chains are followed from the loaded tables while
// opening, so later steps can pick sectors by index. Compound files being written are refused, and
// a failure comes back as null.
constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint16_t kByteOrderMark = 0xFFFE;
constexpr std::uint16_t kSectorShift = 9;
constexpr std::uint16_t kMiniSectorShift = 6;
constexpr std::size_t kNameBytes = 64;

// Building the value byte by byte keeps it independent of the host's byte order and of alignment.
std::uint16_t u16_at(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
std::uint32_t u32_at(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads a whole sector (or the header, as "sector -1"); false unless all its bytes came.
bool read_sector(CompoundShared& shared, std::int64_t sector, std::uint8_t* destination) {
  // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048. The
  // product is formed in 64 bits and tested before the cast, because vlsSeek takes a 32-bit
  // offset.
  const std::int64_t offset = (sector + 1) * kSectorSize;
  if (offset < 0 || static_cast<std::uint64_t>(offset) + kSectorSize > shared.file_size ||
      offset > INT32_MAX) {
    return false;
  }
  if (vlsSeek(shared.file, static_cast<std::int32_t>(offset), 0) != offset) return false;
  return vlsRead(shared.file, destination, kSectorSize) == static_cast<std::int32_t>(kSectorSize);
}

Entry parse_entry(const std::uint8_t* bytes) {
  Entry entry;
  // The length is in bytes and counts the ending zero unit: a two-letter name has 6.
  const std::uint16_t name_length = u16_at(bytes + kNameBytes);
  // The empty entry still takes its place in the directory. Sibling and child links are indices,
  // so leaving one out would shift every entry after it.
  if (name_length > kNameBytes) return entry;  // unreadable: no entry
  // The name ends at its first zero unit, and never beyond its 64 bytes.
  for (std::size_t i = 0; i + 1 < name_length && i < kNameBytes; i += 2) {
    const std::uint16_t unit = u16_at(bytes + i);
    if (unit == 0) break;
    entry.name.push_back(static_cast<char>(unit & 0xFF));
  }
  entry.type = static_cast<EntryType>(bytes[66]);
  entry.left = u32_at(bytes + 68);
  entry.right = u32_at(bytes + 72);
  entry.child = u32_at(bytes + 76);
  std::memcpy(entry.class_id.data(), bytes + 80, entry.class_id.size());
  entry.start = u32_at(bytes + 116);
  entry.size = u32_at(bytes + 120);
  return entry;
}

// Reads the header, the tables and the directory; null when any check or read fails.
CompoundShared* load(VlsFile* file) {
  auto shared = std::make_unique<CompoundShared>();
  shared->file = file;
  const std::int32_t end = vlsSeek(file, 0, 2);
  // A negative result fails this test too. Past it, file_size is at least one sector, which the
  // unsigned subtractions of kSectorSize rely on.
  if (end < static_cast<std::int32_t>(kSectorSize)) return nullptr;
  shared->file_size = static_cast<std::uint64_t>(end);
  std::array<std::uint8_t, kSectorSize> header{};
  if (!read_sector(*shared, -1, header.data())) return nullptr;
  // The sector sizes and the cutoff are compile-time constants here, so a file that declares
  // others is refused rather than misread. The shifts are powers of two: 9 stands for 512 bytes
  // and 6 for 64.
  if (!std::equal(kSignature.begin(), kSignature.end(), header.begin()) ||
      u16_at(&header[28]) != kByteOrderMark || u16_at(&header[30]) != kSectorShift ||
      u16_at(&header[32]) != kMiniSectorShift || u32_at(&header[56]) != kMiniCutoff) {
    return nullptr;
  }
  // Sectors after the header, with a partial last one counted: 1600 bytes leave 1088, which gives
  // 3. The number also serves below as the longest chain the file could hold.
  const std::uint64_t sectors = (shared->file_size - kSectorSize + kSectorSize - 1) / kSectorSize;
  const std::uint32_t fat_sectors = u32_at(&header[44]);
  const std::uint32_t first_directory = u32_at(&header[48]);
  const std::uint32_t first_mini_fat = u32_at(&header[60]);
  const std::uint32_t mini_fat_sectors = u32_at(&header[64]);
  std::uint32_t difat_sector = u32_at(&header[68]);
  const std::uint32_t difat_sectors = u32_at(&header[72]);
  // Counts beyond the file's own sectors are damage; they would size tables and loops.
  if (fat_sectors > sectors || difat_sectors > sectors || mini_fat_sectors > sectors) {
    return nullptr;
  }

  std::vector<std::uint32_t> difat;
  // The header lists the first 109 FAT sectors and the DIFAT sectors list the rest. With 130 of
  // them, 109 come from here and 21 from the first DIFAT sector.
  for (std::uint32_t i = 0; i < std::min(fat_sectors, kHeaderDifat); ++i) {
    difat.push_back(u32_at(&header[76 + 4 * i]));
  }
  std::array<std::uint8_t, kSectorSize> sector{};
  for (std::uint32_t j = 0; j < difat_sectors && difat.size() < fat_sectors; ++j) {
    if (difat_sector > kLastSector || !read_sector(*shared, difat_sector, sector.data())) {
      return nullptr;
    }
    for (std::uint32_t i = 0; i < kDifatPerSector && difat.size() < fat_sectors; ++i) {
      difat.push_back(u32_at(&sector[4 * i]));
    }
    // The last of the 128 links, at byte 508, is the number of the next DIFAT sector and not a FAT
    // sector.
    difat_sector = u32_at(&sector[4 * kDifatPerSector]);
  }
  if (difat.size() < fat_sectors) return nullptr;

  shared->fat.reserve(std::size_t{fat_sectors} * kLinksPerSector);
  for (const std::uint32_t at : difat) {
    // The link of sector n is found at fat[n], so the FAT sectors must be appended in list order
    // with none left out. That is why a single unreadable one fails the whole load.
    if (at > kLastSector || !read_sector(*shared, at, sector.data())) return nullptr;
    for (std::uint32_t i = 0; i < kLinksPerSector; ++i)
      shared->fat.push_back(u32_at(&sector[4 * i]));
  }
  const auto mini_fat_chain = follow_chain(shared->fat, first_mini_fat, sectors);
  // The shorter of the chain and the header's count decides how much of the mini FAT is loaded.
  for (std::size_t k = 0; k < mini_fat_chain.size() && k < mini_fat_sectors; ++k) {
    if (!read_sector(*shared, mini_fat_chain[k], sector.data())) return nullptr;
    for (std::uint32_t i = 0; i < kLinksPerSector; ++i) {
      shared->mini_fat.push_back(u32_at(&sector[4 * i]));
    }
  }
  for (const std::uint32_t at : follow_chain(shared->fat, first_directory, sectors)) {
    if (!read_sector(*shared, at, sector.data())) return nullptr;
    for (std::uint32_t i = 0; i < kEntriesPerSector; ++i) {
      shared->directory.push_back(parse_entry(&sector[i * kEntrySize]));
    }
  }
  // The root is entry 0, whatever its name.
  if (shared->directory.empty() || shared->directory[0].type != EntryType::kRoot) return nullptr;
  // The root entry's own data is the mini stream. It lies in ordinary sectors, so its chain comes
  // from the FAT and not from the mini FAT.
  shared->mini_chain = follow_chain(shared->fat, shared->directory[0].start, sectors);
  return shared.release();
}

// Searches the sibling tree at `start`: each entry, then its left subtree, then its right one.
// A tree that loops is walked once.
std::int32_t find_entry(const CompoundShared& shared, std::uint32_t start, const std::string& name,
                        EntryType type) {
  const std::vector<Entry>& directory = shared.directory;
  std::vector<bool> seen(directory.size(), false);
  std::vector<std::uint32_t> pending = {start};
  while (!pending.empty()) {
    const std::uint32_t at = pending.back();
    pending.pop_back();
    // The range test also handles kFree, the link for no sibling or child, since it exceeds any
    // index in the directory.
    if (at >= directory.size() || seen[at]) continue;
    seen[at] = true;
    const Entry& entry = directory[at];
    if (entry.type == EntryType::kEmpty) continue;
    if ((entry.type == EntryType::kRoot && type == EntryType::kRoot) ||
        same_name(entry.name, name)) {
      return static_cast<std::int32_t>(at);
    }
    // The vector is used as a stack, so the right link goes in first for the left subtree to be
    // searched before it.
    pending.push_back(entry.right);
    pending.push_back(entry.left);
  }
  return -1;
}

bool is_storage(const VlsFile* record) {
  return record != nullptr && record->stream.shared != nullptr && record->stream.stream_flag &&
         !record->stream.stream_record;
}

// The sectors of an entry's data: mini sectors below the cutoff, sectors from it on.
std::vector<std::uint32_t> data_chain(const CompoundShared& shared, const Entry& entry) {
  // A size of 4095 still means mini sectors and 4096 means whole ones. The mini limit is 8 for
  // each sector of the mini stream, so a mini stream of 3 sectors allows a chain of at most 24.
  if (entry.size < kMiniCutoff) {
    return follow_chain(shared.mini_fat, entry.start,
                        std::uint64_t{shared.mini_chain.size()} * (kSectorSize / kMiniSectorSize));
  }
  const std::uint64_t sectors = (shared.file_size - kSectorSize + kSectorSize - 1) / kSectorSize;
  return follow_chain(shared.fat, entry.start, sectors);
}

VlsFile* storage_record(CompoundShared& shared, std::int32_t index, bool owner) {
  VlsFile* record = new_record(shared);
  if (record == nullptr) return nullptr;
  const Entry& entry = shared.directory[static_cast<std::size_t>(index)];
  // Set for the root's record only; records of inner storages are made with false.
  record->stream.owns_tables = owner;
  record->stream.stream_flag = true;
  record->stream.entry = index;
  record->stream.start_sector = entry.start;
  record->stream.size = entry.size;
  record->stream.first_child = entry.child;
  // The root's data is the mini stream, whose chain is known; another storage's is found once.
  if (index != 0 && !shared.storage_chains.contains(index))
    shared.storage_chains[index] = data_chain(shared, entry);
  return record;
}

VlsFile* open_storage(VlsFile* file, const char* name) {
  if (file == nullptr) return nullptr;
  const std::string wanted = name != nullptr ? name : "";
  if (is_storage(file)) {
    CompoundShared& shared = *file->stream.shared;
    if (shared.writing) return nullptr;
    const std::int32_t index =
        find_entry(shared, file->stream.first_child, wanted, EntryType::kStorage);
    return index < 0 ? nullptr : storage_record(shared, index, false);
  }
  // Only a record that is neither a stream of a compound file nor tied to shared tables gets past
  // this line to be loaded as a new compound file.
  if (file->procedure == &stream_procedure || file->stream.shared != nullptr) return nullptr;
  std::unique_ptr<CompoundShared> shared(load(file));
  if (shared == nullptr) return nullptr;
  VlsFile* record = storage_record(*shared, 0, true);
  // Until here the unique_ptr frees the tables if no record could be made. From here they belong
  // to the records and go with the last one, through release.
  if (record != nullptr) record->stream.shared = shared.release();
  return record;
}

VlsFile* open_stream(VlsFile* storage, const char* name) {
  if (!is_storage(storage)) return nullptr;
  CompoundShared& shared = *storage->stream.shared;
  if (shared.writing) return nullptr;
  const std::int32_t index = find_entry(shared, storage->stream.first_child,
                                        name != nullptr ? name : "", EntryType::kStream);
  if (index < 0) return nullptr;
  const Entry& entry = shared.directory[static_cast<std::size_t>(index)];
  auto stream = std::make_unique<Stream>();
  stream->shared = &shared;
  stream->entry = index;
  stream->size = entry.size;
  // This must use the same cutoff as data_chain, because the numbers in the chain count mini
  // sectors in one case and whole sectors in the other.
  stream->mini = entry.size < kMiniCutoff;
  stream->chain = data_chain(shared, entry);
  VlsFile* file = stream_file(stream.get(), 0);
  // The file record takes over the Stream through its handle. When stream_file gives null, the
  // unique_ptr still owns the Stream and frees it on return.
  if (file != nullptr) file->procedure_handle = reinterpret_cast<std::uint64_t>(stream.release());
  return file;
}

}  // namespace
}  // namespace metaink::io::compound

using namespace metaink::io::compound;

extern "C" {

VlsFile* vlsOpenStorage(VlsFile* file, const char* name) {
  // The callers use C linkage, so running out of memory in the vectors, strings or maps is turned
  // into null here instead of leaving as an exception.
  try {
    return open_storage(file, name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VlsFile* vlsOpenStream(VlsFile* storage, const char* name) {
  try {
    return open_stream(storage, name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t vlsCloseStream(VlsFile* stream) { return vlsClose(stream); }

}  // extern "C"
