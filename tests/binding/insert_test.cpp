// The insert elements as the binding writes them, the filter names of formats, and the I/O
// procedure that confines a nested filter to its window.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "binding/insert.h"
#include "metaink/io.h"
#include "platform/modules.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

constexpr element::Code kInsertObject = 1054;
constexpr element::Code kInsertOleObject = 1055;
// Indexes into the context's capabilities array. The tests overwrite these entries after attaching
// to steer an insert call towards one form or another.
constexpr std::size_t kCapInsertObject = 34;
constexpr std::size_t kCapOleFile = 99;
constexpr std::size_t kCapOleWindow = 100;

// The folder of the test program, which stands for the library here, as the build names it;
// a drive-letter path (the Windows build under Wine, whose Z: is the root) is read as that.
const std::string kLibraryFolder = std::string(METAINK_TEST_DRIVER_DIR) + "/";

// Brings a path to the form of kLibraryFolder: absolute, without dot segments, without a drive
// letter and with forward slashes. For example, Z:\lib\vlwmf2.flt becomes /lib/vlwmf2.flt.
std::string as_built(const std::string& path) {
  std::string out = std::filesystem::absolute(path).lexically_normal().string();
  if (out.size() >= 2 && out[1] == ':') out.erase(0, 2);
  for (char& c : out) c = c == '\\' ? '/' : c;
  return out;
}

TEST(InsertFilterName, FormatsNameTheirFilterBesideTheLibrary) {
  const struct {
    std::uint16_t type;
    const char* file;
  } cases[] = {{0x1A00, "vlwmf2.flt"}, {0xE300, "vpppt2.flt"}, {0x6B00, "vbtif2.flt"},
               {0x2100, "vlsat2.flt"}, {0x0205, "vlcgm2.flt"}, {0x6F00, "vbpsd2.flt"}};
  for (const auto& c : cases) {
    std::string path;
    EXPECT_TRUE(binding::import_filter_name(c.type, path)) << c.type;
    EXPECT_EQ(as_built(path), kLibraryFolder + c.file) << c.type;
  }
  std::string path;
  // An unlisted type returns false, yet the path still receives the library folder with its
  // closing slash.
  EXPECT_FALSE(binding::import_filter_name(0x7700, path));
  EXPECT_EQ(as_built(path), kLibraryFolder);
}

// A window of 50 bytes at 100 in a file of 300.
TEST(InsertWindow, TheProcedureKeepsToItsWindow) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE);
  ASSERT_NE(file, nullptr);
  const std::string bytes(300, 'x');
  vlsWrite(file, bytes.data(), 300);
  // The callback gets the address of this struct as its integer handle, so the order and width of
  // the fields must match what it reads there. The end is exclusive: 150 - 100 gives the 50 bytes.
  struct Source {
    VlsFile* file;
    std::int64_t start, end;
  } source{file, 100, 150};
  const auto handle = reinterpret_cast<std::uint64_t>(&source);
  const auto call = [&](std::uint32_t operation, void* buffer, std::uint32_t count) {
    return binding::import_stream_callback(handle, operation, buffer, count);
  };
  char buffer[80];
  // The write left the position at 300, outside the window. The full 50 bytes read next show that
  // it was first brought to 100.
  EXPECT_EQ(call(VLS_IO_OPEN, nullptr, 0), static_cast<std::int64_t>(handle));
  EXPECT_EQ(call(VLS_IO_READ, buffer, 80), 50);
  EXPECT_EQ(call(VLS_IO_READ, buffer, 80), 0);
  std::int32_t distance = 0;
  // For a seek the buffer holds the distance and the count holds the origin: 0 for the start, 1
  // for the current position, 2 for the end. Results count from the window's start, so the end is
  // 50 and not 150.
  EXPECT_EQ(call(VLS_IO_SEEK, &distance, 2), 50);
  distance = 60;
  // 60 from the window's start would be byte 160 of the file, past the end at 150.
  EXPECT_EQ(call(VLS_IO_SEEK, &distance, 0), -1);
  EXPECT_EQ(vlsSeek(file, 0, 1), 150) << "a refused seek leaves the position";
  distance = -30;
  // The current position is 150, so -30 leads to byte 120, which is 20 within the window.
  EXPECT_EQ(call(VLS_IO_SEEK, &distance, 1), 20);
  // An origin other than 0, 1 and 2 gives 0, not the -1 of a seek out of range.
  EXPECT_EQ(call(VLS_IO_SEEK, &distance, 7), 0);
  EXPECT_EQ(call(VLS_IO_WRITE, buffer, 1), 0);
  EXPECT_EQ(call(VLS_IO_CLOSE, nullptr, 0), 0);
  // The last seek with a known origin went to 120, but after the close the file stands at the end
  // of the window.
  EXPECT_EQ(vlsSeek(file, 0, 1), 150);
  // Without a source.
  EXPECT_EQ(binding::import_stream_callback(0, VLS_IO_READ, buffer, 1), 0);
  EXPECT_EQ(binding::import_stream_callback(0, VLS_IO_CLOSE, nullptr, 0), 1);
  EXPECT_EQ(binding::import_stream_callback(0, VLS_IO_ATTRIBUTES, nullptr, 0), 0);
  vlsCloseandDelete(file, nullptr);
}

const CgiPoint kCorners[2] = {{cgi_f64(1), cgi_f64(2)}, {cgi_f64(3), cgi_f64(4)}};

// An attached context with real coordinates, as kCorners needs. The recorder is cleared last, so
// the elements that a test counts come from its own calls.
struct Inserting : Attached {
  explicit Inserting(std::uint32_t insert_capability) {
    ctx_capability(kCapInsertObject, insert_capability);
    CSetVDCType(ctx, 1);
    driver->clear();
  }
  void ctx_capability(std::size_t entry, std::uint32_t value) { ctx->capabilities[entry] = value; }
};

TEST(InsertObject, OtherKindsCarryOnlyTheirCorners) {
  Inserting a(0);
  CgiInsertRecord object{};
  object.kind = 3;
  EXPECT_EQ(C_InsertObject(a.ctx, kCorners, &object), 0);
  EXPECT_EQ(a.last().code(), kInsertObject);
  EXPECT_EQ(a.read_last().length(), 48u);
}

// The temporary stream is closed at the end of its statement, so the file is complete on disk
// before the path is returned.
std::string file_with(const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << "x";
  return path;
}

bool exists(const std::string& path) { return platform::file_exists(path); }

// Both references ask for removal of their file. The record starts zeroed and each copy stops one
// byte short of the array, so a name stays terminated even when it is cut.
CgiOleObject linked(const std::string& object, const std::string& presentation,
                    std::uint16_t kind) {
  CgiOleObject ole{};
  std::strncpy(ole.object.name, object.c_str(), sizeof ole.object.name - 1);
  std::strncpy(ole.presentation.name, presentation.c_str(), sizeof ole.presentation.name - 1);
  ole.object.kind = kind;
  ole.presentation.kind = 1;
  ole.object.remove = ole.presentation.remove = 1;
  return ole;
}

TEST(InsertOleObject, ANativeDriverGetsTheElementAndTheFilesStay) {
  Inserting a(0);
  a.ctx_capability(kCapOleFile, 0);
  a.ctx_capability(kCapOleWindow, 0xFFFFFFFFu);
  const std::string first = file_with("ole1"), second = file_with("ole2");
  const CgiOleObject ole = linked(first, second, 2);
  C_InsertOleObject(a.ctx, kCorners, &ole);
  ASSERT_EQ(a.driver->elements.size(), 1u);
  element::RecordReader r = a.read_last();
  EXPECT_EQ(r.code(), kInsertOleObject);
  // The same 48 bytes as the element with only its corners, then two references of 268 bytes.
  EXPECT_EQ(r.length(), 48u + 2 * 268u);
  r.point();
  r.point();
  const auto refs = r.raw(2 * 268);
  std::uint32_t length = 0;
  // A reference begins with the four-byte length of its name, and the name follows. The second one
  // therefore has its name at 268 + 4.
  std::memcpy(&length, refs.data(), 4);
  EXPECT_EQ(length, first.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(refs.data() + 268 + 4)), second);
  EXPECT_TRUE(exists(first) && exists(second));
}

TEST(InsertOleObject, OtherwiseTheGroupedFallbackDeletesTheFlaggedFiles) {
  Inserting a(0);
  a.ctx_capability(kCapOleFile, 0);
  a.ctx_capability(kCapOleWindow, 0);
  const std::string first = file_with("ole3"), second = file_with("ole4");
  const CgiOleObject ole = linked(first, second, 1);
  C_InsertOleObject(a.ctx, kCorners, &ole);
  EXPECT_EQ(a.driver->codes(),
            (std::vector<element::Code>{element::kBeginGroup, kInsertObject, element::kEndGroup}));
  // Element 1 is the insert itself, between the begin and the end of the group.
  element::RecordReader r = a.driver->elements[1].reader();
  r.point();
  r.point();
  r.align(8);
  const auto description = r.raw(264);
  std::uint16_t type = 0;
  // The 16-bit type lies at offset 2 of the description and the file name at offset 12. The name
  // is that of the presentation, not of the object.
  std::memcpy(&type, description.data() + 2, 2);
  EXPECT_EQ(type, 0x1A00);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(description.data() + 12)), second);
  // The object's file goes too, although the element named only the presentation.
  EXPECT_FALSE(exists(first));
  EXPECT_FALSE(exists(second));
}

}  // namespace
}  // namespace metaink::test
