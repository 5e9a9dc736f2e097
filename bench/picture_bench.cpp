// Speed of a picture's road, from the element calls through the emulation layer to the EMF
// file: lines and an image against a plain loop that makes the same points and writes as many
// bytes, and the cases whose cost must grow with their work and no faster.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench.h"
#include "metaink/binding.h"
#include "metaink/host.h"
#include "metaink/setup.h"

namespace metaink::bench {
namespace {

// Mode 0 puts the emulation layer in front of the library's own driver.
constexpr std::uint16_t kThroughTheLayer = 0;
constexpr int kEmf = 7;
constexpr std::uint16_t kDirectColour = 1;
constexpr int kExtent = 32000;
constexpr int kColourEvery = 100;

CgiPoint at(int x, int y) {
  return {cgi_i16(static_cast<std::int16_t>(x)), cgi_i16(static_cast<std::int16_t>(y))};
}

CgiColour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  CgiColour c{};
  c.first = r;
  c.second = static_cast<std::int32_t>(g);
  c.third = b;
  return c;
}

// The colour of the n-th change: every one differs from the last.
CgiColour colour_of(long n) {
  const auto k = static_cast<std::uint32_t>(n);
  return rgb(k & 0xFF, (k >> 8) & 0xFF, (k * 7) & 0xFF);
}

// The points of polyline `i`, point `k`, inside the extent.
int x_of(long i, int k) { return static_cast<int>((i * 37 + k * 101) % kExtent); }
int y_of(long i, int k) { return static_cast<int>((i * 53 + k * 211) % kExtent); }

// One import into an EMF file (or, with an empty path, into a metafile handed back in memory).
struct Import {
  std::uint64_t setup = 0;
  std::string path;
  std::string ini;

  Import(const std::string& folder, std::string output) : path(std::move(output)) {
    ini = folder + "/metaink-bench.ini";
    std::ofstream(ini) << "[duder]\nDriver=duder." << kEmf << "\n";
    setup = CreateSetup(0, ini.c_str(), nullptr, nullptr);
  }
  ~Import() {
    DestroySetup(setup);
    std::remove(ini.c_str());
    if (!path.empty()) std::remove(path.c_str());
  }

  // Draws one picture of the extent in direct colour; returns the first error, 0 for none.
  template <typename Draw>
  std::uint16_t run(Draw&& draw) const {
    HostRecord host{};
    BindingContext* ctx = C_OpenCGI();
    std::uint16_t status = C_Init(ctx, path.c_str(), "", kThroughTheLayer, setup, &host);
    if (status == 0) {
      const CgiPoint extent[2] = {at(0, 0), at(kExtent, kExtent)};
      C_OpenDevice(ctx, "bench");
      // 32-bit indexes, so that the many segments of a growth case keep distinct identifiers.
      CSetIndPrec(ctx, 32);
      C_BeginPic(ctx, "bench");
      CSetColrSelMode(ctx, kDirectColour);
      CSetVDCExtent(ctx, extent);
      C_BeginPicBody(ctx);
      draw(ctx);
      C_EndPic(ctx);
      C_CloseDevice(ctx);
      std::int32_t errors = 0, overflow = 0;
      std::uint32_t first = 0;
      CInqErrorStack(ctx, &errors, &first, &overflow);
      if (errors > 0) status = static_cast<std::uint16_t>(first & 0xFFFF);
    }
    C_Term(ctx);
    C_CloseCGI(ctx);
    if (host.result_handle != 0) mi_metafile_delete(host.result_handle);
    return status;
  }
};

void draw_lines(BindingContext* ctx, long lines, int points) {
  std::vector<CgiPoint> line(static_cast<std::size_t>(points));
  for (long i = 0; i < lines; ++i) {
    if (i % kColourEvery == 0) {
      const CgiColour c = colour_of(i / kColourEvery);
      CSetLineColr(ctx, &c);
    }
    for (int k = 0; k < points; ++k) line[static_cast<std::size_t>(k)] = at(x_of(i, k), y_of(i, k));
    CLine(ctx, points, line.data());
  }
}

std::uintmax_t size_of(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::file_size(path, ignored);
}

// The floor: the same points made in a plain loop, and `bytes` written with fwrite in pieces
// of one polyline each.
void floor_lines(const std::string& path, long lines, int points, std::uintmax_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  const std::size_t piece = static_cast<std::size_t>((bytes + lines - 1) / lines);
  std::vector<std::int16_t> record(std::max<std::size_t>(piece / 2 + 1, 2u * points));
  std::uintmax_t left = bytes;
  for (long i = 0; i < lines && left > 0; ++i) {
    for (int k = 0; k < points; ++k) {
      record[2u * k] = static_cast<std::int16_t>(x_of(i, k));
      record[2u * k + 1] = static_cast<std::int16_t>(y_of(i, k));
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(piece, left));
    std::fwrite(record.data(), 1, n, file);
    left -= n;
  }
  std::fclose(file);
}

void lines_case(const char* name, const Options& options, long lines, int points) {
  const Import import(options.folder, options.folder + "/metaink-bench-lines.emf");
  const std::string floor_path = options.folder + "/metaink-bench-floor.bin";
  if (import.run([&](BindingContext* ctx) { draw_lines(ctx, lines, points); }) != 0) {
    std::printf("%s failed\n", name);
    return;
  }
  const std::uintmax_t bytes = size_of(import.path);
  report(name, [&] { import.run([&](BindingContext * ctx) { draw_lines(ctx, lines, points); });
},
      [&] {
  floor_lines(floor_path, lines, points, bytes); }, 5);
std::remove(floor_path.c_str());
}

// The cells of a width x height image, 3 bytes each, rows rounded up to 4 bytes.
void make_cells(std::vector<std::uint8_t>& cells, int width, int height) {
  const std::size_t row = (3u * width + 3u) & ~std::size_t{3};
  cells.resize(row * height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* at_row = cells.data() + row * y;
    for (int x = 0; x < width; ++x) {
      at_row[3 * x] = static_cast<std::uint8_t>(x);
      at_row[3 * x + 1] = static_cast<std::uint8_t>(y);
      at_row[3 * x + 2] = static_cast<std::uint8_t>(x ^ y);
    }
  }
}

void image_case(const Options& options, int width, int height) {
  const Import import(options.folder, options.folder + "/metaink-bench-image.emf");
  const std::string floor_path = options.folder + "/metaink-bench-floor.bin";
  std::vector<std::uint8_t> cells;
  auto draw = [&](BindingContext* ctx) {
    make_cells(cells, width, height);
    const CgiPoint corners[3] = {at(0, kExtent), at(kExtent, 0), at(kExtent, kExtent)};
    const std::int32_t dimensions[2] = {width, height};
    CCellArray(ctx, corners, dimensions, 24, 0, cells.data());
  };
  if (import.run(draw) != 0) {
    std::printf("image failed\n");
    return;
  }
  const std::uintmax_t bytes = size_of(import.path);
  report(
      "image", [&] { import.run(draw); },
      [&] {
        make_cells(cells, width, height);
        std::FILE* file = std::fopen(floor_path.c_str(), "wb");
        if (file == nullptr) return;
        for (std::uintmax_t left = bytes; left > 0;) {
          const std::size_t n = static_cast<std::size_t>(
              std::min<std::uintmax_t>(left, std::min<std::uintmax_t>(cells.size(), 1u << 16)));
          std::fwrite(cells.data(), 1, n, file);
          left -= n;
        }
        std::fclose(file);
      },
      5);
  std::remove(floor_path.c_str());
}

// The work of a growth case, n times over.
using Work = void (*)(BindingContext* ctx, long n);

void many_colours(BindingContext* ctx, long n) {
  for (long i = 0; i < n; ++i) {
    const CgiColour c = colour_of(i);
    const CgiPoint line[2] = {at(x_of(i, 0), y_of(i, 0)), at(x_of(i, 1), y_of(i, 1))};
    CSetLineColr(ctx, &c);
    CLine(ctx, 2, line);
  }
}

void many_hatches(BindingContext* ctx, long n) {
  constexpr std::uint16_t kHatch = 3;
  CSetFillIntStyle(ctx, kHatch);
  for (long i = 0; i < n; ++i) {
    const auto index = static_cast<std::int32_t>(100 + i);
    const CgiValue direction[2] = {cgi_i16(1), cgi_i16(static_cast<std::int16_t>(i % 7))};
    const CgiValue spacing[1] = {cgi_i16(40)};
    const std::int32_t offset[1] = {0}, count[1] = {1};
    CgiHatchEntry line{};
    line.first = 3;
    line.second = 1;
    line.index = 1;
    line.colour = colour_of(i);
    CSetHatchStyleDef(ctx, index, 1, direction, spacing, offset, 1, count, &line);
    CSetFillHatchInd(ctx, index);
    const int x = x_of(i, 0) % 30000, y = y_of(i, 0) % 30000;
    const CgiPoint box[4] = {at(x, y), at(x + 400, y), at(x + 400, y + 400), at(x, y + 400)};
    CPolygon(ctx, 4, box);
  }
}

void many_segments(BindingContext* ctx, long n) {
  const CgiPoint box[2] = {at(0, 0), at(1, 1)};
  for (long i = 0; i < n; ++i) {
    CBeginSeg(ctx, static_cast<std::int32_t>(1 + i), box, "segment");
    const CgiPoint line[2] = {at(x_of(i, 0), y_of(i, 0)), at(x_of(i, 1), y_of(i, 1))};
    CLine(ctx, 2, line);
    CEndSeg(ctx);
  }
}

// One region of n paragraphs.
void much_block_text(BindingContext* ctx, long n) {
  static constexpr char kParagraph[] = "The quick brown fox jumps over the lazy dog\n";
  CSetCharHt(ctx, cgi_i16(200));
  C_BeginBlockTextRegion(ctx, 0);
  const CgiPoint corners[2] = {at(1000, 31000), at(31000, 1000)};
  QUEN_CRect(ctx, corners);
  C_EndBlockTextRegion(ctx);
  for (long i = 0; i < n; ++i) {
    C__BlockText(ctx, i + 1 == n ? 1 : 0, kParagraph, sizeof kParagraph - 1);
  }
}

// One mesh fill of n curves.
void large_mesh(BindingContext* ctx, long n) {
  std::uint8_t curve[32] = {};
  C_BeginMeshFill(ctx, 3, 4);
  for (long i = 0; i < n; ++i) {
    CgiMeshCurveHeader header{};
    header.curves = 1;
    header.second = static_cast<std::uint32_t>(i);
    curve[0] = static_cast<std::uint8_t>(i);
    C_AddMeshCurve(ctx, &header, curve);
  }
  C_EndMeshFill(ctx);
}

void many_lines(BindingContext* ctx, long n) { draw_lines(ctx, n, 8); }

// The time of n times the work against that of the work once.
void growth_case(const char* name, const std::string& output, const Options& options, Work work,
                 long n) {
  const Import import(options.folder, output);
  report(name, [&] { import.run([&](BindingContext * ctx) { work(ctx, 10 * n); });
},
      [&] { import.run([&](BindingContext* ctx) { work(ctx, n); });
}, 5);
}

// Peak resident memory of a child that writes `lines` polylines to a file, in bytes.
long peak_of_child(const std::string& path, long lines) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string count = std::to_string(lines);
    execl("/proc/self/exe", "metaink_bench", "--write-lines", path.c_str(), count.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) return -1;
  return usage.ru_maxrss * 1024L;  // kilobytes on Linux
}

void memory_case(const Options& options) {
  const std::string path = options.folder + "/metaink-bench-memory.emf";
  const long small = peak_of_child(path, 200000), large = peak_of_child(path, 2000000);
  std::remove(path.c_str());
  constexpr double kMegabyte = 1 << 20;
  std::printf("lines-memory %.1f MB more for 2000000 lines (%.1f MB) than for 200000 (%.1f MB)\n",
              (large - small) / kMegabyte, large / kMegabyte, small / kMegabyte);
  std::fflush(stdout);
}

}  // namespace

int write_lines_only(const std::string& path, long lines) {
  const std::string folder = path.substr(0, path.find_last_of('/'));
  const Import import(folder, path);
  return import.run([&](BindingContext* ctx) { draw_lines(ctx, lines, 8); }) != 0;
}

void picture_cases(const Options& options) {
  // First, while this process is small: a child's peak counts the pages it shares with its
  // parent until it starts the program again.
  memory_case(options);
  lines_case("short-lines", options, sized(options, 200000), 8);
  lines_case("long-lines", options, sized(options, 4000), 1000);
  if (options.full) {
    image_case(options, 4000, 3000);
  } else {
    image_case(options, 1264, 949);  // a tenth of the cells
  }
  const std::string file = options.folder + "/metaink-bench-growth.emf";
  growth_case("growth-colours", file, options, many_colours, sized(options, 20000));
  growth_case("growth-hatches", file, options, many_hatches, sized(options, 2000));
  growth_case("growth-segments", file, options, many_segments, sized(options, 20000));
  growth_case("growth-block-text", file, options, much_block_text, sized(options, 2000));
  growth_case("growth-mesh", file, options, large_mesh, sized(options, 20000));
  growth_case("growth-memory-output", "", options, many_lines, sized(options, 20000));
}

}  // namespace metaink::bench
