// Takes a picture of each of the library's dialogs as the system shows it, for a person to look
// at: dialog_shots FOLDER writes FOLDER/NAME.bmp for every template.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/ui.h"

namespace {

std::string g_folder;

// Handles the window's messages for `ms` milliseconds, so that it is shown and painted.
void pump_for(HWND window, DWORD ms) {
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const DWORD until = ::GetTickCount() + ms;
  while (::GetTickCount() < until) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    ::Sleep(10);
  }
}

void save_window(HWND window, const std::string& name) {
  ::UpdateWindow(window);
  RECT r{};
  ::GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const HDC screen = ::GetDC(nullptr);
  const HDC dc = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::SelectObject(dc, bitmap);
  // What the screen shows, so that every control is there as the system drew it.
  ::BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  const int row = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER head = info.bmiHeader;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof head;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(row * h);
  std::ofstream out(g_folder + "\\" + name + ".bmp", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&head), sizeof head);
  out.write(static_cast<const char*>(bits), row * h);
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);
  ::ReleaseDC(nullptr, screen);
}

// Lets the dialog paint, takes its picture, and opens the help from the profile dialog.
void look(metaink::platform::Window dialog, std::string_view name, void*) {
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(dialog));
  pump_for(window, 500);
  save_window(window, std::string(name));
  if (name == "Profile") metaink::platform::click_control(dialog, 113);
}

std::uint32_t filter_setup(std::uint64_t, std::uint32_t, std::uint64_t) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  g_folder = argc > 1 ? argv[1] : ".";
  const std::string profile = g_folder + "\\shots.ini";
  std::ofstream(profile) << "[duder]\nDriver=duder.7\nColor Mode=104\nGradient Mode=1\n";
  const std::uint64_t setup = CreateSetup(0, profile.c_str(), nullptr, nullptr);
  metaink::platform::set_dialog_user(look, nullptr);
  TVXImportPref(setup, 1, 0, filter_setup, 0, "Vector Picture Options");
  TVXImportPref(setup, 1, 0, filter_setup, 1, "Raster Picture Options");
  EditSetup(setup, 0, 0);
  const std::uint64_t status = CreateTVXDialog(
      0, "Picture Reader", "C:\\Pictures\\Holidays 2026\\Beach & Sea\\the long way home.pic", 0,
      0x0203002A, nullptr);
  // The status record's first field is its dialog.
  const auto* record = static_cast<const std::uint64_t*>(mi_global_lock(status));
  const HWND progress = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(record[0]));
  mi_global_unlock(status);
  if (progress != nullptr) {
    pump_for(progress, 500);
    GetSet_DialogStatus(status, 0, 0, 64, 0, 0, 0);
    save_window(progress, "TVXStatusBox");
  }
  DestroyTVXDialog(status);
  DestroySetup(setup);
  std::remove(profile.c_str());
  return 0;
}
