// Global memory on Windows: movable, zero-initialised blocks of the system's global heap behind
// the library's own never-reused handles.
//
// A block reserves capacity beneath its stated size and grows it geometrically, so that a memory
// file growing by a small fixed step costs amortised constant time per byte. The system's handle
// of each block is kept beside it, so that an address leads back to its block.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/fault.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

struct Block {
  HGLOBAL memory = nullptr;
  std::size_t size = 0;      // the stated size, what global_size reports
  std::size_t capacity = 0;  // bytes of the system's block, at least 1 and at least `size`
  std::uint32_t locks = 0;
};

constexpr std::size_t kShrinkFactor = 4;
constexpr UINT kMovableZeroed = GMEM_MOVEABLE | GMEM_ZEROINIT;

struct Table {
  std::mutex mutex;
  std::unordered_map<MemHandle, Block> blocks;
  std::unordered_map<HGLOBAL, MemHandle> by_system_handle;
  MemHandle next = 1;
};

Table& table() {
  static Table* const instance = new Table;  // outlives every static destructor that frees
  return *instance;
}

Block* find(Table& t, MemHandle handle) {
  const auto it = t.blocks.find(handle);
  return it == t.blocks.end() ? nullptr : &it->second;
}

}  // namespace

MemHandle global_alloc(std::size_t bytes) {
  if (detail::allocation_fails()) return 0;
  const std::size_t capacity = bytes == 0 ? 1 : bytes;
  const HGLOBAL memory = ::GlobalAlloc(kMovableZeroed, capacity);
  if (memory == nullptr) return 0;
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const MemHandle handle = t.next++;
  t.blocks[handle] = Block{memory, bytes, capacity, 0};
  t.by_system_handle[memory] = handle;
  return handle;
}

bool global_resize(MemHandle handle, std::size_t bytes) {
  Table& t = table();
  {
    const std::lock_guard guard(t.mutex);
    if (find(t, handle) == nullptr) return false;
  }
  if (detail::allocation_fails()) return false;
  const std::lock_guard guard(t.mutex);
  Block* block = find(t, handle);
  if (block == nullptr) return false;
  const std::size_t wanted = bytes == 0 ? 1 : bytes;
  std::size_t capacity = block->capacity;
  if (wanted > capacity) {
    capacity = capacity > SIZE_MAX / 2 ? wanted : std::max(wanted, capacity * 2);
  } else if (wanted < capacity / kShrinkFactor) {
    capacity = wanted;
  }
  HGLOBAL memory = block->memory;
  if (capacity != block->capacity) {
    // A locked block is unlocked for the move and locked again, as often as it was.
    for (std::uint32_t i = 0; i < block->locks; ++i) ::GlobalUnlock(block->memory);
    memory = ::GlobalReAlloc(block->memory, capacity, kMovableZeroed);
    if (memory == nullptr && capacity > wanted) {  // the reserve is a wish, the size is not
      capacity = wanted;
      memory = ::GlobalReAlloc(block->memory, capacity, kMovableZeroed);
    }
    const HGLOBAL now = memory != nullptr ? memory : block->memory;
    for (std::uint32_t i = 0; i < block->locks; ++i) ::GlobalLock(now);
    if (memory == nullptr) return false;
  }
  // Bytes beyond the old stated size may hold what a shrink left behind.
  if (bytes > block->size) {
    void* data = ::GlobalLock(memory);
    if (data != nullptr)
      std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    ::GlobalUnlock(memory);
  }
  t.by_system_handle.erase(block->memory);
  block->memory = memory;
  block->size = bytes;
  block->capacity = capacity;
  t.by_system_handle[memory] = handle;
  return true;
}

void* global_lock(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  Block* block = find(t, handle);
  if (block == nullptr) return nullptr;
  void* address = ::GlobalLock(block->memory);
  if (address == nullptr) return nullptr;
  ++block->locks;
  return address;
}

bool global_unlock(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  Block* block = find(t, handle);
  if (block == nullptr || block->locks == 0) return false;
  ::GlobalUnlock(block->memory);
  return --block->locks != 0;
}

std::uint32_t global_lock_count(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const Block* block = find(t, handle);
  return block == nullptr ? 0 : block->locks;
}

std::size_t global_size(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const Block* block = find(t, handle);
  return block == nullptr ? 0 : block->size;
}

bool global_free(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const auto it = t.blocks.find(handle);
  if (it == t.blocks.end()) return false;
  for (std::uint32_t i = 0; i < it->second.locks; ++i) ::GlobalUnlock(it->second.memory);
  t.by_system_handle.erase(it->second.memory);
  ::GlobalFree(it->second.memory);
  t.blocks.erase(it);
  return true;
}

bool global_is_live(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  return find(t, handle) != nullptr;
}

std::size_t global_blocks_live() {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  return t.blocks.size();
}

MemHandle global_handle_of(const void* address) {
  if (address == nullptr) return 0;
  const HGLOBAL memory = ::GlobalHandle(address);
  if (memory == nullptr) return 0;
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const auto it = t.by_system_handle.find(memory);
  if (it == t.by_system_handle.end()) return 0;
  // Only the block's start names it.
  void* start = ::GlobalLock(memory);
  ::GlobalUnlock(memory);
  return start == address ? it->second : 0;
}

void* heap_alloc(std::size_t bytes) {
  if (bytes == 0 || detail::allocation_fails()) return nullptr;
  return ::HeapAlloc(::GetProcessHeap(), 0, bytes);
}

void* heap_realloc(void* block, std::size_t bytes) {
  if (bytes == 0 || detail::allocation_fails()) return nullptr;
  if (block == nullptr) return ::HeapAlloc(::GetProcessHeap(), 0, bytes);
  return ::HeapReAlloc(::GetProcessHeap(), 0, block, bytes);
}

void heap_free(void* block) {
  if (block != nullptr) ::HeapFree(::GetProcessHeap(), 0, block);
}

}  // namespace metaink::platform
