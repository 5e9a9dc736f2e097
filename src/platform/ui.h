// Windows, controls and dialogs: what the library's dialogs ask of the window system.
//
// The dialog logic (profile, help, import preferences, progress) is written once against this
// header. A window is named by a 64-bit handle, 0 meaning none; a dialog's controls are found
// by their numbers. Dialogs are made from the library's own templates (resources/dialogs.inc),
// in dialog units that the system scales to its font.
//
// On a system without a screen (POSIX) the windows are a model: they keep their rectangles,
// texts, check states, enabled state and what was painted into them, and a modal dialog runs
// with whoever is attached as its user (`set_dialog_user`), a test script for instance. With
// nobody attached a modal dialog is closed at once, which its procedure takes as Cancel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace metaink::platform {

using Window = std::uint64_t;

// Message numbers as the system numbers them: the exported dialog procedures receive them.
inline constexpr std::uint32_t kMessagePaint = 0x000F;
inline constexpr std::uint32_t kMessageClose = 0x0010;
inline constexpr std::uint32_t kMessageInitDialog = 0x0110;
inline constexpr std::uint32_t kMessageCommand = 0x0111;

// Answers of the system's modal dialogs and of the buttons that end them.
inline constexpr std::int32_t kButtonOk = 1;
inline constexpr std::int32_t kButtonCancel = 2;

// Check states of check boxes and radio buttons.
inline constexpr std::uint32_t kUnchecked = 0;
inline constexpr std::uint32_t kChecked = 1;

// A dialog procedure: non-zero when it handled the message (the system's convention).
using DialogProc = std::intptr_t (*)(Window dialog, std::uint32_t message, std::uint64_t wparam,
                                     std::int64_t lparam);

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

enum class ControlKind : std::uint8_t {
  kButton,
  kDefaultButton,
  kRadioButton,  // the first of a group starts the group
  kCheckBox,     // a plain check box: its procedure sets the state
  kText,         // static text, left aligned
  kCentredText,
  kFrame,  // a sunken static frame that the procedure paints into (a progress bar)
  kGroupBox,
  kBitmap,  // a static control that shows one of the library's bitmaps
};

// A control of a dialog template, in dialog units.
struct ControlTemplate {
  std::int32_t id;
  ControlKind kind;
  const char* text;
  std::int16_t x, y, width, height;
};

struct DialogTemplate {
  const char* name;
  const char* title;
  std::int16_t width, height;  // dialog units
  std::span<const ControlTemplate> controls;
};

// This library's template named `name` (matched without regard to case), or null.
const DialogTemplate* find_dialog_template(std::string_view name);

// One of the library's bitmaps: pixels 0x00RRGGBB, rows from the top.
struct LibraryBitmap {
  std::uint16_t number;
  std::int32_t width, height;
  std::span<const std::uint32_t> pixels;
};
// The library's bitmap `number`, or null.
const LibraryBitmap* find_library_bitmap(std::uint16_t number);

// Runs the modal dialog of template `name` owned by `parent`; the owner is disabled while it
// runs. The procedure gets kMessageInitDialog with `param` first. Returns the value given to
// `end_dialog`, or -1 when the template is missing or the dialog cannot be made.
std::intptr_t dialog_box(std::string_view name, Window parent, DialogProc proc, std::int64_t param);
// A modeless dialog, shown at once; 0 when it cannot be made.
Window create_dialog(std::string_view name, Window owner, DialogProc proc, std::int64_t param);
// Ends a modal dialog with `result` once its procedure returns.
bool end_dialog(Window dialog, std::intptr_t result);
bool destroy_window(Window window);

// A plain top-level window (`parent` 0) or child window, for hosts; `rect` is in screen
// coordinates for a top-level window and in the parent's client coordinates for a child.
Window create_window(Window parent, Rect rect, bool child);
bool is_window(Window window);

// The control numbered `id` of a dialog, or 0.
Window dialog_item(Window dialog, std::int32_t id);
void check_button(Window dialog, std::int32_t id, std::uint32_t state);
std::uint32_t button_state(Window dialog, std::int32_t id);
// Checks `id` and unchecks the other radio buttons from `first` to `last`.
void check_radio_button(Window dialog, std::int32_t first, std::int32_t last, std::int32_t id);

bool enable_window(Window window, bool enable);
bool window_enabled(Window window);
// The parent of a child window, or the owner of a top-level one; 0 for none.
Window parent_window(Window window);
bool is_child_window(Window window);
bool set_window_text(Window window, std::string_view text);
std::string window_text(Window window);
void set_focus(Window window);
Window focus_window();

// The window's rectangle in screen coordinates.
Rect window_rect(Window window);
// The client area, in screen coordinates (`client_rect_on_screen`) or its own (from 0, 0).
Rect client_rect_on_screen(Window window);
Rect client_rect(Window window);
// Moves a window; x and y in screen coordinates for a top-level window, else in the parent's
// client coordinates.
bool move_window(Window window, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, bool repaint);
// Screen coordinates into the client coordinates of `window`.
void screen_to_client(Window window, std::int32_t& x, std::int32_t& y);
std::int32_t screen_width();
std::int32_t screen_height();

// Painting into a window's client area (colours as 0x00BBGGRR).
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
void fill_rect(Window window, Rect rect, std::uint32_t colour);
// Text centred in `rect` in the system font, drawn only where it falls inside `clip`.
void draw_centred_text(Window window, Rect rect, Rect clip, std::string_view text,
                       std::uint32_t text_colour, std::uint32_t background);
// The library's bitmap `number` stretched into `rect` with the raster operation `rop`.
void draw_bitmap(Window window, std::uint16_t number, Rect rect, std::uint32_t rop);
// Width of `text` in the window's font, in its client units.
std::int32_t text_width(Window window, std::string_view text);

// The message queue of the calling thread.
struct Message {
  Window window = 0;
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};
bool post_message(Window window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam);
std::intptr_t send_message(Window window, std::uint32_t message, std::uint64_t wparam,
                           std::int64_t lparam);
// Removes the next waiting message; false when none waits.
bool peek_message(Message& out);
// Handles `m` when it is meant for `dialog` or one of its controls (keyboard navigation and
// the like); false otherwise.
bool is_dialog_message(Window dialog, const Message& m);
void dispatch_message(const Message& m);

// A window procedure for plain windows, for hosts; null gives the system's default.
using WindowProc = std::intptr_t (*)(Window window, std::uint32_t message, std::uint64_t wparam,
                                     std::int64_t lparam);
void set_window_proc(Window window, WindowProc proc);

// The wait cursor; returns the cursor it replaced, which `restore_cursor` brings back.
std::uint64_t show_wait_cursor();
void restore_cursor(std::uint64_t cursor);

// ---------------------------------------------------------------------------------------------
// Someone at the screen. The user is called once a modal dialog has been initialised, with the
// dialog and its template's name; it may click, check and close, and a modal dialog that is still
// up when it returns is closed. Null detaches the user. The system's own screen ignores this.
using DialogUser = void (*)(Window dialog, std::string_view template_name, void* context);
void set_dialog_user(DialogUser user, void* context);
// A click on the control numbered `id`, as the system reports it to the dialog's procedure.
void click_control(Window dialog, std::int32_t id);

// What the library painted into a window, oldest first (for the user and for tests).
struct PaintRecord {
  enum class Kind : std::uint8_t { kFill, kText, kBitmap } kind;
  Rect rect;
  Rect clip;  // kText: the part in which the text shows
  std::uint32_t colour = 0;
  std::uint32_t background = 0;
  std::string text;
  std::uint32_t rop = 0;
};
std::vector<PaintRecord> painted(Window window);
void clear_painted(Window window);

}  // namespace metaink::platform
