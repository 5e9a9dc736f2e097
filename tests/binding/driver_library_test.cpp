// A 16-bit driver library found through the driver directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "element/reader.h"
#include "metaink/binding.h"
#include "platform/modules.h"
#include "support/recording_driver.h"

namespace metaink::test {
namespace {

using LastRecord = std::uint32_t (*)(void*, std::uint32_t*);

// Runs the binding against a real driver library and opens the same library a second time to reach
// its testdrv_last function. The tests depend on both opens sharing one loaded module, since
// otherwise testdrv_last would not see the records the binding sent.
struct LoadedDriver {
  BindingContext* ctx = C_OpenCGI();
  void* self = nullptr;
  LastRecord last = nullptr;
  std::uint16_t init = 0;

  LoadedDriver() {
    // The directory has to be set before C_Init, which is given only the driver's bare file name.
    _cspaths(ctx, METAINK_TEST_DRIVER_DIR, "", "");
    init = C_Init(ctx, "out.wmf", "testdrv.drv", 1, 0, nullptr);
    const std::string path = std::string(METAINK_TEST_DRIVER_DIR) + "/testdrv.drv";
    self = platform::library_open(path);
    last = reinterpret_cast<LastRecord>(platform::library_symbol(self, "testdrv_last"));
  }
  ~LoadedDriver() {
    // The binding finishes with the driver first; the test's own handle is given up last.
    C_Term(ctx);
    C_CloseCGI(ctx);
    platform::library_close(self);
  }
  std::vector<std::uint8_t> record() const {
    std::vector<std::uint8_t> bytes(65536);
    std::uint32_t count = 0;
    // The buffer is offered at its full 65536 bytes and then cut to the length that testdrv_last
    // returns. The second output is required by the signature but not used.
    bytes.resize(last(bytes.data(), &count));
    return bytes;
  }
};

TEST(DriverLibrary, SixteenBitDriverGetsScaledPointsAndEscapes) {
  LoadedDriver d;
  ASSERT_EQ(d.init, 0);
  ASSERT_NE(d.last, nullptr);
  CSetVDCType(d.ctx, 1);
  const CgiPoint extent[2] = {{cgi_f64(0), cgi_f64(0)}, {cgi_f64(1000), cgi_f64(500)}};
  CSetVDCExtent(d.ctx, extent);
  const CgiPoint corner = {cgi_f64(1000), cgi_f64(500)};
  CLine(d.ctx, 1, &corner);
  auto bytes = d.record();
  auto r = element::RecordReader::open(bytes, element::Protocol::k16);
  EXPECT_EQ(r.code(), element::kPolyline);
  const auto p = r.point();
  // One factor serves both axes: the longer side, 1000, maps to 16383, so 500 becomes 8191.5 and
  // rounds up to 8192.
  EXPECT_EQ(p.x, 16383);
  EXPECT_EQ(p.y, 8192);
  C_SetOrientation(d.ctx, 3);
  bytes = d.record();
  r = element::RecordReader::open(bytes, element::Protocol::k16);
  EXPECT_EQ(r.code(), element::kEscape);
  EXPECT_EQ(r.integer(), -6);
  const auto data = r.data();
  // The orientation travels as one 16-bit word, low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{3, 0}));
}

// The directory alone is no library, even a bare drive, and a host's entry is then not used.
TEST(DriverLibrary, EmptyDriverNameWithADirectoryFails) {
  for (const char* directory : {METAINK_TEST_DRIVER_DIR, "C:", "C:\\"}) {
    for (const bool with_host : {false, true}) {
      RecordingDriver& driver = fresh_recorder();
      driver.version = 0x1000000u;
      HostRecord host = driver.host(false);
      BindingContext* ctx = C_OpenCGI();
      _cspaths(ctx, directory, "", "");
      EXPECT_EQ(C_Init(ctx, "out.wmf", "", 1, 0, with_host ? &host : nullptr), 20) << directory;
      // The return code alone would not show whether the host's entry had been called before the
      // failure; the empty list of operations does.
      EXPECT_TRUE(driver.operations.empty()) << directory;
      C_CloseCGI(ctx);
    }
  }
}

}  // namespace
}  // namespace metaink::test
