// The library's dialog templates, the same on every system.
#include <algorithm>
#include <cctype>

#include "platform/ui.h"

namespace metaink::platform {
namespace {

#include "resources/dialogs.inc"

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const DialogTemplate* find_dialog_template(std::string_view name) {
  for (const DialogTemplate& t : kDialogTemplates) {
    if (same_name(t.name, name)) return &t;
  }
  return nullptr;
}

}  // namespace metaink::platform
