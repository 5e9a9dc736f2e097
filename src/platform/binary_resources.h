// Binary resources: named blocks of bytes linked into a library, as a resource of a given type.
//
// This library carries one: "MAPRES" of type "BIN", the character-set mapping tables, made at
// build time by resources/mapres.py. The bytes are read-only and live as long as the process.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace metaink::platform {

// The bytes of resource `name` of type `type` in library `module` (this library is
// `module_handle()`); empty when the library has no such resource. Names and types compare
// without regard to case.
std::span<const std::uint8_t> binary_resource(std::uint64_t module, std::string_view name,
                                              std::string_view type);

}  // namespace metaink::platform
