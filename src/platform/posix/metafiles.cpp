// Metafile handles and device contexts on a system without GDI: a handle made from bytes owns a
// copy of them, one made from a file keeps the file open and reads it when its bytes are asked
// for, so that a long metafile written to disk is never held in memory as well; a device context
// is a sink that keeps the last metafile played into it. The registry is locked, so that hosts
// may hand handles about between threads, as they may on Windows.
#include <map>
#include <mutex>

#include "platform/metafiles.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

// Tags the two kinds of handle apart, so that a sink is never taken for a metafile.
constexpr std::uint64_t kMetafileTag = 0x4D46000000000000ull;
constexpr std::uint64_t kSinkTag = 0x4443000000000000ull;

// Enough of a file's start for `metafile_kind_of`: a placeable header and a WMF head, or an EMF
// header up to its signature.
constexpr std::size_t kHeadBytes = 128;

struct Entry {
  MetafileKind kind = MetafileKind::kNone;
  std::vector<std::uint8_t> bytes;  // of a handle made from bytes
  FileHandle file = kNoFile;        // of a handle made from a file; held open while it lives
};

struct Registry {
  std::mutex lock;
  std::map<std::uint64_t, Entry> metafiles;
  std::map<std::uint64_t, std::vector<std::uint8_t>> sinks;
  std::uint64_t next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

// A file that cannot be read whole gives no bytes, never a part of the metafile. The caller
// holds the lock: the file's position is shared.
std::vector<std::uint8_t> bytes_of(Registry& r, MetafileHandle handle) {
  const auto found = r.metafiles.find(handle);
  if (found == r.metafiles.end()) return {};
  const Entry& e = found->second;
  if (e.file == kNoFile) return e.bytes;
  const std::int64_t size = file_seek(e.file, 0, 2);
  if (size <= 0 || file_seek(e.file, 0, 0) != 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file_read(e.file, bytes.data(), bytes.size()) != size) return {};
  return bytes;
}

}  // namespace

MetafileHandle metafile_from_bits(MetafileKind kind, std::span<const std::uint8_t> bytes) {
  if (kind == MetafileKind::kNone || metafile_kind_of(bytes) != kind) return 0;
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const std::uint64_t handle = kMetafileTag | r.next++;
  r.metafiles[handle] = Entry{kind, {bytes.begin(), bytes.end()}, kNoFile};
  return handle;
}

MetafileHandle metafile_from_file(MetafileKind kind, const std::string& name) {
  if (kind == MetafileKind::kNone) return 0;
  const FileHandle file = file_open(utf8_to_utf16(name), FileAccess::kRead, false);
  if (file == kNoFile) return 0;
  std::uint8_t head[kHeadBytes];
  const std::int64_t got = file_read(file, head, sizeof head);
  if (got < 0 || metafile_kind_of({head, static_cast<std::size_t>(got)}) != kind) {
    file_close(file);
    return 0;
  }
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const std::uint64_t handle = kMetafileTag | r.next++;
  r.metafiles[handle] = Entry{kind, {}, file};
  return handle;
}

MetafileHandle metafile_copy(MetafileHandle handle) {
  const MetafileKind kind = metafile_kind(handle);
  return kind == MetafileKind::kNone ? 0 : metafile_from_bits(kind, metafile_bytes(handle));
}

bool metafile_delete(MetafileHandle handle) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.metafiles.find(handle);
  if (found == r.metafiles.end()) return false;
  if (found->second.file != kNoFile) file_close(found->second.file);
  r.metafiles.erase(found);
  return true;
}

MetafileKind metafile_kind(MetafileHandle handle) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.metafiles.find(handle);
  return found == r.metafiles.end() ? MetafileKind::kNone : found->second.kind;
}

std::vector<std::uint8_t> metafile_bytes(MetafileHandle handle) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  return bytes_of(r, handle);
}

std::uint64_t sink_create() {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const std::uint64_t sink = kSinkTag | r.next++;
  r.sinks[sink] = {};
  return sink;
}

bool sink_delete(std::uint64_t sink) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  return r.sinks.erase(sink) == 1;
}

bool sink_play(std::uint64_t sink, MetafileHandle metafile) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.sinks.find(sink);
  if (found == r.sinks.end()) return false;
  found->second = bytes_of(r, metafile);
  return true;
}

std::vector<std::uint8_t> sink_bytes(std::uint64_t sink) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.sinks.find(sink);
  return found == r.sinks.end() ? std::vector<std::uint8_t>{} : found->second;
}

}  // namespace metaink::platform
