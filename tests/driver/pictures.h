// One picture through the exported functions into the library's own driver, read back.
#pragma once

#include <functional>
#include <string>

#include "driver/import.h"
#include "support/metafile_reader.h"

namespace metaink::test {

// A direct-colour picture of `extent` x `extent` VDC units whose body `draw` fills, as output
// kind `kind` under the profile lines `profile`; the finished metafile.
metaink::testing::Metafile direct_picture(int kind, int extent,
                                          const std::function<void(BindingContext*)>& draw,
                                          const std::string& profile = "");

}  // namespace metaink::test
