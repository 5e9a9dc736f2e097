#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/io_support.h"

namespace metaink::io::testing {
namespace {

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A procedure file over a fixed text that can only read and seek, one byte at a time.
struct ByteSource {
  std::string text;
  std::int64_t position = 0;
  static std::int64_t call(std::uint64_t handle, std::uint32_t operation, void* buffer,
                           std::uint32_t count) {
    auto& s = *reinterpret_cast<ByteSource*>(handle);
    if (operation == VLS_IO_READ) {
      if (count == 0 || s.position >= static_cast<std::int64_t>(s.text.size())) return 0;
      *static_cast<char*>(buffer) = s.text[static_cast<std::size_t>(s.position++)];
      return 1;
    }
    if (operation == VLS_IO_SEEK) {
      const std::int32_t offset = *static_cast<std::int32_t*>(buffer);
      s.position = (count == 1 ? s.position : 0) + offset;
      return s.position;
    }
    return 0;
  }
};

TEST(TextLines, AllThreeLineEndsAreReadFromBufferedAndProcedureFiles) {
  const std::string text = "a\r\nb\rc\nd";
  ByteSource source{text};
  VlsFile* files[] = {memory_file_with(bytes_of(text)),
                      OpenVlsBuffer(reinterpret_cast<std::uint64_t>(&source), ByteSource::call)};
  for (VlsFile* file : files) {
    char line[8];
    EXPECT_EQ(vlsReadLine(file, line, 8), 1);
    EXPECT_STREQ(line, "a");
    EXPECT_EQ(vlsReadLine(file, line, 8), 1);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(vlsReadLine(file, line, 8), 1);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(vlsReadLine(file, line, 8), -1) << "the last line has no line end";
    EXPECT_STREQ(line, "d");
    vlsClose(file);
  }
}

TEST(TextLines, EdgesOfReadingLines) {
  char line[8];
  VlsFile* file = memory_file_with(bytes_of("xy\r"));
  EXPECT_EQ(vlsReadLine(file, line, 8), -1);
  EXPECT_STREQ(line, "xy");
  vlsCloseandDelete(file, nullptr);

  file = memory_file_with(bytes_of("abcdef\n"));
  std::memset(line, '#', sizeof line);
  EXPECT_EQ(vlsReadLine(file, line, 4), 4);
  EXPECT_EQ(std::string(line, 5), "abcd#") << "a full line is not terminated";
  EXPECT_EQ(vlsReadLine(file, line, 4), 2);
  EXPECT_STREQ(line, "ef");
  EXPECT_EQ(vlsReadLine(file, line, 0), 0);
  vlsCloseandDelete(file, nullptr);
}

TEST(TextLines, WritingAndDetectingLineFormats) {
  struct Case {
    std::uint16_t format;
    const char* written;
    std::int32_t detected;
  } const cases[] = {{VLS_LINE_CRLF, "ab\r\n", VLS_LINE_CRLF},
                     {VLS_LINE_CR, "ab\r", VLS_LINE_CR},
                     {VLS_LINE_LF, "ab\n", VLS_LINE_LF},
                     {7, "ab\r\n", VLS_LINE_CRLF}};
  for (const Case& c : cases) {
    VlsFile* file = vlsOpenMemFile(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
    EXPECT_EQ(vlsSetLineFormat(file, c.format), 0);
    EXPECT_EQ(vlsWriteLine(file, "ab", 2), 2);
    EXPECT_EQ(read_all(file), bytes_of(c.written)) << c.format;
    vlsSeek(file, 0, 0);
    EXPECT_EQ(vlsGetLineFormat(file), c.detected) << c.format;
    EXPECT_EQ(vlsSeek(file, 0, 1), 0);
    vlsCloseandDelete(file, nullptr);
  }
  VlsFile* file = memory_file_with(bytes_of("x\r\ny"));
  ASSERT_EQ(vlsSeek(file, 1, 0), 1);
  EXPECT_EQ(vlsGetLineFormat(file), VLS_LINE_CRLF);
  EXPECT_EQ(vlsSeek(file, 0, 1), 0);
  vlsCloseandDelete(file, nullptr);
  file = memory_file_with(bytes_of("no line end"));
  EXPECT_EQ(vlsGetLineFormat(file), -1);
  vlsCloseandDelete(file, nullptr);
}

TEST(Strings, ZeroTerminatedStringsStopAtTheZeroTheLimitOrTheEnd) {
  struct Case {
    std::string bytes;
    std::int16_t limit;
    std::int32_t result;
    const char* text;
    std::int32_t consumed;
  } const cases[] = {
      {std::string("abc\0z", 5), 2, -2, "ab", 3},
      {std::string("ab\0z", 4), 2, 3, "ab", 3},
      {std::string("", 0), 5, 0, "", 0},
      {std::string("abc", 3), 5, 3, "abc", 3},  // the end of the file terminates it too
      {std::string("\0", 1), 0, 1, "", 1},
      {std::string("a", 1), 0, -2, "", 1},
      {std::string("abc", 3), -1, -1, "", 0},
  };
  for (const Case& c : cases) {
    VlsFile* file = memory_file_with(bytes_of(c.bytes));
    char text[8];
    std::memset(text, '#', sizeof text);
    text[0] = '\0';
    EXPECT_EQ(vlsReadString(file, text, c.limit), c.result) << c.limit << " " << c.bytes;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(vlsSeek(file, 0, 1), c.consumed);
    vlsCloseandDelete(file, nullptr);
  }
}

std::string call(char* (*helper)(char*, const char*), const char* path) {
  char out[300];
  return helper(out, path);
}

TEST(Paths, TakingPathsApart) {
  struct Case {
    const char* path;
    const char* dir;
    const char* body;
    const char* ext;
    const char* name;
  } const cases[] = {
      {"c:\\a\\b.tar.gz", "c:\\a\\", "b.tar.gz", "gz", "b.tar"},
      {"dir.x\\file", "dir.x\\", "file", "x\\f", "file"},
      {"d:file.txt", "", "file.txt", "txt", "file"},
      {"a/b/c.jpeg", "a/b/", "c.jpeg", "jpe", "c"},
      {"plain", "", "plain", "", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(s_getpath, c.path), c.dir) << c.path;
    EXPECT_EQ(call(s_getbody, c.path), c.body) << c.path;
    EXPECT_EQ(call(s_getext, c.path), c.ext) << c.path;
    EXPECT_EQ(call(s_getname, c.path), c.name) << c.path;
  }
  char same[] = "x\\y.z";
  EXPECT_STREQ(s_getbody(same, same), "y.z");
}

TEST(Paths, BuildingFullNames) {
  const std::string cwd = platform::working_directory();
  std::string in_cwd = "c:" + cwd;
  if (in_cwd.back() != '/' && in_cwd.back() != '\\') in_cwd += '\\';
  for (char& ch : in_cwd) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string long_component(261, 'q');
  struct Case {
    std::string name;
    const char* directory;
    const char* extension;
    std::string result;  // empty: the call fails
  } const cases[] = {
      {"Report.Data", "d:\\out", "=txt", "d:\\out\\report.txt"},
      {"\\sub\\x", nullptr, "+*", "c:\\sub\\x.*"},
      {"\\s*b\\x", nullptr, "+*", ""},
      {"a b", "e:\\", nullptr, "e:\\a"},
      {"notes", nullptr, "doc", in_cwd + "notes.doc"},
      {"notes.txt", "e:/dir/", "doc", "e:/dir/notes.txt"},
      {"x.Y", "e:dir", "=abcd e", "e:dir\\x.abc"},
      {"F:one\\Two", "e:\\dir", nullptr, "f:\\one\\two"},
      {"c:name", "e:\\dir", nullptr, in_cwd + "name"},
      {"a\\", nullptr, nullptr, ""},
      {"", nullptr, nullptr, ""},
      {"a*", nullptr, nullptr, in_cwd + "a"},
      {long_component, "e:\\", nullptr, ""},
  };
  for (const Case& c : cases) {
    char out[261];
    std::memset(out, '#', sizeof out);
    const char* result = s_putname(c.name.c_str(), c.directory, c.extension, out);
    if (c.result.empty()) {
      EXPECT_EQ(result, nullptr) << c.name;
      EXPECT_STREQ(out, "");
    } else {
      EXPECT_EQ(result, out) << c.name;
      EXPECT_EQ(std::string(out), c.result) << c.name;
    }
  }
}

TEST(Paths, TheOneDriveAndItsDirectory) {
  char directory[64];
  const std::string cwd = platform::working_directory();
  if (cwd.size() + 3 <= sizeof directory) {
    EXPECT_EQ(getcd(0, directory), 0);
    EXPECT_EQ(std::string(directory), cwd);
    EXPECT_EQ(getcd(3, directory), 0);
  }
  EXPECT_EQ(getcd(4, directory), -1);
  EXPECT_STREQ(directory, "");

  // A working directory too long for the 64 bytes is not cut: it is refused.
  const ScratchFile scratch;
  const std::string deep = scratch.path + ".d/" + std::string(70, 'd');
  std::filesystem::create_directories(deep);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  std::memset(directory, '#', sizeof directory);
  EXPECT_EQ(getcd(0, directory), -1);
  char full[261];
  EXPECT_EQ(s_putname("name", nullptr, nullptr, full), nullptr);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  std::filesystem::remove_all(scratch.path + ".d");
  EXPECT_STREQ(directory, "");
  EXPECT_EQ(getdefault(), 'C');
  EXPECT_EQ(setdefault(3), 0);
  EXPECT_EQ(setdefault(1), -1);
}

}  // namespace
}  // namespace metaink::io::testing
