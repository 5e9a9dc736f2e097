// The import of embedded objects through other filters (insert.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "binding/context.h"

namespace metaink::binding {

// The directory of this library's own file (cut after its last "\", or "/" when it has none)
// followed by `name`.
std::string module_path(std::string_view name);
// The path of the filter library of a type code (format id x 256); false, with the directory
// alone in `out`, when the format is not known.
bool import_filter_name(std::uint16_t type, std::string& out);
// The I/O procedure of a window (VlsIOProc); `handle` is the window's source.
std::int64_t import_stream_callback(std::uint64_t handle, std::uint32_t operation, void* buffer,
                                    std::uint32_t count);
// Imports the object after its element when the driver does not draw embedded objects.
void import_object(Context& c, const CgiInsertRecord& object);

}  // namespace metaink::binding
