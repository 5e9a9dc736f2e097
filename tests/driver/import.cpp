/*
 * Drives one whole import from setup to teardown and hands back the bytes it produced.
 * Constructing an Import writes a settings file, creates the setup from it and initialises a
 * context; a test then issues drawing calls on that context, either its own or those of a helper
 * here, and reads the outcome through result(). Output goes to memory, to a named file or to an
 * in-process I/O procedure whose files live in static maps. Those maps and the write allowance are
 * shared by every Import in the process.
 */
#include "driver/import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "metaink/host.h"
#include "metaink/io.h"
#include "metaink/setup.h"
#include "platform/platform.h"

namespace metaink::test {
namespace {

// What the host procedure's files hold, by procedure handle.
std::map<std::uint64_t, Bytes>& host_files() {
  static std::map<std::uint64_t, Bytes> files;
  return files;
}
std::map<std::uint64_t, std::size_t>& host_positions() {
  static std::map<std::uint64_t, std::size_t> positions;
  return positions;
}

// The host's I/O procedure: one growing file per open, kept after its close.
std::int64_t host_procedure(std::uint64_t handle, std::uint32_t operation, void* buffer,
                            std::uint32_t count) {
  static std::uint64_t last = 0;
  switch (operation) {
    case VLS_IO_OPEN:
      // Opening an existing file again finds the last one written.
      if ((count & VLS_MODE_CREATE) == 0 && last != 0) {
        host_positions()[last] = 0;
        return static_cast<std::int64_t>(last);
      }
      // Handles count from 1 and no entry is erased, so size() + 1 is unused and 0 can mean that
      // nothing was opened yet.
      last = host_files().size() + 1;
      host_files()[last] = {};
      host_positions()[last] = 0;
      return static_cast<std::int64_t>(last);
    case VLS_IO_READ: {
      Bytes& f = host_files()[handle];
      std::size_t& at = host_positions()[handle];
      // A seek may leave the position past the end; the inner min keeps the unsigned subtraction
      // from wrapping. With 100 bytes, position 90 and count 32 this gives 10; at position 120 it
      // gives 0.
      const std::size_t n = std::min<std::size_t>(count, f.size() - std::min(at, f.size()));
      std::memcpy(buffer, f.data() + at, n);
      at += n;
      return static_cast<std::int64_t>(n);
    }
    case VLS_IO_WRITE: {
      if (host_writes_left() == 0) return 0;
      if (host_writes_left() > 0) --host_writes_left();
      Bytes& f = host_files()[handle];
      std::size_t& at = host_positions()[handle];
      // Grows only when the write passes the end, so going back to overwrite a header keeps the
      // length and the bytes after it.
      if (f.size() < at + count) f.resize(at + count);
      std::memcpy(f.data() + at, buffer, count);
      at += count;
      return count;
    }
    case VLS_IO_SEEK: {
      const std::int32_t offset = *static_cast<std::int32_t*>(buffer);
      std::size_t& at = host_positions()[handle];
      // Here count is the origin: 0 the start, 1 the current position, any other value the end. A
      // target before the start returns -1 and leaves the position alone.
      const std::int64_t base = count == 0 ? 0
                                : count == 1
                                    ? static_cast<std::int64_t>(at)
                                    : static_cast<std::int64_t>(host_files()[handle].size());
      if (base + offset < 0) return -1;
      at = static_cast<std::size_t>(base + offset);
      return static_cast<std::int64_t>(at);
    }
    case VLS_IO_CLOSE:
      return 0;
    default:
      return 0;
  }
}

std::string new_folder() {
  const std::string file = platform::temp_file_create("metaink-import");
  std::remove(file.c_str());
  const std::string folder = file + ".d";
  // create_directories returns false for a folder that already exists, so a leftover one fails the
  // test.
  EXPECT_TRUE(std::filesystem::create_directories(folder));
  return folder;
}

}  // namespace

// Write calls the host procedure still accepts: 0 refuses them, a negative value sets no limit. A
// test that changes it must put -1 back, or later imports inherit the limit.
std::int64_t& host_writes_left() {
  static std::int64_t left = -1;
  return left;
}

// Leaves the picture open; the caller draws, then ends the picture and closes the device.
void open_picture_body(BindingContext* ctx, const char* name, int width, int height) {
  C_OpenDevice(ctx, name);
  C_BeginPic(ctx, name);
  CSetColrSelMode(ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(width, height)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
}

// Coordinates must fit 16 signed bits, since the casts narrow them.
CgiPoint point(int x, int y) {
  return {cgi_i16(static_cast<std::int16_t>(x)), cgi_i16(static_cast<std::int16_t>(y))};
}

CgiColour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  CgiColour c{};
  c.first = r;
  c.second = static_cast<std::int32_t>(g);
  c.third = b;
  return c;
}

// A file that cannot be opened gives empty bytes, just as an empty one does.
Bytes read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Import::Import(int kind, Target target_, const std::string& extra, std::uint16_t mode)
    : target(target_) {
  folder = new_folder();
  const std::string ini = folder + "/filter.ini";
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // CreateSetup reads them. The extra lines land in the same section.
  std::ofstream(ini) << "[duder]\nDriver=duder." << kind << "\n" << extra;
  setup = CreateSetup(0, ini.c_str(), nullptr, nullptr);
  if (target == Target::kHostProcedure) {
    EXPECT_EQ(EscapeSetup(setup, SETUP_ESCAPE_OPEN_PROCEDURE, 0,
                          reinterpret_cast<void*>(&host_procedure), nullptr, 0),
              1);
  }
  if (target != Target::kMemory) output = folder + "/picture.tmp";
  ctx = C_OpenCGI();
  // The status is stored, not checked, so a test can judge it itself.
  init_status = C_Init(ctx, output.c_str(), "", mode, setup, &host);
}

Import::~Import() {
  C_Term(ctx);
  C_CloseCGI(ctx);
  DestroySetup(setup);
  // The handle may name a metafile or a plain global block, and each has its own release call.
  if (host.result_handle != 0 && mi_metafile_kind(host.result_handle) != MI_METAFILE_NONE) {
    mi_metafile_delete(host.result_handle);
  } else if (host.result_handle != 0) {
    mi_global_free(host.result_handle);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

Bytes Import::result() const {
  if (target == Target::kHostProcedure) {
    // Handles ascend, so the last entry is the newest file. The map outlives the Import, so take
    // the result before another import creates a file.
    return host_files().empty() ? Bytes{} : host_files().rbegin()->second;
  }
  if (target == Target::kFile) return read_file(output);
  const std::uint64_t h = host.result_handle;
  if (mi_metafile_kind(h) != MI_METAFILE_NONE) {
    Bytes bytes(mi_metafile_bytes(h, nullptr, 0));
    mi_metafile_bytes(h, bytes.data(), bytes.size());
    return bytes;
  }
  const auto* at = static_cast<const std::uint8_t*>(mi_global_lock(h));
  if (at == nullptr) return {};
  Bytes bytes(at, at + mi_global_size(h));
  mi_global_unlock(h);
  return bytes;
}

// Statuses are ignored, which lets tests run this through imports meant to fail. Square centres
// lie at 100 and 1900 across and 100 and 900 up, hence distances of 1800 and 800. Tests index the
// squares in this drawing order.
void corner_squares(BindingContext* ctx) {
  constexpr int kWidth = 2000, kHeight = 1000, kSide = 200;
  C_OpenDevice(ctx, "corners");
  C_BeginPic(ctx, "corners");
  CSetColrSelMode(ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(kWidth, kHeight)};
  CSetVDCExtent(ctx, extent);
  C_BeginPicBody(ctx);
  CSetFillIntStyle(ctx, 1);
  const struct {
    int x, y;
    CgiColour colour;
  } squares[] = {{0, 0, rgb(0, 0, 0)},
                 {kWidth - kSide, 0, rgb(255, 0, 0)},
                 {kWidth - kSide, kHeight - kSide, rgb(0, 255, 0)},
                 {0, kHeight - kSide, rgb(0, 0, 255)}};
  for (const auto& s : squares) {
    CSetFillColr(ctx, &s.colour);
    const CgiPoint ring[4] = {point(s.x, s.y), point(s.x + kSide, s.y),
                              point(s.x + kSide, s.y + kSide), point(s.x, s.y + kSide)};
    CPolygon(ctx, 4, ring);
  }
  C_EndPic(ctx);
  C_CloseDevice(ctx);
}

}  // namespace metaink::test
