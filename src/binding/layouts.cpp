// The layouts that drivers and filters built elsewhere rely on.
#include <cstddef>

#include "element/codes.h"
#include "metaink/binding.h"
#include "metaink/driver.h"

namespace metaink::binding {

// The header structs and the byte offsets of the element constants describe the same records. A
// change to one side alone stops the build here instead of shifting the length or handle of each
// element.
static_assert(sizeof(ElementHeader32) == element::kHeader32);
static_assert(offsetof(ElementHeader32, length) == element::kLengthOffset32);
static_assert(offsetof(ElementHeader32, driver) == element::kHandleOffset32);
static_assert(sizeof(ElementHeader16) == element::kHeader16);
static_assert(offsetof(ElementHeader16, length) == element::kLengthOffset16);

// The host fills this record and C_Init reads it, so a field may not move even when both sides of
// this library are rebuilt together. long_entry at 96 takes the last eight bytes of the 104.
static_assert(sizeof(HostRecord) == 104);
static_assert(offsetof(HostRecord, callback_context) == 8);
static_assert(offsetof(HostRecord, callback) == 16);
static_assert(offsetof(HostRecord, short_entry) == 24);
static_assert(offsetof(HostRecord, bounds) == 56);
static_assert(offsetof(HostRecord, inch_units) == 72);
static_assert(offsetof(HostRecord, open_context) == 80);
static_assert(offsetof(HostRecord, long_entry) == 96);

// The block C_Init hands to the driver. The last two pointers lie at 120 and 128 and end the block
// at 136, eight bytes each, so these numbers stand for a build with 64-bit pointers.
static_assert(sizeof(DriverOpenBlock) == 136);
static_assert(offsetof(DriverOpenBlock, context) == 16);
static_assert(offsetof(DriverOpenBlock, driver_path) == 56);
static_assert(offsetof(DriverOpenBlock, reply_size) == 72);
static_assert(offsetof(DriverOpenBlock, reply_buffer) == 80);
static_assert(offsetof(DriverOpenBlock, text_size) == 88);
static_assert(offsetof(DriverOpenBlock, driver_handle) == 104);
static_assert(offsetof(DriverOpenBlock, host) == 112);
static_assert(offsetof(DriverOpenBlock, capabilities) == 120);
static_assert(offsetof(DriverOpenBlock, capability_flags) == 128);

// The caller's value cells.
static_assert(sizeof(CgiValue) == 8);
// A point is two 8-byte values and a three-dimensional point is three, with no padding, so arrays
// of them can be walked in steps of 16 and 24 bytes.
static_assert(sizeof(CgiPoint) == 16);
static_assert(sizeof(CgiFlaggedPoint) == 24 && offsetof(CgiFlaggedPoint, flag) == 16);
static_assert(sizeof(CgiPoint3) == 24);
static_assert(sizeof(CgiDirectColour) == 12);
// The 40 bytes matter beyond this struct: the records below place a colour and then their next
// field exactly 40 bytes on, so a larger colour moves all of those fields.
static_assert(sizeof(CgiColour) == 40 && offsetof(CgiColour, carried) == 16 &&
              offsetof(CgiColour, channel) == 24);
// Tied to the element constant and not to a number, so the caller's font and the font record in an
// element keep one size.
static_assert(sizeof(CgiFont) == element::kFontRecord);
static_assert(sizeof(CgiHatchEntry) == 56 && offsetof(CgiHatchEntry, colour) == 16);
static_assert(sizeof(CgiScoreType) == 8);
static_assert(sizeof(CgiMatrixBlock) == 48 && offsetof(CgiMatrixBlock, ty) == 40);
// The colour runs from 8 to 48, where the index begins.
static_assert(offsetof(CgiDropShadow, colour) == 8 && offsetof(CgiDropShadow, index) == 48 &&
              offsetof(CgiDropShadow, offsets) == 56 && offsetof(CgiDropShadow, mode) == 88 &&
              offsetof(CgiDropShadow, second) == 104);
static_assert(offsetof(CgiEffect, indexes) == 4 && offsetof(CgiEffect, colour) == 16 &&
              offsetof(CgiEffect, mode) == 56);
static_assert(offsetof(CgiEffectFill, width) == 8 && offsetof(CgiEffectFill, colour) == 16 &&
              offsetof(CgiEffectFill, mode) == 56 && offsetof(CgiEffectFill, first_kind) == 64 &&
              offsetof(CgiEffectFill, first) == 72 && offsetof(CgiEffectFill, second_kind) == 88 &&
              offsetof(CgiEffectFill, second) == 96);
static_assert(sizeof(CgiMeshCurveHeader) == 16);
static_assert(offsetof(CgiMask, a) == 32 && offsetof(CgiMask, r1) == 48 &&
              offsetof(CgiMask, r2) == 56);
static_assert(offsetof(CgiLayerStructure, indexes) == 24);
static_assert(offsetof(CgiDeviceNColour, name_length) == 40 &&
              offsetof(CgiDeviceNColour, name) == 48);
static_assert(offsetof(CgiPageInfo, values) == 8);
static_assert(offsetof(CgiTextReference, value) == 8);
static_assert(offsetof(CgiBullet, size) == 8 && offsetof(CgiBullet, words) == 16 &&
              offsetof(CgiBullet, u) == 24);
// Two colours lie in this part, from 104 to 144 and from 152 to 192, and the tail begins directly
// after the second.
static_assert(offsetof(CgiBullet, u.font.height) == 96 &&
              offsetof(CgiBullet, u.font.colour) == 104 &&
              offsetof(CgiBullet, u.font.mode) == 144 &&
              offsetof(CgiBullet, u.font.second_colour) == 152 &&
              offsetof(CgiBullet, u.font.tail) == 192);
// The words have six bytes, from 200 to 206, before `first`.
static_assert(offsetof(CgiBullet, u.font.tail.numbering.words) == 200 &&
              offsetof(CgiBullet, u.font.tail.numbering.first) == 206);
// The marker's offsets are counted from the start of the whole bullet, as the font's are, so
// moving `u` from 24 breaks both groups.
static_assert(offsetof(CgiBullet, u.marker.index) == 32 &&
              offsetof(CgiBullet, u.marker.colour) == 40);
// `leader` is a single byte, since `extra` follows at 17.
static_assert(sizeof(CgiTab) == 24 && offsetof(CgiTab, position) == 8 &&
              offsetof(CgiTab, leader) == 16 && offsetof(CgiTab, extra) == 17);
static_assert(offsetof(CgiLinkTarget, first) == 4);

}  // namespace metaink::binding
