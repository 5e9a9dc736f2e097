/* What a host application uses of Metaink beyond the element calls.
 *
 * Memory blocks that cross the library's interface (setup records, handed-back metafiles, a
 * memory file's block) are movable, zero-initialised global memory named by 64-bit handles.
 * The host allocates, reads and frees them through these calls.
 */
#ifndef METAINK_HOST_H
#define METAINK_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A new zeroed block of `bytes`; 0 when memory is exhausted. */
uint64_t mi_global_alloc(uint64_t bytes);

/* Resizes a block, keeping its contents and zero-filling added bytes; the block may move, so
 * lock it again afterwards. Returns the handle, or 0 (block unchanged) on failure. */
uint64_t mi_global_realloc(uint64_t block, uint64_t bytes);

/* The block's address, counting one more lock; null for a dead handle. */
void* mi_global_lock(uint64_t block);

/* One lock fewer. Non-zero while locks remain, 0 otherwise. */
int32_t mi_global_unlock(uint64_t block);

/* Size in bytes; 0 for a dead handle. */
uint64_t mi_global_size(uint64_t block);

/* Frees the block. 0 on success, else the handle. */
uint64_t mi_global_free(uint64_t block);

/* Non-zero when the handle names a live block. */
int32_t mi_global_is_live(uint64_t block);

/* The handle of the live block that starts at `address`, or 0. */
uint64_t mi_global_handle(const void* address);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_HOST_H */
