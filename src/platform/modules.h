// Libraries, this library's own file, and INI files.
//
// A driver library is named by a DOS-style or a system path: both separators are accepted. A
// look-up finds only functions that the library itself defines, never those of the libraries
// it depends on (the library's own file is compared), or a filter linked against Metaink would
// seem to export the driver entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace metaink::platform {

// An open library; null when the file cannot be loaded.
void* library_open(std::string_view path);
// The address of `name` when the library itself defines it, else null.
void* library_symbol(void* library, const char* name);
void library_close(void* library);

// The full file name of the Metaink library itself, or empty.
std::string module_file_name();
// A handle that stands for the Metaink library in a process (its load address).
std::uint64_t module_handle();

// The value of `key` in `[section]` of an INI file; sections and keys match without regard to
// case, the first match wins; the blanks around the value are dropped, and then the quotation
// marks (double or single) that enclose it. Empty when the file, the section or the key is
// missing.
std::optional<std::string> ini_read(std::string_view path, std::string_view section,
                                    std::string_view key);

// ---------------------------------------------------------------------------------------------
// Profiles: INI files written one key at a time, and where a filter's profile lies.

// The value of `key` as an integer, as the system's profile reader gives it: `fallback` when the
// key is missing or empty; else an optional sign and the decimal digits that follow it (0 when
// there are none), saturated to 32 bits.
std::int32_t ini_read_integer(std::string_view path, std::string_view section, std::string_view key,
                              std::int32_t fallback);

// Sets `key` in `[section]` of an INI file to `value` and keeps every other byte of the file: the
// first line that `ini_read` would take is replaced; a new key goes after the last line of the
// first matching section; a new section goes at the end; a missing file is created. New lines
// end as the file's first line does. The file is replaced in one step, so that a write that fails
// leaves it as it was. False when the path is empty, the file cannot be read or written, or a
// name or the value holds a line break (or the key a "=", the section a "]").
bool ini_write(std::string_view path, std::string_view section, std::string_view key,
               std::string_view value);

// The file name (no directory) of this library's profile: the library's file name up to its
// first ".", then ".ini". Empty when the library's file is unknown.
std::string module_profile_name();

// The host's filter-data directory (UTF-8, no trailing separator), where filters keep their
// profiles: the one the host set, else the system's default. Empty when there is none.
std::string filter_data_directory();
// Null or empty restores the default.
void set_filter_data_directory(const char* directory);

// Whether `path` (UTF-8) names an existing file that is not a directory.
bool file_exists(std::string_view path);

namespace detail {
// The filter-data directory the host set, empty for the system's default; kept by the shared
// profile code and read by each port's `filter_data_directory`.
std::string& host_filter_data_directory();
}  // namespace detail

}  // namespace metaink::platform
