// INI writing, the filter-data directory, the string tables and the system's message box.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::platform {
namespace {

// Reads the file byte for byte, so comparisons cover line ends as well. A file that cannot be
// opened reads as an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns a temporary file for the length of a test. The destructor also runs when an ASSERT leaves
// the test early, and it does no harm if the test has already removed the file.
struct ScratchIni {
  std::string path = temp_file_create("ini");
  ~ScratchIni() { std::remove(path.c_str()); }
  void put(const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the next call reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
};

TEST(IniWrite, ChangesOneKeyAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  };
  // Each case writes the value 7. A replaced line is rewritten whole: "  Color MODE = 3 " becomes
  // "Color Mode=7", with the caller's spelling and without the spaces, while the later [Duder]
  // section keeps its 9. A new key goes before the blank line that ends its section, and a last
  // line without a line end gets one before a section is added.
  const Case cases[] = {
      {"replaces the first match",
       "; c\n[A]\nx=1\n[duder]\n  Color MODE = 3 \ny=2\n[Duder]\ncolor mode=9\n", "DUDER",
       "Color Mode", "; c\n[A]\nx=1\n[duder]\nColor Mode=7\ny=2\n[Duder]\ncolor mode=9\n"},
      {"adds after the section's last line", "[duder]\ny=2\n\n[b]\nz=3", "duder", "k",
       "[duder]\ny=2\nk=7\n\n[b]\nz=3"},
      {"adds a section", "[b]\nz=3", "duder", "k", "[b]\nz=3\n[duder]\nk=7\n"},
      {"keeps CR LF", "[duder]\r\ny=2\r\n", "duder", "k", "[duder]\r\ny=2\r\nk=7\r\n"},
      {"skips comments", "[duder]\n;k=1\n", "duder", "k", "[duder]\n;k=1\nk=7\n"},
      {"fills an empty file", "", "duder", "k", "[duder]\nk=7\n"},
  };
  for (const Case& c : cases) {
    const ScratchIni ini;
    ini.put(c.before);
    EXPECT_TRUE(ini_write(ini.path, c.section, c.key, "7")) << c.what;
    EXPECT_EQ(read_text(ini.path), c.after) << c.what;
    // Reading has to find the same line that writing chose; in the first case that gives 7 from
    // the first section, not 9 from the second.
    EXPECT_EQ(ini_read(ini.path, c.section, c.key), std::optional<std::string>("7")) << c.what;
  }
}

TEST(IniWrite, CreatesAMissingFileAndRefusesWhatWouldAddLines) {
  const ScratchIni ini;
  // Leaves a valid path with no file behind it, so the write has to create one.
  std::remove(ini.path.c_str());
  EXPECT_TRUE(ini_write(ini.path, "duder", "Line Mode", "120"));
  EXPECT_EQ(read_text(ini.path), "[duder]\nLine Mode=120\n");
  // Each of these would be read back as something else. The value "1\n[x]", for example, would
  // open a section x, and the key "k=j" would be read as key k with a value starting at j.
  for (const auto& [section, key, value] : {std::tuple{"duder", "k", "1\n[x]"},
                                            {"duder", "k\r", "1"},
                                            {"du]der", "k", "1"},
                                            {"duder", "k=j", "1"},
                                            {"duder", " ", "1"},
                                            {"du\nder", "k", "1"}})
    EXPECT_FALSE(ini_write(ini.path, section, key, value)) << section << key << value;
  // The refused writes left the earlier text untouched.
  EXPECT_EQ(read_text(ini.path), "[duder]\nLine Mode=120\n");
  EXPECT_FALSE(ini_write("", "duder", "k", "1"));
  EXPECT_FALSE(ini_write(working_directory(), "duder", "k", "1"));  // a directory
}

TEST(IniReadInteger, ReadsAsTheSystemsProfileReader) {
  const ScratchIni ini;
  // The default answers for a missing or empty value, not for bad text: "c=x" gives 0 while "d="
  // gives the default 1. Digits are read up to the first other character, so "-7x" is -7, and a
  // number out of range stops at the 32-bit limit.
  ini.put("[s]\na=42\nb=-7x\nc=x\nd=\ne=+5\nf=-99999999999\n");
  EXPECT_EQ(ini_read_integer(ini.path, "s", "a", 1), 42);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "b", 1), -7);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "c", 1), 0);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "d", 1), 1);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "e", 1), 5);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "f", 1), INT32_MIN);
  EXPECT_EQ(ini_read_integer(ini.path, "s", "missing", 3), 3);
  EXPECT_EQ(ini_read_integer("", "s", "a", 3), 3);
}

TEST(IniRead, QuotationMarksAroundAValueAreDropped) {
  const ScratchIni ini;
  // Only a matching pair around the whole value is dropped. Marks inside a value, marks of two
  // kinds and a single mark stay, and spaces within the pair survive.
  ini.put(
      "[duder]\nDriver=\"duder.2\"\nColor Mode = \"105\" \nsingle='a b'\n"
      "inner=a\"b\"\nunmatched=\"x'\nlone=\"\nspaced=\" x \"\n");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"Driver", "duder.2"}, {"Color Mode", "105"}, {"single", "a b"}, {"inner", "a\"b\""},
               {"unmatched", "\"x'"}, {"lone", "\""},        {"spaced", " x "}};
  for (const auto& c : cases) {
    EXPECT_EQ(ini_read(ini.path, "duder", c.key), std::optional<std::string>(c.value)) << c.key;
  }
  // The integer reader sees the value without its marks too; otherwise "105" in quotes would read
  // as 0.
  EXPECT_EQ(ini_read_integer(ini.path, "duder", "Color Mode", 103), 105);
}

// Sections and keys match without regard to ASCII case whatever locale the host has set: under
// a Turkish one the C library's lower case of "I" is a dotless i.
TEST(IniRead, KeysMatchInAnyCaseUnderEveryLocale) {
  struct Restore {
    // Copied into a string because a later setlocale call may overwrite the text it returned. The
    // destructor also covers the early return of GTEST_SKIP.
    std::string before = std::setlocale(LC_ALL, nullptr);
    ~Restore() { std::setlocale(LC_ALL, before.c_str()); }
  } restore;
  const ScratchIni ini;
  // Both key names contain an "i", the letter whose case mapping differs under the Turkish locale.
  ini.put("[Duder]\nLine Mode=120\nDriver=EMF\n");
  for (const char* locale : {"C", "tr_TR.ISO-8859-9"}) {
    // setlocale returns null for a locale the system lacks. The checks under "C" have run by then.
    if (std::setlocale(LC_ALL, locale) == nullptr) GTEST_SKIP() << locale << " is not installed";
    EXPECT_EQ(ini_read_integer(ini.path, "DUDER", "LINE MODE", 119), 120) << locale;
    EXPECT_EQ(ini_read(ini.path, "duder", "DRIVER"), std::optional<std::string>("EMF")) << locale;
  }
}

// Names of the files in the folder of `path` that begin with its name, itself among them.
std::vector<std::string> files_beside(const std::string& path) {
  // The path must include a folder: for a bare name parent_path() is empty and the directory
  // iterator throws.
  const std::filesystem::path file(path);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    // A prefix match also catches siblings named by extending the profile's name, as
    // file_create_beside does, so a leftover raises the count above 1.
    if (name.rfind(file.filename().string(), 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(IniWrite, AFullDiskLeavesTheProfileAsItWas) {
  const ScratchIni ini;
  const std::string before =
      "[duder]\nDriver=duder.7\nColor Mode=103\nGradient Mode=1\nLine Mode=119\n"
      "Background Rect=1\nCharacterSet=1\n";
  // Written before the limit is set. The text is 101 bytes long, and replacing 103 by 106 keeps
  // that length, so the new profile cannot fit in 64 bytes.
  ini.put(before);
  // The file system takes no more than 64 bytes of any file.
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = kept;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal handler are back, since the
  // limit holds for every file the process writes, a redirected test log included.
  const bool written = ini_write(ini.path, "duder", "Color Mode", "106");
  ::setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(read_text(ini.path), before);
  EXPECT_EQ(files_beside(ini.path).size(), 1u);
}

TEST(IniWrite, EachFailingFileOperationKeepsTheOldProfileOrWritesTheNewOne) {
  const ScratchIni ini;
  const std::string before = "[duder]\nColor Mode=103\nLine Mode=119\n";
  const std::string after = "[duder]\nColor Mode=106\nLine Mode=119\n";
  // The operations of a write that succeeds, counted with a fault armed beyond them.
  ini.put(before);
  fail_file_operation_at(std::uint64_t{1} << 40);
  ASSERT_TRUE(ini_write(ini.path, "duder", "Color Mode", "106"));
  // Read before the fault is disarmed by the next call.
  const std::uint64_t operations = file_operations_counted();
  fail_file_operation_at(0);
  // Without a lower bound, a count of zero would let the loop below pass without testing anything.
  ASSERT_GE(operations, 6u);
  for (std::uint64_t nth = 1; nth <= operations; ++nth) {
    ini.put(before);
    fail_file_operation_at(nth);
    const bool succeeded = ini_write(ini.path, "duder", "Color Mode", "106");
    // Disarmed before the checks, so the fault cannot reach beyond the write under test.
    fail_file_operation_at(0);
    // A failed operation may still end in success if the write can do without it. What counts is
    // that the text agrees with the result: all new on true, all old on false, never a mixture.
    EXPECT_EQ(read_text(ini.path), succeeded ? after : before) << nth;
    EXPECT_EQ(files_beside(ini.path).size(), 1u) << nth;
  }
}

// A profile that is a symbolic link stays one: the file it names takes the new text, in its
// own folder, and keeps its owner and its permissions.
TEST(IniWrite, AProfileKeepsItsLinkItsOwnerAndItsPermissions) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("metaink-linked-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "real");
  const std::filesystem::path real = folder / "real" / "filter.ini";
  const std::filesystem::path link = folder / "filter.ini";
  std::ofstream(real, std::ios::binary) << "[duder]\nColor Mode=103\n";
  // The target is relative and is resolved from the folder of the link, not from the working
  // directory.
  std::filesystem::create_symlink(std::filesystem::path("real") / "filter.ini", link);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // Another user's profile, as a host running with more rights than its user finds it.
  const bool root = ::geteuid() == 0;
  // Giving a file to another user takes root's rights, so ownership is set and checked only then.
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
  }
  EXPECT_TRUE(ini_write(link.string(), "duder", "Color Mode", "106"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(real.string()), "[duder]\nColor Mode=106\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  // The mask 07777 takes in the set-id and sticky bits besides the nine permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
  // Nothing is left beside the link or the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_EQ(files_beside(real.string()).size(), 1u);
  std::filesystem::remove_all(folder);
}

TEST(Profiles, TheLibrarysProfileIsNamedAfterItsFile) {
  const std::string name = module_profile_name();
  // Stops the test on a short name, for which size() - 4 below would wrap around.
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(name.find('/'), std::string::npos);
  // The first dot is also the one that starts ".ini", so no part of the library's own suffix
  // remains in the name.
  EXPECT_EQ(name.find('.'), name.size() - 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".ini");
}

TEST(Profiles, TheHostsFilterDataDirectoryComesBeforeTheEnvironment) {
  const char* saved = std::getenv("METAINK_FILTER_DATA");
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("METAINK_FILTER_DATA", "/from/the/environment/", 1);
  // The trailing slash of the variable is dropped.
  EXPECT_EQ(filter_data_directory(), "/from/the/environment");
  set_filter_data_directory("/set/by/host");
  EXPECT_EQ(filter_data_directory(), "/set/by/host");
  // Null withdraws the host's choice, and the environment counts again.
  set_filter_data_directory(nullptr);
  EXPECT_EQ(filter_data_directory(), "/from/the/environment");
  ::unsetenv("METAINK_FILTER_DATA");
  const char* home = std::getenv("HOME");
  // The folder under HOME is the fallback when neither variable is set, so it is checked only
  // where XDG_CONFIG_HOME is absent and HOME has a value.
  if (std::getenv("XDG_CONFIG_HOME") == nullptr && home != nullptr && *home != 0) {
    EXPECT_EQ(filter_data_directory(), std::string(home) + "/.config/metaink");
  }
  if (saved != nullptr) ::setenv("METAINK_FILTER_DATA", kept.c_str(), 1);
}

TEST(Profiles, FileExistsIsFalseForDirectories) {
  const ScratchIni ini;
  EXPECT_TRUE(file_exists(ini.path));
  EXPECT_FALSE(file_exists(working_directory()));
  EXPECT_FALSE(file_exists(ini.path + ".missing"));
}

TEST(Resources, StringsAreFoundByTheirSixteenBitNumber) {
  const std::uint64_t own = module_handle();
  EXPECT_EQ(load_string(own, 4), std::optional<std::string_view>("Driver"));
  // Negative numbers are looked up as their unsigned 16-bit form: 65535 stands for -1, and 65536 -
  // 55 = 65481 for -55.
  EXPECT_EQ(load_string(own, 65535), std::optional<std::string_view>("General error"));
  EXPECT_EQ(load_string(own, 64511), std::optional<std::string_view>("Error %d"));
  EXPECT_EQ(load_string(own, 64512), std::optional<std::string_view>("Message %d"));
  EXPECT_EQ(load_string(own, 65536 - 55),
            std::optional<std::string_view>("Invalid Red Color:  must be 0-255."));
  EXPECT_EQ(load_string(own, 65536 - 8), std::nullopt);  // -8 has no text
  // The strings belong to this module's handle; another value finds nothing, even for a number
  // that exists.
  EXPECT_EQ(load_string(own + 1, 4), std::nullopt);
  EXPECT_EQ(host_string("bbb36bed-33e1-41cd-936c-412958942297"), "FALSE");
  EXPECT_EQ(host_string("no such key"), "");
}

TEST(Resources, TheSystemsBoxWritesToStandardErrorAndTakesTheDefaultButton) {
  struct Case {
    std::uint32_t style;
    std::int32_t answer;
  };
  // The low four bits choose the set of buttons and each step of 0x100 moves the default one
  // button on. 0x104 is Yes/No with the second as default, so the answer is 7, No. 0x304 asks for
  // a fourth button that Yes/No lacks and falls back to the first, 6. The unknown set 0xF answers
  // 1, OK.
  const Case cases[] = {{0, 1},     {0x1, 1}, {0x101, 2}, {0x4, 6}, {0x104, 7},
                        {0x203, 2}, {0x2, 3}, {0x5, 4},   {0xF, 1}, {0x304, 6}};
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("Disk is full", "Import", c.style), c.answer) << c.style;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Import: Disk is full\n");
  }
}

}  // namespace
}  // namespace metaink::platform
