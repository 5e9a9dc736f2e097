/*
 * Exercises the platform layer through its public calls: global memory handles, files, in-memory
 * metafiles, text conversion and fault injection. The file tests make a temporary file, work on it
 * through a handle and compare the outcome with what POSIX calls such as stat report. The
 * environment and the armed faults outlast a single call, so the tests that change them put them
 * back before they end.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/metafiles.h"

namespace p = metaink::platform;

namespace {

// The file calls take UTF-16 names while temp_file_create returns UTF-8, so paths pass through
// here on their way in.
std::u16string wide(const std::string& s) { return p::utf8_to_utf16(s); }

TEST(GlobalMemory, BlocksAreZeroedMovableAndReportedDeadOnceFreed) {
  const p::MemHandle block = p::global_alloc(100);
  ASSERT_NE(block, 0u);
  auto* bytes = static_cast<unsigned char*>(p::global_lock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 100);
  // The handle can be recovered from the locked pointer alone.
  EXPECT_EQ(p::global_handle_of(bytes), block);

  // Growing may move the block, so the pointer is fetched again by a second lock. The first lock
  // is still held across the resize, which is why the count below is 2.
  ASSERT_TRUE(p::global_resize(block, 1 << 20));
  bytes = static_cast<unsigned char*>(p::global_lock(block));
  EXPECT_EQ(p::global_size(block), 1u << 20);
  EXPECT_EQ(bytes[99], 0xAB);
  // The old 100 bytes keep their 0xAB and the added ones start at zero; offsets 99 and 100 check
  // both sides of that border.
  EXPECT_EQ(bytes[100], 0);
  EXPECT_EQ(bytes[(1 << 20) - 1], 0);
  EXPECT_EQ(p::global_lock_count(block), 2u);
  // The result tells whether the block is still locked: the count goes from 2 to 1 (true), then to
  // 0 (false), and a further unlock at 0 stays false.
  EXPECT_TRUE(p::global_unlock(block));
  EXPECT_FALSE(p::global_unlock(block));
  EXPECT_FALSE(p::global_unlock(block));

  // A stale handle is refused, not followed: after the free, a lock gives null and a second free
  // gives false.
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
  // Removing a file on POSIX needs write permission on its folder, not on the file, so mode 0444
  // does not stop the delete.
  EXPECT_TRUE(p::file_delete(wide(path)));
  EXPECT_EQ(p::file_attributes(wide(path)), p::kAttributeMissing);
  EXPECT_FALSE(p::file_delete(wide(path)));
  EXPECT_EQ(p::file_attributes(wide(p::working_directory())), p::kAttributeDirectory);
}

TEST(Files, TemporaryFilesAreOwnerOnlyUnderTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // The text is copied because changing the variable may invalidate the pointer from getenv;
  // afterwards `old` is only compared with null.
  const std::string saved = old != nullptr ? old : "";
  const std::string folder = p::working_directory();
  ::setenv("TMPDIR", folder.c_str(), 1);
  const std::string path = p::temp_file_create("TMP");
  // Put back before the first ASSERT, which would leave the test at once and let later tests run
  // with the changed TMPDIR.
  if (old != nullptr)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // rfind with position 0 can match only at the start, so this is a prefix test.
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
  // Origin 2 is the end of the file: 6 bytes minus 2 gives position 4.
  EXPECT_EQ(p::file_seek(file, -2, 2), 4);
  char two[3] = {};
  // Only two bytes remain after position 4, so a request for eight gives a short count of 2; the
  // next read, at the end of the file, gives 0 and not an error.
  EXPECT_EQ(p::file_read(file, two, 8), 2);
  EXPECT_STREQ(two, "ef");
  EXPECT_EQ(p::file_read(file, two, 2), 0);
  // An origin other than start, current or end is refused with -1.
  EXPECT_EQ(p::file_seek(file, 0, 7), -1);
  EXPECT_TRUE(p::file_sync(file));
  EXPECT_TRUE(p::file_close(file));
  EXPECT_EQ(p::file_open(wide(path + ".none"), p::FileAccess::kRead, false), p::kNoFile);
  p::file_delete(wide(path));

  // On Linux this device can be opened as usual, but a write to it fails for lack of space, which
  // makes a full disk easy to reproduce.
  const p::FileHandle full = p::file_open(u"/dev/full", p::FileAccess::kReadWrite, false);
  ASSERT_NE(full, p::kNoFile);
  EXPECT_EQ(p::file_write(full, "x", 1), -1);
  EXPECT_TRUE(p::file_sync(full)) << "a device that cannot be synchronised is no failure";
  p::file_close(full);
}

// What the path helpers build ("c:", backslashes, everything lower-cased) names the file that the
// file system holds under its own spelling.
TEST(Files, DosStyleNamesReachTheFileTheyStandFor) {
  // The temporary file reserves a unique name and the folder adds ".d" to it. The cleanup cuts
  // those two characters off again to remove the file itself.
  const std::string folder = p::temp_file_create("dos") + ".d";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((folder + "/Mixed \xC3\x89T\xC3\xA9").c_str(), 0700), 0);
  const std::string real = folder + "/Mixed \xC3\x89T\xC3\xA9/Report.TXT";
  const p::FileHandle made = p::file_open(wide(real), p::FileAccess::kReadWrite, true);
  ASSERT_NE(made, p::kNoFile);
  EXPECT_EQ(p::file_write(made, "x", 1), 1);
  p::file_close(made);
  std::string dos = "c:" + folder + "\\mixed \xC3\x89t\xC3\xA9\\report.txt";
  // Slashes become backslashes and only ASCII capitals are lowered, such as 'R' (82) to 'r' (114).
  // The bytes of the accented letters stay as they are, so the name differs from the stored one in
  // ASCII case alone.
  for (char& c : dos) c = c == '/' ? '\\' : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  EXPECT_EQ(p::file_attributes(wide(dos)), p::kAttributeNormal) << dos;
  const p::FileHandle opened = p::file_open(wide(dos), p::FileAccess::kRead, false);
  ASSERT_NE(opened, p::kNoFile) << dos;
  char got = 0;
  EXPECT_EQ(p::file_read(opened, &got, 1), 1);
  EXPECT_EQ(got, 'x');
  p::file_close(opened);
  // Only DOS-style names are spelled as the file system stores them; others stand as given.
  std::string lowered = real;
  // This name keeps its forward slashes and has no drive, so its lower-case spelling has to miss
  // on a case-sensitive file system.
  for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  EXPECT_EQ(p::file_attributes(wide(lowered)), p::kAttributeMissing);
  // A new file goes into the folder as the file system spells it.
  const std::string fresh = dos.substr(0, dos.rfind('\\')) + "\\new.txt";
  // The folder part is still the lower-cased DOS spelling; the stat below proves that the file
  // landed in the existing mixed-case folder.
  const p::FileHandle created = p::file_open(wide(fresh), p::FileAccess::kReadWrite, true);
  ASSERT_NE(created, p::kNoFile) << fresh;
  p::file_close(created);
  struct stat info {};
  EXPECT_EQ(::stat((folder + "/Mixed \xC3\x89T\xC3\xA9/new.txt").c_str(), &info), 0);
  EXPECT_TRUE(p::file_delete(wide(fresh)));
  EXPECT_TRUE(p::file_delete(wide(dos)));
  // "C:" is the only drive.
  EXPECT_EQ(p::file_attributes(wide("d:" + folder)), p::kAttributeMissing);
  EXPECT_EQ(p::file_attributes(wide("C:" + folder)), p::kAttributeDirectory);
  ::rmdir((folder + "/Mixed \xC3\x89T\xC3\xA9").c_str());
  ::rmdir(folder.c_str());
  ::unlink(folder.substr(0, folder.size() - 2).c_str());
}

TEST(Files, AFileMadeBesideAnotherTakesItsPermissionsAndReplacesIt) {
  const std::string path = p::temp_file_create("beside");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::u16string name;
  const p::FileHandle file = p::file_create_beside(wide(path), name);
  ASSERT_NE(file, p::kNoFile);
  const std::string made = p::utf16_to_utf8(name);
  // The new name extends the old path, so both files lie in the same folder and one can be renamed
  // over the other.
  EXPECT_EQ(made.rfind(path, 0), 0u) << made;
  EXPECT_NE(made, path);
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(p::file_write(file, "new", 3), 3);
  EXPECT_TRUE(p::file_close(file));
  std::u16string other;
  // The first file still exists at this point, so the second call has to choose another name.
  const p::FileHandle second = p::file_create_beside(wide(path), other);
  EXPECT_NE(other, name);
  p::file_close(second);
  p::file_delete(other);
  EXPECT_TRUE(p::file_replace(name, wide(path)));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3);
  EXPECT_EQ(p::file_attributes(name), p::kAttributeMissing);
  p::file_delete(wide(path));
}

// Hosts may pass finished metafiles between threads.
TEST(Metafiles, HandlesAreMadeReadAndDeletedFromSeveralThreadsAtOnce) {
  // The smallest WMF: a header of 9 words and the end record.
  const std::vector<std::uint8_t> wmf = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                                         3, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
  // The workers only count failures; a single check after the joins reports them.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Each round makes, reads, plays and deletes its own handles, so no handle is shared and
        // the threads meet only inside the platform calls. The chain below stops at the first step
        // that fails, and playing the metafile into an empty sink has to reproduce its bytes.
        const p::MetafileHandle h = p::metafile_from_bits(p::MetafileKind::kWmf, wmf);
        const std::uint64_t sink = p::sink_create();
        if (p::metafile_kind(h) != p::MetafileKind::kWmf || p::metafile_bytes(h) != wmf ||
            !p::sink_play(sink, h) || p::sink_bytes(sink) != wmf || !p::metafile_delete(h) ||
            !p::sink_delete(sink))
          ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

// The count is neither bytes nor characters: the five bytes of two letters give 2, and the four
// bytes of one emoji also give 2.
TEST(Text, SystemLengthsCountUtf16Units) {
  EXPECT_EQ(p::utf16_length(""), 0u);
  EXPECT_EQ(p::utf16_length("abc"), 3u);
  EXPECT_EQ(p::utf16_length("\xE6\xBC\xA2\xC3\xA9"), 2u);  // a CJK letter and e-acute
  EXPECT_EQ(p::utf16_length("\xF0\x9F\x98\x80"), 2u);      // outside the BMP: a pair
  EXPECT_EQ(p::utf16_length("\xFF\xC3"), 2u);              // each malformed byte becomes one U+FFFD
}

TEST(Text, Utf8AndUtf16RoundTripAndRepairInvalidInput) {
  const std::string valid = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
  const std::u16string w = p::utf8_to_utf16(valid);
  // The emoji is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits, 0x3D, give 0xD83D and
  // whose lower ten, 0x200, give 0xDE00.
  EXPECT_EQ(w, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(p::utf16_to_utf8(w), valid);
  // The literal is split because a hex escape takes in every hex digit after it, and 'b' is one.
  EXPECT_EQ(p::utf8_to_utf16("\xFF"
                             "b\xC3"),
            (std::u16string{0xFFFD, u'b', 0xFFFD}));
  // These bytes would encode the surrogate 0xD800, which UTF-8 forbids, so each of the three is
  // replaced. The next check is the reverse: a lone surrogate becomes U+FFFD in UTF-8.
  EXPECT_EQ(p::utf8_to_utf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(p::utf16_to_utf8(std::u16string{0xD800}), "\xEF\xBF\xBD");
}

TEST(FaultInjection, TheNthAllocationAndFileOperationFail) {
  // Only the second allocation from here fails and the third works again. Passing 0 disarms the
  // fault.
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
  // Armed after the open, so the two writes are operations 1 and 2. The failed one is counted too.
  p::fail_file_operation_at(2);
  EXPECT_EQ(p::file_write(file, "a", 1), 1);
  EXPECT_EQ(p::file_write(file, "b", 1), -1);
  EXPECT_EQ(p::file_operations_counted(), 2u);
  p::fail_file_operation_at(0);
  p::file_close(file);
  p::file_delete(wide(path));
}

}  // namespace
