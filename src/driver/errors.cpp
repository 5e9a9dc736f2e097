/*
 * Keeps the driver's failures on a bounded stack and writes the inquire and pop replies as
 * little-endian bytes. Entries go in through `push_error`, which the exported `push_er` reaches by
 * way of the pointer that `set_open_driver_errors` installs. The reply writers hand each field's
 * end offset to the next, so a short reply loses its tail while the layout stays fixed.
 */
#include "driver/errors.h"

#include <algorithm>
#include <cstring>

#include "platform/export.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kEntryReplyBytes = 8;  // u32 serial, u16 code, 2 zero bytes

// Borrowed: nothing here frees it, so the state must outlive its time as the installed one.
ErrorState* g_open_driver_errors = nullptr;

// Copies as much of `bytes` as fits at `offset`; the offset after the field in full.
std::size_t put_cut(std::span<std::uint8_t> reply, std::size_t offset, const void* bytes,
                    std::size_t size) {
  // Also keeps the unsigned subtraction below from wrapping. With a 10-byte reply and an 8-byte
  // field at 4, 6 bytes are copied and 12 is returned, so later fields are skipped.
  if (offset < reply.size()) {
    std::memcpy(reply.data() + offset, bytes, std::min(size, reply.size() - offset));
  }
  return offset + size;
}

std::size_t put_u32(std::span<std::uint8_t> reply, std::size_t offset, std::uint32_t value) {
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return put_cut(reply, offset, bytes, sizeof bytes);
}

std::size_t put_entry(std::span<std::uint8_t> reply, std::size_t offset,
                      const ErrorStackEntry& entry) {
  std::uint8_t bytes[kEntryReplyBytes] = {};
  put_u32(bytes, 0, entry.serial);
  bytes[4] = static_cast<std::uint8_t>(entry.code);
  bytes[5] = static_cast<std::uint8_t>(entry.code >> 8);
  return put_cut(reply, offset, bytes, sizeof bytes);
}

}  // namespace

std::uint32_t push_error(ErrorState& errors, std::uint16_t code) {
  ErrorStack& stack = errors.stack;
  const ErrorStackEntry entry{errors.element_serial, code};
  // At least 1, so that `capacity - 1` below is a valid index.
  const std::uint32_t capacity = std::clamp<std::uint32_t>(stack.capacity, 1, kErrorStackCapacity);
  if (stack.count <= 0) {
    stack.count = 0;
    stack.first = entry;
  }
  const auto top = std::min<std::uint32_t>(static_cast<std::uint32_t>(stack.count), capacity);
  const bool repeat = top > 0 && stack.entries[top - 1].serial == entry.serial &&
                      stack.entries[top - 1].code == code;
  // With capacity 3 and three entries, a different fourth error replaces entries[2] and raises the
  // overflow count, while the count stays 3. A repeat of the top entry changes neither.
  if (!repeat) {
    if (top < capacity) {
      stack.entries[top] = entry;
      stack.count = static_cast<std::int32_t>(top + 1);
    } else {
      stack.entries[capacity - 1] = entry;
      ++stack.overflow;
    }
  }
  errors.last_error_serial = entry.serial;
  errors.error_word = static_cast<std::int16_t>(code);
  return entry.serial;
}

void empty_error_stack(ErrorState& errors) {
  errors.stack.count = 0;
  errors.stack.overflow = 0;
  errors.last_error_serial = 0;
  errors.error_word = 0;
}

void inquire_error_stack(const ErrorState& errors, std::span<std::uint8_t> reply) {
  std::size_t at = put_u32(reply, 0, static_cast<std::uint32_t>(std::max(errors.stack.count, 0)));
  at = put_entry(reply, at, errors.stack.first);
  put_u32(reply, at, errors.stack.overflow);
}

void pop_error_stack(ErrorState& errors, std::int32_t wanted, std::span<std::uint8_t> reply) {
  ErrorStack& stack = errors.stack;
  // With count 5 and `wanted` 2, entries[4] goes to offset 4 and entries[3] to offset 12, leaving
  // count 3.
  const std::int32_t n = std::clamp(wanted, 0, std::max(stack.count, 0));
  std::size_t at = put_u32(reply, 0, static_cast<std::uint32_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    --stack.count;
    at = put_entry(reply, at, stack.entries[static_cast<std::size_t>(stack.count)]);
  }
}

ErrorState* open_driver_errors() { return g_open_driver_errors; }
void set_open_driver_errors(ErrorState* errors) { g_open_driver_errors = errors; }

}  // namespace metaink::driver

METAINK_EXPORT uint32_t push_er(uint16_t error) {
  metaink::driver::ErrorState* errors = metaink::driver::open_driver_errors();
  return errors == nullptr ? 0 : metaink::driver::push_error(*errors, error);
}
