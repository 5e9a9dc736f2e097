// The host's settings and hooks, as host.h offers them.
#include "metaink/host.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/resources.h"

namespace p = metaink::platform;

METAINK_EXPORT void mi_set_filter_data_directory(const char* directory) {
  try {
    p::set_filter_data_directory(directory);
  } catch (...) {
    // Exhausted memory keeps the previous directory.
  }
}

METAINK_EXPORT void mi_set_message_box(MiMessageBox box) { p::set_message_box(box); }
