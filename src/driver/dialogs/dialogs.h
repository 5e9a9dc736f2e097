// The library's dialogs: the profile dialog, its help, the import preferences and the progress
// of an import, written once against the platform's windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace metaink::driver {

// Control numbers shared by the templates and the procedures.
enum DialogControl : std::int32_t {
  kControlOk = 1,
  kControlCancel = 2,
  kControlColourFirst = 103,  // the five colour translations, 103 to 107
  kControlColourLast = 107,
  kControlHelp = 113,
  kControlLineMode = 117,
  kControlFileLine = 124,
  kControlBar = 125,
  kControlTitleLine = 126,
  kControlBitmap = 127,
  kControlBackground = 130,
  kControlSetup = 131,
  kControlGradients = 339,
};

inline constexpr std::string_view kProfileTemplate = "Profile";
inline constexpr std::string_view kHelpTemplate = "HELPCGI_GDI";
inline constexpr std::string_view kRasterPreferencesTemplate = "TVXRasterBox";
inline constexpr std::string_view kVectorPreferencesTemplate = "TVXVectorBox";
inline constexpr std::string_view kStatusTemplate = "TVXStatusBox";

// The control number of a command message.
inline std::int32_t command_control(std::uint64_t wparam) {
  return static_cast<std::int32_t>(wparam & 0xFFFF);
}

// Shortens the path in a line of the progress dialog until the line fits `width` (in the
// control's units, measured by `measure`), then doubles every "&" so that a static control shows
// it. The path's first separator ("\" or "/") is followed by "..." and components are dropped
// from the front, at most 8 characters at a time, until the line fits or nothing is left.
std::string fit_file_line(std::string_view prefix, std::string_view path, std::string_view suffix,
                          std::int32_t width,
                          std::int32_t (*measure)(platform::Window, std::string_view),
                          platform::Window window);

}  // namespace metaink::driver
