// The driver's error stack: how every failure in the driver is reported.
//
// A failing routine calls `push_error` with its number; the number becomes the error word, which
// the entry returns as the status of the element being handled, and goes onto a stack of at most
// kErrorStackCapacity entries that the binding can inquire, pop and empty. Processing always goes
// on after an error.
//
// - A push of the code already on top does not grow the stack, but still sets the error word, so
//   that each failing element reports its failure.
// - When the stack is full the last entry is overwritten and the overflow count raised.
// - The first error pushed onto an empty stack is kept apart until the next such push.
//
// The reply writers copy into the driver's reply buffer, each field cut to the room left.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "metaink/driver.h"

namespace metaink::driver {

enum class DriverError : std::uint16_t {
  kLocalMemory = DRIVER_ERROR_LOCAL_MEMORY,
  kOutputKind = DRIVER_ERROR_OUTPUT_KIND,
  kGlobalMemory = DRIVER_ERROR_GLOBAL_MEMORY,
  kRecordSize = DRIVER_ERROR_RECORD_SIZE,
  kWrite = DRIVER_ERROR_WRITE,
  kCancelled = DRIVER_ERROR_CANCELLED,
};

inline constexpr std::uint32_t kErrorStackCapacity = DRIVER_ERROR_STACK_SIZE;

struct ErrorStackEntry {
  std::uint32_t serial = 0;  // element serial number
  std::uint16_t code = 0;
};

struct ErrorStack {
  std::uint32_t capacity = kErrorStackCapacity;  // 1..kErrorStackCapacity
  std::int32_t count = 0;
  std::uint32_t overflow = 0;  // errors that overwrote the last entry
  ErrorStackEntry first;
  std::array<ErrorStackEntry, kErrorStackCapacity> entries{};  // oldest first
};

// The driver's error state, one per open driver.
struct ErrorState {
  // The serial recorded with each error. No operation advances it, so every entry carries 0.
  std::uint32_t element_serial = 0;
  std::uint32_t last_error_serial = 0;
  std::int16_t error_word = 0;  // status of the element being handled; cleared before each one
  ErrorStack stack;
};

// Pushes `code`; returns the serial recorded.
std::uint32_t push_error(ErrorState& errors, std::uint16_t code);
inline std::uint32_t push_error(ErrorState& errors, DriverError code) {
  return push_error(errors, static_cast<std::uint16_t>(code));
}

// Count, overflow and error word back to 0; the first error stays. Also what BEGIN METAFILE
// and the driver's open do to start afresh.
void empty_error_stack(ErrorState& errors);

// The INQUIRE ERROR STACK reply: u32 count at 0, the first error at 4 (u32 serial, u16 code,
// two zero bytes), u32 overflow count at 12.
void inquire_error_stack(const ErrorState& errors, std::span<std::uint8_t> reply);

// The POP ERROR STACK reply: u32 n at 0, where n is `wanted` cut to the count (negative counts
// as 0), then the n entries taken off the top, top first, 8 bytes each as the first error.
void pop_error_stack(ErrorState& errors, std::int32_t wanted, std::span<std::uint8_t> reply);

// The error state of the open driver, or null when none is open; the exported `push_er` works
// on it. The driver's open installs its state and close removes it.
ErrorState* open_driver_errors();
void set_open_driver_errors(ErrorState* errors);

}  // namespace metaink::driver
