// The table of formats: each id's codec, its start and its transfers.
#include <array>
#include <climits>
#include <variant>

#include "io/codecs/group3.h"
#include "io/codecs/inflate.h"
#include "io/codecs/lzw.h"
#include "io/codecs/packbits.h"
#include "io/formats/layers.h"

namespace metaink::io::formats {

// Connects format ids to the codecs that carry them out on one layer of a stack. A lookup yields a
// row of function pointers; the row's init puts the matching codec state into the layer, and the
// row's process and unread then work on that state. Decoders pull their coded input from the layer
// below through a byte source, while the PackBits encoder pushes packed rows down with writes and
// seeks. For the decoders init must therefore run before any read or unread.
struct PackBitsRows {
  std::uint32_t rows = 0;  // rows written since the start: the next size entry is 2 * rows
};

// Holds one codec at a time, so starting a layer with another kind destroys the former state.
struct CodecState {
  std::variant<PackBitsRows, codecs::Group3, codecs::Inflate, codecs::Shrink, codecs::Reduce,
               codecs::Implode>
      codec;
};

// Defined here because the struct is complete only in this file; elsewhere the layer's unique_ptr
// can destroy the state through this call.
void CodecDeleter::operator()(CodecState* codec) const { delete codec; }

namespace {

// Seek origins, which travel in the count argument of call_below.
constexpr std::uint32_t kFromStart = 0;
constexpr std::uint32_t kFromEnd = 2;
constexpr std::size_t kLongestRecordedRow = 0xFFFF;  // a row size is kept in 16 bits

// State of the right kind is returned as it stands, not cleared, so each init must reset it:
// packbits_init zeroes its row count itself.
template <typename T>
T& state_of(Layer& layer) {
  if (!layer.codec) layer.codec.reset(new CodecState{T{}});
  if (!std::holds_alternative<T>(layer.codec->codec)) layer.codec->codec.emplace<T>();
  return std::get<T>(layer.codec->codec);
}

std::int32_t read_below(void* context, std::uint8_t* destination, std::int32_t count) {
  auto& layer = *static_cast<Layer*>(context);
  std::int64_t got = 0;
  const std::int64_t status =
      call_below(layer, VLS_IO_READ, destination, static_cast<std::uint32_t>(count), got);
  // The decoder takes a non-negative return as a byte count, so a positive status must not pass
  // through: 256 would look like 256 bytes read. It becomes -1, as does a negative status too low
  // for 32 bits.
  if (status != 0)
    return status < 0 && status >= INT32_MIN ? static_cast<std::int32_t>(status) : -1;
  return static_cast<std::int32_t>(got);
}

// The source keeps the layer's address, so the layer must not move while the codec lives; the
// library holds its layers by unique_ptr, which lets its vector grow.
codecs::ByteSource below(Layer& layer) { return {&layer, &read_below}; }

// A decoder's read: bytes so far, and once they are all delivered the failure of the data or
// of the layer below.
template <typename T, std::size_t (*Read)(T&, std::uint8_t*, std::size_t)>
std::int64_t decode(Layer& layer, Call& call) {
  // The state must already be of this kind: std::get throws on another, and the pointer is not
  // tested.
  T& decoder = std::get<T>(layer.codec->codec);
  const std::size_t n = Read(decoder, static_cast<std::uint8_t*>(call.buffer), call.count);
  call.result = static_cast<std::int64_t>(n);
  // A request for 100 bytes that yields 40 returns 0 with a result of 40; the failure behind it
  // surfaces on the next read, which yields none. A plain end of data gives status 0 and result 0.
  if (n == 0 && call.count > 0) {
    if (decoder.in.error != 0) return decoder.in.error;
    if (decoder.state == codecs::Status::kFailed) return -1;
  }
  return 0;
}

template <typename T>
bool unread(Layer& layer, std::uint32_t bytes) {
  return std::get<T>(layer.codec->codec).out.unread(bytes);
}

std::int64_t packbits_init(Layer& layer) {
  state_of<PackBitsRows>(layer).rows = 0;
  // Seeks take the address of a signed offset, hence the local variable. Starting at the end
  // leaves the size entries at the front alone; room for two bytes per row must already be there,
  // or the entries would overwrite packed data.
  std::int32_t offset = 0;
  std::int64_t at = 0;
  return call_below(layer, VLS_IO_SEEK, &offset, kFromEnd, at);
}

// Writes `bytes` below in full; a short write is a failure.
std::int64_t write_below(Layer& layer, const void* bytes, std::uint32_t count) {
  std::int64_t written = 0;
  const std::int64_t status =
      call_below(layer, VLS_IO_WRITE, const_cast<void*>(bytes), count, written);
  if (status != 0) return status;
  return written == count ? 0 : -1;
}

// One row: packed at the end of the data below, its packed size recorded at 2 * row.
std::int64_t packbits_process(Layer& layer, Call& call) {
  // Each call is taken as one whole row whatever its length, so a caller must neither split nor
  // join rows.
  PackBitsRows& rows = state_of<PackBitsRows>(layer);
  call.result = 0;
  std::vector<std::uint8_t> packed;
  codecs::packbits_row({static_cast<const std::uint8_t*>(call.buffer), call.count}, packed);
  // Tested before anything is written, so a refused row leaves the data below and the row count
  // unchanged.
  if (packed.size() > kLongestRecordedRow) return -1;
  std::int64_t status =
      write_below(layer, packed.data(), static_cast<std::uint32_t>(packed.size()));
  if (status != 0) return status;
  // Row 3, counted from 0, has its entry at bytes 6 and 7.
  auto offset = static_cast<std::int32_t>(2 * rows.rows);
  std::int64_t at = 0;
  status = call_below(layer, VLS_IO_SEEK, &offset, kFromStart, at);
  if (status != 0) return status;
  ++rows.rows;
  // High byte first: a packed size of 300 is stored as 1, 44.
  const std::array<std::uint8_t, 2> size = {static_cast<std::uint8_t>(packed.size() >> 8),
                                            static_cast<std::uint8_t>(packed.size())};
  status = write_below(layer, size.data(), size.size());
  if (status != 0) return status;
  // Back to the end, or the next row's packed bytes would land on the size entries that follow.
  offset = 0;
  status = call_below(layer, VLS_IO_SEEK, &offset, kFromEnd, at);
  if (status != 0) return status;
  // Counts the caller's unpacked bytes, not the packed ones; on every failure it stays 0.
  call.result = call.count;
  return 0;
}

std::int64_t group3_init(Layer& layer) {
  codecs::group3_start(state_of<codecs::Group3>(layer), below(layer));
  return 0;
}

std::int64_t inflate_status(const codecs::Inflate& inflate, codecs::Status status) {
  if (status == codecs::Status::kOk) return 0;
  // A reserved block type is damage; any other failure of the first header reads as an end.
  if (status == codecs::Status::kFailed && inflate.reserved_type) return -1;
  return kEndedAtInit;
}

// The option is a template argument so that each variant has the plain signature that a table row
// needs; Reduce and Implode do the same.
template <bool kZlibHeader>
std::int64_t inflate_init(Layer& layer) {
  codecs::Inflate& inflate = state_of<codecs::Inflate>(layer);
  return inflate_status(inflate, codecs::inflate_start(inflate, below(layer), kZlibHeader));
}

// The start's status as the layer reports it: an ended input is not an error.
std::int64_t start_status(codecs::Status status, std::int64_t ended) {
  if (status == codecs::Status::kOk) return 0;
  return status == codecs::Status::kEnded ? ended : -1;
}

std::int64_t shrink_init(Layer& layer) {
  return start_status(codecs::shrink_start(state_of<codecs::Shrink>(layer), below(layer)),
                      kEmptyAtInit);
}

template <unsigned kFactor>
std::int64_t reduce_init(Layer& layer) {
  return start_status(codecs::reduce_start(state_of<codecs::Reduce>(layer), below(layer), kFactor),
                      kEndedAtInit);
}

template <bool kLargeWindow, bool kLiteralTree>
std::int64_t implode_init(Layer& layer) {
  return start_status(codecs::implode_start(state_of<codecs::Implode>(layer), below(layer),
                                            kLargeWindow, kLiteralTree),
                      kEndedAtInit);
}

constexpr auto kShrinkRead = &decode<codecs::Shrink, &codecs::shrink_read>;
constexpr auto kReduceRead = &decode<codecs::Reduce, &codecs::reduce_read>;
constexpr auto kImplodeRead = &decode<codecs::Implode, &codecs::implode_read>;
constexpr auto kGroup3Read = &decode<codecs::Group3, &codecs::group3_read>;
constexpr auto kInflateRead = &decode<codecs::Inflate, &codecs::inflate_read>;

// Each reader must name the same codec type as its row's init. PackBits has no unread, so callers
// must test that pointer before using it.
constexpr std::array kFormats = {
    Format{VLS_FORMAT_PACKBITS, &packbits_init, &packbits_process, nullptr},
    Format{VLS_FORMAT_GROUP3, &group3_init, kGroup3Read, &unread<codecs::Group3>},
    Format{VLS_FORMAT_SHRINK, &shrink_init, kShrinkRead, &unread<codecs::Shrink>},
    Format{VLS_FORMAT_REDUCE1, &reduce_init<1>, kReduceRead, &unread<codecs::Reduce>},
    Format{VLS_FORMAT_REDUCE2, &reduce_init<2>, kReduceRead, &unread<codecs::Reduce>},
    Format{VLS_FORMAT_REDUCE3, &reduce_init<3>, kReduceRead, &unread<codecs::Reduce>},
    Format{VLS_FORMAT_REDUCE4, &reduce_init<4>, kReduceRead, &unread<codecs::Reduce>},
    Format{VLS_FORMAT_IMPLODE_4K_2, &implode_init<false, false>, kImplodeRead,
           &unread<codecs::Implode>},
    Format{VLS_FORMAT_IMPLODE_8K_2, &implode_init<true, false>, kImplodeRead,
           &unread<codecs::Implode>},
    Format{VLS_FORMAT_IMPLODE_4K_3, &implode_init<false, true>, kImplodeRead,
           &unread<codecs::Implode>},
    Format{VLS_FORMAT_IMPLODE_8K_3, &implode_init<true, true>, kImplodeRead,
           &unread<codecs::Implode>},
    Format{VLS_FORMAT_ZLIB, &inflate_init<true>, kInflateRead, &unread<codecs::Inflate>},
    Format{VLS_FORMAT_DEFLATE, &inflate_init<false>, kInflateRead, &unread<codecs::Inflate>},
};

}  // namespace

// Ids are compared whole, so extra flag bits make the lookup fail. The row returned lives as long
// as the program, and a layer may keep the pointer.
const Format* find_format(std::uint32_t id) {
  for (const Format& format : kFormats) {
    if (format.id == id) return &format;
  }
  return nullptr;
}

}  // namespace metaink::io::formats
