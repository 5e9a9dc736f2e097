// Libraries and INI files.
#include <gtest/gtest.h>

#include <cstdio>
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
