// Windows, controls and dialogs on Windows: the system's own, with the dialogs built in memory
// from the library's templates.
//
// A dialog's procedure is reached through one system procedure, which keeps the library's
// procedure in the dialog's user slot. An attached user (tests, a scripted host) is called once
// the dialog has started its message loop; a modal dialog still up when the user returns is
// closed.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/ui.h"

namespace metaink::platform {
namespace {

// A private message: the attached user's turn.
constexpr UINT kMessageUserTurn = WM_APP + 0x4D49;
constexpr wchar_t kWindowClass[] = L"MetainkWindow";
// The size goes into the template in points, and the font name follows it. Dialog units are scaled
// by this font, so changing either value resizes each dialog and each control in it.
constexpr WORD kDialogFontSize = 8;
constexpr wchar_t kDialogFont[] = L"MS Shell Dlg";
// Class atoms of the predefined controls in a dialog template.
constexpr WORD kClassButton = 0x0080;
constexpr WORD kClassStatic = 0x0082;

// What the two creating functions hand to WM_INITDIALOG through the creation parameter. It lives
// on the creator's stack, which is enough because that message arrives before the creating call
// returns. Nothing may keep a pointer to it afterwards; the handler copies out what it needs.
struct Started {
  DialogProc proc;
  std::int64_t param;
  const char* name;
  bool modal;
};

// State shared by the window procedures and the public calls. The lock guards the three maps. It
// is not recursive, so library and user procedures must be called with it released: they may call
// back into functions that take it.
struct Ui {
  std::mutex lock;
  DialogUser user = nullptr;
  void* user_context = nullptr;
  std::map<HWND, WindowProc> window_procs;
  std::map<HWND, const char*> dialog_names;
  std::map<HWND, std::vector<PaintRecord>> painted;  // what the library drew, for its users
};

// The object is allocated once and never freed, so a window procedure that still runs while static
// objects are being destroyed finds it intact.
Ui& ui() {
  static Ui* const u = new Ui;
  return *u;
}

// A Window is the system handle carried as an integer, so 0 and a null HWND stand for each other
// in both directions.
HWND hwnd(Window w) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w)); }
Window window_of(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// wchar_t has 16 bits on Windows, so the UTF-16 units are copied one for one and a surrogate pair
// stays a pair.
std::wstring wide(std::string_view utf8) {
  const std::u16string u = utf8_to_utf16(utf8);
  return std::wstring(u.begin(), u.end());
}

// A dialog template in the system's memory layout: the header, then each item, each part
// aligned as the system reads it.
struct TemplateWriter {
  std::vector<WORD> words;
  // Pads to an even count of 16-bit words, measured from the start of the template: 13 words
  // become 14, and 14 stay as they are.
  void align_dword() {
    if (words.size() % 2 != 0) words.push_back(0);
  }
  void word(WORD w) { words.push_back(w); }
  // The low word goes first, which gives the little-endian order that the system reads.
  void dword(DWORD d) {
    words.push_back(LOWORD(d));
    words.push_back(HIWORD(d));
  }
  // Writes a zero-terminated string. Empty text is a single zero word, which the system reads as
  // no text.
  void text(std::string_view utf8) {
    for (const wchar_t c : wide(utf8)) words.push_back(static_cast<WORD>(c));
    words.push_back(0);
  }
};

// Returns the window style and the class atom of a control. Radio buttons and check boxes use the
// non-automatic styles: a click only notifies the dialog's procedure, which has to move the mark
// itself through check_button or check_radio_button.
std::pair<DWORD, WORD> style_of(ControlKind kind) {
  constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case ControlKind::kButton:
      return {kVisible | WS_TABSTOP | BS_PUSHBUTTON, kClassButton};
    case ControlKind::kDefaultButton:
      return {kVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, kClassButton};
    case ControlKind::kRadioButton:
      return {kVisible | WS_TABSTOP | BS_RADIOBUTTON, kClassButton};
    case ControlKind::kCheckBox:
      return {kVisible | WS_TABSTOP | BS_CHECKBOX, kClassButton};
    case ControlKind::kText:
      // "&&" shows one "&": texts that hold a file name have their "&" doubled.
      return {kVisible | SS_LEFT, kClassStatic};
    case ControlKind::kCentredText:
      return {kVisible | SS_CENTER | SS_NOPREFIX, kClassStatic};
    case ControlKind::kFrame:
      return {kVisible | SS_SUNKEN, kClassStatic};
    case ControlKind::kGroupBox:
      return {kVisible | BS_GROUPBOX, kClassButton};
    case ControlKind::kBitmap:
      // An owner-drawn static makes the system send WM_DRAWITEM to the dialog, which
      // system_dialog_proc turns into the library's paint message.
      return {kVisible | SS_OWNERDRAW, kClassStatic};
  }
  // Reached only by a value that is none of the cases above; it becomes plain static text.
  return {kVisible, kClassStatic};
}

// Writes the parts in the fixed order in which the system parses them, so no field may be moved or
// left out. A modal dialog goes without WS_VISIBLE because the system shows it itself, while a
// modeless one would stay hidden without that style.
std::vector<WORD> build_template(const DialogTemplate& t, bool modal) {
  TemplateWriter w;
  const DWORD style =
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | (modal ? 0 : WS_VISIBLE);
  w.dword(style);
  w.dword(0);
  // The count must equal the number of items written by the loop below, since the system reads
  // exactly that many. The two zero words after it are the dialog's x and y.
  w.word(static_cast<WORD>(t.controls.size()));
  w.word(0);
  w.word(0);
  w.word(static_cast<WORD>(t.width));
  w.word(static_cast<WORD>(t.height));
  w.word(0);  // no menu
  w.word(0);  // the system's dialog class
  w.text(t.title != nullptr ? t.title : "");
  // DS_SETFONT in the style is what makes the system expect a point size and a font name here.
  // Without that flag these words would be taken for the first control.
  w.word(kDialogFontSize);
  // The view leaves out the array's terminator, so the zero that ends the name is written
  // separately.
  for (const wchar_t c : std::wstring_view(kDialogFont)) w.word(static_cast<WORD>(c));
  w.word(0);
  bool first_radio = true;
  for (const ControlTemplate& c : t.controls) {
    // Each item has to start on a DWORD boundary, and the texts before it can leave an odd number
    // of words.
    w.align_dword();
    auto [control_style, class_atom] = style_of(c.kind);
    // WS_GROUP on the first radio button opens the group within which the arrow keys move. With
    // three radio buttons only the first gets it. The flag is not reset, so a template has one
    // such start.
    if (c.kind == ControlKind::kRadioButton && first_radio) control_style |= WS_GROUP;
    if (c.kind == ControlKind::kRadioButton) first_radio = false;
    w.dword(control_style);
    w.dword(0);
    w.word(static_cast<WORD>(c.x));
    w.word(static_cast<WORD>(c.y));
    w.word(static_cast<WORD>(c.width));
    w.word(static_cast<WORD>(c.height));
    w.word(static_cast<WORD>(c.id));
    // 0xFFFF announces that the next word is a class atom and not the first character of a class
    // name.
    w.word(0xFFFF);
    w.word(class_atom);
    w.text(c.text != nullptr ? c.text : "");
    w.word(0);  // no creation data
  }
  return w.words;
}

// Translates system messages for the library's procedure. Messages that come before WM_INITDIALOG,
// such as WM_SETFONT, find the user slot still null and get FALSE, which leaves them to the
// system.
INT_PTR CALLBACK system_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* started = reinterpret_cast<const Started*>(lparam);
    ::SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(started->proc));
    {
      Ui& u = ui();
      const std::lock_guard guard(u.lock);
      u.dialog_names[dialog] = started->name;
    }
    // The user slot and the name are stored before this call, so messages that the procedure
    // causes while it initialises already reach it. Its answer goes back to the system, which sets
    // the default focus when it is TRUE.
    const INT_PTR answer =
        started->proc(window_of(dialog), kMessageInitDialog, wparam, started->param);
    // Posted and not sent, so that it is handled by the modal loop after initialisation. Modeless
    // dialogs get no user turn.
    if (started->modal && ui().user != nullptr) ::PostMessageW(dialog, kMessageUserTurn, 0, 0);
    return answer;
  }
  const auto proc = reinterpret_cast<DialogProc>(::GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == kMessageUserTurn) {
    Ui& u = ui();
    const char* name = "";
    {
      // The lock covers only the lookup. The user runs without it, since calls such as painted
      // take the same lock and would block for good.
      const std::lock_guard guard(u.lock);
      name = u.dialog_names[dialog];
    }
    if (u.user != nullptr) u.user(window_of(dialog), name, u.user_context);
    if (::IsWindow(dialog)) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    // The bitmap control is drawn by the procedure in its own paint message.
    return proc != nullptr ? proc(window_of(dialog), kMessagePaint, 0, 0) : FALSE;
  }
  if (message == WM_NCDESTROY) {
    Ui& u = ui();
    const std::lock_guard guard(u.lock);
    // WM_NCDESTROY is the last message of a window. The entry must go now, because the system may
    // give the same handle to a later window.
    u.dialog_names.erase(dialog);
    for (auto it = u.painted.begin(); it != u.painted.end();) {
      it = it->first == dialog || ::GetParent(it->first) == dialog ? u.painted.erase(it) : ++it;
    }
  }
  if (proc == nullptr) return FALSE;
  return proc(window_of(dialog), message, wparam, lparam);
}

// Serves the windows made by create_window. Until set_window_proc has been called, which includes
// the messages sent during creation, no procedure is found and the system's default handles
// everything.
LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowProc proc = nullptr;
  {
    Ui& u = ui();
    const std::lock_guard guard(u.lock);
    const auto found = u.window_procs.find(window);
    if (found != u.window_procs.end()) proc = found->second;
    // The procedure was copied out above, so it still receives this last message although its
    // entry is already gone.
    if (message == WM_NCDESTROY) u.window_procs.erase(window);
  }
  if (proc != nullptr) {
    const std::intptr_t answer = proc(window_of(window), message, wparam, lparam);
    // An answer of 0 means not handled and lets the default run as well. A procedure that returns
    // 0 for WM_CLOSE therefore still has its window destroyed.
    if (answer != 0) return answer;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void register_class() {
  // The initialiser of the static runs once, even with several threads, so later calls do not
  // register the class again.
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = plain_window_proc;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    c.lpszClassName = kWindowClass;
    return ::RegisterClassW(&c) != 0;
  }();
  (void)registered;
}

HFONT dialog_font(HWND window) {
  // A window that uses the system font answers null here, and the stock GUI font then takes its
  // place.
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
  return font != nullptr ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

RECT system_rect(Rect r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void note(Window window, PaintRecord record) {
  Ui& u = ui();
  const std::lock_guard guard(u.lock);
  u.painted[hwnd(window)].push_back(std::move(record));
}
Rect our_rect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Blocks until end_dialog is called, so the template words and the start record on this stack
// outlive their use. An unknown name or a null procedure gives -1, the value the system also
// returns when it cannot create the dialog.
std::intptr_t dialog_box(std::string_view name, Window parent, DialogProc proc,
                         std::int64_t param) {
  const DialogTemplate* t = find_dialog_template(name);
  if (t == nullptr || proc == nullptr) return -1;
  const std::vector<WORD> words = build_template(*t, true);
  Started started{proc, param, t->name, true};
  return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr),
                                   reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), hwnd(parent),
                                   system_dialog_proc, reinterpret_cast<LPARAM>(&started));
}

// Returns as soon as the dialog exists, or 0 on failure. The caller has to pump messages with
// peek_message, is_dialog_message and dispatch_message, and to end the dialog with destroy_window.
Window create_dialog(std::string_view name, Window owner, DialogProc proc, std::int64_t param) {
  const DialogTemplate* t = find_dialog_template(name);
  if (t == nullptr || proc == nullptr) return 0;
  const std::vector<WORD> words = build_template(*t, false);
  Started started{proc, param, t->name, false};
  return window_of(::CreateDialogIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), hwnd(owner),
      system_dialog_proc, reinterpret_cast<LPARAM>(&started)));
}

// Only for dialogs opened by dialog_box, whose return value becomes `result`.
bool end_dialog(Window dialog, std::intptr_t result) {
  return ::EndDialog(hwnd(dialog), result) != 0;
}

bool destroy_window(Window window) { return ::DestroyWindow(hwnd(window)) != 0; }

Window create_window(Window parent, Rect rect, bool child) {
  register_class();
  // A child style needs a parent, so a request for a child with parent 0 gives an overlapped
  // window. That kind has no WS_VISIBLE and starts hidden, and a parent passed for it becomes its
  // owner.
  const DWORD style = child && parent != 0 ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW;
  return window_of(::CreateWindowExW(0, kWindowClass, L"", style, rect.left, rect.top, rect.width(),
                                     rect.height(), hwnd(parent), nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
}

bool is_window(Window window) { return window != 0 && ::IsWindow(hwnd(window)) != 0; }

Window dialog_item(Window dialog, std::int32_t id) {
  return window_of(::GetDlgItem(hwnd(dialog), id));
}

void check_button(Window dialog, std::int32_t id, std::uint32_t state) {
  ::CheckDlgButton(hwnd(dialog), id, state);
}

std::uint32_t button_state(Window dialog, std::int32_t id) {
  return ::IsDlgButtonChecked(hwnd(dialog), id);
}

void check_radio_button(Window dialog, std::int32_t first, std::int32_t last, std::int32_t id) {
  ::CheckRadioButton(hwnd(dialog), first, last, id);
}

// The result is the earlier state and not success: true means that the window was disabled before
// the call.
bool enable_window(Window window, bool enable) {
  return ::EnableWindow(hwnd(window), enable ? TRUE : FALSE) != 0;
}

bool window_enabled(Window window) { return window != 0 && ::IsWindowEnabled(hwnd(window)) != 0; }

Window parent_window(Window window) {
  const HWND h = hwnd(window);
  if (h == nullptr) return 0;
  // GetParent alone would not do: for a popup it returns the owner, and for an owned overlapped
  // window null. Asking by style gives the parent of a child and the owner of a top-level window.
  if (is_child_window(window)) return window_of(::GetParent(h));
  return window_of(::GetWindow(h, GW_OWNER));
}

bool is_child_window(Window window) {
  return (::GetWindowLongPtrW(hwnd(window), GWL_STYLE) & WS_CHILD) != 0;
}

bool set_window_text(Window window, std::string_view text) {
  return ::SetWindowTextW(hwnd(window), wide(text).c_str()) != 0;
}

std::string window_text(Window window) {
  const int length = ::GetWindowTextLengthW(hwnd(window));
  // One character more than the length, for the terminator that GetWindowTextW writes. The string
  // is then cut to what was really copied, so an empty text and a failed call both give "".
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd(window), text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

void set_focus(Window window) { ::SetFocus(hwnd(window)); }
Window focus_window() { return window_of(::GetFocus()); }

Rect window_rect(Window window) {
  RECT r{};
  ::GetWindowRect(hwnd(window), &r);
  return our_rect(r);
}

Rect client_rect_on_screen(Window window) {
  RECT r{};
  ::GetClientRect(hwnd(window), &r);
  // Both corners are mapped in one call. With a client area of 300 by 50 whose origin is at (100,
  // 200) on the screen, they become (100, 200) and (400, 250).
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::MapWindowPoints(hwnd(window), nullptr, corners, 2);
  return Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

Rect client_rect(Window window) {
  RECT r{};
  ::GetClientRect(hwnd(window), &r);
  return our_rect(r);
}

bool move_window(Window window, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, bool repaint) {
  return ::MoveWindow(hwnd(window), x, y, width, height, repaint ? TRUE : FALSE) != 0;
}

void screen_to_client(Window window, std::int32_t& x, std::int32_t& y) {
  POINT p{x, y};
  ::ScreenToClient(hwnd(window), &p);
  x = p.x;
  y = p.y;
}

std::int32_t screen_width() { return ::GetSystemMetrics(SM_CXSCREEN); }
std::int32_t screen_height() { return ::GetSystemMetrics(SM_CYSCREEN); }

void fill_rect(Window window, Rect rect, std::uint32_t colour) {
  // Recorded before the device context is asked for, so the record exists even when nothing can be
  // drawn.
  note(window, {PaintRecord::Kind::kFill, rect, rect, colour, 0, {}, 0});
  const HDC dc = ::GetDC(hwnd(window));
  if (dc == nullptr) return;
  // The colour is used as a COLORREF, with red in the lowest byte.
  const HBRUSH brush = ::CreateSolidBrush(colour);
  const RECT r = system_rect(rect);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(hwnd(window), dc);
}

void draw_centred_text(Window window, Rect rect, Rect clip, std::string_view text,
                       std::uint32_t text_colour, std::uint32_t background) {
  note(window,
       {PaintRecord::Kind::kText, rect, clip, text_colour, background, std::string(text), 0});
  const HDC dc = ::GetDC(hwnd(window));
  if (dc == nullptr) return;
  // RestoreDC undoes the clip, font, colours and mode in one step, so none of them needs to be put
  // back singly.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
  ::SetTextColor(dc, text_colour);
  ::SetBkColor(dc, background);
  ::SetBkMode(dc, TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps "&" as a character.
  // In transparent mode the background colour is set but not painted behind the letters.
  RECT r = system_rect(rect);
  std::wstring w = wide(text);
  ::DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::RestoreDC(dc, saved);
  ::ReleaseDC(hwnd(window), dc);
}

void draw_bitmap(Window window, std::uint16_t number, Rect rect, std::uint32_t rop) {
  // The bitmap's number takes the place of the colour in this record. It is noted before the
  // lookup, so an unknown number leaves a record too.
  note(window, {PaintRecord::Kind::kBitmap, rect, rect, number, 0, {}, rop});
  const LibraryBitmap* b = find_library_bitmap(number);
  if (b == nullptr) return;
  const HDC dc = ::GetDC(hwnd(window));
  if (dc == nullptr) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = b->width;
  info.bmiHeader.biHeight = -b->height;  // rows top down
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel each row is a whole number of DWORDs, so the rows need no padding.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::StretchDIBits(dc, rect.left, rect.top, rect.width(), rect.height(), 0, 0, b->width, b->height,
                  b->pixels.data(), &info, DIB_RGB_COLORS, rop);
  ::ReleaseDC(hwnd(window), dc);
}

std::int32_t text_width(Window window, std::string_view text) {
  const HDC dc = ::GetDC(hwnd(window));
  if (dc == nullptr) return 0;
  // The width is that of the dialog's own font. The previous font is selected again before the
  // context is released.
  const HGDIOBJ previous = ::SelectObject(dc, dialog_font(hwnd(window)));
  const std::wstring w = wide(text);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(hwnd(window), dc);
  return size.cx;
}

bool post_message(Window window, std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
  return ::PostMessageW(hwnd(window), message, wparam, lparam) != 0;
}

std::intptr_t send_message(Window window, std::uint32_t message, std::uint64_t wparam,
                           std::int64_t lparam) {
  return ::SendMessageW(hwnd(window), message, wparam, lparam);
}

bool peek_message(Message& out) {
  MSG m{};
  // A null window filter takes messages for any window of the calling thread, and also thread
  // messages, which arrive with window 0. `out` is left alone when the queue is empty.
  if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  out = Message{window_of(m.hwnd), m.message, m.wParam, m.lParam};
  return true;
}

bool is_dialog_message(Window dialog, const Message& m) {
  if (dialog == 0) return false;
  MSG msg{hwnd(m.window),
          m.message,
          static_cast<WPARAM>(m.wparam),
          static_cast<LPARAM>(m.lparam),
          0,
          {}};
  // True means that the message has been handled, keyboard navigation included, and must not go to
  // dispatch_message as well. The time and cursor position are not carried by Message and are zero
  // here.
  return ::IsDialogMessageW(hwnd(dialog), &msg) != 0;
}

void dispatch_message(const Message& m) {
  MSG msg{hwnd(m.window),
          m.message,
          static_cast<WPARAM>(m.wparam),
          static_cast<LPARAM>(m.lparam),
          0,
          {}};
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

void set_window_proc(Window window, WindowProc proc) {
  Ui& u = ui();
  const std::lock_guard guard(u.lock);
  u.window_procs[hwnd(window)] = proc;
}

// Returns the cursor that was shown before, to be handed to restore_cursor.
std::uint64_t show_wait_cursor() {
  return reinterpret_cast<std::uintptr_t>(
      ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT))));
}

void restore_cursor(std::uint64_t cursor) {
  ::SetCursor(reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(cursor)));
}

// Must be set before a modal dialog opens, because the user's turn is posted during WM_INITDIALOG.
// A null user turns the turn off.
void set_dialog_user(DialogUser user, void* context) {
  Ui& u = ui();
  u.user = user;
  u.user_context = context;
}

void click_control(Window dialog, std::int32_t id) {
  const HWND control = ::GetDlgItem(hwnd(dialog), id);
  // Like a real click, this does nothing on a missing or disabled control. Otherwise the command
  // is sent, so the dialog has dealt with it when the call returns.
  if (control == nullptr || !::IsWindowEnabled(control)) return;
  ::SendMessageW(hwnd(dialog), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

std::vector<PaintRecord> painted(Window window) {
  Ui& u = ui();
  const std::lock_guard guard(u.lock);
  const auto found = u.painted.find(hwnd(window));
  // The caller gets a copy and can walk it without the lock while further drawing adds records.
  return found != u.painted.end() ? found->second : std::vector<PaintRecord>{};
}

void clear_painted(Window window) {
  Ui& u = ui();
  const std::lock_guard guard(u.lock);
  u.painted.erase(hwnd(window));
}

}  // namespace metaink::platform
