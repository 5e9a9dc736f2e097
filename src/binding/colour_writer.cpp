/*
 * Turns the caller's colours and fonts into the records a driver expects, when the two sides may
 * use different selection modes. A colour slot first brings the caller's colour to an index or an
 * RGB triple, then writes it as index, direct bytes or a colour value record according to the
 * effective mode. Colour value records keep their model if the driver's mask allows it and are
 * otherwise converted through RGB. Fonts follow the same idea with indexes and names, and leave
 * the last resolved index in the context. The modes, precisions, remap flags and reduction map are
 * read from the shared context, so they must be set before a writer runs.
 */
#include "binding/colour_writer.h"
#include "binding/raw.h"

#include <algorithm>
#include <cstring>

#include "binding/convert.h"
#include "binding/layer.h"

namespace metaink::binding {
namespace {

constexpr std::int32_t kFullTint = 100;
constexpr std::size_t kDescriptionBytes = 24;  // offset of the colour bytes

// write_description leaves the channel bytes unwritten for a precision outside this set.
bool colour_precision_known(const Context& c) {
  const auto bits = c.precision.colour;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Four 32-bit fields at offsets 0, 4, 8 and 12 and one 64-bit field at 16 fill 24 bytes, which is
// why the channels start at kDescriptionBytes. Changing a field's width moves them.
void description_header(std::uint8_t* out, std::uint32_t model, std::int32_t tint,
                        std::uint32_t third, std::int32_t fourth, std::uint64_t carried) {
  store(out, model);
  store(out + 4, tint);
  store(out + 8, third);
  store(out + 12, fourth);
  store(out + 16, carried);
}

// Scaling to 8 bits comes first because the translation works in place on the finished bytes.
void rgb_bytes(Context& c, const std::uint32_t rgb[3], std::uint8_t* out) {
  colour_to_rgb8(c, rgb, out);
  translate_colour(c, out, c.colour_translation);
}

// Channels are cut to their low byte, not scaled. Under translation 1 they are complemented
// against the CMYK maximum: with a maximum of 255, 40 becomes 215.
void cmyk_bytes(Context& c, const std::uint32_t cmyk[4], std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    auto byte = static_cast<std::uint8_t>(cmyk[i] & 0xFF);
    if (c.colour_translation == 1)
      byte = static_cast<std::uint8_t>((c.description_extents.maximum[1][i] & 0xFF) - byte);
    out[i] = byte;
  }
}

// Finds the lowest set bit among the first eight; a mask of 6 gives 1. An empty mask gives 0, so
// the caller still gets a model bit to work with.
int lowest_model_bit(std::uint32_t mask) {
  for (int bit = 0; bit < 8; ++bit)
    if (mask & (1u << bit)) return bit;
  return 0;
}

// A colour value record in a model that the driver takes: the kept record with its tint, or
// the tinted channels converted to the lowest model of the mask with tint 100.
void write_colour_value(Context& c, const CgiColour& colour, std::uint8_t* out) {
  const std::uint32_t model = colour.first;
  std::uint8_t* bytes = out + kDescriptionBytes;
  // The driver takes this model, so the channels need no conversion and the tint is passed on. RGB
  // and CMYK channels also go through the colour translation; the others are written as low bytes.
  if ((model & c.colour_model_mask) != 0) {
    description_header(out, model, caller_int(c, colour.second), colour.third,
                       caller_int(c, colour.fourth), colour.carried);
    if (model == kModelRgb) {
      rgb_bytes(c, colour.channel, bytes);
    } else if (model == kModelCmyk) {
      cmyk_bytes(c, colour.channel, bytes);
    } else if (model == kModelGrey) {
      bytes[0] = static_cast<std::uint8_t>(colour.channel[0] & 0xFF);
    } else {
      for (int i = 0; i < 3; ++i) bytes[i] = static_cast<std::uint8_t>(colour.channel[i] & 0xFF);
    }
    return;
  }
  std::uint32_t rgb[3];
  colour_value_rgb(c, colour, rgb);
  const auto target = 1u << lowest_model_bit(c.colour_model_mask);
  description_header(out, target, kFullTint, colour.third, caller_int(c, colour.fourth),
                     colour.carried);
  std::uint32_t low[3], high[3];
  colour_extent(c, low, high);
  if (target == kModelCmyk) {
    std::uint32_t cmyk[4];
    // A grey source uses black alone: with a high extent of 255 and grey 200, K is 55 and the
    // other inks are 0. The min keeps the unsigned subtraction from wrapping when a channel
    // exceeds its extent.
    if (model == kModelGrey) {
      cmyk[0] = cmyk[1] = cmyk[2] = 0;
      cmyk[3] = high[0] - std::min(high[0], rgb[0]);
    } else {
      // Complement, then move the common part to black. With extents of 255, RGB 200, 100, 50
      // gives 55, 155, 205; K becomes 55 and the inks end as 0, 100, 150.
      for (int i = 0; i < 3; ++i) cmyk[i] = high[i] - std::min(high[i], rgb[i]);
      cmyk[3] = std::min({cmyk[0], cmyk[1], cmyk[2]});
      for (int i = 0; i < 3; ++i) cmyk[i] -= cmyk[3];
    }
    cmyk_bytes(c, cmyk, bytes);
  } else if (target == kModelGrey) {
    bytes[0] = static_cast<std::uint8_t>(rgb_to_grey(rgb) & 0xFF);
  } else {
    rgb_bytes(c, rgb, bytes);
  }
}

}  // namespace

std::uint32_t map_colour_index(const Context& c, std::uint32_t index) {
  if (!c.map_in_use || c.reduction_map == nullptr) return index;
  // Signed 64-bit arithmetic lets an index below the start come out negative: index 3 with start
  // 10 gives -7 and passes unmapped.
  const std::int64_t offset = std::int64_t{index} - c.reduction_start;
  if (offset < 0 || offset >= c.reduction_count) return index;
  // Map entries are palette positions from 0, so the start is added back: start 10 and map[5] = 7
  // turn index 15 into 17.
  return static_cast<std::uint32_t>(c.reduction_start) + c.reduction_map[offset];
}

// Writes the record in the caller's own model, without the model conversion or colour translation
// that write_colour_value applies.
void write_description(Context& c, const CgiColour& colour, std::uint8_t* out) {
  description_header(out, colour.first, caller_int(c, colour.second), colour.third,
                     caller_int(c, colour.fourth), colour.carried);
  if (!colour_precision_known(c)) return;
  std::uint8_t* bytes = out + kDescriptionBytes;
  if (colour.first == kModelCmyk) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(colour.channel[i] & 0xFF);
  } else if (colour.first == kModelGrey) {
    bytes[0] = static_cast<std::uint8_t>(colour.channel[0] & 0xFF);
  } else {
    for (int i = 0; i < 3; ++i) bytes[i] = static_cast<std::uint8_t>(colour.channel[i] & 0xFF);
  }
}

void write_colour_slot(Context& c, const CgiColour& colour, std::uint8_t* out) {
  const std::uint32_t caller = c.caller_colour_mode;
  const std::uint32_t effective = c.effective_colour_mode;
  // An unknown caller mode leaves the slot untouched.
  if (caller != kColourIndexed && caller != kColourDirect && caller != kColourValue) return;
  std::uint32_t index = 0;
  std::uint32_t rgb[3] = {};
  if (caller == kColourIndexed) {
    index = map_colour_index(c, unsigned_at(c.precision.colour_index, colour.first));
    if (effective != 0) layer_index_to_colour(rgb, c, static_cast<std::int32_t>(index));
  } else if (caller == kColourDirect) {
    // In direct mode the general fields of the colour record hold the three channels.
    rgb[0] = colour.first;
    rgb[1] = static_cast<std::uint32_t>(colour.second);
    rgb[2] = colour.third;
  } else {
    colour_value_rgb(c, colour, rgb);
  }
  // The condition matches the cases in which rgb was filled in. An index going to an indexed
  // driver has no RGB here, so it is skipped.
  if (c.colour_remap && (caller != kColourIndexed || effective != 0)) layer_colour_to_index(c, rgb);
  if (effective == 0) {
    if (caller != kColourIndexed)
      index = static_cast<std::uint32_t>(layer_find_colour_index(c, rgb));
    store(out, unsigned_at(c.precision.colour_index, index));
  } else if (effective == kColourDirect) {
    rgb_bytes(c, rgb, out);
  } else if (effective == kColourValue) {
    // A colour value caller keeps its own record. Index and direct callers get a made-up RGB
    // record with full tint and zeros in the remaining fields.
    if (caller == kColourValue) {
      write_colour_value(c, colour, out);
    } else {
      description_header(out, kModelRgb, kFullTint, 0, 0, 0);
      rgb_bytes(c, rgb, out + kDescriptionBytes);
    }
  }
}

std::uint16_t write_fonts32(Context& c, std::int32_t n, const CgiFont* fonts) {
  std::uint32_t resolved = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!pad_to(c, 4)) return c.element_error;
    std::uint8_t* out = claim(c, element::kFontRecord);
    if (!out) return c.element_error;
    const CgiFont& font = fonts[i];
    // One byte longer than the field, so a name that fills it completely still ends in a zero for
    // the lookups below.
    char name[element::kFontName + 1] = {};
    std::memcpy(name, font.name, element::kFontName);
    if (c.caller_font_mode != 0) {
      if (c.font_remap) layer_font_list_index(c, name);
      if (c.effective_font_mode != 0) {
        store(out, caller_int(c, font.index));
        std::memcpy(out + 4, font.name, element::kFontName);
      } else {
        // The caller names a font but the driver wants an index, so the name is looked up in the
        // font list.
        const std::int32_t found = integer_at(c.precision.index, layer_font_list_find(c, name));
        store(out, found);
        resolved = static_cast<std::uint32_t>(found);
      }
    } else if (c.effective_font_mode != 1) {
      const std::int32_t index = caller_index(c, font.index);
      store(out, index);
      resolved = static_cast<std::uint32_t>(index);
    } else {
      const std::uint32_t names = layer_font_count();
      if (names == 0) continue;
      const std::int32_t index = caller_index(c, font.index);
      // An index outside 1 to names falls back to the first listed font: with 5 names, 0 and 9
      // both select 1. The index itself is left as it was and is what ends up in last_font_index.
      const std::uint32_t position = index >= 1 && static_cast<std::uint32_t>(index) <= names
                                         ? static_cast<std::uint32_t>(index)
                                         : 1;
      const char* listed = layer_font_name(position);
      // The length is capped at the field size and stored in the first four bytes, where the other
      // branches put an index.
      const std::size_t length = listed ? strnlen(listed, element::kFontName) : 0;
      store(out, static_cast<std::uint32_t>(length));
      if (length) std::memcpy(out + 4, listed, length);
      if (c.font_remap && listed) layer_font_list_index(c, listed);
      resolved = static_cast<std::uint32_t>(index);
    }
  }
  // The last font that resolved to an index wins. An empty list, or names passed through as names,
  // stores 0. The early error returns skip this line and keep the former value.
  c.last_font_index = resolved;
  return 0;
}

}  // namespace metaink::binding
