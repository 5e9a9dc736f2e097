// How the DOS-style names of the library's interfaces reach the POSIX file system.
#pragma once

#include <string>
#include <string_view>

namespace metaink::platform {

// `name` (UTF-8) in the file system's form. A name that begins with "C:" (either case) loses it
// and stands for the path after it; "\\" becomes "/" in every name; and since the path helpers
// lower-case what they build, a component of a "C:" name that is missing in that spelling is
// found without regard to the case of its ASCII letters. Other names stand as they are.
std::string dos_to_system(std::string_view name);

}  // namespace metaink::platform
