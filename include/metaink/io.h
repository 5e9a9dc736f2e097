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
   * host.h), which the library updates whenever the block grows. A block that is not global
   * memory cannot grow: a write or seek past its end fails. For a procedure: the value passed to
   * its open operation; when the procedure refuses, the open goes on as a memory file only if
   * block_size or growth_step is non-zero. */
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

/* A memory file on a new, empty global block owned by the library (growth step 4096), or null.
 * vlsClose leaves the block allocated; vlsCloseandDelete releases it. */
VlsFile* vlsOpenMemFile(uint32_t mode);

/* Wraps a system handle, or a procedure with `handle` as its procedure handle; the handle stays
 * the caller's. Returns the file, or null. */
VlsFile* OpenVlsBuffer(uint64_t handle, VlsIOProc procedure);

/* Bytes read, 0 at end of file or for a null file, -1 on error or for a negative count. */
int32_t vlsRead(VlsFile* file, void* destination, int32_t count);

/* Bytes written (all of `count`), 0 for a null file or when the buffer is full after an earlier
 * error, -1 on error or for a negative count. */
int32_t vlsWrite(VlsFile* file, const void* source, int32_t count);

/* Origin 0 from the start, 1 from the current position, 2 from the end (the offset added to the
 * end, so a positive one lies beyond it). The new position in bytes, or -1 (nothing changed) for
 * another origin, a position before the start or beyond 2^31, or beyond the end of a file opened
 * read-only. A writable memory file sought beyond its block
 * grows to the offset plus its growth step; sought from its end it does not grow, and a later
 * write grows it. */
int32_t vlsSeek(VlsFile* file, int32_t offset, uint32_t origin);

/* Writes buffered bytes to a disk file: 0 when there is nothing to write, the bytes written, or
 * -1 with the bytes kept for a later flush. A memory file instead grows by its growth step: 1, or
 * -1 with the block unchanged. A procedure file: 0. The position never changes. */
int32_t FlushVlsIO(VlsFile* file);

/* Flushes and closes. A memory file opened for writing gets its end marker, one 0xFF byte after
 * the data with zeros behind it to the block's end, so that reopening it without VLS_MODE_CREATE
 * finds exactly the data; the block stays its owner's. 0, or -1 when a buffered write, the close,
 * the end marker, or the close operation of one of the library's own procedures failed, or for a
 * null file. */
int32_t vlsClose(VlsFile* file);

/* Closes and deletes: the named file `name` (UTF-8, only read; may be null), or a memory file's
 * block, whose owner's pointer is then cleared. 0, or -1 for a null file. */
int32_t vlsCloseandDelete(VlsFile* file, const char* name);

/* The last error (0 or -1), which is then reset to 0; 0 for a null file. */
int32_t vlsError(VlsFile* file);

/* The procedure handle of a procedure file, else the system handle (0 for a memory file). */
uint64_t GetNativeFileHandle(VlsFile* file);

/* ---- Typed values, byte order and record formats ---------------------------------------
 *
 * A file has a byte order (1 big-endian, any other value little-endian) and a float format
 * (1: a float is a signed 32-bit 16.16 fixed-point number in the file; any other value: IEEE
 * single). Both are 0 at open. Values in memory are in the machine's order. Doubles are IEEE
 * double in the file. */

#define VLS_LITTLE_ENDIAN 0
#define VLS_BIG_ENDIAN 1
#define VLS_FLOAT_IEEE 0
#define VLS_FLOAT_FIXED_16_16 1

/* Reads `count` bytes; as vlsRead (-1 for a count above 2^31 - 1). */
int32_t vlsReadChar(VlsFile* file, void* destination, uint32_t count);

/* Read `count` 16-bit integers, 32-bit integers, floats or doubles into `destination`,
 * converted to memory form. `count` when all came; 0 when fewer bytes came (those stay in the
 * destination, unconverted) or when the byte count would exceed 2^31 - 1; -1 after a read
 * error. */
int32_t vlsReadShort(VlsFile* file, void* destination, uint32_t count);
int32_t vlsReadLong(VlsFile* file, void* destination, uint32_t count);
int32_t vlsReadFloat(VlsFile* file, void* destination, uint32_t count);
int32_t vlsReadDouble(VlsFile* file, void* destination, uint32_t count);

/* Writes `count` bytes; as vlsWrite (-1 for a count above 2^31 - 1). */
int32_t vlsWriteChar(VlsFile* file, const void* source, uint32_t count);

/* Write `count` values from memory in the file's form, each as one transfer of 2, 4 or 8 bytes.
 * A float written as 16.16 is truncated toward zero, saturated, NaN as 0. `count` when all were
 * written; 0 for a count of 0, a null file, or a value only partly written; -1 on error or for
 * a negative count. Nothing is written after a failed value. */
int32_t vlsWriteShort(VlsFile* file, const void* source, int32_t count);
int32_t vlsWriteLong(VlsFile* file, const void* source, int32_t count);
int32_t vlsWriteFloat(VlsFile* file, const void* source, int32_t count);
int32_t vlsWriteDouble(VlsFile* file, const void* source, int32_t count);

/* Record formats: zero-terminated strings of items, each an optional decimal count (1 without
 * digits) and a code, upper or lower case:
 *   C bytes, S 16-bit integers, L 32-bit integers, F floats, D doubles;
 *   { ... }      a structure group: aligns to its widest member;
 *   ( a | b )    a union group (reading only): aligned, occupies its largest alternative, and is
 *                neither read nor written;
 *   [ ... ]      members that take their place in memory but are not in the file.
 * In memory each member is aligned to its size (groups to their widest member) from the start of
 * the buffer, and each record is padded to the widest member of the whole format; in the file the
 * members follow each other without padding. A 16-bit member's alignment byte is left as it
 * was; other padding is zeroed by the reader and skipped by the writer.
 *
 * Read or write `records` records at `destination` / from `source`. The number of records when
 * all were transferred; 0 for 0 records, a short transfer, an unbalanced format or a count so
 * large that a member exceeds 2^31 bytes; -1 after an I/O error. */
int32_t vlsReadStruct(VlsFile* file, const char* format, void* destination, uint32_t records);
int32_t vlsWriteStruct(VlsFile* file, const char* format, const void* source, uint32_t records);

/* Sets the byte order and float format. 0, or -1 for a null file. */
int32_t vlsSetDataFormat(VlsFile* file, uint16_t byte_order, uint16_t float_format);

/* Stores the byte order and float format where the non-null addresses point. 0, or -1 for a
 * null file. */
int32_t vlsGetDataFormat(VlsFile* file, uint16_t* byte_order, uint16_t* float_format);

/* The alignment, 1, 2, 4 or 8 bytes, of the group that `format` points at ("(" or "{", up to its
 * matching close) or else of the rest of the format: its widest member. */
int32_t GetPadWidth(const char* format);

/* Store the `n` low bytes of `value` at `destination`, least significant first (LE) or most
 * significant first with the value's low byte last (BE); positions beyond the value's four bytes
 * get 0. Return n, or 0 when n < 1. */
int32_t vlsNativeToLE(unsigned char* destination, uint32_t value, int32_t n);
int32_t vlsNativeToBE(unsigned char* destination, uint32_t value, int32_t n);

/* ---- Text lines and strings --------------------------------------------------------------- */

#define VLS_LINE_CRLF 0 /* also any value other than 1 and 2 */
#define VLS_LINE_CR 1
#define VLS_LINE_LF 2

/* Reads one line, ending in CR LF, CR or LF whatever the line format, into `destination` of
 * `size` bytes. Returns the characters stored (zero-terminated, the line end not stored); when
 * `size` characters came before the end, returns `size` with the destination full and not
 * terminated, and the rest of the line stays for the next call. -1 at end of file or on error,
 * with what came stored and terminated. 0 for a size below 1 (nothing is stored). */
int32_t vlsReadLine(VlsFile* file, char* destination, int32_t size);

/* Writes `length` bytes of `text` and the line end of the file's line format. The text write's
 * result, or the status of a line-end byte that was not written. */
int32_t vlsWriteLine(VlsFile* file, const char* text, uint32_t length);

/* Sets the line format (VLS_LINE_*). 0, or -1 for a null file. */
int32_t vlsSetLineFormat(VlsFile* file, uint16_t format);

/* Reads from the current position to the first line end and then seeks to offset 0. The line
 * end found: VLS_LINE_CRLF, VLS_LINE_CR (also CR at the end), VLS_LINE_LF, or -1 when none is
 * found. The file's line format is not changed. */
int32_t vlsGetLineFormat(VlsFile* file);

/* Reads a zero-terminated string into `destination`, which holds `limit` + 1 bytes. The bytes
 * consumed including the zero; -2 when more than `limit` bytes came without one (the destination
 * then holds the first `limit`, terminated); at end of file the bytes read (terminated); -1 after
 * a read error or for a negative limit. */
int32_t vlsReadString(VlsFile* file, char* destination, int16_t limit);

/* ---- DOS path names ----------------------------------------------------------------------
 *
 * Paths are 8-bit strings: an optional drive letter and ":", components separated by "\" or
 * "/". The drives are the system's; on POSIX there is one, C, standing for the file system, whose
 * current directory is the working directory. Every name the helpers build opens with vlsOpen.
 * Each helper returns `destination`, which must hold the result (it may be the path itself). */

/* The path up to and including its last "\" (else its last "/"); empty when it has neither. */
char* s_getpath(char* destination, const char* path);

/* What follows the last "\", else the last "/", else the last ":", else the whole path. */
char* s_getbody(char* destination, const char* path);

/* At most 3 characters after the last "." of the whole path; empty when there is none. */
char* s_getext(char* destination, const char* path);

/* As s_getbody, cut at its last ".". */
char* s_getname(char* destination, const char* path);

/* Builds a full lower-case path from `name` into `destination` (at least 261 bytes), or returns
 * null with the destination empty. Components hold letters, digits, bytes 128 and above and
 * !#$%&'()-@^_`{}~, at most 260 each, with an extension of at most 3; the first other character
 * ends the name. `extension` (may be null): a leading "+" allows * and ? in the file name (not
 * in directories); then, when not empty, it becomes the file's extension if the file has none, or
 * always if it begins with "=". The drive is the name's, else that of `directory` (may be null),
 * else the current one. A name without a directory part is placed in `directory` (its drive
 * prefix dropped), or in the drive's current directory when `directory` is empty or names another
 * drive than the name; a name with one goes under the drive's root. Fails for an empty
 * component, a wildcard in a directory, or a result over 260 characters. */
char* s_putname(const char* name, const char* directory, const char* extension, char* destination);

/* The current directory of drive `drive` (0 the current drive, 1 A, 2 B, ...) without its drive
 * letter and colon, into `destination` of 64 bytes. 0, or -1 with an empty destination when
 * there is no such drive or the directory with its drive prefix does not fit 64 bytes. */
int32_t getcd(int32_t drive, char* destination);

/* The current drive as an upper-case letter ('A' for drive 1). */
int32_t getdefault(void);

/* Makes drive `drive` (1 A, ...) current. 0, or -1 when there is no such drive. */
int32_t setdefault(int32_t drive);

/* ---- Compound files ---------------------------------------------------------------------- */

/* Compound files (structured storage, version 3: 512-byte sectors): storages and streams
 * inside one file. A storage is a `VlsFile` record closed by vlsCloseStorage; a stream is a
 * `VlsFile` read, sought and written by the ordinary operations and closed by vlsCloseStream.
 * Streams are closed before the storage that holds them; the root storage of a created file
 * before its output file. Names are at most 31 characters; only their low bytes are kept, and
 * lookups ignore ASCII case. Damaged files never make a read run outside the file or for ever:
 * a broken chain ends the read with the bytes before the break. */

/* Given a plain file, opens its root storage (whatever `name` says); given a storage record,
 * its child storage `name`. A new storage record, or null (not a compound file, damaged
 * tables, not found, out of memory). The file is only read. */
VlsFile* vlsOpenStorage(VlsFile* file, const char* name);

/* Closes a storage record. The root storage of a created file completes it: directory, tables
 * and header are written to the output file. 0, or -1 when a write of the file failed. */
int32_t vlsCloseStorage(VlsFile* storage);

/* Opens the stream `name` of an opened storage for reading (vlsRead, vlsSeek, typed reads;
 * origin 2 counts back from the end). The stream file, or null. */
VlsFile* vlsOpenStream(VlsFile* storage, const char* name);

/* Closes a stream file: a created stream's last bytes reach the output. 0, or -1 when they
 * could not be written. */
int32_t vlsCloseStream(VlsFile* stream);

/* With no parent, starts a compound file on `output` (open for writing, positioned at 0) and
 * returns its root storage; with a created parent storage, adds the sub-storage `name` to it.
 * Null for a name over 31 characters or equal (ignoring case) to a sibling's, a parent that
 * was opened rather than created, or no memory. */
VlsFile* vlsCreateStorage(VlsFile* output, VlsFile* parent, const char* name);

/* Sets the 16-byte class id of a created storage's directory entry. */
void vlsSetStorageClassID(VlsFile* storage, const uint8_t* class_id);

/* Adds the stream `name` to a created storage and returns a file that writes it (vlsWrite,
 * vlsSeek back to patch). Null as for vlsCreateStorage. */
VlsFile* vlsCreateStream(VlsFile* storage, const char* name);

/* ---- Format layers ---------------------------------------------------------------------- */

/* Coded data inside a file (PackBits rows, Group 3 fax data, the classic ZIP methods) is read
 * or written through the ordinary vlsRead, vlsWrite and vlsSeek once a format library sits on
 * the file and a layer for the coding is pushed on it:
 *
 *   IOFormatRegion region = {0};
 *   region.start = member_offset;              file offset where the coded data begins
 *   region.limit = member_offset + packed;     where it ends (0xFFFFFFFF: the end of the file)
 *   vlsNewIOFormatLib(file, &region);
 *   if (vlsAddIOFormat(file, VLS_FORMAT_DEFLATE) >= 0)
 *     n = vlsRead(file, out, size);            decoded bytes
 *   vlsDelIOFormatLib(file);                   the file as it was
 *
 * ZIP methods: 1 Shrink VLS_FORMAT_SHRINK; 2 to 5 Reduce VLS_FORMAT_REDUCE1 to _REDUCE4;
 * 6 Implode by its general purpose bits 1 (8K dictionary) and 2 (three trees):
 * VLS_FORMAT_IMPLODE_4K_2 (neither), _8K_2, _4K_3, _8K_3 (both); 8 Deflate VLS_FORMAT_DEFLATE.
 * VLS_FORMAT_ZLIB reads deflate data behind a two-byte header found by its first byte 0x78.
 *
 * Offsets of origin 0 count from the coded data's start (the decoded data's start on a coding
 * layer); origin 2 counts back from the end. A seek back restarts a decoder unless the bytes
 * are still held; a seek to 0 always restarts it, also after a failed read. Checksums are not
 * checked: callers know the size they read. A library is removed by vlsDelIOFormatLib or when
 * the file is closed. */

/* Positions of a layer, as 32-bit values; a caller fills only `start` and `limit`. */
typedef struct IOFormatRegion {
  uint32_t start; /* file offset where the coded data begins; 0xFFFFFFFF: where the file is */
  uint32_t limit; /* file offset where it ends; 0xFFFFFFFF: the end of the file */
  uint32_t reserved[2];
  uint32_t file_position;     /* absolute file offset of the next transfer below */
  uint32_t relative_position; /* file_position - start */
  uint32_t logical_position;  /* bytes delivered or accepted by the layer since its start */
  uint32_t logical_size;      /* bytes the layer delivers in all; 0 while unknown */
  uint32_t bit_count;
  uint32_t bit_buffer;
} IOFormatRegion;

/* Format ids. Writes through a decoder and reads through the encoder pass unchanged. */
/* Write: each vlsWrite is one row, packed; the big-endian 16-bit packed sizes are kept at
 * offsets 0, 2, 4, ... of the region, which the caller reserves. */
#define VLS_FORMAT_PACKBITS 0x4001u
/* Read: one-dimensional fax data, bytes least significant bit first, to 1 bit a pixel (white 0,
 * the first pixel in the highest bit), lines unpadded. */
#define VLS_FORMAT_GROUP3 0x2001u
#define VLS_FORMAT_SHRINK 0x2002u
#define VLS_FORMAT_REDUCE1 0x2003u
#define VLS_FORMAT_REDUCE2 0x2004u
#define VLS_FORMAT_REDUCE3 0x2005u
#define VLS_FORMAT_REDUCE4 0x2006u
#define VLS_FORMAT_IMPLODE_4K_2 0x2007u
#define VLS_FORMAT_IMPLODE_8K_2 0x2008u
#define VLS_FORMAT_IMPLODE_4K_3 0x2009u
#define VLS_FORMAT_IMPLODE_8K_3 0x200Au
#define VLS_FORMAT_ZLIB 0x200Bu
#define VLS_FORMAT_DEFLATE 0x200Cu

/* Errors of the format layers. */
#define VLS_FORMAT_NO_LIBRARY (-108) /* null file, no library on it, or out of memory */
#define VLS_FORMAT_ENDED 256         /* vlsAddIOFormat: the coded data ended during its start */
#define VLS_FORMAT_EMPTY 0xFFFE      /* vlsAddIOFormat: not even one Shrink code */

/* Puts a format library on `file`, positioned at `region`'s start (or left where it is), reads
 * stopping at its limit. A file open for writing is extended with zeros up to a limit below 2^31
 * (a memory file's block grows to it; a disk file gets only its last byte written, the system
 * fills the gap). An older library on the file is removed first. 0, or VLS_FORMAT_NO_LIBRARY. */
int32_t vlsNewIOFormatLib(VlsFile* file, const IOFormatRegion* region);

/* Removes every layer and the library; the file has its own procedure back, positioned where
 * the last transfer left it. 0, or VLS_FORMAT_NO_LIBRARY when the file carries none. */
int32_t vlsDelIOFormatLib(VlsFile* file);

/* Pushes the layer `format_id` on top and starts it at the current position of the layer
 * below. The layer stays pushed whatever its start gave: 0; VLS_FORMAT_ENDED when the coded
 * data ended (reads then give 0) or a first deflate block header is damaged (reads then give
 * -1); VLS_FORMAT_EMPTY when there is no Shrink code at all (reads give 0); -1 for damaged data
 * at the start (reads give -1), or for an unknown id, when nothing is pushed;
 * VLS_FORMAT_NO_LIBRARY. */
int32_t vlsAddIOFormat(VlsFile* file, uint32_t format_id);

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
