// One picture through the exported functions into the library's own driver, read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "driver/import.h"
#include "support/metafile_reader.h"

namespace metaink::test {

// A direct-colour picture of `extent` x `extent` VDC units whose body `draw` fills, as output
// kind `kind` under the profile lines `profile`, attached in `mode`; the finished metafile.
metaink::testing::Metafile direct_picture(int kind, int extent,
                                          const std::function<void(BindingContext*)>& draw,
                                          const std::string& profile = "", std::uint16_t mode = 1);

}  // namespace metaink::test
