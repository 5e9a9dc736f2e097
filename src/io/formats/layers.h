// The format layer library: a stack of coding layers on a `VlsFile`, top first, down to a base
// layer that does the real transfers on the file.
//
// A file that carries a library runs on `vlsFormatStreamProc` with the library as its handle;
// the base layer puts the file's own procedure (or none) back for each transfer, so the
// ordinary buffered operations reach the file. Every read, write and seek enters at the top;
// a decoder pulls its input through the layers below it, and after every transfer the base's
// file positions travel up, layer by layer.
//
// Positions are 32-bit file offsets as in `IOFormatRegion`; all ones in a start or limit means
// none was given: no start reads from where the file stood, no limit reads to the file's end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/file.h"

namespace metaink::io::formats {

inline constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;
inline constexpr std::uint32_t kIdBits = 0xFFFFFu;
inline constexpr std::uint32_t kDecodesOnRead = 0x2000u;
inline constexpr std::uint32_t kEncodesOnWrite = 0x4000u;

// Results beyond 0 and -1.
inline constexpr std::int64_t kNoLibrary = -108;      // also: out of memory
inline constexpr std::int64_t kEndedAtInit = 256;     // the coded data ended during init
inline constexpr std::int64_t kEmptyAtInit = 0xFFFE;  // no first code at all (Shrink)

// One operation running down the stack: a read (2), write (3) or seek (4) as `VlsIOProc`
// passes them. For a seek `buffer` holds the address of the signed offset and `count` the
// origin. A read may give a null buffer: the bytes are counted and dropped.
struct Call {
  std::uint32_t operation = 0;
  void* buffer = nullptr;
  std::uint32_t count = 0;
  std::int64_t result = 0;  // bytes transferred, or the new position
};

struct Library;
struct Layer;
struct CodecState;  // the codec's own state, one kind per family of formats
struct CodecDeleter {
  void operator()(CodecState* codec) const;
};

// What a format id stands for. `init` starts (or restarts) the codec from the beginning of its
// input; `process` runs a read of a decoder or a write of an encoder. Both return 0 or a
// status: negative for an error, kEndedAtInit or kEmptyAtInit from an init. `unread`, when a
// codec has it, moves its output back by bytes it still holds, so that a short seek back needs
// no restart; false when it holds too few.
struct Format {
  std::uint32_t id;
  std::int64_t (*init)(Layer& layer);
  std::int64_t (*process)(Layer& layer, Call& call);
  bool (*unread)(Layer& layer, std::uint32_t bytes);
};

struct Layer {
  std::uint32_t id = 0;  // low 20 bits of the format id
  bool bypassed = false;
  IOFormatRegion region{};
  const Format* format = nullptr;  // null for the base
  std::unique_ptr<CodecState, CodecDeleter> codec;
  std::uint32_t below_at_push = 0;  // where the layer below stood when this one was pushed
  Library* library = nullptr;
  std::size_t index = 0;  // from the base, 0
};

struct Library {
  VlsFile* file = nullptr;
  VlsIOProc saved_procedure = nullptr;  // the file's own, null for a disk or memory file
  std::uint64_t saved_handle = 0;
  bool saved_library_procedure = false;
  std::vector<std::unique_ptr<Layer>> layers;  // the base first
};

// The library that `file` carries, or null: only a file on `vlsFormatStreamProc` has one.
Library* library_of(const VlsFile* file);

// Runs `operation` on the layer below `layer` and returns its status; the transfer's count or
// position is in `result`. With no layer below nothing is transferred.
std::int64_t call_below(Layer& layer, std::uint32_t operation, void* buffer, std::uint32_t count,
                        std::int64_t& result);

// The table of formats; null when no row has the id.
const Format* find_format(std::uint32_t id);

}  // namespace metaink::io::formats
