// Scratch profiles for the setup tests: a filter-data directory of their own, profiles written
// and read back as plain text, and a look at a record's fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/d_setup/setup_record.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/modules.h"

namespace metaink::driver::testing {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A fresh filter-data directory, made the host's for the length of a test.
struct ProfileDirectory {
  std::string directory;
  std::string library_profile;  // where the library's own profile is looked for

  ProfileDirectory() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory = (std::filesystem::temp_directory_path() /
                 ("metaink-profiles-" + std::string(test->name()) + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                    .string();
    std::filesystem::create_directories(directory);
    mi_set_filter_data_directory(directory.c_str());
    library_profile = directory + "/" + platform::module_profile_name();
  }
  ~ProfileDirectory() {
    mi_set_filter_data_directory(nullptr);
    std::filesystem::remove_all(directory);
  }
  std::string file(const std::string& name) const { return directory + "/" + name; }
};

// A copy of the record's fields, taken under a lock.
inline SetupRecord fields(std::uint64_t setup) {
  SetupRecord copy{};
  const LockedSetup locked(setup);
  if (locked.record != nullptr) copy = *locked.record;
  return copy;
}

// A record that is destroyed when the test ends.
struct ScratchSetup {
  std::uint64_t handle;
  explicit ScratchSetup(const char* ini_path = nullptr, const char* section = nullptr,
                        const char* name = nullptr)
      : handle(CreateSetup(0, ini_path, section, name)) {}
  explicit ScratchSetup(const std::string& ini_path) : ScratchSetup(ini_path.c_str()) {}
  ~ScratchSetup() { DestroySetup(handle); }
  ScratchSetup(const ScratchSetup&) = delete;
  ScratchSetup& operator=(const ScratchSetup&) = delete;
  SetupRecord get() const { return fields(handle); }
};

}  // namespace metaink::driver::testing
