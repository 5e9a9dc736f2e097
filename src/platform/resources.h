// The library's resources: its string table, the host's localised strings, and message boxes.
//
// The texts themselves are data under resources/, compiled into the library, so that every port
// takes the same ones. String numbers are 16-bit; a negative message number n is string
// 65536 + n.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace metaink::platform {

// String `number` of this library's own table (under resources/), when `module` is this library
// (`module_handle()`). Empty for other modules and for a number without a string.
std::optional<std::string_view> load_string(std::uint64_t module, std::uint16_t number);

// String `number` of the string table of another loaded module (a host's program or a filter),
// as UTF-8. Empty when `module` is no loaded module's handle, or it has no such string; always
// empty on a system whose modules carry no string tables (POSIX). Implemented by each port.
std::optional<std::string> module_string(std::uint64_t module, std::uint16_t number);

// The text of message `number`: the string of its 16-bit number in `module`, else in this
// library; else this library's "Error %d" form (negative numbers) or "Message %d" form (others),
// or the built-in text of that form, filled with the number. The two forms themselves, shown by
// their own numbers, are filled too. Only "%d" (the number) and "%%" are expanded.
std::string numbered_message(std::uint64_t module, std::int32_t number);

// The host's localised text for `key`; empty when the host has none.
std::string_view host_string(std::string_view key);

// A message box with `text`, `caption` and the system's style bits; returns the id of the
// button chosen. The host may replace the box (`set_message_box`); the system's own is used
// otherwise.
using MessageBoxHook = std::int32_t (*)(const char* text, const char* caption, std::uint32_t style);
std::int32_t message_box(const std::string& text, const std::string& caption, std::uint32_t style);
void set_message_box(MessageBoxHook box);  // null restores the system's box
// The system's own box.
std::int32_t system_message_box(const char* text, const char* caption, std::uint32_t style);

}  // namespace metaink::platform
