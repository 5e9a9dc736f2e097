// Look-ups in the binary resources compiled into the library.
#include "platform/binary_resources.h"

#include <algorithm>
#include <cctype>

#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::platform {
namespace {

// The included text supplies the array's initializer. The array has static storage, so spans over
// it stay valid after a look-up returns.
constexpr std::uint8_t kMappingTables[] = {
#include "mapres.inc"
};

struct BinaryResource {
  std::string_view name;
  std::string_view type;
  std::span<const std::uint8_t> bytes;
};

constexpr BinaryResource kResources[] = {
    {"MAPRES", "BIN", kMappingTables},
};

// Strings of different lengths are unequal; a prefix does not match.
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

}  // namespace

std::span<const std::uint8_t> binary_resource(std::uint64_t module, std::string_view name,
                                              std::string_view type) {
  // A handle other than this library's own gets the same empty span as an unknown name, so callers
  // cannot tell the two apart.
  if (module != module_handle()) return {};
  for (const BinaryResource& r : kResources) {
    if (same_name(r.name, name) && same_name(r.type, type)) return r.bytes;
  }
  return {};
}

}  // namespace metaink::platform
