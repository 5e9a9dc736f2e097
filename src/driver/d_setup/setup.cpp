// Creating, editing and destroying setup records; finding and reading the profile; the library's
// entry routine and version.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "driver/d_setup/setup_record.h"
#include "metaink/setup.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::driver {
namespace {

namespace p = metaink::platform;

constexpr std::int32_t kDefaultGradientMode = 1;
constexpr std::int32_t kDefaultBackground = 1;
constexpr std::int32_t kDefaultCharacterSet = 1;
constexpr std::int32_t kCharacterSetMask = 0xFF;
constexpr std::int32_t kOutputKindStandard = 3;
constexpr std::size_t kOutputKindDigits = 3;
constexpr std::int32_t kDecimal = 10;
// A library of this name is a codec stand-in that shares its host's setup.
constexpr std::string_view kSharedSetupSuffix = ".LZW";

// The lengths are compared first because std::equal reads as many characters from `b` as `a` has.
// Case is folded for ASCII letters only.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return platform::ascii_upper(x) == platform::ascii_upper(y);
         });
}

// Stores the module handle as the library is loaded; a system's own entry notification (where
// it has one) calls `library_entry` again with the same value.
[[maybe_unused]] const std::int32_t kEntered = library_entry(p::module_handle(), kProcessAttach);

}  // namespace

bool shares_host_setup() {
  const std::string name = p::module_file_name();
  // The length test must come first: for a name shorter than the suffix the subtraction would wrap
  // round and substr would throw.
  return name.size() >= kSharedSetupSuffix.size() &&
         same_text(std::string_view(name).substr(name.size() - kSharedSetupSuffix.size()),
                   kSharedSetupSuffix);
}

SetupGlobals& setup_globals() {
  // Created at first use, so the initialiser of kEntered can store the module handle while other
  // static objects are still being set up.
  static SetupGlobals globals;
  return globals;
}

std::uint64_t module_instance() {
  const std::uint64_t stored = setup_globals().module_instance;
  // Falls back to asking the platform for as long as no entry notification has stored a handle.
  return stored != 0 ? stored : p::module_handle();
}

std::int32_t library_entry(std::uint64_t module, std::uint32_t reason) {
  (void)reason;  // every notification stores the handle
  setup_globals().module_instance = module;
  return 1;
}

LockedSetup::LockedSetup(p::MemHandle setup) {
  // The size test comes before the lock, so a block too small to hold a record is never viewed as
  // one.
  if (setup == 0 || p::global_size(setup) < sizeof(SetupRecord)) return;
  record = static_cast<SetupRecord*>(p::global_lock(setup));
  // `handle` is set only after a successful lock, and the destructor tests `record`, so each lock
  // is matched by exactly one unlock.
  if (record != nullptr) handle = setup;
}

LockedSetup::~LockedSetup() {
  if (record != nullptr) p::global_unlock(handle);
}

SetupRecord* current_setup() {
  const p::MemHandle handle = setup_globals().current_handle;
  if (handle == 0 || p::global_size(handle) < sizeof(SetupRecord)) return nullptr;
  // Lock and unlock at once: the address of a block that is not resized stays valid.
  void* address = p::global_lock(handle);
  p::global_unlock(handle);
  return static_cast<SetupRecord*>(address);
}

void make_current(p::MemHandle handle) { setup_globals().current_handle = handle; }

void copy_cut(char* field, std::size_t size, std::string_view text) {
  if (size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  // memmove allows `text` to lie within the field itself. The rest of the field is then cleared,
  // which supplies the terminating zero and leaves no tail of a longer earlier text. A 21-byte
  // field keeps at most 20 characters.
  std::memmove(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::int32_t locate_profile(char (&path)[kSetupPathSize]) {
  const std::string_view given = field_text(path);
  // A given path that exists wins; the library's own profile is tried only after it fails.
  if (!given.empty() && fits_path_field(given) && p::file_exists(given)) return 0;
  const std::string name = p::module_profile_name();
  std::string candidate = p::filter_data_directory();
  if (name.empty() || candidate.empty()) return 1;
  // The separator is added only when the directory does not already end in one of either kind.
  if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
  candidate += name;
  // Tested before the copy, because copy_cut would shorten a long path into the name of some other
  // file.
  if (!fits_path_field(candidate) || !p::file_exists(candidate)) return 1;
  copy_cut(path, candidate);
  return 0;
}

std::int32_t read_profile() {
  // Works on the current setup rather than on an argument, so a caller must make its record
  // current first. Without one nothing is read, yet the result is still 1.
  SetupRecord* r = current_setup();
  if (r == nullptr) return 1;
  // These two modes are reset to fixed values and not looked up in the profile, so reading it
  // again discards what an escape set in the record.
  r->text_mode = kTextMode115;
  r->fill_mode = kFillAnnounced;
  copy_cut(r->ini_section, kProfileSection);
  const std::string path(field_text(r->ini_path));
  const auto key = [](StringNumber number) { return p::load_string(module_instance(), number); };
  // The fallback is used without touching the profile when there is no path or the string table
  // has no name for the key.
  const auto integer = [&](StringNumber number, std::int32_t fallback) {
    const auto name = key(number);
    if (path.empty() || !name) return fallback;
    return p::ini_read_integer(path, kProfileSection, *name, fallback);
  };
  const auto text = [&](StringNumber number, std::string_view fallback) {
    const auto name = key(number);
    if (path.empty() || !name) return std::string(fallback);
    return p::ini_read(path, kProfileSection, *name).value_or(std::string(fallback));
  };

  copy_cut(r->driver_string, text(kKeyDriver, kDefaultDriverString));
  r->colour_mode = integer(kKeyColourMode, kColourNormal);
  r->gradient_mode = integer(kKeyGradientMode, kDefaultGradientMode);
  const std::string_view yes = key(kTextTrue).value_or("");
  // The fallback is the true text itself, so a missing key turns emulation on; any text other than
  // the true text turns it off.
  r->emulate_transparency = same_text(text(kKeyEmulateTransparency, yes), yes) ? 1 : 0;
  // A raster image has no background of its own to keep.
  r->background_rectangle =
      r->raster_filter == 1 ? 0 : integer(kKeyBackgroundRect, kDefaultBackground);
  r->line_mode = integer(kKeyLineMode, kLineNative);
  const std::int32_t character_set =
      integer(kKeyCharacterSet, kDefaultCharacterSet) & kCharacterSetMask;
  r->character_set = character_set;
  // The process-wide copy follows whichever record was read last. The mask has already brought the
  // value into 0..255, so the cast loses nothing: 257 is stored as 1 in both places.
  setup_globals().character_set = static_cast<std::uint8_t>(character_set);
  r->layer_support = integer(kKeyLayerSupport, 0);
  r->send_metafiles = integer(kKeySendMetafiles, 0);
  r->band_raster_data = integer(kKeyBandRasterData, 0);
  return 1;
}

std::optional<std::int32_t> output_kind_of(std::string_view driver_string, bool force_standard) {
  if (force_standard) return kOutputKindStandard;
  // Without a ";" find gives npos and the whole text is kept. A dot after the ";" does not count,
  // so "a;b.5" gives nothing.
  const std::string_view before_options = driver_string.substr(0, driver_string.find(';'));
  const auto dot = before_options.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::int32_t kind = 0;
  // Three digits at most keep the number below 1000: "a.1234" gives 123, "a.12x" gives 12 and
  // "a.0" gives nothing.
  for (std::size_t i = dot + 1; i < before_options.size() && i <= dot + kOutputKindDigits; ++i) {
    const char c = before_options[i];
    if (c < '0' || c > '9') break;
    kind = kind * kDecimal + (c - '0');
  }
  if (kind <= 0) return std::nullopt;
  return kind;
}

p::MemHandle create_setup(const char* ini_path, const char* section, const char* name) {
  // The arguments are ignored here, and the result is 0 when no setup is current.
  if (shares_host_setup()) return setup_globals().current_handle;
  return new_setup(ini_path, section, name);
}

p::MemHandle new_setup(const char* ini_path, const char* section, const char* name) {
  const p::MemHandle handle = p::global_alloc(sizeof(SetupRecord));
  if (handle == 0) return 0;
  const p::MemHandle previous = setup_globals().current_handle;
  // Must precede read_profile(), which finds its record through the current handle.
  make_current(handle);
  try {
    LockedSetup locked(handle);
    SetupRecord& r = *locked.record;
    const std::string_view given = ini_path != nullptr ? ini_path : "";
    if (fits_path_field(given)) copy_cut(r.ini_path, given);  // else: not found
    // The field is emptied when no profile was found, so read_profile() uses its defaults and
    // write_setting() writes nothing.
    if (locate_profile(r.ini_path) == 1) r.ini_path[0] = 0;
    copy_cut(r.profile_name, name != nullptr && *name != 0 ? name : kDefaultProfileName);
    if (section != nullptr && *section != 0) copy_cut(r.ini_section, section);
    read_profile();
  } catch (const std::bad_alloc&) {
    // The LockedSetup inside the try block has already unlocked the record when control arrives
    // here, so the block is freed unlocked. The earlier setup then becomes current again, as if
    // the call had not happened.
    p::global_free(handle);
    make_current(previous);
    return 0;
  }
  return handle;
}

}  // namespace metaink::driver

namespace d = metaink::driver;

METAINK_EXPORT uint64_t CreateSetup(uint64_t reserved, const char* ini_path, const char* section,
                                    const char* name) {
  (void)reserved;
  return d::create_setup(ini_path, section, name);
}

METAINK_EXPORT int32_t DestroySetup(uint64_t setup) {
  if (setup == 0) return 0;
  // Forgets the handle before its block is freed, so current_setup() does not look up a dead one.
  // Destroying a setup that is not current leaves the current one in place.
  if (d::setup_globals().current_handle == setup) d::make_current(0);
  metaink::platform::global_free(setup);
  return 0;
}

METAINK_EXPORT uint32_t C_InqCGIVersion(void) { return METAINK_FILTER_VERSION; }

METAINK_EXPORT uint32_t VLSGetFilterVersion(void) { return C_InqCGIVersion(); }
