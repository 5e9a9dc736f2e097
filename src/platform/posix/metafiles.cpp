// Metafile handles and device contexts on a system without GDI: handles own a copy of the bytes,
// and a device context is a sink that keeps the last metafile played into it.
#include <map>

#include "platform/metafiles.h"

namespace metaink::platform {
namespace {

// Tags the two kinds of handle apart, so that a sink is never taken for a metafile.
constexpr std::uint64_t kMetafileTag = 0x4D46000000000000ull;
constexpr std::uint64_t kSinkTag = 0x4443000000000000ull;

struct Entry {
  MetafileKind kind = MetafileKind::kNone;
  std::vector<std::uint8_t> bytes;
};

struct Registry {
  std::map<std::uint64_t, Entry> metafiles;
  std::map<std::uint64_t, std::vector<std::uint8_t>> sinks;
  std::uint64_t next = 1;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

MetafileHandle metafile_from_bits(MetafileKind kind, std::span<const std::uint8_t> bytes) {
  if (kind == MetafileKind::kNone || metafile_kind_of(bytes) != kind) return 0;
  Registry& r = registry();
  const std::uint64_t handle = kMetafileTag | r.next++;
  r.metafiles[handle] = Entry{kind, {bytes.begin(), bytes.end()}};
  return handle;
}

MetafileHandle metafile_copy(MetafileHandle handle) {
  const auto found = registry().metafiles.find(handle);
  if (found == registry().metafiles.end()) return 0;
  const Entry copy = found->second;
  return metafile_from_bits(copy.kind, copy.bytes);
}

bool metafile_delete(MetafileHandle handle) { return registry().metafiles.erase(handle) == 1; }

MetafileKind metafile_kind(MetafileHandle handle) {
  const auto found = registry().metafiles.find(handle);
  return found == registry().metafiles.end() ? MetafileKind::kNone : found->second.kind;
}

std::vector<std::uint8_t> metafile_bytes(MetafileHandle handle) {
  const auto found = registry().metafiles.find(handle);
  return found == registry().metafiles.end() ? std::vector<std::uint8_t>{} : found->second.bytes;
}

std::uint64_t sink_create() {
  Registry& r = registry();
  const std::uint64_t sink = kSinkTag | r.next++;
  r.sinks[sink] = {};
  return sink;
}

bool sink_delete(std::uint64_t sink) { return registry().sinks.erase(sink) == 1; }

bool sink_play(std::uint64_t sink, MetafileHandle metafile) {
  const auto found = registry().sinks.find(sink);
  if (found == registry().sinks.end()) return false;
  found->second = metafile_bytes(metafile);
  return true;
}

std::vector<std::uint8_t> sink_bytes(std::uint64_t sink) {
  const auto found = registry().sinks.find(sink);
  return found == registry().sinks.end() ? std::vector<std::uint8_t>{} : found->second;
}

}  // namespace metaink::platform
