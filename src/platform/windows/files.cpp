// Files on Windows: the system's file handles widened to 64 bits, names in UTF-16.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/fault.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

// FileHandle goes through uintptr_t in both directions: file_open widens the pointer without
// extending its sign, and this narrows it back, so a handle survives the round trip on 32-bit and
// 64-bit builds alike.
HANDLE system_handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(file));
}

// wchar_t is 16 bits here, so units are copied one for one and surrogate pairs stay intact. The
// copy also supplies the terminating zero that a view lacks. Used as a temporary, its c_str()
// lives until the system call returns.
std::wstring system_name(std::u16string_view name) {
  return std::wstring(name.begin(), name.end());
}

// The largest transfer one system call takes.
constexpr std::size_t kLargestTransfer = 1u << 30;
// Others may read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// With create set, CREATE_ALWAYS empties a file that already exists; without it, a missing file is
// a failure. Each failure comes back as kNoFile.
FileHandle file_open(std::u16string_view name, FileAccess access, bool create) {
  if (detail::file_operation_fails() || name.empty()) return kNoFile;
  DWORD wanted = 0;
  if (access == FileAccess::kRead) wanted = GENERIC_READ;
  if (access == FileAccess::kReadWrite) wanted = GENERIC_READ | GENERIC_WRITE;
  const HANDLE h =
      ::CreateFileW(system_name(name).c_str(), wanted, kShareAll, nullptr,
                    create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so a null test would miss it.
  if (h == INVALID_HANDLE_VALUE) return kNoFile;
  return static_cast<FileHandle>(reinterpret_cast<std::uintptr_t>(h));
}

// Returns the bytes read, which may be fewer than asked: 0 means the end of the file or a request
// for 0 bytes, and -1 an error before the first byte arrived.
std::int64_t file_read(FileHandle file, void* destination, std::size_t bytes) {
  if (detail::file_operation_fails() || file == kNoFile) return -1;
  auto* at = static_cast<char*>(destination);
  std::size_t done = 0;
  while (done < bytes) {
    DWORD n = 0;
    // A DWORD holds 32 bits, so a larger request is split: 2.5 GiB is read as 1 GiB, 1 GiB and 0.5
    // GiB.
    const DWORD ask = static_cast<DWORD>(std::min(bytes - done, kLargestTransfer));
    if (!::ReadFile(system_handle(file), at + done, ask, &n, nullptr)) {
      // Bytes already delivered outrank the error, so the caller gets a short count instead of
      // losing them.
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<std::int64_t>(done);
}

// Mirrors file_read, so success means a result equal to `bytes`; a smaller count is a partial
// write that the caller has to notice.
std::int64_t file_write(FileHandle file, const void* source, std::size_t bytes) {
  if (detail::file_operation_fails() || file == kNoFile) return -1;
  const auto* at = static_cast<const char*>(source);
  std::size_t done = 0;
  while (done < bytes) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min(bytes - done, kLargestTransfer));
    if (!::WriteFile(system_handle(file), at + done, ask, &n, nullptr)) {
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    // Without this stop, a call that succeeds but takes no bytes would repeat forever.
    if (n == 0) break;
    done += n;
  }
  return static_cast<std::int64_t>(done);
}

// Returns the new position from the start of the file. Offset 0 with origin 2 therefore yields the
// file's size, which metafile_from_file relies on, and leaves the position at the end.
std::int64_t file_seek(FileHandle file, std::int64_t offset, int origin) {
  if (detail::file_operation_fails() || file == kNoFile) return -1;
  DWORD method = FILE_BEGIN;
  switch (origin) {
    case 0:
      break;
    case 1:
      method = FILE_CURRENT;
      break;
    case 2:
      method = FILE_END;
      break;
    default:
      return -1;
  }
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER at;
  if (!::SetFilePointerEx(system_handle(file), distance, &at, method)) return -1;
  return at.QuadPart;
}

bool file_sync(FileHandle file) {
  if (detail::file_operation_fails() || file == kNoFile) return false;
  // Consoles and pipes cannot be flushed to a medium, and a handle opened for reading has
  // nothing to flush; that loses nothing.
  return ::FlushFileBuffers(system_handle(file)) != 0 || ::GetLastError() == ERROR_ACCESS_DENIED ||
         ::GetFileType(system_handle(file)) != FILE_TYPE_DISK;
}

bool file_close(FileHandle file) {
  // A failing close releases the handle all the same, as the system's does.
  const bool fails = detail::file_operation_fails();
  if (file == kNoFile) return false;
  // CloseHandle stands left of the && because the other order would skip it when `fails` is set
  // and leak the handle.
  return ::CloseHandle(system_handle(file)) != 0 && !fails;
}

bool file_delete(std::u16string_view name) {
  if (detail::file_operation_fails() || name.empty()) return false;
  return ::DeleteFileW(system_name(name).c_str()) != 0;
}

// Replaces an existing `to`, and write-through makes the call wait until the move is on disk.
// Copying is not allowed for, so a move to another volume fails.
bool file_replace(std::u16string_view from, std::u16string_view to) {
  if (detail::file_operation_fails() || from.empty() || to.empty()) return false;
  return ::MoveFileExW(system_name(from).c_str(), system_name(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Creates a new file in the same folder as `path`, hence on the same volume, where file_replace
// can later move it over the target. On failure `name` is left empty. It is cleared before `path`
// is read, so `path` must not view the text of `name`.
FileHandle file_create_beside(std::u16string_view path, std::u16string& name) {
  name.clear();
  if (detail::file_operation_fails() || path.empty()) return kNoFile;
  const std::wstring target = system_name(path);
  static std::atomic<std::uint32_t> counter{::GetTickCount()};
  // A name another file has (a leftover of a process that died) is skipped.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For target C:\a\x.wmf, process 1234 and counter 56 this gives C:\a\x.wmf.1234-56.new. The
    // process number separates processes, the atomic counter separates threads.
    const std::wstring candidate = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++counter) + L".new";
    const HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      name.assign(candidate.begin(), candidate.end());
      return static_cast<FileHandle>(reinterpret_cast<std::uintptr_t>(h));
    }
    // Only a taken name is worth another try; a missing folder or a denied access would fail the
    // same way each time.
    if (::GetLastError() != ERROR_FILE_EXISTS) return kNoFile;
  }
  return kNoFile;
}

// The directory test comes first, so a read-only directory is reported as a directory. Any failure
// to query counts as missing.
std::int32_t file_attributes(std::u16string_view name) {
  if (name.empty()) return kAttributeMissing;
  const DWORD a = ::GetFileAttributesW(system_name(name).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return kAttributeMissing;
  if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) return kAttributeDirectory;
  if ((a & FILE_ATTRIBUTE_READONLY) != 0) return kAttributeReadOnly;
  return kAttributeNormal;
}

std::string& chosen_temp_directory() {
  static std::string directory;
  return directory;
}

// Null and the empty string both return temp_file_create to the system's temporary folder.
void set_temp_directory(const char* directory) {
  chosen_temp_directory() = directory != nullptr ? directory : "";
}

// Leaves an empty, closed file behind and returns its name in UTF-8, or an empty string on
// failure. The caller opens it by name and deletes it.
std::string temp_file_create(std::string_view prefix) {
  if (detail::file_operation_fails()) return {};
  std::wstring folder;
  if (!chosen_temp_directory().empty()) {
    folder = system_name(utf8_to_utf16(chosen_temp_directory()));
    // The prefix is appended directly, so D:\spool needs its separator to avoid names such as
    // D:\spoolabc. The system's own temporary path already ends in one.
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  } else {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
    // A result above MAX_PATH is the size that would have been needed, and the buffer then holds
    // no usable path.
    if (length == 0 || length > MAX_PATH) return {};
    folder = directory;
  }
  const std::u16string wide_prefix = utf8_to_utf16(prefix);
  const std::wstring base = folder + std::wstring(wide_prefix.begin(), wide_prefix.end());
  // A name no other file has, taken exclusively: a file that appears in between is skipped.
  static std::atomic<std::uint32_t> counter{::GetTickCount()};  // threads spool side by side
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring name = base + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                              std::to_wstring(++counter) + L".tmp";
    // CREATE_NEW makes the existence check and the creation one step, so two callers cannot both
    // get the same name.
    const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return utf16_to_utf8(std::u16string(name.begin(), name.end()));
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

std::string working_directory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, path.data());
  // The first call counts the terminating zero, the second does not: C:\Work gives 8, then 7. A
  // length that no longer fits means the directory changed between the calls.
  if (length == 0 || length >= needed) return {};
  path.resize(length);
  return utf16_to_utf8(std::u16string(path.begin(), path.end()));
}

namespace {

// The drive's letter in upper case, or 0 for anything but a letter.
wchar_t drive_letter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? static_cast<wchar_t>(letter) : L'\0';
}

// GetDriveTypeW wants the root with its trailing backslash, such as D:\. The zero that
// drive_letter gives for a non-letter is answered false without asking the system.
bool drive_exists(wchar_t letter) {
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  return letter != L'\0' && ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

}  // namespace

char current_drive() {
  const std::string directory = working_directory();
  // A network directory such as \\server\share has no colon in second place and so no drive; the
  // result is then 0.
  if (directory.size() < 2 || directory[1] != ':') return 0;
  return static_cast<char>(drive_letter(directory[0]));
}

std::optional<std::string> drive_directory(char letter) {
  const wchar_t wide = drive_letter(letter);
  if (!drive_exists(wide)) return std::nullopt;
  // The full name of "X:" is the current directory of drive X.
  const wchar_t drive[] = {wide, L':', L'\0'};
  const DWORD needed = ::GetFullPathNameW(drive, 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring path(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(drive, needed, path.data(), nullptr);
  // The test for at least two characters protects the look at path[1] and the step past the drive
  // below.
  if (length == 0 || length >= needed || length < 2 || path[1] != L':') return std::nullopt;
  path.resize(length);
  // The drive itself is left out: D:\data\in comes back as \data\in.
  return utf16_to_utf8(std::u16string(path.begin() + 2, path.end()));
}

// Naming only the drive moves to the directory remembered for it, not to its root. The change
// applies to the whole process.
bool set_current_drive(char letter) {
  const wchar_t wide = drive_letter(letter);
  const wchar_t drive[] = {wide, L':', L'\0'};
  return drive_exists(wide) && ::SetCurrentDirectoryW(drive) != 0;
}

}  // namespace metaink::platform
