// The setup record: a filter's settings for the metafile that an import produces, and the
// process-wide setup state around it.
//
// A record is one block of movable, zero-initialised global memory, so that its handle can pass
// between host, filter and driver. It is locked only for the length of each call that uses it.
// Settings change when the profile is read (creation), when the host calls EscapeSetup, and when
// the user works the profile dialog; the driver reads the record at open and throughout an
// import, and fills its palette and host fields.
//
// Every text field is zero-terminated within its size: copies into them are cut (names) or
// refused (paths), never overrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "metaink/driver.h"
#include "metaink/io.h"
#include "platform/platform.h"

namespace metaink::driver {

inline constexpr std::size_t kSetupTextSize = 260;  // bytes of a name field
// Bytes of a path field: room for the longest name the system opens, 259 UTF-16 units, each
// of at most 3 bytes in UTF-8, and the zero.
inline constexpr std::size_t kSetupPathSize = 780;
static_assert(kSetupPathSize > 3 * platform::kMaxPathUnits);
inline constexpr std::size_t kDriverStringSize = 21;  // the "Driver" setting: 20 characters
inline constexpr std::size_t kHostDataSize = 263;
inline constexpr std::size_t kPresetFontCapacity = 32;
inline constexpr std::size_t kPaletteCapacity = 256;

inline constexpr std::string_view kProfileSection = "duder";
inline constexpr std::string_view kDefaultProfileName = "duder";
inline constexpr std::string_view kDefaultDriverString = "duder.3";

// Colour translation, as the "Color Mode" setting and the profile dialog's buttons number it.
enum ColourMode : std::int32_t {
  kColourNormal = 103,
  kColourInverse = 104,
  kColourInverseGrays = 105,
  kColourGrayScale = 106,
  kColourInverseGrayScale = 107,
};

enum TextMode : std::int32_t { kTextMode115 = 115, kTextMode116 = 116 };
enum LineMode : std::int32_t { kLineNative = 119, kLineAsPolygons = 120 };
enum FillMode : std::int32_t { kFillAnnounced = 122, kFillNotAnnounced = 123 };

// Results of the profile and help dialogs.
inline constexpr std::int32_t kDialogOk = 1;
inline constexpr std::int32_t kDialogCancel = 2;

// The host's function behind the profile dialog's setup button: (context, 0, dialog window).
using SetupCallback = std::uint32_t (*)(std::uint64_t context, std::uint32_t zero,
                                        std::uint64_t window);

struct PaletteEntry {
  std::uint8_t red, green, blue, flags;
};

// The palette of the metafile being written, as the system's logical palette lays it out.
struct SetupPalette {
  std::uint16_t version;
  std::uint16_t count;  // entries in use, at most kPaletteCapacity
  PaletteEntry entries[kPaletteCapacity];
};

struct SetupRecord {
  char profile_name[kSetupTextSize];        // kept for the host; not read by the library
  char ini_section[kSetupTextSize];         // always "duder" once the profile is read
  char ini_path[kSetupPathSize];            // the profile (or the dialog's copy of it); empty: none
  char saved_ini_path[kSetupPathSize];      // the real profile while the dialog edits a copy
  char driver_string[kDriverStringSize];    // the "Driver" setting; gives the output kind
  std::int32_t dialog_result;               // kDialogOk, kDialogCancel, or 0
  std::uint64_t edit_argument;              // EditSetup's second argument, kept for the host
  std::uint64_t host_value;                 // set and read by escapes 25 and 26
  std::int32_t colour_mode;                 // ColourMode
  std::int32_t preset_font_count;           // 0..kPresetFontCapacity
  void* preset_fonts[kPresetFontCapacity];  // font records the driver starts its font list with
  VlsIOProc host_open;                      // through which the driver opens its output
  SetupCallback setup_callback;
  std::uint64_t callback_context;     // first argument of the setup callback; 0 disables it
  const char* dialog_title;           // title of the import-preference dialog
  std::int32_t raster_filter;         // 1: the filter imports raster images
  std::int32_t background_rectangle;  // 1: the picture's background is drawn as a rectangle
  std::int32_t emulate_transparency;  // 1: transparent drawing is emulated
  std::int32_t text_mode;             // TextMode; not read by the driver
  std::int32_t line_mode;             // LineMode
  std::int32_t fill_mode;             // FillMode
  std::int32_t gradient_mode;         // 0: gradients drawn as solid fills
  std::int32_t character_set;         // the "CharacterSet" setting, low 8 bits
  std::int32_t postscript_mode;       // PostScript pass-through on
  std::int32_t postscript_no_placeholder;
  std::int32_t postscript_data_state;     // 224 while PostScript data passes, -1 after
  std::int32_t layer_support;             // 1: layers become comment records
  std::int32_t send_metafiles;            // 1: each picture is a metafile of its own
  std::int32_t force_standard_wmf;        // 1: output kind 3 whatever the "Driver" setting says
  std::int32_t band_raster_data;          // 1: cell arrays of the cell-array GDP go band by band
  std::uint64_t host_record_value;        // the HostRecord's host value, copied at open
  std::uint8_t host_data[kHostDataSize];  // opaque to the library: escapes 42 and 43
  void* host_output_record;
  HostRecord* host;  // the HostRecord of the current import, stored by the driver at open
  SetupPalette palette;
};

// The 64-bit layout, the same on every system, so that a record means the same to every port.
static_assert(offsetof(SetupRecord, driver_string) == 2080);
static_assert(offsetof(SetupRecord, edit_argument) == 2112);
static_assert(offsetof(SetupRecord, preset_fonts) == 2136);
static_assert(offsetof(SetupRecord, raster_filter) == 2424);
static_assert(offsetof(SetupRecord, host_record_value) == 2488);
static_assert(offsetof(SetupRecord, host) == 2768);
static_assert(offsetof(SetupRecord, palette) == 2776);
static_assert(sizeof(SetupRecord) == 3808);

// Numbers of the string table's entries that name profile keys and values.
enum StringNumber : std::uint16_t {
  kKeyDriver = 4,
  kKeyColourMode = 11,
  kKeyLineMode = 18,
  kKeyBackgroundRect = 20,
  kTextOn = 26,
  kKeyDisplayStatus = 36,
  kKeyFonts = 37,
  kKeyGradientMode = 41,
  kTextTrue = 42,
  kKeyBandRasterData = 43,
  kKeyEmulateTransparency = 45,
  kKeyCharacterSet = 46,
  kKeyLayerSupport = 47,
  kKeySendMetafiles = 48,
};

// The process-wide setup state, shared by every caller.
struct SetupGlobals {
  std::uint64_t module_instance = 0;  // this library's module handle, from its entry routine
  // The setup most recently created or used; 0 when none is. Its address is looked up at each
  // use, so that a block the host moved or freed is never reached through a stale address.
  platform::MemHandle current_handle = 0;
  std::uint8_t character_set = 0;  // the last "CharacterSet" read, low 8 bits
  bool callback_busy = false;      // the setup callback is running
};

SetupGlobals& setup_globals();

// The current setup, or null (also when its block was freed behind the library's back).
SetupRecord* current_setup();
void make_current(platform::MemHandle handle);

// A record locked for the length of one call; `record` is null for a handle that does not name
// a live block of a record's size.
struct LockedSetup {
  platform::MemHandle handle = 0;
  SetupRecord* record = nullptr;
  explicit LockedSetup(platform::MemHandle setup);
  ~LockedSetup();
  LockedSetup(const LockedSetup&) = delete;
  LockedSetup& operator=(const LockedSetup&) = delete;
};

// This library's module handle, for string-table look-ups.
std::uint64_t module_instance();

// Notifications of the library's entry routine.
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kProcessAttach = 1;
// Stores `module` on every notification; returns 1 (success).
std::int32_t library_entry(std::uint64_t module, std::uint32_t reason);

// Makes `path` name an existing profile when one can be found: 0 when the path (possibly
// replaced by the library's profile in the filter-data directory) names an existing file, 1
// when none was found (the path is then left as it was). A path longer than the system opens
// counts as not found.
std::int32_t locate_profile(char (&path)[kSetupPathSize]);

// Whether `path` (UTF-8) is a name the system opens, measured as the system measures it, and so
// fits a path field.
inline bool fits_path_field(std::string_view path) {
  return path.size() < kSetupPathSize && platform::utf16_length(path) <= platform::kMaxPathUnits;
}

// Loads the settings of the current setup from its profile (defaults where the profile, or a
// key of it, is missing) and sets the process-wide character set. Returns 1.
std::int32_t read_profile();

// The driver's output kind from a "Driver" setting: the number formed by up to three digits
// right after the first "." of the text before the first ";". Nothing for 0 or no digits.
// `force_standard` gives kind 3 whatever the text.
std::optional<std::int32_t> output_kind_of(std::string_view driver_string, bool force_standard);

// The driver's colour translation 0..4 for a "Color Mode" setting (103 Normal .. 107 Inverse
// Gray Scale); any other setting translates nothing.
constexpr std::int32_t colour_mode_index(std::int32_t colour_mode) {
  return colour_mode >= kColourNormal && colour_mode <= kColourInverseGrayScale
             ? colour_mode - kColourNormal
             : 0;
}

// Whether this library shares its host's setup instead of making its own (its file name ends in
// ".LZW"): then creating a setup hands back the current one, and the driver's open must not
// free it at close.
bool shares_host_setup();

// What CreateSetup gives: the current record in a library that shares its host's setup, else
// a new record from `new_setup`.
platform::MemHandle create_setup(const char* ini_path, const char* section, const char* name);
// A new record, made current, its profile read; 0 when memory is exhausted.
platform::MemHandle new_setup(const char* ini_path, const char* section, const char* name);

// Copies `text` into a field of `size` bytes, cut to fit, zero-terminated.
void copy_cut(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void copy_cut(char (&field)[N], std::string_view text) {
  copy_cut(field, N, text);
}

// The field's text up to its zero (or its end).
template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return {field, n};
}

}  // namespace metaink::driver
