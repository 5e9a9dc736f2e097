#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace p = metaink::platform;

namespace {

std::u16string wide(const std::string& s) { return p::utf8_to_utf16(s); }

TEST(GlobalMemory, BlocksAreZeroedMovableAndReportedDeadOnceFreed) {
  const p::MemHandle block = p::global_alloc(100);
  ASSERT_NE(block, 0u);
  auto* bytes = static_cast<unsigned char*>(p::global_lock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 100);
  EXPECT_EQ(p::global_handle_of(bytes), block);

  ASSERT_TRUE(p::global_resize(block, 1 << 20));
  bytes = static_cast<unsigned char*>(p::global_lock(block));
  EXPECT_EQ(p::global_size(block), 1u << 20);
  EXPECT_EQ(bytes[99], 0xAB);
  EXPECT_EQ(bytes[100], 0);
  EXPECT_EQ(bytes[(1 << 20) - 1], 0);
  EXPECT_EQ(p::global_lock_count(block), 2u);
  EXPECT_TRUE(p::global_unlock(block));
  EXPECT_FALSE(p::global_unlock(block));
  EXPECT_FALSE(p::global_unlock(block));

  EXPECT_TRUE(p::global_free(block));
  EXPECT_FALSE(p::global_is_live(block));
  EXPECT_EQ(p::global_lock(block), nullptr);
  EXPECT_FALSE(p::global_free(block));
  EXPECT_NE(p::global_alloc(1), block) << "a freed handle must not come back";
}

TEST(Files, AttributesTellMissingDirectoryReadOnlyAndNormal) {
  const std::string path = p::temp_file_create("attr");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(p::file_attributes(wide(path)), p::kAttributeNormal);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(p::file_attributes(wide(path)), p::kAttributeReadOnly);
  EXPECT_TRUE(p::file_delete(wide(path)));
  EXPECT_EQ(p::file_attributes(wide(path)), p::kAttributeMissing);
  EXPECT_FALSE(p::file_delete(wide(path)));
  EXPECT_EQ(p::file_attributes(wide(p::working_directory())), p::kAttributeDirectory);
}

TEST(Files, TemporaryFilesAreOwnerOnlyUnderTmpdir) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  const std::string folder = p::working_directory();
  ::setenv("TMPDIR", folder.c_str(), 1);
  const std::string path = p::temp_file_create("TMP");
  if (old != nullptr)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_EQ(path.rfind(folder + "/TMP", 0), 0u) << path;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_NE(p::temp_file_create("TMP"), path);
  p::file_delete(wide(path));
}

TEST(Files, TransfersSeeksAndAFullDisk) {
  const std::string path = p::temp_file_create("rw");
  const p::FileHandle file = p::file_open(wide(path), p::FileAccess::kReadWrite, true);
  ASSERT_NE(file, p::kNoFile);
  EXPECT_EQ(p::file_write(file, "abcdef", 6), 6);
  EXPECT_EQ(p::file_seek(file, -2, 2), 4);
  char two[3] = {};
  EXPECT_EQ(p::file_read(file, two, 8), 2);
  EXPECT_STREQ(two, "ef");
  EXPECT_EQ(p::file_read(file, two, 2), 0);
  EXPECT_EQ(p::file_seek(file, 0, 7), -1);
  EXPECT_TRUE(p::file_sync(file));
  EXPECT_TRUE(p::file_close(file));
  EXPECT_EQ(p::file_open(wide(path + ".none"), p::FileAccess::kRead, false), p::kNoFile);
  p::file_delete(wide(path));

  const p::FileHandle full = p::file_open(u"/dev/full", p::FileAccess::kReadWrite, false);
  ASSERT_NE(full, p::kNoFile);
  EXPECT_EQ(p::file_write(full, "x", 1), -1);
  EXPECT_TRUE(p::file_sync(full)) << "a device that cannot be synchronised is no failure";
  p::file_close(full);
}

TEST(Text, Utf8AndUtf16RoundTripAndRepairInvalidInput) {
  const std::string valid = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
  const std::u16string w = p::utf8_to_utf16(valid);
  EXPECT_EQ(w, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(p::utf16_to_utf8(w), valid);
  EXPECT_EQ(p::utf8_to_utf16("\xFF"
                             "b\xC3"),
            (std::u16string{0xFFFD, u'b', 0xFFFD}));
  EXPECT_EQ(p::utf8_to_utf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(p::utf16_to_utf8(std::u16string{0xD800}), "\xEF\xBF\xBD");
}

TEST(FaultInjection, TheNthAllocationAndFileOperationFail) {
  p::fail_allocation_at(2);
  const p::MemHandle first = p::global_alloc(8);
  const p::MemHandle second = p::global_alloc(8);
  const p::MemHandle third = p::global_alloc(8);
  p::fail_allocation_at(0);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(second, 0u);
  EXPECT_NE(third, 0u);
  p::global_free(first);
  p::global_free(third);

  const std::string path = p::temp_file_create("fault");
  const p::FileHandle file = p::file_open(wide(path), p::FileAccess::kReadWrite, false);
  p::fail_file_operation_at(2);
  EXPECT_EQ(p::file_write(file, "a", 1), 1);
  EXPECT_EQ(p::file_write(file, "b", 1), -1);
  EXPECT_EQ(p::file_operations_counted(), 2u);
  p::fail_file_operation_at(0);
  p::file_close(file);
  p::file_delete(wide(path));
}

}  // namespace
