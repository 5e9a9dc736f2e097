// DOS-style path names: an optional drive letter and colon, components separated by "\" or "/".
//
// The drives and their current directories are the platform's (on POSIX one drive, C, standing
// for the file system). Results are built aside and copied out only once they are known to fit
// their destination.
#include <cctype>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

namespace p = metaink::platform;

constexpr std::size_t kMaxPath = 260;        // characters of a built path, without its zero
constexpr std::size_t kMaxComponent = 260;   // characters kept of one name component
constexpr std::size_t kMaxWorkArea = 262;    // the name's directory part while it is collected
constexpr std::size_t kMaxExtension = 3;     // characters of an extension
constexpr std::size_t kDirectoryBytes = 64;  // getcd's destination, counted with "C:"
constexpr std::size_t kDrivePrefix = 2;      // a letter and ":"
constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
constexpr int kFirstDrive = 1;  // drive number of A
constexpr int kLastDrive = 26;

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_wildcard(char c) { return c == '*' || c == '?'; }

bool is_allowed(char c, bool wildcards) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == 0) return false;
  return std::isalnum(byte) || byte >= 0x80 || kPunctuation.find(c) != std::string_view::npos ||
         (wildcards && is_wildcard(c));
}

bool has_drive(std::string_view path) {
  return path.size() >= kDrivePrefix && platform::ascii_letter(path[0]) && path[1] == ':';
}

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The current directory of the drive with this letter, without its drive prefix, when there is
// such a drive.
std::optional<std::string> current_directory(char letter) {
  std::optional<std::string> directory = p::drive_directory(letter);
  if (directory && directory->empty()) return std::nullopt;
  return directory;
}

// Copies `text` (which may lie inside the destination) into the destination.
char* put(char* destination, std::string_view text) {
  std::memmove(destination, text.data(), text.size());
  destination[text.size()] = '\0';
  return destination;
}

std::string_view view(const char* path) { return path != nullptr ? path : ""; }

std::string_view body_of(std::string_view path) {
  std::size_t at = path.rfind('\\');
  if (at == std::string_view::npos) at = path.rfind('/');
  if (at == std::string_view::npos) at = path.rfind(':');
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The full path that s_putname gives, or nothing when it fails.
std::optional<std::string> full_name(std::string_view name, std::string_view directory,
                                     std::string_view extension) {
  const bool wildcards = !extension.empty() && extension[0] == '+';
  if (wildcards) extension.remove_prefix(1);
  bool wildcard_seen = false;

  char drive = 0;
  if (has_drive(name)) {
    drive = name[0];
    name.remove_prefix(kDrivePrefix);
  }
  std::size_t at = 0;
  const auto next = [&] { return at < name.size() ? name[at] : '\0'; };
  const bool rooted = is_separator(next());
  std::string work;
  if (rooted) work += name[at++];

  bool has_directory = false;
  std::size_t extension_at = std::string::npos;  // of the last component, in `work`
  for (;;) {
    std::size_t length = 0;
    for (; is_allowed(next(), wildcards); ++at, ++length) {
      wildcard_seen = wildcard_seen || is_wildcard(next());
      if (length < kMaxComponent) work += next();
    }
    if (length == 0) return std::nullopt;
    extension_at = std::string::npos;
    if (next() == '.') {
      extension_at = work.size();
      work += name[at++];
      for (std::size_t n = 0; n < kMaxExtension && is_allowed(next(), wildcards); ++n, ++at) {
        wildcard_seen = wildcard_seen || is_wildcard(next());
        work += next();
      }
    }
    if (!is_separator(next())) break;  // any other character ends the name
    work += name[at++];
    if (wildcard_seen || work.size() > kMaxWorkArea) return std::nullopt;
    has_directory = true;
  }

  if (!extension.empty() && (extension[0] == '=' || extension_at == std::string::npos)) {
    if (extension[0] == '=') extension.remove_prefix(1);
    if (extension_at != std::string::npos) work.resize(extension_at);
    work += '.';
    for (std::size_t n = 0; n < kMaxExtension && n < extension.size() && extension[n] != ' '; ++n) {
      work += extension[n];
    }
  }

  const bool no_directory_argument = directory.empty();
  char directory_drive = 0;
  if (has_drive(directory)) {
    directory_drive = directory[0];
    directory.remove_prefix(kDrivePrefix);
  }
  const char letter = drive != 0             ? drive
                      : directory_drive != 0 ? directory_drive
                                             : p::current_drive();
  if (letter == 0) return std::nullopt;  // a working directory on no drive
  std::string out{letter, ':'};
  if (!rooted && !has_directory) {
    if (no_directory_argument || (drive != 0 && directory_drive != 0 && directory_drive != drive)) {
      const std::optional<std::string> current = current_directory(letter);
      if (!current) return std::nullopt;
      out += *current;
    } else {
      if (directory.size() > kMaxPath) return std::nullopt;
      out += directory;
    }
  }
  if (!is_separator(out.back())) out += '\\';
  const std::string_view tail = std::string_view(work).substr(rooted ? 1 : 0);
  if (out.size() + tail.size() > kMaxPath) return std::nullopt;
  out += tail;
  for (char& c : out) c = to_lower(c);
  return out;
}

}  // namespace
}  // namespace metaink::io

using namespace metaink::io;

extern "C" {

char* s_getpath(char* destination, const char* path) {
  if (destination == nullptr) return nullptr;
  const std::string_view text = view(path);
  std::size_t at = text.rfind('\\');
  if (at == std::string_view::npos) at = text.rfind('/');
  return put(destination, at == std::string_view::npos ? "" : text.substr(0, at + 1));
}

char* s_getbody(char* destination, const char* path) {
  if (destination == nullptr) return nullptr;
  return put(destination, body_of(view(path)));
}

char* s_getext(char* destination, const char* path) {
  if (destination == nullptr) return nullptr;
  const std::string_view text = view(path);
  const std::size_t dot = text.rfind('.');
  return put(destination, dot == std::string_view::npos ? "" : text.substr(dot + 1, kMaxExtension));
}

char* s_getname(char* destination, const char* path) {
  if (destination == nullptr) return nullptr;
  const std::string_view body = body_of(view(path));
  return put(destination, body.substr(0, body.rfind('.')));
}

char* s_putname(const char* name, const char* directory, const char* extension, char* destination) {
  if (destination == nullptr) return nullptr;
  destination[0] = '\0';
  if (name == nullptr) return nullptr;
  try {
    const std::optional<std::string> full = full_name(name, view(directory), view(extension));
    return full ? put(destination, *full) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t getcd(int32_t drive, char* destination) {
  if (destination == nullptr) return -1;
  destination[0] = '\0';
  if (drive < 0 || drive > kLastDrive) return -1;
  const char letter = drive == 0 ? metaink::platform::current_drive()
                                 : static_cast<char>('A' + drive - kFirstDrive);
  try {
    const std::optional<std::string> current = current_directory(letter);
    // The answer is refused, never cut, when it does not fit the 64 bytes with its drive prefix.
    if (!current || kDrivePrefix + current->size() + 1 > kDirectoryBytes) return -1;
    put(destination, *current);
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t getdefault(void) { return metaink::platform::current_drive(); }

int32_t setdefault(int32_t drive) {
  if (drive < kFirstDrive || drive > kLastDrive) return -1;
  return metaink::platform::set_current_drive(static_cast<char>('A' + drive - kFirstDrive)) ? 0
                                                                                            : -1;
}

}  // extern "C"
