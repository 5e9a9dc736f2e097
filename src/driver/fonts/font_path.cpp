// The directory of the library's own fonts: a setting of the driver's profile, else the folder
// of the library's file.
#include <metaink/driver.h>

#include <cstring>
#include <new>
#include <string>

#include "driver/d_setup/setup_record.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace {

namespace p = metaink::platform;
namespace d = metaink::driver;

constexpr std::size_t kPathSize = 260;
constexpr char kProfileSection[] = "duder";

void put(char* out, const std::string& text) {
  const std::size_t n = std::min(text.size(), kPathSize - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The "Velloran Fonts" setting of the profile found from an empty path, when it names an
// existing directory that fits the caller's field.
bool profile_font_directory(char* out) {
  char profile[d::kSetupPathSize] = {};
  if (d::locate_profile(profile) != 0) return false;
  const auto key = p::load_string(d::module_instance(), d::kKeyFonts);
  if (!key) return false;
  const auto value = p::ini_read(profile, kProfileSection, *key);
  if (!value || value->empty() || value->size() >= kPathSize ||
      p::file_attributes(p::utf8_to_utf16(*value)) != p::kAttributeDirectory) {
    return false;
  }
  put(out, *value);
  return true;
}

}  // namespace

METAINK_EXPORT int32_t GetFontPath(char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  try {
    if (profile_font_directory(out)) return 1;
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
