// The global-memory calls that hosts reach through the public header.
#include "metaink/host.h"

#include <limits>

#include "platform/export.h"
#include "platform/platform.h"

namespace p = metaink::platform;

namespace {
// Where size_t is narrower than 64 bits, an oversized request is refused here; the casts below
// would otherwise cut it to a smaller size.
bool fits(uint64_t bytes) { return bytes <= std::numeric_limits<std::size_t>::max(); }
}  // namespace

METAINK_EXPORT uint64_t mi_global_alloc(uint64_t bytes) {
  return fits(bytes) ? p::global_alloc(static_cast<std::size_t>(bytes)) : 0;
}

// Success returns the same handle, so it stays valid across a resize. The size test runs first, so
// global_resize never sees a truncated size.
METAINK_EXPORT uint64_t mi_global_realloc(uint64_t block, uint64_t bytes) {
  return fits(bytes) && p::global_resize(block, static_cast<std::size_t>(bytes)) ? block : 0;
}

METAINK_EXPORT void* mi_global_lock(uint64_t block) { return p::global_lock(block); }

METAINK_EXPORT int32_t mi_global_unlock(uint64_t block) { return p::global_unlock(block) ? 1 : 0; }

METAINK_EXPORT uint64_t mi_global_size(uint64_t block) { return p::global_size(block); }

// Here 0 means success, and a failed free hands the block back.
METAINK_EXPORT uint64_t mi_global_free(uint64_t block) { return p::global_free(block) ? 0 : block; }

METAINK_EXPORT int32_t mi_global_is_live(uint64_t block) {
  return p::global_is_live(block) ? 1 : 0;
}

METAINK_EXPORT uint64_t mi_global_handle(const void* address) {
  return p::global_handle_of(address);
}
