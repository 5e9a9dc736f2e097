// The handlers of ESCAPE and of the external, inquiry and raster elements that belong to no
// other group.
//
// The front context speaks the 32-bit record protocol, so the binding's extension functions
// reach the layer with codes of their own; an ESCAPE that still arrives (a client calling
// CEsc itself) is turned back into the matching function called on the output context, which
// writes whatever form the real driver's protocol needs. The inquiries are answered by the
// layer from its own state.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "binding/convert.h"
#include "binding/element_io.h"
#include "element/codes.h"
#include "emulation/descriptors.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"
#include "text/pending_text.h"

namespace metaink::emulation {
namespace {

namespace el = element;
namespace bd = binding;

constexpr el::Code kApplicationDataChart = 1798;

bd::Context* output_of(EmulationState& emu) {
  return bd::usable(emu.core.output) ? emu.core.output : nullptr;
}

// The escape data as the client gave it: offsets below count from its first byte.
struct EscapeData {
  Params data;
  EmulationState* emu;
  bd::Context* out;

  std::uint16_t w(std::size_t at) const { return data.u16(at); }
  std::uint32_t u(std::size_t at) const { return data.u32(at); }
  CgiValue value(std::size_t at) const { return data.at<CgiValue>(at); }
  CgiColour colour(std::size_t at) const { return emu_colr_to_output(*emu, data.colour(at)); }
  // A name of u(at) bytes at at + 4, converted through character-set slot 0.
  bool name(std::size_t at, std::string& out_name) const {
    const std::uint32_t length = u(at);
    if (!data.has(at + 4, length)) return false;
    return emu_convert(*emu, data.span(at + 4, length), out_name);
  }
};

// The escapes that carry one word at d0.
struct WordEscape {
  std::int32_t id;
  std::uint16_t (*call)(BindingContext*, std::uint16_t);
};
constexpr WordEscape kWordEscapes[] = {
    {-47, C_SetFillMode},     {-46, C_EPSMode},        {-35, C_SetColrReversal},
    {-32, C_SetOrientation},  {-30, C_SetMediaType},   {-19, C_SetEdgeJoinType},
    {-18, C_SetLineJoinType}, {-17, C_SetLineCapType}, {-14, C_SetResMode},
    {-2, C_SetScriptMode},
};

// The escapes without arguments.
struct BareEscape {
  std::int32_t id;
  std::uint16_t (*call)(BindingContext*);
};
constexpr BareEscape kBareEscapes[] = {
    {-51, C_EndLayer}, {-49, C_EndSymbol}, {-44, C_EndData}, {-40, C_EndEffectDef}};

// The bytes of escape data that each of the other escapes reads.
struct EscapeSize {
  std::int32_t id;
  std::size_t bytes;
};
constexpr EscapeSize kEscapeSizes[] = {
    {-54, 16}, {-52, 6}, {-50, 8},  {-48, 8}, {-43, 12}, {-42, 54}, {-41, 32}, {-39, 392},
    {-36, 32}, {-31, 4}, {-10, 40}, {-8, 56}, {-6, 0},   {-3, 56},  {-1, 40},  {0, 8},
};

CgiEffect effect_at(const EscapeData& d, std::size_t at) {
  CgiEffect e{};
  e.kind = static_cast<std::uint16_t>(d.u(at));
  for (std::size_t i = 0; i < 3; ++i) e.indexes[i] = static_cast<std::int32_t>(d.u(at + 4 + 4 * i));
  e.colour = d.colour(at + 16);
  return e;
}

// Group B of the effect definition: colour at +0, width at +32, index at +40, mode at +44, the
// first kind at +48 with its reals at +56 and +64, the second at +72 with +80 and +88.
CgiEffectFill fill_at(const EscapeData& d, std::size_t at) {
  CgiEffectFill f{};
  f.colour = d.colour(at);
  f.width = d.value(at + 32);
  f.index = static_cast<std::int32_t>(d.u(at + 40));
  f.mode = d.w(at + 44);
  f.first_kind = d.w(at + 48);
  f.first[0] = d.value(at + 56);
  f.first[1] = d.value(at + 64);
  f.second_kind = d.w(at + 72);
  f.second[0] = d.value(at + 80);
  f.second[1] = d.value(at + 88);
  return f;
}

void begin_effect_def(const EscapeData& d) {
  CgiMatrixBlock matrix{};
  matrix.ab[0] = d.value(8);
  matrix.ab[1] = d.value(16);
  matrix.tx = d.value(24);
  matrix.cd[0] = d.value(32);
  matrix.cd[1] = d.value(40);
  matrix.ty = d.value(48);
  const CgiEffect effect1 = effect_at(d, 72), effect2 = effect_at(d, 224);
  const CgiEffectFill fill1 = fill_at(d, 128), fill2 = fill_at(d, 280);
  const CgiPoint point = {d.value(376), d.value(384)};
  const auto a = static_cast<std::uint32_t>(static_cast<std::int32_t>(d.data.at<std::int16_t>(0)));
  C_BeginEffectDef(d.out, a, d.u(4), &matrix, d.u(64), d.u(68), &effect1, &fill1, &effect2, &fill2,
                   &point);
}

void begin_data(const EscapeData& d) {
  XyzPoint corners[2] = {d.data.point(0), d.data.point(24)};
  xf_transform_points(*d.emu, corners, 2, XfPointKind::kPoint);
  const CgiPoint out_corners[2] = {
      {bd::vdc_value(*d.out, corners[0].x), bd::vdc_value(*d.out, corners[0].y)},
      {bd::vdc_value(*d.out, corners[1].x), bd::vdc_value(*d.out, corners[1].y)}};
  C_BeginData(d.out, out_corners, d.u(48), d.w(52));
}

void call_escape(std::int32_t id, const EscapeData& d) {
  BindingContext* out = d.out;
  std::string name;
  switch (id) {
    case -54:
      C_SetTextOffset(out, d.value(0), d.value(8));
      break;
    case -52:
      C_SetLayerVis(out, d.u(0), d.w(4));
      break;
    case -50:
      if (d.name(4, name)) C_BeginLayer(out, d.u(0), name.c_str());
      break;
    case -48:
      if (d.name(4, name)) C_BeginSymbol(out, d.u(0), name.c_str());
      break;
    case -43: {
      // The payload is what follows the first 12 bytes.
      constexpr std::size_t kPayloadAt = 12;
      const auto bytes = d.data.bytes.subspan(kPayloadAt);
      const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
      C_Data(out, static_cast<std::int32_t>(copy.size()), copy.data());
      break;
    }
    case -42:
      begin_data(d);
      break;
    case -41:
      C_SetLineEndStyleAttr(out, d.w(0), d.w(8), d.value(16), d.value(24));
      break;
    case -39:
      begin_effect_def(d);
      break;
    case -36:
      C_SetLineCapAttr(out, d.w(0), d.w(8), d.value(16), d.value(24));
      break;
    case -31:
      C_SetNumCopies(out, static_cast<std::int32_t>(d.u(0)), 0);
      break;
    case -10: {
      const CgiColour colour = d.colour(8);
      C_SetCharMode(out, d.w(0), d.w(2), &colour);
      break;
    }
    case -8: {
      const CgiPoint corners[2] = {{d.value(16), d.value(24)}, {d.value(40), d.value(48)}};
      C_SetMediaSize(out, d.value(0), d.value(8), corners);
      break;
    }
    case -6: {
      CgiValue origin[2];
      C_InqOrigin(out, origin);
      break;
    }
    case -3: {
      const CgiColour colour = d.colour(8);
      C_SetShadowMode(out, d.w(0), &colour, d.value(40), d.value(48));
      break;
    }
    case -1: {
      const CgiColour colour = d.colour(8);
      C_SetUnderlineMode(out, d.w(0), &colour);
      break;
    }
    case 0: {
      std::uint16_t answer = 0;
      C_InqFunctionSupport(out, static_cast<std::int16_t>(d.w(0)),
                           static_cast<std::int32_t>(d.u(4)), &answer);
      break;
    }
    default:
      break;
  }
}

void emu_escape(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  element::RecordReader r = e.reader();
  const std::int32_t id = r.integer();
  const EscapeData d{{r.data()}, &emu, out};
  for (const BareEscape& bare : kBareEscapes) {
    if (bare.id == id) {
      bare.call(out);
      return;
    }
  }
  for (const WordEscape& word : kWordEscapes) {
    if (word.id != id) continue;
    if (d.data.has(0, 2)) word.call(out, d.w(0));
    return;
  }
  // An escape whose data is shorter than its fields is dropped, as is one without an entry.
  for (const EscapeSize& size : kEscapeSizes) {
    if (size.id != id) continue;
    if (d.data.has(0, size.bytes)) call_escape(id, d);
    return;
  }
}

void emu_message(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  element::RecordReader r = e.reader();
  const std::uint16_t action = r.word();
  const auto text = r.data();
  std::string converted;
  if (!emu_convert(emu, text, converted)) return;
  CMsg(out, action, converted.c_str());
}

// APPLICATION DATA and the data-chart record travel on unchanged, from a copy of their data.
void emu_appl_data(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  element::RecordReader r = e.reader();
  const std::int32_t identifier = r.integer();
  const auto bytes = r.data();
  // The binding rewrites the record in place; the element's own bytes stay as received. A
  // record without data goes on with length 0.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  if (copy.size() > UINT16_MAX) {
    emu_raise(emu, kErrorNoMemory);
    return;
  }
  CApplData(out, static_cast<std::uint32_t>(identifier), static_cast<std::uint16_t>(copy.size()),
            copy.data());
}

void emu_appl_data_chart(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  element::RecordReader r = e.reader();
  const auto bytes = r.data();
  const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  bd::send(out, kApplicationDataChart,
           bd::data(static_cast<std::int32_t>(copy.size()), copy.data()));
}

// An inquiry's answer, copied over the caller's record when the handler returns.
void reply(EmulationState& emu, std::span<const std::byte> bytes) {
  auto& scratch = emu.core.scratch;
  const std::size_t n = std::min(scratch.size(), bytes.size());
  std::memcpy(scratch.data(), bytes.data(), n);
  emu.core.reply_size = static_cast<std::uint32_t>(n);
}

void emu_inq_ins_obj_extent(EmulationState& emu, const EmuElement&) {
  reply(emu, std::as_bytes(std::span(emu.descriptors.embedded_extent)));
}

// INQ TEXT EXTENT: the layer measures the text itself, as it measures the texts it places, with
// the request's extent, attributes, font and string, and answers with the box of five points.
void emu_inq_text_extent(EmulationState& emu, const EmuElement& e) {
  constexpr std::size_t kExtent = 0, kExpansion = 48, kSpacing = 56, kHeight = 64, kVectors = 72;
  constexpr std::size_t kPath = 104, kFont = 112, kPosition = 184, kLength = 208, kString = 212;
  const Params p = Params::of(e);
  TextExtentRequest request;
  const XyzPoint corners[2] = {p.point(kExtent), p.point(kExtent + sizeof(XyzPoint))};
  const double extent[4] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  std::copy_n(extent, 4, request.vdc_extent);
  request.expansion = p.f64(kExpansion);
  request.spacing = p.f64(kSpacing);
  request.height = p.f64(kHeight);
  request.orientation = {{p.f64(kVectors), p.f64(kVectors + 8)},
                         {p.f64(kVectors + 16), p.f64(kVectors + 24)}};
  request.path = p.u16(kPath);
  request.alignment.horizontal = p.u16(kPath + 2);
  request.alignment.vertical = p.u16(kPath + 4);
  request.font = p.at<FontRecord>(kFont);
  const XyzPoint at = p.point(kPosition);
  request.position[0] = at.x;
  request.position[1] = at.y;
  const auto string = p.span(kString, p.u32(kLength));  // none when it overruns the record
  request.text = {reinterpret_cast<const char*>(string.data()), string.size()};
  const TextBox box = txt_inquire_extent(emu, request);
  std::array<XyzPoint, 5> points{};
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = {box.points[i][0], box.points[i][1], 0};
  reply(emu, std::as_bytes(std::span(points)));
}

// The current point as the attributes keep it, after the transformation stack.
void emu_inq_cur_position(EmulationState& emu, const EmuElement&) {
  const Vector2& at = emu.attributes.extension.current;
  const XyzPoint current = {at.x, at.y, 0};
  reply(emu, std::as_bytes(std::span(&current, 1)));
}

// PEL ARRAY: position, dimensions nx and ny, two counts, two words, an index, a word, the local
// colour precision, then nx ny |p| / 8 bytes of pixels, or a pointer to them when p is
// negative, which travels on unchanged.
void emu_pel_array(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  const Params p = Params::of(e);
  const XyzPoint at = p.point(0);
  const CgiPoint position = {bd::vdc_value(*out, at.x), bd::vdc_value(*out, at.y)};
  const std::int32_t dimensions[2] = {p.i32(24), p.i32(28)};
  const std::int32_t counts[2] = {p.i32(32), p.i32(36)};
  const std::int32_t precision = p.i32(52);
  constexpr std::size_t kPixelsAt = 56;
  const void* pixels = nullptr;
  std::vector<std::uint8_t> copy;
  if (precision < 0) {
    std::uint64_t address = p.at<std::uint64_t>(kPixelsAt);
    std::memcpy(&pixels, &address, sizeof pixels);
  } else {
    // Dimensions whose pixels no size can count cannot be in the record.
    const auto bits = checked_mul(static_cast<std::size_t>(std::max(dimensions[0], 0)) *
                                      static_cast<std::size_t>(std::max(dimensions[1], 0)),
                                  static_cast<std::size_t>(precision));
    if (!bits || !p.has(kPixelsAt, *bits / 8)) return;
    const auto span = p.span(kPixelsAt, *bits / 8);
    copy.assign(span.begin(), span.end());
    pixels = copy.data();
  }
  CPelArray(out, &position, dimensions, counts, p.u16(40), p.u16(42), p.i32(44), p.u16(48),
            precision, pixels);
}

void emu_set_draw_mode(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (bd::Context* out = output_of(emu)) {
    bd::send(out, el::kDrawMode, bd::index(static_cast<std::int32_t>(Params::of(e).u32(0))));
  }
}

void emu_pop_error_stack(EmulationState& emu, const EmuElement& e) {
  bd::Context* out = output_of(emu);
  if (out == nullptr) return;
  constexpr std::int32_t kMostEntries = 10;
  std::int32_t count = 0;
  std::uint32_t entries[kMostEntries] = {};
  const auto n =
      static_cast<std::int32_t>(std::min<std::uint32_t>(Params::of(e).u32(0), kMostEntries));
  CPopErrorStack(out, n, &count, entries);
}

constexpr EmuRow kRows[] = {
    {el::kEscape, emu_escape},
    {el::kMessage, emu_message},
    {el::kApplicationData, emu_appl_data},
    {kApplicationDataChart, emu_appl_data_chart},
    {el::kTextExtent, emu_inq_text_extent},
    {el::kCurrentPositionInquiry, emu_inq_cur_position},
    {el::kInsertedObjectExtent, emu_inq_ins_obj_extent},
    {el::kPelArray, emu_pel_array},
    {el::kDrawMode, emu_set_draw_mode},
    {el::kPopErrorStack, emu_pop_error_stack},
};

}  // namespace

std::span<const EmuRow> emu_rows_escapes() { return kRows; }

}  // namespace metaink::emulation
