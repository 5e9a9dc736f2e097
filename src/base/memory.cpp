/*
 * Thin helpers over the platform's memory and file calls and a bounded string copy, none of which
 * keeps state between calls.
 */
#include "base/memory.h"

#include <string>

#include "metaink/io.h"
#include "platform/export.h"

namespace metaink {

void* zalloc(std::uint32_t size) {
  if (size == 0) return nullptr;
  void* block = platform::heap_alloc(size);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

void free_local_ptr(void** pointer) {
  if (pointer == nullptr || *pointer == nullptr) return;
  const platform::MemHandle block = platform::global_handle_of(*pointer);
  if (block == 0) return;
  if (!platform::global_unlock(block)) {
    platform::global_free(block);
    *pointer = nullptr;
  }
}

bool make_temp_name(char* name) {
  name[0] = '\0';
  const std::string path = platform::temp_file_create("TMP");
  if (path.empty()) return false;
  if (path.size() >= kTempNameSize) {
    platform::file_delete(platform::utf8_to_utf16(path));
    return false;
  }
  std::memcpy(name, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace metaink

// `limit` does not count the terminator, so `destination` needs limit + 1 bytes: with limit 3,
// "abcd" becomes "abc" with its zero at index 3, and the result is 3. A limit of 0 still writes
// the terminator.
METAINK_EXPORT uint32_t stccpy(char* destination, const char* source, uint32_t limit) {
  uint32_t copied = 0;
  while (copied < limit) {
    destination[copied] = source[copied];
    if (source[copied] == '\0') return copied;
    ++copied;
  }
  destination[copied] = '\0';
  return copied;
}
