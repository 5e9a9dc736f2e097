// Number conversions between the caller's forms and doubles, and the colour conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "binding/context.h"
#include "binding/convert.h"
#include "binding/slots.h"
#include "metaink/binding.h"

namespace metaink::binding {
namespace {

// Each test owns one context, so the precisions and extents it writes straight into the context's
// fields end with it. A copy would close the same context twice, so keep it as a single local.
struct Fresh {
  BindingContext* ctx = C_OpenCGI();
  ~Fresh() { C_CloseCGI(ctx); }
};

TEST(Conversions, FixedFormsRoundTripWithTheirSign) {
  Fresh f;
  // Form 2 has 16 fraction bits, a step of about 0.000015, so the tolerance of 1e-4 leaves room
  // for its rounding.
  for (std::uint16_t form : {2, 3}) {
    // -0.75 is the telling value: its whole part is 0, so the sign has to survive without a
    // nonzero whole number to carry it.
    for (double v : {1.25, -1.5, -0.75, 300.5, 0.0}) {
      CgiValue cell{};
      double_to_form(form, &cell, v);
      EXPECT_NEAR(form_to_double(form, &cell), v, 1e-4) << form << " " << v;
    }
  }
  CgiValue cell{};
  double_to_form(3, &cell, 1.25);
  EXPECT_EQ(cell.fixed32.whole, 1u);
  // The fraction counts 2^32nds: 0.25 * 4294967296 = 1073741824.
  EXPECT_EQ(cell.fixed32.fraction, 1073741824u);
  // The top bit of the whole part is a sign and the rest a magnitude. Read as two's complement,
  // 0x80000001 would give -2147483647 instead of -1.
  const CgiValue negative = cgi_fixed32(0x80000001u, 0);
  EXPECT_EQ(form_to_double(3, &negative), -1.0);
}

// The public helpers give the value's own bytes first and zeros after them: callers compare
// and copy cells by their bytes.
TEST(Conversions, NarrowValueHelpersZeroTheRestOfTheCell) {
  const auto expect = [](const CgiValue& cell, const void* value, std::size_t n) {
    std::uint8_t wanted[sizeof(CgiValue)] = {};
    std::memcpy(wanted, value, n);
    EXPECT_EQ(std::memcmp(cell.bytes, wanted, sizeof wanted), 0) << n;
  };
  const std::int16_t i16 = -2;
  const std::int32_t i32 = -70000;
  const float f32 = -1.5f;
  expect(cgi_i16(i16), &i16, sizeof i16);
  expect(cgi_i32(i32), &i32, sizeof i32);
  expect(cgi_f32(f32), &f32, sizeof f32);
}

TEST(Conversions, IntegerVdcTruncatesWhileReadersRound) {
  Fresh f;
  CgiValue cell{};
  // Truncation goes toward zero on both sides: a floor would turn -2.9 into -3.
  double_to_vdc(*f.ctx, &cell, 2.9);
  EXPECT_EQ(cell.i16, 2);
  double_to_vdc(*f.ctx, &cell, -2.9);
  EXPECT_EQ(cell.i16, -2);
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  // 40000 - 65536 = -25536.
  EXPECT_EQ(to_i16_rounded(40000), -25536);  // 16-bit coordinates wrap
  // Casting a NaN straight to an integer is undefined in C++, so 0 has to be chosen before the
  // cast.
  EXPECT_EQ(to_i16_rounded(std::nan("")), 0);
}

TEST(Conversions, DirectColoursStayInsideTheirByte) {
  Fresh f;
  BindingContext& c = *f.ctx;
  c.extent_maximum = {200, 200, 200};
  const std::uint32_t beyond[3] = {255, 100, 0};
  std::uint8_t rgb[3];
  // With an extent of 0 to 200, 255 scales to 325, which would wrap to 69 if only its low byte
  // were kept. 100 scales to 127.5 and loses its fraction.
  colour_to_rgb8(c, beyond, rgb);
  EXPECT_EQ(rgb[0], 255);  // past the extent: clamped, not wrapped
  EXPECT_EQ(rgb[1], 127);
  c.extent_minimum = {10, 10, 10};
  c.extent_maximum = {10, 10, 10};
  // Equal minimum and maximum make the scale's divisor zero, so this case needs an answer of its
  // own.
  colour_to_rgb8(c, beyond, rgb);  // an empty extent gives 0
  EXPECT_EQ(rgb[0], 0);
  c.precision.colour = 32;
  c.extent_minimum = {0, 0, 0};
  c.extent_maximum = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const std::uint8_t white[3] = {255, 255, 255};
  std::uint32_t channels[3];
  // At 32 bits the full byte 255 must reach the very top of the extent, with no loss in the last
  // digits.
  rgb8_to_colour(c, white, channels);
  EXPECT_EQ(channels[0], 0xFFFFFFFFu);
}

TEST(Conversions, TranslationsAndModelHelpers) {
  Fresh f;
  std::uint8_t rgb[3] = {200, 100, 50};
  translate_colour(*f.ctx, rgb, 3);
  // 125 is halfway between the largest and smallest channels, (200 + 50) / 2; the plain mean of
  // the three would be 116.
  EXPECT_EQ(rgb[0], 125);
  EXPECT_EQ(rgb[2], 125);
  std::uint8_t inverse[3] = {0, 10, 255};
  translate_colour(*f.ctx, inverse, 1);
  EXPECT_EQ(inverse[0], 255);
  EXPECT_EQ(inverse[2], 0);
  const std::uint32_t cmyk[4] = {200, 0, 0, 100};
  std::uint32_t out[3];
  // Black adds to each ink before the subtraction: 255 - (200 + 100) is below zero and stops at 0,
  // while 255 - (0 + 100) = 155.
  cmyk_to_rgb(*f.ctx, cmyk, out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 155u);
}

TEST(Conversions, CountsByPrecision) {
  // Only the low 16 bits count: 70000 - 65536 = 4464. Negative counts and unknown precisions such
  // as 12 give 0, so a loop over the result does nothing.
  EXPECT_EQ(count_at(16, 70000), 4464u);
  EXPECT_EQ(count_at(32, 70000), 70000u);
  EXPECT_EQ(count_at(32, -3), 0u);
  EXPECT_EQ(count_at(8, 0x1FF), 0u);  // the low byte, signed: -1
  EXPECT_EQ(count_at(12, 5), 0u);
  EXPECT_EQ(integer_at(8, 0x80), -128);
}

}  // namespace
}  // namespace metaink::binding

namespace metaink::binding {
namespace {

TEST(StringUnits, CopyAndLengthByUnitWidth) {
  const char three[] = {'a', 'b', 0, 'c', 'd', 0, 0, 0, 0, 'x'};
  char out[16] = {};
  // The first argument is the unit width in bytes. The units here are {a, b, 0}, {c, d, 0} and {0,
  // 0, 0}: a zero byte inside a unit does not end the string, only a unit of zeros does. The copy
  // takes that last unit too, hence 3 * 3 = 9 bytes.
  EXPECT_EQ(length_units(3, three), 2);
  EXPECT_EQ(copy_units(3, out, three), out);
  EXPECT_EQ(std::memcmp(out, three, 9), 0);
  EXPECT_EQ(out[9], 0);  // 9 bytes copied, no more
  const char wide_empty[4] = {0, 0, 'y', 'y'};
  char wide_out[4] = {'q', 'q', 'q', 'q'};
  // An empty string still copies its terminating unit, two bytes here, and leaves the rest of the
  // destination alone.
  copy_units(2, wide_out, wide_empty);
  EXPECT_EQ(wide_out[1], 0);
  EXPECT_EQ(wide_out[2], 'q');
  EXPECT_EQ(copy_units(0, out, three), nullptr);
  EXPECT_EQ(copy_units(1, out, nullptr), out);
  EXPECT_EQ(length_units(1, "abc"), 3);
  EXPECT_EQ(length_units(2, nullptr), 0);
}

}  // namespace
}  // namespace metaink::binding
