// The 16-bit slot set, for external drivers of versions below 0x2000000: 8-byte headers,
// 16-bit integers, and coordinates scaled into 16-bit integers by the context's scaling.
// Coordinates wrap to their low 16 bits and direct colours go out unscaled: this is what
// such drivers expect.
#include <algorithm>
#include <cstring>

#include "binding/colour_writer.h"
#include "binding/context.h"
#include "binding/convert.h"
#include "binding/layer.h"
#include "binding/raw.h"
#include "binding/shared_slots.h"
#include "binding/slots.h"

namespace metaink::binding {
namespace {

// Builds one element at a time in the context's record and hands it to the driver's short entry.
// begin16 resets the state, the put functions append data behind the header through pad_to and
// claim, and end16 sends the record unless element_error or element_dropped was set on the way.
// For a reply, begin_reply16 calls the driver and the get functions then read its answer from
// behind the header until end_reply16 clears up. install_slots16 places all this in the slot
// table, where a slot that this protocol lacks either drops the element or writes nothing.
constexpr std::size_t kReplyClear = 12;

// Narrows a caller's integer to its low bits and extends the sign from there. At 8 bits 0x1FF
// becomes -1; at other widths the low 16 bits count, so 70000 becomes 4464.
std::int16_t int16_at(std::uint16_t bits, std::int32_t slot) {
  return bits == 8 ? static_cast<std::int8_t>(slot & 0xFF)
                   : static_cast<std::int16_t>(slot & 0xFFFF);
}

// With the code back at 0, an end16 without a new begin16 sends nothing. element_error stays as it
// is until begin16 clears it.
void reset16(Context& c) {
  c.record_code = 0;
  c.length = 0;
  c.cursor = element::kHeader16;
}

std::uint16_t begin16(Context& c, element::Code code) {
  // put_fonts16 writes an index even for a font given by name, so the element has to go out under
  // the index code.
  if (code == element::kTextFontByName) code = element::kTextFontIndex;
  // Once first_error is set, current_code stops moving and keeps the element that was current at
  // that point.
  if (c.first_error == 0) c.current_code = code;
  c.record_code = code;
  c.length = 0;
  c.element_error = 0;
  c.element_dropped = false;
  c.cursor = element::kHeader16;
  // A context without a record still begins normally; end16 is where this turns into
  // kErrorNoDriver.
  if (c.record == nullptr) return 0;
  std::memset(c.record, 0, element::kHeader16);
  // Claimed after the header is cleared and before other writers run, so the reserved bytes come
  // first in the data.
  if (code == element::kEscape) claim(c, element::kEscapeReserved16);
  return 0;
}

std::uint16_t end16(Context& c) {
  const element::Code code = c.record_code;
  const std::uint16_t error = c.element_error;
  const bool dropped = c.element_dropped;
  // An error is tested before a drop, so an element that failed in one writer and was dropped by
  // another still reports its error.
  if (error != 0) {
    reset16(c);
    return error;
  }
  // A dropped element counts as success: the caller gets 0 though the driver was not called.
  if (code == 0 || dropped) {
    reset16(c);
    return 0;
  }
  if (c.short_entry == nullptr || c.record == nullptr) {
    reset16(c);
    return kErrorNoDriver;
  }
  store<std::uint16_t>(c.record, code);
  // The length field holds the data without the header, while the call below passes both: three
  // points of 4 bytes give 12 here and 20 there.
  store<std::uint16_t>(c.record + element::kLengthOffset16, static_cast<std::uint16_t>(c.length));
  // These zeros lie past the counted data, so the record needs kZeroTail bytes of room beyond
  // c.length.
  std::memset(c.record + element::kHeader16 + c.length, 0, kZeroTail);
  // The driver's answer is not kept: a 16-bit driver reports through its error stack.
  c.short_entry(DRIVER_OP_ELEMENT, c.record,
                static_cast<std::uint16_t>(c.length + element::kHeader16));
  reset16(c);
  return 0;
}

// Each value takes two bytes on the wire whatever its precision; bits decides just how much of the
// caller's slot is used. The list is claimed in one go, so a failed claim writes no part of it.
std::uint16_t put_i16s(Context& c, std::int32_t n, const void* values, std::uint16_t bits) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, 2 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const std::int32_t*>(values);
  for (std::size_t i = 0; i < items(n); ++i) store<std::int16_t>(at + 2 * i, int16_at(bits, in[i]));
  return 0;
}

std::uint16_t put_ints16(Context& c, std::int32_t n, const void* values) {
  return put_i16s(c, n, values, c.precision.integer);
}

std::uint16_t put_indexes16(Context& c, std::int32_t n, const void* values) {
  return put_i16s(c, n, values, c.precision.index);
}

// These values are lengths, so they are scaled by x_scale but not shifted by an offset. With a
// scale of 0.5 a width of 100 goes out as 50, and get_vdcs divides by the same scale to get 100
// back.
std::uint16_t put_vdcs16(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, 2 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiValue*>(values);
  for (std::size_t i = 0; i < items(n); ++i)
    store<std::int16_t>(at + 2 * i, to_i16_rounded(vdc_to_double(c, &in[i]) * c.scaling.x_scale));
  return 0;
}

// The offset comes off before scaling, the reverse of what get_points does. With an offset of 1000
// and a scale of 0.5, an x of 1200 is written as 100 and read back as 100 / 0.5 + 1000 = 1200.
void store_point16(const Context& c, std::uint8_t* at, const CgiValue& x, const CgiValue& y) {
  const Scaling& s = c.scaling;
  store<std::int16_t>(at, to_i16_rounded((vdc_to_double(c, &x) - s.x_offset) * s.x_scale));
  store<std::int16_t>(at + 2, to_i16_rounded((vdc_to_double(c, &y) - s.y_offset) * s.y_scale));
}

std::uint16_t put_points16(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, element::kPoint16 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiPoint*>(values);
  const Precision& p = c.precision;
  const Scaling& s = c.scaling;
  // The caller's form is chosen once per list.
  if (p.vdc_type != 0 && p.vdc_real_form == 1) {
    // The same formula as store_point16 with the cell read directly as a double, so a change to
    // either must be made to both.
    for (std::size_t i = 0; i < items(n); ++i) {
      store<std::int16_t>(at + 4 * i, to_i16_rounded((in[i].x.f64 - s.x_offset) * s.x_scale));
      store<std::int16_t>(at + 4 * i + 2, to_i16_rounded((in[i].y.f64 - s.y_offset) * s.y_scale));
    }
  } else {
    for (std::size_t i = 0; i < items(n); ++i)
      store_point16(c, at + element::kPoint16 * i, in[i].x, in[i].y);
  }
  return 0;
}

std::uint16_t put_layer_points16(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, element::kPoint16 * items(n));
  if (!at) return c.element_error;
  // The layer's points are kPoint32 bytes apart with y 8 bytes after x. vdc_value turns each
  // double into a caller cell first, since store_point16 reads cells.
  const auto* in = static_cast<const std::uint8_t*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const std::uint8_t* p = in + element::kPoint32 * i;
    store_point16(c, at + element::kPoint16 * i, vdc_value(c, load<double>(p)),
                  vdc_value(c, load<double>(p + 8)));
  }
  return 0;
}

// Flagged points are padded by the "length AND 5" rule that 16-bit drivers expect.
std::uint16_t put_flagged_points16(Context& c, std::int32_t n, const void* values) {
  constexpr std::uint32_t kPadMask = 5;
  constexpr std::uint32_t kPadBase = 6;
  // This is not a rounding to a multiple of 6: a length of 2 gives 0 and no padding, 4 gives 4 and
  // two bytes of padding, and 6 also gives 4 and is padded to 8.
  const std::uint32_t odd = c.length & kPadMask;
  if (odd != 0 && !claim(c, kPadBase - odd)) return c.element_error;
  std::uint8_t* at = claim(c, element::kFlaggedPoint16 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiFlaggedPoint*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::uint8_t* point = at + element::kFlaggedPoint16 * i;
    store_point16(c, point, in[i].x, in[i].y);
    // The flag follows the two 16-bit coordinates directly, so it starts at byte 4 of the point.
    store<std::uint16_t>(point + 4, in[i].flag);
  }
  return 0;
}

// Device coordinates skip the scale and the offset. A real VDC type means that the cell is read as
// f64 whatever vdc_real_form says, which matches how store_device_point fills it.
std::uint16_t put_dev_points16(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, element::kPoint16 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiPoint*>(values);
  const bool real = c.precision.vdc_type != 0;
  for (std::size_t i = 0; i < items(n); ++i) {
    store<std::int16_t>(at + 4 * i, real ? to_i16_truncated(in[i].x.f64) : in[i].x.i16);
    store<std::int16_t>(at + 4 * i + 2, real ? to_i16_truncated(in[i].y.f64) : in[i].y.i16);
  }
  return 0;
}

// Three bytes per colour without any alignment, so the length may be odd afterwards; writers of
// words pad for themselves. Each channel keeps its low byte, so 0x1FF goes out as 0xFF.
std::uint16_t put_direct_colours16(Context& c, std::int32_t n, const void* values) {
  std::uint8_t* at = claim(c, 3 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiDirectColour*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    at[3 * i] = static_cast<std::uint8_t>(in[i].red);
    at[3 * i + 1] = static_cast<std::uint8_t>(in[i].green);
    at[3 * i + 2] = static_cast<std::uint8_t>(in[i].blue);
  }
  return 0;
}

std::uint16_t put_colour_indexes16(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 2)) return c.element_error;
  std::uint8_t* at = claim(c, 2 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const std::uint32_t*>(values);
  // An index of 0x1234 goes out as 0x34 at a precision of 8, and whole at any other.
  for (std::size_t i = 0; i < items(n); ++i)
    store<std::uint16_t>(
        at + 2 * i,
        static_cast<std::uint16_t>(c.precision.colour_index == 8 ? in[i] & 0xFF : in[i] & 0xFFFF));
  return 0;
}

// Brings each colour from the caller's mode to the mode in effect. The two single-colour writers
// do the output, so an indexed list is aligned to words and a direct one is not.
std::uint16_t put_colours16(Context& c, std::int32_t n, const void* values) {
  const auto* in = static_cast<const CgiColour*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const CgiColour& colour = in[i];
    std::uint32_t rgb[3] = {colour.first, static_cast<std::uint32_t>(colour.second), colour.third};
    if (c.caller_colour_mode == kColourIndexed) {
      std::uint32_t index = unsigned_at(c.precision.colour_index, colour.first);
      // The index is cut to its precision before it is mapped, and the mapped index serves both
      // outputs.
      index = map_colour_index(c, index);
      if (c.effective_colour_mode == kColourDirect) {
        // Replaces all three values in rgb, which until here held the caller's raw fields.
        layer_index_to_colour(rgb, c, static_cast<std::int32_t>(index));
        const CgiDirectColour direct = {rgb[0], rgb[1], rgb[2]};
        put_direct_colours16(c, 1, &direct);
      } else {
        put_colour_indexes16(c, 1, &index);
      }
      continue;
    }
    if (c.caller_colour_mode == kColourValue) {
      colour_value_rgb(c, colour, rgb);
    } else if (c.caller_colour_mode != kColourDirect) {
      // A colour in any other mode adds nothing to the record, and the loop goes on with the next
      // one.
      continue;
    }
    if (c.effective_colour_mode != 0) {
      const CgiDirectColour direct = {rgb[0], rgb[1], rgb[2]};
      put_direct_colours16(c, 1, &direct);
    } else {
      const auto index = static_cast<std::uint32_t>(layer_colour_to_index(c, rgb));
      put_colour_indexes16(c, 1, &index);
    }
  }
  // The results of the inner writers are not looked at in the loop; a failed claim or pad shows up
  // here through element_error.
  return c.element_error;
}

std::uint16_t put_cell_data16(Context& c, std::int32_t n, const void* data,
                              std::int32_t precision) {
  // With a negative precision the record carries the address of the caller's cells instead of the
  // cells, and n is ignored. The data must therefore stay valid at least until end16 has called
  // the driver.
  if (caller_int(c, precision) < 0) {
    std::uint8_t* at = claim(c, sizeof(std::uint64_t));
    if (!at) return c.element_error;
    store<std::uint64_t>(at, reinterpret_cast<std::uintptr_t>(data));
    return 0;
  }
  std::uint8_t* at = claim(c, items(n));
  if (!at) return c.element_error;
  if (n > 0 && data) std::memcpy(at, data, items(n));
  return 0;
}

std::uint16_t put_fonts16(Context& c, std::int32_t n, const void* values) {
  const auto* fonts = static_cast<const CgiFont*>(values);
  std::int32_t kept = 0;
  for (std::size_t i = 0; i < items(n); ++i) {
    std::uint8_t* at = claim(c, 2);
    if (!at) return c.element_error;
    std::int32_t index = integer_at(c.precision.index, fonts[i].index);
    if (c.caller_font_mode != 0) {
      // One byte longer than the name field and filled with zeros, so a name that uses the whole
      // field is still terminated.
      char name[element::kFontName + 1] = {};
      std::memcpy(name, fonts[i].name, element::kFontName);
      index = layer_font_list_index(c, name);
    }
    kept = index;
    store<std::int16_t>(at, static_cast<std::int16_t>(index));
  }
  // Remembers the last font of the list, and does so after the loop, so a list that fails halfway
  // leaves the earlier index in place.
  if (n > 0 && c.effective_font_mode == 0) c.last_font_index = static_cast<std::uint32_t>(kept);
  return 0;
}

// Writers that only the 32-bit protocol has: the element is dropped whole.
std::uint16_t drop16(Context& c, std::int32_t, const void*) {
  // end16 acts on this flag. Other writers of the same element may still fill the record, but it
  // is not sent.
  c.element_dropped = true;
  return 0;
}
std::uint16_t drop_align16(Context& c, std::int32_t) {
  c.element_dropped = true;
  return 0;
}

std::uint16_t begin_reply16(Context& c, element::Code code) {
  c.read_cursor = element::kHeader16;
  if (c.record == nullptr) return 0;
  // Clears the start of the reply area, within the record's capacity, so that values a driver
  // leaves unwritten there read as zeros.
  const std::size_t clear = std::min<std::size_t>(kReplyClear, c.capacity - element::kHeader16);
  std::memset(c.record + element::kHeader16, 0, clear);
  std::uint32_t answer = 0;
  if (c.short_entry)
    answer = c.short_entry(DRIVER_OP_REPLY, c.record + element::kHeader16,
                           static_cast<std::uint16_t>(c.record_size - element::kHeader16));
  // The length comes from the driver's return value, so the header is filled in after the call.
  // Without an entry the answer is 0.
  store<std::uint16_t>(c.record + element::kLengthOffset16, static_cast<std::uint16_t>(answer));
  store<std::uint16_t>(c.record, code);
  return 0;
}

std::uint16_t end_reply16(Context& c) {
  // Wipes the start of the header, the code included, so that the reply does not linger as a
  // record.
  if (c.record) std::memset(c.record, 0, 4);
  reset16(c);
  c.read_cursor = element::kHeader16;
  return 0;
}

// Writes just the bytes that the caller's precision covers. A reply of -2 at 16 bits fills the
// first two bytes of the slot and leaves the other two alone, while 24 and 32 bits store the
// sign-extended value. At any other width the reply is consumed but the slot stays as it was.
void get_i16s(Context& c, std::int32_t n, void* out, std::uint16_t bits) {
  auto* slots = static_cast<std::int32_t*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::int16_t v = 0;
    read_reply(c, &v, 2);
    if (bits == 8)
      store<std::uint8_t>(&slots[i], static_cast<std::uint8_t>(v));
    else if (bits == 16)
      store<std::int16_t>(&slots[i], v);
    else if (bits == 24 || bits == 32)
      slots[i] = v;
  }
}

std::uint16_t get_ints16(Context& c, std::int32_t n, void* out) {
  get_i16s(c, n, out, c.precision.integer);
  return 0;
}

std::uint16_t get_indexes16(Context& c, std::int32_t n, void* out) {
  get_i16s(c, n, out, c.precision.index);
  return 0;
}

}  // namespace

// The width and marker writers taken from the common set call back through s.vdcs, so with this
// table they produce 16-bit values.
void install_slots16(Context& c) {
  ElementIoSlots& s = c.slots;
  s.begin = begin16;
  s.end = end16;
  s.ints = put_ints16;
  s.indexes = put_indexes16;
  s.words = shared::put_words;
  s.reals = shared::put_reals;
  s.vdcs = put_vdcs16;
  s.points = put_points16;
  s.flagged_points = put_flagged_points16;
  s.line_widths = put_line_widths;
  s.edge_widths = put_edge_widths;
  s.marker_sizes = put_marker_sizes;
  s.dev_points = put_dev_points16;
  s.direct_colours = put_direct_colours16;
  s.colour_descriptions = drop16;
  s.colour_indexes = put_colour_indexes16;
  s.colours = put_colours16;
  // Unlike drop16, this leaves the element alive: it is sent without the tables.
  s.calibration_tables = put_nothing;
  s.data = shared::put_data<std::uint16_t>;
  s.strings = shared::put_strings<std::uint16_t>;
  s.cell_data = put_cell_data16;
  s.fonts = put_fonts16;
  s.raw = drop16;
  s.word_list = drop16;
  s.align = drop_align16;
  s.bytes = drop16;
  s.points3d = drop16;
  s.u32s = drop16;
  s.layer_points = put_layer_points16;
  s.begin_reply = begin_reply16;
  s.end_reply = end_reply16;
  s.get_ints = get_ints16;
  s.get_indexes = get_indexes16;
  s.get_words = shared::get_words;
  s.get_reals = shared::get_reals;
  // Each shared reader needs the wire type that the matching writer here uses, or the read cursor
  // would drift from the driver's data.
  s.get_vdcs = shared::get_vdcs<std::int16_t>;
  s.get_points = shared::get_points<std::int16_t, element::kPoint16>;
  s.get_vdcs_dbl = get_vdcs_dbl;
  s.get_vdc_pairs_dbl = get_vdc_pairs_dbl;
  s.get_dev_points = shared::get_dev_points<std::int16_t, element::kPoint16>;
  s.get_direct_colours = shared::get_direct_colours;
  s.get_colour_indexes = shared::get_colour_indexes<std::uint16_t>;
  s.get_bytes = shared::get_bytes;
}

}  // namespace metaink::binding
