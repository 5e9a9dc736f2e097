/*
 * Creates and destroys contexts and manages the record buffer that writers fill and replies are
 * read from. After create_context, allocate_record must run before bytes can be claimed, since a
 * claim without a buffer returns null. Claims advance the write cursor and the length together,
 * while read_reply moves its own cursor over the same buffer. A failed claim sets element_error,
 * and further claims return null while it stays set.
 */
#include "binding/context.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace metaink::binding {
namespace {

namespace p = metaink::platform;

constexpr std::uint64_t kMaxRecord32 = 0xFFFFFFFFu;

// Every model's maximum has all bits set until COLOUR VALUE DESCRIPTION EXTENT says otherwise.
void default_description_extents(ColourDescriptionExtents& e) {
  for (auto& row : e.maximum) std::fill(std::begin(row), std::end(row), 0xFFFFFFFFu);
}

}  // namespace

Context* create_context() {
  const p::MemHandle block = p::global_alloc(sizeof(Context));
  if (block == 0) return nullptr;
  void* address = p::global_lock(block);
  auto* c = new (address) Context{};
  c->functions_handle = p::global_alloc(kGdsfEntries * sizeof(void*));
  if (c->functions_handle == 0) {
    p::global_free(block);
    return nullptr;
  }
  c->functions = static_cast<void**>(p::global_lock(c->functions_handle));
  fill_function_table(c->functions);
  default_description_extents(c->description_extents);
  install_slots16(*c);
  return c;
}

// The protocol must be set first, because the write cursor starts behind the header and the
// header's size depends on it. A size of 32767 allocates 32775 bytes: capacity counts the zero
// tail, record_size does not.
bool allocate_record(Context& c, std::uint32_t size) {
  const std::size_t bytes = std::size_t{size} + kZeroTail;
  c.record_handle = p::global_alloc(bytes);
  if (c.record_handle == 0) return false;
  c.record = static_cast<std::uint8_t*>(p::global_lock(c.record_handle));
  c.capacity = bytes;
  c.record_size = size;
  c.cursor = header_size(c);
  return true;
}

void destroy_context(Context& c) {
  if (c.record_handle) p::global_free(c.record_handle);
  for (std::int32_t i = 0; i < c.saved_font_count; ++i) p::heap_free(c.saved_fonts[i]);
  p::heap_free(c.saved_fonts);
  p::heap_free(c.saved_colours);
  p::heap_free(c.reduction_map);
  if (c.capability_handle) p::global_free(c.capability_handle);
  // Both handles are fetched before the destructor ends the object. The context's own handle is
  // looked up from its address because create_context does not store it.
  const p::MemHandle functions = c.functions_handle;
  const p::MemHandle self = p::global_handle_of(&c);
  c.~BindingContext();
  if (functions) p::global_free(functions);
  if (self) p::global_free(self);
}

std::uint16_t fail_element(Context& c, std::uint16_t error) {
  c.element_error = error;
  c.first_error = error;
  c.current_code = c.record_code;
  c.record_code = 0;
  return error;
}

std::uint8_t* claim_unset(Context& c, std::size_t n) {
  if (c.element_error != 0 || c.record == nullptr) return nullptr;
  const std::uint64_t needed = std::uint64_t{header_size(c)} + c.length + n;
  if (c.protocol == Protocol::k16 && needed > element::kMaxRecord16) {
    fail_element(c, kErrorRecordTooLong);
    return nullptr;
  }
  if (needed > kMaxRecord32) {
    fail_element(c, kErrorMemory);
    return nullptr;
  }
  if (needed + kZeroTail > c.capacity) {
    // At least doubling keeps growth rare: with 32775 bytes held and 40000 needed, 65550 are
    // requested rather than 40008. The block may move, so it is locked again even after a failed
    // resize, and pointers from earlier claims must not be used after this.
    const std::size_t grown = std::max<std::size_t>(needed + kZeroTail, c.capacity * 2);
    p::global_unlock(c.record_handle);
    const bool resized = p::global_resize(c.record_handle, grown);
    c.record = static_cast<std::uint8_t*>(p::global_lock(c.record_handle));
    if (!resized) {
      fail_element(c, kErrorMemory);
      return nullptr;
    }
    c.capacity = grown;
  }
  if (needed > c.record_size) c.record_size = static_cast<std::uint32_t>(needed);
  std::uint8_t* at = c.record + c.cursor;
  c.cursor += n;
  c.length += static_cast<std::uint32_t>(n);
  return at;
}

std::uint8_t* claim(Context& c, std::size_t n) {
  std::uint8_t* at = claim_unset(c, n);
  if (at != nullptr) std::memset(at, 0, n);
  return at;
}

void read_reply(Context& c, void* out, std::size_t n) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  const std::size_t limit = c.record ? c.record_size : 0;
  // The bound is the stated record size, not the allocation. With a size of 100 and the cursor at
  // 98, reading four bytes gives two from the record and two zeros, and the cursor still ends at
  // 102.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = c.read_cursor + i;
    bytes[i] = at < limit ? c.record[at] : 0;
  }
  c.read_cursor += n;
}

std::uint32_t capability(const Context& c, std::size_t entry) {
  return c.capabilities != nullptr && entry < DRIVER_CAPABILITY_COUNT ? c.capabilities[entry] : 0;
}

void count(Context& c, std::size_t slot) {
  if (slot < kSentCounters) ++c.sent[slot];
}

}  // namespace metaink::binding
