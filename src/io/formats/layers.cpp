// The engine of the format layers: the library on a file, pushing and removing layers, running
// a call down the stack, the base layer's transfers and the generic seek of a coding layer.
#include "io/formats/layers.h"

#include <algorithm>
#include <array>
#include <new>

#include "io/buffered.h"
#include "platform/platform.h"

namespace metaink::io::formats {
namespace {

constexpr std::uint32_t kBaseId = 0xFFFE;
constexpr std::uint32_t kFromStart = 0;
constexpr std::uint32_t kFromCurrent = 1;
constexpr std::uint32_t kFromEnd = 2;
constexpr std::uint32_t kEverything = 0x7FFFFFFF;  // a read to the end of a layer
constexpr std::size_t kSkipPiece = 4096;           // dropped bytes are read in pieces this big

std::int64_t stream_proc(std::uint64_t handle, std::uint32_t operation, void* buffer,
                         std::uint32_t count);

// The file with its own procedure in place, for the duration of one base transfer.
struct OwnProcedure {
  Library& library;
  VlsIOProc procedure;
  std::uint64_t handle;
  bool library_procedure;

  explicit OwnProcedure(Library& lib)
      : library(lib),
        procedure(lib.file->procedure),
        handle(lib.file->procedure_handle),
        library_procedure(lib.file->library_procedure) {
    lib.file->procedure = lib.saved_procedure;
    lib.file->procedure_handle = lib.saved_handle;
    lib.file->library_procedure = lib.saved_library_procedure;
  }
  ~OwnProcedure() {
    library.file->procedure = procedure;
    library.file->procedure_handle = handle;
    library.file->library_procedure = library_procedure;
  }
  OwnProcedure(const OwnProcedure&) = delete;
  OwnProcedure& operator=(const OwnProcedure&) = delete;
};

std::int64_t base_read(Library& library, Layer& base, Call& call) {
  IOFormatRegion& r = base.region;
  std::uint32_t count = call.count;
  if (r.limit != kNoOffset)
    count = std::min(count, r.limit > r.file_position ? r.limit - r.file_position : 0);
  std::int64_t total = 0;
  if (call.buffer != nullptr) {
    total = vlsRead(library.file, call.buffer, static_cast<std::int32_t>(count));
    if (total < 0) return -1;
  } else {
    // Dropped bytes are skipped by reading them, so only bytes that exist are counted.
    std::array<std::uint8_t, kSkipPiece> scratch;
    while (total < count) {
      const auto piece =
          static_cast<std::int32_t>(std::min<std::int64_t>(count - total, kSkipPiece));
      const std::int32_t got = vlsRead(library.file, scratch.data(), piece);
      if (got < 0) return -1;
      total += got;
      if (got < piece) break;
    }
  }
  r.relative_position += static_cast<std::uint32_t>(total);
  call.result = total;
  return 0;
}

std::int64_t base_process(Layer& base, Call& call) {
  Library& library = *base.library;
  IOFormatRegion& r = base.region;
  call.result = 0;
  std::int64_t status = 0;
  {
    const OwnProcedure own(library);
    switch (call.operation) {
      case VLS_IO_READ:
        status = base_read(library, base, call);
        break;
      case VLS_IO_WRITE: {
        const std::int32_t n =
            vlsWrite(library.file, call.buffer, static_cast<std::int32_t>(call.count));
        if (n < 0) {
          status = -1;
          break;
        }
        r.relative_position += static_cast<std::uint32_t>(n);
        // The limit grows by what was written, as callers that append expect.
        if (r.limit != kNoOffset && r.start + r.relative_position > r.limit) r.limit += n;
        call.result = n;
        break;
      }
      case VLS_IO_SEEK: {
        const std::int32_t offset =
            call.buffer != nullptr ? *static_cast<const std::int32_t*>(call.buffer) : 0;
        const std::int64_t target =
            call.count == kFromStart ? std::int64_t{offset} + r.start : std::int64_t{offset};
        const std::int32_t at =
            target > INT32_MAX || target < INT32_MIN
                ? -1
                : vlsSeek(library.file, static_cast<std::int32_t>(target), call.count);
        if (at < 0) {
          status = -1;
          break;
        }
        r.relative_position = static_cast<std::uint32_t>(at) - r.start;
        call.result = at;
        break;
      }
      case VLS_IO_ATTRIBUTES:
        break;
      default:
        call.result = -1;
        status = -1;
        break;
    }
  }
  r.file_position = r.start + r.relative_position;
  return status;
}

std::int64_t dispatch(Layer& layer, Call& call, Layer* caller);

// A read of `count` bytes through `layer` itself, dropping them; the bytes that came.
std::int64_t read_through(Layer& layer, std::uint32_t count, std::int64_t& status) {
  Call read{VLS_IO_READ, nullptr, count, 0};
  Library& library = *layer.library;
  Layer* above =
      layer.index + 1 < library.layers.size() ? library.layers[layer.index + 1].get() : nullptr;
  status = dispatch(layer, read, above);
  return read.result;
}

// Starts the layer's codec again from where the layer below stood when it was pushed. The
// logical size learned so far is kept: every pass gives the same bytes. A start that fails on
// the data is not the seek's failure: the layer stands at 0 and its reads report the damage.
std::int64_t restart(Layer& layer) {
  std::int64_t at = 0;
  auto offset = static_cast<std::int32_t>(layer.below_at_push);
  const std::int64_t status = call_below(layer, VLS_IO_SEEK, &offset, kFromStart, at);
  if (status != 0) return status;
  layer.region.logical_position = 0;
  layer.format->init(layer);
  return 0;
}

// Moves a coding layer to `target` of its decoded (or accepted) bytes. A seek to 0 always
// starts the codec again, so that it recovers from a failed read or init (whose bytes were
// never counted); other seeks back may be served by the bytes the codec still holds.
std::int64_t seek_to(Layer& layer, std::int64_t target, Call& call) {
  IOFormatRegion& r = layer.region;
  const std::int64_t here = r.logical_position;
  if (target < here || target == 0) {
    const auto back = static_cast<std::uint32_t>(here - target);
    if (target != 0 && layer.format->unread != nullptr && layer.format->unread(layer, back)) {
      call.result = target;
      return 0;
    }
    const std::int64_t status = restart(layer);
    if (status != 0) return status;
  }
  if (target > r.logical_position) {
    const auto ahead = static_cast<std::uint32_t>(target - r.logical_position);
    std::int64_t status = 0;
    if (read_through(layer, ahead, status) != ahead || status != 0)
      return status != 0 ? status : -1;
  }
  call.result = target;
  return 0;
}

// The seek of a coding layer: forward by decoding and dropping, back by a restart (or by the
// bytes the codec still holds). Origin 2 counts back from the end; an unknown size is learned
// by decoding to the end once.
std::int64_t format_seek(Layer& layer, Call& call) {
  IOFormatRegion& r = layer.region;
  const std::int64_t offset =
      call.buffer != nullptr ? *static_cast<const std::int32_t*>(call.buffer) : 0;
  call.result = -1;
  const std::int64_t size = r.logical_size;
  std::int64_t target = 0;
  switch (call.count) {
    case kFromStart:
      target = offset;
      break;
    case kFromCurrent:
      target = r.logical_position + offset;
      break;
    case kFromEnd:
      if (size == 0) {
        std::int64_t status = 0;
        read_through(layer, kEverything, status);
        if (status != 0) return status;
        r.logical_size = r.logical_position;
      }
      target = std::int64_t{r.logical_size} - offset;
      break;
    default:
      return -1;
  }
  if (target < 0 || (r.logical_size != 0 && target > r.logical_size)) return -1;
  return seek_to(layer, target, call);
}

std::int64_t dispatch(Layer& layer, Call& call, Layer* caller) {
  std::int64_t status = 0;
  if (layer.format == nullptr) {
    status = base_process(layer, call);
  } else if (call.operation == VLS_IO_SEEK) {
    status = format_seek(layer, call);
  } else if (!layer.bypassed &&
             ((call.operation == VLS_IO_READ && (layer.id & kDecodesOnRead) != 0) ||
              (call.operation == VLS_IO_WRITE && (layer.id & kEncodesOnWrite) != 0))) {
    status = layer.format->process(layer, call);
  } else {
    status = call_below(layer, call.operation, call.buffer, call.count, call.result);
  }
  if (status == 0) {
    if (call.operation == VLS_IO_READ || call.operation == VLS_IO_WRITE) {
      call.result = std::clamp<std::int64_t>(call.result, 0, call.count);
      layer.region.logical_position += static_cast<std::uint32_t>(call.result);
    } else if (call.operation == VLS_IO_SEEK) {
      layer.region.logical_position = static_cast<std::uint32_t>(call.result);
    }
  }
  if (caller != nullptr) {
    caller->region.limit = layer.region.limit;
    caller->region.file_position = layer.region.file_position;
    caller->region.relative_position = layer.region.relative_position;
  }
  return status;
}

// Where a layer stands, as an origin-0 seek on it would give it back.
std::uint32_t standing(const Layer& layer) {
  return layer.format == nullptr ? layer.region.relative_position : layer.region.logical_position;
}

// Extends a file from its end `end` with zero bytes up to `limit`. Only the last byte is
// written: a disk file's system and a memory file's growth give zeros for the gap, so the work
// does not grow with the limit. A caller's procedure that cannot be sought past its end is
// given the zeros themselves, in pieces.
void extend_with_zeros(VlsFile& file, std::int32_t end, std::int32_t limit) {
  static constexpr std::array<std::uint8_t, 1024> kZeros{};
  if (vlsSeek(&file, limit - 1, kFromStart) == limit - 1) {
    vlsWrite(&file, kZeros.data(), 1);
    return;
  }
  if (file.procedure == nullptr || vlsSeek(&file, end, kFromStart) != end) return;
  for (std::int32_t left = limit - end; left > 0;) {
    const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(left, kZeros.size()));
    if (vlsWrite(&file, kZeros.data(), piece) != piece) return;
    left -= piece;
  }
}

// Positions the library's base on the region: at its start, or where the file stands when it
// has none (the start is then 0). A file open for writing is extended with zeros up to the
// limit; others are never written, and their reads end at their real end.
void rebase(Library& library, const IOFormatRegion* region) {
  Layer& base = *library.layers.front();
  IOFormatRegion r{};
  r.start = region != nullptr ? region->start : kNoOffset;
  r.limit = region != nullptr ? region->limit : kNoOffset;
  const OwnProcedure own(library);
  VlsFile* file = library.file;
  std::int32_t here = -1;
  if (r.start == kNoOffset) {
    r.start = 0;
    here = std::max(vlsSeek(file, 0, kFromCurrent), 0);
  } else if (r.start > INT32_MAX ||
             (here = vlsSeek(file, static_cast<std::int32_t>(r.start), kFromStart)) < 0) {
    // A start beyond the file's end: an empty region, never data from elsewhere.
    r.limit = r.start;
    r.file_position = r.start;
    base.region = r;
    return;
  }
  // A limit from 2^31 on is past any offset of a file, so there is nothing to extend to.
  if (r.limit != kNoOffset && r.limit <= INT32_MAX && writable(*file)) {
    const std::int32_t end = vlsSeek(file, 0, kFromEnd);
    if (end >= 0 && static_cast<std::uint32_t>(end) < r.limit) {
      extend_with_zeros(*file, end, static_cast<std::int32_t>(r.limit));
    }
    here = vlsSeek(file, here, kFromStart);
  }
  r.relative_position = static_cast<std::uint32_t>(here) - r.start;
  r.file_position = static_cast<std::uint32_t>(here);
  base.region = r;
}

void remove_library(Library* library) {
  VlsFile& file = *library->file;
  // Top first: a codec may still read below while it ends.
  while (!library->layers.empty()) library->layers.pop_back();
  file.procedure = library->saved_procedure;
  file.procedure_handle = library->saved_handle;
  file.library_procedure = library->saved_library_procedure;
  delete library;
}

std::int64_t stream_proc(std::uint64_t handle, std::uint32_t operation, void* buffer,
                         std::uint32_t count) {
  auto* library = reinterpret_cast<Library*>(handle);
  switch (operation) {
    case VLS_IO_READ:
    case VLS_IO_WRITE:
    case VLS_IO_SEEK: {
      Call call{operation, buffer, count, 0};
      try {
        const std::int64_t status = dispatch(*library->layers.back(), call, nullptr);
        return status != 0 ? status : call.result;
      } catch (const std::bad_alloc&) {
        return kNoLibrary;
      }
    }
    case VLS_IO_CLOSE:
      // The buffered close removes the library before it closes the file; a close that comes
      // here directly only removes it.
      remove_library(library);
      return 0;
    case VLS_IO_ATTRIBUTES:
    case VLS_IO_DELETE:
      try {
        const std::u16string_view name(buffer != nullptr ? static_cast<const char16_t*>(buffer)
                                                         : u"");
        if (operation == VLS_IO_ATTRIBUTES) return platform::file_attributes(name);
        return platform::file_delete(name) ? 1 : 0;
      } catch (const std::bad_alloc&) {
        return -1;
      }
    default:
      return -1;
  }
}

}  // namespace

Library* library_of(const VlsFile* file) {
  if (file == nullptr || file->procedure != &stream_proc) return nullptr;
  return reinterpret_cast<Library*>(file->procedure_handle);
}

std::int64_t call_below(Layer& layer, std::uint32_t operation, void* buffer, std::uint32_t count,
                        std::int64_t& result) {
  result = 0;
  if (layer.index == 0) return 0;
  Call call{operation, buffer, count, 0};
  const std::int64_t status = dispatch(*layer.library->layers[layer.index - 1], call, &layer);
  result = call.result;
  return status;
}

bool detach_format_library(VlsFile& file) {
  Library* library = library_of(&file);
  if (library == nullptr) return false;
  remove_library(library);
  return true;
}

}  // namespace metaink::io::formats

using namespace metaink::io::formats;

extern "C" {

int32_t vlsNewIOFormatLib(VlsFile* file, const IOFormatRegion* region) {
  if (file == nullptr) return static_cast<int32_t>(kNoLibrary);
  detach_format_library(*file);
  auto* library = new (std::nothrow) Library;
  if (library == nullptr) return static_cast<int32_t>(kNoLibrary);
  try {
    library->file = file;
    library->saved_procedure = file->procedure;
    library->saved_handle = file->procedure_handle;
    library->saved_library_procedure = file->library_procedure;
    auto base = std::make_unique<Layer>();
    base->id = kBaseId;
    base->library = library;
    library->layers.push_back(std::move(base));
  } catch (const std::bad_alloc&) {
    delete library;
    return static_cast<int32_t>(kNoLibrary);
  }
  rebase(*library, region);
  file->procedure = &stream_proc;
  file->procedure_handle = reinterpret_cast<std::uint64_t>(library);
  file->library_procedure = true;
  return 0;
}

int32_t vlsDelIOFormatLib(VlsFile* file) {
  return file != nullptr && detach_format_library(*file) ? 0 : static_cast<int32_t>(kNoLibrary);
}

int32_t vlsAddIOFormat(VlsFile* file, uint32_t format_id) {
  Library* library = library_of(file);
  if (library == nullptr) return static_cast<int32_t>(kNoLibrary);
  const Format* format = find_format(format_id & kIdBits);
  if (format == nullptr || format_id == kNoOffset) return -1;
  try {
    Layer& below = *library->layers.back();
    auto layer = std::make_unique<Layer>();
    layer->id = format_id & kIdBits;
    layer->format = format;
    layer->library = library;
    layer->index = library->layers.size();
    layer->region = below.region;
    layer->region.logical_position = 0;
    layer->region.logical_size = 0;
    layer->below_at_push = standing(below);
    library->layers.push_back(std::move(layer));
  } catch (const std::bad_alloc&) {
    return static_cast<int32_t>(kNoLibrary);
  }
  try {
    Layer& layer = *library->layers.back();
    return static_cast<int32_t>(layer.format->init(layer));
  } catch (const std::bad_alloc&) {
    return static_cast<int32_t>(kNoLibrary);
  }
}

}  // extern "C"
