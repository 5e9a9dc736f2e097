// Segment, message, draw-mode and pel-array elements.
#include <cstring>

#include "binding/element_io.h"
#include "binding/slots.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

// Turns each C call into one element: the arguments are wrapped by writers such as index, word and
// reals and handed to send with an element code, and the status of send goes back to the caller.
// CPelArray does more before it sends, since it has to read its sizes from the caller's arrays and
// work out how many bytes of cells follow. The two functions at the end scan strings of one-byte
// or wider units; string_bytes uses length_units to size the strings that the slot writers copy.
METAINK_EXPORT uint16_t CCopySeg(BindingContext* ctx, uint32_t segment, const CgiValue* transform,
                                 const CgiValue* translation, uint16_t application) {
  return send(ctx, el::kCopySegment, index(static_cast<std::int32_t>(segment)), reals(4, transform),
              vdcs(2, translation), word(application));
}
METAINK_EXPORT uint16_t CSetInhFilter(BindingContext* ctx, uint16_t n, const uint16_t* selection,
                                      uint16_t setting) {
  return send(ctx, el::kInheritanceFilter, words(n, selection), word(setting));
}
METAINK_EXPORT uint16_t CSetClipInh(BindingContext* ctx, uint16_t inheritance) {
  return send(ctx, el::kClipInheritance, word(inheritance));
}
METAINK_EXPORT uint16_t CSetSegHighl(BindingContext* ctx, uint32_t segment, uint16_t highlighting) {
  return send(ctx, el::kSegmentHighlighting, index(static_cast<std::int32_t>(segment)),
              word(highlighting));
}
METAINK_EXPORT uint16_t CSetSegDispPri(BindingContext* ctx, uint32_t segment, uint32_t priority) {
  return send(ctx, el::kSegmentDisplayPriority, index(static_cast<std::int32_t>(segment)),
              integer(static_cast<std::int32_t>(priority)));
}
METAINK_EXPORT uint16_t CSetSegPickPri(BindingContext* ctx, uint32_t segment, uint32_t priority) {
  return send(ctx, el::kSegmentPickPriority, index(static_cast<std::int32_t>(segment)),
              integer(static_cast<std::int32_t>(priority)));
}
METAINK_EXPORT uint16_t C_CopySeg3D(BindingContext* ctx, uint32_t segment,
                                    const CgiValue* transform) {
  // The caller's array must hold 16 cells here, against the 4 cells and separate translation of 2
  // that CCopySeg reads.
  constexpr std::int32_t kEntries = 16;
  return send(ctx, el::kCopySegment3D, index(static_cast<std::int32_t>(segment)),
              reals(kEntries, transform));
}
METAINK_EXPORT uint16_t CSetDrawMode(BindingContext* ctx, uint32_t mode) {
  return send(ctx, el::kDrawMode, index(static_cast<std::int32_t>(mode)));
}
METAINK_EXPORT uint16_t CMsg(BindingContext* ctx, uint16_t action, const char* message) {
  return send(ctx, el::kMessage, word(action), text(message));
}

METAINK_EXPORT uint16_t CPelArray(BindingContext* ctx, const CgiPoint* position,
                                  const int32_t* dimensions, const int32_t* counts, uint16_t a,
                                  uint16_t b, int32_t index_value, uint16_t d, int32_t precision,
                                  const void* colours) {
  // Both arrays are read at two entries each, so null is turned away with the same code as an
  // unusable context.
  if (dimensions == nullptr || counts == nullptr) return kErrorNoDriver;
  // caller_count takes the context by reference, so this test has to come before the sizes are
  // read.
  if (!usable(ctx)) return kErrorNoDriver;
  // Kept in 64 bits so that a large product still reaches the limit test: 50000 by 50000 cells at
  // 8 bits make 2500000000 bytes, which ends in kErrorMemory.
  const std::int64_t nx = caller_count(*ctx, dimensions[0]), ny = caller_count(*ctx, dimensions[1]);
  return send(
      ctx, el::kPelArray, points(1, position), counted(static_cast<std::uint32_t>(nx)),
      counted(static_cast<std::uint32_t>(ny)), integers(2, counts), word(a), word(b),
      index(index_value), word(d), integer(precision), [nx, ny, precision, colours](Context& c) {
        // The sign survives here: a precision of -8 gives a negative byte count, which becomes 0
        // below, and cell_data then takes its branch for negative precisions.
        const std::int64_t bits = static_cast<std::int16_t>(precision & 0xFFFF);
        // Multiplied out before the division, so 10 by 4 cells at 4 bits are 160 bits and 20
        // bytes.
        const std::int64_t bytes = nx * ny * bits / 8;
        // The cell_data slot takes its count as a signed 32-bit number, so a larger one fails the
        // element before the cast.
        if (bytes > 0x7FFFFFFF) {
          fail_element(c, kErrorMemory);
          return;
        }
        c.slots.cell_data(c, static_cast<std::int32_t>(bytes > 0 ? bytes : 0), colours, precision);
      });
}

namespace metaink::binding {

// A copy of a zero-terminated string of `width`-byte units, terminator included.
void* copy_units(std::uint16_t width, void* destination, const void* source) {
  if (source == nullptr) return destination;
  if (destination == nullptr || width == 0) return nullptr;
  const auto* in = static_cast<const std::uint8_t*>(source);
  std::size_t unit = 0;
  while (true) {
    bool zero = true;
    // A unit ends the string when all of its bytes are zero: with a width of 2, the bytes 41 00 42
    // 00 00 00 are two units and a terminator.
    for (std::size_t i = 0; i < width; ++i) zero = zero && in[unit * width + i] == 0;
    // Counted before the test, so the terminator is part of the copy; the example above copies 6
    // bytes.
    ++unit;
    if (zero) break;
  }
  // The destination must have room for the terminator too and must not overlap the source, as
  // memcpy requires.
  std::memcpy(destination, source, unit * width);
  return destination;
}

// Units before the first all-zero unit.
std::int64_t length_units(std::uint16_t width, const void* source) {
  // A null string has length 0, so string_bytes gives 0 for it and put_strings writes a zero
  // length without reading the text.
  if (source == nullptr || width == 0) return 0;
  const auto* in = static_cast<const std::uint8_t*>(source);
  std::int64_t units = 0;
  while (true) {
    bool zero = true;
    for (std::size_t i = 0; i < width; ++i) zero = zero && in[units * width + i] == 0;
    if (zero) return units;
    ++units;
  }
}

}  // namespace metaink::binding
