// Plays metafiles with the system's GDI, record by record, and keeps what it drew.
//
//   gdi_play OUT_FOLDER FILE...
//
// Each record is played on its own so that a record GDI refuses is named; every file becomes
// OUT_FOLDER/NAME.EXT.bmp, 800 pixels on its longer side. The exit status is the number of files
// with a refused record (or that GDI would not open).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLongerSide = 800;
// The first four bytes of a placeable WMF, read as a little-endian number.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// Length of the placeable header, which stands before the standard WMF header. GDI's metafile
// calls know only the standard part, so play_wmf skips these bytes.
constexpr std::size_t kPlaceableBytes = 22;

// Filled by the record callbacks through their data argument. first_refused_type means something
// only when refused is above zero.
struct Played {
  int records = 0;
  int refused = 0;
  int first_refused_type = 0;
};

// The table holds the objects that earlier records created, so it is passed on with its length for
// later records to select them.
int CALLBACK play_wmf_record(HDC dc, HANDLETABLE* table, METARECORD* record, int objects,
                             LPARAM data) {
  auto& p = *reinterpret_cast<Played*>(data);
  ++p.records;
  // The count goes up only when playing fails, and the comparison sees its old value. The first
  // refusal sees 0 and stores its type; the second sees 1 and leaves it alone.
  if (!::PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects)) && p.refused++ == 0) {
    p.first_refused_type = record->rdFunction;
  }
  // A non-zero result keeps the enumeration going, so a refused record does not hide those after
  // it.
  return 1;
}

int CALLBACK play_emf_record(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                             LPARAM data) {
  auto& p = *reinterpret_cast<Played*>(data);
  ++p.records;
  if (!::PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(objects)) && p.refused++ == 0) {
    p.first_refused_type = static_cast<int>(record->iType);
  }
  return 1;
}

// A white bitmap of the picture's shape, selected into a memory context.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // Points into the bitmap's own memory, so it can be read only while the bitmap exists.
  void* bits = nullptr;
  int width = 0, height = 0;
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height stores the bottom row first, as a BMP file does, so save can write the
    // pixels unchanged.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    dc = ::CreateCompatibleDC(nullptr);
    bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
  }
  bool save(const std::string& name) const {
    // Rows are padded to a multiple of four bytes, in memory and in the file alike. A width of 533
    // takes 1599 bytes, rounded up to 1600.
    const int row = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = width;
    head.biHeight = height;
    head.biPlanes = 1;
    head.biBitCount = 24;
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, since a 24-bit bitmap needs no colour table: 14
    // + 40 = 54.
    file.bfOffBits = sizeof file + sizeof head;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(row * height);
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&head), sizeof head);
    out.write(static_cast<const char*>(bits), row * height);
    return static_cast<bool>(out);
  }
};

// Scales the longer side to 800 and keeps the shape: 2000 x 1500 gives 800 x 600. A very thin
// picture such as 10000 x 5 would round to 0 and gets 1, and an empty or negative size gives an
// 800 x 800 square.
void fit(int w, int h, int& out_w, int& out_h) {
  if (w <= 0 || h <= 0) w = h = 1;
  if (w >= h) {
    out_w = kLongerSide;
    out_h = std::max(1, kLongerSide * h / w);
  } else {
    out_h = kLongerSide;
    out_w = std::max(1, kLongerSide * w / h);
  }
}

bool play_wmf(const std::vector<std::uint8_t>& bytes, const std::string& out, Played& p) {
  std::uint32_t key = 0;
  if (bytes.size() >= 4) std::memcpy(&key, bytes.data(), 4);
  std::size_t start = 0;
  // Used for a file without a placeable header, which does not state its box: a square of 1000
  // units from the origin.
  int w = 1000, h = 1000, left = 0, top = 0;
  if (key == kPlaceableKey && bytes.size() > kPlaceableBytes) {
    std::int16_t box[4];
    // The box follows the four-byte key and a two-byte handle, as left, top, right, bottom in
    // 16-bit numbers.
    std::memcpy(box, bytes.data() + 6, sizeof box);
    left = box[0];
    top = box[1];
    // Either difference can be negative when the box runs the other way. The canvas is sized from
    // the absolute values, while the window extent keeps the sign so that the picture is turned
    // the right way.
    w = box[2] - box[0];
    h = box[3] - box[1];
    start = kPlaceableBytes;
  }
  const HMETAFILE mf =
      ::SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - start), bytes.data() + start);
  if (mf == nullptr) return false;
  int cw = 0, ch = 0;
  fit(std::abs(w), std::abs(h), cw, ch);
  Canvas canvas(cw, ch);
  // As a placeable file is placed: its box onto the whole canvas.
  ::SetMapMode(canvas.dc, MM_ANISOTROPIC);
  ::SetWindowOrgEx(canvas.dc, left, top, nullptr);
  ::SetWindowExtEx(canvas.dc, w, h, nullptr);
  ::SetViewportExtEx(canvas.dc, cw, ch, nullptr);
  ::EnumMetaFile(canvas.dc, mf, play_wmf_record, reinterpret_cast<LPARAM>(&p));
  ::DeleteMetaFile(mf);
  return canvas.save(out);
}

bool play_emf(const std::vector<std::uint8_t>& bytes, const std::string& out, Played& p) {
  const HENHMETAFILE mf = ::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  if (mf == nullptr) return false;
  ENHMETAHEADER head{};
  ::GetEnhMetaFileHeader(mf, sizeof head, &head);
  int cw = 0, ch = 0;
  // The frame is in hundredths of a millimetre, but only its proportions matter here. If the
  // header could not be read, head is still zero and fit falls back to the square.
  fit(head.rclFrame.right - head.rclFrame.left, head.rclFrame.bottom - head.rclFrame.top, cw, ch);
  Canvas canvas(cw, ch);
  // The canvas keeps its default mapping, so these are pixels and GDI stretches the picture's
  // frame over all of it.
  const RECT frame{0, 0, cw, ch};
  ::EnumEnhMetaFile(canvas.dc, mf, play_emf_record, &p, &frame);
  ::DeleteEnhMetaFile(mf);
  return canvas.save(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gdi_play OUT_FOLDER FILE...\n");
    return 2;
  }
  const std::string folder = argv[1];
  int failing = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // Without a separator find_last_of returns npos, and adding 1 wraps it to 0, so the whole name
    // is kept.
    const std::string base = name.substr(name.find_last_of("\\/") + 1);
    const std::string out = folder + "\\" + base + ".bmp";
    Played p;
    // The ending is compared exactly, in lower case; every other name goes to play_wmf.
    const bool emf = base.size() > 4 && base.substr(base.size() - 4) == ".emf";
    const bool opened = emf ? play_emf(bytes, out, p) : play_wmf(bytes, out, p);
    // A file counts once however many of its records were refused. opened is also false when the
    // bitmap could not be saved.
    if (!opened || p.refused > 0) ++failing;
    std::printf("%s %s: %d records, %d refused", base.c_str(), opened ? "played" : "NOT OPENED",
                p.records, p.refused);
    if (p.refused > 0) std::printf(" (first of type 0x%X)", p.first_refused_type);
    std::printf("\n");
  }
  return failing;
}
