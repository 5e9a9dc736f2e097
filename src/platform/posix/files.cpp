// Files on POSIX: descriptors widened to 64 bits, with interrupted and partial transfers retried.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "platform/fault.h"
#include "platform/platform.h"
#include "platform/posix/names.h"

namespace metaink::platform {
namespace {

bool is_descriptor(FileHandle file) {
  return file <= static_cast<FileHandle>(std::numeric_limits<int>::max());
}

int descriptor(FileHandle file) { return static_cast<int>(file); }

// The one drive of DOS-style names.
constexpr char kDrive = 'C';

bool is_drive(char letter) { return letter == kDrive || letter == kDrive - 'A' + 'a'; }

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool same_but_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The entry of `directory` that is `component` but for the case of its ASCII letters, or
// `component` itself when there is none.
std::string spelled_as_stored(const std::string& directory, std::string_view component) {
  DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
  std::string found(component);
  if (folder == nullptr) return found;
  while (const dirent* entry = ::readdir(folder)) {
    if (same_but_case(entry->d_name, component)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(folder);
  return found;
}

}  // namespace

std::string dos_to_system(std::string_view name) {
  std::string path(name);
  const bool dos = path.size() >= 2 && is_drive(path[0]) && path[1] == ':';
  if (dos) path.erase(0, 2);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!dos || path.empty() || exists(path)) return path;
  std::string resolved;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view component = std::string_view(path).substr(at, end - at);
    if (component.empty() || component == "." || component == "..") {
      resolved += component;
    } else {
      const std::string as_given = resolved + std::string(component);
      if (exists(as_given)) {
        resolved = as_given;
      } else {
        resolved += spelled_as_stored(resolved, component);
      }
    }
    if (end < path.size()) resolved += '/';
    at = end + 1;
  }
  return resolved;
}

namespace {

// Every name that reaches the file system passes here.
std::string system_name(std::u16string_view name) { return dos_to_system(utf16_to_utf8(name)); }

// The file that `path` names once its symbolic links are followed: the one that a rewrite
// replaces, so that a link goes on naming it. No link, or a link to nothing, gives `path`.
std::string followed(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string file(real);
  std::free(real);
  return file;
}

}  // namespace

FileHandle file_open(std::u16string_view name, FileAccess access, bool create) {
  if (detail::file_operation_fails()) return kNoFile;
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead:
      flags |= O_RDONLY;
      break;
    case FileAccess::kReadWrite:
      flags |= O_RDWR;
      break;
    case FileAccess::kNone:
#ifdef O_PATH
      flags |= O_PATH;
#else
      flags |= O_RDONLY;
#endif
      break;
  }
  if (create) flags |= O_CREAT | O_TRUNC;
  const std::string path = system_name(name);
  if (path.empty()) return kNoFile;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return kNoFile;
  }
  return static_cast<FileHandle>(fd);
}

std::int64_t file_read(FileHandle file, void* destination, std::size_t bytes) {
  if (detail::file_operation_fails() || !is_descriptor(file)) return -1;
  auto* at = static_cast<char*>(destination);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(descriptor(file), at + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t file_write(FileHandle file, const void* source, std::size_t bytes) {
  if (detail::file_operation_fails() || !is_descriptor(file)) return -1;
  const auto* at = static_cast<const char*>(source);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(descriptor(file), at + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t file_seek(FileHandle file, std::int64_t offset, int origin) {
  if (detail::file_operation_fails() || !is_descriptor(file)) return -1;
  int whence;
  switch (origin) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  const off_t at = ::lseek(descriptor(file), static_cast<off_t>(offset), whence);
  return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

bool file_sync(FileHandle file) {
  if (detail::file_operation_fails() || !is_descriptor(file)) return false;
  int result;
  do {
    result = ::fsync(descriptor(file));
  } while (result != 0 && errno == EINTR);
  // Pipes, terminals and some special files cannot be synchronised; that loses nothing.
  return result == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == EBADF;
}

bool file_close(FileHandle file) {
  // A failing close releases the descriptor all the same, as the system's does.
  const bool fails = detail::file_operation_fails();
  if (!is_descriptor(file)) return false;
  // A close interrupted by a signal has released the descriptor already; it is not retried.
  const bool closed = ::close(descriptor(file)) == 0 || errno == EINTR;
  return closed && !fails;
}

bool file_delete(std::u16string_view name) {
  if (detail::file_operation_fails()) return false;
  const std::string path = system_name(name);
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool file_replace(std::u16string_view from, std::u16string_view to) {
  if (detail::file_operation_fails()) return false;
  const std::string source = system_name(from);
  const std::string target = followed(system_name(to));
  return !source.empty() && !target.empty() && ::rename(source.c_str(), target.c_str()) == 0;
}

FileHandle file_create_beside(std::u16string_view path, std::u16string& name) {
  name.clear();
  if (detail::file_operation_fails()) return kNoFile;
  const std::string target = followed(system_name(path));
  if (target.empty()) return kNoFile;
  struct stat original {};
  const bool has_original = ::stat(target.c_str(), &original) == 0;
  static std::atomic<std::uint32_t> counter{0};
  // A name another file has (a leftover of a process that died) is skipped.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        target + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".new";
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return kNoFile;
    if (has_original) {
      // The owner first, which may clear set-id bits that the permissions then restore. Only a
      // process with the rights to give a file away can keep another user's owner.
      (void)::fchown(fd, original.st_uid, original.st_gid);
      ::fchmod(fd, original.st_mode & 07777);
    }
    name = utf8_to_utf16(candidate);
    return static_cast<FileHandle>(fd);
  }
  return kNoFile;
}

std::int32_t file_attributes(std::u16string_view name) {
  const std::string path = system_name(name);
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return kAttributeMissing;
  if (S_ISDIR(info.st_mode)) return kAttributeDirectory;
  // The owner's write permission stands for the file's read-only flag.
  if ((info.st_mode & S_IWUSR) == 0) return kAttributeReadOnly;
  return kAttributeNormal;
}

std::string& chosen_temp_directory() {
  static std::string directory;
  return directory;
}

void set_temp_directory(const char* directory) {
  chosen_temp_directory() = directory != nullptr ? directory : "";
}

std::string temp_file_create(std::string_view prefix) {
  if (detail::file_operation_fails()) return {};
  const char* directory = std::getenv("TMPDIR");
  std::string path = !chosen_temp_directory().empty()             ? chosen_temp_directory()
                     : directory != nullptr && *directory != '\0' ? directory
                                                                  : "/tmp";
  if (path.back() != '/') path += '/';
  path += prefix;
  path += "XXXXXX";
  // mkstemp creates the file exclusively with mode 0600.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

std::string working_directory() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() > 65536) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

char current_drive() { return kDrive; }

std::optional<std::string> drive_directory(char letter) {
  if (!is_drive(letter)) return std::nullopt;
  std::string directory = working_directory();
  if (directory.empty()) return std::nullopt;
  return directory;
}

bool set_current_drive(char letter) { return is_drive(letter); }

}  // namespace metaink::platform
