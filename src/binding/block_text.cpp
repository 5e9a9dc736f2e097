// Block-text elements: regions, paragraphs, lines, bullets and tabs. Laying the text out is
// the emulation layer's work when the driver cannot; the binding only writes the elements.
#include "binding/element_io.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;

namespace {
// Alignment unit passed to the align slot around the parts of a bullet and around each tab.
constexpr std::int32_t kGroup = 8;
}  // namespace

METAINK_EXPORT uint16_t C_BeginBlockTextRegion(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kBeginBlockTextRegion, word(mode));
}
// The element has no parameters. Nothing here checks that a region was begun; the two calls share
// no state in this binding.
METAINK_EXPORT uint16_t C_EndBlockTextRegion(BindingContext* ctx) {
  return send(ctx, el::kEndBlockTextRegion);
}
METAINK_EXPORT uint16_t C_SetBlockTextRegionAnchor(BindingContext* ctx, const CgiPoint* anchor) {
  return send(ctx, el::kBlockTextRegionAnchor, points(1, anchor));
}
METAINK_EXPORT uint16_t C_SetBlockTextRegionExpansion(BindingContext* ctx, uint16_t mode) {
  return send(ctx, el::kBlockTextRegionExpansion, word(mode));
}
// Reads exactly four values from the array, whose length the caller must guarantee.
METAINK_EXPORT uint16_t C_SetBlockTextRegionMargins(BindingContext* ctx, const CgiValue* margins) {
  return send(ctx, el::kBlockTextRegionMargins, vdcs(4, margins));
}
// Same element as C__BlockText, but the characters come from a string without a separate length.
METAINK_EXPORT uint16_t C_BlockText(BindingContext* ctx, uint16_t mode, const char* string) {
  return send(ctx, el::kBlockText, word(mode), text(string));
}
// Counted form of C_BlockText: the length is given, so it does not have to be found in the bytes.
// Being 16 bits wide, n limits one call to 65535 bytes.
METAINK_EXPORT uint16_t C__BlockText(BindingContext* ctx, uint16_t mode, const void* bytes,
                                     uint16_t n) {
  return send(ctx, el::kBlockText, word(mode), data(n, bytes));
}
METAINK_EXPORT uint16_t C_SetBlockTextForwardAdvDist(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kBlockTextForwardAdvance, vdc(v));
}
// Word spacing is written as a real, whereas forward advance and external leading are VDC values.
// The two forms follow different writers, so they are not interchangeable.
METAINK_EXPORT uint16_t C_SetBlockTextWordSpacing(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kBlockTextWordSpacing, real(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextExternalLeading(BindingContext* ctx, CgiValue v) {
  return send(ctx, el::kBlockTextExternalLeading, vdc(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextLineFlow(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextLineFlow, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextWordWrap(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextWordWrap, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextParaHorizAlign(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextParaHorizAlign, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextParaVertAlign(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextParaVertAlign, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextParaLineHorizAlign(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextParaLineHorizAlign, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextParaLineVertAlign(BindingContext* ctx, uint16_t v) {
  return send(ctx, el::kBlockTextParaLineVertAlign, word(v));
}
METAINK_EXPORT uint16_t C_SetBlockTextParaLineSpacing(BindingContext* ctx, uint16_t mode,
                                                      CgiValue v) {
  return send(ctx, el::kBlockTextParaLineSpacing, word(mode), real(v));
}
// The mode word comes first, followed by the spacing before and then after the paragraph, both as
// reals.
METAINK_EXPORT uint16_t C_SetBlockTextParaSpacing(BindingContext* ctx, uint16_t mode,
                                                  CgiValue before, CgiValue after) {
  return send(ctx, el::kBlockTextParaSpacing, word(mode), real(before), real(after));
}
// Three values here, unlike the four of the region margins.
METAINK_EXPORT uint16_t C_SetBlockTextParaIndent(BindingContext* ctx, const CgiValue* indents) {
  return send(ctx, el::kBlockTextParaIndent, vdcs(3, indents));
}
// The integer writer takes a signed value, so a level above 0x7FFFFFFF would go out as a negative
// number.
METAINK_EXPORT uint16_t C_SetBlockTextParaBulletLevel(BindingContext* ctx, uint32_t level) {
  return send(ctx, el::kBlockTextParaBulletLevel, integer(static_cast<std::int32_t>(level)));
}

// Writes a common head, then a part chosen by the bullet's kind: 1 and 4 use the font member of
// the union, 2 uses the marker member, and other kinds add nothing. The order of the slot calls is
// the layout of the element, so it must not be rearranged.
METAINK_EXPORT uint16_t C_SetBlockTextParaBullet(BindingContext* ctx, uint32_t level,
                                                 const CgiBullet* b) {
  // The lambda dereferences b, so null is refused up front, with the same code that the other
  // entry points return for an unusable context.
  if (b == nullptr) return kErrorNoDriver;
  return send(ctx, el::kBlockTextParaBullet, integer(static_cast<std::int32_t>(level)),
              [b](Context& c) {
                // words takes a pointer to 16-bit values, hence the local copy of the kind.
                const auto kind = static_cast<std::uint16_t>(b->kind);
                c.slots.words(c, 1, &kind);
                c.slots.vdcs(c, 1, &b->size);
                c.slots.words(c, 2, b->words);
                // Ends the common head on a group boundary before the part that depends on the
                // kind.
                c.slots.align(c, kGroup);
                // Both kinds share font, height, two colours and mode; they differ in the tail,
                // which is a choice between characters and numbering. Reading the tail by the
                // wrong kind would interpret one layout as the other.
                if (b->kind == 1 || b->kind == 4) {
                  c.slots.fonts(c, 1, &b->u.font.font);
                  c.slots.vdcs(c, 1, &b->u.font.height);
                  c.slots.colours(c, 1, &b->u.font.colour);
                  c.slots.words(c, 1, &b->u.font.mode);
                  c.slots.colours(c, 1, &b->u.font.second_colour);
                  if (b->kind == 1) {
                    // The length is the sizeof the field, so it does not vary with the text stored
                    // there.
                    c.slots.data(c, sizeof b->u.font.tail.characters, b->u.font.tail.characters);
                  } else {
                    // Numbering tail: two integers, three words and two single bytes, the bytes in
                    // separate one-byte writes.
                    c.slots.ints(c, 2, b->u.font.tail.numbering.integers);
                    c.slots.words(c, 3, b->u.font.tail.numbering.words);
                    c.slots.data(c, 1, &b->u.font.tail.numbering.first);
                    c.slots.data(c, 1, &b->u.font.tail.numbering.second);
                  }
                } else if (b->kind == 2) {
                  // The one cell goes out as a VDC value and again as a real: both in the VDC form.
                  c.slots.vdcs(c, 1, &b->u.marker.size);
                  c.slots.vdcs(c, 1, &b->u.marker.size);
                  c.slots.indexes(c, 1, &b->u.marker.index);
                  c.slots.colours(c, 1, &b->u.marker.colour);
                }
                // Runs for each kind, including those without a part of their own, so that what
                // follows starts on a group boundary.
                c.slots.align(c, kGroup);
              });
}

// Each tab is aligned before and after, which makes it a group of its own. The kind and position
// go through their converting writers, while leader and extra are copied as raw bytes. A count of
// zero writes neither tabs nor padding.
METAINK_EXPORT uint16_t C_SetBlockTextParaTabs(BindingContext* ctx, int32_t n, const CgiTab* tabs) {
  return send(ctx, el::kBlockTextParaTabs, [n, tabs](Context& c) {
    const std::uint32_t count_n = caller_count(c, n);
    for (std::uint32_t i = 0; i < count_n; ++i) {
      c.slots.align(c, kGroup);
      c.slots.words(c, 1, &tabs[i].kind);
      c.slots.vdcs(c, 1, &tabs[i].position);
      c.slots.raw(c, 1, &tabs[i].leader);
      c.slots.raw(c, sizeof tabs[i].extra, tabs[i].extra);
      c.slots.align(c, kGroup);
    }
  });
}
