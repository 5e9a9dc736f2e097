// Reading, writing, seeking and flushing a file through its buffer, its memory block or its
// procedure.
//
// A disk file's buffer is a window on the file at `buffer_offset`; the logical position is
// `buffer_offset + position` and no flush or failed transfer ever moves it. A memory file's
// buffer is the whole block; growing it moves the block, and the owner's pointer is updated.
#include <algorithm>
#include <cstring>
#include <limits>

#include "io/buffered.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

namespace p = metaink::platform;

constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr int kFromStart = 0;
constexpr int kFromCurrent = 1;
constexpr int kFromEnd = 2;

std::int64_t logical_position(const VlsFile& file) {
  return static_cast<std::int64_t>(file.buffer_offset) + file.position;
}

// An empty buffer whose byte 0 is at `offset`.
void empty_buffer_at(VlsFile& file, std::int64_t offset) {
  file.buffer_offset = static_cast<std::uint32_t>(offset);
  file.next_offset = file.buffer_offset;
  file.position = 0;
  file.last_valid = -1;
  file.last_index = kDiskBufferSize - 1;
  file.dirty = false;
}

// Resizes a memory file's block to `bytes` (its stated size; the platform reserves more
// beneath). Bytes from the old end on are zeroed, also where a shrink of a reopened block
// left the old end marker. False, with the file unchanged, when the block is not global
// memory, the size does not fit an offset, or memory is exhausted.
bool resize_block(VlsFile& file, std::int64_t bytes) {
  if (bytes > kMaxOffset) return false;
  const p::MemHandle block = p::global_handle_of(file.buffer);
  if (block == 0 || !p::global_resize(block, static_cast<std::size_t>(bytes))) return false;
  auto* address = static_cast<unsigned char*>(p::global_lock(block));
  p::global_unlock(block);
  const std::int64_t old_size = static_cast<std::int64_t>(file.last_index) + 1;
  if (bytes > old_size) {
    std::memset(address + old_size, 0, static_cast<std::size_t>(bytes - old_size));
  }
  file.buffer = address;
  if (file.block_address != nullptr) *file.block_address = address;
  file.last_index = static_cast<std::int32_t>(bytes - 1);
  file.dirty = false;
  return true;
}

// Grows a memory file at once by as many steps as successive flushes would to take `bytes` at
// the position. False, with the file unchanged, when that is not possible; a single step may
// still be.
bool grow_for(VlsFile& file, std::int32_t bytes) {
  const std::int64_t size = static_cast<std::int64_t>(file.last_index) + 1;
  const std::int64_t needed = static_cast<std::int64_t>(file.position) + bytes - size;
  const std::int64_t step = file.growth_step;
  if (needed <= step) return false;
  return resize_block(file, size + (needed + step - 1) / step * step);
}

// Writes a dirty disk buffer at its file offset. The bytes written, or -1 with the buffer kept.
std::int32_t flush_disk(VlsFile& file) {
  if (p::file_seek(file.native, file.buffer_offset, kFromStart) < 0) {
    file.last_error = -1;
    return -1;
  }
  const std::int32_t bytes = file.last_valid + 1;
  const std::int64_t written = p::file_write(file.native, file.buffer, bytes);
  measure_length(file);
  if (written != bytes) {
    file.last_error = -1;
    return -1;
  }
  empty_buffer_at(file, logical_position(file));
  return bytes;
}

// Writes `count` bytes (whole buffers) straight to a disk file whose buffer is empty, at the
// logical position, leaving the file and the buffer as filling and flushing the buffer that
// many times would. The bytes written, or -1 with the first buffer's worth held as after a
// failed flush.
std::int32_t write_past_buffer(VlsFile& file, const unsigned char* from, std::int32_t count) {
  const std::int64_t at = logical_position(file);
  const bool sought = p::file_seek(file.native, at, kFromStart) >= 0;
  const std::int64_t written =
      sought ? p::file_write(file.native, from, static_cast<std::size_t>(count)) : -1;
  if (sought) measure_length(file);
  if (written != count) {
    std::memcpy(file.buffer, from, kDiskBufferSize);
    file.position = kDiskBufferSize;
    file.last_valid = kDiskBufferSize - 1;
    file.dirty = true;
    file.last_error = -1;
    return -1;
  }
  empty_buffer_at(file, at + count);
  return count;
}

// Refills a disk buffer from the logical position (after writing it when dirty). The bytes
// read, 0 at end of file (and always for a memory file), or -1 with the buffer kept. `placed`:
// the caller has just put the system's handle at the logical position.
std::int32_t fill_buffer(VlsFile& file, bool placed = false) {
  if (file.is_memory()) return 0;
  if (file.dirty && flush_disk(file) < 0) return -1;
  const std::int64_t at = logical_position(file);
  if (!placed && p::file_seek(file.native, at, kFromStart) < 0) return -1;
  const std::int64_t got = p::file_read(file.native, file.buffer, kDiskBufferSize);
  if (got < 0) return -1;
  empty_buffer_at(file, at);
  file.next_offset = static_cast<std::uint32_t>(at + got);
  file.last_valid = static_cast<std::int32_t>(got) - 1;
  return static_cast<std::int32_t>(got);
}

// Moves a disk file's handle and refills the buffer there. The new position, or -1 with the
// logical position unchanged.
std::int32_t system_seek(VlsFile& file, std::int64_t offset, int origin) {
  if (file.dirty && flush_disk(file) < 0) return -1;
  const std::int64_t before = logical_position(file);
  const std::int64_t at = p::file_seek(file.native, offset, origin);
  if (at < 0 || at > kMaxOffset) {
    file.last_error = -1;
    empty_buffer_at(file, before);
    return -1;
  }
  empty_buffer_at(file, at);
  if (fill_buffer(file, true) < 0) {
    file.last_error = -1;
    empty_buffer_at(file, before);
    return -1;
  }
  return static_cast<std::int32_t>(at);
}

}  // namespace

void measure_length(VlsFile& file) {
  const std::int64_t here = p::file_seek(file.native, 0, kFromCurrent);
  const std::int64_t end = p::file_seek(file.native, 0, kFromEnd);
  if (here >= 0) p::file_seek(file.native, here, kFromStart);
  if (end >= 0) file.length = static_cast<std::int32_t>(std::min(end, kMaxOffset));
}

int read_byte(VlsFile& file) {
  if (file.procedure == nullptr && !file.stream.stream_flag && file.position <= file.last_valid &&
      file.position >= 0) {
    return file.buffer[file.position++];
  }
  unsigned char byte = 0;
  const std::int32_t got = vlsRead(&file, &byte, 1);
  if (got == 1) return byte;
  return got < 0 ? kByteError : kNoByte;
}

}  // namespace metaink::io

using namespace metaink::io;

extern "C" {

int32_t vlsRead(VlsFile* file, void* destination, int32_t count) {
  if (file == nullptr) return 0;
  if (count < 0 || (destination == nullptr && count > 0)) return -1;
  if (file->procedure != nullptr) {
    return low32(file->procedure(file->procedure_handle, VLS_IO_READ, destination,
                                 static_cast<uint32_t>(count)));
  }
  if (file->stream.stream_flag) return stream_read(*file, destination, count);
  auto* to = static_cast<unsigned char*>(destination);
  int32_t done = 0;
  while (done < count) {
    const int32_t held = file->last_valid + 1 - file->position;
    if (held <= 0) {
      const int32_t got = fill_buffer(*file);
      if (got == 0) break;
      if (got < 0) {
        file->last_error = -1;
        return -1;
      }
      continue;
    }
    const int32_t n = std::min(held, count - done);
    std::memcpy(to + done, file->buffer + file->position, static_cast<std::size_t>(n));
    file->position += n;
    done += n;
  }
  return done;
}

int32_t vlsWrite(VlsFile* file, const void* source, int32_t count) {
  if (file == nullptr) return 0;
  if (count < 0 || (source == nullptr && count > 0)) return -1;
  if (file->procedure != nullptr) {
    return low32(file->procedure(file->procedure_handle, VLS_IO_WRITE, const_cast<void*>(source),
                                 static_cast<uint32_t>(count)));
  }
  // A storage holds no bytes of its own: what it holds is written through its streams.
  if (file->stream.stream_flag) return -1;
  const auto* from = static_cast<const unsigned char*>(source);
  // A write that fits in the buffer's room, as the loop below would make it: a metafile's
  // records, one after another.
  if (count > 0 && count <= kDiskBufferSize && file->position <= file->last_index &&
      file->last_index + 1 - file->position >= count) {
    std::memcpy(file->buffer + file->position, from, static_cast<std::size_t>(count));
    file->position += count;
    file->last_valid = std::max(file->last_valid, file->position - 1);
    file->dirty = true;
    return count;
  }
  int32_t done = 0;
  while (done < count) {
    // The whole buffers of a long write go to a disk file at once (a bitmap's rows); the rest
    // stays in the buffer as ever.
    const int32_t whole = (count - done - 1) / kDiskBufferSize * kDiskBufferSize;
    if (whole > 0 && file->position == 0 && file->last_valid == -1 && !file->dirty &&
        !file->is_memory() && file->stream.shared == nullptr && file->last_error != -1 &&
        logical_position(*file) + whole <= kMaxOffset) {
      if (write_past_buffer(*file, from + done, whole) < 0) return -1;
      done += whole;
      continue;
    }
    if (file->position > file->last_index) {
      // A sticky error stops a write that would need the file before anything is tried.
      if (file->last_error == -1) return 0;
      if (file->is_memory() && grow_for(*file, count - done)) continue;
      // A full buffer of bytes only read has nothing to write: the buffer moves on to here.
      if (!file->is_memory() && !file->dirty) {
        empty_buffer_at(*file, logical_position(*file));
        continue;
      }
      if (FlushVlsIO(file) < 0) {
        file->last_error = -1;
        return -1;
      }
      continue;
    }
    const int32_t n = std::min(file->last_index + 1 - file->position, count - done);
    std::memcpy(file->buffer + file->position, from + done, static_cast<std::size_t>(n));
    file->position += n;
    done += n;
    file->last_valid = std::max(file->last_valid, file->position - 1);
    file->dirty = true;
  }
  return count;
}

int32_t FlushVlsIO(VlsFile* file) {
  if (file == nullptr) return -1;
  if (file->procedure != nullptr || file->stream.stream_flag) return 0;
  if (file->is_memory()) {
    const int64_t grown = static_cast<int64_t>(file->last_index) + 1 + file->growth_step;
    return resize_block(*file, grown) ? 1 : -1;
  }
  return file->dirty ? flush_disk(*file) : 0;
}

int32_t vlsSeek(VlsFile* file, int32_t offset, uint32_t origin) {
  if (file == nullptr) return -1;
  if (file->procedure != nullptr) {
    int32_t at = offset;
    return low32(file->procedure(file->procedure_handle, VLS_IO_SEEK, &at, origin));
  }
  if (file->stream.stream_flag) return stream_seek(*file, offset, origin);
  const int64_t current = logical_position(*file);
  if (origin == kFromCurrent && offset == 0) return static_cast<int32_t>(current);
  if (origin > kFromEnd) return -1;
  if (origin == kFromEnd) {
    // The offset counts forward from the end, so any positive one lies beyond it, which a file
    // opened read-only refuses as it does from the start.
    if (offset > 0 && !writable(*file)) {
      file->last_error = -1;
      return -1;
    }
    if (!file->is_memory()) return system_seek(*file, offset, kFromEnd);
    // From the end of a memory file's data: no bound above, and the block does not grow.
    const int64_t at = static_cast<int64_t>(file->last_valid) + 1 + offset;
    if (at < 0 || at > kMaxOffset) return -1;
    file->position = static_cast<int32_t>(at);
    return static_cast<int32_t>(at);
  }
  const int64_t at = origin == kFromCurrent ? current + offset : offset;
  if (at < 0 || at > kMaxOffset || (!writable(*file) && at > file->length)) {
    file->last_error = -1;
    return -1;
  }
  if (at >= file->buffer_offset && at <= file->buffer_offset + int64_t{file->last_valid}) {
    file->position = static_cast<int32_t>(at - file->buffer_offset);
    return static_cast<int32_t>(at);
  }
  if (!file->is_memory()) return system_seek(*file, at, kFromStart);
  // A read-only block never grows: the furthest it may be sought is its end.
  if (at > file->last_index && writable(*file) &&
      !resize_block(*file, at + int64_t{file->growth_step} + 1)) {
    return -1;
  }
  file->position = static_cast<int32_t>(at);
  return static_cast<int32_t>(at);
}

}  // extern "C"
