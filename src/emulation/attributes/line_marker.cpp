// Line and marker attributes: kept in their areas, then re-sent in the output's precisions. An
// unsupported line type is kept and sent as the solid type; widths are transformed once, when
// set.
#include <cstring>
#include <vector>

#include "emulation/attributes/send.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;
using binding::index;

// The plain cap and join handlers test a signed kind against these inclusive last values, while
// the two-ended handlers test an unsigned kind against the exclusive counts. For caps both tests
// accept 0 to 4, so kLastCapKind and kCapKinds have to change together.
constexpr std::int16_t kLastCapKind = 4;
constexpr std::int16_t kLastJoin = 2;
constexpr std::uint16_t kCapKinds = 5;
constexpr std::uint16_t kEndStyles = 15;
constexpr std::uint16_t kFirstEnd = 1;
constexpr std::uint16_t kSecondEnd = 2;

LineArea& line(EmulationState& emu) { return emu.attributes.line; }
MarkerArea& marker(EmulationState& emu) { return emu.attributes.marker; }

void set_line_ind(EmulationState& emu, const EmuElement& e) {
  attr_set_bundle_index(emu, e, line(emu), &LineArea::type_selector, &LineArea::width_selector,
                        &LineArea::colour_selector);
}

void set_line_type(EmulationState& emu, const EmuElement& e) {
  attr_set_stroke_type(emu, e, bundle_entry(line(emu).entries, line(emu).type_selector).type, true);
}

void set_line_width(EmulationState& emu, const EmuElement& e) {
  attr_set_stroke_width(emu, e, bundle_entry(line(emu).entries, line(emu).width_selector).width,
                        &binding::ElementIoSlots::line_widths);
}

void set_line_colr(EmulationState& emu, const EmuElement& e) {
  attr_set_colour(emu, e, bundle_entry(line(emu).entries, line(emu).colour_selector).colour,
                  CSetLineColr);
}

// The dash list is only forwarded: no area keeps it, so the kept line type stays as it was. A
// record whose count and list disagree is dropped whole; n = 3 needs exactly 24 bytes of dashes.
void set_line_type_ex(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const auto count = r.raw(sizeof(std::int32_t));
  const auto dashes = r.data();
  if (r.short_read || count.size() != sizeof(std::int32_t)) return;
  std::int32_t n = 0;
  std::memcpy(&n, count.data(), sizeof n);
  // The binding cuts the dash list to what its data record holds, so the count must match it.
  if (n <= 0 || dashes.size() != sizeof(double) * static_cast<std::uint64_t>(n)) return;
  // The dashes are copied out because bytes inside a record carry no alignment promise for double.
  // n is positive here, so the vector has at least one element.
  std::vector<double> values(static_cast<std::size_t>(n));
  std::memcpy(values.data(), dashes.data(), dashes.size());
  CSetLineTypeEx(attr_output(emu), n, values.data());
}

// Only kinds 0 to 4 are kept, on both ends and with the two reals reset to 1.0, but the value is
// sent whatever it is: 5 reaches the output and leaves the area alone. The signed view makes
// values from 0x8000 up negative, so they are not kept either.
void set_line_cap_type(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t value = r.word();
  if (r.short_read) return;
  const auto kind = static_cast<std::int16_t>(value);
  if (kind >= 0 && kind <= kLastCapKind)
    for (auto& cap : line(emu).caps) cap = {value, 1.0, 1.0};
  C_SetLineCapType(attr_output(emu), value);
}

// Follows the same rule as the cap type: joins 0 to 2 are kept, and any other value is passed on
// without touching the area.
void set_line_join_type(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t value = r.word();
  if (r.short_read) return;
  const auto join = static_cast<std::int16_t>(value);
  if (join >= 0 && join <= kLastJoin) line(emu).join = value;
  C_SetLineJoinType(attr_output(emu), value);
}

// LINE CAP and LINE END STYLE attributes: which ends (bit 0 the first, bit 1 the second), the
// kind, and two reals.
struct EndAttribute {
  std::uint16_t ends = 0;
  std::uint16_t kind = 0;
  double first = 0;
  double second = 0;
};

// The kind starts at the next 8-byte boundary after the ends word, hence the align between the two
// reads. One test after the last read covers them all; on false the fields of `a` may be partly
// filled and must not be used.
bool read_end_attribute(const EmuElement& e, EndAttribute& a) {
  auto r = e.reader();
  a.ends = r.word();
  r.align(8);
  a.kind = r.word();
  a.first = r.real();
  a.second = r.real();
  return !r.short_read;
}

// A kind outside the table leaves both records unchanged. Otherwise the bits choose the ends: 1
// writes records[0], 2 writes records[1], 3 writes both and 0 writes neither.
void store_ends(std::array<LineEndRecord, 2>& records, const EndAttribute& a, std::uint16_t kinds) {
  if (a.kind >= kinds) return;
  const LineEndRecord record{a.kind, a.first, a.second};
  if (a.ends & kFirstEnd) records[0] = record;
  if (a.ends & kSecondEnd) records[1] = record;
}

using EndSetter = std::uint16_t (*)(BindingContext*, std::uint16_t, std::uint16_t, CgiValue,
                                    CgiValue);

// Shared body of the cap and end style handlers, which differ in the records they fill, the number
// of kinds they accept and the setter they call. The recording check comes first, so an element
// that went into a recording is neither decoded nor kept. A kind that store_ends refuses is still
// sent.
void end_attribute(EmulationState& emu, const EmuElement& e, std::array<LineEndRecord, 2>& records,
                   std::uint16_t kinds, EndSetter send) {
  EndAttribute a;
  if (!attr_process(emu, e) || !read_end_attribute(e, a)) return;
  store_ends(records, a, kinds);
  binding::Context* out = attr_output(emu);
  // The records are already updated at this point; without an output only the sending is skipped,
  // since out_real needs the context's precision.
  if (out == nullptr) return;
  send(out, a.ends, a.kind, out_real(*out, a.first), out_real(*out, a.second));
}

void set_line_cap_attr(EmulationState& emu, const EmuElement& e) {
  end_attribute(emu, e, line(emu).caps, kCapKinds, C_SetLineCapAttr);
}

void set_line_end_style_attr(EmulationState& emu, const EmuElement& e) {
  end_attribute(emu, e, line(emu).end_styles, kEndStyles, C_SetLineEndStyleAttr);
}

void set_marker_ind(EmulationState& emu, const EmuElement& e) {
  attr_set_bundle_index(emu, e, marker(emu), &MarkerArea::type_selector, &MarkerArea::size_selector,
                        &MarkerArea::colour_selector);
}

void set_marker_type(EmulationState& emu, const EmuElement& e) {
  attr_set_stroke_type(emu, e, bundle_entry(marker(emu).entries, marker(emu).type_selector).type,
                       false);
}

void set_marker_size(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const double size = r.vdc();
  if (r.short_read) return;
  // The area keeps the size that was read even when the driver is sent 0 below, so code that reads
  // the area later still finds the real value.
  bundle_entry(marker(emu).entries, marker(emu).size_selector).width = size;
  // A 3-D driver scales a relative marker size itself: it gets 0 and its own default.
  const bool relative = emu.descriptors.marker_size_mode != 0;
  const double sent = relative && attr_three_d_pass_through(emu) ? 0.0 : size;
  attr_send(emu, el::kMarkerSize, binding::marker_size(out_vdc(*attr_output(emu), sent)));
}

void set_marker_colr(EmulationState& emu, const EmuElement& e) {
  attr_set_colour(emu, e, bundle_entry(marker(emu).entries, marker(emu).colour_selector).colour,
                  CSetMarkerColr);
}

constexpr EmuRow kRows[] = {
    {el::kLineBundleIndex, set_line_ind},
    {el::kLineType, set_line_type},
    {el::kLineWidth, set_line_width},
    {el::kLineColour, set_line_colr},
    {el::kLineTypeExtended, set_line_type_ex},
    {el::kLineCapType, set_line_cap_type},
    {el::kLineJoinType, set_line_join_type},
    {el::kLineCapAttribute, set_line_cap_attr},
    {el::kLineEndStyleAttribute, set_line_end_style_attr},
    {el::kMarkerBundleIndex, set_marker_ind},
    {el::kMarkerType, set_marker_type},
    {el::kMarkerSize, set_marker_size},
    {el::kMarkerColour, set_marker_colr},
};

}  // namespace

// The span points at a constant array with static lifetime, so a caller may hold it for as long as
// the program runs.
std::span<const EmuRow> emu_rows_line_marker_attributes() { return kRows; }

}  // namespace metaink::emulation
