#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "io/codecs/span_source.h"
#include "io/formats/files.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::io {
namespace {

using testing::Bytes;
using testing::read_rest;
using testing::TempFile;

std::string data_dir() {
  const char* dir = std::getenv("METAINK_TEST_DATA");
  return dir != nullptr ? dir : "tests/data";
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// What `gsf cat` gives for a stream.
Bytes gsf_cat(const std::string& file, const std::string& stream) {
  const TempFile out(Bytes{});
  const std::string command =
      "gsf cat '" + file + "' '" + stream + "' 2>/dev/null >'" + out.path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << stream;
  return out.contents();
}

Bytes stream_bytes(VlsFile* storage, const char* name) {
  VlsFile* stream = vlsOpenStream(storage, name);
  if (stream == nullptr) return {};
  Bytes bytes = read_rest(stream, 65536);
  EXPECT_EQ(vlsCloseStream(stream), 0);
  return bytes;
}

// The streams of the created file, by path.
struct Layout {
  std::map<std::string, Bytes> streams;
};

// A root with streams "a" and "B", a storage "docs" holding a storage "inner"; streams of 0,
// 100, 4095, 4096, 10000 bytes and 8 MB, written a piece of each in turn; one patched after a
// seek back.
Layout create(VlsFile* output) {
  Layout layout;
  VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
  VlsFile* docs = vlsCreateStorage(output, root, "docs");
  VlsFile* inner = vlsCreateStorage(output, docs, "inner");
  EXPECT_NE(inner, nullptr);
  EXPECT_EQ(vlsCreateStorage(output, root, "DOCS"), nullptr);  // equal ignoring case
  EXPECT_EQ(vlsCreateStream(root, "a name longer than thirty-one chars"), nullptr);
  struct Planned {
    VlsFile* storage;
    const char* name;
    const char* path;
    std::size_t size;
  };
  const Planned planned[] = {
      {root, "a", "a", 100},
      {root, "B", "B", 4095},
      {root, "empty", "empty", 0},
      {docs, "exact", "docs/exact", 4096},
      {docs, "ten", "docs/ten", 10000},
      {inner, "big", "docs/inner/big", 8u << 20},
  };
  std::vector<VlsFile*> files;
  for (const Planned& p : planned) {
    layout.streams[p.path] =
        codecs::testing::sample_data(p.size, static_cast<std::uint32_t>(p.size));
    files.push_back(vlsCreateStream(p.storage, p.name));
    EXPECT_NE(files.back(), nullptr) << p.name;
  }
  constexpr std::size_t kPiece = 3000;
  for (std::size_t at = 0; at < (8u << 20); at += kPiece) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const Bytes& bytes = layout.streams[planned[i].path];
      if (at >= bytes.size()) continue;
      const std::size_t n = std::min(kPiece, bytes.size() - at);
      EXPECT_EQ(vlsWrite(files[i], bytes.data() + at, static_cast<std::int32_t>(n)),
                static_cast<std::int32_t>(n));
    }
  }
  // A patch inside bytes that already reached sectors, and one still buffered.
  Bytes& ten = layout.streams["docs/ten"];
  for (const std::int32_t at : {10, 9990}) {
    EXPECT_EQ(vlsSeek(files[4], at, 0), at);
    const std::uint8_t patch[4] = {1, 2, 3, 4};
    EXPECT_EQ(vlsWrite(files[4], patch, 4), 4);
    std::copy(patch, patch + 4, ten.begin() + at);
  }
  for (VlsFile* file : files) EXPECT_EQ(vlsCloseStream(file), 0);
  EXPECT_EQ(vlsCloseStorage(inner), 0);
  EXPECT_EQ(vlsCloseStorage(docs), 0);
  EXPECT_EQ(vlsCloseStorage(root), 0);
  return layout;
}

TEST(CompoundFiles, CreatedFileIsExtractedExactlyByOtherReaders) {
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  const Layout layout = create(output);
  ASSERT_EQ(vlsClose(output), 0);

  std::string command = "/usr/bin/python3 '" + data_dir() + "/check_ole.py' '" + temp.path + "'";
  std::vector<std::unique_ptr<TempFile>> expected;
  for (const auto& [path, bytes] : layout.streams) {
    expected.push_back(std::make_unique<TempFile>(bytes));
    command += " '" + path + "=" + expected.back()->path + "'";
    if (!bytes.empty()) {
      EXPECT_EQ(gsf_cat(temp.path, path), bytes) << path;
    }
  }
  EXPECT_EQ(std::system(command.c_str()), 0);

  // And by our own reader.
  VlsFile* file = temp.open();
  VlsFile* root = vlsOpenStorage(file, "any name");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(stream_bytes(root, "A"), layout.streams.at("a"));
  EXPECT_EQ(stream_bytes(root, "b"), layout.streams.at("B"));
  VlsFile* docs = vlsOpenStorage(root, "Docs");
  VlsFile* inner = vlsOpenStorage(docs, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(stream_bytes(docs, "ten"), layout.streams.at("docs/ten"));
  EXPECT_EQ(stream_bytes(inner, "big"), layout.streams.at("docs/inner/big"));
  EXPECT_EQ(vlsOpenStream(root, "missing"), nullptr);
  EXPECT_EQ(vlsCloseStorage(inner), 0);
  EXPECT_EQ(vlsCloseStorage(docs), 0);
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(file), 0);
}

TEST(CompoundFiles, StreamsReadAndSeekWithinTheirSize) {
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  // The format's own byte order holds whatever the caller set for its values.
  ASSERT_EQ(vlsSetDataFormat(output, 1, 0), 0);
  VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
  const Bytes data = codecs::testing::sample_data(100, 3);
  VlsFile* created = vlsCreateStream(root, "s");
  ASSERT_EQ(vlsWrite(created, data.data(), 100), 100);
  std::uint8_t byte = 0;
  EXPECT_EQ(vlsRead(created, &byte, 1), -1);  // a created stream is not read
  EXPECT_EQ(vlsCloseStream(created), 0);
  EXPECT_EQ(vlsOpenStream(root, "s"), nullptr);  // nor opened while it is being made
  EXPECT_EQ(vlsCloseStorage(root), 0);

  std::uint16_t order = 0, floats = 0;
  vlsGetDataFormat(output, &order, &floats);
  EXPECT_EQ(order, 1);
  vlsClose(output);
  const std::string check =
      "/usr/bin/python3 '" + data_dir() + "/check_ole.py' '" + temp.path + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);

  VlsFile* file = temp.open();
  vlsSetDataFormat(file, 1, 0);
  root = vlsOpenStorage(file, nullptr);
  VlsFile* stream = vlsOpenStream(root, "S");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(vlsSeek(stream, 50, 0), 50);
  Bytes got(200);
  EXPECT_EQ(vlsRead(stream, got.data(), 200), 50);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, data.begin() + 50));
  EXPECT_EQ(vlsSeek(stream, 10, 2), 90);
  EXPECT_EQ(vlsSeek(stream, 150, 0), 100);
  EXPECT_EQ(vlsSeek(stream, 1, 3), -1);
  EXPECT_EQ(vlsSeek(stream, 0, 1), 100);
  EXPECT_EQ(vlsWrite(stream, data.data(), 1), -1);  // an opened stream is not written
  vlsCloseStream(stream);
  EXPECT_EQ(vlsCreateStream(root, "new"), nullptr);
  EXPECT_EQ(vlsCloseStorage(root), 0);  // opened, not created: nothing is written
  vlsClose(file);
}

TEST(CompoundFiles, FileMadeByGsfWithDifatSectorsReadsBackAndItsZlibStreamDecodes) {
  const Bytes big = codecs::testing::sample_data(8000000, 11);
  const Bytes text = codecs::testing::sample_data(300000, 12);
  const TempFile big_file(big);
  const TempFile packed_file(testing::zlib_compress(text, 15));
  const TempFile ole(Bytes{});
  ASSERT_EQ(run("cd \"$(dirname '" + big_file.path + "')\" && gsf createole '" + ole.path + "' '" +
                big_file.path + "' '" + packed_file.path + "'"),
            0);
  const auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  const Bytes before = ole.contents();
  VlsFile* file = ole.open();
  VlsFile* root = vlsOpenStorage(file, "");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(stream_bytes(root, base(big_file.path).c_str()), big);
  VlsFile* stream = vlsOpenStream(root, base(packed_file.path).c_str());
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(vlsNewIOFormatLib(stream, nullptr), 0);
  ASSERT_EQ(vlsAddIOFormat(stream, VLS_FORMAT_ZLIB), 0);
  EXPECT_EQ(read_rest(stream, 7777), text);
  EXPECT_EQ(vlsCloseStream(stream), 0);
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(file), 0);
  EXPECT_EQ(ole.contents(), before);
}

TEST(CompoundFiles, AFileOperationThatFailsIsReportedOrHarmless) {
  const Bytes small = codecs::testing::sample_data(100);
  const Bytes large = codecs::testing::sample_data(20000, 2);
  for (std::uint64_t nth = 1;; ++nth) {
    const TempFile temp(Bytes{});
    VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
    platform::fail_file_operation_at(nth);
    VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
    bool reported = root == nullptr;
    if (root != nullptr) {
      VlsFile* a = vlsCreateStream(root, "a");
      VlsFile* b = vlsCreateStream(root, "b");
      vlsWrite(a, small.data(), static_cast<std::int32_t>(small.size()));
      vlsWrite(b, large.data(), static_cast<std::int32_t>(large.size()));
      reported |= vlsCloseStream(a) != 0;
      reported |= vlsCloseStream(b) != 0;
      reported |= vlsCloseStorage(root) != 0;
    }
    reported |= vlsClose(output) != 0;
    const bool failed = platform::file_operations_counted() >= nth;
    platform::fail_file_operation_at(0);
    // Some failures do no harm (a length measured again); whatever is not reported must have
    // left a complete file.
    if (!reported) {
      VlsFile* file = temp.open();
      root = vlsOpenStorage(file, "");
      ASSERT_NE(root, nullptr) << nth;
      EXPECT_EQ(stream_bytes(root, "a"), small) << nth;
      EXPECT_EQ(stream_bytes(root, "b"), large) << nth;
      vlsCloseStorage(root);
      vlsClose(file);
    }
    if (!failed) break;
  }
}

// A file whose streams differ from each other by case or by Latin-1 letters. Names that equal
// one of them once folded as the format folds (U+00E9 to U+00C9, i to I) are refused; the rest
// stand in the format's order, which olefile (strict) checks with its own folding.
void names_fold_as_the_format_folds() {
  const std::map<std::string, Bytes> streams = {
      {"i", Bytes(10, 1)},
      {"z", Bytes(10, 2)},
      {"\xb5", Bytes(10, 3)},
      {"\xff", Bytes(10, 4)},
      {"\xe0", Bytes(10, 5)},
      {"\xe9t", Bytes(10, 6)},
      {"ab", Bytes(10, 7)},
      {"\xc0"
       "c",
       Bytes(10, 8)},
      {"SummaryInformation", Bytes(700, 9)},
  };
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
  for (const auto& [name, bytes] : streams) {
    VlsFile* s = vlsCreateStream(root, name.c_str());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(vlsWrite(s, bytes.data(), static_cast<std::int32_t>(bytes.size())),
              static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(vlsCloseStream(s), 0);
  }
  for (const char* taken : {"I", "\xc9T", "\xc9t", "\xc0", "Z", "SUMMARYINFORMATION"})
    EXPECT_EQ(vlsCreateStream(root, taken), nullptr) << taken;
  EXPECT_EQ(vlsCloseStorage(root), 0);
  ASSERT_EQ(vlsClose(output), 0);
  EXPECT_EQ(run("/usr/bin/python3 '" + data_dir() + "/check_ole.py' '" + temp.path + "'"), 0);

  // Each found by a name of the other case.
  VlsFile* file = temp.open();
  root = vlsOpenStorage(file, "");
  ASSERT_NE(root, nullptr);
  const std::pair<const char*, const char*> other_case[] = {
      {"I", "i"},
      {"Z", "z"},
      {"\xc0", "\xe0"},
      {"\xc9T", "\xe9t"},
      {"AB", "ab"},
      {"\xe0"
       "C",
       "\xc0"
       "c"},
      {"summaryinformation", "SummaryInformation"},
      {"SUMMARYINFORMATION", "SummaryInformation"},
  };
  for (const auto& [asked, stored] : other_case)
    EXPECT_EQ(stream_bytes(root, asked), streams.at(stored)) << asked;
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(file), 0);

  // Streams that another writer made, found by their names in either case. The folder is named
  // after the temporary file, so that tests running at once never share it.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("metaink-ole-names-" + std::filesystem::path(temp.path).filename().string());
  std::filesystem::create_directories(dir);
  std::map<std::string, Bytes> made = {{"SummaryInformation", Bytes(300, 1)},
                                       {"WordDocument", Bytes(5000, 2)},
                                       {"Data", Bytes(50, 3)}};
  std::string command = "cd '" + dir.string() + "' && gsf createole '" + temp.path + "'";
  for (auto& [name, bytes] : made) {
    bytes[0] = static_cast<std::uint8_t>(name.size());
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    command += " '" + name + "'";
  }
  ASSERT_EQ(run(command), 0);
  std::filesystem::remove_all(dir);
  file = temp.open();
  root = vlsOpenStorage(file, "");
  ASSERT_NE(root, nullptr);
  for (const auto& [name, bytes] : made) {
    std::string upper = name, lower = name;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    EXPECT_EQ(stream_bytes(root, upper.c_str()), bytes) << upper;
    EXPECT_EQ(stream_bytes(root, lower.c_str()), bytes) << lower;
  }
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(file), 0);

  // Every stream of a document that a word processor wrote (LibreOffice, saved as .doc), found
  // by its name and by its name in capitals, and judged by gsf's reading of the same stream.
  const std::string document = data_dir() + "/writer_document.doc";
  VlsFile* doc = vlsOpen(document.c_str(), nullptr, VLS_MODE_READ);
  ASSERT_NE(doc, nullptr);
  root = vlsOpenStorage(doc, "");
  ASSERT_NE(root, nullptr);
  for (const std::string name : {"\x01"
                                 "CompObj",
                                 "\x01"
                                 "Ole",
                                 "\x05"
                                 "DocumentSummaryInformation",
                                 "\x05"
                                 "SummaryInformation",
                                 "1Table", "WordDocument"}) {
    const Bytes bytes = gsf_cat(document, name);
    EXPECT_FALSE(bytes.empty()) << name.substr(1);
    std::string upper = name;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(stream_bytes(root, name.c_str()), bytes) << name.substr(1);
    EXPECT_EQ(stream_bytes(root, upper.c_str()), bytes) << upper.substr(1);
  }
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(doc), 0);
}

TEST(CompoundFiles, NamesFoldAsTheFormatFoldsThem) { names_fold_as_the_format_folds(); }

// A host may set a locale in which the C library's case mapping is not the format's: in a
// Turkish one the upper case of "i" is a dotted capital I.
TEST(CompoundFiles, NamesFoldTheSameUnderATurkishLocale) {
  struct Restore {
    std::string before = std::setlocale(LC_ALL, nullptr);
    ~Restore() { std::setlocale(LC_ALL, before.c_str()); }
  } restore;
  if (std::setlocale(LC_ALL, "tr_TR.ISO-8859-9") == nullptr)
    GTEST_SKIP() << "the locale tr_TR.ISO-8859-9 is not installed";
  ASSERT_NE(std::toupper('i'), 'I');  // the locale is one that shows the fault
  names_fold_as_the_format_folds();
}

// The root storage reads as its data, the mini stream: every small stream's bytes at its mini
// sectors, the stream's last one padded with zeros. A storage below it has no data.
TEST(CompoundFiles, TheRootStorageReadsAsTheMiniStream) {
  const Bytes first = codecs::testing::sample_data(100, 4),
              second = codecs::testing::sample_data(30, 5);
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  VlsFile* created = vlsCreateStorage(output, nullptr, "Root Entry");
  VlsFile* docs = vlsCreateStorage(output, created, "docs");
  for (const auto& [name, bytes] : {std::pair{"first", &first}, {"second", &second}}) {
    VlsFile* s = vlsCreateStream(created, name);
    vlsWrite(s, bytes->data(), static_cast<std::int32_t>(bytes->size()));
    vlsCloseStream(s);
  }
  vlsCloseStorage(docs);
  vlsCloseStorage(created);
  vlsClose(output);

  Bytes wanted(3 * 64, 0);  // two mini sectors of the first stream, one of the second
  std::copy(first.begin(), first.end(), wanted.begin());
  std::copy(second.begin(), second.end(), wanted.begin() + 128);
  VlsFile* file = temp.open();
  VlsFile* root = vlsOpenStorage(file, "");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(read_rest(root, 50), wanted);
  EXPECT_EQ(vlsSeek(root, 10, 2), 182);
  EXPECT_EQ(read_rest(root, 50), Bytes(10, 0));
  EXPECT_EQ(vlsSeek(root, 128, 0), 128);
  EXPECT_EQ(read_rest(root, 7), Bytes(wanted.begin() + 128, wanted.end()));
  EXPECT_EQ(stream_bytes(root, "second"), second);  // the streams read as before
  VlsFile* sub = vlsOpenStorage(root, "docs");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(read_rest(sub, 10), Bytes{});
  EXPECT_EQ(vlsCloseStorage(sub), 0);
  EXPECT_EQ(vlsCloseStorage(root), 0);
  EXPECT_EQ(vlsClose(file), 0);
}

// Opens every storage and stream it can find and reads them all.
void read_everything(const Bytes& image) {
  const TempFile temp(image);
  VlsFile* file = temp.open();
  VlsFile* root = vlsOpenStorage(file, "");
  if (root != nullptr) {
    for (const char* name : {"a", "B", "empty", "docs"}) {
      if (VlsFile* stream = vlsOpenStream(root, name)) {
        read_rest(stream, 4096);
        vlsSeek(stream, 5, 2);
        read_rest(stream, 100);
        vlsCloseStream(stream);
      }
    }
    if (VlsFile* docs = vlsOpenStorage(root, "docs")) {
      if (VlsFile* stream = vlsOpenStream(docs, "ten")) {
        read_rest(stream, 999);
        vlsCloseStream(stream);
      }
      vlsCloseStorage(docs);
    }
    vlsCloseStorage(root);
  }
  vlsClose(file);
  EXPECT_EQ(temp.contents(), image);
}

TEST(CompoundFiles, DamagedFilesEndQuicklyAndStayUnchanged) {
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
  VlsFile* docs = vlsCreateStorage(output, root, "docs");
  for (const auto& [storage, name, size] :
       {std::tuple{root, "a", 100}, {root, "B", 3000}, {docs, "ten", 10000}}) {
    VlsFile* s = vlsCreateStream(storage, name);
    const Bytes bytes = codecs::testing::sample_data(static_cast<std::size_t>(size));
    vlsWrite(s, bytes.data(), size);
    vlsCloseStream(s);
  }
  vlsCloseStorage(docs);
  vlsCloseStorage(root);
  vlsClose(output);
  const Bytes image = temp.contents();

  // Header checks.
  for (const std::size_t at : {std::size_t{30}, std::size_t{56}, std::size_t{0}}) {
    Bytes bad = image;
    bad[at] ^= 0x01;
    const TempFile t(bad);
    VlsFile* f = t.open();
    EXPECT_EQ(vlsOpenStorage(f, ""), nullptr) << at;
    vlsClose(f);
  }
  // Hostile counts, chains that loop or leave the file, and cut files.
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    if (at + 4 > b.size()) return;
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  Bytes huge_counts = image;
  put32(huge_counts, 44, 0x7FFFFFFF);
  read_everything(huge_counts);
  Bytes looping = image;
  const std::uint32_t fat_sector = looping[76] | looping[77] << 8;
  for (std::uint32_t i = 0; i < 128; ++i) put32(looping, (fat_sector + 1) * 512 + 4 * i, i);
  read_everything(looping);
  for (std::size_t cut = 0; cut < image.size(); cut += 333) {
    read_everything(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  std::uint32_t state = 5;
  for (int round = 0; round < 200; ++round) {
    Bytes mutated = image;
    for (int flips = 0; flips < 8; ++flips) {
      state = state * 1103515245u + 12345u;
      mutated[(state >> 8) % mutated.size()] ^= static_cast<std::uint8_t>(state >> 3);
    }
    read_everything(mutated);
  }
}

// A storage holds streams, not bytes of its own: writing it fails at once, whichever call
// writes, and the ordinary close ends it as vlsCloseStorage does, completing a created file.
TEST(CompoundFiles, AStorageIsWrittenOnlyThroughItsStreamsAndClosesAsAStorage) {
  const TempFile temp(Bytes{});
  VlsFile* output = temp.open(VLS_MODE_CREATE | VLS_MODE_READ_WRITE);
  VlsFile* root = vlsCreateStorage(output, nullptr, "Root Entry");
  VlsFile* docs = vlsCreateStorage(output, root, "docs");
  VlsFile* stream = vlsCreateStream(docs, "s");
  const Bytes data = codecs::testing::sample_data(100, 7);
  EXPECT_EQ(vlsWrite(stream, data.data(), 100), 100);
  EXPECT_EQ(vlsCloseStream(stream), 0);
  const std::uint32_t value = 1;
  for (VlsFile* storage : {root, docs}) {
    EXPECT_EQ(vlsWrite(storage, "abc", 3), -1);
    EXPECT_EQ(vlsWriteLong(storage, &value, 1), -1);
    EXPECT_EQ(vlsWriteLine(storage, "abc", 3), -1);
  }
  EXPECT_EQ(vlsClose(docs), 0);
  EXPECT_EQ(vlsClose(root), 0);
  ASSERT_EQ(vlsClose(output), 0);
  EXPECT_EQ(gsf_cat(temp.path, "docs/s"), data);

  VlsFile* file = temp.open();
  VlsFile* opened = vlsOpenStorage(file, "");
  ASSERT_NE(opened, nullptr);
  VlsFile* opened_docs = vlsOpenStorage(opened, "docs");
  ASSERT_NE(opened_docs, nullptr);
  EXPECT_EQ(vlsWrite(opened_docs, "abc", 3), -1);
  EXPECT_EQ(stream_bytes(opened_docs, "s"), data);
  EXPECT_EQ(vlsCloseandDelete(opened_docs, nullptr), 0);
  EXPECT_EQ(vlsClose(opened), 0);
  // The file itself is still open and whole.
  EXPECT_EQ(vlsSeek(file, 0, 2), static_cast<std::int32_t>(temp.contents().size()));
  EXPECT_EQ(vlsClose(file), 0);
}

}  // namespace
}  // namespace metaink::io
