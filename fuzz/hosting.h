// The host's side of a fuzz input's import, through the public headers only: a setup record
// whose profile names the output kind, and the finished metafile taken back from the host
// record.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"

namespace metaink::fuzz {

// The folder of the profiles, made once and removed when the process ends.
inline const std::string& profile_folder() {
  static const std::string* folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "metaink-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    const auto* made = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(profile_folder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// A setup record whose profile names the output kind, made once per kind.
inline std::uint64_t setup_for(int kind) {
  static std::uint64_t setups[8] = {};
  std::uint64_t& setup = setups[kind & 7];
  if (setup != 0) return setup;
  const std::string ini = profile_folder() + "/filter" + std::to_string(kind) + ".ini";
  std::ofstream(ini) << "[duder]\nDriver=duder." << kind << "\n";
  setup = CreateSetup(0, ini.c_str(), nullptr, nullptr);
  return setup;
}

// The finished metafile handed back in `host`, freed.
inline std::vector<std::uint8_t> take_result(HostRecord& host) {
  std::vector<std::uint8_t> file;
  if (host.result_handle == 0) return file;
  if (mi_metafile_kind(host.result_handle) != MI_METAFILE_NONE) {
    file.resize(mi_metafile_bytes(host.result_handle, nullptr, 0));
    mi_metafile_bytes(host.result_handle, file.data(), file.size());
    mi_metafile_delete(host.result_handle);
  } else {
    const auto* at = static_cast<const std::uint8_t*>(mi_global_lock(host.result_handle));
    if (at != nullptr) file.assign(at, at + mi_global_size(host.result_handle));
    mi_global_unlock(host.result_handle);
    mi_global_free(host.result_handle);
  }
  host.result_handle = 0;
  return file;
}

}  // namespace metaink::fuzz
