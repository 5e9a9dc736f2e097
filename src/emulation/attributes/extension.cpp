// Extension attributes. The layer keeps what its own emulations need (current point, 3-D,
// meshes, surfaces, DeviceN image state) and absorbs what it emulates; the rest goes to the real
// driver unchanged or converted to the output's precisions. Every count and length is checked
// against the record first: an element whose fields do not fit is dropped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emulation/attributes/send.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

namespace el = element;
using element::RecordReader;

// Capability numbers put to emu_must_emulate. When the answer is yes, the matching setter keeps
// the values in the layer's state and sends nothing to the driver.
constexpr std::uint32_t kCapabilityExtrusion = 85;
constexpr std::uint32_t kCapabilityRectMesh = 86;
constexpr std::uint16_t kExtrusionOn = 1;
constexpr std::uint16_t kClosed = 1;
constexpr std::uint16_t kRunAttributes = 3;
// Lower bound for both ruling counts, applied by set_rulings before it stores them.
constexpr std::int32_t kLeastRulings = 2;
constexpr std::size_t kMaskHead = 32;
constexpr std::size_t kPageReals = 8;
constexpr std::size_t kLayerValues = 6;
constexpr std::size_t kLayerIndexes = 4;
constexpr std::size_t kCurveBytes = 32;
// Size of one double. It serves as the alignment step of repeated structures and as the room that
// one real or VDC value takes when a count is checked against the bytes left.
constexpr std::size_t kDoubleBytes = 8;

// Returns a reference into the emulation state, so what the setters write through it is still
// there when later elements are handled.
ExtensionState& ext(EmulationState& emu) { return emu.attributes.extension; }

// Takes four bytes as they lie in the record and copies them with memcpy, because the record's
// address need not be aligned for a 32-bit value. Too few bytes give 0, which is also a valid
// value, so callers test short_read before they use the result.
std::uint32_t raw_u32(RecordReader& r) {
  std::uint32_t v = 0;
  const auto bytes = r.raw(sizeof v);
  if (bytes.size() == sizeof v) std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

// Single-byte counterpart of raw_u32: a record that has run out gives 0, and the caller tells that
// from a real 0 by short_read.
std::uint8_t raw_u8(RecordReader& r) {
  const auto bytes = r.raw(1);
  return bytes.empty() ? 0 : bytes[0];
}

// The matrix block of symbol matrices and gradient positions: real, real, VDC, real, real, VDC.
CgiMatrixBlock read_matrix_block(RecordReader& r, const binding::Context& out) {
  // Each field is read in a statement of its own because every read moves the reader on: the order
  // of these lines is the order of the fields in the record. The block is filled even when the
  // record is short, so callers test short_read before they send it.
  CgiMatrixBlock m{};
  m.ab[0] = out_real(out, r.real());
  m.ab[1] = out_real(out, r.real());
  m.tx = out_vdc(out, r.vdc());
  m.cd[0] = out_real(out, r.real());
  m.cd[1] = out_real(out, r.real());
  m.ty = out_vdc(out, r.vdc());
  return m;
}

// Runs `body` with the element's reader and the output context once the element is to be
// processed and the output has a driver to take it.
template <typename Body>
void with_output(EmulationState& emu, const EmuElement& e, Body body) {
  // The process test comes before the output lookup, so it runs even when there is no driver. The
  // body then gets a fresh reader at the start of the element and need not test the output for
  // null, but it must still check short_read itself before it calls an export.
  if (!attr_process(emu, e)) return;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  auto r = e.reader();
  body(r, *out);
}

// ---- State that the layer keeps ----------------------------------------------------------------

void set_cur_position(EmulationState& emu, const EmuElement& e) {
  // While a spool is written the position is only kept, for an inquiry; the replay stores or
  // sends it.
  const bool keep_only = emu_spool_writing(emu);
  // While a spool is being written the short-circuit skips attr_process altogether; in every other
  // case its refusal ends the call.
  if (!keep_only && !attr_process(emu, e)) return;
  auto r = e.reader();
  const element::Point p = r.point();
  // Leaving here keeps the earlier position, since nothing has been stored yet.
  if (r.short_read) return;
  AreaPoint point{p.x, p.y, p.flag};
  // The point is transformed in place, so the position stored below and the one sent to the driver
  // are both the transformed one, also while a spool is written.
  xf_transform_points(emu, &point, 1, XfPointKind::kPoint);
  ext(emu).current = {point.x, point.y};
  binding::Context* out = attr_output(emu);
  if (out == nullptr || keep_only) return;
  const CgiPoint sent = out_point(*out, point.x, point.y);
  C_SetCurPosition(out, &sent);
}

void set_cur_pos_mode(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t mode = r.word();
  if (r.short_read) return;
  // The word is kept as it came, without a range check, and the same value goes to the export. An
  // enumeration has no precision to convert.
  ext(emu).current_mode = mode;
  C_SetCurPosMode(attr_output(emu), mode);
}

void set_view_status(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::int32_t id = r.index();
  const std::uint16_t status = r.word();
  if (r.short_read) return;
  // The status has one of two destinations: the driver when 3-D passes through, or the layer's own
  // view table. The table is not updated in the pass-through case.
  if (attr_three_d_pass_through(emu)) {
    binding::Context* out = attr_output(emu);
    if (out != nullptr) C_SetViewStatus(out, out_index(*out, id), status);
    return;
  }
  // Only a view already in the table takes the status. An unknown id is ignored and no entry is
  // made for it. The index is signed in the record and the lookup converts it to unsigned, so -1
  // would be looked up as 4294967295.
  const auto view = ext(emu).views.find(static_cast<std::uint32_t>(id));
  if (view != ext(emu).views.end()) view->second = status;
}

void set_extrusion(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  double v[3] = {};
  for (double& x : v) x = r.real();
  const std::uint16_t mode = r.word();
  if (r.short_read) return;
  // When the driver can extrude, the direction goes out in its real precision and the layer's own
  // extrusion state stays as it was.
  if (!emu_must_emulate(emu, kCapabilityExtrusion)) {
    binding::Context* out = attr_output(emu);
    if (out == nullptr) return;
    const CgiValue direction[3] = {out_real(*out, v[0]), out_real(*out, v[1]),
                                   out_real(*out, v[2])};
    C_SetExtrusion(out, direction, mode);
    return;
  }
  ExtensionState& x = ext(emu);
  // Only mode 1 turns the emulated extrusion on; any other word turns it off. Turning it off
  // leaves the last direction in place, so extrusion_on has to be consulted before the vector is
  // used.
  x.extrusion_on = mode == kExtrusionOn ? 1 : 0;
  if (mode == kExtrusionOn) std::copy(v, v + 3, x.extrusion);
}

void set_rect_mesh_attrs(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::int32_t rows = r.integer();
  const std::int32_t columns = r.integer();
  // Initialisers in braces are evaluated from left to right, so these two reads take the row mode
  // first and the column mode second. As arguments of a function call their order would not be
  // fixed.
  const std::uint16_t modes[2] = {r.word(), r.word()};
  if (r.short_read) return;
  // The mesh is described either to the layer or to the driver, never to both. For the layer the
  // mode words shrink to flags: 1 gives 1 and any other word gives 0. The driver gets both words
  // unchanged.
  if (emu_must_emulate(emu, kCapabilityRectMesh)) {
    ExtensionState& x = ext(emu);
    x.mesh_rows = rows;
    x.mesh_columns = columns;
    x.rows_closed = modes[0] == kClosed ? 1 : 0;
    x.columns_closed = modes[1] == kClosed ? 1 : 0;
    return;
  }
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  C_SetRectMeshAttrs(out, out_integer(*out, rows), out_integer(*out, columns), modes);
}

// OBJECT ATTRIBUTES: kind, a u32 count, then per run an 8-aligned {u32 points, width, two
// enumerations}.
void set_object_attributes(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t kind = r.word();
  const std::uint32_t n = r.u32();
  // Run attributes are the one kind handled here; an element of another kind is dropped without
  // being stored or sent.
  if (r.short_read || kind != kRunAttributes) return;
  constexpr std::size_t kRunBytes = 24;
  // This bounds n before the vector is allocated, and the product is taken in 64 bits so that a
  // large count cannot wrap. A run takes 24 bytes with its padding, but the last one may end
  // without its tail padding, hence the slack of 8 bytes: two runs pass with 40 bytes left. The
  // short_read test after the loop catches what this lets through.
  if (std::uint64_t{n} * kRunBytes > r.remaining() + kDoubleBytes) return;
  std::vector<ObjectRun> runs(n);
  for (ObjectRun& run : runs) {
    // The alignment comes before each run, the first included, because the fields ahead of the
    // list need not end on a multiple of 8 and a run's two closing words do not fill its stride.
    r.align(kDoubleBytes);
    run.points = r.u32();
    run.line_width = r.vdc();
    run.edge_visible = r.word();
    run.new_polyline = r.word();
  }
  // The runs are gathered in a local vector first, so a short record adds none of them to the
  // layer's list.
  if (r.short_read) return;
  if (!attr_three_d_pass_through(emu)) {
    // Runs are appended to those of earlier elements instead of replacing them. Nothing in this
    // setter empties the list.
    auto& list = ext(emu).runs;
    list.insert(list.end(), runs.begin(), runs.end());
    return;
  }
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  std::vector<CgiObjectAttribute> sent(n);
  for (std::size_t i = 0; i < n; ++i)
    sent[i] = {runs[i].points, out_vdc(*out, runs[i].line_width), runs[i].edge_visible,
               runs[i].new_polyline};
  C_SetObjectAttributes(out, kind, n, sent.data());
}

void set_surface_attrs(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const auto nu = static_cast<std::uint32_t>(r.integer());
  const auto nv = static_cast<std::uint32_t>(r.integer());
  const std::uint16_t modes[3] = {r.word(), r.word(), r.word()};
  if (r.short_read) return;
  // Surface attributes are only kept; no branch here sends them to a driver.
  SurfaceBlock& s = ext(emu).surface;
  s.control_points = nu * nv;
  s.nu = nu;
  s.nv = nv;
  // The two flags are the reverse of the words in the record: a word of 0 sets the flag to 1 and
  // any other word sets it to 0. The third word is kept unchanged.
  s.uniform_u = modes[0] == 0 ? 1 : 0;
  s.uniform_v = modes[1] == 0 ? 1 : 0;
  s.third = modes[2];
}

// CURVE AND SURFACE PARAMETERS: direction (u16), order, start, end, a u32 knot count, knots.
void set_curve_surface_parameters(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::uint16_t direction = r.word();
  const std::int32_t order = r.integer();
  const double start = r.real();
  const double end = r.real();
  const std::uint32_t k = r.u32();
  // A knot is an 8-byte real, so the count is tested against the bytes left before memory is taken
  // for it. With k = 10 at least 80 bytes must remain.
  if (r.short_read || std::uint64_t{k} * kDoubleBytes > r.remaining()) return;
  std::vector<double> knots(k);
  for (double& knot : knots) knot = r.real();
  if (r.short_read) return;
  // Direction 0 selects the first entry and every other word the second, so the subscript stays
  // within the two directions whatever the record holds.
  SurfaceDirection& d = ext(emu).surface.directions[direction != 0 ? 1 : 0];
  d.order = static_cast<std::uint32_t>(order);
  d.start = start;
  d.end = end;
  d.knot_count = k;
  auto& list = ext(emu).knots;
  // All directions share one knot list, and each remembers where its own knots begin. The start
  // must be taken before the insertion: with 6 knots in the list and k = 8, first_knot becomes 6
  // and the list grows to 14. Without knots the start is 0 and knot_count tells that there are
  // none.
  d.first_knot = k > 0 ? list.size() : 0;
  list.insert(list.end(), knots.begin(), knots.end());
}

void set_rulings(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  auto r = e.reader();
  const std::int32_t first = r.integer();
  const std::int32_t second = r.integer();
  if (r.short_read) return;
  // Values below 2 are raised and larger ones kept: a record with 0 and 5 stores 2 and 5. Negative
  // counts are caught too, because the comparison is made on signed values.
  ext(emu).rulings[0] = std::max(first, kLeastRulings);
  ext(emu).rulings[1] = std::max(second, kLeastRulings);
}

// Consumes an element that has no state here and no export: attr_process is called for its own
// effect and its answer is not needed.
void absorb(EmulationState& emu, const EmuElement& e) { attr_process(emu, e); }

void begin_device_n_image(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [&](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = raw_u32(r);
    if (r.short_read) return;
    // The image counts as open only when its parameter was complete and there is a driver to
    // receive it. The flag is set before the driver is called.
    ext(emu).device_n_open = 1;
    C_BeginDeviceNImage(&out, a);
  });
}

void end_device_n_image(EmulationState& emu, const EmuElement& e) {
  if (!attr_process(emu, e)) return;
  // The flag is cleared even when there is no driver, so an image never stays open in the layer
  // after its end element has been processed.
  ext(emu).device_n_open = 0;
  if (binding::Context* out = attr_output(emu)) C_EndDeviceNImage(out);
}

// ---- Colour profiles ---------------------------------------------------------------------------

void begin_colr_profile_list(EmulationState& emu, const EmuElement& e) {
  if (attr_process(emu, e)) C_BeginColorProfileList(attr_output(emu));
}

void end_colr_profile_list(EmulationState& emu, const EmuElement& e) {
  if (attr_process(emu, e)) C_EndColorProfileList(attr_output(emu));
}

// The same code carries a block-text word spacing (one real): a colour profile is a string that
// fills the record exactly.
void add_colr_profile(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [&](RecordReader& r, binding::Context& out) {
    // The length is taken before anything is read, because the comparison below needs the size of
    // the element and not of the part left over.
    const std::size_t length = r.length();
    const std::string_view name = r.string();
    // The string consists of a 4-byte count and its characters, and the two together must fill the
    // record: a name of 12 characters needs a length of exactly 16. Any other content under the
    // same code is ignored here.
    if (r.short_read || sizeof(std::uint32_t) + name.size() != length) return;
    std::string converted;
    // A name that cannot be converted is dropped. The local string owns the converted text and has
    // to live until the export returns, since the export is given a pointer into it.
    if (!attr_convert_string(emu, name, converted)) return;
    C_AddColorProfile(&out, converted.c_str());
  });
}

// ---- Pass-through ------------------------------------------------------------------------------

void eps_mode(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint16_t mode = r.word();
    if (!r.short_read) C_EPSMode(&out, mode);
  });
}

// FONT WIDTHS: font index, a u16, a count, the widths as VDC values.
void set_font_widths(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::int32_t font = r.index();
    const std::uint16_t w = r.word();
    const std::int32_t n = r.integer();
    // A negative count has to be refused before the conversion to unsigned, which would make it
    // enormous. The room for n widths is then checked before the vector is allocated. A count of 0
    // passes and is sent on with no widths.
    if (r.short_read || n < 0 || std::uint64_t(n) * kDoubleBytes > r.remaining()) return;
    std::vector<CgiValue> widths(static_cast<std::size_t>(n));
    for (CgiValue& width : widths) width = out_vdc(out, r.vdc());
    if (r.short_read) return;
    C_SetFontWidths(&out, out_index(out, font), w, out_integer(out, n), widths.data());
  });
}

void set_font_widths_index(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::int32_t font = r.index();
    if (!r.short_read) C_SetFontWidthsIndex(&out, out_index(out, font));
  });
}

void set_color_name(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::int32_t a = r.integer();
    const std::int32_t b = r.integer();
    // The characters in the record are delimited by a count, while the export takes a
    // zero-terminated string, so they are copied into a string that supplies the zero.
    const std::string name(r.string());
    if (!r.short_read) C_SetColorName(&out, out_integer(out, a), out_integer(out, b), name.c_str());
  });
}

// CHARACTER MAP: two u32, a u16, a count, the count's 16-bit map words.
void set_char_map(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = r.u32();
    const std::uint32_t b = r.u32();
    const std::uint16_t c = r.word();
    const std::int32_t n = r.integer();
    // Each map word takes 2 bytes, so a count of 100 needs 200 bytes to be left. As with the font
    // widths, the sign is tested first and the room second, both before the allocation.
    if (r.short_read || n < 0 || std::uint64_t(n) * 2 > r.remaining()) return;
    std::vector<std::uint16_t> map(static_cast<std::size_t>(n));
    for (std::uint16_t& v : map) v = r.word();
    if (!r.short_read) C_SetCharMap(&out, a, b, c, out_integer(out, n), map.data());
  });
}

void set_char_map_index(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t map = r.u32();
    if (!r.short_read) C_SetCharMapIndex(&out, map);
  });
}

void set_drop_shadow_mode(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint16_t mode = r.word();
    if (!r.short_read) C_SetDropShadowMode(&out, mode);
  });
}

// DROP SHADOW SPECIFICATIONS: as many 8-aligned specifications as the record holds.
void set_drop_shadow_specs(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [&](RecordReader& r, binding::Context& out) {
    std::vector<CgiDropShadow> specs;
    for (;;) {
      // Aligning before the end test matters: padding after the last specification is skipped
      // first, so it is not taken for the start of another one.
      r.align(kDoubleBytes);
      if (r.at_end()) break;
      CgiDropShadow s{};
      s.kind = r.word();
      // The colour is held in its unconverted form until the whole specification has been read.
      // The other fields are converted at once, which does no harm when s is then thrown away.
      const ColourSpec colour = read_colour(r);
      s.index = out_index(out, r.index());
      s.offsets[0] = out_vdc(out, r.vdc());
      s.offsets[1] = out_vdc(out, r.vdc());
      s.reals[0] = out_real(out, r.real());
      s.reals[1] = out_real(out, r.real());
      s.mode = r.word();
      s.first = out_real(out, r.real());
      s.second = out_real(out, r.real());
      // A specification that is cut short ends the loop and is dropped, but the complete ones
      // before it are still sent.
      if (r.short_read) break;
      s.colour = out_colour(emu, colour);
      specs.push_back(s);
    }
    constexpr std::size_t kMostSpecs = 32767;  // the export's count is 16 bits
    // A record without one complete specification raises the same error as one with too many. The
    // upper limit is what makes the narrowing of the count to 16 bits below lossless.
    if (specs.empty() || specs.size() > kMostSpecs) {
      emu_raise(emu, kErrorNoMemory);
      return;
    }
    C_SetDropShadowSpecs(&out, static_cast<std::int16_t>(specs.size()), specs.data());
  });
}

void set_overprint_stroke(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    // The flag is a single byte here, unlike the mode elements above that carry a 16-bit word.
    const std::uint8_t flag = raw_u8(r);
    if (!r.short_read) C_SetOverprintStroke(&out, flag);
  });
}

void set_overprint_fill(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint8_t flag = raw_u8(r);
    if (!r.short_read) C_SetOverprintFill(&out, flag);
  });
}

void begin_mesh_fill(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    // The two values are read in statements of their own because C++ does not fix the order in
    // which the arguments of a call are evaluated; read inside the call, they could change places.
    const std::uint32_t a = raw_u32(r);
    const std::uint32_t b = raw_u32(r);
    if (!r.short_read) C_BeginMeshFill(&out, a, b);
  });
}

// Elements without parameters, passed on through their export.
template <auto Export>
void empty_element(EmulationState& emu, const EmuElement& e) {
  // The export is a template argument, so each row of the table gets its own handler with the
  // common signature. These elements have no fields, hence no reader and no length check.
  if (!attr_process(emu, e)) return;
  if (binding::Context* out = attr_output(emu)) Export(out);
}

// MESH FILL COLOURS: three raw u32, a colour, two raw u32, a real, and a data record when the
// element has one.
void set_mesh_fill_colors(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [&](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = raw_u32(r);
    const std::uint32_t b = raw_u32(r);
    const std::uint32_t c = raw_u32(r);
    const ColourSpec colour = read_colour(r);
    const std::uint32_t d = raw_u32(r);
    const std::uint32_t f = raw_u32(r);
    const double real = r.real();
    // An element whose first value is 0 is dropped, even if all its other fields are present.
    if (r.short_read || a == 0) return;
    std::span<const std::uint8_t> data;
    // The data record is optional, so the end is tested before it is read. An element that ends
    // here is complete and goes out with length 0 and a null pointer; one that begins a data
    // record but cuts it short is dropped.
    if (!r.at_end()) {
      data = r.data();
      if (r.short_read) return;
    }
    const CgiColour sent = out_colour(emu, colour);
    // The arguments do not follow the record: d and f come before the data in the element but
    // after it in the call.
    C_SetMeshFillColors(&out, a, b, c, &sent,
                        out_integer(out, static_cast<std::int32_t>(data.size())),
                        data.empty() ? nullptr : data.data(), d, f, out_real(out, real));
  });
}

// MESH CURVE: a u16 curve count and 2 bytes, a u32, 8 bytes, then 32 bytes per curve.
void add_mesh_curve(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    CgiMeshCurveHeader header{};
    const auto head = r.raw(sizeof header);
    // The size is tested before the copy because the view may hold fewer bytes than the header
    // needs. The curve count used next comes out of this header.
    if (head.size() != sizeof header) return;
    std::memcpy(&header, head.data(), sizeof header);
    // The product is taken as size_t; with the largest count, 65535, it is 2097120 bytes. No
    // curves at all makes the element void.
    const auto curves = r.raw(std::size_t{header.curves} * kCurveBytes);
    if (r.short_read || header.curves == 0) return;
    const std::vector<std::uint8_t> copy(curves.begin(), curves.end());
    C_AddMeshCurve(&out, &header, copy.data());
  });
}

// A u32 count and a data record of that many doubles.
using DoublesExport = void (*)(BindingContext*, std::uint32_t, const double*);

// One handler for the exports that share this shape, each given as a template argument. The
// doubles are passed on bit for bit, without conversion to the output's real precision, which the
// exports' const double* asks for.
template <DoublesExport Export>
void double_array(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t n = raw_u32(r);
    const auto bytes = r.data();
    // The count and the data must agree exactly: n = 3 needs a data record of 24 bytes, no more
    // and no less. An empty array with n = 0 agrees as well and is sent; the memcpy is skipped for
    // it because an empty vector may give a null pointer.
    if (r.short_read || bytes.size() != std::uint64_t{n} * kDoubleBytes) return;
    std::vector<double> values(n);
    if (n) std::memcpy(values.data(), bytes.data(), bytes.size());
    Export(&out, n, values.data());
  });
}

void begin_mask(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    CgiMask mask{};
    // The head is only a view at this point. It is copied into the block after the short_read
    // test, since with a short record it may not hold all 32 bytes.
    const auto head = r.raw(kMaskHead);
    mask.a = raw_u32(r);
    mask.b = raw_u32(r);
    mask.c = raw_u32(r);
    mask.r1 = out_real(out, r.real());
    mask.r2 = out_real(out, r.real());
    if (r.short_read) return;
    std::memcpy(mask.head, head.data(), kMaskHead);
    C_BeginMask(&out, &mask);
  });
}

void add_symbol_matrix(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const CgiMatrixBlock m = read_matrix_block(r, out);
    if (!r.short_read) C_AddSymbolMatrix(&out, &m);
  });
}

void add_transparency_data(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const CgiValue a = out_real(out, r.real());
    const CgiValue b = out_real(out, r.real());
    const std::uint32_t c = raw_u32(r);
    if (!r.short_read) C_AddTransparencyData(&out, a, b, c);
  });
}

void fill_stroke_open_curve(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = raw_u32(r);
    const std::uint32_t b = raw_u32(r);
    const std::uint32_t c = raw_u32(r);
    if (!r.short_read) C_FillStrokeOpenCurve(&out, a, b, c);
  });
}

void is_text_curve(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = raw_u32(r);
    if (!r.short_read) C_IsTextCurve(&out, a);
  });
}

void add_layer_struct(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    CgiLayerStructure layer{};
    // The values go through as raw 32-bit words, while the indexes that follow are converted to
    // the output's index precision. All ten reads are made before one test of short_read decides
    // whether the block is sent.
    for (std::size_t i = 0; i < kLayerValues; ++i) layer.values[i] = raw_u32(r);
    for (std::size_t i = 0; i < kLayerIndexes; ++i) layer.indexes[i] = out_index(out, r.index());
    if (!r.short_read) C_AddLayerStruct(&out, &layer);
  });
}

// DEVICE-N COLOUR: two colours, then the name as a data record whose length counts its zero.
void set_device_n_color(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [&](RecordReader& r, binding::Context& out) {
    const ColourSpec first = read_colour(r);
    const ColourSpec second = read_colour(r);
    const auto name = r.data();
    // An empty data record has no closing zero, and the size less one taken below would wrap
    // round. The upper bound keeps the name's length within its 16-bit field.
    if (r.short_read || name.empty() || name.size() > 0xFFFF) return;
    // The closing zero is left out of the copy and of name_length: a data record of 5 bytes gives
    // a name of 4 characters. The string adds a zero of its own, and it must outlive the export
    // because the block holds a pointer into it.
    const std::string copy(reinterpret_cast<const char*>(name.data()), name.size() - 1);
    const CgiColour colour = out_colour(emu, first);
    CgiDeviceNColour block{};
    block.colour = out_colour(emu, second);
    block.name_length = static_cast<std::uint16_t>(copy.size());
    block.name = copy.c_str();
    C_SetDeviceNColor(&out, &colour, &block);
  });
}

void set_device_n_palette(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint8_t a = raw_u8(r);
    const std::uint8_t b = raw_u8(r);
    const auto cells = r.data();
    // The two bytes give the size of a table with one byte per cell, and the data has to match it
    // exactly: 3 and 4 require 12 cells. With byte factors the product cannot exceed 65025.
    if (r.short_read || cells.size() != std::size_t{a} * b) return;
    const std::vector<std::uint8_t> copy(cells.begin(), cells.end());
    C_SetDeviceNPalette(&out, a, b, copy.data());
  });
}

void set_cur_page_info(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    CgiPageInfo page{};
    page.kind = raw_u32(r);
    for (std::size_t i = 0; i < kPageReals; ++i) page.values[i] = out_real(out, r.real());
    if (!r.short_read) C_SetCurPageInfo(&out, &page);
  });
}

void begin_aics_text_stream(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const std::uint32_t a = raw_u32(r);
    if (!r.short_read) C_BeginAICSTextStream(&out, a);
  });
}

void set_aics_text_stream(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    const auto bytes = r.data();
    // The bound keeps the size within a signed 32-bit integer, the type in which it is converted
    // for the output. An empty stream passes and is sent with length 0.
    if (r.short_read || bytes.size() > 0x7FFFFFFF) return;
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    C_SetAICSTextStream(&out, out_integer(out, static_cast<std::int32_t>(copy.size())),
                        copy.data());
  });
}

void render_aics_text_ref(EmulationState& emu, const EmuElement& e) {
  with_output(emu, e, [](RecordReader& r, binding::Context& out) {
    CgiTextReference reference{};
    // The number is taken as raw bytes, as many as its field in the block has, and copied only
    // once the record has proved long enough. Its bytes are therefore passed on without
    // conversion.
    const auto number = r.raw(sizeof reference.number);
    reference.value = raw_u32(r);
    if (r.short_read) return;
    std::memcpy(&reference.number, number.data(), sizeof reference.number);
    C_RenderAICSTextRef(&out, &reference);
  });
}

// The colour-profile rows come first: 0x570 to 0x572 are also block-text codes, and the first
// row of a code wins.
constexpr EmuRow kRows[] = {
    {el::kBeginColourProfileList, begin_colr_profile_list},
    {el::kColourProfile, add_colr_profile},
    {el::kEndColourProfileList, end_colr_profile_list},
    {el::kCurrentPosition, set_cur_position},
    {el::kCurrentPositionMode, set_cur_pos_mode},
    {el::kViewStatus, set_view_status},
    {el::kExtrusion, set_extrusion},
    {el::kRectMeshAttributes, set_rect_mesh_attrs},
    {el::kObjectAttributes, set_object_attributes},
    {el::kSurfaceAttributes, set_surface_attrs},
    {el::kCurveSurfaceParameters, set_curve_surface_parameters},
    {el::kRulings, set_rulings},
    {el::kSilhouetteEdgeMode, absorb},
    {el::kBeginDeviceNImage, begin_device_n_image},
    {el::kEndDeviceNImage, end_device_n_image},
    {el::kEpsMode, eps_mode},
    {el::kFontWidths, set_font_widths},
    {el::kFontWidthsIndex, set_font_widths_index},
    {el::kColourName, set_color_name},
    {el::kCharacterMap, set_char_map},
    {el::kCharacterMapIndex, set_char_map_index},
    {el::kDropShadowMode, set_drop_shadow_mode},
    {el::kDropShadowSpecs, set_drop_shadow_specs},
    {el::kOverprintStroke, set_overprint_stroke},
    {el::kOverprintFill, set_overprint_fill},
    {el::kBeginMeshFill, begin_mesh_fill},
    {el::kEndMeshFill, empty_element<C_EndMeshFill>},
    {el::kMeshFillColours, set_mesh_fill_colors},
    {el::kMeshCurve, add_mesh_curve},
    {el::kDoubleArray, double_array<C_SendDoubleArray>},
    {el::kMidPointInfo, double_array<C_SetMidPointInfo>},
    {el::kGradientTransformInfo, double_array<C_SetGradTransInfo>},
    {el::kHasMask, empty_element<C_HasMask>},
    {el::kBeginMask, begin_mask},
    {el::kEndMask, empty_element<C_EndMask>},
    {el::kBeginImageMask, empty_element<C_BeginImageMask>},
    {el::kEndImageMask, empty_element<C_EndImageMask>},
    {el::kSymbolMatrix, add_symbol_matrix},
    {el::kTransparencyData, add_transparency_data},
    {el::kFillStrokeOpenCurve, fill_stroke_open_curve},
    {el::kTextCurve, is_text_curve},
    {el::kLayerStructure, add_layer_struct},
    {el::kDeviceNColour, set_device_n_color},
    {el::kDeviceNPalette, set_device_n_palette},
    {el::kCurrentPageInfo, set_cur_page_info},
    {el::kBeginTextStream, begin_aics_text_stream},
    {el::kTextStream, set_aics_text_stream},
    {el::kEndTextStream, empty_element<C_EndAICSTextStream>},
    {el::kRenderTextReference, render_aics_text_ref},
};

}  // namespace

// The span refers to a table with static storage, so it stays valid for as long as the program
// runs.
std::span<const EmuRow> emu_rows_extension_attributes() { return kRows; }

}  // namespace metaink::emulation
