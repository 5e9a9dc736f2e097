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

// The table entries that hold the two forms. As 16-bit string numbers they are 65536 - 1025 =
// 64511 and 65536 - 1024 = 64512.
constexpr std::int32_t kErrorForm = -1025;
constexpr std::int32_t kMessageForm = -1024;
constexpr std::string_view kBuiltInErrorForm = "Error %d";
constexpr std::string_view kBuiltInMessageForm = "Message %d";

// One pass over the form, so inserted digits are not scanned again. "Error %d" with -50 becomes
// "Error -50" and "%%" becomes "%"; a "%" at the end or before another character is copied as it
// is.
std::string with_number(std::string_view form, std::int32_t number) {
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool directive = form[i] == '%' && i + 1 < form.size();
    if (directive && form[i + 1] == 'd') {
      out += std::to_string(number);
      ++i;
    } else if (directive && form[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += form[i];
    }
  }
  return out;
}

// Returns a reference so that `set_message_box` can assign through it. Null means that no hook is
// installed.
MessageBoxHook& installed_box() {
  static MessageBoxHook box = nullptr;
  return box;
}

}  // namespace

std::optional<std::string_view> load_string(std::uint64_t module, std::uint16_t number) {
  if (module != module_handle()) return std::nullopt;
  const auto* found = std::find_if(std::begin(kStrings), std::end(kStrings), [&](const auto& s) {
    // Both sides are compared as 16-bit numbers, so an entry written as -1025 is found under
    // 64511. The first match wins.
    return static_cast<std::uint16_t>(s.number) == number;
  });
  if (found == std::end(kStrings)) return std::nullopt;
  return std::string_view(found->text);
}

std::string numbered_message(std::uint64_t module, std::int32_t number) {
  const auto id = static_cast<std::uint16_t>(number);
  std::optional<std::string> text;
  // Another module's string takes precedence over this library's string of the same number.
  if (module != module_handle()) text = module_string(module, id);
  if (!text) {
    if (const auto own = load_string(module_handle(), id)) text = std::string(*own);
  }
  if (text) {
    // Other strings are returned untouched, so a "%" in their text survives.
    return number == kErrorForm || number == kMessageForm ? with_number(*text, number) : *text;
  }
  // Zero counts as a message, not an error. The built-in form steps in only when the table lacks
  // the chosen one.
  const std::int32_t form = number < 0 ? kErrorForm : kMessageForm;
  const std::string_view built_in = number < 0 ? kBuiltInErrorForm : kBuiltInMessageForm;
  return with_number(
      load_string(module_handle(), static_cast<std::uint16_t>(form)).value_or(built_in), number);
}

// Keys must match exactly, including case. The view points into the compiled-in table and stays
// valid for the whole run.
std::string_view host_string(std::string_view key) {
  const auto* found = std::find_if(std::begin(kHostStrings), std::end(kHostStrings),
                                   [&](const auto& s) { return key == s.key; });
  return found == std::end(kHostStrings) ? std::string_view() : std::string_view(found->text);
}

std::int32_t message_box(const std::string& text, const std::string& caption, std::uint32_t style) {
  // The hook is looked up at each call, so a replacement takes effect from the next box. The
  // pointers passed on belong to the caller's strings.
  const MessageBoxHook box = installed_box() ? installed_box() : system_message_box;
  return box(text.c_str(), caption.c_str(), style);
}

void set_message_box(MessageBoxHook box) { installed_box() = box; }

}  // namespace metaink::platform
