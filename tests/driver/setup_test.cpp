// Setup records and the profile they are read from.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "driver/d_setup/setup_record.h"
#include "driver/setup_support.h"
#include "metaink/binding.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::driver {
namespace {

using testing::ProfileDirectory;
using testing::read_text;
using testing::ScratchSetup;
using testing::write_text;

// The values under [other] differ from those under [DUDER], so a reader that honoured the section
// argument would give colour mode 107 instead of 104. Section and key names match whatever their
// case, as "DUDER" and "color mode" show.
TEST(Setup, ReadsEveryKeyOfSectionDuderWhateverSectionIsAsked) {
  ProfileDirectory dir;
  const std::string path = dir.file("filter.ini");
  write_text(path,
             "[other]\nColor Mode=107\nLine Mode=120\n"
             "[DUDER]\nDriver=duder.7;x\ncolor mode=104\nGradient Mode=0\n"
             "Emulate Transparency=false\nBackground Rect=0\nLine Mode=120\nCharacterSet=128\n"
             "Layer Support=1\nSend Metafiles=1\nBand Raster Data=1\n");
  const ScratchSetup setup(path.c_str(), "other", "mine");
  ASSERT_NE(setup.handle, 0u);
  const SetupRecord r = setup.get();
  EXPECT_EQ(field_text(r.profile_name), "mine");
  EXPECT_EQ(field_text(r.ini_section), "duder");
  EXPECT_EQ(field_text(r.ini_path), path);
  EXPECT_EQ(field_text(r.driver_string), "duder.7;x");
  EXPECT_EQ(r.colour_mode, 104);
  EXPECT_EQ(r.gradient_mode, 0);
  EXPECT_EQ(r.emulate_transparency, 0);
  EXPECT_EQ(r.background_rectangle, 0);
  EXPECT_EQ(r.line_mode, 120);
  EXPECT_EQ(r.character_set, 128);
  // The character set is also kept in the process-wide globals, so both places have to agree after
  // a profile is read.
  EXPECT_EQ(setup_globals().character_set, 128);
  EXPECT_EQ(r.layer_support, 1);
  EXPECT_EQ(r.send_metafiles, 1);
  EXPECT_EQ(r.band_raster_data, 1);
  // The profile sets neither the text mode nor the fill mode, so both keep their defaults.
  EXPECT_EQ(r.text_mode, 115);
  EXPECT_EQ(r.fill_mode, 122);
  EXPECT_EQ(setup_globals().current_handle, setup.handle);
}

TEST(Setup, WithoutAProfileEverySettingHasItsDefault) {
  ProfileDirectory dir;  // holds no profile
  const ScratchSetup setup;
  const SetupRecord r = setup.get();
  EXPECT_EQ(field_text(r.profile_name), "duder");
  EXPECT_EQ(field_text(r.ini_path), "");
  EXPECT_EQ(field_text(r.driver_string), "duder.3");
  EXPECT_EQ(r.colour_mode, 103);
  EXPECT_EQ(r.gradient_mode, 1);
  EXPECT_EQ(r.emulate_transparency, 1);
  EXPECT_EQ(r.background_rectangle, 1);
  EXPECT_EQ(r.line_mode, 119);
  EXPECT_EQ(r.character_set, 1);
  EXPECT_EQ(r.layer_support + r.send_metafiles + r.band_raster_data + r.force_standard_wmf, 0);
  EXPECT_EQ(r.host, nullptr);
}

// The profile is chosen when the record is created, so each case puts the library's profile in
// place or removes it first. A given path wins only if its file exists and fits the field;
// otherwise the library's profile is taken, and failing that the path stays empty.
TEST(Setup, ProfileIsTheGivenFileElseTheLibrarysInTheFilterDataDirectory) {
  ProfileDirectory dir;
  const std::string given = dir.file("given.ini");
  write_text(given, "[duder]\nColor Mode=105\n");
  const std::string too_long = dir.directory + "/" + std::string(300, 'x') + ".ini";
  struct Case {
    const char* what;
    std::string argument;
    bool library_profile_exists;
    std::string wanted;  // the INI path field
  };
  const Case cases[] = {
      {"an existing file", given, true, given},
      {"a missing file", dir.file("missing.ini"), true, dir.library_profile},
      {"a path too long for the field", too_long, true, dir.library_profile},
      {"no path", "", true, dir.library_profile},
      {"neither", dir.file("missing.ini"), false, ""},
  };
  for (const Case& c : cases) {
    if (c.library_profile_exists)
      write_text(dir.library_profile, "[duder]\nColor Mode=106\n");
    else
      std::remove(dir.library_profile.c_str());
    // The string constructor hands on c_str(), so the "no path" case arrives as an empty string
    // and not as null.
    const ScratchSetup setup(c.argument);
    EXPECT_EQ(field_text(setup.get().ini_path), c.wanted) << c.what;
  }
}

// The path is both input and output: on 0 it is overwritten with the profile found, on 1 it is
// left as it came.
TEST(Setup, LocateProfileLeavesThePathWhenNothingIsFound) {
  ProfileDirectory dir;
  char path[kSetupPathSize] = "missing.ini";
  EXPECT_EQ(locate_profile(path), 1);
  EXPECT_STREQ(path, "missing.ini");
  // An empty file is enough, since the search asks only whether the profile exists and does not
  // look for a section in it.
  write_text(dir.library_profile, "");
  EXPECT_EQ(locate_profile(path), 0);
  EXPECT_EQ(std::string(path), dir.library_profile);
  // The destructor of dir sets the host's directory back to null, so this overlong one does not
  // outlast the test.
  mi_set_filter_data_directory((dir.directory + "/" + std::string(260, 'd')).c_str());
  char other[kSetupPathSize] = "";
  EXPECT_EQ(locate_profile(other), 1);  // the combined path cannot fit
  EXPECT_STREQ(other, "");
}

// The system measures a path in UTF-16 units: a folder of 80 CJK characters is 240 bytes of
// UTF-8 but 80 units, well within its limit.
TEST(Setup, AProfileInAFolderOfWideCharactersIsRead) {
  ProfileDirectory dir;
  std::string folder = dir.directory + "/";
  // One character, three bytes in UTF-8 and a single unit in UTF-16.
  for (int i = 0; i < 80; ++i) folder += "\xe6\xbc\xa2";
  const std::filesystem::path wide_folder(platform::utf8_to_utf16(folder));
  ASSERT_TRUE(std::filesystem::create_directories(wide_folder));
  std::ofstream(wide_folder / "filter.ini", std::ios::binary) << "[duder]\nColor Mode=106\n";
  const std::string path = folder + "/filter.ini";
  // Makes sure the case bites: a limit of 260 counted in bytes would refuse this path, while
  // counted in UTF-16 units it passes.
  ASSERT_GT(path.size(), 260u);
  const ScratchSetup setup(path);
  EXPECT_EQ(field_text(setup.get().ini_path), path);
  EXPECT_EQ(setup.get().colour_mode, 106);
  // Written back there too.
  std::int32_t inverse = 102;
  // The escape does not store the number it is given: 102 goes in and the profile then reads 104,
  // which is what the search below looks for.
  EXPECT_EQ(EscapeSetup(setup.handle, SETUP_ESCAPE_COLOUR_MODE, 4, &inverse, nullptr, 1), 1);
  std::ifstream in(wide_folder / "filter.ini", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("Color Mode=104"), std::string::npos) << text;
}

// Numbers are read up to the first character that is no digit, so " 12abc" gives 12 and "abc"
// gives 0, and a value too large stops at INT_MAX. An empty number takes the default, but an empty
// Emulate Transparency counts as false. The character set keeps its low byte only: 300 - 256 = 44,
// and -1 becomes 255.
TEST(Setup, MalformedAndMissingValuesReadAsTheProfileReaderGivesThem) {
  ProfileDirectory dir;
  struct Case {
    const char* line;
    // A pointer to member lets each row name the field that its line should change.
    std::int32_t SetupRecord::*field;
    std::int32_t wanted;
  };
  const Case cases[] = {
      {"Color Mode=abc", &SetupRecord::colour_mode, 0},
      {"Color Mode=", &SetupRecord::colour_mode, 103},
      {"Gradient Mode= 12abc", &SetupRecord::gradient_mode, 12},
      {"Gradient Mode=-3", &SetupRecord::gradient_mode, -3},
      {"Layer Support=99999999999", &SetupRecord::layer_support, INT_MAX},
      {"CharacterSet=300", &SetupRecord::character_set, 44},
      {"CharacterSet=-1", &SetupRecord::character_set, 255},
      {"Emulate Transparency=tRuE", &SetupRecord::emulate_transparency, 1},
      {"Emulate Transparency=yes", &SetupRecord::emulate_transparency, 0},
      {"Emulate Transparency=", &SetupRecord::emulate_transparency, 0},
      {"Emulate Transparency", &SetupRecord::emulate_transparency, 1},  // no "=": missing
      {"; Line Mode=120", &SetupRecord::line_mode, 119},
  };
  for (const Case& c : cases) {
    // The file is truncated on each write, so a case sees its own line and no key left by the one
    // before.
    write_text(dir.library_profile, std::string("[duder]\n") + c.line + "\n");
    const ScratchSetup setup;
    EXPECT_EQ(setup.get().*c.field, c.wanted) << c.line;
  }
  // The setting is 8 + 40 = 48 characters long and the field keeps the first 20: "duder.2;" and
  // twelve of the z's.
  write_text(dir.library_profile, "[duder]\nDriver=duder.2;" + std::string(40, 'z') + "\n");
  const ScratchSetup setup;
  EXPECT_EQ(field_text(setup.get().driver_string), "duder.2;" + std::string(12, 'z'));
}

TEST(Setup, ARasterFilterKeepsNoBackground) {
  ProfileDirectory dir;
  write_text(dir.library_profile, "[duder]\nBackground Rect=1\n");
  const ScratchSetup setup;
  {
    // Set by hand after creation, in a block of its own so that the lock is released before the
    // profile is read again.
    const LockedSetup locked(setup.handle);
    locked.record->raster_filter = 1;
  }
  // Takes no handle: it works on the current record, which is the one just created. The profile
  // still asks for a background, and the raster flag overrules it.
  read_profile();
  EXPECT_EQ(setup.get().background_rectangle, 0);
}

// The kind is the number right after the first dot, of three digits at most: "duder.1234" gives
// 123 and "duder.1x" gives 1. A dot behind the semicolon does not count, "a.b.7" has no digit
// after its first dot, and zero is no kind. With the second argument true, the answer is 3 even
// for a string without a number.
TEST(Setup, DriverStringGivesTheOutputKind) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> kind;
  };
  const Case cases[] = {
      {"duder.7;x.2", 7}, {"duder.2", 2}, {"duder.3", 3},  {"duder.1234", 123},
      {"duder.06", 6},    {"duder", {}},  {"duder.0", {}}, {"duder.", {}},
      {"duder;x.7", {}},  {"a.b.7", {}},  {"duder.1x", 1}, {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(output_kind_of(c.text, false), c.kind) << c.text;
  EXPECT_EQ(output_kind_of("duder.7", true), 3);
  EXPECT_EQ(output_kind_of("duder", true), 3);
}

// Settings 103 to 107 map to setting - 103, so 105 gives 2; the values just outside that range,
// and 0, fall back to index 0.
TEST(Setup, ColourModeSettingsGiveTheDriversTranslation) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{103, 0}, {104, 1}, {105, 2}, {106, 3},
                                                         {107, 4}, {102, 0}, {108, 0}, {0, 0}};
  for (const auto& [setting, index] : cases)
    EXPECT_EQ(colour_mode_index(setting), index) << setting;
}

TEST(Setup, DestroyingAnotherRecordKeepsTheCurrentOne) {
  ProfileDirectory dir;
  const std::uint64_t first = CreateSetup(0, nullptr, nullptr, nullptr);
  const std::uint64_t second = CreateSetup(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(setup_globals().current_handle, second);
  EXPECT_EQ(DestroySetup(first), 0);
  EXPECT_FALSE(platform::global_is_live(first));
  // The lock yields the address of the second record, to compare with the current one. It is
  // paired with the unlock below before that record is destroyed.
  EXPECT_EQ(current_setup(), static_cast<SetupRecord*>(platform::global_lock(second)));
  platform::global_unlock(second);
  EXPECT_EQ(DestroySetup(second), 0);
  // Destroying the current record clears the handle, so nothing goes on using a freed block.
  // Destroying handle 0 is accepted and returns 0 as well.
  EXPECT_EQ(setup_globals().current_handle, 0u);
  EXPECT_EQ(current_setup(), nullptr);
  EXPECT_EQ(DestroySetup(0), 0);
}

TEST(Setup, CreationFailsCleanlyWhenMemoryIsExhausted) {
  ProfileDirectory dir;
  const ScratchSetup kept;
  // Makes the next allocation fail; 0 further down switches this off again before the remaining
  // check and the teardown. The failed creation must leave the earlier record current.
  platform::fail_allocation_at(1);
  EXPECT_EQ(CreateSetup(0, nullptr, nullptr, nullptr), 0u);
  platform::fail_allocation_at(0);
  EXPECT_EQ(setup_globals().current_handle, kept.handle);
}

TEST(Setup, EditingWithoutDialogsLeavesTheSettingsAsTheyAre) {
  ProfileDirectory dir;
  EXPECT_EQ(EditSetup(0, 0, 0), -1);
  // Both records are created before any profile is written, so this one has no file behind it and
  // EditSetup returns 0. The other is created last and is therefore current until the edit makes
  // the edited record current.
  const ScratchSetup without_profile;
  const ScratchSetup other;
  EXPECT_EQ(EditSetup(without_profile.handle, 77, 0), 0);
  EXPECT_EQ(without_profile.get().edit_argument, 77u);
  EXPECT_EQ(setup_globals().current_handle, without_profile.handle);

  write_text(dir.library_profile, "[duder]\nColor Mode=104\n");
  const ScratchSetup with_profile;
  // With a profile, the edit ends with result 2, cancel, which the record keeps and the escape
  // below reports as 1.
  EXPECT_EQ(EditSetup(with_profile.handle, 5, 0), 2);
  EXPECT_EQ(with_profile.get().dialog_result, 2);
  EXPECT_EQ(with_profile.get().colour_mode, 104);
  std::uint16_t cancelled = 0;
  EXPECT_EQ(EscapeSetup(with_profile.handle, SETUP_ESCAPE_CANCELLED, 2, nullptr, &cancelled, 0), 1);
  EXPECT_EQ(cancelled, 1);
  // Compared whole, so a rewrite of the file with the same settings in another layout would fail
  // too.
  EXPECT_EQ(read_text(dir.library_profile), "[duder]\nColor Mode=104\n");
}

#if defined(METAINK_SHARED_LIBRARY)
// A library under a codec's name shares its host's setup: the driver it opens without a record
// takes the current one, and leaves it to its owner when it closes.
TEST(Setup, ALibraryThatSharesItsHostsSetupLeavesTheRecordToItsOwner) {
  ProfileDirectory dir;
  const std::string copy = dir.file("codec.LZW");
  std::filesystem::copy_file(METAINK_SHARED_LIBRARY, copy);
  void* library = platform::library_open(copy);
  ASSERT_NE(library, nullptr);
  // The first argument serves only for its type; the address returned is the one in the loaded
  // copy, so the calls below run there and not in the test's own library.
  const auto find = [&](auto* type, const char* name) {
    return reinterpret_cast<decltype(type)>(platform::library_symbol(library, name));
  };
  auto* alloc = find(&mi_global_alloc, "mi_global_alloc");
  auto* create = find(&CreateSetup, "CreateSetup");
  auto* prefer = find(&TVXImportPref, "TVXImportPref");
  auto* escape = find(&EscapeSetup, "EscapeSetup");
  auto* destroy = find(&DestroySetup, "DestroySetup");
  auto* open = find(&C_OpenCGI, "C_OpenCGI");
  auto* init = find(&C_Init, "C_Init");
  auto* term = find(&C_Term, "C_Term");
  auto* close = find(&C_CloseCGI, "C_CloseCGI");
  ASSERT_TRUE(alloc && create && prefer && escape && destroy && open && init && term && close);

  // A library under a codec's name makes no record of its own: it returns the current one, or 0
  // while there is none.
  EXPECT_EQ(create(0, nullptr, nullptr, nullptr), 0u);  // nothing to share yet
  // The block comes from the loaded copy's own allocator, as the handle is passed back to that
  // copy from here on.
  const std::uint64_t host = alloc(sizeof(SetupRecord));
  ASSERT_NE(host, 0u);
  EXPECT_EQ(prefer(host, 0, 0, nullptr, 0, nullptr), 0);  // makes it current
  EXPECT_EQ(create(0, nullptr, nullptr, nullptr), host);
  std::uint8_t keep_background = 1;
  EXPECT_EQ(escape(host, SETUP_ESCAPE_BACKGROUND, 1, &keep_background, nullptr, 0), 1);

  BindingContext* ctx = open();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(init(ctx, "", "", 1, 0, nullptr), 0);
  EXPECT_EQ(term(ctx), 0);
  close(ctx);
  // Starts at a value the escape would not give, so the 1 read back was really written. It also
  // shows that the host's record outlived the driver's opening and closing.
  std::int32_t background = -1;
  EXPECT_EQ(escape(host, SETUP_ESCAPE_GET_BACKGROUND, 4, nullptr, &background, 0), 1);
  EXPECT_EQ(background, 1);
  EXPECT_EQ(destroy(host), 0);
  EXPECT_EQ(escape(host, SETUP_ESCAPE_GET_BACKGROUND, 4, nullptr, &background, 0), -1);
  // The library stays loaded: its process-wide blocks live as long as the process.
}
#endif

TEST(Setup, VersionIsOneValueUnderBothNamesAndInTheBindingTable) {
  EXPECT_EQ(C_InqCGIVersion(), 0x2000006u);
  EXPECT_EQ(VLSGetFilterVersion(), 0x2000006u);
  BindingContext* ctx = C_OpenCGI();
  ASSERT_NE(ctx, nullptr);
  void** table = C_GetGDSFAddr(ctx);
  ASSERT_NE(table, nullptr);
  using Version = std::uint32_t (*)();
  // The table holds untyped pointers, so entry 351 must be cast back to its exact signature before
  // the call, which is made while the context is still open.
  EXPECT_EQ(reinterpret_cast<Version>(table[351])(), 0x2000006u);
  C_CloseCGI(ctx);
}

// Detach is sent first to show that it stores the module just as attach does and does not clear
// it. Passing the module's own handle leaves the process as it was for other tests.
TEST(Setup, EntryRoutineStoresTheModuleOnEveryNotification) {
  const std::uint64_t own = module_instance();
  EXPECT_NE(own, 0u);
  EXPECT_EQ(library_entry(own, kProcessDetach), 1);
  EXPECT_EQ(library_entry(own, kProcessAttach), 1);
  EXPECT_EQ(module_instance(), own);
}

}  // namespace
}  // namespace metaink::driver
