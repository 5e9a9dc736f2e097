// The one layer between Metaink and the system it runs on.
//
// Everything the library asks of the operating system or the host (memory whose handle crosses
// an interface, files, names, the working directory) is declared here and nowhere else, so that
// a port implements this header once (posix/ now, windows/ beside it) and a fault-injection test
// reaches every path through the same calls. No other folder includes a system header.
//
// Conventions: names are UTF-16 where the system wants them (the I/O library converts from the
// UTF-8 of its interface); sizes are bytes; a failed call never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace metaink::platform {

// ---------------------------------------------------------------------------------------------
// Movable, zero-initialised global memory.
//
// A block is named by a 64-bit handle, 0 meaning none. Locking gives its address and counts;
// unlocking counts down. Resizing keeps the handle and the contents, zero-fills added bytes and
// may move the block even while it is locked, so a holder of the address looks it up again
// (`global_lock`) after a resize. Handles of freed blocks are never reused within a process run,
// so a stale handle is reliably reported dead.

using MemHandle = std::uint64_t;

// A new zeroed block of `bytes` (0 gives a live block of size 0); 0 when memory is exhausted.
MemHandle global_alloc(std::size_t bytes);
// Changes the size to `bytes`; false (block unchanged) when memory is exhausted or the handle
// is dead.
bool global_resize(MemHandle block, std::size_t bytes);
// The block's address with one more lock; null for a dead handle.
void* global_lock(MemHandle block);
// One lock fewer; true while locks remain (false also for a dead or unlocked handle).
bool global_unlock(MemHandle block);
// Locks currently held; 0 for a dead handle.
std::uint32_t global_lock_count(MemHandle block);
// Size in bytes; 0 for a dead handle.
std::size_t global_size(MemHandle block);
// Releases the block, locked or not; false for a dead handle.
bool global_free(MemHandle block);
// Whether the handle names a block that has not been freed.
bool global_is_live(MemHandle block);
// The handle of the live block that starts at `address`, or 0.
MemHandle global_handle_of(const void* address);
// Blocks allocated and not yet freed, for tests that look for leaked handles.
std::size_t global_blocks_live();

// Runtime heap for short-lived buffers, counted for fault injection like the global blocks.
void* heap_alloc(std::size_t bytes);  // uninitialised; null on exhaustion (and for 0 bytes)
void* heap_realloc(void* block, std::size_t bytes);  // null on exhaustion, the old block kept
void heap_free(void* block);

// ---------------------------------------------------------------------------------------------
// Files.
//
// A file handle is the system's own value widened to 64 bits. Descriptor 0 is a valid handle:
// `kNoFile` (all ones) is the only invalid one. Transfers retry interrupted and partial system
// calls, so a short count means end of file (reads) or an error such as a full disk (writes).

using FileHandle = std::uint64_t;
inline constexpr FileHandle kNoFile = ~FileHandle{0};

enum class FileAccess : std::uint8_t { kNone, kRead, kReadWrite };

// Opens `name` with read and write sharing. `create` creates the file or truncates it; without
// it the file must exist. kNoFile on failure.
FileHandle file_open(std::u16string_view name, FileAccess access, bool create);
// Bytes read (0 at end of file), or -1.
std::int64_t file_read(FileHandle file, void* destination, std::size_t bytes);
// Bytes written, or -1. Fewer than asked means the rest could not be written.
std::int64_t file_write(FileHandle file, const void* source, std::size_t bytes);
// Origin 0 start, 1 current, 2 end. The new position, or -1 (bad origin, negative result).
std::int64_t file_seek(FileHandle file, std::int64_t offset, int origin);
// Asks the system to put the file's data on its medium. A file that cannot be synchronised
// (a pipe, a terminal) is no failure.
bool file_sync(FileHandle file);
bool file_close(FileHandle file);
bool file_delete(std::u16string_view name);
// Gives file `from` the name `to` in one step, replacing a file of that name: a reader sees the
// old file or the new one, never a part. Both names must lie on one volume. On POSIX a symbolic
// link `to` stays: the file it names is the one replaced.
bool file_replace(std::u16string_view from, std::u16string_view to);
// Creates a new, empty file beside `path` (in its folder, under a name no other file has),
// exclusively, and opens it for reading and writing; its permissions (and, where the process
// may give files away, its owner) are those of `path` when that exists. On POSIX a symbolic
// link `path` is followed: the new file lies beside the file it names. Sets `name` to the new
// file's name and returns its handle; kNoFile on failure.
// Written whole and then moved over `path` with `file_replace`, it rewrites a file in one step.
FileHandle file_create_beside(std::u16string_view path, std::u16string& name);
// Puts `bytes` in the place of the file `path` (UTF-8) that way: the old file stays as it was
// when any step fails, and nothing is left beside it. False on failure.
bool file_rewrite(std::string_view path, std::string_view bytes);

inline constexpr std::int32_t kAttributeMissing = -1;
inline constexpr std::int32_t kAttributeReadOnly = 0x01;
inline constexpr std::int32_t kAttributeDirectory = 0x10;
inline constexpr std::int32_t kAttributeNormal = 0x80;
// kAttributeMissing, kAttributeDirectory, kAttributeReadOnly or kAttributeNormal.
std::int32_t file_attributes(std::u16string_view name);

// Creates a new, empty file with a unique name beginning with `prefix` in the temporary
// directory (TMPDIR, else the system's), exclusively and readable by its owner only, and
// returns its UTF-8 path; empty on failure.
std::string temp_file_create(std::string_view prefix);
// Makes `directory` (UTF-8) the temporary directory of this process in place of the system's;
// null or empty gives the system's back. For hosts and tests that keep their files together.
void set_temp_directory(const char* directory);

// ---------------------------------------------------------------------------------------------
// Text and names.

// Invalid input becomes U+FFFD; valid UTF-8 survives a round trip unchanged.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Case folding of the ASCII letters alone, the same under every locale that a host may set:
// keys, sections, resource and template names, character-set and face names compare this way.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool ascii_letter(char c) { return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'; }

// The UTF-16 units that the UTF-8 `text` becomes: the length by which the system measures a
// name against its limits.
std::size_t utf16_length(std::string_view text);

// The longest name, in UTF-16 units without its zero, that the system opens and that the
// library's path fields hold.
inline constexpr std::size_t kMaxPathUnits = 259;

// The working directory in the system's own form (UTF-8), or empty when it cannot be read.
std::string working_directory();

// ---------------------------------------------------------------------------------------------
// Drives, as DOS-style names see them.
//
// On Windows they are the system's drive letters, each with its own current directory. On POSIX
// there is one drive, C, whose root is the file system's root and whose current directory is the
// working directory; a file name that begins with "C:" (either case) or holds "\" reaches the
// system as the path it stands for, so that every name the path helpers build opens.

// The current drive as an upper-case letter, or 0 when the working directory lies on none (a
// network share).
char current_drive();
// The current directory of drive `letter` (either case), without the letter and colon: "\work"
// on Windows, "/work" on POSIX. Nothing when there is no such drive or it cannot be read.
std::optional<std::string> drive_directory(char letter);
// Makes drive `letter` (either case) current, in its current directory; false when there is no
// such drive.
bool set_current_drive(char letter);

// ---------------------------------------------------------------------------------------------
// Fault injection, for tests: make the Nth allocation (global or heap) or the Nth file operation
// (open, read, write, seek, sync, close, delete, temporary file) from now fail, as the system
// would. 0 disarms. Counters are process-wide; tests run them on one thread.

void fail_allocation_at(std::uint64_t nth);
void fail_file_operation_at(std::uint64_t nth);
std::uint64_t allocations_counted();      // since the last arming
std::uint64_t file_operations_counted();  // since the last arming

}  // namespace metaink::platform
