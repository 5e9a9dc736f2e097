// Windows without a screen: a model that keeps what a window system would show.
//
// Each window keeps its rectangle, text, check state, enabled state, procedure and what was
// painted into it. Dialogs are laid out from their templates at two pixels per dialog unit. A
// modal dialog runs with the attached user, if any, and is then closed; a message posted to the
// queue waits until someone pumps it.
#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "platform/ui.h"

namespace metaink::platform {
namespace {

// Templates hold 16-bit dialog units, and `make_dialog` multiplies by this factor once, so the
// rectangles kept in the model are in pixels throughout.
constexpr std::int32_t kPixelsPerDialogUnit = 2;
constexpr std::int32_t kScreenWidth = 1024;
constexpr std::int32_t kScreenHeight = 768;
// The model's system font: every character is this wide.
constexpr std::int32_t kCharacterWidth = 7;
// Border and caption of a dialog's frame.
constexpr std::int32_t kFrameBorder = 3;
constexpr std::int32_t kCaptionHeight = 19;
// The low word of a command's wparam is the control; the high word the notification (0: click).
constexpr std::uint64_t kClicked = 0;
constexpr std::uint32_t kCursorArrow = 1;
constexpr std::uint32_t kCursorWait = 2;

// One record serves plain windows, dialogs and controls alike. `controls` lists a dialog's
// controls in template order and stays empty for other windows, while `ended` and `result` carry
// the outcome from `end_dialog` to `dialog_box`. A dialog that has ended still exists until
// `destroy_window` removes it.
struct WindowData {
  Window parent = 0;  // parent of a child, owner of a top-level window
  bool child = false;
  Rect rect;  // screen coordinates
  std::string text;
  bool enabled = true;
  std::int32_t id = 0;  // controls
  ControlKind kind = ControlKind::kText;
  std::uint32_t state = kUnchecked;
  DialogProc dialog_proc = nullptr;
  WindowProc window_proc = nullptr;
  bool dialog = false;
  bool ended = false;
  std::intptr_t result = 0;
  std::vector<Window> controls;
  std::vector<PaintRecord> paint;
};

// The state that every function here works on. A handle is a key of `windows`, which owns the
// records. `next` only counts up, so the handle of a destroyed window is not given out again and a
// stale one simply finds nothing. Handle 0 is never assigned, which lets it mean "none" in `focus`
// and `parent`.
struct Model {
  std::map<Window, WindowData> windows;
  Window next = 0x10000;
  Window focus = 0;
  std::deque<Message> queue;
  DialogUser user = nullptr;
  void* user_context = nullptr;
  std::uint64_t cursor = kCursorArrow;
};

// The instance is created on first use and shared by all callers, so the cursor, focus, queue and
// attached user are common to all windows.
Model& model() {
  static Model m;
  return m;
}

// Returns null for 0 and for a destroyed window, and most functions below rely on that for their
// answer to a bad handle. The pointer survives the adding of other windows, because map nodes do
// not move, but not the erasing of its own window. Look the window up again after calling a
// procedure, which may destroy it.
WindowData* find(Window w) {
  auto& windows = model().windows;
  const auto it = windows.find(w);
  return it == windows.end() ? nullptr : &it->second;
}

Window add_window(WindowData data) {
  Model& m = model();
  const Window w = m.next++;
  m.windows.emplace(w, std::move(data));
  return w;
}

// The frame is added around the scaled template, so that the client area has exactly the
// template's size. With no owner, a 100 by 50 template gives the rectangle 0, 0, 206, 125 and the
// client area 3, 22, 203, 122, which is 200 by 100 pixels. An owner only shifts this to its own
// top left corner.
Window make_dialog(const DialogTemplate& t, Window owner, DialogProc proc) {
  WindowData d;
  d.parent = owner;
  d.dialog = true;
  d.dialog_proc = proc;
  d.text = t.title != nullptr ? t.title : "";
  const WindowData* o = find(owner);
  const std::int32_t left = o != nullptr ? o->rect.left : 0;
  const std::int32_t top = o != nullptr ? o->rect.top : 0;
  d.rect = {left, top, left + t.width * kPixelsPerDialogUnit + 2 * kFrameBorder,
            top + t.height * kPixelsPerDialogUnit + kCaptionHeight + 2 * kFrameBorder};
  const Window dialog = add_window(std::move(d));
  // The dialog must be in the model before this call, which looks it up by handle. A control at x
  // 10 with width 40 then runs from 3 + 20 = 23 to 3 + 100 = 103 on the screen.
  const Rect client = client_rect_on_screen(dialog);
  for (const ControlTemplate& c : t.controls) {
    WindowData control;
    control.parent = dialog;
    control.child = true;
    control.id = c.id;
    control.kind = c.kind;
    control.text = c.text != nullptr ? c.text : "";
    control.rect = {client.left + c.x * kPixelsPerDialogUnit,
                    client.top + c.y * kPixelsPerDialogUnit,
                    client.left + (c.x + c.width) * kPixelsPerDialogUnit,
                    client.top + (c.y + c.height) * kPixelsPerDialogUnit};
    const Window cw = add_window(std::move(control));
    find(dialog)->controls.push_back(cw);
  }
  return dialog;
}

// Gives the message to the window's procedure and nothing more; the default answer to a close
// belongs to the callers. The result is 0 for an unknown window or one without a procedure, the
// same as for a message left unhandled.
std::intptr_t call(Window w, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
  const WindowData* d = find(w);
  if (d == nullptr) return 0;
  if (d->dialog && d->dialog_proc != nullptr) return d->dialog_proc(w, message, wparam, lparam);
  if (d->window_proc != nullptr) return d->window_proc(w, message, wparam, lparam);
  return 0;
}

// The dialog manager's own answer to a message that the procedure left alone.
void default_dialog_processing(Window dialog, std::uint32_t message) {
  const WindowData* d = find(dialog);
  if (d == nullptr || !d->dialog || message != kMessageClose || d->ended) return;
  // A close first reaches the procedure as a Cancel command, so that its own Cancel code can run
  // and choose the result.
  call(dialog, kMessageCommand, static_cast<std::uint64_t>(kButtonCancel), 0);
  // The procedure may have ended or destroyed the dialog meanwhile, hence the second look-up. Only
  // a dialog that is still up is ended here, with Cancel as its result.
  if (WindowData* still = find(dialog); still != nullptr && !still->ended) {
    still->ended = true;
    still->result = kButtonCancel;
  }
}

}  // namespace

// Control runs straight through: initialise, let the attached user act, close what is still up,
// fetch the result, destroy. No message loop runs, so messages posted meanwhile stay in the queue
// unless the procedure or the user pumps it.
std::intptr_t dialog_box(std::string_view name, Window parent, DialogProc proc,
                         std::int64_t param) {
  const DialogTemplate* t = find_dialog_template(name);
  if (t == nullptr || proc == nullptr) return -1;
  const Window dialog = make_dialog(*t, parent, proc);
  // Remembered so that an owner that was already disabled, for example by an outer dialog, stays
  // disabled afterwards. With parent 0 this is false and both `enable_window` steps have no
  // effect.
  const bool owner_was_enabled = window_enabled(parent);
  enable_window(parent, false);
  call(dialog, kMessageInitDialog, 0, param);
  Model& m = model();
  // The procedure may end the dialog while initialising it; the user is then not called.
  if (!find(dialog)->ended && m.user != nullptr) m.user(dialog, t->name, m.user_context);
  if (WindowData* d = find(dialog); d != nullptr && !d->ended) {
    // The procedure gets the close first. Even if it claims to have handled it, a dialog that has
    // not ended goes on to the default processing, so the box cannot stay open. If the procedure
    // did end it, the default processing returns at once and keeps its result.
    if (call(dialog, kMessageClose, 0, 0) == 0 || !find(dialog)->ended) {
      default_dialog_processing(dialog, kMessageClose);
    }
  }
  // The result lives in the window's record and must be read before `destroy_window` erases it.
  const std::intptr_t result = find(dialog)->result;
  if (owner_was_enabled) enable_window(parent, true);
  destroy_window(dialog);
  return result;
}

// Unlike `dialog_box`, this leaves the owner enabled and does not call the attached user. The
// dialog remains in the model until the caller destroys it.
Window create_dialog(std::string_view name, Window owner, DialogProc proc, std::int64_t param) {
  const DialogTemplate* t = find_dialog_template(name);
  if (t == nullptr || proc == nullptr) return 0;
  const Window dialog = make_dialog(*t, owner, proc);
  call(dialog, kMessageInitDialog, 0, param);
  return dialog;
}

// Only marks the dialog and stores the result, so the procedure can go on using the window after
// this call. A second call replaces the first result.
bool end_dialog(Window dialog, std::intptr_t result) {
  WindowData* d = find(dialog);
  if (d == nullptr || !d->dialog) return false;
  d->ended = true;
  d->result = result;
  return true;
}

bool destroy_window(Window window) {
  WindowData* d = find(window);
  if (d == nullptr) return false;
  const std::vector<Window> controls = d->controls;
  for (const Window c : controls) model().windows.erase(c);
  Model& m = model();
  // Focus is dropped when it rests on the window or one of its controls, so that `focus_window`
  // does not return a handle that has just been erased.
  if (m.focus == window || std::find(controls.begin(), controls.end(), m.focus) != controls.end()) {
    m.focus = 0;
  }
  m.windows.erase(window);
  return true;
}

Window create_window(Window parent, Rect rect, bool child) {
  WindowData d;
  d.parent = parent;
  // A child without a parent becomes a top-level window, and its rectangle is then taken as screen
  // coordinates.
  d.child = child && parent != 0;
  d.rect = rect;
  if (d.child) {
    // Children are stored in screen coordinates too. In a dialog at 0, 0, a child placed at 10, 20
    // is kept at 13, 42, past the border and caption.
    const Rect origin = client_rect_on_screen(parent);
    d.rect = {rect.left + origin.left, rect.top + origin.top, rect.right + origin.left,
              rect.bottom + origin.top};
  }
  return add_window(std::move(d));
}

bool is_window(Window window) { return find(window) != nullptr; }

Window dialog_item(Window dialog, std::int32_t id) {
  const WindowData* d = find(dialog);
  if (d == nullptr) return 0;
  for (const Window c : d->controls) {
    if (find(c)->id == id) return c;
  }
  return 0;
}

void check_button(Window dialog, std::int32_t id, std::uint32_t state) {
  // A number without a control gives handle 0, which `find` turns into null, so the call does
  // nothing.
  if (WindowData* c = find(dialog_item(dialog, id)); c != nullptr) c->state = state;
}

std::uint32_t button_state(Window dialog, std::int32_t id) {
  const WindowData* c = find(dialog_item(dialog, id));
  return c != nullptr ? c->state : kUnchecked;
}

void check_radio_button(Window dialog, std::int32_t first, std::int32_t last, std::int32_t id) {
  // Both ends are included, and numbers without a control are passed over. For 10 to 12 with `id`
  // 11, control 11 ends checked, 10 and 12 unchecked; an `id` outside the range unchecks them all.
  for (std::int32_t i = first; i <= last; ++i) {
    check_button(dialog, i, i == id ? kChecked : kUnchecked);
  }
}

// The answer is the earlier state, not success: true means the window was disabled before. False
// covers both a window that was enabled and an unknown one.
bool enable_window(Window window, bool enable) {
  WindowData* d = find(window);
  if (d == nullptr) return false;
  const bool was_disabled = !d->enabled;
  d->enabled = enable;
  return was_disabled;
}

bool window_enabled(Window window) {
  const WindowData* d = find(window);
  return d != nullptr && d->enabled;
}

Window parent_window(Window window) {
  const WindowData* d = find(window);
  return d != nullptr ? d->parent : 0;
}

bool is_child_window(Window window) {
  const WindowData* d = find(window);
  return d != nullptr && d->child;
}

bool set_window_text(Window window, std::string_view text) {
  WindowData* d = find(window);
  if (d == nullptr) return false;
  d->text = text;
  return true;
}

std::string window_text(Window window) {
  const WindowData* d = find(window);
  return d != nullptr ? d->text : std::string();
}

void set_focus(Window window) {
  if (find(window) != nullptr) model().focus = window;
}

Window focus_window() { return model().focus; }

Rect window_rect(Window window) {
  const WindowData* d = find(window);
  return d != nullptr ? d->rect : Rect{};
}

Rect client_rect_on_screen(Window window) {
  const WindowData* d = find(window);
  if (d == nullptr) return {};
  // Only dialogs have a frame in the model; the client area of any other window is its whole
  // rectangle.
  if (!d->dialog) return d->rect;
  return {d->rect.left + kFrameBorder, d->rect.top + kFrameBorder + kCaptionHeight,
          d->rect.right - kFrameBorder, d->rect.bottom - kFrameBorder};
}

Rect client_rect(Window window) {
  const Rect r = client_rect_on_screen(window);
  return {0, 0, r.width(), r.height()};
}

bool move_window(Window window, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, bool repaint) {
  (void)repaint;
  WindowData* d = find(window);
  if (d == nullptr) return false;
  if (d->child) {
    const Rect origin = client_rect_on_screen(d->parent);
    x += origin.left;
    y += origin.top;
  }
  // The shift is taken from the old rectangle, so it must be computed before that is overwritten.
  // Controls hold screen coordinates and move by the same amount, but keep their size when the
  // dialog is resized.
  const std::int32_t dx = x - d->rect.left;
  const std::int32_t dy = y - d->rect.top;
  d->rect = {x, y, x + width, y + height};
  for (const Window c : d->controls) {
    WindowData* control = find(c);
    control->rect = {control->rect.left + dx, control->rect.top + dy, control->rect.right + dx,
                     control->rect.bottom + dy};
  }
  return true;
}

void screen_to_client(Window window, std::int32_t& x, std::int32_t& y) {
  const Rect origin = client_rect_on_screen(window);
  x -= origin.left;
  y -= origin.top;
}

std::int32_t screen_width() { return kScreenWidth; }
std::int32_t screen_height() { return kScreenHeight; }

void fill_rect(Window window, Rect rect, std::uint32_t colour) {
  if (WindowData* d = find(window); d != nullptr) {
    d->paint.push_back({PaintRecord::Kind::kFill, rect, rect, colour, 0, {}, 0});
  }
}

void draw_centred_text(Window window, Rect rect, Rect clip, std::string_view text,
                       std::uint32_t text_colour, std::uint32_t background) {
  if (WindowData* d = find(window); d != nullptr) {
    d->paint.push_back(
        {PaintRecord::Kind::kText, rect, clip, text_colour, background, std::string(text), 0});
  }
}

void draw_bitmap(Window window, std::uint16_t number, Rect rect, std::uint32_t rop) {
  if (WindowData* d = find(window); d != nullptr) {
    // The record's `colour` field carries the bitmap's number here.
    d->paint.push_back({PaintRecord::Kind::kBitmap, rect, rect, number, 0, {}, rop});
  }
}

std::int32_t text_width(Window window, std::string_view text) {
  (void)window;
  return static_cast<std::int32_t>(text.size()) * kCharacterWidth;
}

bool post_message(Window window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
  // The window is not checked. If it is gone by the time the message is dispatched, `call` answers
  // 0 and nothing else happens.
  model().queue.push_back({window, message, wparam, lparam});
  return true;
}

std::intptr_t send_message(Window window, std::uint32_t message, std::uint64_t wparam,
                           std::int64_t lparam) {
  const std::intptr_t answer = call(window, message, wparam, lparam);
  // Zero means the procedure left the message alone, so a close still ends a dialog. The caller
  // gets the procedure's 0 even then.
  if (answer == 0) default_dialog_processing(window, message);
  return answer;
}

bool peek_message(Message& out) {
  Model& m = model();
  if (m.queue.empty()) return false;
  out = m.queue.front();
  m.queue.pop_front();
  return true;
}

bool is_dialog_message(Window dialog, const Message& msg) {
  // Without the test for 0, a message for a window that has no parent would match, since
  // `parent_window` answers 0 for it.
  if (dialog == 0 || (msg.window != dialog && parent_window(msg.window) != dialog)) return false;
  dispatch_message(msg);
  return true;
}

void dispatch_message(const Message& msg) {
  send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

void set_window_proc(Window window, WindowProc proc) {
  if (WindowData* d = find(window); d != nullptr) d->window_proc = proc;
}

// The caller keeps the returned value, so nested waits work when each restores its own: the inner
// one brings back the wait cursor, the outer one the arrow.
std::uint64_t show_wait_cursor() {
  const std::uint64_t previous = model().cursor;
  model().cursor = kCursorWait;
  return previous;
}

void restore_cursor(std::uint64_t cursor) { model().cursor = cursor; }

void set_dialog_user(DialogUser user, void* context) {
  model().user = user;
  model().user_context = context;
}

void click_control(Window dialog, std::int32_t id) {
  const Window control = dialog_item(dialog, id);
  // Like a real click, this does nothing on a disabled control or dialog. It does not change a
  // check state either; that is left to the procedure that receives the command.
  if (control == 0 || !window_enabled(control) || !window_enabled(dialog)) return;
  const WindowData* d = find(dialog);
  if (d == nullptr || d->ended) return;
  // The number is cut to 16 bits to keep it out of the notification word: 5 gives wparam 5, and -1
  // gives 65535.
  send_message(dialog, kMessageCommand, (kClicked << 16) | static_cast<std::uint16_t>(id),
               static_cast<std::int64_t>(control));
}

std::vector<PaintRecord> painted(Window window) {
  const WindowData* d = find(window);
  return d != nullptr ? d->paint : std::vector<PaintRecord>{};
}

void clear_painted(Window window) {
  if (WindowData* d = find(window); d != nullptr) d->paint.clear();
}

}  // namespace metaink::platform
