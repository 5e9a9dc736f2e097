// The profile dialog, its help, and the import preferences.
//
// Every click changes the current setup at once and is written into a temporary copy of the
// profile. OK puts the copy in the profile's place in one step, so that the profile is either
// the old one or the whole new one; when the profile could not be copied at the start, OK
// writes just the keys that were clicked into it. Cancel throws the copy away and reads the
// settings from the untouched profile again.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/d_setup/setup_record.h"
#include "driver/dialogs/dialogs.h"
#include "metaink/io.h"
#include "metaink/setup.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::driver {
namespace {

namespace p = platform;

// Pieces in which the profile is copied.
constexpr std::int32_t kCopyPiece = 260;
constexpr std::uint32_t kOpenCreateWrite = VLS_MODE_CREATE | 0x1;
constexpr char kTempPrefix[] = "TMP";

// What one open profile dialog has written, kept until it ends.
struct ProfileSession {
  bool copied = false;  // the temporary file began as a complete copy of the profile
  std::vector<std::pair<std::string, std::string>> changes;  // key, value, in click order
};

std::map<p::Window, ProfileSession>& sessions() {
  static std::map<p::Window, ProfileSession> s;
  return s;
}

// The whole file, or nothing when any part of it could not be read.
std::optional<std::string> read_whole(const char* path) {
  VlsFile* in = vlsOpen(path, nullptr, VLS_MODE_READ);
  if (in == nullptr) return std::nullopt;
  const std::int32_t length = vlsSeek(in, 0, 2);
  bool ok = length >= 0 && vlsSeek(in, 0, 0) == 0;
  std::string bytes(ok ? static_cast<std::size_t>(length) : 0, '\0');
  for (std::int32_t done = 0; ok && done < length;) {
    const std::int32_t piece = std::min(kCopyPiece, length - done);
    ok = vlsRead(in, bytes.data() + done, piece) == piece;
    done += piece;
  }
  vlsClose(in);
  if (!ok) return std::nullopt;
  return bytes;
}

// Writes `bytes` as the file `path`; false when any write or the close failed.
bool write_whole(const char* path, const std::string& bytes) {
  VlsFile* out = vlsOpen(path, nullptr, kOpenCreateWrite);
  if (out == nullptr) return false;
  bool ok = true;
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t done = 0; ok && done < length;) {
    const std::int32_t piece = std::min(kCopyPiece, length - done);
    ok = vlsWrite(out, bytes.data() + done, piece) == piece;
    done += piece;
  }
  return vlsClose(out) == 0 && ok;
}

void delete_file(const char* path) {
  if (path[0] != 0) vlsOpen(path, nullptr, VLS_MODE_DELETE);
}

std::string_view key_text(StringNumber key) {
  return p::load_string(module_instance(), key).value_or(std::string_view());
}

// Writes one clicked setting into the dialog's copy of the profile.
void write_setting(p::Window dialog, SetupRecord& r, StringNumber key, std::int32_t value) {
  const std::string text = std::to_string(value);
  const std::string name(key_text(key));
  p::ini_write(field_text(r.ini_path), field_text(r.ini_section), name, text);
  sessions()[dialog].changes.emplace_back(name, text);
}

void set_check(p::Window dialog, std::int32_t id, bool checked) {
  p::check_button(dialog, id, checked ? p::kChecked : p::kUnchecked);
}

bool has_control(p::Window dialog, std::int32_t id) { return p::dialog_item(dialog, id) != 0; }

void begin(p::Window dialog) {
  CenterWindowA(p::parent_window(dialog), dialog);
  SetupRecord* r = current_setup();
  if (r == nullptr) return;
  ProfileSession& session = sessions()[dialog];
  copy_cut(r->saved_ini_path, field_text(r->ini_path));
  const std::string temp = p::temp_file_create(kTempPrefix);
  if (fits_path_field(temp))
    copy_cut(r->ini_path, temp);
  else
    r->ini_path[0] = 0;
  if (r->saved_ini_path[0] != 0 && r->ini_path[0] != 0) {
    if (const std::optional<std::string> profile = read_whole(r->saved_ini_path)) {
      session.copied = write_whole(r->ini_path, *profile);
    }
  }
  p::check_radio_button(dialog, kControlColourFirst, kControlColourLast, r->colour_mode);
  if (has_control(dialog, kControlGradients))
    set_check(dialog, kControlGradients, r->gradient_mode != 0);
  if (has_control(dialog, kControlBackground)) {
    set_check(dialog, kControlBackground, r->background_rectangle != 0);
  }
  if (has_control(dialog, kControlLineMode)) {
    set_check(dialog, kControlLineMode, r->line_mode == kLineAsPolygons);
  }
  if (r->dialog_title != nullptr) p::set_window_text(dialog, r->dialog_title);
  if (r->callback_context == 0 || r->setup_callback == nullptr) {
    p::enable_window(p::dialog_item(dialog, kControlSetup), false);
  }
  p::set_focus(p::dialog_item(dialog, kControlOk));
  p::enable_window(p::parent_window(dialog), false);
}

void commit(p::Window dialog, SetupRecord& r) {
  const ProfileSession session = sessions()[dialog];
  if (r.saved_ini_path[0] != 0) {
    if (session.copied) {
      if (const std::optional<std::string> edited = read_whole(r.ini_path)) {
        // Whole or not at all, through a file of its own beside the profile.
        p::file_rewrite(r.saved_ini_path, *edited);
      }
    } else {
      for (const auto& [key, value] : session.changes) {
        p::ini_write(field_text(r.saved_ini_path), field_text(r.ini_section), key, value);
      }
    }
  }
  delete_file(r.ini_path);
  copy_cut(r.ini_path, field_text(r.saved_ini_path));
}

void finish(p::Window dialog, SetupRecord& r, std::int32_t result) {
  r.dialog_result = result;
  sessions().erase(dialog);
  p::end_dialog(dialog, result);
}

void command(p::Window dialog, std::int32_t control) {
  SetupRecord* r = current_setup();
  if (r == nullptr) return;
  switch (control) {
    case kControlGradients:
      r->gradient_mode = p::button_state(dialog, control) == p::kChecked ? 0 : 1;
      write_setting(dialog, *r, kKeyGradientMode, r->gradient_mode);
      set_check(dialog, control, r->gradient_mode != 0);
      return;
    case kControlLineMode:
      r->line_mode =
          p::button_state(dialog, control) == p::kChecked ? kLineNative : kLineAsPolygons;
      write_setting(dialog, *r, kKeyLineMode, r->line_mode);
      set_check(dialog, control, r->line_mode == kLineAsPolygons);
      return;
    case kControlBackground:
      r->background_rectangle = p::button_state(dialog, control) == p::kChecked ? 0 : 1;
      write_setting(dialog, *r, kKeyBackgroundRect, r->background_rectangle);
      set_check(dialog, control, r->background_rectangle != 0);
      return;
    case kControlHelp:
      p::dialog_box(kHelpTemplate, dialog, HelpDlgProc, 0);
      if (SetupRecord* again = current_setup(); again != nullptr) again->dialog_result = 0;
      p::set_focus(p::dialog_item(dialog, kControlHelp));
      return;
    case kControlSetup: {
      SetupGlobals& g = setup_globals();
      if (g.callback_busy || r->setup_callback == nullptr) return;
      const SetupCallback callback = r->setup_callback;
      const std::uint64_t context = r->callback_context;
      g.callback_busy = true;
      callback(context, 0, dialog);
      g.callback_busy = false;
      p::set_focus(p::dialog_item(dialog, kControlSetup));
      return;
    }
    case kControlOk:
      commit(dialog, *r);
      finish(dialog, *r, kDialogOk);
      return;
    case kControlCancel:
      delete_file(r->ini_path);
      copy_cut(r->ini_path, field_text(r->saved_ini_path));
      read_profile();
      finish(dialog, *r, kDialogCancel);
      return;
    default:
      if (control >= kControlColourFirst && control <= kControlColourLast) {
        r->colour_mode = control;
        write_setting(dialog, *r, kKeyColourMode, control);
        p::check_radio_button(dialog, kControlColourFirst, kControlColourLast, control);
      }
      return;
  }
}

}  // namespace
}  // namespace metaink::driver

namespace d = metaink::driver;
namespace p = metaink::platform;

METAINK_EXPORT intptr_t ProfileDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam,
                                       int64_t lparam) {
  (void)lparam;
  switch (message) {
    case p::kMessageInitDialog:
      d::begin(dialog);
      return 0;
    case p::kMessageCommand:
      d::command(dialog, d::command_control(wparam));
      return 0;
    case p::kMessageClose:
      // Closing the window is Cancel; the rest is left to the dialog manager.
      p::send_message(dialog, p::kMessageCommand, d::kControlCancel, 0);
      return 0;
    default:
      return 0;
  }
}

METAINK_EXPORT intptr_t HelpDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam,
                                    int64_t lparam) {
  (void)wparam;
  (void)lparam;
  switch (message) {
    case p::kMessageInitDialog:
      CenterWindowA(p::parent_window(dialog), dialog);
      return 0;
    case p::kMessageClose:
    case p::kMessageCommand:
      if (d::SetupRecord* r = d::current_setup(); r != nullptr) r->dialog_result = d::kDialogOk;
      p::end_dialog(dialog, d::kDialogOk);
      return 1;
    default:
      return 0;
  }
}

METAINK_EXPORT int32_t CenterWindowA(uint64_t parent, uint64_t dialog) {
  p::Rect area = p::client_rect_on_screen(parent);
  if (parent == 0 || !p::is_window(parent)) area = {0, 0, p::screen_width(), p::screen_height()};
  const p::Rect box = p::window_rect(dialog);
  const std::int32_t w = box.width();
  const std::int32_t h = box.height();
  std::int32_t x = area.left + ((area.width() - w) >> 1);
  std::int32_t y = area.top + ((area.height() - h) >> 1);
  if (x + w > p::screen_width()) x = p::screen_width() - w;
  if (x < 0) x = 0;
  if (y + h > p::screen_height()) y = p::screen_height() - h;
  if (y < 0) y = 0;
  if (p::is_child_window(dialog)) p::screen_to_client(p::parent_window(dialog), x, y);
  return p::move_window(dialog, x, y, w, h, true) ? 1 : 0;
}

METAINK_EXPORT int32_t EditSetup(uint64_t setup, uint64_t edit_argument, uint64_t parent) {
  {
    d::LockedSetup locked(setup);
    if (locked.record == nullptr) return -1;
    locked.record->edit_argument = edit_argument;
    d::make_current(setup);
    if (locked.record->ini_path[0] == 0) return 0;
  }
  const auto result =
      static_cast<std::int32_t>(p::dialog_box(d::kProfileTemplate, parent, ProfileDlgProc, 0));
  d::LockedSetup locked(setup);
  if (locked.record != nullptr) locked.record->dialog_result = result;
  return result;
}

METAINK_EXPORT int32_t TVXImportPref(uint64_t setup, uint64_t context, uint64_t parent,
                                     MiSetupCallback callback, uint32_t raster, const char* title) {
  {
    d::LockedSetup locked(setup);
    if (locked.record == nullptr) return 0;
    d::make_current(setup);
    locked.record->callback_context = context;
    locked.record->setup_callback = callback;
    locked.record->raster_filter = static_cast<std::int32_t>(raster);
    locked.record->dialog_title = title;
  }
  if (callback == nullptr) return 0;
  const std::string_view name =
      raster == 1 ? d::kRasterPreferencesTemplate : d::kVectorPreferencesTemplate;
  return static_cast<std::int32_t>(p::dialog_box(name, parent, ProfileDlgProc, 0));
}
