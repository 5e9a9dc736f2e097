// Compound files: the root storage, then every stream and storage its directory names, each
// stream read whole in pieces and sought about.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/compound/compound.h"
#include "metaink/io.h"

namespace {

// Bounds the names, since every one is tried again at every level of nesting.
constexpr std::size_t kMostEntries = 64;

// Reads the stream from the start once per piece size: 1, 8, 64, 512 and 4096 bytes. The buffer
// must hold the largest.
void read_stream(VlsFile* stream) {
  std::vector<std::uint8_t> buffer(5000);
  for (std::int32_t piece = 1; piece <= 4096; piece *= 8) {
    if (vlsSeek(stream, 0, 0) < 0) return;
    // Caps a pass even if reads never report an end: 4 KiB for single bytes, 16 MiB for the
    // largest piece.
    for (int reads = 0; reads < 4096; ++reads) {
      const std::int32_t got = vlsRead(stream, buffer.data(), piece);
      // More bytes than asked for would be a broken promise of vlsRead, so it counts as a finding.
      if (got > piece) std::abort();
      if (got <= 0) break;
    }
  }
  // Both results are ignored; the read is tried even if the stream is too short for the seek.
  vlsSeek(stream, -7, 2);
  vlsRead(stream, buffer.data(), 64);
}

// The names in the directory shared by the records of `storage`.
std::vector<std::string> names_of(VlsFile* storage) {
  std::vector<std::string> names;
  const auto* shared = storage->stream.shared;
  if (shared == nullptr) return names;
  for (const auto& entry : shared->directory) {
    // Checked before adding, so the list stops at exactly 64.
    if (names.size() == kMostEntries) break;
    if (entry.type != metaink::io::compound::EntryType::kEmpty) names.push_back(entry.name);
  }
  return names;
}

// Each name is tried as a stream and as a storage, whatever its entry says. Depth 2 gives three
// levels.
void open_children(VlsFile* storage, const std::vector<std::string>& names, int depth) {
  for (const std::string& name : names) {
    if (VlsFile* stream = vlsOpenStream(storage, name.c_str())) {
      read_stream(stream);
      vlsCloseStream(stream);
    }
    if (depth == 0) continue;
    if (VlsFile* child = vlsOpenStorage(storage, name.c_str())) {
      open_children(child, names, depth - 1);
      vlsCloseStorage(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VlsFile* file = vlsOpenMemFile(VLS_MODE_READ_WRITE | VLS_MODE_CREATE);
  if (file == nullptr) return 0;
  if (vlsWrite(file, data, static_cast<std::int32_t>(size)) == static_cast<std::int32_t>(size) &&
      vlsSeek(file, 0, 0) == 0) {
    if (VlsFile* root = vlsOpenStorage(file, "")) {
      open_children(root, names_of(root), 2);
      vlsCloseStorage(root);
    }
  }
  // Outside the conditions, so the file goes away after a failed write as well, and after the root
  // is closed.
  vlsCloseandDelete(file, nullptr);
  return 0;
}
