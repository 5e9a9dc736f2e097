/* What a host application uses of Metaink beyond the element calls.
 *
 * Memory blocks that cross the library's interface (setup records, a placeable WMF handed back
 * from memory, a memory file's block) are movable, zero-initialised global memory named by
 * 64-bit handles. The host allocates, reads and frees them through these calls.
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

/* ---- Settings and hooks of the host ---- */

/* Sets the host's filter-data directory (UTF-8), where each filter's INI profile is looked for;
 * a profile whose whole path exceeds 259 UTF-16 units (as the system counts them) is not
 * found. Null or empty restores the default: the environment variable METAINK_FILTER_DATA,
 * else on POSIX $XDG_CONFIG_HOME/metaink or $HOME/.config/metaink, on Windows
 * %APPDATA%\Metaink. */
void mi_set_filter_data_directory(const char* directory);

/* A message box: (text, caption, style bits) -> the id of the button chosen (1 OK, 2 Cancel,
 * 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Texts are zero-terminated UTF-8. */
typedef int32_t (*MiMessageBox)(const char* text, const char* caption, uint32_t style);

/* Replaces the message box of this system; null restores it. Where the system has no message
 * boxes (POSIX) the default writes "caption: text" to standard error and answers with the box's
 * default button. */
void mi_set_message_box(MiMessageBox box);

/* ---- Finished metafiles ----------------------------------------------------------------
 *
 * What HostRecord.result_handle (driver.h) holds after END METAFILE (C_CloseDevice):
 *
 *   output to memory (an empty output name), EMF or standard WMF: a metafile handle. Read it
 *     with mi_metafile_kind and mi_metafile_bytes, let it go with mi_metafile_delete.
 *   output to memory, placeable WMF (SETUP_OUTPUT_PLACEABLE_WMF): a global block (above) that
 *     holds the whole file, placeable header first; mi_metafile_kind answers MI_METAFILE_NONE
 *     for it. Read it with mi_global_size and mi_global_lock, let it go with mi_global_free.
 *   output to a named file: 0, the file is the result; a name ending in ".TMP" (in any case)
 *     also gives a metafile handle of the file, as above (placeable WMF: 0).
 *   a device context in the record (device_context), "Send Metafiles" (each picture goes to
 *     the host's callback instead), a cancel, or a failure: 0.
 *
 * While a metafile is written to memory, from BEGIN METAFILE on, result_handle holds the block
 * that the output grows in. It belongs to the library until END METAFILE replaces it: the host
 * neither reads nor frees it. */

/* The kinds of a metafile handle. */
enum { MI_METAFILE_NONE = 0, MI_METAFILE_WMF = 1, MI_METAFILE_EMF = 2 };

/* MI_METAFILE_WMF or MI_METAFILE_EMF; MI_METAFILE_NONE for a dead handle. */
uint32_t mi_metafile_kind(uint64_t metafile);

/* Copies up to `size` bytes of the metafile into `buffer` (may be null when `size` is 0) and
 * returns the metafile's whole size in bytes; 0 for a dead handle. */
uint64_t mi_metafile_bytes(uint64_t metafile, void* buffer, uint64_t size);

/* Releases the handle. 1 on success, 0 for a dead handle. */
int32_t mi_metafile_delete(uint64_t metafile);

/* A device context for HostRecord.device_context: every WMF that the driver plays into it is
 * kept there, replacing the one before. Returns its handle (never 0). */
uint64_t mi_device_context_create(void);

/* Copies up to `size` bytes of the last metafile played into the device context into `buffer`
 * and returns that metafile's size in bytes; 0 when none was played or the handle is dead. */
uint64_t mi_device_context_bytes(uint64_t device_context, void* buffer, uint64_t size);

/* Releases the device context. 1 on success, 0 for a dead handle. */
int32_t mi_device_context_delete(uint64_t device_context);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_HOST_H */
