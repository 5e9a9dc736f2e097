// The progress of an import: a modeless dialog with a percentage bar and Cancel, or the host's
// own status callback in its place, and the host error number that the import ends with.
//
// The message pump inside a progress report is the one place where the user reaches the
// library during an import; a message dispatched there may run other library code, so the
// running import's globals are put back after every message.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "base/numeric.h"
#include "driver/d_setup/setup_record.h"
#include "driver/dialogs/dialogs.h"
#include "driver/state.h"
#include "metaink/setup.h"
#include "platform/export.h"
#include "platform/modules.h"
#include "platform/platform.h"
#include "platform/resources.h"

namespace metaink::driver {
namespace {

namespace p = platform;

// The record lives in a global memory block known by its handle. DestroyTVXDialog tells three
// cases apart by it: a non-null outer means neither dialog nor wait cursor was set up, a nonzero
// dialog means disabled_window has to be enabled again, and otherwise previous_cursor has to be
// restored.
struct StatusRecord {
  p::Window dialog;
  p::Window disabled_window;
  p::Window owner;
  std::uint64_t previous_cursor;
  // Set by the Cancel button or by a stop operation and not cleared afterwards, so later progress
  // reports keep answering 1.
  std::uint32_t cancel;
  std::uint32_t import_status;
  std::uint32_t mode;  // 0 nested-stage percentages, 1 direct scaling
  // The percentage last drawn. A new stage does not reset it, so the bar never moves back.
  std::int32_t last_percent;
  // With mode 0 this is the percentage at which the stage begins; with mode 1 it is a factor that
  // the value is multiplied by.
  std::int32_t stage_start;
  std::int32_t stage_span;
  std::int32_t scale;
  std::int32_t second_factor;
  std::int32_t bar_end;
  MiStatusCallback outer;
};

enum StatusOperation : std::uint32_t {
  kOperationReport = 0,
  kOperationFirstRelay = 1,
  kOperationSecondRelay = 2,
  kOperationStop = 3,
};
enum ReportCode : std::int32_t {
  kCodeProgress = 0,
  kCodeStage = -1,
  kCodeScale = -2,
  kCodeDirect = -3,
  kCodeStages = -4,
};
enum Direction : std::int32_t { kImporting = 0, kExporting = 2 };

constexpr std::int32_t kFullPercent = 100;
constexpr std::uint32_t kBarBlue = 0xFF0000;  // as the system's colour value: blue
constexpr std::uint16_t kStatusBitmap = 1;
constexpr std::uint32_t kRasterAnd = 0x8800C6;
constexpr std::size_t kDisplayStatusLength = 3;
constexpr std::int32_t kPercentShownStep = 1;  // a bar is redrawn when it grew by more than this

enum ProgressString : std::uint16_t {
  kStringImporting = 21,
  kStringImportingEnd = 22,
  kStringExporting = 23,
  kStringExportingEnd = 24,
  kStringTitleLine = 25,
};

// Host error numbers for a filter's import status.
constexpr std::int32_t kHostCancelled = 5355;
struct StatusMapping {
  std::int32_t status;
  std::int32_t error;
};
// Status 0 has no entry because DestroyTVXDialog settles it before searching. The negative entries
// match codes that arrive as unsigned numbers and are cast back, so 0xFFFFFFE8 is found as -24.
constexpr StatusMapping kHostErrors[] = {
    {1, 5318},    {2, 5318},    {3, 5318},     {4, 5318},   {5, 5318},    {6, 5318},
    {10, 5318},   {11, 5318},   {12, 5318},    {7, 5310},   {13, 5310},   {14, 5310},
    {15, 5310},   {16, 5310},   {17, 5310},    {18, 5310},  {19, 5310},   {20, 5310},
    {26, 5310},   {30, 5310},   {31, 5310},    {32, 5310},  {37, 5310},   {65, 5310},
    {1798, 5310}, {1799, 5310}, {9, 5312},     {63, 5312},  {23, 5313},   {24, 5313},
    {62, 5313},   {525, 5313},  {771, 5313},   {773, 5313}, {774, 5313},  {1033, 5313},
    {2562, 5313}, {2563, 5313}, {17666, 5313}, {27, 5311},  {770, 5311},  {1034, 5311},
    {1035, 5311}, {1036, 5311}, {61, 5355},    {80, 5342},  {-24, 5342},  {517, 5342},
    {1038, 5342}, {4354, 5342}, {17665, 5342}, {-23, 5301}, {2049, 5314}, {2050, 5314},
};
constexpr std::int32_t kHostOtherError = 5309;

// The status record whose dialog is pumping messages, for the Cancel button.
p::MemHandle& current_status() {
  // Zero outside a pump, unless the pump is nested in another import's, so a Cancel click then
  // finds no record to mark.
  static p::MemHandle handle = 0;
  return handle;
}

// Holds the block locked for the object's lifetime. A zero handle or a block of another size
// leaves record null, and the destructor then unlocks nothing. Copying is deleted because two
// copies would unlock the same block twice.
struct LockedStatus {
  p::MemHandle handle;
  StatusRecord* record = nullptr;
  explicit LockedStatus(p::MemHandle h) : handle(h) {
    if (h != 0 && p::global_size(h) == sizeof(StatusRecord)) {
      record = static_cast<StatusRecord*>(p::global_lock(h));
    }
  }
  ~LockedStatus() {
    if (record != nullptr) p::global_unlock(handle);
  }
  LockedStatus(const LockedStatus&) = delete;
  LockedStatus& operator=(const LockedStatus&) = delete;
};

std::string_view library_string(std::uint16_t number) {
  return p::load_string(module_instance(), number).value_or(std::string_view());
}

// String 25 filled in: "%s" takes the product, each "%d" the next number; loaded text never
// reaches a printf-style formatter.
std::string title_line(std::string_view product, std::uint32_t version) {
  // The top byte, the next byte and the low 16 bits: 0x03010005 gives 3, 1 and 5.
  const std::uint32_t numbers[] = {version >> 24, (version >> 16) & 0xFF, version & 0xFFFF};
  std::string out;
  std::size_t next = 0;
  const std::string_view form = library_string(kStringTitleLine);
  for (std::size_t i = 0; i < form.size(); ++i) {
    // Only "%s" and "%d" are replaced. A "%d" after the third number, or a '%' before another
    // character, is copied as it stands, and "%%" is no escape: "%%s" gives a '%' followed by the
    // product.
    if (form[i] == '%' && i + 1 < form.size()) {
      const char kind = form[i + 1];
      if (kind == 's') {
        out += product;
        ++i;
        continue;
      }
      if (kind == 'd' && next < std::size(numbers)) {
        out += std::to_string(numbers[next++]);
        ++i;
        continue;
      }
    }
    out += form[i];
  }
  return out;
}

bool display_wanted() {
  char path[kSetupPathSize] = {};
  locate_profile(path);
  // A missing entry falls back to the "on" text itself, so the dialog is shown unless the profile
  // says otherwise.
  std::string shown =
      p::ini_read(field_text(path), kProfileSection, library_string(kKeyDisplayStatus))
          .value_or(std::string(library_string(kTextOn)));
  // Only the first three characters count, and after the cut the length must match too; case is
  // ignored.
  if (shown.size() > kDisplayStatusLength) shown.resize(kDisplayStatusLength);
  const std::string_view on = library_string(kTextOn);
  if (shown.size() != on.size()) return false;
  for (std::size_t i = 0; i < on.size(); ++i) {
    if (platform::ascii_upper(shown[i]) != platform::ascii_upper(on[i])) {
      return false;
    }
  }
  return true;
}

// The bar's area: control 125's client rectangle, moved in by one at the left and top.
p::Rect bar_area(p::Window bar) {
  p::Rect r = p::client_rect(bar);
  r.left += 1;
  r.top += 1;
  return r;
}

// The x of the bar's right end for a percentage: a report beyond 100 % fills the area, never more.
std::int32_t bar_end(const p::Rect& area, std::int32_t percent) {
  // Worked in 64 bits so that the product with the width cannot overflow. With left 1, width 199
  // and 50 %, 50 * 199 / 100 is 99 and the end lies at x = 100.
  const std::int64_t shown = std::clamp<std::int64_t>(percent, 0, kFullPercent);
  return area.left + static_cast<std::int32_t>(shown * area.width() / kFullPercent);
}

void draw_bar(p::Window dialog, std::int32_t percent) {
  const p::Window bar = p::dialog_item(dialog, kControlBar);
  const p::Rect area = bar_area(bar);
  if (percent <= 0) {
    p::fill_rect(bar, area, p::kWhite);
    return;
  }
  const std::int32_t end = bar_end(area, percent);
  p::Rect done = area;
  done.right = end;
  p::Rect rest = area;
  rest.left = end;
  p::fill_rect(bar, done, kBarBlue);
  // The text shows the percentage as reported, so 130 reads "130%" although the bar stops at the
  // full area.
  const std::string text = std::to_string(percent) + "%";
  // The number is centred on the whole area both times but drawn once for the done part and once
  // for the rest with the colours swapped, so it stays readable where the bar's end crosses it.
  p::draw_centred_text(bar, area, done, text, p::kWhite, kBarBlue);
  p::draw_centred_text(bar, area, rest, text, kBarBlue, p::kWhite);
}

std::int32_t percent_of(const StatusRecord& s, std::uint32_t value, std::int32_t second) {
  const double v = value;
  double percent = 0;
  if (value >= 1) {
    // Mode 0 example: scale 100, stage_start 20, stage_span 50 and value 40 give 20 + 20 = 40 %.
    // In mode 1 the start is a factor instead: scale 100, stage_start 50 and value 40 give 20 %.
    percent = s.mode == 1 ? s.scale / 100.0 * v * s.stage_start / 100.0
                          : s.scale / 100.0 * v * s.stage_span / 100.0 +
                                s.scale * static_cast<double>(s.stage_start) / 100.0;
  } else if (second > 0) {
    // With value 0 the second value counts, and scale serves as the offset: second_factor 50,
    // second 40 and scale 10 give 20 + 10 = 30 %.
    percent = s.second_factor / 100.0 * second + s.scale;
  }
  return saturate<std::int32_t>(percent);
}

// The library's globals that a dispatched message may change.
struct PumpGlobals {
  p::MemHandle setup;
  p::MemHandle status;
};

// Handles the messages waiting for the dialog; the running import's setup, status record and
// open driver are what they were after each one.
void pump(p::MemHandle status, p::Window dialog) {
  const PumpGlobals saved{setup_globals().current_handle, current_status()};
  p::Message m;
  while (p::peek_message(m)) {
    // Taken out before dispatching, so that code run by the message cannot use or close the
    // import's driver.
    std::unique_ptr<Driver> running = take_open_driver();
    make_current(saved.setup);
    // Set again for each message, since an earlier one may have run a nested import that changed
    // it; the Cancel handler finds its record through this handle.
    current_status() = status;
    if (!p::is_dialog_message(dialog, m)) p::dispatch_message(m);
    // A driver opened and left open by the message is closed with it; the import's comes back.
    set_open_driver(std::move(running));
  }
  // The last message may have changed the setup, so it is put back once more. The status returns
  // to the value from before this pump, which is the outer import's when pumps are nested.
  make_current(saved.setup);
  current_status() = saved.status;
}

}  // namespace

// Shortens the path from its front while keeping everything up to the first separator.
// "C:\docs\art\pic.cgm" becomes "C:\...\art\pic.cgm", then "C:\...\pic.cgm", and at last "C:\...".
// A path without a separator is left whole even when too wide, and the shortest form is returned
// even if it does not fit.
std::string fit_file_line(std::string_view prefix, std::string_view path, std::string_view suffix,
                          std::int32_t width,
                          std::int32_t (*measure)(platform::Window, std::string_view),
                          platform::Window window) {
  constexpr std::size_t kDropAtMost = 8;
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  std::string line = std::string(prefix) + std::string(path) + std::string(suffix);
  if (measure(window, line) > width) {
    std::size_t first = 0;
    while (first < path.size() && !is_separator(path[first])) ++first;
    if (first < path.size()) {
      const std::string head(path.substr(0, first + 1));
      std::string_view rest = path.substr(first + 1);
      while (!rest.empty()) {
        // Up to the next separator when it is near, else a fixed number of characters.
        std::size_t next = 1;
        while (next < rest.size() && !is_separator(rest[next])) ++next;
        rest.remove_prefix(
            next < rest.size() && next <= kDropAtMost ? next : std::min(kDropAtMost, rest.size()));
        line = std::string(prefix) + head + "..." + std::string(rest) + std::string(suffix);
        // The line is taken at a component's start, or once no separator is left.
        const bool whole = rest.empty() || is_separator(rest.front()) ||
                           rest.find_first_of("\\/") == std::string_view::npos;
        if (whole && measure(window, line) <= width) break;
      }
    }
  }
  std::string shown;
  // Ampersands are doubled because a static control takes a single one as a mnemonic mark. This
  // follows the fitting, so the measured line still has them single.
  for (const char c : line) {
    shown += c;
    if (c == '&') shown += '&';
  }
  return shown;
}

}  // namespace metaink::driver

namespace d = metaink::driver;
namespace p = metaink::platform;

// Returns the handle that GetSet_DialogStatus and DestroyTVXDialog take, or 0 when the allocation
// fails. The fields not set here are read later, so the block must arrive zeroed.
METAINK_EXPORT uint64_t CreateTVXDialog(uint64_t owner, const char* product, const char* file,
                                        int32_t direction, uint32_t version,
                                        MiStatusCallback callback) {
  const p::MemHandle handle = p::global_alloc(sizeof(d::StatusRecord));
  if (handle == 0) return 0;
  d::LockedStatus locked(handle);
  d::StatusRecord& s = *locked.record;
  s.stage_span = d::kFullPercent;
  s.scale = d::kFullPercent;
  s.outer = callback;
  s.owner = owner;
  if (callback != nullptr) return handle;
  const std::string_view product_name = product != nullptr ? product : "";
  if (!d::display_wanted() || product_name.empty()) {
    s.previous_cursor = p::show_wait_cursor();
    return handle;
  }
  // Climbs to the highest ancestor that can be reached through enabled windows; a disabled parent
  // ends the climb.
  p::Window top = owner;
  for (p::Window up = p::parent_window(top); up != 0 && p::window_enabled(up);
       up = p::parent_window(up)) {
    top = up;
  }
  s.disabled_window = top;
  s.dialog = p::create_dialog(d::kStatusTemplate, owner, TVXStatusDlgProc, 0);
  if (s.dialog == 0) {
    s.previous_cursor = p::show_wait_cursor();
    return handle;
  }
  // Disabled only once the dialog exists, so the wait-cursor fallback above leaves nothing to
  // enable again.
  p::enable_window(top, false);
  const p::Window bar = p::dialog_item(s.dialog, d::kControlBar);
  p::fill_rect(bar, d::bar_area(bar), p::kWhite);
  p::set_window_text(p::dialog_item(s.dialog, d::kControlTitleLine),
                     d::title_line(product_name, version));
  const std::string_view file_name = file != nullptr ? file : "";
  const p::Window line = p::dialog_item(s.dialog, d::kControlFileLine);
  const std::int32_t width = p::client_rect(line).width();
  if (direction == d::kImporting) {
    p::set_window_text(line, d::fit_file_line(d::library_string(d::kStringImporting), file_name,
                                              d::library_string(d::kStringImportingEnd), width,
                                              p::text_width, line));
  } else if (direction == d::kExporting) {
    p::set_window_text(line, d::fit_file_line(d::library_string(d::kStringExporting), file_name,
                                              d::library_string(d::kStringExportingEnd), width,
                                              p::text_width, line));
  }
  return handle;
}

// The answer tells the importer whether to stop: 0 goes on, 1 stops. An invalid handle and an
// unknown report code answer 0, an unknown operation 1. Where a relay's result is returned, the
// host's callback decides.
METAINK_EXPORT uint32_t GetSet_DialogStatus(uint64_t status, uint32_t operation, uint32_t code,
                                            uint32_t value, int32_t second_value, uint32_t extra,
                                            uint64_t extra_pointer) {
  d::LockedStatus locked(status);
  if (locked.record == nullptr) return 0;
  d::StatusRecord& s = *locked.record;
  const auto relay = [&](std::uint32_t op, std::uint32_t c) -> std::uint32_t {
    return s.outer != nullptr ? s.outer(status, op, c, value, second_value, extra, extra_pointer)
                              : 0;
  };
  switch (operation) {
    case d::kOperationReport: {
      const auto c = static_cast<std::int32_t>(code);
      switch (c) {
        case d::kCodeStages:
          s.mode = 0;
          return relay(operation, code);
        case d::kCodeDirect:
          s.mode = 1;
          return relay(operation, code);
        case d::kCodeScale:
          s.scale = static_cast<std::int32_t>(value);
          s.second_factor = second_value;
          s.bar_end = 1;
          return relay(operation, code);
        case d::kCodeStage:
          s.stage_start = static_cast<std::int32_t>(value);
          s.stage_span = second_value;
          // Beginning a stage switches back to mode 0, so direct scaling has to be chosen after
          // the stage whose start it uses.
          s.mode = 0;
          s.bar_end = 1;
          return relay(operation, code);
        case d::kCodeProgress:
          break;
        default:
          return 0;
      }
      if (s.dialog != 0) {
        const std::int32_t percent = d::percent_of(s, value, second_value);
        // After 10 % a report of 11 draws nothing and 12 redraws. The sum is 64-bit because
        // last_percent may already be the largest 32-bit number.
        if (percent > std::int64_t{s.last_percent} + d::kPercentShownStep) {
          s.last_percent = percent;
          d::draw_bar(s.dialog, percent);
          const p::Rect area = d::bar_area(p::dialog_item(s.dialog, d::kControlBar));
          s.bar_end = d::bar_end(area, percent);
        }
        const p::Window dialog = s.dialog;
        // Runs even when the bar was not redrawn, so the Cancel button reacts at each progress
        // report.
        d::pump(status, dialog);
      }
      // Tested after the pump, so a click handled just now already stops this report, without
      // asking the callback.
      if (s.cancel != 0) return 1;
      return relay(0, 0);
    }
    case d::kOperationFirstRelay:
    case d::kOperationSecondRelay:
      return relay(operation, code);
    case d::kOperationStop:
      // The first nonzero code wins: a stop with 7 and then one with 61 keeps 7. A stop with code
      // 0 still sets cancel, and the import then ends as cancelled.
      if (s.import_status == 0) {
        s.import_status = code;
        s.cancel = 1;
      }
      relay(operation, code);
      return 1;
    default:
      return 1;
  }
}

// Undoes what CreateTVXDialog set up, frees the record and turns the outcome into the host's
// number. The handle is invalid afterwards. An unusable handle returns 0, the same as success.
METAINK_EXPORT int32_t DestroyTVXDialog(uint64_t status) {
  std::uint32_t import_status = 0;
  std::uint32_t cancel = 0;
  {
    d::LockedStatus locked(status);
    if (locked.record == nullptr) return 0;
    d::StatusRecord& s = *locked.record;
    if (s.outer == nullptr) {
      if (s.dialog != 0) {
        // Enabled before the dialog goes, because the system would otherwise activate another
        // window while the owner is still disabled.
        p::enable_window(s.disabled_window, true);
        p::destroy_window(s.dialog);
        p::set_focus(s.owner);
      } else {
        p::restore_cursor(s.previous_cursor);
      }
    }
    // Copied out because the block is unlocked at the end of this scope and must be unlocked
    // before it is freed.
    import_status = s.import_status;
    cancel = s.cancel;
  }
  // Keeps the Cancel handler from looking up a handle that is about to be freed.
  if (d::current_status() == status) d::current_status() = 0;
  p::global_free(status);
  const auto code = static_cast<std::int32_t>(import_status);
  // Without a status only the cancel flag matters; with one, the table decides even if Cancel was
  // pressed too.
  if (code == 0) return cancel != 0 ? d::kHostCancelled : 0;
  for (const d::StatusMapping& m : d::kHostErrors) {
    if (m.status == code) return m.error;
  }
  return d::kHostOtherError;
}

METAINK_EXPORT intptr_t TVXStatusDlgProc(uint64_t dialog, uint32_t message, uint64_t wparam,
                                         int64_t lparam) {
  (void)lparam;
  switch (message) {
    case p::kMessageInitDialog:
      CenterWindowA(p::parent_window(dialog), dialog);
      // A nonzero answer lets the system give the focus to the dialog's first control.
      return 1;
    case p::kMessagePaint: {
      // At the bitmap's own size, from the control's corner.
      const p::Window bitmap = p::dialog_item(dialog, d::kControlBitmap);
      p::Rect at = p::client_rect(bitmap);
      if (const p::LibraryBitmap* b = p::find_library_bitmap(d::kStatusBitmap)) {
        at.right = at.left + b->width;
        at.bottom = at.top + b->height;
      }
      p::draw_bitmap(bitmap, d::kStatusBitmap, at, d::kRasterAnd);
      // Returning 0 leaves the message to the default dialog handling, which validates the painted
      // region.
      return 0;
    }
    case p::kMessageCommand:
      if (d::command_control(wparam) == d::kControlCancel) {
        // Cancel only marks the record, and the import learns of it when the progress report that
        // is pumping returns 1. The dialog stays until DestroyTVXDialog.
        d::LockedStatus locked(d::current_status());
        if (locked.record != nullptr) locked.record->cancel = 1;
      }
      return 0;
    default:
      return 0;
  }
}
