// Opening and closing files: named disk files, wrapped handles, memory blocks and procedures.
//
// A memory file's end is marked on close by one 0xFF byte after the data, with zeros behind it
// up to the block's end; opening the block again without the create bit drops the zeros and the
// marker, so data that itself ends in zero bytes keeps them.
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "io/buffered.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

namespace p = metaink::platform;

constexpr std::uint32_t kModeCreate = VLS_MODE_CREATE;
constexpr std::uint32_t kModeDelete = VLS_MODE_DELETE;
constexpr std::uint32_t kModeTest = VLS_MODE_TEST;
constexpr std::uint32_t kModeWrap = VLS_MODE_WRAP;
constexpr std::uint32_t kCloseAndDelete = 0x200;  // count of the close operation
constexpr unsigned char kEndMarker = 0xFF;

p::FileAccess access_of(std::uint32_t mode) {
  const std::uint32_t access = mode & kModeAccessByte;
  if (access == 0) return p::FileAccess::kRead;
  return (access & kModeWriteBits) != 0 ? p::FileAccess::kReadWrite : p::FileAccess::kNone;
}

// The 12288-byte buffer of a disk file or wrapped handle, empty at offset 0.
bool give_buffer(VlsFile& file) {
  file.buffer = static_cast<unsigned char*>(p::heap_alloc(kDiskBufferSize));
  if (file.buffer == nullptr) return false;
  file.last_valid = -1;
  file.last_index = kDiskBufferSize - 1;
  file.buffer_offset = 0;
  file.next_offset = 0;
  return true;
}

// The length of the data in a block closed by this library: trailing zeros dropped, then the
// end marker (whatever that byte is).
std::uint32_t data_length(const unsigned char* block, std::uint32_t size) {
  while (size > 0 && block[size - 1] == 0) --size;
  return size > 0 ? size - 1 : 0;
}

bool open_memory(VlsFile& file, VlsOpenContext& context) {
  if (context.block_address == nullptr) return false;
  auto* block = static_cast<unsigned char*>(*context.block_address);
  std::uint32_t size = block != nullptr ? context.block_size : 0;
  if (size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  file.block_address = context.block_address;
  file.buffer = block;
  if ((file.mode & kModeCreate) != 0) {
    file.last_valid = -1;
  } else {
    size = data_length(block, size);
    context.block_size = size;
    file.last_valid = static_cast<std::int32_t>(size) - 1;
  }
  file.last_index = static_cast<std::int32_t>(size) - 1;
  file.growth_step = context.growth_step != 0 ? context.growth_step : kDefaultGrowthStep;
  file.buffer_offset = 0;
  file.next_offset = kMemoryFileMark;
  file.native = 0;
  return true;
}

void measure_open_length(VlsFile& file) {
  if (file.procedure != nullptr) return;
  if (file.is_memory()) {
    file.length = file.last_valid + 1;
    return;
  }
  measure_length(file);
}

// Test and delete ask about a name and open nothing.
std::int64_t ask_about_name(const std::u16string& name, const VlsOpenContext* context,
                            std::uint32_t mode) {
  const bool test = (mode & kModeTest) != 0;
  if (context != nullptr && context->procedure != nullptr) {
    return context->procedure(0, test ? VLS_IO_ATTRIBUTES : VLS_IO_DELETE,
                              const_cast<char16_t*>(name.c_str()), 0);
  }
  if (test) return p::file_attributes(name);
  return p::file_delete(name) ? 1 : 0;
}

VlsFile* open_file(const char* utf8_name, VlsOpenContext* context, std::uint32_t mode) {
  const std::u16string name = p::utf8_to_utf16(utf8_name != nullptr ? utf8_name : "");
  if (mode != kModeWrap && (mode & (kModeTest | kModeDelete)) != 0) {
    const std::int64_t answer = ask_about_name(name, context, mode);
    return reinterpret_cast<VlsFile*>(static_cast<std::intptr_t>(answer));
  }
  if (mode == kModeWrap && context == nullptr) return nullptr;
  VlsFile* file = new_record(mode);
  if (file == nullptr) return nullptr;
  bool opened = false;
  if (mode == kModeWrap) {
    file->caller_owned = true;
    if (context->procedure != nullptr) {
      file->procedure = context->procedure;
      file->procedure_handle = context->procedure_handle;
      opened = true;
    } else if (context->native_handle != p::kNoFile) {
      file->native = context->native_handle;
      opened = give_buffer(*file);
    }
  } else {
    bool refused = false;
    if (context != nullptr && context->procedure != nullptr) {
      const std::int64_t handle =
          context->procedure(reinterpret_cast<std::uint64_t>(context->block_address), VLS_IO_OPEN,
                             const_cast<char16_t*>(name.c_str()), mode);
      if (handle != 0) {
        file->procedure = context->procedure;
        file->procedure_handle = static_cast<std::uint64_t>(handle);
        opened = true;
      }
      refused = handle == 0;
    }
    if (!opened && name.empty()) {
      // After a refusal the context's first field is the procedure's value, not necessarily a
      // block: only a context that describes a block is taken for one.
      const bool describes_block =
          context != nullptr && (!refused || context->block_size != 0 || context->growth_step != 0);
      opened = describes_block && open_memory(*file, *context);
    } else if (!opened) {
      // The buffer comes first, so that no file is created or truncated for an open that fails.
      file->named = true;
      opened = give_buffer(*file);
      if (opened) file->native = p::file_open(name, access_of(mode), (mode & kModeCreate) != 0);
      opened = opened && file->native != p::kNoFile;
    }
  }
  if (!opened) {
    free_record(file);
    return nullptr;
  }
  measure_open_length(*file);
  return file;
}

// Writes the end marker to a written memory file and zeroes the block behind it. False when the
// marker could not be written.
bool mark_end(VlsFile& file) {
  file.position = file.last_valid + 1;
  if (vlsWrite(&file, &kEndMarker, 1) != 1) return false;
  const std::int32_t behind = file.last_index - file.position + 1;
  if (behind > 0) std::memset(file.buffer + file.position, 0, static_cast<std::size_t>(behind));
  return true;
}

// Closes everything but the record. `keep_memory` false skips the end marker of a memory block
// that is about to be freed.
std::int32_t close_contents(VlsFile& file, std::uint32_t close_count, bool keep_memory) {
  if (file.procedure != nullptr) {
    const std::int64_t result =
        file.procedure(file.procedure_handle, VLS_IO_CLOSE, nullptr, close_count);
    return file.library_procedure && result < 0 ? -1 : 0;
  }
  if (file.is_memory()) {
    if (!keep_memory || !writable(file)) return 0;
    return mark_end(file) ? 0 : -1;
  }
  std::int32_t result = FlushVlsIO(&file) < 0 ? -1 : 0;
  if (!file.caller_owned) {
    if (!p::file_sync(file.native)) result = -1;
    if (!p::file_close(file.native)) result = -1;
  }
  return result;
}

void delete_named(const char* name) {
  if (name == nullptr || *name == '\0') return;
  try {
    p::file_delete(p::utf8_to_utf16(name));
  } catch (const std::bad_alloc&) {
  }
}

void free_global(void* address) {
  const p::MemHandle block = p::global_handle_of(address);
  if (block == 0) return;
  p::global_unlock(block);
  p::global_free(block);
}

}  // namespace

VlsFile* new_record(std::uint32_t mode) {
  void* memory = p::heap_alloc(sizeof(VlsFile));
  if (memory == nullptr) return nullptr;
  auto* file = new (memory) VlsFile{};
  file->mode = mode;
  return file;
}

void free_record(VlsFile* file) {
  if (!file->is_memory()) p::heap_free(file->buffer);
  file->~VlsFile();
  p::heap_free(file);
}

}  // namespace metaink::io

using namespace metaink::io;
namespace p = metaink::platform;

extern "C" {

VlsFile* vlsOpen(const char* name, VlsOpenContext* context, uint32_t mode) {
  try {
    return open_file(name, context, mode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VlsFile* vlsOpenMemFile(uint32_t mode) {
  const p::MemHandle block = p::global_alloc(0);
  VlsFile* file = block != 0 ? new_record(mode) : nullptr;
  if (file == nullptr) {
    p::global_free(block);
    return nullptr;
  }
  file->own_block = p::global_lock(block);
  VlsOpenContext context{};
  context.block_address = &file->own_block;
  context.growth_step = kDefaultGrowthStep;
  open_memory(*file, context);
  measure_open_length(*file);
  return file;
}

VlsFile* OpenVlsBuffer(uint64_t handle, VlsIOProc procedure) {
  VlsOpenContext context{};
  context.procedure = procedure;
  context.procedure_handle = handle;
  context.native_handle = handle;
  try {
    return open_file(nullptr, &context, VLS_MODE_WRAP);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t vlsClose(VlsFile* file) {
  if (file == nullptr) return -1;
  metaink::io::formats::detach_format_library(*file);
  // A storage shares its file's handle and tables: it is ended as a storage, never by closing
  // that handle.
  if (file->stream.stream_flag) return vlsCloseStorage(file);
  const int32_t result = close_contents(*file, 0, true);
  free_record(file);
  return result;
}

int32_t vlsCloseandDelete(VlsFile* file, const char* name) {
  if (file == nullptr) return -1;
  metaink::io::formats::detach_format_library(*file);
  if (file->stream.stream_flag) {
    vlsCloseStorage(file);
    delete_named(name);
    return 0;
  }
  if (file->procedure != nullptr) {
    close_contents(*file, kCloseAndDelete, false);
    free_record(file);
    return 0;
  }
  void* slot_block = file->global_slot != nullptr ? *file->global_slot : nullptr;
  const bool memory = file->is_memory();
  // A block that the slot releases, or that is freed below, needs no end marker.
  const bool block_survives = memory && file->global_slot != nullptr && slot_block != file->buffer;
  close_contents(*file, 0, block_survives);
  if (file->global_slot != nullptr) {
    free_global(slot_block);
    *file->global_slot = nullptr;
  } else {
    delete_named(name);
    if (memory) {
      free_global(file->buffer);
      if (file->block_address != nullptr) *file->block_address = nullptr;
    }
  }
  free_record(file);
  return 0;
}

int32_t vlsError(VlsFile* file) {
  if (file == nullptr) return 0;
  const int32_t error = file->last_error;
  file->last_error = 0;
  return error;
}

uint64_t GetNativeFileHandle(VlsFile* file) {
  if (file == nullptr) return 0;
  return file->procedure != nullptr ? file->procedure_handle : file->native;
}

}  // extern "C"
