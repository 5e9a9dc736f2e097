// EscapeSetup: the host sets or reads one setting of a record, and may write it to the profile.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "driver/d_setup/setup_record.h"
#include "metaink/setup.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/resources.h"

namespace metaink::driver {
namespace {

namespace p = metaink::platform;

constexpr std::int32_t kDone = 1;
constexpr std::int32_t kRefused = -1;
constexpr std::int32_t kUnknown = 0;
constexpr std::int32_t kIntegerSize = 4;
constexpr std::uint16_t kPaletteVersion = 0x300;
constexpr std::size_t kPaletteHeader = 4;
constexpr std::size_t kIntegerDigits = 12;  // "-2147483648"

// The host's names of the keys and values that escapes write.
constexpr std::string_view kHostColourModeKey = "704620f7-893f-4012-8047-1f1d637cf3c7";
constexpr std::string_view kHostTextModeKey = "87aa914e-fd1e-446a-8000-5ed68f356710";
constexpr std::string_view kHostLineModeKey = "740c1622-a9c6-4924-b71a-b737399c2239";
constexpr std::string_view kHostFillModeKey = "e0cb7f16-0fec-4dda-bae4-087cd7a72513";
constexpr std::string_view kHostTransparencyKey = "b81be153-6e48-4ea3-b352-b9a87be7b3d8";
constexpr std::string_view kHostTrue = "21181aeb-7e33-4ad5-b60c-c6be9a81d485";
constexpr std::string_view kHostFalse = "bbb36bed-33e1-41cd-936c-412958942297";
constexpr std::string_view kHostSendMetafilesKey = "cb8a98cc-0d03-44d2-8563-eab6ef256abd";

// The escapes that map one i32 value onto a mode: {code, first value, first mode, count}.
struct ModeEscape {
  std::uint32_t code;
  std::int32_t first_value;
  std::int32_t first_mode;
  std::int32_t count;
  // The pointer to member lets one loop in escape() serve every row. A row stands for two runs of
  // consecutive numbers of equal length, host values and modes, so a mode added in the middle of
  // either run shifts the mapping.
  std::int32_t SetupRecord::*field;
  std::string_view host_key;
};

constexpr ModeEscape kModeEscapes[] = {
    {SETUP_ESCAPE_COLOUR_MODE, SETUP_ESCAPE_COLOUR_NORMAL, kColourNormal, 5,
     &SetupRecord::colour_mode, kHostColourModeKey},
    {SETUP_ESCAPE_TEXT_MODE, 110, kTextMode115, 2, &SetupRecord::text_mode, kHostTextModeKey},
    {SETUP_ESCAPE_LINE_MODE, SETUP_ESCAPE_LINE_NATIVE, kLineNative, 2, &SetupRecord::line_mode,
     kHostLineModeKey},
    {SETUP_ESCAPE_FILL_MODE, SETUP_ESCAPE_FILL_NATIVE, kFillAnnounced, 2, &SetupRecord::fill_mode,
     kHostFillModeKey},
};

// Writes `value` under the host's name for a key into the record's profile. A record without a
// profile, or a profile that cannot be written, keeps the setting in the record only.
// A failed write is not reported.
void write_setting(const SetupRecord& r, std::string_view host_key, std::string_view value) {
  // A key name that comes back empty, or a record without a profile path, ends the call before
  // anything is written.
  const std::string_view key = p::host_string(host_key);
  const std::string_view path = field_text(r.ini_path);
  if (key.empty() || path.empty()) return;
  try {
    p::ini_write(path, field_text(r.ini_section), key, value);
  } catch (const std::bad_alloc&) {
    // The setting stays in the record.
  }
}

void write_integer(const SetupRecord& r, std::string_view host_key, std::int32_t value) {
  char text[kIntegerDigits];
  const auto written = std::to_chars(std::begin(text), std::end(text), value);
  // to_chars writes no terminating zero, so the length comes from its end pointer: -5 gives a view
  // of two characters.
  write_setting(r, host_key, std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

// Takes the argument only when its size matches T exactly, and leaves `value` untouched otherwise.
// Callers may therefore pass a record field directly, and a refusal keeps the old setting. The
// memcpy also allows an unaligned `in`.
template <typename T>
bool read_in(const void* in, std::int32_t size, T& value) {
  if (in == nullptr || size != static_cast<std::int32_t>(sizeof(T))) return false;
  std::memcpy(&value, in, sizeof(T));
  return true;
}

// T alone fixes how many bytes the host receives, so each call below names it explicitly: 2 for
// the cancelled flag, 4 for the background, 8 for the host value.
template <typename T>
std::int32_t write_out(void* out, T value) {
  if (out == nullptr) return kRefused;
  std::memcpy(out, &value, sizeof(T));
  return kDone;
}

// A flag taken from one byte: 1 when it is non-zero.
std::int32_t set_flag(const void* in, std::int32_t& field) {
  // No size is consulted here: one byte is read, whatever the host passed as its length.
  if (in == nullptr) return kRefused;
  field = *static_cast<const std::uint8_t*>(in) != 0 ? 1 : 0;
  return kDone;
}

std::int32_t escape(SetupRecord& r, std::uint32_t code, std::int32_t size, void* in, void* out,
                    bool write_profile) {
  // The mode table is tried first; a code found there never reaches the switch.
  for (const ModeEscape& m : kModeEscapes) {
    if (m.code != code) continue;
    std::int32_t value = 0;
    if (!read_in(in, size, value) || value < m.first_value || value >= m.first_value + m.count)
      return kRefused;
    // For the text mode, host value 110 becomes 115 and 111 becomes 116; 112 was refused above
    // because the row counts two values. The profile receives the mode, not the host's value,
    // which is the numbering read_profile() expects.
    r.*m.field = m.first_mode + (value - m.first_value);
    if (write_profile) write_integer(r, m.host_key, r.*m.field);
    return kDone;
  }
  switch (code) {
    case SETUP_ESCAPE_BACKGROUND:
      return set_flag(in, r.background_rectangle);
    case SETUP_ESCAPE_CANCELLED:
      // A dialog that was accepted and one that has not run (result 0) both give 0.
      return write_out<std::uint16_t>(out, r.dialog_result == kDialogCancel ? 1 : 0);
    case SETUP_ESCAPE_PALETTE: {
      // The limit keeps the copy inside `entries` even if the record's count is larger.
      const std::size_t count = std::min<std::size_t>(r.palette.count, kPaletteCapacity);
      // An empty palette is answered before `out` is looked at, so a null `out` is refused only
      // when there are entries to copy.
      if (count == 0) return 0;
      if (out == nullptr) return kRefused;
      r.palette.version = kPaletteVersion;
      // Copies the version, the count and the used entries only: 16 entries take 4 + 16 * 4 = 68
      // bytes, a full palette 1028. `out` must have room for that, as the host's `size` is not
      // consulted.
      std::memcpy(out, &r.palette, kPaletteHeader + count * sizeof(PaletteEntry));
      return static_cast<std::int32_t>(count);
    }
    case SETUP_ESCAPE_SET_HOST_VALUE:
      // The pointer is itself the value and is not dereferenced, so null stores 0.
      r.host_value = reinterpret_cast<std::uintptr_t>(in);
      return kDone;
    case SETUP_ESCAPE_GET_HOST_VALUE:
      return write_out<std::uint64_t>(out, r.host_value);
    case SETUP_ESCAPE_TRANSPARENCY: {
      if (in == nullptr) return kRefused;
      const bool on = *static_cast<const std::uint8_t*>(in) != 0;
      // This escape writes to the profile whatever `write_profile` says, and leaves the record's
      // emulate_transparency as it was.
      write_setting(r, kHostTransparencyKey, p::host_string(on ? kHostTrue : kHostFalse));
      return kDone;
    }
    case SETUP_ESCAPE_GET_BACKGROUND:
      return write_out<std::int32_t>(out, r.background_rectangle);
    case SETUP_ESCAPE_GRADIENTS:
      return set_flag(in, r.gradient_mode);
    case SETUP_ESCAPE_BAND_RASTER:
      // An argument of another size is accepted without effect, so the host sees success while the
      // old value stays. With the right size, only a null `in` is refused.
      if (size != kIntegerSize) return kDone;
      return read_in(in, size, r.band_raster_data) ? kDone : kRefused;
    case SETUP_ESCAPE_SET_HOST_DATA:
    case SETUP_ESCAPE_GET_HOST_DATA: {
      const bool setting = code == SETUP_ESCAPE_SET_HOST_DATA;
      if (size < 0 || static_cast<std::size_t>(size) > kHostDataSize) return kRefused;
      // A length of zero succeeds even with null pointers, which is why it is tested before them.
      if (size == 0) return kDone;
      if ((setting ? in : out) == nullptr) return kRefused;
      if (setting)
        std::memcpy(r.host_data, in, static_cast<std::size_t>(size));
      else
        std::memcpy(out, r.host_data, static_cast<std::size_t>(size));
      return kDone;
    }
    case SETUP_ESCAPE_OPEN_PROCEDURE:
      // `in` is the address of the function, not of a variable that holds it; null clears the
      // stored function.
      r.host_open = reinterpret_cast<VlsIOProc>(in);
      return kDone;
    case SETUP_ESCAPE_SEND_METAFILES: {
      std::int32_t value = 0;
      if (!read_in(in, size, value)) return kRefused;
      // Reduced to 0 or 1 before it is stored and written, so 7 reaches both the record and the
      // profile as 1.
      r.send_metafiles = value != 0 ? 1 : 0;
      if (write_profile) write_integer(r, kHostSendMetafilesKey, r.send_metafiles);
      return kDone;
    }
    case SETUP_ESCAPE_FORCE_STANDARD:
      if (size != kIntegerSize) return kDone;
      return read_in(in, size, r.force_standard_wmf) ? kDone : kRefused;
    default:
      return kUnknown;
  }
}

}  // namespace
}  // namespace metaink::driver

METAINK_EXPORT int32_t EscapeSetup(uint64_t setup, uint32_t code, int32_t size, void* in, void* out,
                                   int32_t write_profile) {
  namespace d = metaink::driver;
  d::LockedSetup locked(setup);
  // The same number as kRefused, so a host cannot tell a bad handle from a refused argument; an
  // unknown code gives 0 instead.
  if (locked.record == nullptr) return -1;
  return d::escape(*locked.record, code, size, in, out, write_profile != 0);
}
