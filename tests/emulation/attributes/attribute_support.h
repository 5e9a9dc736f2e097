// What the attribute tests share: a picture body opened through the layer on the recording
// driver, and readers of what reached the driver.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "emulation/geometry/transform.h"
#include "emulation/layer_fixture.h"

namespace metaink::test {

// A layer on the recorder with a metafile and a picture body open, and nothing recorded yet.
struct AttributeLayer : LayerOnRecorder {
  // `descriptors` runs between BEGIN PICTURE and BEGIN PICTURE BODY.
  explicit AttributeLayer(const std::function<void(RecordingDriver&)>& setup = {},
                          const std::function<void(BindingContext*)>& descriptors = {})
      : LayerOnRecorder(setup) {
    C_OpenDevice(ctx, "attributes");
    C_BeginPic(ctx, "picture");
    CSetColrSelMode(ctx, 3);
    if (descriptors) descriptors(ctx);
    C_BeginPicBody(ctx);
    forget();
  }

  emulation::AttributeState& attributes() const { return emu().attributes; }

  // A reader of the one record of `code`, valid until the next call; fails the test when there
  // is not exactly one.
  element::RecordReader only(element::Code code) const {
    const auto records = of(code);
    EXPECT_EQ(records.size(), 1u) << code;
    static RecordedElement kept;
    kept = records.empty() ? RecordedElement{element::Protocol::k32, {}} : records.front();
    return kept.reader();
  }

  // Pushes a 2-D scale onto the layer's transformation stack.
  void scale(double sx, double sy) const {
    emulation::xf_push(emu().transforms, emulation::xf_scale_node(emulation::kMatrix2D, sx, sy),
                       true, false);
  }
};

// A colour value record (colour selection mode 3): RGB at full tint.
inline CgiColour value_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  CgiColour c{};
  c.first = 1;
  c.second = 100;
  c.channel[0] = r;
  c.channel[1] = g;
  c.channel[2] = b;
  return c;
}

// The RGB bytes of a colour record that reached the driver (colour value mode, 32 bytes).
inline std::array<std::uint8_t, 3> colour_bytes(element::RecordReader& r) {
  r.align(8);
  const auto slot = r.raw(32);
  std::array<std::uint8_t, 3> out{};
  if (slot.size() == 32) std::memcpy(out.data(), slot.data() + 24, 3);
  return out;
}
inline std::array<std::uint8_t, 3> colour_bytes(element::RecordReader&& r) {
  return colour_bytes(r);
}

// A picture of `width` x `height` VDC in direct colour whose body is `body`, written by the
// library's own driver with the context attached in `mode` (0 through the layer), read back.
inline testing::Metafile drawn(int kind, std::uint16_t mode, int width, int height,
                               const std::function<void(BindingContext*)>& body) {
  Import im(kind, Target::kMemory, "", mode);
  C_OpenDevice(im.ctx, "attributes");
  C_BeginPic(im.ctx, "attributes");
  CSetColrSelMode(im.ctx, 1);
  const CgiPoint extent[2] = {point(0, 0), point(width, height)};
  CSetVDCExtent(im.ctx, extent);
  C_BeginPicBody(im.ctx);
  body(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return testing::must_read(im.result());
}

}  // namespace metaink::test
