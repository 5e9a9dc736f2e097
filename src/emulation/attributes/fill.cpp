// Fill, edge, pattern, colour table and gradient attributes. When the layer will draw a fill
// itself (hatch, geometric pattern, gradient) the driver is told hollow or solid while the
// area keeps the real interior style, so that the driver does not paint its own version too.
#include <cmath>
#include <cstring>
#include <vector>

#include "emulation/attributes/send.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;
using binding::index;
using binding::integer;
using binding::word;

// Stored in place of a hatch or pattern index that lies outside the layer's range. The driver is
// still sent the index from the element.
constexpr std::int32_t kReplacementIndex = 1;
constexpr std::uint16_t kLastStyle = 7;
constexpr std::int16_t kLastJoin = 2;
constexpr std::int32_t kAnyPrimitive = -1;
constexpr std::int32_t kUnpackedPrecision = -32768;  // counts as 1 bit per cell
constexpr std::size_t kRgbBytes = 3;

FillArea& fill(EmulationState& emu) { return emu.attributes.fill; }
EdgeArea& edge(EmulationState& emu) { return emu.attributes.edge; }
// Finds the bundle entry from which the interior style is taken. Each aspect has a selector of its
// own, so the style, the colour and the hatch index in force may come from different entries. The
// entry is looked up afresh at every call because the selector can change between calls.
FillBundleEntry& style_entry(EmulationState& emu) {
  return bundle_entry(fill(emu).entries, fill(emu).style_selector);
}

// Tells the driver a style without touching the bundle entry. That separation lets the driver be
// hollow while the layer still remembers a hatch.
void send_interior_style(EmulationState& emu, std::uint16_t style) {
  attr_send(emu, el::kInteriorStyle, word(style));
}

void set_fill_ind(EmulationState& emu, const EmuElement& e) {
  attr_set_bundle_index(emu, e, fill(emu), &FillArea::style_selector, &FillArea::colour_selector,
                        &FillArea::hatch_selector, &FillArea::pattern_selector);
  // Changing the selectors can bring another interior style or hatch into force without an element
  // that sets either, so the decisions drawn from them are refreshed here too.
  attr_sync_fill_decisions(emu);
}

void set_fill_int_style(EmulationState& emu, const EmuElement& e) {
  std::uint16_t style = 0;
  if (!attr_process(emu, e) || !read_word(e, style)) return;
  // A style above 7 is not stored, so the entry keeps its earlier one and the layer goes on with a
  // style it knows.
  if (style <= kLastStyle) style_entry(emu).interior_style = style;
  // The refresh stands after the store and before the question whether to emulate, so that the
  // answer does not rest on the earlier style.
  attr_sync_fill_decisions(emu);
  // There are three outcomes: a style the driver can paint is sent as it is, a gradient is treated
  // on its own, and any other emulated style makes the driver hollow. In the last case the entry
  // keeps the requested style, and set_fill_hatch_ind relies on that when it decides whether to
  // switch the driver back.
  if (!emu_fill_needs_emulation(emu, kAnyPrimitive)) {
    send_interior_style(emu, style);
  } else if (style == kInteriorGradient) {
    // A driver with interpolated interiors gets the gradient as one; without them it paints
    // the area solid under the emulated gradient.
    if (!emu_capability_missing(emu, kCapInteriorStyle6)) return;
    // Here the entry itself becomes solid, not just the driver. Since that changes the style in
    // force, the decisions have to be refreshed a second time before the driver is told.
    style_entry(emu).interior_style = kInteriorSolid;
    attr_sync_fill_decisions(emu);
    send_interior_style(emu, kInteriorSolid);
  } else {
    send_interior_style(emu, kInteriorHollow);
  }
}

void set_fill_colr(EmulationState& emu, const EmuElement& e) {
  // The entry is chosen by the colour selector, not by the style selector, and the helper receives
  // its colour by reference together with the export that belongs to it.
  attr_set_colour(emu, e, bundle_entry(fill(emu).entries, fill(emu).colour_selector).colour,
                  CSetFillColr);
}

void set_fill_mode(EmulationState& emu, const EmuElement& e) {
  std::uint16_t mode = 0;
  if (!attr_process(emu, e) || !read_word(e, mode)) return;
  bundle_entry(fill(emu).entries, fill(emu).mode_selector).fill_mode = mode;
  C_SetFillMode(attr_output(emu), mode);
}

void set_fill_hatch_ind(EmulationState& emu, const EmuElement& e) {
  std::int32_t v = 0;
  if (!attr_process(emu, e) || !read_index(e, v)) return;
  const IndexRanges& ranges = emu.attributes.ranges;
  // Zero is refused even when the range spans it. With a range of -6 to 6, for example, -3 is kept
  // as -3, while 0 and 9 are both stored as 1.
  const std::int32_t kept =
      v == 0 || v < ranges.lowest_hatch || v > ranges.highest_hatch ? kReplacementIndex : v;
  bundle_entry(fill(emu).entries, fill(emu).hatch_selector).hatch_index = kept;
  attr_sync_fill_decisions(emu);
  // Hatching depends on the entry that the style selector names, which may be a different one from
  // the entry whose hatch index has just been set. When the style is not hatch, only the index
  // changes and the driver's interior style is left alone.
  const bool hatched = style_entry(emu).interior_style == kInteriorHatch;
  // The question is put with the index that was kept, but the driver is sent the one that came in
  // the element. An emulated hatch index is not sent at all.
  if (!emu_hatch_needs_emulation(emu, kept)) {
    attr_send(emu, el::kHatchIndex, index(out_index(*attr_output(emu), v)));
    // A driver left hollow by an emulated hatch draws hatches again.
    if (hatched) send_interior_style(emu, kInteriorHatch);
  } else if (hatched) {
    // The driver is made hollow so that it does not paint its previous hatch under the one the
    // layer draws.
    send_interior_style(emu, kInteriorHollow);
  }
}

void set_fill_pat_ind(EmulationState& emu, const EmuElement& e) {
  std::int32_t v = 0;
  if (!attr_process(emu, e) || !read_index(e, v)) return;
  const IndexRanges& ranges = emu.attributes.ranges;
  // Unlike a hatch index, 0 gets no special treatment here: it is stored if the range includes it
  // and becomes 1 otherwise. The driver gets the element's own index either way.
  const std::int32_t kept =
      v < ranges.lowest_pattern || v > ranges.highest_pattern ? kReplacementIndex : v;
  bundle_entry(fill(emu).entries, fill(emu).pattern_selector).pattern_index = kept;
  attr_send(emu, el::kPatternIndex, index(out_index(*attr_output(emu), v)));
}

void set_edge_ind(EmulationState& emu, const EmuElement& e) {
  // The edge's three selectors move together to the new bundle index. The setters below then each
  // write to the entry named by the selector of their own aspect.
  attr_set_bundle_index(emu, e, edge(emu), &EdgeArea::type_selector, &EdgeArea::width_selector,
                        &EdgeArea::colour_selector);
}

void set_edge_type(EmulationState& emu, const EmuElement& e) {
  attr_set_stroke_type(emu, e, bundle_entry(edge(emu).entries, edge(emu).type_selector).type, true);
}

void set_edge_width(EmulationState& emu, const EmuElement& e) {
  attr_set_stroke_width(emu, e, bundle_entry(edge(emu).entries, edge(emu).width_selector).width,
                        &binding::ElementIoSlots::edge_widths);
}

void set_edge_colr(EmulationState& emu, const EmuElement& e) {
  attr_set_colour(emu, e, bundle_entry(edge(emu).entries, edge(emu).colour_selector).colour,
                  CSetEdgeColr);
}

void set_edge_vis(EmulationState& emu, const EmuElement& e) {
  std::uint16_t v = 0;
  if (!attr_process(emu, e) || !read_word(e, v)) return;
  // The state holds a plain 0 or 1, while the driver is sent the word unchanged: 5 is kept as 1
  // and sent as 5.
  edge(emu).visibility = v != 0 ? 1 : 0;
  // A captured figure draws its edges when it ends, with the visibility then in force.
  if (attr_figure_captured(emu)) return;
  attr_send(emu, el::kEdgeVisibility, word(v));
}

void set_edge_join_type(EmulationState& emu, const EmuElement& e) {
  std::uint16_t v = 0;
  if (!attr_process(emu, e) || !read_word(e, v)) return;
  // Seen as a signed value, a word such as 0xFFFF becomes -1 and fails the range test, so the area
  // keeps its earlier join. The driver receives the word whether it was kept or not.
  const auto join = static_cast<std::int16_t>(v);
  if (join >= 0 && join <= kLastJoin) edge(emu).join = v;
  C_SetEdgeJoinType(attr_output(emu), v);
}

void set_fill_ref_pt(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const element::Point p = r.point();
  if (r.short_read) return;
  // The reference point is kept as it came, without the transformation that set_pat_size applies
  // to its vectors. It is stored before the output lookup, so it is remembered even without a
  // driver.
  fill(emu).reference = {p.x, p.y};
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiPoint point = out_point(*out, p.x, p.y);
  attr_send(emu, el::kFillReferencePoint, binding::points(1, &point));
}

void set_pat_size(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const element::Point height = r.point();
  const element::Point width = r.point();
  if (r.short_read) return;
  // Each vector's x and y as a 16-byte vector; the flags stay as they came.
  double vectors[2][2] = {{height.x, height.y}, {width.x, width.y}};
  // The vectors are transformed in place, so the area and the driver get the same result. They go
  // as vectors and not as points, since a pattern's height and width are extents without a
  // position.
  xf_transform_points(emu, vectors, 2, XfPointKind::kVector2);
  fill(emu).pattern_size = {AreaPoint{vectors[0][0], vectors[0][1], height.flag},
                            AreaPoint{vectors[1][0], vectors[1][1], width.flag}};
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const CgiPoint points[2] = {out_point(*out, vectors[0][0], vectors[0][1]),
                              out_point(*out, vectors[1][0], vectors[1][1])};
  attr_send(emu, el::kPatternSize, binding::points(2, points));
}

// PATTERN TABLE: index, nx, ny and the local colour precision, then rows of whole bytes, or a
// pointer to them when the precision is negative.
void set_pat_table(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::int32_t pattern = r.index();
  const std::int32_t nx = r.integer();
  const std::int32_t ny = r.integer();
  const std::int32_t precision = r.integer();
  if (r.short_read || nx < 0 || ny < 0) return;
  // Precision 0 and the special value count as 1 bit. Otherwise the magnitude is the number of
  // bits, so -8 and 8 both give 8. It is taken in 64 bits because the lowest 32-bit integer has no
  // positive counterpart in 32 bits.
  const std::uint64_t bits =
      precision == 0 || precision == kUnpackedPrecision ? 1 : std::abs(std::int64_t{precision});
  // Every row is rounded up to whole bytes before it is multiplied by the number of rows. With nx
  // = 10, ny = 4 and 1 bit per cell, a row takes (10 + 7) / 8 = 2 bytes and the table 8.
  const std::uint64_t bytes =
      (bits * static_cast<std::uint64_t>(nx) + 7) / 8 * static_cast<std::uint64_t>(ny);
  // A table without cells, from nx or ny of 0, raises the error just as one too large for a signed
  // 32-bit size does.
  if (bytes == 0 || bytes > 0x7FFFFFFF) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  // The helper is given the precision because its sign tells whether the cells follow in the
  // record or lie behind a pointer. Null means that they could not be had, and the element is
  // dropped.
  const std::uint8_t* source = read_cells(r, precision, bytes);
  if (source == nullptr) return;
  std::vector<std::uint8_t> cells(source, source + bytes);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  CSetPatTable(out, out_index(*out, pattern), out_integer(*out, nx), out_integer(*out, ny),
               out_integer(*out, precision), cells.data());
}

// COLOUR TABLE: a start index, then RGB byte triples, each scaled into the output's colour
// precision and value extent.
//
// A driver that takes colour only by index has one table, the layer's colour list: the client's
// indexes reach it as the colours that the client's table gives them (the entry keeps that
// table), entered in the list, so the client's table itself must not overwrite it.
void set_colr_table(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  // This is the case of the driver that takes colour only by index: the element ends here, before
  // anything is read or sent.
  if (emu.core.real_colour_selection == 0) return;
  auto r = e.reader();
  const std::uint32_t start = r.u32();
  if (r.short_read) return;
  // The division drops an incomplete last triple: 10 bytes left give 3 colours and the tenth byte
  // is ignored. The raw read below therefore asks for no more than the record has.
  const std::size_t count = r.remaining() / kRgbBytes;
  const auto triples = r.raw(count * kRgbBytes);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  const auto first = static_cast<std::int32_t>(out_colour_index(*out, start));
  std::vector<CgiDirectColour> colours(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t channels[3] = {};
    binding::rgb8_to_colour(*out, &triples[kRgbBytes * i], channels);
    colours[i] = {channels[0], channels[1], channels[2]};
  }
  // A table without entries still reaches the driver, with a count of 0 and a null pointer.
  CSetColrTable(out, first, static_cast<std::int32_t>(count), count ? colours.data() : nullptr);
}

void set_interp_int_def(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const element::Point a = r.point();
  const element::Point b = r.point();
  const ColourSpec first = read_colour(r);
  const ColourSpec second = read_colour(r);
  const std::uint16_t style = r.word();
  if (r.short_read) return;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  // Conversion waits until the record has proved complete, so a short element converts no colours.
  // The definition is only passed on; the layer keeps no copy of it.
  const CgiPoint points[2] = {out_point(*out, a.x, a.y), out_point(*out, b.x, b.y)};
  const CgiColour colours[2] = {out_colour(emu, first), out_colour(emu, second)};
  CSetInterpIntDef(out, points, colours, style);
}

void set_geo_pat_draw_style(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  GeoPatternDrawStyle s;
  s.first = r.integer();
  s.kind = r.word();
  s.second = r.integer();
  for (auto& mode : s.modes) mode = r.word();
  s.scale = r.real();
  s.x = r.vdc();
  s.y = r.vdc();
  if (r.short_read) return;
  // An emulated pattern keeps the style unconverted, as the layer works with it itself. When the
  // driver draws the pattern, the values are converted and sent, and the stored style is not
  // changed.
  if (emu_must_emulate(emu, kCapGeometricPattern)) {
    emu.attributes.geo_pattern = s;
    return;
  }
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  CgiPatternDrawStyle sent{};
  sent.first = out_integer(*out, s.first);
  sent.kind = s.kind;
  sent.second = out_integer(*out, s.second);
  std::memcpy(sent.modes, s.modes.data(), sizeof sent.modes);
  sent.scale = out_real(*out, s.scale);
  sent.x = out_vdc(*out, s.x);
  sent.y = out_vdc(*out, s.y);
  C_SetGeoPatDrawStyle(out, &sent);
}

GradientState& gradient(EmulationState& emu) { return emu.attributes.gradient; }

void set_gradient_offset(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::int32_t x = r.integer();
  const std::int32_t y = r.integer();
  const std::uint16_t kind = r.word();
  if (r.short_read) return;
  gradient(emu).x_offset = x;
  gradient(emu).y_offset = y;
  gradient(emu).offset_kind = kind;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  attr_send(emu, el::kGradientOffset, integer(out_integer(*out, x)), integer(out_integer(*out, y)),
            word(kind));
}

// Shared by the gradient edge and angle, which differ only in where the value is kept. The caller
// passes that place by reference, and the element's own code is used again for sending, so no
// separate code argument is needed. The kept value changes only when the integer was complete.
void gradient_integer(EmulationState& emu, const EmuElement& e, std::int32_t& kept) {
  std::int32_t v = 0;
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  v = r.integer();
  if (r.short_read) return;
  kept = v;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  attr_send(emu, e.code, integer(out_integer(*out, v)));
}

void set_gradient_edge(EmulationState& emu, const EmuElement& e) {
  gradient_integer(emu, e, gradient(emu).edge);
}

void set_gradient_angle(EmulationState& emu, const EmuElement& e) {
  gradient_integer(emu, e, gradient(emu).angle);
}

// GRADIENT DESCRIPTION: first value, second value, n, n stop positions, n + 1 colours.
void set_gradient_description(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint32_t first = r.u32();
  const std::uint32_t second = r.u32();
  const std::int32_t n = r.integer();
  if (r.short_read || n < 0) return;
  // Each stop takes at least 8 bytes and each colour 32: a count the record cannot hold is
  // dropped before anything is allocated.
  const std::uint64_t needed = 8 * std::uint64_t(n) + kColourSpecBytes * (std::uint64_t(n) + 1);
  // For n = 2 the sum is 8 * 2 + 32 * 3 = 112 bytes. The 8 bytes of slack make this a rough bound
  // that only limits the allocations; the exact test is short_read after all the reads.
  if (needed > r.remaining() + 8) return;
  GradientState& g = gradient(emu);
  // From here on the earlier gradient is gone. If the count is 0 or the values turn out short,
  // first and second hold the new values while the lists are empty and count is 0, so count has to
  // be consulted before the stops are used.
  g.positions.clear();
  g.colours.clear();
  g.count = 0;
  g.first = first;
  g.second = second;
  if (n == 0) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  std::vector<double> positions(static_cast<std::size_t>(n));
  for (double& p : positions) p = r.real();
  // There is one colour more than there are stops: 3 stops come with 4 colours.
  std::vector<ColourSpec> colours(static_cast<std::size_t>(n) + 1);
  for (ColourSpec& c : colours) c = read_colour(r);
  if (r.short_read) return;
  // The lists and the count are set together and only after a complete read, so count always
  // matches the number of positions. They are kept in their original precision, and the converted
  // copies below are made for the driver alone.
  g.positions = std::move(positions);
  g.colours = std::move(colours);
  g.count = static_cast<std::uint32_t>(n);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  std::vector<CgiValue> stops(g.positions.size());
  for (std::size_t i = 0; i < stops.size(); ++i) stops[i] = out_real(*out, g.positions[i]);
  std::vector<CgiColour> sent(g.colours.size());
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = out_colour(emu, g.colours[i]);
  // The export takes the second value before the stops and the first value as its last argument,
  // the reverse of their order in the record.
  C_SetGradientDescription(out, out_integer(*out, static_cast<std::int32_t>(second)),
                           out_integer(*out, n), stops.data(), sent.data(),
                           out_integer(*out, static_cast<std::int32_t>(first)));
}

void set_gradient_style(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t style = r.word();
  const double aspect = r.real();
  if (r.short_read) return;
  gradient(emu).style = style;
  gradient(emu).aspect = aspect;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  attr_send(emu, el::kGradientStyle, word(style), binding::real(out_real(*out, aspect)));
}

// Gradient position: five reals, then a matrix block (real, real, VDC, real, real, VDC), passed
// on as they stand.
void add_gradient_pos(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  double values[5] = {};
  for (double& v : values) v = r.real();
  double block[6] = {};
  for (double& v : block) v = r.real();
  if (r.short_read) return;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  CgiValue reals[5];
  for (int i = 0; i < 5; ++i) reals[i] = out_real(*out, values[i]);
  // Places 2 and 5 of the block are the VDC ones and use the VDC precision; the other four use the
  // real precision. The two can differ in the output, so the places must not be mixed.
  CgiMatrixBlock m{};
  m.ab[0] = out_real(*out, block[0]);
  m.ab[1] = out_real(*out, block[1]);
  m.tx = out_vdc(*out, block[2]);
  m.cd[0] = out_real(*out, block[3]);
  m.cd[1] = out_real(*out, block[4]);
  m.ty = out_vdc(*out, block[5]);
  C_AddGradientPos(out, reals[0], reals[1], reals[2], reals[3], reals[4], &m);
}

// Pairs each element code with its setter. The setters share one signature so that they fit the
// same table, including the two for the gradient edge and angle that merely choose where the
// common routine stores its value.
constexpr EmuRow kRows[] = {
    {el::kFillBundleIndex, set_fill_ind},
    {el::kInteriorStyle, set_fill_int_style},
    {el::kFillColour, set_fill_colr},
    {el::kFillMode, set_fill_mode},
    {el::kHatchIndex, set_fill_hatch_ind},
    {el::kPatternIndex, set_fill_pat_ind},
    {el::kEdgeBundleIndex, set_edge_ind},
    {el::kEdgeType, set_edge_type},
    {el::kEdgeWidth, set_edge_width},
    {el::kEdgeColour, set_edge_colr},
    {el::kEdgeVisibility, set_edge_vis},
    {el::kEdgeJoinType, set_edge_join_type},
    {el::kFillReferencePoint, set_fill_ref_pt},
    {el::kPatternTable, set_pat_table},
    {el::kPatternSize, set_pat_size},
    {el::kColourTable, set_colr_table},
    {el::kInterpolatedInterior, set_interp_int_def},
    {el::kGeometricPatternDrawStyle, set_geo_pat_draw_style},
    {el::kGradientOffset, set_gradient_offset},
    {el::kGradientEdge, set_gradient_edge},
    {el::kGradientAngle, set_gradient_angle},
    {el::kGradientDescription, set_gradient_description},
    {el::kGradientStyle, set_gradient_style},
    {el::kGradientPosition, add_gradient_pos},
};

}  // namespace

std::span<const EmuRow> emu_rows_fill_attributes() { return kRows; }

}  // namespace metaink::emulation
