// A Windows host that loads metaink.dll at run time, as hosts do, and checks what it gets: a
// standard WMF and an EMF handed back as handles that GDI takes, a WMF played into the host's
// own device context, and its own string table's messages shown by the library.
//
//   dll_host FOLDER    (a scratch folder for the profile)
//
// Exits with 0 when every check holds, and names each that does not.
#include <windows.h>

#include <cstdio>
#include <string>

#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "windows/dll_host_strings.h"

namespace {

// The library's functions, looked up by name.
struct Library {
  // load sets this before the first find, since each lookup is made in it. main gives it to
  // FreeLibrary at the end, and from then on none of the pointers below may be called.
  HMODULE module = nullptr;
  // decltype takes the type from the header's declaration without using the function itself, so
  // the program has these signatures checked but needs no import library to link.
  decltype(&CreateSetup) create_setup = nullptr;
  decltype(&DestroySetup) destroy_setup = nullptr;
  decltype(&C_OpenCGI) open = nullptr;
  decltype(&C_Init) init = nullptr;
  decltype(&C_Term) term = nullptr;
  decltype(&C_CloseCGI) close = nullptr;
  decltype(&C_OpenDevice) open_device = nullptr;
  decltype(&C_CloseDevice) close_device = nullptr;
  decltype(&C_BeginPic) begin_picture = nullptr;
  decltype(&C_BeginPicBody) begin_body = nullptr;
  decltype(&C_EndPic) end_picture = nullptr;
  decltype(&CSetColrSelMode) colour_selection = nullptr;
  decltype(&CSetVDCExtent) vdc_extent = nullptr;
  decltype(&CSetFillIntStyle) interior = nullptr;
  decltype(&CSetFillColr) fill_colour = nullptr;
  decltype(&CPolygon) polygon = nullptr;
  decltype(&ResourceMessageBox) message_box = nullptr;
  decltype(&mi_set_message_box) set_message_box = nullptr;

  template <typename F>
  bool find(F& f, const char* name) {
    // F is deduced from the field that is passed in, so the address gets that field's own
    // signature. The step through void* keeps compilers from warning about a cast between unlike
    // function types.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (f == nullptr) std::printf("metaink.dll does not export %s\n", name);
    return f != nullptr;
  }
  bool load() {
    module = ::LoadLibraryW(L"metaink.dll");
    if (module == nullptr) {
      std::printf("metaink.dll cannot be loaded\n");
      return false;
    }
    // The chain stops at the first name that is not found, so one missing export is printed per
    // run and the fields after it stay null. main goes no further in that case.
    return find(create_setup, "CreateSetup") && find(destroy_setup, "DestroySetup") &&
           find(open, "C_OpenCGI") && find(init, "C_Init") && find(term, "C_Term") &&
           find(close, "C_CloseCGI") && find(open_device, "C_OpenDevice") &&
           find(close_device, "C_CloseDevice") && find(begin_picture, "C_BeginPic") &&
           find(begin_body, "C_BeginPicBody") && find(end_picture, "C_EndPic") &&
           find(colour_selection, "CSetColrSelMode") && find(vdc_extent, "CSetVDCExtent") &&
           find(interior, "CSetFillIntStyle") && find(fill_colour, "CSetFillColr") &&
           find(polygon, "CPolygon") && find(message_box, "ResourceMessageBox") &&
           find(set_message_box, "mi_set_message_box");
  }
};

// Fills only the 16-bit members and leaves the rest zero. Coordinates have to fit in -32768 to
// 32767, as the casts would change larger ones.
CgiPoint at(int x, int y) {
  CgiPoint p{};
  p.x.i16 = static_cast<std::int16_t>(x);
  p.y.i16 = static_cast<std::int16_t>(y);
  return p;
}

// A red square over the middle of a 1000 x 1000 picture, imported to memory.
bool import(Library& lib, const std::string& folder, int kind, HostRecord& host) {
  const std::string profile = folder + "\\host.ini";
  FILE* file = std::fopen(profile.c_str(), "w");
  if (file == nullptr) return false;
  // The number in the Driver line chooses what is produced: main passes 3 for a WMF and 7 for an
  // EMF.
  std::fprintf(file, "[duder]\nDriver=duder.%d\n", kind);
  // Closed before create_setup is given the path, so that the buffered text is in the file by
  // then.
  std::fclose(file);
  const std::uint64_t setup = lib.create_setup(0, profile.c_str(), nullptr, nullptr);
  BindingContext* ctx = lib.open();
  // The record goes in by address, and main reads result_handle from it after this function
  // returns. A failed init does not end the sequence; it is kept in ok, which only init and term
  // decide.
  bool ok = lib.init(ctx, "", "", 1, setup, &host) == 0;
  const CgiPoint extent[2] = {at(0, 0), at(1000, 1000)};
  // Four corners without repeating the first. They leave a quarter of the extent free on every
  // side, which the pixel checks in main rely on.
  const CgiPoint square[4] = {at(250, 250), at(750, 250), at(750, 750), at(250, 750)};
  CgiColour red{};
  red.first = 255;
  // The calls nest: device, picture, body. Colour selection and extent are set between
  // begin_picture and begin_body, the fill attributes come before the polygon that uses them, and
  // the closing calls run in reverse.
  lib.open_device(ctx, "host");
  lib.begin_picture(ctx, "square");
  lib.colour_selection(ctx, 1);
  lib.vdc_extent(ctx, extent);
  lib.begin_body(ctx);
  lib.interior(ctx, 1);
  lib.fill_colour(ctx, &red);
  lib.polygon(ctx, 4, square);
  lib.end_picture(ctx);
  lib.close_device(ctx);
  // term stands on the left so that it is called even when ok is already false; the other way
  // round, && would skip it.
  ok = lib.term(ctx) == 0 && ok;
  lib.close(ctx);
  // The setup was handed to init, so it is destroyed only after the context that was given it is
  // closed.
  lib.destroy_setup(setup);
  std::remove(profile.c_str());
  return ok;
}

int failures = 0;

// The text of the last message box the library showed.
std::string& shown() {
  static std::string text;
  return text;
}

// Stands in for the real message box, so no window waits for a person during the run. IDOK is the
// answer a user would give by pressing OK.
std::int32_t keep_text(const char* text, const char* caption, std::uint32_t style) {
  (void)caption;
  (void)style;
  shown() = text;
  return IDOK;
}

// What the library shows for message `number` of `module`.
std::string message_of(Library& lib, HMODULE module, std::int32_t number) {
  // Emptied first, so that a call which shows nothing returns an empty string and not the text of
  // the check before.
  shown().clear();
  lib.message_box(reinterpret_cast<std::uintptr_t>(module), number, 0, "Host", MB_OK);
  return shown();
}

// A failed check is counted and the run goes on, so one run names every check that does not hold.
void check(bool holds, const char* what) {
  if (!holds) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  } else {
    std::printf("ok: %s\n", what);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  Library lib;
  if (!lib.load()) return 1;

  // device_context stays zero here and in the EMF import, and the result is then expected in
  // result_handle. The third import sets it and is checked by its pixels instead.
  HostRecord wmf{};
  check(import(lib, folder, 3, wmf), "a standard WMF imported to memory");
  const auto wmf_handle =
      reinterpret_cast<HMETAFILE>(static_cast<std::uintptr_t>(wmf.result_handle));
  // With a null buffer GDI returns the size needed, or 0 for a handle it does not know. The header
  // of a standard WMF takes 18 bytes, so more than that means records follow it.
  check(wmf_handle != nullptr && ::GetMetaFileBitsEx(wmf_handle, 0, nullptr) > 18,
        "its handle is a metafile handle of GDI's");
  check(::DeleteMetaFile(wmf_handle) != 0, "GDI deletes it");

  HostRecord emf{};
  check(import(lib, folder, 7, emf), "an EMF imported to memory");
  const auto emf_handle =
      reinterpret_cast<HENHMETAFILE>(static_cast<std::uintptr_t>(emf.result_handle));
  ENHMETAHEADER head{};
  check(emf_handle != nullptr && ::GetEnhMetaFileHeader(emf_handle, sizeof head, &head) > 0 &&
            head.dSignature == ENHMETA_SIGNATURE,
        "its handle is an enhanced metafile handle of GDI's");
  ::DeleteEnhMetaFile(emf_handle);

  // The host's own device context: a white 200 x 200 bitmap that the picture fills.
  const HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 200;
  info.bmiHeader.biHeight = 200;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // The pixels are read back with GetPixel, so bits only receives the address. The context is
  // deleted before the bitmap because GDI does not delete a bitmap that is still selected.
  const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ::SelectObject(dc, bitmap);
  // Filled while one logical unit is still one pixel; after the mapping changes below, the same
  // rectangle could cover a different area.
  RECT all{0, 0, 200, 200};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetMapMode(dc, MM_ANISOTROPIC);
  ::SetViewportExtEx(dc, 200, 200, nullptr);
  HostRecord played{};
  played.device_context = reinterpret_cast<std::uintptr_t>(dc);
  check(import(lib, folder, 3, played), "a WMF played into the host's device context");
  ::SetMapMode(dc, MM_TEXT);
  // GetPixel takes logical coordinates, hence the return to MM_TEXT. Scaled from 1000 to 200, the
  // square's 250 to 750 becomes 50 to 150, so (100, 100) lies inside it and (5, 5) outside.
  const COLORREF middle = ::GetPixel(dc, 100, 100);
  const COLORREF corner = ::GetPixel(dc, 5, 5);
  check(middle == RGB(255, 0, 0), "the middle of the host's bitmap is red");
  check(corner == RGB(255, 255, 255), "its corner stays white");
  ::DeleteDC(dc);
  ::DeleteObject(bitmap);

  // Messages come from the host's string table first, then from the library's.
  lib.set_message_box(keep_text);
  const HMODULE self = ::GetModuleHandleW(nullptr);
  check(message_of(lib, self, kHostMessage) == kHostMessageText,
        "the host's own message comes from its string table");
  // String numbers have 16 bits, so -18 is looked up as 65536 - 18 = 65518, the value of
  // kHostDiskFull.
  check(message_of(lib, self, -18) == kHostDiskFullText,
        "the host's text is taken before the library's for the same number");
  // This is 65519, the 16-bit form of -17 passed as a positive number, so it also checks that the
  // library takes that form.
  check(message_of(lib, self, 65536 - 17) == "File does not exist",
        "a number missing from the host's table comes from the library's");
  check(message_of(lib, self, 7777) == "Message 7777", "a number in neither table is formatted");
  // The number is one the host's table does hold, so getting the formatted text shows that no
  // table was read through the false handle.
  check(message_of(lib, reinterpret_cast<HMODULE>(std::uintptr_t{0x10}), kHostMessage) ==
            "Message 5000",
        "a value that is no module's is not looked into");
  lib.set_message_box(nullptr);
  ::FreeLibrary(lib.module);
  return failures;
}
