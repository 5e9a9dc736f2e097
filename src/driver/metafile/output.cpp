/*
 * Assembles metafile records in memory, writes them to the output's file and keeps the totals and
 * object table that go with them. A record starts with begin_wmf or begin_emf, takes its fields
 * from the put helpers in file order and ends in finish_record, which pads, sizes, counts and
 * writes it. All of them share the one record buffer of the output, so a record must be finished
 * before the next begins. Object numbers come from a slot table, with a second table that mirrors
 * the indexes a WMF player hands out.
 */
#include "driver/metafile/output.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/numeric.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kWmfHeaderBytes = 6;  // u32 size in words, u16 function
constexpr std::size_t kEmfHeaderBytes = 8;  // u32 type, u32 size in bytes

void report(MetafileOutput& out, DriverError code) {
  if (out.errors != nullptr) push_error(*out.errors, code);
}

// Free slots and index entries from `from` to `to`.
void clear_objects(ObjectTable& table, std::int32_t from, std::int32_t to) {
  // Zeroed memory does not mean free in the index table: a table_index of 0 is a used place, and a
  // free one holds -1. New entries therefore have to be set explicitly.
  for (std::int32_t i = from; i < to; ++i) {
    table.slots[static_cast<std::size_t>(i)] = ObjectSlot{};
    table.index[static_cast<std::size_t>(i)] = ObjectIndexEntry{};
  }
}

// Grows both arrays by kObjectTableStep; false, the table unchanged, when either cannot be had.
bool grow_objects(ObjectTable& table) {
  // Sizes run 10, 20 and so on up to 32760; the step after that is refused, which keeps every
  // number within 16 bits.
  const std::int32_t count = table.count + kObjectTableStep;
  if (count > kObjectTableLimit) return false;
  auto slots = zalloc_array<ObjectSlot>(static_cast<std::size_t>(count));
  auto index = zalloc_array<ObjectIndexEntry>(static_cast<std::size_t>(count));
  // Both arrays are in hand before either is swapped in, so slots and index cannot end up with
  // different lengths.
  if (slots == nullptr || index == nullptr) return false;
  if (table.count > 0) {
    std::memcpy(slots.get(), table.slots.get(), sizeof(ObjectSlot) * table.count);
    std::memcpy(index.get(), table.index.get(), sizeof(ObjectIndexEntry) * table.count);
  }
  table.slots = std::move(slots);
  table.index = std::move(index);
  const std::int32_t old = table.count;
  table.count = count;
  clear_objects(table, old, count);
  return true;
}

void count_words(MetafileOutput& out, std::uint32_t words) {
  ++out.record_count;
  // The sum is formed in 64 bits and held at the 32-bit maximum instead of wrapping round.
  out.total_words = saturate<std::uint32_t>(std::uint64_t{out.total_words} + words);
  out.largest_record = std::max(out.largest_record, words);
}

// A write of `count` values that must all go; anything less pushes 303.
void expect_written(MetafileOutput& out, std::int32_t wrote, std::int32_t count) {
  // A short count and an error value from the write both differ from the wanted count, so one
  // comparison covers both.
  if (wrote == count) return;
  out.write_failed = true;
  report(out, DriverError::kWrite);
}

}  // namespace

std::unique_ptr<MetafileOutput> mf_new_output(MetafileFormat format, VlsFile* file,
                                              ErrorState& errors) {
  auto out = std::make_unique<MetafileOutput>();
  out->format = format;
  out->file = file;
  out->open = file != nullptr;
  out->errors = &errors;
  if (!grow_objects(out->objects)) {
    push_error(errors, DriverError::kLocalMemory);
    return nullptr;
  }
  return out;
}

void mf_count_record(MetafileOutput* out, std::uint32_t words) {
  if (writable(out) != nullptr) count_words(*out, words);
}

void mf_write_long(MetafileOutput* out, std::int32_t value) {
  if (writable(out) == nullptr) return;
  expect_written(*out, vlsWriteLong(out->file, &value, 1), 1);
}

void mf_write_short(MetafileOutput* out, std::int16_t value) {
  if (writable(out) == nullptr) return;
  expect_written(*out, vlsWriteShort(out->file, &value, 1), 1);
}

void mf_write_shorts(MetafileOutput* out, std::span<const std::int16_t> values) {
  if (writable(out) == nullptr || values.empty()) return;
  const auto count = checked<std::int32_t>(values.size());
  // The file interface takes a signed 32-bit count; a longer span is reported and nothing of it is
  // written.
  if (!count) {
    report(*out, DriverError::kWrite);
    return;
  }
  expect_written(*out, vlsWriteShort(out->file, values.data(), *count), *count);
}

std::int32_t mf_dc_type(const MetafileOutput* out) {
  constexpr std::int32_t kEnhancedDc = 12;
  constexpr std::int32_t kMetafileDc = 4;
  return out != nullptr && is_emf(*out) ? kEnhancedDc : kMetafileDc;
}

// Takes the lowest free slot for the number and, separately, the lowest free index entry for the
// WMF place. The two can differ from each other once objects have been deleted.
std::int16_t mf_new_object(MetafileOutput* out, std::uint16_t kind) {
  if (writable(out) == nullptr) return 0;
  ObjectTable& table = out->objects;
  std::int32_t slot = 0;
  while (slot < table.count && table.slots[static_cast<std::size_t>(slot)].number >= 1) ++slot;
  // After growing, slot equals the old count, which is the first of the new free slots.
  if (slot == table.count && !grow_objects(table)) {
    report(*out, DriverError::kLocalMemory);
    return 0;
  }
  const auto number = static_cast<std::int16_t>(slot + 1);
  table.slots[static_cast<std::size_t>(slot)] = {number, kind, kNotStock, 0, 0};
  // Every live object holds one index entry, so a free one exists among the first count.
  std::int32_t index = 0;
  while (table.index[static_cast<std::size_t>(index)].table_index >= 0) ++index;
  table.index[static_cast<std::size_t>(index)] = {number, static_cast<std::int16_t>(index)};
  // EMF counts handle 0 as well, so number 3 needs 4 places; WMF index 2 needs 3.
  const std::int32_t places = is_emf(*out) ? number + 1 : index + 1;
  // The maximum is kept, so deleting objects does not lower the count.
  out->object_count = std::max<std::uint16_t>(out->object_count, saturate<std::uint16_t>(places));
  return number;
}

std::int32_t mf_object_index(const MetafileOutput* out, std::int32_t number) {
  if (out == nullptr || number < 1) return -1;
  const ObjectTable& table = out->objects;
  for (std::int32_t i = 0; i < table.count; ++i) {
    const ObjectIndexEntry& e = table.index[static_cast<std::size_t>(i)];
    // The value returned is the place in the index table, not the slot.
    if (e.table_index >= 0 && e.number == number) return e.table_index;
  }
  return -1;
}

void begin_wmf(MetafileOutput& out, std::uint16_t function) {
  // Clears the previous record but lets the vector keep its memory. The size field stays zero
  // until finish_record knows it.
  out.record.assign(kWmfHeaderBytes, 0);
  out.record[4] = static_cast<std::uint8_t>(function);
  out.record[5] = static_cast<std::uint8_t>(function >> 8);
}

void begin_emf(MetafileOutput& out, std::uint32_t type) {
  out.record.assign(kEmfHeaderBytes, 0);
  // The type takes the first four bytes; the size goes into the next four at the end.
  store_u32(out.record.data(), type);
}

void put_u16(MetafileOutput& out, std::uint16_t value) {
  std::vector<std::uint8_t>& r = out.record;
  const std::size_t at = r.size();
  r.resize(at + 2);
  r[at] = static_cast<std::uint8_t>(value);
  r[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_i16(MetafileOutput& out, std::int32_t value) {
  // Out-of-range values stick at the limits, so 40000 is written as 32767 and not as a negative
  // number.
  put_u16(out, static_cast<std::uint16_t>(saturate<std::int16_t>(value)));
}

void put_u32(MetafileOutput& out, std::uint32_t value) {
  std::vector<std::uint8_t>& r = out.record;
  const std::size_t at = r.size();
  r.resize(at + 4);
  store_u32(r.data() + at, value);
}

void put_i32(MetafileOutput& out, std::int32_t value) {
  put_u32(out, static_cast<std::uint32_t>(value));
}

std::uint8_t* put_space(MetafileOutput& out, std::size_t bytes) {
  std::vector<std::uint8_t>& r = out.record;
  const std::size_t at = r.size();
  r.resize(at + bytes);
  // The pointer holds until the next append, which may move the buffer.
  return r.data() + at;
}

void put_bytes(MetafileOutput& out, std::span<const std::uint8_t> bytes) {
  out.record.insert(out.record.end(), bytes.begin(), bytes.end());
}

void finish_record(MetafileOutput& out, std::span<const std::uint8_t> tail) {
  std::vector<std::uint8_t>& r = out.record;
  const bool emf = r.size() >= kEmfHeaderBytes && is_emf(out);
  const std::size_t unpadded = r.size() + tail.size();
  // WMF records are padded to 2 bytes and EMF records to 4: 30 EMF bytes get 2 more, and the outer
  // remainder turns a padding of 4 into 0.
  std::size_t padding = unpadded % 2;
  if (emf) padding = (4 - unpadded % 4) % 4;
  // The limit is that of the file interface's signed 32-bit count.
  const auto bytes = checked<std::int32_t>(unpadded + padding);
  if (!bytes) {
    report(out, DriverError::kWrite);
    return;
  }
  // With a tail the padding belongs after the tail, so it is not added to the head here.
  if (tail.empty() && padding > 0) r.resize(r.size() + padding, 0);
  // EMF states its size in bytes, WMF in 16-bit words. Both include the header and the padding.
  const auto size = static_cast<std::uint32_t>(emf ? *bytes : *bytes / 2);
  const std::size_t at = emf ? 4 : 0;
  store_u32(r.data() + at, size);
  // The totals are in words for both formats.
  count_words(out, static_cast<std::uint32_t>(*bytes / 2));
  if (tail.empty()) {
    expect_written(out, vlsWrite(out.file, r.data(), *bytes), *bytes);
    return;
  }
  // The tail goes from where it lies, with the padding after it.
  constexpr std::uint8_t kZeros[4] = {};
  const auto head = static_cast<std::int32_t>(r.size());
  const auto rest = static_cast<std::int32_t>(tail.size());
  const auto pad = static_cast<std::int32_t>(padding);
  // Each part is written only if those before it arrived whole, so any shortfall leaves the sum
  // below the full size and is reported once.
  std::int32_t wrote = vlsWrite(out.file, r.data(), head);
  if (wrote == head) wrote += vlsWrite(out.file, tail.data(), rest);
  if (wrote == head + rest && pad > 0) wrote += vlsWrite(out.file, kZeros, pad);
  expect_written(out, wrote, *bytes);
}

}  // namespace metaink::driver
