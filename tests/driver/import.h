// A filter's side of an import into the library's own driver, for tests: a setup record read
// from a profile that names the output kind, a context attached in mode 1, and the finished
// metafile taken back from the host record, a named file or a host procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metaink/binding.h"
#include "metaink/driver.h"

namespace metaink::test {

using Bytes = std::vector<std::uint8_t>;

// Output kinds of the "Driver" setting.
inline constexpr int kStandardWmf = 3;
inline constexpr int kPlaceableWmf = 2;
inline constexpr int kEmf = 7;

enum class Target { kMemory, kFile, kHostProcedure };

struct Import {
  // A profile with `Driver=duder.KIND` (and `extra` lines) in a fresh folder; the context is
  // attached in `mode` (1 the driver directly, 0 through the emulation layer).
  explicit Import(int kind, Target target = Target::kMemory, const std::string& extra = "",
                  std::uint16_t mode = 1);
  ~Import();
  Import(const Import&) = delete;
  Import& operator=(const Import&) = delete;

  // The finished metafile: the host record's handle or block, the file, or what the host
  // procedure received.
  Bytes result() const;

  std::string folder;
  std::string output;  // the named file, or empty
  Target target;
  std::uint64_t setup = 0;
  HostRecord host{};
  BindingContext* ctx = nullptr;
  std::uint16_t init_status = 0;
};

// The corner scene: a 2000 x 1000 VDC picture in direct colour with a square of 200 in each
// corner, black at the origin, then red, green and blue counter-clockwise.
void corner_squares(BindingContext* ctx);

// Writes that the host procedure still takes; -1 (the default) for no limit. At 0 it writes
// nothing, as a full disk would.
std::int64_t& host_writes_left();

// Opens a picture in direct colour with the VDC extent (0, 0)-(width, height), up to its body.
void open_picture_body(BindingContext* ctx, const char* name, int width, int height);

CgiPoint point(int x, int y);
CgiColour rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b);
Bytes read_file(const std::string& name);

}  // namespace metaink::test
