// What the compound-file reader and writer share: chains, names, records, and the stream
// file's procedure.
#include <algorithm>
#include <new>

#include "io/buffered.h"
#include "io/compound/compound.h"
#include "platform/platform.h"

namespace metaink::io::compound {

namespace {

// Turns positions in a stream or storage into places in the compound file and serves them through
// the file procedure. A read clamps its count to the data, maps the position through a sector
// chain (small data takes a second step through the mini stream's chain), then seeks and reads the
// underlying file. Stream files and storage records share one CompoundShared, which counts them
// and is deleted when the last is released. Names are compared here by folded Latin-1 units, and
// the writer orders siblings with the same folding.
constexpr std::uint32_t kFromStart = 0;
constexpr std::uint32_t kFromCurrent = 1;
constexpr std::uint32_t kFromEnd = 2;

// What a read walks: the sectors (or mini sectors) of some data, its size and a position in it.
struct Data {
  CompoundShared& shared;
  const std::vector<std::uint32_t>& chain;
  // When true, chain numbers count mini sectors inside the mini stream, not sectors of the file.
  bool mini;
  std::uint32_t size;
  // A reference, so a read through a copied Data still advances the owner's position.
  std::uint32_t& position;
};

// Reads bytes at the data's position: whole runs of consecutive sectors at once.
std::int64_t read_data(Data data, std::uint8_t* destination, std::uint32_t count) {
  CompoundShared& shared = data.shared;
  const std::vector<std::uint32_t>& chain = data.chain;
  std::uint32_t& position = data.position;
  // A position at or past the size leaves 0, where a plain subtraction would wrap to a huge count.
  const std::uint32_t left = data.size > position ? data.size - position : 0;
  count = std::min(count, left);
  std::uint32_t done = 0;
  bool broken = false;
  while (done < count) {
    const std::uint32_t at = position;
    std::uint64_t offset = 0;
    std::uint32_t piece = 0;
    if (data.mini) {
      const std::size_t index = at / kMiniSectorSize;
      // A chain shorter than the size stops here; if nothing was read, the check after the loop
      // turns that into -1.
      if (index >= chain.size()) break;
      // With 64-byte mini sectors and 512-byte sectors, position 100 and chain[1] = 9 give 9 * 64
      // + 36 = 612: byte 100 of the mini stream's sector 1. If mini_chain[1] is 20, the file
      // offset is 21 * 512 + 100 = 10852.
      const std::uint64_t in_mini =
          std::uint64_t{chain[index]} * kMiniSectorSize + at % kMiniSectorSize;
      const std::uint64_t sector = in_mini / kSectorSize;
      if (sector >= shared.mini_chain.size()) break;
      offset = (std::uint64_t{shared.mini_chain[sector]} + 1) * kSectorSize + in_mini % kSectorSize;
      piece = std::min(count - done, kMiniSectorSize - at % kMiniSectorSize);
    } else {
      std::size_t index = at / kSectorSize;
      if (index >= chain.size()) break;
      // The header takes the first sector's place in the file, so sector 0 begins one sector in.
      offset = (std::uint64_t{chain[index]} + 1) * kSectorSize + at % kSectorSize;
      std::uint64_t run = kSectorSize - at % kSectorSize;
      // Position 100 in chain 5, 6, 9 with 1000 bytes wanted starts with a run of 412; sector 6
      // adds 512, sector 9 does not adjoin, so one read takes 924 bytes.
      while (run < count - done && index + 1 < chain.size() &&
             chain[index + 1] == chain[index] + 1) {
        ++index;
        run += kSectorSize;
      }
      piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, run));
    }
    // The piece must lie wholly inside the file, and vlsSeek takes a signed 32-bit offset, so
    // anything beyond either limit counts as a break.
    if (offset + piece > shared.file_size || offset > INT32_MAX ||
        vlsSeek(shared.file, static_cast<std::int32_t>(offset), kFromStart) !=
            static_cast<std::int32_t>(offset)) {
      broken = true;
      break;
    }
    const std::int32_t got =
        vlsRead(shared.file, destination + done, static_cast<std::int32_t>(piece));
    if (got <= 0) {
      broken = true;
      break;
    }
    done += static_cast<std::uint32_t>(got);
    position += static_cast<std::uint32_t>(got);
    // A short read ends the loop; the bytes that did arrive are already counted.
    if (static_cast<std::uint32_t>(got) < piece) break;
  }
  // A chain that broke before anything came is a failed read, not an end.
  if (done == 0 && count > 0 && (broken || position < data.size)) return -1;
  // A break after some bytes gives a short count; the position has moved past them, so the next
  // call starts at the break.
  return done;
}

std::int64_t read_stream(Stream& stream, std::uint8_t* destination, std::uint32_t count) {
  return read_data({*stream.shared, stream.chain, stream.mini, stream.size, stream.position},
                   destination, count);
}

// The new position, clamped to the data; -1 (as 32 bits) for an unknown origin.
std::int64_t seek_in(std::uint32_t& position, std::uint32_t size, std::int64_t offset,
                     std::uint32_t origin) {
  // Computed in 64 bits so that position plus offset cannot wrap before it is clamped.
  std::int64_t target = 0;
  switch (origin) {
    case kFromStart:
      target = offset;
      break;
    case kFromCurrent:
      target = std::int64_t{position} + offset;
      break;
    case kFromEnd:
      target = std::int64_t{size} - offset;  // back from the end
      break;
    default:
      // The position stays untouched here, and narrowing the result to 32 signed bits gives -1.
      return static_cast<std::int64_t>(0xFFFFFFFFu);
  }
  // Keeps position within 0 to size: offset -5 from the start gives 0, and a target past the end
  // gives size. The writer relies on this, as a stream can then have no gap before the next byte.
  position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, size));
  return position;
}

// A null offset counts as 0, so with the current origin the call just reports the position.
std::int64_t seek_stream(Stream& stream, const std::int32_t* offset_at, std::uint32_t origin) {
  return seek_in(stream.position, stream.size, offset_at != nullptr ? *offset_at : 0, origin);
}

}  // namespace

namespace {

// The sectors of a storage's data: the root's are the mini stream's.
const std::vector<std::uint32_t>& storage_chain(const CompoundShared& shared, std::int32_t entry) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<std::uint32_t> kNone;
  if (entry == 0) return shared.mini_chain;
  const auto found = shared.storage_chains.find(entry);
  return found != shared.storage_chains.end() ? found->second : kNone;
}

}  // namespace

// Stops at the first link outside the bound or already seen, so a looping table still ends: table
// 1, 2, 0 from sector 0 gives 0, 1, 2. The result may be shorter than the data's size needs, which
// is why read_data checks each index.
std::vector<std::uint32_t> follow_chain(const std::vector<std::uint32_t>& table,
                                        std::uint32_t start, std::uint64_t limit) {
  std::vector<std::uint32_t> chain;
  const std::uint64_t bound = std::min<std::uint64_t>(limit, table.size());
  std::vector<bool> seen(static_cast<std::size_t>(bound), false);
  for (std::uint32_t at = start; at < bound && !seen[at]; at = table[at]) {
    seen[at] = true;
    chain.push_back(at);
  }
  return chain;
}

// Maps a Latin-1 byte to its capital, for example 0xE9 to 0xC9. The result has 16 bits because the
// capitals of 0xB5 and 0xFF lie outside Latin-1; the division sign 0xF7 sits among the small
// letters but has no capital.
std::uint16_t folded_unit(char unit) {
  constexpr std::uint8_t kCaseOffset = 0x20;
  constexpr std::uint8_t kMicro = 0xB5, kDivision = 0xF7, kYDiaeresis = 0xFF;
  constexpr std::uint16_t kCapitalMu = 0x039C, kCapitalYDiaeresis = 0x0178;
  const auto u = static_cast<std::uint8_t>(unit);
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u < kYDiaeresis && u != kDivision))
    return static_cast<std::uint16_t>(u - kCaseOffset);
  if (u == kMicro) return kCapitalMu;
  if (u == kYDiaeresis) return kCapitalYDiaeresis;
  return u;
}

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return folded_unit(x) == folded_unit(y);
         });
}

VlsFile* new_record(CompoundShared& shared) {
  VlsFile* record = io::new_record(VLS_MODE_READ);
  if (record == nullptr) return nullptr;
  record->stream.shared = &shared;
  // Counted only once the record exists; each count needs one matching release().
  ++shared.records;
  return record;
}

// May delete the shared state, so a caller must not touch it afterwards. Open stream files are
// counted too and keep it alive after the root storage has closed.
void release(CompoundShared* shared) {
  if (--shared->records == 0) delete shared;
}

// On null the stream still belongs to the caller; on success the close operation deletes it.
VlsFile* stream_file(Stream* stream, std::uint32_t mode) {
  VlsFile* file = io::new_record(mode);
  if (file == nullptr) return nullptr;
  file->procedure = &stream_procedure;
  file->procedure_handle = reinterpret_cast<std::uint64_t>(stream);
  // Lets vlsClose report a negative close result as -1, so a stream that could not be finished is
  // noticed.
  file->library_procedure = true;
  ++stream->shared->records;
  return file;
}

std::int64_t stream_procedure(std::uint64_t handle, std::uint32_t operation, void* buffer,
                              std::uint32_t count) {
  auto* stream = reinterpret_cast<Stream*>(handle);
  try {
    switch (operation) {
      case VLS_IO_OPEN:
        return static_cast<std::int64_t>(handle);
      case VLS_IO_READ:
        if (stream->writing) return -1;
        return read_stream(*stream, static_cast<std::uint8_t*>(buffer), count);
      case VLS_IO_WRITE:
        if (!stream->writing) return -1;
        return write_stream(*stream, static_cast<const std::uint8_t*>(buffer), count);
      case VLS_IO_SEEK:
        // For a seek, the buffer holds the 32-bit offset and the count is the origin.
        return seek_stream(*stream, static_cast<const std::int32_t*>(buffer), count);
      case VLS_IO_CLOSE: {
        // Finishing needs both the stream and the shared state, so it comes before the delete and
        // the release, which may free the latter.
        const bool written = !stream->writing || finish_stream(*stream);
        CompoundShared* shared = stream->shared;
        delete stream;
        release(shared);
        return written ? 1 : -1;
      }
      default:
        return -1;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace metaink::io::compound

namespace metaink::io {

// A storage record reads its entry's data: for the root, the mini stream, which lies in
// sectors whatever its size; for another storage, its own (mini) sectors.
std::int32_t stream_read(VlsFile& file, void* destination, std::int32_t count) {
  StreamFields& f = file.stream;
  if (f.shared == nullptr || count <= 0 || destination == nullptr) return 0;
  const bool root = f.entry == 0;
  // The position is passed by reference, so the read advances the record itself.
  const compound::Data data{*f.shared, compound::storage_chain(*f.shared, f.entry),
                            !root && f.size < compound::kMiniCutoff, f.size, f.position};
  return static_cast<std::int32_t>(compound::read_data(
      data, static_cast<std::uint8_t*>(destination), static_cast<std::uint32_t>(count)));
}

std::int32_t stream_seek(VlsFile& file, std::int32_t offset, std::uint32_t origin) {
  return static_cast<std::int32_t>(
      compound::seek_in(file.stream.position, file.stream.size, offset, origin));
}

}  // namespace metaink::io
