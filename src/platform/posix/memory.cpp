// Global memory on POSIX: a table of heap blocks behind opaque, never-reused handles.
//
// A block reserves capacity beneath its stated size and grows it geometrically, so that a memory
// file growing by a small fixed step costs amortised constant time per byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/fault.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

struct Block {
  unsigned char* data = nullptr;
  std::size_t size = 0;      // the stated size, what global_size reports
  std::size_t capacity = 0;  // bytes allocated at `data`, at least 1 and at least `size`
  std::uint32_t locks = 0;
};

// A block that shrinks below a quarter of its capacity gives the rest back.
constexpr std::size_t kShrinkFactor = 4;

struct Table {
  std::mutex mutex;
  std::unordered_map<MemHandle, Block> blocks;
  std::unordered_map<const void*, MemHandle> by_address;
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
  // Every block gets at least one byte so that its address is its own.
  auto* data = static_cast<unsigned char*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
  if (data == nullptr) return 0;
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const MemHandle handle = t.next++;
  t.blocks[handle] = Block{data, bytes, bytes == 0 ? 1 : bytes, 0};
  t.by_address[data] = handle;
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
  unsigned char* data = block->data;
  if (capacity != block->capacity) {
    data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
    if (data == nullptr && capacity > wanted) {  // the reserve is a wish, the size is not
      capacity = wanted;
      data = static_cast<unsigned char*>(std::realloc(block->data, capacity));
    }
    if (data == nullptr) return false;
  }
  // Bytes beyond the old stated size may hold what a shrink left behind.
  if (bytes > block->size) std::memset(data + block->size, 0, bytes - block->size);
  t.by_address.erase(block->data);
  block->data = data;
  block->size = bytes;
  block->capacity = capacity;
  t.by_address[data] = handle;
  return true;
}

void* global_lock(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  Block* block = find(t, handle);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->data;
}

bool global_unlock(MemHandle handle) {
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  Block* block = find(t, handle);
  if (block == nullptr || block->locks == 0) return false;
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
  t.by_address.erase(it->second.data);
  std::free(it->second.data);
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
  Table& t = table();
  const std::lock_guard guard(t.mutex);
  const auto it = t.by_address.find(address);
  return it == t.by_address.end() ? 0 : it->second;
}

void* heap_alloc(std::size_t bytes) {
  if (bytes == 0 || detail::allocation_fails()) return nullptr;
  return std::malloc(bytes);
}

void* heap_realloc(void* block, std::size_t bytes) {
  if (bytes == 0 || detail::allocation_fails()) return nullptr;
  return std::realloc(block, bytes);
}

void heap_free(void* block) { std::free(block); }

}  // namespace metaink::platform
