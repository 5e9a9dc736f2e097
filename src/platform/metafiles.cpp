// Metafile headers and the host's side of metafile handles and device contexts.
#include "platform/metafiles.h"

#include <cstring>

#include "metaink/host.h"
#include "platform/export.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kWmfHeadBytes = 18;
constexpr std::uint16_t kWmfHeadWords = 9;
constexpr std::uint16_t kWmfVersion1 = 0x100, kWmfVersion3 = 0x300;
constexpr std::size_t kEmfHeadBytes = 88;
constexpr std::size_t kEmfSignatureAt = 40;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;
constexpr std::uint32_t kEmfHeaderType = 1;

template <typename T>
T load(std::span<const std::uint8_t> bytes, std::size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

bool wmf_head(std::span<const std::uint8_t> bytes) {
  const auto type = load<std::uint16_t>(bytes, 0);
  const auto version = load<std::uint16_t>(bytes, 4);
  return bytes.size() >= kWmfHeadBytes && (type == 1 || type == 2) &&
         load<std::uint16_t>(bytes, 2) == kWmfHeadWords &&
         (version == kWmfVersion1 || version == kWmfVersion3);
}

}  // namespace

MetafileKind metafile_kind_of(std::span<const std::uint8_t> bytes) {
  if (load<std::uint32_t>(bytes, 0) == kEmfHeaderType && bytes.size() >= kEmfHeadBytes &&
      load<std::uint32_t>(bytes, kEmfSignatureAt) == kEmfSignature)
    return MetafileKind::kEmf;
  if (load<std::uint32_t>(bytes, 0) == kPlaceableKey && bytes.size() > kPlaceableBytes)
    return wmf_head(bytes.subspan(kPlaceableBytes)) ? MetafileKind::kWmf : MetafileKind::kNone;
  return wmf_head(bytes) ? MetafileKind::kWmf : MetafileKind::kNone;
}

}  // namespace metaink::platform

namespace p = metaink::platform;

namespace {

// Copies up to `size` bytes of `bytes` to `buffer` (which may be null) and gives their count.
uint64_t hand_over(const std::vector<std::uint8_t>& bytes, void* buffer, uint64_t size) {
  if (buffer != nullptr && size > 0)
    std::memcpy(buffer, bytes.data(),
                static_cast<std::size_t>(std::min<uint64_t>(size, bytes.size())));
  return bytes.size();
}

}  // namespace

METAINK_EXPORT uint32_t mi_metafile_kind(uint64_t metafile) {
  return static_cast<uint32_t>(p::metafile_kind(metafile));
}

METAINK_EXPORT uint64_t mi_metafile_bytes(uint64_t metafile, void* buffer, uint64_t size) {
  return hand_over(p::metafile_bytes(metafile), buffer, size);
}

METAINK_EXPORT int32_t mi_metafile_delete(uint64_t metafile) {
  return p::metafile_delete(metafile) ? 1 : 0;
}

METAINK_EXPORT uint64_t mi_device_context_create(void) { return p::sink_create(); }

METAINK_EXPORT uint64_t mi_device_context_bytes(uint64_t device_context, void* buffer,
                                                uint64_t size) {
  return hand_over(p::sink_bytes(device_context), buffer, size);
}

METAINK_EXPORT int32_t mi_device_context_delete(uint64_t device_context) {
  return p::sink_delete(device_context) ? 1 : 0;
}
