// Libraries and this library's own file on POSIX, and where filters keep their profiles.
#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/posix/names.h"
#include "platform/resources.h"

namespace metaink::platform {
namespace {

// Where the library's own file lies: the object that holds this function.
void anchor() {}

}  // namespace

void* library_open(std::string_view path) {
  if (path.empty()) return nullptr;
  try {
    // A bare drive names no file; the loader would take the empty name for the program itself.
    const std::string name = dos_to_system(path);
    if (name.empty()) return nullptr;
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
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

namespace {

// The library's file as the loader names it, made absolute against the working directory of the
// moment the library was loaded, before a host changes it.
const std::string& loaded_file() {
  static const std::string path = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0 || info.dli_fname == nullptr ||
        *info.dli_fname == '\0')
      return std::string();
    std::string name = info.dli_fname;
    if (name.front() == '/') return name;
    const std::string directory = working_directory();
    if (directory.empty()) return name;
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    return directory + (directory.back() == '/' ? "" : "/") + name;
  }();
  return path;
}

[[maybe_unused]] const bool kFileFixedAtLoad = !loaded_file().empty();

}  // namespace

std::string module_file_name() { return loaded_file(); }

std::optional<std::string> module_string(std::uint64_t module, std::uint16_t number) {
  (void)module;  // shared objects carry no string tables
  (void)number;
  return std::nullopt;
}

std::uint64_t module_handle() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&anchor), &info) == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

std::string module_profile_name() {
  const std::string path = module_file_name();
  const auto slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty()) return {};
  // A shared object's name carries its version after the first ".": "libmetaink.so.0.1".
  name.resize(std::min(name.find('.'), name.size()));
  return name + ".ini";
}

std::string filter_data_directory() {
  std::string directory = detail::host_filter_data_directory();
  if (directory.empty()) {
    const auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value != nullptr ? value : "");
    };
    directory = variable("METAINK_FILTER_DATA");
    if (directory.empty() && !variable("XDG_CONFIG_HOME").empty())
      directory = variable("XDG_CONFIG_HOME") + "/metaink";
    if (directory.empty() && !variable("HOME").empty())
      directory = variable("HOME") + "/.config/metaink";
  }
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

}  // namespace metaink::platform
