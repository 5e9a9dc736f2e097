// Look-ups in the compiled-in string tables, and the choice of message box.
#include "platform/resources.h"

#include <algorithm>

#include "platform/modules.h"

namespace metaink::platform {
namespace {

struct NumberedString {
  std::int32_t number;  // a negative number n stands for 65536 + n
  const char* text;
};

constexpr NumberedString kStrings[] = {
#include "resources/strings.inc"
};

struct KeyedString {
  const char* key;
  const char* text;
};

constexpr KeyedString kHostStrings[] = {
#include "resources/host_strings.inc"
};

MessageBoxHook& installed_box() {
  static MessageBoxHook box = nullptr;
  return box;
}

}  // namespace

std::optional<std::string_view> load_string(std::uint64_t module, std::uint16_t number) {
  if (module != module_handle()) return std::nullopt;
  const auto* found = std::find_if(std::begin(kStrings), std::end(kStrings), [&](const auto& s) {
    return static_cast<std::uint16_t>(s.number) == number;
  });
  if (found == std::end(kStrings)) return std::nullopt;
  return std::string_view(found->text);
}

std::string_view host_string(std::string_view key) {
  const auto* found = std::find_if(std::begin(kHostStrings), std::end(kHostStrings),
                                   [&](const auto& s) { return key == s.key; });
  return found == std::end(kHostStrings) ? std::string_view() : std::string_view(found->text);
}

std::int32_t message_box(const std::string& text, const std::string& caption, std::uint32_t style) {
  const MessageBoxHook box = installed_box() ? installed_box() : system_message_box;
  return box(text.c_str(), caption.c_str(), style);
}

void set_message_box(MessageBoxHook box) { installed_box() = box; }

}  // namespace metaink::platform
