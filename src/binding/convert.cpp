/*
 * Converts numbers, coordinates and colours between the forms a caller uses and the plain
 * integers, doubles and RGB bytes used inside. The context is only read here: its precision fields
 * choose the form, so a cell must be read under the same precision with which it was written. Real
 * and VDC conversions share form_to_double and double_to_form, and colour scaling rests on
 * colour_extent. A width or form that is not handled reads as 0 and stores nothing.
 */
#include "binding/convert.h"
#include "binding/raw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"

namespace metaink::binding {
namespace {

constexpr std::uint32_t kSign16 = 0x8000;
constexpr std::uint32_t kSign32 = 0x80000000u;
constexpr float kFraction16Read = 65535.0f;
constexpr double kFraction32Read = 4294967295.0;
constexpr float kFraction16Write = 65536.0f;
constexpr double kFraction32Write = 4294967296.0;
constexpr std::uint32_t kMax24 = 0xFFFFFF;
constexpr double kByteMax = 255.0;

// Integer part of |value|, saturated below `limit` (the sign bit of a fixed form).
std::uint32_t magnitude(double value, std::uint32_t limit) {
  return std::min(saturate<std::uint32_t>(std::fabs(value)), limit - 1);
}

// Past 64 bits the low 16 bits mean nothing; the narrowing saturates (NaN gives 0).
std::int64_t to_i64(double value) { return saturate<std::int64_t>(value); }

}  // namespace

// The slot's low bits are sign-extended at 8 and 16 bits: 0x1FF at 8 bits gives -1. At 24 bits the
// whole slot is taken, with no sign extension from bit 23.
std::int32_t integer_at(std::uint16_t bits, std::int32_t slot) {
  switch (bits) {
    case 8:
      return static_cast<std::int8_t>(slot & 0xFF);
    case 16:
      return static_cast<std::int16_t>(slot & 0xFFFF);
    case 24:
    case 32:
      return slot;
    default:
      return 0;
  }
}

std::uint32_t count_at(std::uint16_t bits, std::int32_t slot) {
  // A negative slot asks for nothing at any precision: its low bits are not a count.
  if (slot < 0) return 0;
  // The widths differ in sign: 8-bit counts are signed, so 200 becomes -56 and then 0, while
  // 16-bit counts are unsigned, so 40000 stays 40000.
  switch (bits) {
    case 8:
      return static_cast<std::uint32_t>(
          std::max<std::int32_t>(0, static_cast<std::int8_t>(slot & 0xFF)));
    case 16:
      return static_cast<std::uint32_t>(slot) & 0xFFFF;
    case 24:
    case 32:
      return static_cast<std::uint32_t>(std::max<std::int32_t>(0, slot));
    default:
      return 0;
  }
}

// The counterpart of integer_at without a sign: 0x1FF at 8 bits gives 255. A 24-bit value keeps
// its top byte, which is why colour_extent caps the maximum itself.
std::uint32_t unsigned_at(std::uint16_t bits, std::uint32_t slot) {
  switch (bits) {
    case 8:
      return slot & 0xFF;
    case 16:
      return slot & 0xFFFF;
    case 24:
    case 32:
      return slot;
    default:
      return 0;
  }
}

// Narrowing keeps the low bits and does not saturate: 300 at 8 bits is stored as 44. A 24-bit
// value takes four bytes in the slot.
void store_integer(std::uint16_t bits, void* slot, std::int32_t value) {
  switch (bits) {
    case 8:
      store<std::int8_t>(slot, static_cast<std::int8_t>(value));
      break;
    case 16:
      store<std::int16_t>(slot, static_cast<std::int16_t>(value));
      break;
    case 24:
    case 32:
      store<std::int32_t>(slot, value);
      break;
    default:
      break;
  }
}

std::int32_t caller_int(const Context& c, std::int32_t slot) {
  return integer_at(c.precision.integer, slot);
}
std::int32_t caller_index(const Context& c, std::int32_t slot) {
  return integer_at(c.precision.index, slot);
}
std::uint32_t caller_count(const Context& c, std::int32_t slot) {
  return count_at(c.precision.integer, slot);
}

double form_to_double(std::uint16_t form, const void* cell) {
  switch (form) {
    case 0:
      return load<float>(cell);
    case 1:
      return load<double>(cell);
    // The top bit of the whole part is a sign, not part of a two's complement number: whole 0x8002
    // with fraction 0 is -2, and 0xFFFF is -32767. The sum is a float, so a large whole part costs
    // low fraction bits.
    case 2: {
      const auto whole = load<std::uint16_t>(cell);
      const auto fraction = load<std::uint16_t>(static_cast<const std::uint8_t*>(cell) + 2);
      const float value = float(whole & (kSign16 - 1)) + float(fraction) / kFraction16Read;
      return (whole & kSign16) ? -value : value;
    }
    case 3: {
      const auto whole = load<std::uint32_t>(cell);
      const auto fraction = load<std::uint32_t>(static_cast<const std::uint8_t*>(cell) + 4);
      const double value = double(whole & (kSign32 - 1)) + double(fraction) / kFraction32Read;
      return (whole & kSign32) ? -value : value;
    }
    default:
      return 0;
  }
}

// Fixed forms are written as sign and magnitude, as they are read.
void double_to_form(std::uint16_t form, void* cell, double value) {
  auto* bytes = static_cast<std::uint8_t*>(cell);
  switch (form) {
    case 0:
      store<float>(cell, static_cast<float>(value));
      break;
    case 1:
      store<double>(cell, value);
      break;
    case 2: {
      const auto whole = magnitude(value, kSign16);
      // For -2.25 the whole part is 2 and the rest 0.25, stored as 0x8002 and 0x4000. The cap at
      // 65535 matters when the float rounds up: 1.999999999 has whole part 1 but a rest of 1.0,
      // giving 65536, which the mask below would turn into 0. It also makes 40000 end as the
      // largest value, 0x7FFF and 0xFFFF.
      const float rest = static_cast<float>(std::fabs(value)) - float(whole);
      // NaN and infinities have no fraction: it saturates to 0.
      const auto fraction =
          std::min(saturate<std::uint32_t>(double{rest} * kFraction16Write), std::uint32_t{65535});
      store<std::uint16_t>(bytes, static_cast<std::uint16_t>(whole | (value < 0 ? kSign16 : 0)));
      store<std::uint16_t>(bytes + 2, static_cast<std::uint16_t>(fraction & 0xFFFF));
      break;
    }
    case 3: {
      const auto whole = magnitude(value, kSign32);
      const double rest = std::fabs(value) - double(whole);
      const auto fraction = saturate<std::uint32_t>(rest * kFraction32Write);
      // The sign is taken from the value and not from the whole part, so -0.5 keeps its sign
      // although its whole part is 0.
      store<std::uint32_t>(bytes, whole | (value < 0 ? kSign32 : 0));
      store<std::uint32_t>(bytes + 4, fraction);
      break;
    }
    default:
      break;
  }
}

double real_to_double(const Context& c, const void* cell) {
  return form_to_double(c.precision.real_form, cell);
}

// Real VDC has its own form, separate from the one real_to_double uses. Integer VDC has no 8-bit
// case and gives 0 there.
double vdc_to_double(const Context& c, const void* cell) {
  if (c.precision.vdc_type != 0) return form_to_double(c.precision.vdc_real_form, cell);
  switch (c.precision.vdc_integer) {
    case 16:
      return load<std::int16_t>(cell);
    case 24:
    case 32:
      return load<std::int32_t>(cell);
    default:
      return 0;
  }
}

void double_to_real(const Context& c, void* cell, double value) {
  double_to_form(c.precision.real_form, cell, value);
}

// Integer VDC truncates toward zero (callers' values rely on it; the readers round).
void double_to_vdc(const Context& c, void* cell, double value) {
  if (c.precision.vdc_type != 0) {
    double_to_form(c.precision.vdc_real_form, cell, value);
    return;
  }
  const std::int64_t whole = to_i64(std::trunc(value));
  // The narrowing wraps and does not clamp: at 16 bits 40000 is stored as -25536.
  switch (c.precision.vdc_integer) {
    case 16:
      store<std::int16_t>(cell, static_cast<std::int16_t>(whole));
      break;
    case 24:
    case 32:
      store<std::int32_t>(cell, static_cast<std::int32_t>(whole));
      break;
    default:
      break;
  }
}

CgiValue real_value(const Context& c, double value) {
  // The cell starts from its initial value, so an unhandled form returns that and not leftover
  // memory.
  CgiValue cell{};
  double_to_real(c, &cell, value);
  return cell;
}

CgiValue vdc_value(const Context& c, double value) {
  CgiValue cell{};
  double_to_vdc(c, &cell, value);
  return cell;
}

// The caller provides room in out for as many points as in holds. The common 16-bit integer form
// is tested once for the whole list and gives the same values as vdc_value would for each
// coordinate.
void vdc_points(const Context& c, std::span<const Point> in, CgiPoint* out) {
  if (c.precision.vdc_type == 0 && c.precision.vdc_integer == 16) {
    // The saturating conversion truncates as it goes, so no separate trunc is needed.
    for (const Point& p : in) {
      *out = CgiPoint{};
      out->x.i16 = static_cast<std::int16_t>(to_i64(p.x));
      out->y.i16 = static_cast<std::int16_t>(to_i64(p.y));
      ++out;
    }
    return;
  }
  for (const Point& p : in) *out++ = {vdc_value(c, p.x), vdc_value(c, p.y)};
}

// Gives the value as the caller's VDC form would hold it: with 16-bit integers 3.9 becomes 3.
double through_vdc_form(const Context& c, double value) {
  const CgiValue cell = vdc_value(c, value);
  return vdc_to_double(c, &cell);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double value) { return std::trunc(value > 0 ? value + 0.5 : value - 0.5); }

// Values outside 16 bits wrap: 70000 gives 4464. The mask is applied to an unsigned copy, so
// negative values keep their low bits, and -1 stays -1.
std::int16_t to_i16_rounded(double value) {
  return static_cast<std::int16_t>(static_cast<std::uint64_t>(to_i64(round_half_away(value))) &
                                   0xFFFF);
}

std::int16_t to_i16_truncated(double value) {
  return static_cast<std::int16_t>(static_cast<std::uint64_t>(to_i64(std::trunc(value))) & 0xFFFF);
}

void colour_extent(const Context& c, std::uint32_t minimum[3], std::uint32_t maximum[3]) {
  const std::uint16_t bits = c.precision.colour;
  const std::uint32_t lows[3] = {c.extent_minimum.red, c.extent_minimum.green,
                                 c.extent_minimum.blue};
  const std::uint32_t highs[3] = {c.extent_maximum.red, c.extent_maximum.green,
                                  c.extent_maximum.blue};
  for (int i = 0; i < 3; ++i) {
    minimum[i] = unsigned_at(bits, lows[i]);
    std::uint32_t high = unsigned_at(bits, highs[i]);
    // A maximum of 0 stands for 255 at every width. The test follows the narrowing, so at 8 bits a
    // stored 0x100 also ends as 255.
    if (high == 0) high = 255;
    if (bits == 24 && high > kMax24) high = kMax24;
    maximum[i] = high;
  }
}

// The channel's place in the extent, as a byte; 0 for an empty extent.
void colour_to_rgb8(const Context& c, const std::uint32_t channels[3], std::uint8_t out[3]) {
  std::uint32_t low[3], high[3];
  colour_extent(c, low, high);
  for (int i = 0; i < 3; ++i) {
    const double span = double(high[i]) - double(low[i]);
    const double channel = unsigned_at(c.precision.colour, channels[i]);
    // With an extent of 0 to 1000, channel 500 gives 127.5 and so 127. Doubles keep the sign, so
    // an extent that runs downward also works, and the clamp catches channels outside it.
    const double value = span == 0 ? 0 : std::trunc((channel - double(low[i])) * kByteMax / span);
    out[i] = static_cast<std::uint8_t>(std::clamp(value, 0.0, kByteMax));
  }
}

void rgb8_to_colour(const Context& c, const std::uint8_t rgb[3], std::uint32_t out[3]) {
  std::uint32_t low[3], high[3];
  colour_extent(c, low, high);
  for (int i = 0; i < 3; ++i) {
    const std::int64_t span = std::int64_t(high[i]) - std::int64_t(low[i]);
    // Byte 0 maps to the minimum and 255 to the maximum. The product needs 64 bits because the
    // span can fill 32. Truncation both ways loses a little: in an extent of 0 to 1000, 500
    // becomes 127 and returns as 498.
    out[i] = unsigned_at(c.precision.colour,
                         static_cast<std::uint32_t>(span * rgb[i] / 255 + std::int64_t(low[i])));
  }
}

void translate_colour(const Context& c, std::uint8_t rgb[3], std::uint32_t mode) {
  if (mode < 1 || mode > 4) return;
  // White is the RGB model's maximum, scaled to bytes; with the default of all bits set it comes
  // out as 255 per channel.
  const auto& white_cells = c.description_extents.maximum[0];
  std::uint8_t white[3];
  colour_to_rgb8(c, white_cells, white);
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  // The weights are 3, 6 and 1 tenths: (100, 50, 200) gives 800 / 10 = 80.
  const auto grey = static_cast<std::uint8_t>(((r + 2 * g) * 3 + b) / 10);
  constexpr int kNearGrey = 10;
  switch (mode) {
    case 1:
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(white[i] - rgb[i]);
      break;
    case 2:
      // Only near-greys are inverted, and all three pairs must be within 10. With white at 255,
      // (100, 105, 110) becomes (155, 150, 145), while (100, 105, 111) stays as it is.
      if (std::abs(r - g) <= kNearGrey && std::abs(g - b) <= kNearGrey &&
          std::abs(r - b) <= kNearGrey)
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(white[i] - rgb[i]);
      break;
    case 3:
      rgb[0] = rgb[1] = rgb[2] = grey;
      break;
    default:
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(white[i] - grey);
      break;
  }
}

void cmyk_to_rgb(const Context& c, const std::uint32_t cmyk[4], std::uint32_t rgb[3]) {
  std::uint32_t low[3], high[3];
  colour_extent(c, low, high);
  const double k = unsigned_at(c.precision.colour, cmyk[3]);
  for (int i = 0; i < 3; ++i) {
    const double e = high[i];
    // Ink and black are added and taken from the maximum. With a maximum of 255, ink 100 and black
    // 50 leave 105; ink 100 and black 200 exceed it, and min makes the result 0 instead of
    // negative.
    rgb[i] = static_cast<std::uint32_t>(
        e - std::min(e, double(unsigned_at(c.precision.colour, cmyk[i])) + k));
  }
}

// Uses the weights of translate_colour at full channel width; the sum is 64-bit because ten times
// a 32-bit channel would overflow.
std::uint32_t rgb_to_grey(const std::uint32_t rgb[3]) {
  return static_cast<std::uint32_t>(
      ((std::uint64_t(rgb[0]) + 2 * std::uint64_t(rgb[1])) * 3 + rgb[2]) / 10);
}

CgiColour tint_colour(const Context& c, const CgiColour& colour) {
  CgiColour out = colour;
  const std::uint16_t bits = c.precision.integer;
  // integer_at gives 0 for other widths, which would turn every scaled channel to 0, so the colour
  // is returned untinted instead.
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return out;
  // The second field is a percentage in the caller's integer precision: 50 turns a channel of 200
  // into 100, and a negative one is clamped to 0.
  const double factor = integer_at(bits, colour.second) / 100.0;
  if (factor == 1.0) return out;
  const int channels = colour.first == kModelCmyk ? 4 : 3;
  for (int i = 0; i < channels; ++i) {
    const double value =
        std::trunc(double(unsigned_at(c.precision.colour, colour.channel[i])) * factor);
    out.channel[i] = static_cast<std::uint32_t>(std::clamp(value, 0.0, 4294967295.0));
  }
  return out;
}

void colour_value_rgb(const Context& c, const CgiColour& colour, std::uint32_t rgb[3]) {
  // The tint comes before the model conversion, so for CMYK it scales ink, not light: with a
  // maximum of 255 and no black, ink 100 at 50 percent gives 205. Models other than CMYK and grey
  // are taken as RGB. The result stays in the caller's colour range, not in bytes.
  const CgiColour tinted = tint_colour(c, colour);
  if (tinted.first == kModelCmyk) {
    cmyk_to_rgb(c, tinted.channel, rgb);
  } else if (tinted.first == kModelGrey) {
    rgb[0] = rgb[1] = rgb[2] = tinted.channel[0];
  } else {
    for (int i = 0; i < 3; ++i) rgb[i] = tinted.channel[i];
  }
}

}  // namespace metaink::binding
