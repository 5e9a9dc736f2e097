// What the driver tells the host, and asks it, through the HostRecord's callback.
//
// A HostRecord may be absent (null), and so may its callback: then every query answers 0 and
// messages are dropped. A non-zero answer to the plain abort query is confirmed with a second
// call (kind 2, id 61) whose answer decides.
//
// The exported `message` and `escape` work on the open driver (`open_driver`); with none open
// they return 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "metaink/driver.h"

namespace metaink::driver {

inline constexpr std::size_t kMessageArguments = 10;  // 64-bit arguments, an 80-byte block
inline constexpr std::uint32_t kCancelled = DRIVER_ERROR_CANCELLED;

// Calls `callback`, confirming a positive abort query; returns the deciding answer (0 without a
// callback).
std::uint32_t host_callback(HostCallback callback, std::uint64_t context, std::uint32_t kind,
                            std::int32_t id, std::uint32_t a, std::uint32_t b, std::uint32_t flags,
                            void* block);

// Notices the driver sends; their answers are ignored.
enum class HostNotice : std::uint8_t {
  kDriverOpened,        // at the driver's open
  kBeforeNestedImport,  // before a nested filter imports an embedded file
  kAfterNestedImport,   // after it
};
void notify_host(const HostRecord* host, HostNotice notice);

// Whether the host wants the import cancelled: the confirmed answer of the abort query.
bool host_wants_cancel(const HostRecord* host);

// Passes message `number` with its arguments to the host; 0, or kCancelled when the host's
// deciding answer was non-zero.
std::uint32_t send_message(const HostRecord* host, std::uint32_t number,
                           const std::uint64_t (&arguments)[kMessageArguments]);

// The text of message `number` as ResourceMessageBox shows it (at most 255 characters): the
// resource service's text for it, then `extra` (a live global-memory handle of a text, or a
// pointer to one) after an empty line.
std::string message_text(std::uint64_t module, std::int32_t number, std::uint64_t extra);

// The SETUP MESSAGE element (32-bit record): its string is shown in a message box without
// owner, captioned "d_setup".
void show_setup_message(std::span<const std::uint8_t> record);

}  // namespace metaink::driver
