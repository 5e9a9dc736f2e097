// Small memory, string and file-name helpers shared by the driver and the emulation layer.
//
// - `zalloc` and `zalloc_array` give zero-filled runtime-heap blocks (null when the heap has no
//   room, for 0 bytes, or when the size overflows), released by `platform::heap_free`;
//   `HeapArray` owns such a block.
// - `free_local_ptr` releases one lock of a locked movable block. Local memory on this platform
//   layer is the global memory of platform.h: the block is found by its address.
// - `make_temp_name` creates a new, empty temporary file and gives its name.
// - `stccpy`, the bounded string copy, is exported (metaink/io.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "base/numeric.h"
#include "platform/platform.h"

namespace metaink {

// A heap block of `size` bytes, all zero; null for 0 bytes or when the heap has no room.
void* zalloc(std::uint32_t size);

struct HeapFree {
  void operator()(void* block) const { platform::heap_free(block); }
};

// An owned array of trivially copyable values on the runtime heap.
template <typename T>
using HeapArray = std::unique_ptr<T[], HeapFree>;

// `count` zeroed values; null for 0, on overflow of the byte size, or when the heap has no room.
template <typename T>
HeapArray<T> zalloc_array(std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>, "zero bytes must make a valid value");
  const auto bytes = checked_mul(count, sizeof(T));
  if (!bytes || *bytes == 0) return nullptr;
  void* block = platform::heap_alloc(*bytes);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, *bytes);
  return HeapArray<T>(static_cast<T*>(block));
}

// When `*pointer` is the locked address of a movable block, removes one lock; once no lock
// remains the block is freed and `*pointer` set to null. Anything else is left alone.
void free_local_ptr(void** pointer);

// Room that `make_temp_name` needs, terminator included.
inline constexpr std::size_t kTempNameSize = 260;

// Creates a new, empty file "TMP..." in the temporary directory and writes its UTF-8 path, zero
// terminated, into `name` (kTempNameSize bytes). False, with `name` empty and no file left
// behind, when no file can be created or its path does not fit.
bool make_temp_name(char* name);

}  // namespace metaink
