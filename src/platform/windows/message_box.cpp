// The system's message box.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::platform {

// Null text or caption becomes an empty string; MessageBoxW would title a null caption "Error".
// The call blocks until the box closes, and the local strings live that long.
std::int32_t system_message_box(const char* text, const char* caption, std::uint32_t style) {
  const std::u16string t = utf8_to_utf16(text != nullptr ? text : "");
  const std::u16string c = utf8_to_utf16(caption != nullptr ? caption : "");
  return ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(t.c_str()),
                       reinterpret_cast<const wchar_t*>(c.c_str()), style);
}

}  // namespace metaink::platform
