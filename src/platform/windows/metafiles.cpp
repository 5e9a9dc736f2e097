// Metafile handles and device contexts on Windows: the system's own handles, so that a host
// hands them straight to GDI.
//
// The system keeps no placeable header: the 22 bytes are kept beside the handle and put back in
// front when the bytes are asked for. Live handles are listed, so that a deleted one is reported
// dead and never deleted twice.
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/metafiles.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// metafile_from_bits cuts this many bytes off the front, because SetMetaFileBitsEx expects the
// standard header first.
constexpr std::size_t kPlaceableBytes = 22;
// The size of the memory device contexts that hosts make to receive a metafile.
constexpr int kSinkWidth = 1024;
constexpr int kSinkHeight = 768;

struct Entry {
  MetafileKind kind = MetafileKind::kNone;
  std::vector<std::uint8_t> placeable;  // the placeable header of a WMF, or empty
};

// `previous` is the bitmap the context was born with, kept so that sink_delete can put it back.
// `last` holds the bytes of the metafile most recently played.
struct Sink {
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::vector<std::uint8_t> last;
};

// Both maps are keyed by the GDI handle's own value. The lock is not recursive, so functions that
// call one another, such as sink_play and metafile_bytes, must do so without holding it.
struct Registry {
  std::mutex lock;
  std::map<std::uint64_t, Entry> metafiles;
  std::map<std::uint64_t, Sink> sinks;
};

Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

std::uint64_t wide(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

template <typename T>
T system_handle(std::uint64_t handle) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(handle));
}

// Asks for the size first, then for the bytes, and returns an empty list if either fails. It takes
// no lock and works on the caller's copy of the entry.
std::vector<std::uint8_t> bits_of(std::uint64_t handle, const Entry& e) {
  std::vector<std::uint8_t> bytes;
  if (e.kind == MetafileKind::kEmf) {
    const auto h = system_handle<HENHMETAFILE>(handle);
    const UINT size = ::GetEnhMetaFileBits(h, 0, nullptr);
    bytes.resize(size);
    if (size == 0 || ::GetEnhMetaFileBits(h, size, bytes.data()) != size) bytes.clear();
    return bytes;
  }
  const auto h = system_handle<HMETAFILE>(handle);
  const UINT size = ::GetMetaFileBitsEx(h, 0, nullptr);
  bytes = e.placeable;
  // The kept header goes in front and GDI writes behind it: 22 bytes and 1000 bits make 1022, with
  // the bits from offset 22. Without a placeable header the offset is 0.
  bytes.resize(e.placeable.size() + size);
  if (size == 0 || ::GetMetaFileBitsEx(h, size, bytes.data() + e.placeable.size()) != size) {
    // Clears the header as well, so a failure never looks like a very short metafile.
    bytes.clear();
  }
  return bytes;
}

}  // namespace

// The bytes must be of the kind asked for, as metafile_kind_of judges them; otherwise the result
// is 0. GDI makes its own copy, so the caller's bytes need not outlive the call.
MetafileHandle metafile_from_bits(MetafileKind kind, std::span<const std::uint8_t> bytes) {
  if (kind == MetafileKind::kNone || metafile_kind_of(bytes) != kind) return 0;
  Entry e{kind, {}};
  std::uint64_t handle = 0;
  if (kind == MetafileKind::kEmf) {
    handle = wide(::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data()));
  } else {
    std::uint32_t key = 0;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for a
    // 32-bit value.
    std::memcpy(&key, bytes.data(), sizeof key);
    if (key == kPlaceableKey) {
      e.placeable.assign(bytes.begin(), bytes.begin() + kPlaceableBytes);
      bytes = bytes.subspan(kPlaceableBytes);
    }
    handle = wide(::SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data()));
  }
  if (handle == 0) return 0;
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.metafiles[handle] = std::move(e);
  return handle;
}

// GDI makes a handle from bytes in memory, so the file is read whole.
MetafileHandle metafile_from_file(MetafileKind kind, const std::string& name) {
  const FileHandle file = file_open(utf8_to_utf16(name), FileAccess::kRead, false);
  if (file == kNoFile) return 0;
  // The file's size, where it can be learned, sizes the list at once, and the reads go straight
  // into it; a file that grows meanwhile is read to its end all the same.
  constexpr int kFromStart = 0, kFromEnd = 2;
  constexpr std::size_t kReadPiece = 1 << 16;
  std::vector<std::uint8_t> bytes;
  const std::int64_t size = file_seek(file, 0, kFromEnd);
  // Learning the size left the position at the end. If it cannot be set back, reading would find
  // nothing, so the file is given up. A size of 0 or -1 skips this and the file is simply read
  // piece by piece.
  if (size > 0 && file_seek(file, 0, kFromStart) != 0) {
    file_close(file);
    return 0;
  }
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  std::size_t have = 0;
  for (;;) {
    // For a file of 5000 bytes the first read fills the list, then 65536 more make room for a read
    // that returns 0 and proves the end. Without the growth that read would ask for 0 bytes and
    // end the loop even if the file had grown.
    if (have == bytes.size()) bytes.resize(have + kReadPiece);
    const std::int64_t got = file_read(file, bytes.data() + have, bytes.size() - have);
    if (got <= 0) {
      file_close(file);
      if (got < 0) return 0;
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  // Drops the unused room of the last piece, which would otherwise count as metafile data.
  bytes.resize(have);
  return metafile_from_bits(kind, bytes);
}

// Copies by way of the bytes, so a placeable header is carried over too. The lock is released
// first because metafile_from_bits takes it again.
MetafileHandle metafile_copy(MetafileHandle handle) {
  Entry e;
  {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    const auto found = r.metafiles.find(handle);
    if (found == r.metafiles.end()) return 0;
    e = found->second;
  }
  const std::vector<std::uint8_t> bytes = bits_of(handle, e);
  return metafile_from_bits(e.kind, bytes);
}

// Deletion and erasing happen under one lock. GDI may reuse the handle value at once, and a new
// metafile registered in between would otherwise lose its entry.
bool metafile_delete(MetafileHandle handle) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.metafiles.find(handle);
  if (found == r.metafiles.end()) return false;
  if (found->second.kind == MetafileKind::kEmf) {
    ::DeleteEnhMetaFile(system_handle<HENHMETAFILE>(handle));
  } else {
    ::DeleteMetaFile(system_handle<HMETAFILE>(handle));
  }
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
  Entry e;
  {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    const auto found = r.metafiles.find(handle);
    if (found == r.metafiles.end()) return {};
    e = found->second;
  }
  return bits_of(handle, e);
}

std::uint64_t sink_create() {
  const HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return 0;
  const HDC screen = ::GetDC(nullptr);
  // Made to match the screen, not `dc`: a new memory context holds a one-pixel monochrome bitmap,
  // and a bitmap compatible with it would be monochrome too.
  const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSinkWidth, kSinkHeight);
  ::ReleaseDC(nullptr, screen);
  Sink s;
  s.bitmap = bitmap;
  // Without a bitmap the sink is still created, and the null `previous` tells sink_delete that
  // there is nothing to put back.
  if (bitmap != nullptr) s.previous = ::SelectObject(dc, bitmap);
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  r.sinks[wide(dc)] = std::move(s);
  return wide(dc);
}

bool sink_delete(std::uint64_t sink) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.sinks.find(sink);
  if (found == r.sinks.end()) return false;
  const HDC dc = system_handle<HDC>(sink);
  // GDI does not delete a bitmap that is selected into a context, so the original goes back in
  // before DeleteObject.
  if (found->second.previous != nullptr) ::SelectObject(dc, found->second.previous);
  if (found->second.bitmap != nullptr) ::DeleteObject(found->second.bitmap);
  ::DeleteDC(dc);
  r.sinks.erase(found);
  return true;
}

bool sink_play(std::uint64_t sink, MetafileHandle metafile) {
  const MetafileKind kind = metafile_kind(metafile);
  if (sink == 0 || kind == MetafileKind::kNone) return false;
  const HDC dc = system_handle<HDC>(sink);
  bool played = false;
  if (kind == MetafileKind::kEmf) {
    ENHMETAHEADER head{};
    ::GetEnhMetaFileHeader(system_handle<HENHMETAFILE>(metafile), sizeof head, &head);
    // The recorded bounds serve as the target rectangle, so the picture keeps its recorded place
    // and size instead of being stretched over the sink.
    const RECT frame{head.rclBounds.left, head.rclBounds.top, head.rclBounds.right,
                     head.rclBounds.bottom};
    played = ::PlayEnhMetaFile(dc, system_handle<HENHMETAFILE>(metafile), &frame) != 0;
  } else {
    played = ::PlayMetaFile(dc, system_handle<HMETAFILE>(metafile)) != 0;
  }
  std::vector<std::uint8_t> bytes = metafile_bytes(metafile);
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  // The bytes are kept even when playing failed. A context that sink_create did not make can be
  // played into as well, but nothing is recorded for it.
  if (const auto found = r.sinks.find(sink); found != r.sinks.end()) {
    found->second.last = std::move(bytes);
  }
  return played;
}

// Empty for an unknown sink and for one that nothing was played into.
std::vector<std::uint8_t> sink_bytes(std::uint64_t sink) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  const auto found = r.sinks.find(sink);
  return found == r.sinks.end() ? std::vector<std::uint8_t>{} : found->second.last;
}

}  // namespace metaink::platform
