// One open metafile: where its records go, the running totals that the header receives at the
// end, and its object numbers.
//
// Every record writer takes the `MetafileOutput*` of the open metafile. A null output, or one
// whose file is not open, makes every writer write nothing and change nothing: that is the state
// after a refused output kind or a failed open, and between the metafiles of "Send Metafiles".
//
// Totals: each record meant to be written raises the record count by one, adds its size to the
// total in 16-bit words (an EMF record's bytes / 2) and widens the largest record. They count a
// record whose write failed too, so that the header describes what was meant to be written; a
// failed write pushes 303 and the writers go on.
//
// Object numbers: callers and EMF records name objects by number (slot index + 1; 0 is never a
// number); WMF records name them by their object-table index, the lowest index free when the
// object was made, which is the place a WMF player gives it. The header's object count is the
// highest object number made + 1 (EMF handle count) or the highest index made + 1 (WMF).
// EMF stock objects are named 0x80000000 | id and touch no slot.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/memory.h"
#include "driver/errors.h"
#include "metaink/io.h"

namespace metaink::driver {

enum class MetafileFormat : std::uint32_t { kWmf = 0, kEmf = 1 };

inline constexpr std::uint16_t kObjectKindOther = 0;
inline constexpr std::uint16_t kObjectKindFont = 2;
inline constexpr std::int32_t kNotStock = -1;

struct ObjectSlot {
  std::int16_t number = 0;  // 0 free, else slot index + 1
  std::uint16_t kind = kObjectKindOther;
  std::int32_t stock_id = kNotStock;
  std::uint32_t selected = 0;  // set by the first SelectObject
  std::uint64_t reserved = 0;
};

inline constexpr std::int16_t kIndexFree = -1;
struct ObjectIndexEntry {
  std::int16_t number = 0;
  std::int16_t table_index = kIndexFree;
};

inline constexpr std::int32_t kObjectTableStep = 10;
// Object numbers and WMF table indexes are 16-bit fields.
inline constexpr std::int32_t kObjectTableLimit = 32760;

struct ObjectTable {
  HeapArray<ObjectIndexEntry> index;
  HeapArray<ObjectSlot> slots;
  std::int32_t count = 0;  // slots, and index entries
};

struct MetafileOutput {
  ObjectTable objects;
  bool open = false;  // the output file or memory is open
  std::uint32_t total_words = 0;
  std::uint16_t object_count = 0;
  std::uint32_t record_count = 0;
  std::uint32_t largest_record = 0;  // in words
  std::string name;                  // empty for memory output
  MetafileFormat format = MetafileFormat::kWmf;
  VlsFile* file = nullptr;
  std::int32_t origin_x = 0;  // window origin (set by BEGIN PICTURE BODY, moved by offsets)
  std::int32_t origin_y = 0;
  std::int32_t extent_width = 0;  // window extent
  std::int32_t extent_height = 0;
  ErrorState* errors = nullptr;      // where the writers report failures
  bool write_failed = false;         // a transfer fell short: the file lacks bytes it counts
  std::vector<std::uint8_t> record;  // the record being built, written in one transfer
  std::uint64_t pattern_bytes = 0;   // the bitmap bytes of the pattern brushes written so far
};

inline bool is_emf(const MetafileOutput& out) { return out.format == MetafileFormat::kEmf; }
// The output that records may be written to, or null.
inline MetafileOutput* writable(MetafileOutput* out) {
  return out != nullptr && out->open && out->file != nullptr ? out : nullptr;
}

// A new output of `format` writing to `file` (which it does not own; null leaves it unopened)
// and reporting to `errors`, with an object table of kObjectTableStep free slots. Null when the
// table cannot be had: then 21 is pushed.
std::unique_ptr<MetafileOutput> mf_new_output(MetafileFormat format, VlsFile* file,
                                              ErrorState& errors);

// The totals update alone, for records written field by field.
void mf_count_record(MetafileOutput* out, std::uint32_t words);

// One typed write each, in the file's byte order; a short write pushes 303.
void mf_write_long(MetafileOutput* out, std::int32_t value);
void mf_write_short(MetafileOutput* out, std::int16_t value);
void mf_write_shorts(MetafileOutput* out, std::span<const std::int16_t> values);

// 12 for an EMF output, else 4: the numbers of an enhanced and a plain metafile device context.
std::int32_t mf_dc_type(const MetafileOutput* out);

// Reserves a slot of `kind` and returns its object number; 0 with 21 pushed when the table
// cannot grow (it is kept as it was).
std::int16_t mf_new_object(MetafileOutput* out, std::uint16_t kind);

// The object-table index of an object number, or -1.
std::int32_t mf_object_index(const MetafileOutput* out, std::int32_t number);

// ---- Building a record in memory -----------------------------------------------------------
// `begin_*` clears the output's record buffer and puts the header; the `put_*` helpers append
// little-endian fields; `finish_record` fills in the size, counts the record and writes it in
// one transfer, or, given a `tail` (a bitmap's rows), writes that last field from where it lies
// instead of copying it into the record first. A record too large for its size field is left
// out and 303 pushed.

void begin_wmf(MetafileOutput& out, std::uint16_t function);
void begin_emf(MetafileOutput& out, std::uint32_t type);
void put_u16(MetafileOutput& out, std::uint16_t value);
void put_i16(MetafileOutput& out, std::int32_t value);  // saturated to 16 bits
void put_u32(MetafileOutput& out, std::uint32_t value);
void put_i32(MetafileOutput& out, std::int32_t value);
void put_bytes(MetafileOutput& out, std::span<const std::uint8_t> bytes);
// Appends `bytes` zero bytes for the caller to fill, for fields written in bulk.
std::uint8_t* put_space(MetafileOutput& out, std::size_t bytes);
// `value` little-endian at `at`, as put_u32 writes it; the byte after it.
inline std::uint8_t* store_u32(std::uint8_t* at, std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return at + 4;
}
void finish_record(MetafileOutput& out, std::span<const std::uint8_t> tail = {});

}  // namespace metaink::driver
