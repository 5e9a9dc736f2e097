#include "base/memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "metaink/io.h"
#include "platform/platform.h"

namespace p = metaink::platform;

namespace {

TEST(Zalloc, GivesZeroedBlocksAndNullForNothingOverflowOrExhaustion) {
  auto* block = static_cast<unsigned char*>(metaink::zalloc(4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
  p::heap_free(block);
  EXPECT_EQ(metaink::zalloc(0), nullptr);

  const auto array = metaink::zalloc_array<std::uint64_t>(1000);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array[999], 0u);
  EXPECT_EQ(metaink::zalloc_array<std::uint64_t>(SIZE_MAX / 4), nullptr);

  p::fail_allocation_at(1);
  EXPECT_EQ(metaink::zalloc(16), nullptr);
  p::fail_allocation_at(1);
  EXPECT_EQ(metaink::zalloc_array<int>(16), nullptr);
  p::fail_allocation_at(0);
}

TEST(FreeLocalPtr, FreesTheBlockWithItsLastLockOnly) {
  const p::MemHandle block = p::global_alloc(64);
  void* address = p::global_lock(block);
  ASSERT_EQ(p::global_lock(block), address);
  void* pointer = address;

  metaink::free_local_ptr(&pointer);
  EXPECT_EQ(pointer, address);
  EXPECT_TRUE(p::global_is_live(block));
  metaink::free_local_ptr(&pointer);
  EXPECT_EQ(pointer, nullptr);
  EXPECT_FALSE(p::global_is_live(block));

  metaink::free_local_ptr(&pointer);  // null stays null
  int not_a_block = 0;
  pointer = &not_a_block;
  metaink::free_local_ptr(&pointer);
  EXPECT_EQ(pointer, &not_a_block);
}

TEST(Stccpy, CopiesAtMostTheLimitAndAlwaysTerminates) {
  const struct {
    const char* source;
    std::uint32_t limit;
    const char* stored;
    std::uint32_t result;
  } cases[] = {
      {"abcdef", 3, "abc", 3}, {"ab", 3, "ab", 2}, {"abc", 3, "abc", 3},
      {"abc", 0, "", 0},       {"", 5, "", 0},
  };
  for (const auto& c : cases) {
    char destination[8];
    std::memset(destination, '#', sizeof destination);
    EXPECT_EQ(stccpy(destination, c.source, c.limit), c.result) << c.source << " " << c.limit;
    EXPECT_STREQ(destination, c.stored);
    const std::size_t stored = std::strlen(c.stored);
    for (std::size_t i = stored + 1; i < sizeof destination; ++i) {
      EXPECT_EQ(destination[i], '#') << "byte " << i << " past the terminator was written";
    }
  }
}

// Points TMPDIR at a folder for the life of the object.
struct TemporaryFolder {
  explicit TemporaryFolder(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    had = old != nullptr;
    if (had) saved = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had) {
      ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  bool had = false;
  std::string saved;
};

TEST(MakeTempName, CreatesAnEmptyFileUnderTmpdirOrGivesAnEmptyName) {
  const std::string folder = p::working_directory();
  char name[metaink::kTempNameSize];
  {
    const TemporaryFolder here(folder);
    ASSERT_TRUE(metaink::make_temp_name(name));
  }
  EXPECT_EQ(std::string(name).rfind(folder + "/TMP", 0), 0u) << name;
  struct stat info {};
  ASSERT_EQ(::stat(name, &info), 0);
  EXPECT_EQ(info.st_size, 0);
  p::file_delete(p::utf8_to_utf16(name));

  // A temporary folder whose files' paths cannot fit the name.
  std::string deep = folder + "/deep";
  ::mkdir(deep.c_str(), 0700);
  const std::string part(100, 'd');
  std::string path = deep;
  for (int i = 0; i < 3; ++i) {
    path += "/" + part;
    ::mkdir(path.c_str(), 0700);
  }
  {
    const TemporaryFolder too_deep(path);
    EXPECT_FALSE(metaink::make_temp_name(name));
    EXPECT_STREQ(name, "");
  }
  EXPECT_EQ(::rmdir(path.c_str()), 0) << "the file made there was not deleted";
  for (int i = 0; i < 2; ++i) {
    path.resize(path.rfind('/'));
    ::rmdir(path.c_str());
  }
  ::rmdir(deep.c_str());

  p::fail_file_operation_at(1);
  EXPECT_FALSE(metaink::make_temp_name(name));
  EXPECT_STREQ(name, "");
  p::fail_file_operation_at(0);
}

}  // namespace
