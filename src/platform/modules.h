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
// case, the first match wins, and surrounding blanks are dropped. Empty when the file, the
// section or the key is missing.
std::optional<std::string> ini_read(std::string_view path, std::string_view section,
                                    std::string_view key);

}  // namespace metaink::platform
