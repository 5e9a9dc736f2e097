/*
 * Checks how the file library reads and writes text lines and zero-terminated strings, and how it
 * splits and builds DOS-style path names. The line and string tests put known bytes into a file,
 * call one function and compare its result, the buffer and often the file position, since a wrong
 * position would otherwise show only in a later read. The path tests run tables of names and then
 * open files by the names built. Tests that change the working directory, which belongs to the
 * whole process, put it back, because relative names and the drive functions depend on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/io_support.h"

namespace metaink::io::testing {
namespace {

// Copies by iterator, so zero bytes inside the text are kept; the string cases further down rely
// on that.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A procedure file over a fixed text that can only read and seek, one byte at a time.
struct ByteSource {
  std::string text;
  std::int64_t position = 0;
  // The handle is the address of the ByteSource itself, so the object must outlive the file opened
  // over it. Operations other than read and seek, writing among them, answer 0.
  static std::int64_t call(std::uint64_t handle, std::uint32_t operation, void* buffer,
                           std::uint32_t count) {
    auto& s = *reinterpret_cast<ByteSource*>(handle);
    if (operation == VLS_IO_READ) {
      // At the end of the text a read gives 0. Before it, one byte is handed over however many
      // were asked for, so a line reader cannot count on finding the byte after a \r in the same
      // transfer.
      if (count == 0 || s.position >= static_cast<std::int64_t>(s.text.size())) return 0;
      *static_cast<char*>(buffer) = s.text[static_cast<std::size_t>(s.position++)];
      return 1;
    }
    if (operation == VLS_IO_SEEK) {
      // For a seek the buffer carries a 32-bit offset and `count` the origin: 1 is relative to the
      // current position, anything else counts from the start. At position 3, offset -1 with
      // origin 1 gives 2.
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
    // The result counts the text without its line end. The \n after "a\r" must be swallowed with
    // it, while the c after "b\r" must still be there for the next line.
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
  // A \r as the very last byte gives -1, the same result as a line without an end, yet the \r is
  // not stored in the text.
  EXPECT_EQ(vlsReadLine(file, line, 8), -1);
  EXPECT_STREQ(line, "xy");
  vlsCloseandDelete(file, nullptr);

  file = memory_file_with(bytes_of("abcdef\n"));
  // The filler shows which bytes the call wrote: after four characters with a limit of 4, line[4]
  // must still be '#'.
  std::memset(line, '#', sizeof line);
  EXPECT_EQ(vlsReadLine(file, line, 4), 4);
  EXPECT_EQ(std::string(line, 5), "abcd#") << "a full line is not terminated";
  // The rest of a line that was too long comes with the next read. "ef" is shorter than the limit,
  // so this time a terminator is stored.
  EXPECT_EQ(vlsReadLine(file, line, 4), 2);
  EXPECT_STREQ(line, "ef");
  EXPECT_EQ(vlsReadLine(file, line, 0), 0);
  vlsCloseandDelete(file, nullptr);
}

TEST(TextLines, WritingAndDetectingLineFormats) {
  // `written` is the whole file after writing "ab", and `detected` is what the library then finds
  // in it. The unknown format 7 is accepted and writes \r\n.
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
    // The result is the length of the text alone, even where four bytes reach the file.
    EXPECT_EQ(vlsWriteLine(file, "ab", 2), 2);
    EXPECT_EQ(read_all(file), bytes_of(c.written)) << c.format;
    // read_all leaves the file at its end, so it has to be rewound before the line end can be
    // looked for.
    vlsSeek(file, 0, 0);
    EXPECT_EQ(vlsGetLineFormat(file), c.detected) << c.format;
    EXPECT_EQ(vlsSeek(file, 0, 1), 0);
    vlsCloseandDelete(file, nullptr);
  }
  VlsFile* file = memory_file_with(bytes_of("x\r\ny"));
  // Detection starts at the \r here, and the file stands at 0 afterwards, not at 1. A caller in
  // the middle of a file has to note its position and seek back.
  ASSERT_EQ(vlsSeek(file, 1, 0), 1);
  EXPECT_EQ(vlsGetLineFormat(file), VLS_LINE_CRLF);
  EXPECT_EQ(vlsSeek(file, 0, 1), 0);
  vlsCloseandDelete(file, nullptr);
  file = memory_file_with(bytes_of("no line end"));
  EXPECT_EQ(vlsGetLineFormat(file), -1);
  vlsCloseandDelete(file, nullptr);
}

TEST(Strings, ZeroTerminatedStringsStopAtTheZeroTheLimitOrTheEnd) {
  // A non-negative `result` counts the bytes taken, the zero included: "ab\0" gives 3. With limit
  // 2, up to three bytes are read, two for the text and one that should be the zero; in "abc\0z"
  // the third is 'c', so the result is -2 and that byte is consumed as well. A negative limit
  // gives -1 and reads nothing.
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
    // Lets a call that stores nothing, as with the negative limit, still compare equal to "".
    text[0] = '\0';
    EXPECT_EQ(vlsReadString(file, text, c.limit), c.result) << c.limit << " " << c.bytes;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(vlsSeek(file, 0, 1), c.consumed);
    vlsCloseandDelete(file, nullptr);
  }
}

// The result is copied into the returned string before `out` goes out of scope, so the helper may
// return a pointer into it.
std::string call(char* (*helper)(char*, const char*), const char* path) {
  char out[300];
  return helper(out, path);
}

TEST(Paths, TakingPathsApart) {
  // The extension is at most three characters after the last dot of the whole path, separators or
  // not: "dir.x\\file" gives "x\\f". The name looks for its dot only behind the last separator. A
  // drive without a separator, as in "d:file.txt", appears in none of the parts.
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
  // Input and output may be the same buffer, although the two ranges overlap.
  char same[] = "x\\y.z";
  EXPECT_STREQ(s_getbody(same, same), "y.z");
}

// The working directory as a DOS-style name: on a system with drive letters it has its own, on
// one without it lies on drive C.
std::string dos_working_directory() {
  std::string cwd = platform::working_directory();
  if (cwd.size() < 2 || cwd[1] != ':') cwd = "c:" + cwd;
  // Built names come out in lower case, so the expected prefix must be too. The cast matters
  // because tolower is undefined for negative char values.
  for (char& ch : cwd) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return cwd;
}

TEST(Paths, BuildingFullNames) {
  std::string in_cwd = dos_working_directory();
  // At a root the directory already ends in a separator, and a second one would spoil the expected
  // names.
  if (in_cwd.back() != '/' && in_cwd.back() != '\\') in_cwd += '\\';
  const std::string drive = in_cwd.substr(0, 2);
  const std::string long_component(261, 'q');
  // A plain extension is added only where the name has none, "=" replaces the one it has, and
  // three characters are kept: "=abcd e" gives ".abc". A drive in the name overrides `directory`.
  // "F:one\\Two" starts at the root of f:, but a name on the current drive starts in the working
  // directory. A blank or a star ends the file name, while a star in a folder makes the call fail.
  struct Case {
    std::string name;
    const char* directory;
    const char* extension;
    std::string result;  // empty: the call fails
  } const cases[] = {
      {"Report.Data", "d:\\out", "=txt", "d:\\out\\report.txt"},
      {"\\sub\\x", nullptr, "+*", drive + "\\sub\\x.*"},
      {"\\s*b\\x", nullptr, "+*", ""},
      {"a b", "e:\\", nullptr, "e:\\a"},
      {"notes", nullptr, "doc", in_cwd + "notes.doc"},
      {"notes.txt", "e:/dir/", "doc", "e:/dir/notes.txt"},
      {"x.Y", "e:dir", "=abcd e", "e:dir\\x.abc"},
      {"F:one\\Two", "e:\\dir", nullptr, "f:\\one\\two"},
      {drive + "name", "e:\\dir", nullptr, in_cwd + "name"},
      {"a\\", nullptr, nullptr, ""},
      {"", nullptr, nullptr, ""},
      {"a*", nullptr, nullptr, in_cwd + "a"},
      {long_component, "e:\\", nullptr, ""},
  };
  for (const Case& c : cases) {
    char out[261];
    // With the filler in place, the empty string expected after a failure proves that the call
    // itself cleared the buffer.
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

std::filesystem::path utf8_path(const std::string& text) {
  // A path made straight from a char string would be read in the system's own narrow encoding,
  // which need not be UTF-8.
  return std::filesystem::path(platform::utf8_to_utf16(text));
}

// Makes `folder` (UTF-8) the working directory for the length of a test; the folders made for
// it go again afterwards.
struct WorkingFolder {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path made;
  WorkingFolder(const std::string& outer, const std::string& folder) : made(utf8_path(outer)) {
    std::filesystem::create_directories(utf8_path(folder));
    std::filesystem::current_path(utf8_path(folder));
  }
  ~WorkingFolder() {
    // The folder must be left before it is removed: some systems refuse to delete the current
    // directory, and later tests would otherwise start in one that is gone.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(made);
  }
};

TEST(Paths, EveryFullNameOpensTheFileItNames) {
  const ScratchFile scratch;
  // Upper-case and non-ASCII letters, which the built name holds lower-cased; and a folder of
  // 200 bytes, far deeper than the 64 that getcd answers with.
  const std::string outer = scratch.path + ".d";
  // The literal is split before the 'e' because that is a hexadecimal digit and would be read as
  // part of the escape \x9f.
  const std::string named = outer +
                            "/Gr\xc3\xb6\xc3\x9f"
                            "e \xce\xa9 Data";
  const std::string deep = named + "/" + std::string(200 - named.size() - 1, 'D');  // 200 bytes
  for (const std::string& folder : {named, deep}) {
    // Lives for one round only, so the folders are removed and the old directory is back before
    // the next round builds its own.
    const WorkingFolder cwd(outer, folder);
    char full[261];
    ASSERT_NE(s_putname("Made.TXT", nullptr, nullptr, full), nullptr) << folder;
    // `full` is in lower case but the folders are not, so where the file system tells cases apart
    // vlsOpen has to match the real folder names.
    VlsFile* out = vlsOpen(full, nullptr, VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
    ASSERT_NE(out, nullptr) << full;
    EXPECT_EQ(vlsWrite(out, "made", 4), 4);
    EXPECT_EQ(vlsClose(out), 0);
    // The file lies where the working directory is, under the name the filter asked for.
    const std::filesystem::path written = std::filesystem::current_path() / "made.txt";
    EXPECT_TRUE(std::filesystem::exists(written)) << full;
    VlsFile* in = vlsOpen(full, nullptr, VLS_MODE_READ);
    ASSERT_NE(in, nullptr) << full;
    EXPECT_EQ(read_all(in), Bytes({'m', 'a', 'd', 'e'}));
    vlsClose(in);
    // Opening with VLS_MODE_DELETE removes the file; the two checks that follow prove it, not the
    // return value.
    vlsOpen(full, nullptr, VLS_MODE_DELETE);
    EXPECT_FALSE(std::filesystem::exists(written)) << full;
    EXPECT_EQ(vlsOpen(full, nullptr, VLS_MODE_READ), nullptr) << full;
  }
}

TEST(Paths, DrivesAndTheirDirectories) {
  const std::string dos = dos_working_directory();
  // getdefault answers with the upper-case letter, whereas setdefault and getcd take a number with
  // 1 for A: 'C' becomes 3. Only 1 to 26 are drives.
  const int drive = std::toupper(static_cast<unsigned char>(dos[0]));
  EXPECT_EQ(getdefault(), drive);
  EXPECT_EQ(setdefault(drive - 'A' + 1), 0);
  EXPECT_EQ(getdefault(), drive);
  EXPECT_EQ(setdefault(0), -1);
  EXPECT_EQ(setdefault(27), -1);

  char directory[64];
  {
    // At the root of the drive, the shortest answer.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(before.root_path());
    const std::string root = before.root_directory().string();
    // Number 0 stands for the current drive, so both numbers must give the same answer, which has
    // no drive letter.
    for (const int number : {0, drive - 'A' + 1}) {
      std::memset(directory, '#', sizeof directory);
      EXPECT_EQ(getcd(number, directory), 0) << number;
      EXPECT_EQ(std::string(directory), root) << number;
    }
    std::filesystem::current_path(before);
  }
  std::memset(directory, '#', sizeof directory);
  EXPECT_EQ(getcd(27, directory), -1);
  EXPECT_STREQ(directory, "");

  // A working directory too long for getcd's 64 bytes is not cut: it is refused.
  const ScratchFile scratch;
  // The last component alone has 70 bytes, so the limit is passed wherever the scratch file lies.
  const WorkingFolder deep(scratch.path + ".d", scratch.path + ".d/" + std::string(70, 'd'));
  std::memset(directory, '#', sizeof directory);
  EXPECT_EQ(getcd(0, directory), -1);
  EXPECT_STREQ(directory, "");
}

}  // namespace
}  // namespace metaink::io::testing
