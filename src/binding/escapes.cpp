// Escapes and the extension elements born of them. Under the 32-bit protocol each extension is
// a native element of its own; under the 16-bit protocol, which older drivers speak, the same
// call sends an ESCAPE with a negative escape id and the parameters packed into its data
// record, coordinates already converted to the driver's 16-bit units.
#include <algorithm>
#include <array>
#include <cstring>

#include "binding/colour_writer.h"
#include "binding/element_io.h"
#include "binding/layer.h"
#include "binding/slots.h"
#include "platform/export.h"

namespace metaink::binding {
namespace {

namespace el = metaink::element;

// Sends raw escapes and the extension elements, choosing between two wire forms on each call. Most
// entry points ask `sixteen`: the native form hands typed writers to `send`, while the 16-bit form
// fills a `Packed` record and passes it to `escape16`. The colour and coordinate helpers read
// modes, precisions and scaling from the context, so these must be in place before a call that
// depends on them. Queries send first and then read the answer between `begin_reply` and
// `end_reply`. Nothing here tracks whether begin and end calls are paired; that order is the
// caller's to keep.
constexpr std::size_t kNameLimit16 = 32;
constexpr std::size_t kReplyReserved16 = 4;

// Little-endian packing of an escape's data record; the largest is 36 bytes (a cut name).
struct Packed {
  static constexpr std::size_t kCapacity = 64;
  // Zero-filled from the start, because `zeros` writes nothing itself.
  std::array<std::uint8_t, kCapacity> bytes{};
  // Counts the bytes asked for, not the bytes stored, so it can pass `kCapacity`; `escape16` cuts
  // it back before sending.
  std::size_t size = 0;
  // The argument's type sets the field's width in the record, so callers cast first: a `uint16_t`
  // takes 2 bytes, a `uint32_t` 4. Dropping a cast would shift the fields after it.
  template <typename T>
  Packed& add(T value) {
    static_assert(sizeof(T) <= kCapacity);
    // The copy works at any offset, aligned or not. A value goes in whole or not at all: 4 bytes
    // at size 62 would end at 66, so nothing is copied, yet the size still becomes 66 and keeps
    // later values out too.
    if (size + sizeof value <= kCapacity) std::memcpy(bytes.data() + size, &value, sizeof value);
    size += sizeof value;
    return *this;
  }
  Packed& zeros(std::size_t n) {
    size += n;
    return *this;
  }
  Packed& append(const char* text, std::size_t n) {
    // An empty text skips memcpy, which needs a valid pointer even when it copies nothing.
    if (size + n <= kCapacity && n > 0) std::memcpy(bytes.data() + size, text, n);
    size += n;
    return *this;
  }
};

// A null context counts as not 16-bit, so callers with no check of their own pass that null on to
// the native `send`. After a true result the context may be dereferenced.
bool sixteen(const Context* c) { return c != nullptr && c->protocol == Protocol::k16; }

// The record is passed by pointer, so it must outlive this call. A temporary built in the argument
// list does, as it lasts to the end of the full expression.
std::uint16_t escape16(Context* ctx, std::int32_t id, const Packed& packed) {
  return send(ctx, el::kEscape, integer(id),
              data(static_cast<std::int32_t>(std::min(packed.size, Packed::kCapacity)),
                   packed.bytes.data()));
}

// A caller colour as the 16-bit colour writer would give it: a direct colour or an index.
struct Colour16 {
  // Tells which of the two fields below holds the result; the other one stays zero.
  bool direct = false;
  std::uint8_t rgb[3] = {};
  std::uint16_t index = 0;
};

// Works in two steps: bring the caller's colour to an index or an RGB triple, then fit that to the
// driver's effective mode. An indexed caller on a driver that is not direct returns early with the
// mapped index; the other paths go through `rgb`.
Colour16 colour16(Context& c, const CgiColour& colour) {
  Colour16 out;
  // Taken as a direct colour by default; the indexed and colour value branches overwrite the
  // triple.
  std::uint32_t rgb[3] = {colour.first, static_cast<std::uint32_t>(colour.second), colour.third};
  if (c.caller_colour_mode == kColourIndexed) {
    const std::uint32_t index =
        map_colour_index(c, unsigned_at(c.precision.colour_index, colour.first));
    if (c.effective_colour_mode != kColourDirect) {
      out.index = static_cast<std::uint16_t>(index);
      return out;
    }
    // An indexed caller meets a direct-colour driver here, so the index is looked up to give the
    // RGB that must be sent.
    layer_index_to_colour(rgb, c, static_cast<std::int32_t>(index));
  } else if (c.caller_colour_mode == kColourValue) {
    colour_value_rgb(c, colour, rgb);
  }
  // The driver wants an index but only RGB is at hand, so the colour is turned back into an index.
  if (c.effective_colour_mode == 0) {
    out.index = static_cast<std::uint16_t>(layer_colour_to_index(c, rgb));
    return out;
  }
  out.direct = true;
  for (int i = 0; i < 3; ++i) out.rgb[i] = static_cast<std::uint8_t>(rgb[i]);
  return out;
}

// The two forms differ in length: a direct colour takes 4 bytes, three components and a zero pad,
// while an index takes 2. Fields added after the colour therefore start 2 bytes later in the
// direct form.
void add_colour(Packed& p, const Colour16& colour) {
  if (colour.direct)
    p.add(colour.rgb[0]).add(colour.rgb[1]).add(colour.rgb[2]).zeros(1);
  else
    p.add(colour.index);
}

// A VDC value in the driver's units: real VDC scaled and rounded, integer VDC as it is.
std::int32_t vdc_to_scaled(const Context& c, const CgiValue& cell) {
  const double value = vdc_to_double(c, &cell);
  // Suits sizes rather than positions, since no offset is subtracted. With a scale of 100, a width
  // of 2.5 becomes 250.
  if (c.precision.vdc_type != 0) return to_i16_rounded(value * c.scaling.x_scale);
  return static_cast<std::int32_t>(value);
}

void point_to_scaled(const Context& c, const CgiPoint& point, double out[2]) {
  // Integer VDC passes through with neither offset nor scale.
  if (c.precision.vdc_type == 0) {
    out[0] = vdc_to_double(c, &point.x);
    out[1] = vdc_to_double(c, &point.y);
    return;
  }
  const Scaling& s = c.scaling;
  // The offset is in VDC, so it comes off before scaling. With offset 1.0 and scale 100, x = 3.0
  // gives 200. Halves go away from zero: 12.5 becomes 13 and -12.5 becomes -13.
  out[0] = round_half_away((vdc_to_double(c, &point.x) - s.x_offset) * s.x_scale);
  out[1] = round_half_away((vdc_to_double(c, &point.y) - s.y_offset) * s.y_scale);
}

void add_scaled_point(Packed& p, const Context& c, const CgiPoint& point) {
  double xy[2];
  point_to_scaled(c, point, xy);
  // Real VDC has already been rounded to whole numbers by this point, so the truncation does not
  // bias it towards zero.
  p.add(to_i16_truncated(xy[0])).add(to_i16_truncated(xy[1]));
}

// Offsets are rounded, not scaled.
std::int16_t offset16(const Context& c, const CgiValue& cell) {
  // Unlike `vdc_to_scaled`, this treats real and integer VDC alike: 2.6 becomes 3 whatever the
  // scale.
  return to_i16_rounded(vdc_to_double(c, &cell));
}

// An element with one word: native code, or the escape id with the word.
std::uint16_t word_element(Context* ctx, el::Code code, std::int32_t id, std::uint16_t value) {
  // `value` is a `uint16_t`, so the data record is exactly 2 bytes.
  if (sixteen(ctx)) return escape16(ctx, id, Packed{}.add(value));
  return send(ctx, code, word(value));
}

std::uint16_t empty_element(Context* ctx, el::Code code, std::int32_t id) {
  // An empty record still sends the escape, with a data length of zero; the id alone carries the
  // meaning.
  if (sixteen(ctx)) return escape16(ctx, id, Packed{});
  return send(ctx, code);
}

std::uint16_t named(Context* ctx, el::Code code, std::int32_t escape, std::uint32_t id,
                    const char* name) {
  if (sixteen(ctx)) {
    // The name's bytes as the string writer counts them, 2-byte units under a wide coding.
    const std::size_t n = std::min(string_bytes(*ctx, name), kNameLimit16);
    Packed p;
    // The count is taken after the cut, so it matches the bytes that follow. A 40-byte name is
    // sent with count 32. The limit is even, so the cut cannot split a 2-byte unit. Of the id only
    // the low 16 bits are sent.
    p.add(static_cast<std::uint16_t>(id)).add(static_cast<std::uint16_t>(n));
    p.append(name, n);
    return escape16(ctx, escape, p);
  }
  return send(ctx, code, index(static_cast<std::int32_t>(id)), text(name));
}

// Shared by the line cap and line end style attributes, which have the same layout and differ only
// in code and escape id.
std::uint16_t cap_attribute(Context* ctx, el::Code code, std::int32_t escape, std::uint16_t a,
                            std::uint16_t b, CgiValue r1, CgiValue r2) {
  constexpr std::int32_t kGroup = 8;
  if (sixteen(ctx)) {
    Packed p;
    // The zeros stand in for the native form's alignment to 8: `a` lies at 0, `b` at 8 and the two
    // doubles at 16 and 24, making 32 bytes. The reals go out as doubles whatever the caller's
    // real precision.
    p.add(a).zeros(6).add(b).zeros(6).add(real_to_double(*ctx, &r1)).add(real_to_double(*ctx, &r2));
    return escape16(ctx, escape, p);
  }
  return send(ctx, code, word(a), align(kGroup), word(b), real(r1), real(r2), align(kGroup));
}

// Gives a writer that claims room in the element. It is listed ahead of the escape id, and only
// 16-bit queries use it.
auto reserved16() {
  return [](Context& c) { claim(c, kReplyReserved16); };
}

}  // namespace
}  // namespace metaink::binding

using namespace metaink::binding;
namespace el = metaink::element;

// Passes the caller's bytes on untouched under both protocols. Any coordinates or colours inside
// must already be in the form the driver expects.
METAINK_EXPORT uint16_t CEsc(BindingContext* ctx, int32_t id, uint16_t n, const void* bytes) {
  return send(ctx, el::kEscape, integer(id), data(n, bytes));
}

// Sends the escape and then reads its answer. The result of `send` is not looked at; the status
// returned is that of `end_reply`. `reply` must have room for `reply_size` bytes.
METAINK_EXPORT uint16_t CGetEsc(BindingContext* ctx, int32_t id, uint16_t n, const void* bytes,
                                uint16_t reply_size, void* reply) {
  // Needed before the context is dereferenced for the reply.
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  if (sixteen(ctx))
    send(ctx, el::kEscape, reserved16(), integer(id), data(n, bytes));
  else
    send(ctx, el::kEscape, integer(id), data(n, bytes));
  c.slots.begin_reply(c, el::kEscape);
  c.slots.get_bytes(c, reply_size, reply);
  return c.slots.end_reply(c);
}

// Fills two cells, x then y, so `result` must point to an array of at least two.
METAINK_EXPORT uint16_t C_InqOrigin(BindingContext* ctx, CgiValue* result) {
  constexpr std::int32_t kOriginEscape = -6;
  if (!usable(ctx) || result == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  if (sixteen(ctx)) {
    send(ctx, el::kEscape, reserved16(), integer(kOriginEscape), data(0, nullptr));
    c.slots.begin_reply(c, el::kEscape);
    // Starts at zero, so the cells get defined values even if the reply stores nothing here.
    std::uint16_t origin[2] = {};
    c.slots.get_bytes(c, sizeof origin, origin);
    // Each cell is cleared first because only its first 2 bytes are then filled; otherwise the
    // rest would keep the caller's old contents. The cells are overwritten before the status is
    // known.
    result[0] = CgiValue{};
    result[1] = CgiValue{};
    std::memcpy(&result[0], &origin[0], 2);
    std::memcpy(&result[1], &origin[1], 2);
    return c.slots.end_reply(c);
  }
  send(ctx, el::kOrigin);
  c.slots.begin_reply(c, el::kOrigin);
  c.slots.get_vdcs(c, 2, result);
  return c.slots.end_reply(c);
}

METAINK_EXPORT uint16_t C_SetUnderlineMode(BindingContext* ctx, uint16_t mode,
                                           const CgiColour* colour) {
  if (!usable(ctx) || colour == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    Packed p;
    p.add(mode);
    add_colour(p, colour16(*ctx, *colour));
    return escape16(ctx, -1, p);
  }
  // The writer's name is qualified because the parameter `colour` hides it.
  return send(ctx, el::kUnderlineMode, word(mode), metaink::binding::colour(colour));
}

METAINK_EXPORT uint16_t C_SetScriptMode(BindingContext* ctx, uint16_t mode) {
  return word_element(ctx, el::kScriptMode, -2, mode);
}

METAINK_EXPORT uint16_t C_SetShadowMode(BindingContext* ctx, uint16_t mode, const CgiColour* colour,
                                        CgiValue x, CgiValue y) {
  if (!usable(ctx) || colour == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    Packed p;
    p.add(mode);
    add_colour(p, colour16(*ctx, *colour));
    // The offsets follow a colour of varying length, so they start at byte 6 after a direct colour
    // and at byte 4 after an index.
    p.add(offset16(*ctx, x)).add(offset16(*ctx, y));
    return escape16(ctx, -3, p);
  }
  return send(ctx, el::kShadowMode, word(mode), metaink::binding::colour(colour), vdc(x), vdc(y));
}

METAINK_EXPORT uint16_t C_SetOrientation(BindingContext* ctx, uint16_t orientation) {
  return word_element(ctx, el::kOrientation, -6, orientation);
}

// `corners` must point to two points. The 16-bit record is 12 bytes: width, height, then two x, y
// pairs. Positions have the VDC offset removed, while width and height are only scaled.
METAINK_EXPORT uint16_t C_SetMediaSize(BindingContext* ctx, CgiValue width, CgiValue height,
                                       const CgiPoint* corners) {
  if (!usable(ctx) || corners == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    Packed p;
    p.add(static_cast<std::int16_t>(vdc_to_scaled(*ctx, width)));
    p.add(static_cast<std::int16_t>(vdc_to_scaled(*ctx, height)));
    add_scaled_point(p, *ctx, corners[0]);
    add_scaled_point(p, *ctx, corners[1]);
    return escape16(ctx, -8, p);
  }
  return send(ctx, el::kMediaSize, vdc(width), vdc(height), points(1, &corners[0]),
              points(1, &corners[1]));
}

METAINK_EXPORT uint16_t C_SetCharMode(BindingContext* ctx, uint16_t mode1, uint16_t mode2,
                                      const CgiColour* colour) {
  if (!usable(ctx) || colour == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    std::uint16_t first = 0;
    // Takes the first 2 bytes of the caller's colour as they lie, without the mapping that
    // `colour16` does for the underline and shadow modes.
    std::memcpy(&first, colour, sizeof first);
    return escape16(ctx, -10, Packed{}.add(mode1).add(mode2).add(first));
  }
  return send(ctx, el::kCharMode, word(mode1), word(mode2), metaink::binding::colour(colour));
}

METAINK_EXPORT uint16_t C_SetResMode(BindingContext* ctx, uint16_t mode) {
  return word_element(ctx, el::kResolutionMode, -14, mode);
}
METAINK_EXPORT uint16_t C_SetLineCapType(BindingContext* ctx, uint16_t type) {
  return word_element(ctx, el::kLineCapType, -17, type);
}
METAINK_EXPORT uint16_t C_SetLineJoinType(BindingContext* ctx, uint16_t type) {
  return word_element(ctx, el::kLineJoinType, -18, type);
}
METAINK_EXPORT uint16_t C_SetEdgeJoinType(BindingContext* ctx, uint16_t type) {
  return word_element(ctx, el::kEdgeJoinType, -19, type);
}
METAINK_EXPORT uint16_t C_SetMediaType(BindingContext* ctx, uint16_t type) {
  return word_element(ctx, el::kMediaType, -30, type);
}

METAINK_EXPORT uint16_t C_SetNumCopies(BindingContext* ctx, int32_t count, uint32_t reserved) {
  (void)reserved;
  // The cast fixes the field at 2 bytes, so under this protocol a count must lie within 0 to 65535
  // to arrive unchanged.
  if (sixteen(ctx)) return escape16(ctx, -31, Packed{}.add(static_cast<std::uint16_t>(count)));
  return send(ctx, el::kNumberOfCopies, integer(count));
}

METAINK_EXPORT uint16_t C_SetColrReversal(BindingContext* ctx, uint16_t mode) {
  return word_element(ctx, el::kColourReversal, -35, mode);
}

METAINK_EXPORT uint16_t C_SetLineCapAttr(BindingContext* ctx, uint16_t cap1, uint16_t cap2,
                                         CgiValue r1, CgiValue r2) {
  return cap_attribute(ctx, el::kLineCapAttribute, -36, cap1, cap2, r1, r2);
}

METAINK_EXPORT uint16_t C_SetLineEndStyleAttr(BindingContext* ctx, uint16_t style1, uint16_t style2,
                                              CgiValue r1, CgiValue r2) {
  return cap_attribute(ctx, el::kLineEndStyleAttribute, -41, style1, style2, r1, r2);
}

namespace {

// The writer keeps the pointer, not a copy, so the effect must stay valid until `send` has run it.
// Aligning to 32 at both ends sets the block apart from its neighbours.
auto effect_block(const CgiEffect* e) {
  constexpr std::int32_t kOuter = 32;
  return [e](Context& c) {
    c.slots.align(c, kOuter);
    c.slots.words(c, 1, &e->kind);
    c.slots.indexes(c, 3, e->indexes);
    c.slots.colours(c, 1, &e->colour);
    c.slots.words(c, 1, &e->mode);
    c.slots.align(c, kOuter);
  };
}

// `close` decides whether the block ends with padding to 32. Inside it, each kind and its two
// reals form a group aligned to 8. As in `effect_block`, only the pointer is kept.
auto fill_block(const CgiEffectFill* f, bool close) {
  constexpr std::int32_t kOuter = 32;
  constexpr std::int32_t kInner = 8;
  return [f, close](Context& c) {
    c.slots.align(c, kOuter);
    c.slots.colours(c, 1, &f->colour);
    c.slots.edge_widths(c, 1, &f->width);
    c.slots.indexes(c, 1, &f->index);
    c.slots.words(c, 1, &f->mode);
    c.slots.align(c, kInner);
    c.slots.words(c, 1, &f->first_kind);
    c.slots.reals(c, 2, f->first);
    c.slots.align(c, kInner);
    c.slots.align(c, kInner);
    c.slots.words(c, 1, &f->second_kind);
    c.slots.reals(c, 2, f->second);
    c.slots.align(c, kInner);
    if (close) c.slots.align(c, kOuter);
  };
}

// Each translation follows its own pair of reals. The order matters because the two sorts of value
// go through different writers, reals and VDCs.
auto matrix_block(const CgiMatrixBlock* m) {
  return [m](Context& c) {
    c.slots.reals(c, 2, m->ab);
    c.slots.vdcs(c, 1, &m->tx);
    c.slots.reals(c, 2, m->cd);
    c.slots.vdcs(c, 1, &m->ty);
  };
}

}  // namespace

METAINK_EXPORT uint16_t C_BeginEffectDef(BindingContext* ctx, uint32_t a, uint32_t b,
                                         const CgiMatrixBlock* matrix, uint32_t c_value, uint32_t d,
                                         const CgiEffect* effect1, const CgiEffectFill* fill1,
                                         const CgiEffect* effect2, const CgiEffectFill* fill2,
                                         const CgiPoint* point) {
  constexpr std::int32_t kOuter = 32;
  // The block writers follow these pointers without a test of their own, so a null one is refused
  // before anything is sent.
  if (!matrix || !effect1 || !fill1 || !effect2 || !fill2 || !point) return kErrorNoDriver;
  // The unsigned arguments are reinterpreted as signed for `integer`, so 0xFFFFFFFF is passed as
  // -1.
  return send(ctx, el::kBeginEffectDef, integer(static_cast<std::int32_t>(a)),
              integer(static_cast<std::int32_t>(b)), matrix_block(matrix),
              integer(static_cast<std::int32_t>(c_value)), integer(static_cast<std::int32_t>(d)),
              effect_block(effect1), fill_block(fill1, true), effect_block(effect2),
              fill_block(fill2, true), points(1, point), align(kOuter));
}

METAINK_EXPORT uint16_t C_EndEffectDef(BindingContext* ctx) {
  return empty_element(ctx, el::kEndEffectDef, -40);
}

METAINK_EXPORT uint16_t C_BeginData(BindingContext* ctx, const CgiPoint* corners, uint32_t type,
                                    uint16_t mode) {
  if (!usable(ctx) || corners == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    Packed p;
    add_scaled_point(p, *ctx, corners[0]);
    add_scaled_point(p, *ctx, corners[1]);
    // `type` keeps all 32 bits at offset 8, after two 4-byte points. The closing zeros bring the
    // record from 14 to 16 bytes.
    p.add(type).add(mode).zeros(2);
    return escape16(ctx, -42, p);
  }
  return send(
      ctx, el::kBeginData, points(2, corners),
      whole(static_cast<std::int32_t>(type)),  // a 32-bit type whatever the integer precision
      word(mode));
}

METAINK_EXPORT uint16_t C_Data(BindingContext* ctx, int32_t n, const void* bytes) {
  // Bypasses `Packed`, whose 64-byte capacity would cut longer data; the bytes go straight from
  // the caller's buffer.
  if (sixteen(ctx)) return send(ctx, el::kEscape, integer(-43), data(n, bytes));
  return send(ctx, el::kData, data(n, bytes));
}

METAINK_EXPORT uint16_t C_EndData(BindingContext* ctx) {
  return empty_element(ctx, el::kEndData, -44);
}

METAINK_EXPORT uint16_t C_SetBackgroundStyle(BindingContext* ctx, const CgiDirectColour* colours,
                                             const CgiPoint* corners, uint16_t style,
                                             int32_t index_value) {
  if (!usable(ctx) || colours == nullptr || corners == nullptr) return kErrorNoDriver;
  if (sixteen(ctx)) {
    Packed p;
    // The two colours are packed tightly, 3 bytes each with no pad, unlike `add_colour`. They are
    // direct by type, so the caller's colour mode plays no part.
    for (int i = 0; i < 2; ++i)
      p.add(static_cast<std::uint8_t>(colours[i].red))
          .add(static_cast<std::uint8_t>(colours[i].green))
          .add(static_cast<std::uint8_t>(colours[i].blue));
    for (int i = 0; i < 2; ++i) {
      // Real corners are offset and scaled, while integer ones are taken from the cell's 16-bit
      // member. Either way a corner takes 4 bytes, so `style` stays at offset 14 and the record is
      // 18 bytes long.
      if (ctx->precision.vdc_type != 0) {
        add_scaled_point(p, *ctx, corners[i]);
      } else {
        p.add(static_cast<std::uint16_t>(corners[i].x.i16))
            .add(static_cast<std::uint16_t>(corners[i].y.i16));
      }
    }
    p.add(style).add(static_cast<std::uint16_t>(index_value));
    return escape16(ctx, -45, p);
  }
  return send(ctx, el::kBackgroundStyleEscape, direct_colours(2, colours), points(1, &corners[0]),
              points(1, &corners[1]), word(style), index(index_value));
}

METAINK_EXPORT uint16_t C_EPSMode(BindingContext* ctx, uint16_t mode) {
  return word_element(ctx, el::kEpsMode, -46, mode);
}
METAINK_EXPORT uint16_t C_SetFillMode(BindingContext* ctx, uint16_t mode) {
  return word_element(ctx, el::kFillMode, -47, mode);
}
// The name is cut to 32 bytes only in the escape form; the native form passes it whole to the
// string writer.
METAINK_EXPORT uint16_t C_BeginSymbol(BindingContext* ctx, uint32_t symbol, const char* name) {
  return named(ctx, el::kBeginSymbol, -48, symbol, name);
}
METAINK_EXPORT uint16_t C_EndSymbol(BindingContext* ctx) {
  return empty_element(ctx, el::kEndSymbol, -49);
}
METAINK_EXPORT uint16_t C_BeginLayer(BindingContext* ctx, uint32_t layer, const char* name) {
  return named(ctx, el::kBeginLayer, -50, layer, name);
}
METAINK_EXPORT uint16_t C_EndLayer(BindingContext* ctx) {
  return empty_element(ctx, el::kEndLayer, -51);
}
// The escape form holds the layer in 16 bits, as `named` does for C_BeginLayer, so a layer number
// is narrowed the same way in both calls.
METAINK_EXPORT uint16_t C_SetLayerVis(BindingContext* ctx, uint32_t layer, uint16_t visibility) {
  if (sixteen(ctx))
    return escape16(ctx, -52, Packed{}.add(static_cast<std::uint16_t>(layer)).add(visibility));
  return send(ctx, el::kLayerVisibility, index(static_cast<std::int32_t>(layer)), word(visibility));
}
// The escape form rounds the offsets without scaling them, as C_SetShadowMode does.
METAINK_EXPORT uint16_t C_SetTextOffset(BindingContext* ctx, CgiValue x, CgiValue y) {
  if (sixteen(ctx))
    return escape16(ctx, -54, Packed{}.add(offset16(*ctx, x)).add(offset16(*ctx, y)));
  return send(ctx, el::kTextOffset, vdc(x), vdc(y));
}
