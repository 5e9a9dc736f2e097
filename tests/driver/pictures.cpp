/*
 * Runs one import from device open to close, with the caller's function drawing the picture body,
 * and parses the result once the device is closed.
 */
#include "driver/pictures.h"

namespace metaink::test {

metaink::testing::Metafile direct_picture(int kind, int extent,
                                          const std::function<void(BindingContext*)>& draw,
                                          const std::string& profile, std::uint16_t mode) {
  Import im(kind, Target::kMemory, profile, mode);
  C_OpenDevice(im.ctx, "x");
  C_BeginPic(im.ctx, "x");
  CSetColrSelMode(im.ctx, 1);
  // The extent is narrowed to 16 bits, so it must not exceed 32767.
  const CgiPoint corners[2] = {
      point(0, 0), point(static_cast<std::int16_t>(extent), static_cast<std::int16_t>(extent))};
  CSetVDCExtent(im.ctx, corners);
  C_BeginPicBody(im.ctx);
  draw(im.ctx);
  C_EndPic(im.ctx);
  C_CloseDevice(im.ctx);
  return metaink::testing::must_read(im.result());
}

}  // namespace metaink::test
