// Writes seed inputs that the fuzzer would be slow to find alone: compound files made by the
// library's own writer (a small stream in the mini stream, a large one in sectors, a storage
// within the root), each as the fuzzer's input in FOLDER/compound/.
//
//   make_seeds FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "metaink/host.h"
#include "metaink/io.h"

namespace {

void add_stream(VlsFile* storage, const char* name, std::size_t size) {
  VlsFile* stream = vlsCreateStream(storage, name);
  if (stream == nullptr) return;
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  vlsWrite(stream, bytes.data(), static_cast<std::int32_t>(size));
  vlsCloseStream(stream);
}

// The compound file made by `fill` on its root storage, as a file in `folder`.
template <typename Fill>
void write_compound(const std::filesystem::path& folder, const char* name, Fill fill) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE | VLS_MODE_CREATE);
  if (file == nullptr) return;
  if (VlsFile* root = vlsCreateStorage(file, nullptr, "")) {
    fill(root);
    vlsCloseStorage(root);
  }
  const std::int32_t size = vlsSeek(file, 0, 2);
  std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  vlsSeek(file, 0, 0);
  vlsRead(file, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  vlsCloseandDelete(file, nullptr);
  if (FILE* out = std::fopen((folder / name).string().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "compound";
  std::filesystem::create_directories(folder);
  write_compound(folder, "small", [](VlsFile* root) { add_stream(root, "Contents", 100); });
  write_compound(folder, "large", [](VlsFile* root) { add_stream(root, "Data", 9000); });
  write_compound(folder, "nested", [](VlsFile* root) {
    add_stream(root, "First", 700);
    if (VlsFile* storage = vlsCreateStorage(nullptr, root, "Inner")) {
      add_stream(storage, "Second", 5000);
      add_stream(storage, "Third", 10);
      vlsCloseStorage(storage);
    }
  });
  return 0;
}
