// A filter's context with the emulation layer in front, for the layer's tests:
//
// - `LayerImport`: attached in mode 0 to the library's own driver, which writes a real metafile
//   (a profile with `Driver=duder.KIND`); `file()` reads it back with the metafile reader.
// - `LayerOnRecorder`: attached in mode 0 to the recording driver, for the roads the built-in
//   driver never takes; its capabilities start native in every state (`native_driver`) and a
//   test changes them before the attach.
//
//   LayerOnRecorder l([](RecordingDriver& d) { d.capabilities[35] = 0; });  // no segments
//   CLine(l.ctx, 2, line);
//   EXPECT_EQ(l.sent(), (std::vector<element::Code>{element::kPolyline}));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/import.h"
#include "emulation/state.h"
#include "metaink/binding.h"
#include "support/metafile_reader.h"
#include "support/recording_driver.h"

namespace metaink::test {

// Capabilities of a driver that does everything itself: every state mask full, resolution 200,
// colour selection by value, fonts by name, the default line types.
inline void native_driver(RecordingDriver& d) {
  d.fills_capabilities = true;
  d.capabilities.fill(0xFFFFFFFFu);
  d.capabilities[0] = 200;
  d.capabilities[38] = 3;
  d.capabilities[39] = 1;
  d.capabilities[47] = 0;
  d.capabilities[75] = 0xE000003Eu;
}

struct LayerOnRecorder {
  BindingContext* ctx = nullptr;
  RecordingDriver* driver = nullptr;
  HostRecord host{};
  std::uint16_t init_status = 0;

  explicit LayerOnRecorder(const std::function<void(RecordingDriver&)>& setup = {},
                           bool long_protocol = true) {
    driver = &fresh_recorder();
    native_driver(*driver);
    if (!long_protocol) driver->version = 0x1000000u;
    if (setup) setup(*driver);
    host = driver->host(long_protocol);
    ctx = C_OpenCGI();
    init_status = C_Init(ctx, "out.wmf", "", 0, 0, &host);
  }
  ~LayerOnRecorder() {
    C_Term(ctx);
    C_CloseCGI(ctx);
  }
  LayerOnRecorder(const LayerOnRecorder&) = delete;
  LayerOnRecorder& operator=(const LayerOnRecorder&) = delete;

  emulation::EmulationState& emu() const { return *emulation::emu_current(); }
  // The codes that reached the driver since the last `forget`.
  std::vector<element::Code> sent() const { return driver->codes(); }
  // Whether `code` reached the driver.
  bool sent(element::Code code) const {
    const auto codes = sent();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
  void forget() { driver->clear(); }
  // The records of `code` that reached the driver since the last `forget`.
  std::vector<RecordedElement> of(element::Code code) const {
    std::vector<RecordedElement> out;
    for (const auto& e : driver->elements)
      if (e.code() == code) out.push_back(e);
    return out;
  }
  // The first record of `code`, kept by value for its reader (empty when there is none); fails
  // the test when there is none.
  RecordedElement first(element::Code code) const {
    const auto all = of(code);
    EXPECT_FALSE(all.empty()) << code;
    return all.empty() ? RecordedElement{element::Protocol::k32, {}} : all.front();
  }
};

// A metafile written through the layer by the library's own driver.
struct LayerImport : Import {
  explicit LayerImport(int kind = kEmf, const std::string& extra = "")
      : Import(kind, Target::kMemory, extra, 0) {}
  testing::Metafile file() const { return testing::must_read(result()); }
};

}  // namespace metaink::test
