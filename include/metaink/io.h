/* Metaink's portable file library.
 *
 * One kind of open file, `VlsFile`, stands for a named disk file (read and written through a
 * 12288-byte buffer), a wrapped system handle, a growable memory block, or a caller's I/O
 * procedure. Typed values and records (by format strings) are read and written in either byte
 * order; text lines in any of three line ends; DOS-style path names are built and taken apart.
 *
 * Names are zero-terminated UTF-8. Counts are element counts unless said otherwise. A file is
 * used by one thread at a time; different files may be used from different threads.
 */
#ifndef METAINK_IO_H
#define METAINK_IO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Buffered files --------------------------------------------------------------------- */

/* An open file; valid from a successful open until vlsClose or vlsCloseandDelete. */
typedef struct VlsFile VlsFile;

/* A caller's I/O procedure: procedure(handle, operation, buffer, count).
 *   1 open:       handle = the open context's block address, buffer = UTF-16 name,
 *                 count = open mode; returns the procedure handle, 0 refuses.
 *   2 read:       buffer = destination, count = bytes wanted; returns bytes read.
 *   3 write:      buffer = source, count = bytes; returns bytes written.
 *   4 seek:       buffer = address of an int32_t offset, count = origin 0, 1 or 2;
 *                 returns the new position or -1.
 *   5 close:      count = 0 (close) or 0x200 (close and delete); result ignored.
 *   6 attributes: handle = 0, buffer = UTF-16 name; returns the attributes, -1 when missing.
 *   7 delete:     handle = 0, buffer = UTF-16 name; returns non-zero on success. */
typedef int64_t (*VlsIOProc)(uint64_t handle, uint32_t operation, void* buffer, uint32_t count);

enum {
  VLS_IO_OPEN = 1,
  VLS_IO_READ = 2,
  VLS_IO_WRITE = 3,
  VLS_IO_SEEK = 4,
  VLS_IO_CLOSE = 5,
  VLS_IO_ATTRIBUTES = 6,
  VLS_IO_DELETE = 7
};

/* Open modes. The low byte 0 reads only; bit 0 or bit 1 reads and writes. */
#define VLS_MODE_READ 0x0000u
#define VLS_MODE_READ_WRITE 0x0002u
#define VLS_MODE_CREATE 0x1000u   /* create or truncate; a memory file starts empty */
#define VLS_MODE_DELETE 0x0200u   /* delete the named file; nothing is opened */
#define VLS_MODE_TEST 0x4000u     /* return the named file's attributes; nothing is opened */
#define VLS_MODE_WRAP 0xFFFFFFFFu /* wrap the context's native handle or procedure */

/* File attributes given by VLS_MODE_TEST. */
#define VLS_ATTRIBUTE_MISSING (-1)
#define VLS_ATTRIBUTE_READ_ONLY 0x01
#define VLS_ATTRIBUTE_DIRECTORY 0x10
#define VLS_ATTRIBUTE_NORMAL 0x80

/* The optional second argument of vlsOpen. */
typedef struct VlsOpenContext {
  /* Address of the caller's pointer to its memory block (a locked global-memory block, see
   * host.h), which the library updates whenever the block grows. For a procedure: the value
   * passed to its open operation. */
  void** block_address;
  /* Bytes in the block. Opening without VLS_MODE_CREATE rewrites it to the data length found
   * (trailing zeros and the end marker dropped). */
  uint32_t block_size;
  uint32_t growth_step;      /* bytes added each time a memory file grows; 0 means 4096 */
  uint64_t native_handle;    /* handle to wrap with VLS_MODE_WRAP */
  VlsIOProc procedure;       /* optional */
  uint64_t procedure_handle; /* handle to use with VLS_MODE_WRAP and a procedure */
} VlsOpenContext;

/* Opens a file: a named file, a memory file (empty or null name; context required), a caller's
 * procedure, or, with VLS_MODE_WRAP, the context's native handle or procedure. Returns the file,
 * or null. With VLS_MODE_TEST or VLS_MODE_DELETE nothing is opened and the result, cast to a
 * pointer-sized integer, is the attributes (-1 missing) or the delete result. The name is only
 * read. */
VlsFile* vlsOpen(const char* name, VlsOpenContext* context, uint32_t mode);

/* A memory file on a new, empty block owned by the library (growth step 4096), or null. */
VlsFile* vlsOpenMemFile(uint32_t mode);

/* Wraps a system handle, or a procedure with `handle` as its procedure handle; the handle stays
 * the caller's. Returns the file, or null. */
VlsFile* OpenVlsBuffer(uint64_t handle, VlsIOProc procedure);

/* Bytes read, 0 at end of file or for a null file, -1 on error. */
int32_t vlsRead(VlsFile* file, void* destination, int32_t count);

/* Bytes written, 0 for a null file (or after an earlier error), -1 on error. */
int32_t vlsWrite(VlsFile* file, const void* source, int32_t count);

/* Origin 0 from the start, 1 from the current position, 2 from the end. The new position in
 * bytes, or -1. */
int32_t vlsSeek(VlsFile* file, int32_t offset, uint32_t origin);

/* Writes buffered bytes (a memory file grows instead). 0 nothing to write, the bytes written,
 * 1 for a grown memory file, or -1. The position does not change. */
int32_t FlushVlsIO(VlsFile* file);

/* Flushes and closes. 0, or -1 when a buffered write, the close or (for a written memory file)
 * the end marker failed, or for a null file. */
int32_t vlsClose(VlsFile* file);

/* Closes and deletes: the named file, or a memory file's block. 0, or -1 for a null file. */
int32_t vlsCloseandDelete(VlsFile* file, const char* name);

/* The last error (0 or -1), which is then reset to 0. */
int32_t vlsError(VlsFile* file);

/* The procedure handle of a procedure file, else the system handle (0 for a memory file). */
uint64_t GetNativeFileHandle(VlsFile* file);

/* ---- Strings ---------------------------------------------------------------------------- */

/* Copies `source` into `destination` up to and including its terminating zero, but at most
 * `limit` bytes. When `limit` bytes were copied without meeting the terminator (or `limit` is 0)
 * a zero byte is stored after them, so `destination` must hold `limit` + 1 bytes. Returns the
 * number of non-zero bytes copied. */
uint32_t stccpy(char* destination, const char* source, uint32_t limit);

#ifdef __cplusplus
}
#endif

#endif /* METAINK_IO_H */
