// INI files, read and written one key at a time, and the host's choice of where filters keep
// them: the same on every system.
//
// A profile is read as the system's profile reader reads it and written so that every byte but
// the changed line stays as it was; a write replaces the file whole or not at all.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

constexpr std::int64_t kDecimal = 10;
// Digits beyond this cannot change the saturated 32-bit result.
constexpr std::int64_t kIntegerCeiling = std::int64_t{1} << 32;

// The whole file; false when it cannot be opened or read to its end.
bool read_whole(std::string_view path, std::string& text) {
  text.clear();
  const FileHandle file = file_open(utf8_to_utf16(path), FileAccess::kRead, false);
  if (file == kNoFile) return false;
  char piece[4096];
  std::int64_t got;
  while ((got = file_read(file, piece, sizeof piece)) > 0) {
    text.append(piece, static_cast<std::size_t>(got));
  }
  file_close(file);
  return got == 0;
}

// A value as the profile reader gives it: without the quotation marks (double or single) that
// enclose it.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

struct IniKeyLine {
  std::size_t begin = 0;  // the line's first byte
  std::size_t end = 0;    // just before its line break
  std::string_view value;
};

struct IniScan {
  std::optional<IniKeyLine> key;           // the first line of `key` in a matching section
  std::optional<std::size_t> section_end;  // after the last non-blank line of the first one
};

// Lines are taken as the profile reader takes them: blanks around names and values dropped,
// ";" comments and lines without "=" skipped, a section named again continuing it.
IniScan scan_ini(std::string_view text, std::string_view section, std::string_view key) {
  IniScan scan;
  bool inside = false;
  bool first_section_done = false;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    const std::string_view line = trimmed(text.substr(begin, end - begin));
    if (!line.empty() && line.front() == '[') {
      if (inside) first_section_done = true;
      const auto close = line.find(']');
      inside =
          close != std::string_view::npos && same_text(trimmed(line.substr(1, close - 1)), section);
      if (inside && !first_section_done) scan.section_end = end;
    } else if (inside && !line.empty()) {
      if (!first_section_done) scan.section_end = end;
      const auto equals = line.find('=');
      if (line.front() != ';' && equals != std::string_view::npos && !scan.key &&
          same_text(trimmed(line.substr(0, equals)), key)) {
        scan.key = IniKeyLine{begin, end, unquoted(trimmed(line.substr(equals + 1)))};
      }
    }
    begin = next;
  }
  return scan;
}

}  // namespace

std::optional<std::string> ini_read(std::string_view path, std::string_view section,
                                    std::string_view key) {
  std::string text;
  if (!read_whole(path, text)) return std::nullopt;
  const IniScan scan = scan_ini(text, section, key);
  if (!scan.key) return std::nullopt;
  return std::string(scan.key->value);
}

std::int32_t ini_read_integer(std::string_view path, std::string_view section, std::string_view key,
                              std::int32_t fallback) {
  const auto value = ini_read(path, section, key);
  if (!value || value->empty()) return fallback;
  std::string_view digits = *value;
  const bool negative = digits.front() == '-';
  if (negative || digits.front() == '+') digits.remove_prefix(1);
  std::int64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    number = std::min<std::int64_t>(number * kDecimal + (c - '0'), kIntegerCeiling);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      negative ? -number : number, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max()));
}

bool ini_write(std::string_view path, std::string_view section, std::string_view key,
               std::string_view value) {
  const auto breaks = [](std::string_view t) { return t.find_first_of("\r\n") != t.npos; };
  if (path.empty() || breaks(section) || breaks(key) || breaks(value) ||
      key.find('=') != key.npos || section.find(']') != section.npos || trimmed(key).empty())
    return false;
  try {
    std::string text;
    const std::int32_t attributes = file_attributes(utf8_to_utf16(path));
    if (attributes == kAttributeDirectory) return false;
    if (attributes != kAttributeMissing && !read_whole(path, text)) return false;
    const std::size_t first_break = text.find('\n');
    const bool crlf =
        first_break != std::string::npos && first_break > 0 && text[first_break - 1] == '\r';
    const std::string_view eol = crlf ? "\r\n" : "\n";
    std::string line(key);
    line += '=';
    line += value;
    const IniScan scan = scan_ini(text, section, key);
    if (scan.key) {
      text.replace(scan.key->begin, scan.key->end - scan.key->begin, line);
    } else if (scan.section_end) {
      text.insert(*scan.section_end, std::string(eol) + line);
    } else {
      if (!text.empty() && text.back() != '\n') text += eol;
      text += '[';
      text += section;
      text += ']';
      text += eol;
      text += line;
      text += eol;
    }
    return file_rewrite(path, text);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string& detail::host_filter_data_directory() {
  static std::string directory;
  return directory;
}

void set_filter_data_directory(const char* directory) {
  detail::host_filter_data_directory() = directory != nullptr ? directory : "";
}

bool file_exists(std::string_view path) {
  const std::int32_t attributes = file_attributes(utf8_to_utf16(path));
  return attributes != kAttributeMissing && attributes != kAttributeDirectory;
}

// Written whole beside the file and then moved over it, so that a write that fails (a full
// disk) leaves the old file as it was.
bool file_rewrite(std::string_view path, std::string_view bytes) {
  const std::u16string target = utf8_to_utf16(path);
  std::u16string fresh;
  const FileHandle file = file_create_beside(target, fresh);
  if (file == kNoFile) return false;
  const bool written =
      file_write(file, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size()) &&
      file_sync(file);
  const bool closed = file_close(file);
  if (written && closed && file_replace(fresh, target)) return true;
  file_delete(fresh);
  return false;
}

}  // namespace metaink::platform
