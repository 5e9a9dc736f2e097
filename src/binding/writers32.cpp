// The 32-bit slot set: elements as 24-byte-header records with 32-bit integers and 64-bit
// coordinates, replies read back from the record from byte 0.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "binding/colour_writer.h"
#include "binding/context.h"
#include "binding/convert.h"
#include "binding/raw.h"
#include "binding/shared_slots.h"
#include "binding/slots.h"

namespace metaink::binding {
namespace {

// Builds elements for the driver's long entry in the context's record and reads the answers out of
// that same record. begin32 writes the header, the put functions append data through pad_to and
// claim, and end32 sends the result and keeps the first failing status in first_error. end32
// leaves c.length in place, because begin_reply32 compares it with the record to see whether the
// driver answered. The width, size and double functions near the end go through c.slots, so they
// follow whichever slot set is installed. install_slots32 fills the table for this protocol.
std::uint16_t begin32(Context& c, element::Code code) {
  if (c.first_error == 0) c.current_code = code;
  c.record_code = code;
  c.length = 0;
  c.element_error = 0;
  c.element_dropped = false;
  c.cursor = element::kHeader32;
  if (c.record == nullptr) return 0;
  std::memset(c.record, 0, element::kHeader32);
  // The header was just cleared, so the handle has to be written again for each element.
  store<std::uint64_t>(c.record + element::kHandleOffset32, c.driver_handle);
  if (code == element::kEscape) claim(c, element::kEscapeReserved32);
  return 0;
}

std::uint16_t end32(Context& c) {
  const element::Code code = c.record_code;  // taken before the driver can overwrite it
  // An error raised by a writer goes straight back to the caller; first_error is not touched on
  // this path.
  if (c.element_error != 0) return c.element_error;
  // A dropped element, or an end without a code, returns 0 without calling the driver.
  if (code == 0 || c.element_dropped) return 0;
  if (c.long_entry == nullptr || c.record == nullptr) return kErrorNoDriver;
  // The code is widened with its sign, so 0xFFFE is stored as -2. begin_reply32 makes the same
  // cast, and the two must stay alike for its comparison to work.
  store<std::int32_t>(c.record, static_cast<std::int16_t>(code));
  store<std::uint32_t>(c.record + element::kLengthOffset32, c.length);
  // The tail is not part of the length passed to the driver, but the record must have room for it.
  std::memset(c.record + element::kHeader32 + c.length, 0, kZeroTail);
  const auto status = static_cast<std::uint16_t>(
      c.long_entry(c.driver_handle, DRIVER_OP_ELEMENT, c.record, c.length + element::kHeader32));
  // A status of 0 leaves the field open for a later one: statuses of 0, 5 and 7 leave 5.
  if (c.first_error == 0) c.first_error = status;
  // A font sent by name is followed by a second element with the remembered index when the
  // effective font mode is 0. It reuses the record, so it has to wait until the driver has
  // returned. The nested end32 sees the index code and does not recurse again. The caller gets the
  // second status; a failure of the first remains visible through first_error.
  if (code == element::kTextFontByName && c.effective_font_mode == 0) {
    const auto index = static_cast<std::int32_t>(c.last_font_index);
    begin32(c, element::kTextFontIndex);
    c.slots.indexes(c, 1, &index);
    return end32(c);
  }
  return status;
}

// Four bytes per value on the wire, after caller_int has read the slot by the caller's precision.
// The padding is added even for an empty list.
std::uint16_t put_ints(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 4)) return c.element_error;
  std::uint8_t* at = claim(c, 4 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const std::int32_t*>(values);
  for (std::size_t i = 0; i < items(n); ++i) store<std::int32_t>(at + 4 * i, caller_int(c, in[i]));
  return 0;
}

std::uint16_t put_indexes(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 4)) return c.element_error;
  std::uint8_t* at = claim(c, 4 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const std::int32_t*>(values);
  for (std::size_t i = 0; i < items(n); ++i)
    store<std::int32_t>(at + 4 * i, caller_index(c, in[i]));
  return 0;
}

// Unlike put_vdcs16, this applies no scale: the value goes out as a double in the caller's own
// units.
std::uint16_t put_vdcs(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim(c, 8 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiValue*>(values);
  for (std::size_t i = 0; i < items(n); ++i) store<double>(at + 8 * i, vdc_to_double(c, &in[i]));
  return 0;
}

// Every byte of a record point, padding included, so that a point list is claimed without
// zeroing it first.
void store_point(std::uint8_t* at, double x, double y, std::uint16_t flag) {
  // Two doubles and eight bytes for the flag make 24. The flag takes the first two of those eight
  // and the other six are written as zeros.
  static_assert(element::kPoint32 == 2 * sizeof(double) + sizeof(std::uint64_t));
  std::uint8_t flag_and_padding[sizeof(std::uint64_t)] = {};
  std::memcpy(flag_and_padding, &flag, sizeof flag);
  store<double>(at, x);
  store<double>(at + sizeof(double), y);
  std::memcpy(at + 2 * sizeof(double), flag_and_padding, sizeof flag_and_padding);
}

// The caller's form is chosen once per list, so the loop converts without a test per value.
template <typename Point, typename Flag>
std::uint16_t put_point_list(Context& c, std::int32_t n, const Point* in, Flag flag) {
  if (!pad_to(c, 8)) return c.element_error;
  // claim_unset is allowed here because store_point writes all bytes of each point. A field added
  // to the point must be written there as well.
  std::uint8_t* at = claim_unset(c, element::kPoint32 * items(n));
  if (!at) return c.element_error;
  const std::size_t count = items(n);
  const Precision& p = c.precision;
  // Integer VDC of 16 bits and f64 reals have loops of their own; the remaining forms go through
  // vdc_to_double.
  if (p.vdc_type == 0 && p.vdc_integer == 16) {
    for (std::size_t i = 0; i < count; ++i)
      store_point(at + element::kPoint32 * i, in[i].x.i16, in[i].y.i16, flag(in[i]));
  } else if (p.vdc_type != 0 && p.vdc_real_form == 1) {
    for (std::size_t i = 0; i < count; ++i)
      store_point(at + element::kPoint32 * i, in[i].x.f64, in[i].y.f64, flag(in[i]));
  } else {
    for (std::size_t i = 0; i < count; ++i)
      store_point(at + element::kPoint32 * i, vdc_to_double(c, &in[i].x),
                  vdc_to_double(c, &in[i].y), flag(in[i]));
  }
  return pad_to(c, 8) ? 0 : c.element_error;
}

// The caller's plain points have no flag, so each one gets kVisibleEdge and shares the layout of
// flagged points.
std::uint16_t put_points(Context& c, std::int32_t n, const void* values) {
  return put_point_list(c, n, static_cast<const CgiPoint*>(values),
                        [](const CgiPoint&) { return element::kVisibleEdge; });
}

// The real form that the layer pins on its output gives the doubles back as they are.
static_assert(sizeof(Point) == element::kPoint32 && offsetof(Point, y) == sizeof(double));
std::uint16_t put_layer_points(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim_unset(c, element::kPoint32 * items(n));
  if (!at) return c.element_error;
  // Read as bytes in steps of kPoint32, with x at 0 and y at 8, which is the layout that the
  // assertion above pins for Point.
  const auto* in = static_cast<const std::uint8_t*>(values);
  const std::size_t count = items(n);
  if (c.precision.vdc_type != 0 && c.precision.vdc_real_form == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = in + element::kPoint32 * i;
      store_point(at + element::kPoint32 * i, load<double>(p), load<double>(p + 8),
                  element::kVisibleEdge);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = in + element::kPoint32 * i;
      // In any other form the doubles pass through the caller's VDC form before they are stored,
      // as put_layer_points16 does with vdc_value.
      store_point(at + element::kPoint32 * i, through_vdc_form(c, load<double>(p)),
                  through_vdc_form(c, load<double>(p + 8)), element::kVisibleEdge);
    }
  }
  return pad_to(c, 8) ? 0 : c.element_error;
}

std::uint16_t put_flagged_points(Context& c, std::int32_t n, const void* values) {
  // The flag comes from each point, so one list can mix different flags.
  return put_point_list(c, n, static_cast<const CgiFlaggedPoint*>(values),
                        [](const CgiFlaggedPoint& p) { return p.flag; });
}

std::uint16_t put_dev_points(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim(c, element::kPoint32 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiPoint*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const bool real = c.precision.vdc_type != 0;
    // Device coordinates are taken as f64 for a real VDC type and as i16 for an integer one,
    // without regard to the finer precision fields. store_device_point makes the same choice on
    // the way back.
    store_point(at + element::kPoint32 * i, real ? in[i].x.f64 : in[i].x.i16,
                real ? in[i].y.f64 : in[i].y.i16, element::kVisibleEdge);
  }
  return pad_to(c, 8) ? 0 : c.element_error;
}

std::uint16_t put_direct_colours(Context& c, std::int32_t n, const void* values) {
  std::uint8_t* at = claim(c, 3 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiDirectColour*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    const std::uint32_t channels[3] = {in[i].red, in[i].green, in[i].blue};
    // The channels are first brought to 8 bits in the record, and the translation then changes
    // those three bytes in place, so the two calls cannot be swapped. The 16-bit writer does
    // neither step.
    colour_to_rgb8(c, channels, at + 3 * i);
    translate_colour(c, at + 3 * i, c.colour_translation);
  }
  return 0;
}

std::uint16_t put_colour_descriptions(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 4)) return c.element_error;
  std::uint8_t* at = claim(c, element::kColourDescription * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiColour*>(values);
  // Each description has a fixed size, so the list is claimed whole and entry i starts at a
  // multiple of kColourDescription.
  for (std::size_t i = 0; i < items(n); ++i)
    write_description(c, in[i], at + element::kColourDescription * i);
  return pad_to(c, 4) ? 0 : c.element_error;
}

std::uint16_t put_colour_indexes(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 4)) return c.element_error;
  std::uint8_t* at = claim(c, 4 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const std::uint32_t*>(values);
  // The index is cut to the caller's precision and then stored in a full 32-bit field.
  for (std::size_t i = 0; i < items(n); ++i)
    store<std::uint32_t>(at + 4 * i, unsigned_at(c.precision.colour_index, in[i]));
  return 0;
}

std::uint16_t put_colours(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim(c, element::kColourSlot32 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiColour*>(values);
  // Each colour takes a slot of the same size whatever its mode, unlike put_colours16, where an
  // index and a direct colour differ in length.
  for (std::size_t i = 0; i < items(n); ++i)
    write_colour_slot(c, in[i], at + element::kColourSlot32 * i);
  return pad_to(c, 8) ? 0 : c.element_error;
}

std::uint16_t put_cell_data(Context& c, std::int32_t n, const void* data, std::int32_t precision) {
  // A negative precision sends the address of the cells as 64 bits and ignores n. CPelArray relies
  // on this, as its byte count is 0 in that case. The caller's data must outlive the call to the
  // driver.
  if (caller_int(c, precision) < 0) {
    std::uint8_t* at = claim(c, sizeof(std::uint64_t));
    if (!at) return c.element_error;
    store<std::uint64_t>(at, reinterpret_cast<std::uintptr_t>(data));
    return 0;
  }
  std::uint8_t* at = claim(c, items(n));
  if (!at) return c.element_error;
  // With null data the n bytes remain claimed and nothing is copied into them, so the length still
  // agrees with the sizes in the element.
  if (n > 0 && data) std::memcpy(at, data, items(n));
  return 0;
}

std::uint16_t put_fonts(Context& c, std::int32_t n, const void* values) {
  return write_fonts32(c, n, static_cast<const CgiFont*>(values));
}

std::uint16_t put_points3d(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 8)) return c.element_error;
  std::uint8_t* at = claim(c, element::kPoint3D32 * items(n));
  if (!at) return c.element_error;
  const auto* in = static_cast<const CgiPoint3*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::uint8_t* point = at + element::kPoint3D32 * i;
    store<double>(point, vdc_to_double(c, &in[i].x));
    store<double>(point + 8, vdc_to_double(c, &in[i].y));
    store<double>(point + 16, vdc_to_double(c, &in[i].z));
    // Just the two bytes of the flag are written after the coordinates, not the padding behind
    // them, so this list is taken with claim and not with claim_unset.
    store<std::uint16_t>(point + 24, element::kVisibleEdge);
  }
  return pad_to(c, 8) ? 0 : c.element_error;
}

std::uint16_t put_u32s(Context& c, std::int32_t n, const void* values) {
  const auto* in = static_cast<const std::uint32_t*>(values);
  // Padding and claim are done per value, so an empty list adds not even padding, unlike put_ints.
  // The values go out as they are, without regard to the caller's precision.
  for (std::size_t i = 0; i < items(n); ++i) {
    if (!pad_to(c, 4)) return c.element_error;
    std::uint8_t* at = claim(c, 4);
    if (!at) return c.element_error;
    store<std::uint32_t>(at, in[i]);
  }
  return 0;
}

// The driver writes its answer over the record that asked. One that leaves the inquiry alone
// leaves the request's own code and length in the header: the caller then reads zeros, never
// its request as the answer.
std::uint16_t begin_reply32(Context& c, element::Code code) {
  c.read_cursor = 0;
  // Both header fields must still match the request for the inquiry to count as unanswered. The
  // cursor then starts at the end of the record, where there is nothing left to read.
  if (c.record != nullptr && load<std::int32_t>(c.record) == static_cast<std::int16_t>(code) &&
      load<std::uint32_t>(c.record + element::kLengthOffset32) == c.length)
    c.read_cursor = c.record_size;
  return 0;
}

std::uint16_t get_ints(Context& c, std::int32_t n, void* out) {
  auto* slots = static_cast<std::int32_t*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::int32_t v = 0;
    read_reply(c, &v, 4);
    // Four bytes are consumed from the reply whatever the precision, which decides just how the
    // value is stored in the caller's slot.
    store_integer(c.precision.integer, &slots[i], v);
  }
  return 0;
}

std::uint16_t get_indexes(Context& c, std::int32_t n, void* out) {
  auto* slots = static_cast<std::int32_t*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    std::int32_t v = 0;
    read_reply(c, &v, 4);
    store_integer(c.precision.index, &slots[i], v);
  }
  return 0;
}

}  // namespace

// Stores by the caller's VDC form. Integers are rounded first, so 2.5 becomes 3 and -2.5 becomes
// -3, and then cut to the cell's width: 40000 in a 16-bit cell reads -25536. An integer width
// other than 16, 24 or 32 leaves the cell unchanged.
void store_vdc_rounded(const Context& c, CgiValue* cell, double value) {
  if (c.precision.vdc_type != 0) {
    double_to_form(c.precision.vdc_real_form, cell, value);
    return;
  }
  const double rounded = round_half_away(value);
  const auto whole = saturate<std::int64_t>(rounded);
  if (c.precision.vdc_integer == 16) cell->i16 = static_cast<std::int16_t>(whole);
  if (c.precision.vdc_integer == 24 || c.precision.vdc_integer == 32)
    cell->i32 = static_cast<std::int32_t>(whole);
}

// The counterpart of the device point writers: f64 for a real type, and for an integer type an i16
// without the fraction, so 7.9 is stored as 7.
void store_device_point(const Context& c, CgiPoint& point, double x, double y) {
  if (c.precision.vdc_type != 0) {
    point.x.f64 = x;
    point.y.f64 = y;
  } else {
    point.x.i16 = to_i16_truncated(x);
    point.y.i16 = to_i16_truncated(y);
  }
}

std::size_t string_bytes(const Context& c, const char* text) {
  // These codings use two-byte units, so a lone zero byte does not end such a string. Five units
  // before the terminator give 10 bytes.
  const bool wide = c.character_coding == 2 || c.character_coding == 3 || c.character_coding == 5;
  const std::uint16_t width = wide ? 2 : 1;
  return static_cast<std::size_t>(length_units(width, text)) * width;
}

std::uint16_t put_raw(Context& c, std::int32_t n, const void* values) {
  std::uint8_t* at = claim(c, items(n));
  if (!at) return c.element_error;
  // The test keeps memcpy from being called with a null source when the list is empty. No
  // alignment is added here; put_bytes aligns to 4 first.
  if (n > 0) std::memcpy(at, values, items(n));
  return 0;
}

std::uint16_t put_word_list(Context& c, std::int32_t n, const void* values) {
  return shared::put_words(c, n, values);
}

std::uint16_t put_align(Context& c, std::int32_t to) {
  // An alignment of 0 or less is taken as 1, which asks for no padding.
  return pad_to(c, to > 0 ? static_cast<std::size_t>(to) : 1) ? 0 : c.element_error;
}

std::uint16_t put_bytes(Context& c, std::int32_t n, const void* values) {
  if (!pad_to(c, 4)) return c.element_error;
  return put_raw(c, n, values);
}

// Adds nothing and reports success, so an element that uses this slot is still sent with its other
// data.
std::uint16_t put_nothing(Context&, std::int32_t, const void*) { return 0; }

// begin32 sets up all the state an element needs, so nothing has to be undone after a reply in
// this protocol.
std::uint16_t end_reply_none(Context&) { return 0; }

// Widths and sizes in scaled mode are fractions of the VDC extent's larger side.
std::uint16_t put_scaled(Context& c, std::int32_t n, const void* values, std::uint16_t mode,
                         double divisor) {
  const auto* in = static_cast<const CgiValue*>(values);
  for (std::size_t i = 0; i < items(n); ++i) {
    // In mode 1 the cells hold reals, not VDC values. With an extent of 20000 and a divisor of
    // 1000, a width of 5 becomes 5 * 20000 / 1000 = 100 VDC units.
    if (mode == 1) {
      // The slot expects a cell in the caller's VDC form, so the product is turned back into one
      // before it is passed on.
      const CgiValue cell = vdc_value(c, real_to_double(c, &in[i]) * c.extent_size / divisor);
      c.slots.vdcs(c, 1, &cell);
    } else {
      c.slots.vdcs(c, 1, &in[i]);
    }
  }
  return c.element_error;
}

std::uint16_t put_line_widths(Context& c, std::int32_t n, const void* values) {
  return put_scaled(c, n, values, c.precision.line_width_mode, kWidthDivisor);
}
std::uint16_t put_edge_widths(Context& c, std::int32_t n, const void* values) {
  // Edges have a mode of their own but share the divisor of line widths.
  return put_scaled(c, n, values, c.precision.edge_width_mode, kWidthDivisor);
}
// Without a VDC extent there is nothing to scale a marker size by, so it goes out as given and
// the layer's 3-D marker scales it by the extent it has then: the size is scaled once either way.
std::uint16_t put_marker_sizes(Context& c, std::int32_t n, const void* values) {
  if (c.precision.marker_size_mode == 1 && c.extent_size == 0) {
    const auto* in = static_cast<const CgiValue*>(values);
    for (std::size_t i = 0; i < items(n); ++i) {
      // The cell holds a real while the slot reads VDC cells, so it is converted even though it is
      // not scaled.
      const CgiValue cell = vdc_value(c, real_to_double(c, &in[i]));
      c.slots.vdcs(c, 1, &cell);
    }
    return c.element_error;
  }
  // The smaller divisor makes a marker size ten times as large as a width of the same value: 5
  // with an extent of 20000 gives 1000.
  return put_scaled(c, n, values, c.precision.marker_size_mode, kMarkerDivisor);
}

std::uint16_t get_vdcs_dbl(Context& c, std::int32_t n, void* out) {
  auto* values = static_cast<double*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    CgiValue cell{};
    // Goes through a cell in the caller's form, so the double has that form's rounding: with
    // integer VDC a reply of 2.5 comes back as 3.
    c.slots.get_vdcs(c, 1, &cell);
    values[i] = vdc_cell_double(c, cell);
  }
  return 0;
}

std::uint16_t get_vdc_pairs_dbl(Context& c, std::int32_t n, void* out) {
  auto* values = static_cast<double*>(out);
  for (std::size_t i = 0; i < items(n); ++i) {
    CgiValue cells[2] = {};
    // Both values of a pair are consumed and the first is kept. With n at 2, a reply of 10, 0, 20,
    // 0 gives 10 and 20, so out needs room for n doubles and not 2n.
    c.slots.get_vdcs(c, 2, cells);
    values[i] = vdc_cell_double(c, cells[0]);
  }
  return 0;
}

double vdc_cell_double(const Context& c, const CgiValue& cell) {
  if (c.precision.vdc_type == 0) return vdc_to_double(c, &cell);
  if (c.precision.vdc_real_form == 0) return cell.f32;
  // The cell must be read through the same member that store_vdc_rounded filled, so the choice
  // follows the same two precision fields.
  if (c.precision.vdc_real_form == 1) return cell.f64;
  return 0;
}

// Fills the same slots as install_slots16, so callers work through c.slots without knowing the
// protocol. A slot added to one table needs an entry in the other.
void install_slots32(Context& c) {
  ElementIoSlots& s = c.slots;
  s.begin = begin32;
  s.end = end32;
  s.ints = put_ints;
  s.indexes = put_indexes;
  s.words = shared::put_words;
  s.reals = shared::put_reals;
  s.vdcs = put_vdcs;
  s.points = put_points;
  s.flagged_points = put_flagged_points;
  s.line_widths = put_line_widths;
  s.edge_widths = put_edge_widths;
  s.marker_sizes = put_marker_sizes;
  s.dev_points = put_dev_points;
  s.direct_colours = put_direct_colours;
  s.colour_descriptions = put_colour_descriptions;
  s.colour_indexes = put_colour_indexes;
  s.colours = put_colours;
  s.calibration_tables = put_nothing;
  s.data = shared::put_data<std::uint32_t>;
  s.strings = shared::put_strings<std::uint32_t>;
  s.cell_data = put_cell_data;
  s.fonts = put_fonts;
  s.raw = put_raw;
  s.word_list = put_word_list;
  s.align = put_align;
  s.bytes = put_bytes;
  s.points3d = put_points3d;
  s.u32s = put_u32s;
  s.layer_points = put_layer_points;
  s.begin_reply = begin_reply32;
  s.end_reply = end_reply_none;
  s.get_ints = get_ints;
  s.get_indexes = get_indexes;
  s.get_words = shared::get_words;
  s.get_reals = shared::get_reals;
  // The shared readers divide by the context's scale in this protocol too, so a value comes
  // through unchanged just when the scale is 1 and, for points, the offset is 0.
  s.get_vdcs = shared::get_vdcs<double>;
  s.get_points = shared::get_points<double, element::kPoint32>;
  s.get_vdcs_dbl = get_vdcs_dbl;
  s.get_vdc_pairs_dbl = get_vdc_pairs_dbl;
  s.get_dev_points = shared::get_dev_points<double, element::kPoint32>;
  s.get_direct_colours = shared::get_direct_colours;
  s.get_colour_indexes = shared::get_colour_indexes<std::uint32_t>;
  s.get_bytes = shared::get_bytes;
}

}  // namespace metaink::binding
