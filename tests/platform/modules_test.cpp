// Libraries and INI files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

TEST(Modules, LookUpFindsOnlyTheLibrarysOwnFunctions) {
  void* library = library_open(std::string(METAINK_TEST_DRIVER_DIR) + "/testdrv.drv");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library_symbol(library, "dd_entry"), nullptr);
  EXPECT_EQ(library_symbol(library, "memcpy"), nullptr);  // lives in a dependency
  EXPECT_EQ(library_symbol(library, "no_such_function"), nullptr);
  library_close(library);
  EXPECT_EQ(library_open("C:\\no\\such\\driver.drv"), nullptr);
}

TEST(Modules, OwnFileNameIsKnown) {
  EXPECT_FALSE(module_file_name().empty());
  EXPECT_NE(module_handle(), 0u);
}

#if defined(METAINK_SHARED_LIBRARY)
// A host that loads the library by a relative name and then changes its directory still finds
// what lies beside the library.
TEST(Modules, OwnFileNameIsAbsoluteWhenLoadedByARelativeName) {
  const auto utf8_path = [](const std::string& text) {
    return std::filesystem::path(utf8_to_utf16(text));
  };
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string scratch = temp_file_create("lib");
  const std::filesystem::path folder = utf8_path(scratch + ".d");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(METAINK_SHARED_LIBRARY, folder / "libmetaink.so");
  std::filesystem::current_path(folder);
  void* library = library_open("./libmetaink.so");
  std::filesystem::current_path(before);
  ASSERT_NE(library, nullptr);
  const auto font_path =
      reinterpret_cast<std::int32_t (*)(char*)>(library_symbol(library, "GetFontPath"));
  ASSERT_NE(font_path, nullptr);
  // With no profile to name a font folder, the fonts are looked for beside the library.
  const char* kept = std::getenv("METAINK_FILTER_DATA");
  const std::string saved = kept != nullptr ? kept : "";
  ::setenv("METAINK_FILTER_DATA", folder.c_str(), 1);
  char out[260] = {};
  EXPECT_EQ(font_path(out), 1);
  if (kept != nullptr) {
    ::setenv("METAINK_FILTER_DATA", saved.c_str(), 1);
  } else {
    ::unsetenv("METAINK_FILTER_DATA");
  }
  EXPECT_EQ(std::filesystem::path(out), folder / "");
  // The library stays loaded, its process-wide blocks living as long as the process; a loaded
  // library's file may go.
  std::filesystem::remove_all(folder);
  std::filesystem::remove(utf8_path(scratch));
}
#endif

TEST(Modules, IniSectionsAndKeysMatchWithoutRegardToCase) {
  const std::string path = temp_file_create("ini");
  ASSERT_FALSE(path.empty());
  {
    std::ofstream out(path);
    out << "; a comment\n[Other]\nKey=wrong\n[  Duder ]\n  Color Mode = 2 \nempty=\n[duder]\ncolor "
           "mode=3\n";
  }
  EXPECT_EQ(ini_read(path, "DUDER", "color MODE"), std::optional<std::string>("2"));
  EXPECT_EQ(ini_read(path, "duder", "empty"), std::optional<std::string>(""));
  EXPECT_EQ(ini_read(path, "duder", "missing"), std::nullopt);
  EXPECT_EQ(ini_read(path, "nowhere", "key"), std::nullopt);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace metaink::platform
