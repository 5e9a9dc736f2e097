// The directory of the library's own fonts: a setting of the driver's profile, else the folder
// of the library's file.
#include <metaink/driver.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"

namespace {

namespace p = metaink::platform;

constexpr std::size_t kPathSize = 260;
constexpr char kProfileSection[] = "duder";
constexpr char kFontsKey[] = "Velloran Fonts";
constexpr char kProfileExtension[] = ".ini";

// The driver's profile: the library's file name up to the first "." of its last part, with the
// profile extension, beside the library.
std::string driver_profile() {
  std::string path = p::module_file_name();
  if (path.empty()) return path;
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos) path.resize(dot);
  return path + kProfileExtension;
}

void put(char* out, const std::string& text) {
  const std::size_t n = std::min(text.size(), kPathSize - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

METAINK_EXPORT int32_t GetFontPath(char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  try {
    const std::string profile = driver_profile();
    if (!profile.empty()) {
      const auto value = p::ini_read(profile, kProfileSection, kFontsKey);
      // A value that does not fit the caller's field names no directory that can be handed on.
      if (value && !value->empty() && value->size() < kPathSize &&
          p::file_attributes(p::utf8_to_utf16(*value)) == p::kAttributeDirectory) {
        put(out, *value);
        return 1;
      }
    }
    const std::string module = p::module_file_name();
    auto separator = module.rfind('\\');
    if (separator == std::string::npos) separator = module.rfind('/');
    if (separator == std::string::npos || separator + 1 >= kPathSize) return 0;
    put(out, module.substr(0, separator + 1));
    return 1;
  } catch (const std::bad_alloc&) {
    out[0] = '\0';
    return 0;
  }
}
