#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <new>

namespace metaink::platform {
namespace {

std::string system_path(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Where the library's own file lies: the object that holds this function.
void anchor() {}

}  // namespace

void* library_open(std::string_view path) {
  if (path.empty()) return nullptr;
  try {
    return dlopen(system_path(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* library_symbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return nullptr;
  // dlsym of a handle also searches the library's dependencies: keep only its own functions.
  Dl_info found{};
  link_map* own = nullptr;
  if (dladdr(symbol, &found) == 0 || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
    return nullptr;
  return reinterpret_cast<std::uintptr_t>(found.dli_fbase) == own->l_addr ? symbol : nullptr;
}

void library_close(void* library) {
  if (library) dlclose(library);
}

std::string module_file_name() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

std::uint64_t module_handle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

std::optional<std::string> ini_read(std::string_view path, std::string_view section,
                                    std::string_view key) {
  std::ifstream file(system_path(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::string line;
  bool inside = false;
  while (std::getline(file, line)) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const auto close = text.find(']');
      inside =
          close != std::string_view::npos && same_text(trimmed(text.substr(1, close - 1)), section);
      continue;
    }
    if (!inside) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (same_text(trimmed(text.substr(0, equals)), key))
      return std::string(trimmed(text.substr(equals + 1)));
  }
  return std::nullopt;
}

}  // namespace metaink::platform
