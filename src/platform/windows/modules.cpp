// Libraries and this library's own file on Windows, and where filters keep their profiles.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::platform {
namespace {

std::wstring wide(std::string_view utf8) {
  const std::u16string u = utf8_to_utf16(utf8);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(std::wstring_view text) {
  return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

// Where the library's own file lies: the module that holds this function.
void anchor() {}

HMODULE own_module() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

std::string variable(const wchar_t* name) {
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
  value.resize(length);
  return narrow(value);
}

}  // namespace

void* library_open(std::string_view path) {
  if (path.empty()) return nullptr;
  try {
    std::wstring name = wide(path);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    // No "cannot find the library" box: a missing driver is an error status, not a dialog.
    const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ::SetErrorMode(previous);
    return reinterpret_cast<void*>(module);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* library_symbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  // A library's export table holds only what it defines itself (or forwards by name).
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void library_close(void* library) {
  if (library != nullptr) ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string module_file_name() {
  const HMODULE module = own_module();
  if (module == nullptr) return {};
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return narrow(path);
    }
    if (path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::uint64_t module_handle() { return reinterpret_cast<std::uintptr_t>(own_module()); }

std::optional<std::string> module_string(std::uint64_t module, std::uint16_t number) {
  // Only the base address of a loaded module is looked into: any other value a caller passes
  // would have the loader read whatever lies there.
  HMODULE found = nullptr;
  const auto address = reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(module));
  if (module == 0 ||
      !::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          address, &found) ||
      reinterpret_cast<std::uintptr_t>(found) != module) {
    return std::nullopt;
  }
  // With no buffer the loader hands out the table's own text, which has no terminating zero.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(found, number, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return std::nullopt;
  return narrow(std::wstring_view(text, static_cast<std::size_t>(length)));
}

std::string module_profile_name() {
  const std::string path = module_file_name();
  const auto slash = path.find_last_of("\\/");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty()) return {};
  name.resize(std::min(name.find('.'), name.size()));
  return name + ".ini";
}

std::string filter_data_directory() {
  std::string directory = detail::host_filter_data_directory();
  if (directory.empty()) directory = variable(L"METAINK_FILTER_DATA");
  if (directory.empty() && !variable(L"APPDATA").empty()) {
    directory = variable(L"APPDATA") + "\\Metaink";
  }
  while (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) {
    directory.pop_back();
  }
  return directory;
}

}  // namespace metaink::platform
