// Application data, and the rewriting of the filters' embedded vector records.
//
// Application data of identifier -1101 carries one record of the filters' private vector
// format: a colour table (1560), a font-name table (1561), or a drawing record whose colours
// and fonts are small indexes into those tables. On the layer's front context the colours and
// names a record uses are entered in the layer's lists; on a context whose driver takes colour
// or font indexes the record's indexes are rewritten into indexes of those lists. The record is
// rewritten in place, so callers that need their bytes pass a copy.
//
// Record: u16 type, u16 length (not read), fields. A colour field is one byte, an index into
// the saved colour table; a font field is two bytes whose first is an index into the saved
// font list, rewritten as a u16. A field that does not lie wholly within the data is left alone.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "binding/convert.h"
#include "binding/element_io.h"
#include "binding/layer.h"
#include "binding/raw.h"
#include "platform/export.h"

using namespace metaink::binding;
namespace el = metaink::element;
namespace p = metaink::platform;

namespace {

constexpr std::int32_t kEmbeddedIdentifier = -1101;
constexpr el::Code kApplicationDataChart = 1798;

// Element flags of the embedded records.
constexpr std::uint8_t kFlagEmbeddedOpen = 1;
constexpr std::uint8_t kFlagSendingTables = 2;
constexpr std::uint8_t kFlagEmbeddedSeen = 4;

// Results of the rewriter.
constexpr std::uint16_t kSend = 0;
constexpr std::uint16_t kSendWithTables = 1;
constexpr std::uint16_t kDrop = 2;

// Record types with an effect beyond their fields.
constexpr std::uint16_t kBeginEmbedded = 0;
constexpr std::uint16_t kEndEmbedded = 1;
constexpr std::uint16_t kAskTables = 508;
constexpr std::uint16_t kNamedItems = 800;
constexpr std::uint16_t kColourTableRecord = 1560;
constexpr std::uint16_t kFontTableRecord = 1561;

constexpr std::size_t kTypeAt = 0;
constexpr std::size_t kCountAt = 4;
constexpr std::size_t kTableAt = 6;
constexpr std::size_t kBeginMarkAt = 7;
constexpr std::uint8_t kNoEmbeddedMark = '.';
constexpr std::size_t kRgbBytes = 3;
constexpr std::size_t kNameSlot = 65;
constexpr std::size_t kNameChars = 64;
constexpr std::size_t kColourTail = 4;  // zero bytes after a built colour table's triples
constexpr std::size_t kFontTail = 66;   // and after a font table's names
constexpr std::size_t kMaxTableRecord = 32767;

// Record 800: the item count in the top 4 bits of the u16 at 10; a name from 12.
constexpr std::size_t kNamedCountAt = 10;
constexpr std::size_t kNamedNameAt = 12;
constexpr unsigned kNamedCountShift = 12;

// A 24-byte item's colour 255 and a font flag of 255.
constexpr std::uint8_t kNoColour = 255;
constexpr std::uint8_t kFontByIndex = 255;

enum class Shape : std::uint8_t {
  kColour,  // one colour field
  kFont,    // one font field, always rewritten
  kItem16,  // colour at +0, font flag at +2, font at +4
  kItem24,  // colours at +2 and +6 (unless 255), font flag at +18, font at +20
};

// `count` fields or items of one shape, `stride` bytes apart from `at`.
struct FieldRun {
  std::uint16_t type;
  Shape shape;
  std::uint16_t at;
  std::uint16_t count = 1;
  std::uint16_t stride = 0;
};

constexpr std::uint16_t kItem24Size = 24;
constexpr std::uint16_t kItem16Size = 16;
constexpr std::uint16_t kBlock710 = 344;

constexpr FieldRun kRuns[] = {
    {710, Shape::kItem24, 112, 10, kItem24Size},
    {710, Shape::kItem24, 112 + kBlock710, 10, kItem24Size},
    {710, Shape::kItem24, 112 + 2 * kBlock710, 10, kItem24Size},
    {710, Shape::kItem24, 112 + 3 * kBlock710, 10, kItem24Size},
    {710, Shape::kItem24, 112 + 4 * kBlock710, 10, kItem24Size},
    {710, Shape::kItem24, 112 + 5 * kBlock710, 10, kItem24Size},
    {712, Shape::kItem16, 20, 3, kItem16Size},
    {820, Shape::kColour, 10, 6, 1},
    {906, Shape::kItem16, 12, 9, kItem16Size},
    {910, Shape::kColour, 5, 3, 1},
    {914, Shape::kItem24, 32, 3, 52},
    {1002, Shape::kItem16, 12, 3, kItem16Size},
    {1006, Shape::kColour, 5},
    {1102, Shape::kItem16, 12, 7, kItem16Size},
    {1106, Shape::kColour, 6},
    {1108, Shape::kColour, 6, 48, 4},
    {1110, Shape::kColour, 6, 2, 1},
    {1202, Shape::kItem16, 12, 9, kItem16Size},
    {1206, Shape::kColour, 9},
    {1210, Shape::kColour, 7, 2, 1},
    {1212, Shape::kColour, 6},
    {1212, Shape::kColour, 52, 10, 48},
    {1216, Shape::kColour, 6},
    {1304, Shape::kColour, 9, 2, 1},
    {1306, Shape::kColour, 8, 2, 1},
    {1308, Shape::kItem16, 12, 20, kItem16Size},
    {1316, Shape::kColour, 7},
    {1402, Shape::kColour, 84},
    {1404, Shape::kColour, 5, 2, 1},
    {1404, Shape::kColour, 10, 6, 1},
    {1406, Shape::kColour, 16, 2, 4},
    {1408, Shape::kColour, 32, 2, 1},
    {1412, Shape::kItem16, 12, 16, kItem16Size},
    {1418, Shape::kColour, 8, 2, 1},
    {1563, Shape::kColour, 16},
    {1563, Shape::kFont, 8},
    {1564, Shape::kColour, 16},
    {1564, Shape::kFont, 8},
};

// The record's bytes, with the bounds that every field access checks.
struct Record {
  std::uint8_t* bytes;
  std::size_t size;
  bool holds(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
  std::uint16_t u16(std::size_t at) const {
    return holds(at, 2) ? load<std::uint16_t>(bytes + at) : std::uint16_t{0};
  }
};

std::int32_t low_at(std::uint16_t bits, std::int32_t value) {
  if (bits == 8) return static_cast<std::int8_t>(value & 0xFF);
  if (bits == 16) return value & 0xFFFF;
  if (bits == 24 || bits == 32) return value;
  return 0;
}

void remap_colour(Context& c, std::uint8_t* field) {
  if (c.saved_colours == nullptr) return;
  const std::int32_t i = *field;
  if (i >= c.saved_colour_count) {
    *field = 0;
    return;
  }
  // Without the layer there is no list to enter colours in or take indexes from.
  if (!layer_present()) return;
  const CgiDirectColour& saved = c.saved_colours[i];
  const std::uint32_t rgb[3] = {saved.red, saved.green, saved.blue};
  if (c.colour_remap) {
    layer_colour_to_index(c, rgb);
    return;
  }
  if (c.effective_colour_mode != kColourIndexed) return;
  const auto found = static_cast<std::uint32_t>(layer_find_colour_index(c, rgb));
  std::uint32_t index = unsigned_at(c.precision.colour_index, found) & 0xFF;
  if (c.map_in_use && c.reduction_map != nullptr) {
    const std::int64_t offset = std::int64_t{index};
    if (offset < c.reduction_count) index = c.reduction_map[offset] & 0xFF;
  }
  *field = static_cast<std::uint8_t>(index);
}

void remap_font(Context& c, std::uint8_t* field) {
  if (c.saved_fonts == nullptr) return;
  const std::int32_t i = field[0];
  if (i >= c.saved_font_count) {
    store<std::uint16_t>(field, 0);
    return;
  }
  if (!layer_present()) return;
  const char* name = c.saved_fonts[i];
  if (c.font_remap) {
    layer_font_list_index(c, name);
    return;
  }
  if (c.effective_font_mode != 0) return;
  const std::int32_t position = low_at(c.precision.index, layer_font_list_find(c, name));
  store<std::uint16_t>(field, static_cast<std::uint16_t>(position - 1));
}

void remap_colour_at(Context& c, Record r, std::size_t at) {
  if (r.holds(at, 1)) remap_colour(c, r.bytes + at);
}
void remap_font_at(Context& c, Record r, std::size_t at) {
  if (r.holds(at, 2)) remap_font(c, r.bytes + at);
}
void remap_flagged_font(Context& c, Record r, std::size_t flag_at, std::size_t at) {
  if (r.holds(flag_at, 1) && r.bytes[flag_at] == kFontByIndex) remap_font_at(c, r, at);
}

void remap_item24(Context& c, Record r, std::size_t at) {
  for (std::size_t colour : {at + 2, at + 6})
    if (r.holds(colour, 1) && r.bytes[colour] != kNoColour) remap_colour_at(c, r, colour);
  remap_flagged_font(c, r, at + 18, at + 20);
}

void remap_run(Context& c, Record r, const FieldRun& run) {
  for (std::size_t k = 0; k < run.count; ++k) {
    const std::size_t at = run.at + k * run.stride;
    switch (run.shape) {
      case Shape::kColour:
        remap_colour_at(c, r, at);
        break;
      case Shape::kFont:
        remap_font_at(c, r, at);
        break;
      case Shape::kItem16:
        remap_colour_at(c, r, at);
        remap_flagged_font(c, r, at + 2, at + 4);
        break;
      case Shape::kItem24:
        remap_item24(c, r, at);
        break;
    }
  }
}

// Record 800: 24-byte items straight after the zero-terminated name at 12.
void remap_named_items(Context& c, Record r) {
  const std::size_t count = r.u16(kNamedCountAt) >> kNamedCountShift;
  if (count == 0 || !r.holds(kNamedNameAt, 1)) return;
  const auto* name = r.bytes + kNamedNameAt;
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(name, 0, r.size - kNamedNameAt));
  if (end == nullptr) return;
  const std::size_t first = static_cast<std::size_t>(end - r.bytes) + 1;
  for (std::size_t k = 0; k < count; ++k) remap_item24(c, r, first + k * kItem24Size);
}

bool layer_takes_colours(const Context& c) {
  return c.colour_remap || c.effective_colour_mode == kColourIndexed;
}

void end_embedded(Context& c) {
  if (c.element_flags & kFlagEmbeddedOpen) {
    c.element_flags &= static_cast<std::uint8_t>(~kFlagEmbeddedOpen);
    if (c.element_flags & kFlagEndPictureSent) {
      if (layer_takes_colours(c)) layer_pop_colour_level();
      if (c.colour_remap) layer_spool_colour_list();
      if (layer_takes_colours(c)) layer_free_colour_list();
      c.element_flags &= static_cast<std::uint8_t>(~kFlagEndPictureSent);
    }
  }
  p::heap_free(c.saved_colours);
  c.saved_colours = nullptr;
  c.saved_colour_count = 0;
}

std::uint16_t keep_colour_table(Context& c, Record r) {
  const std::size_t wanted = r.u16(kCountAt);
  const std::size_t n = r.size > kTableAt ? std::min(wanted, (r.size - kTableAt) / kRgbBytes) : 0;
  const std::uint16_t result =
      c.colour_remap || c.effective_colour_mode != kColourIndexed ? kSend : kDrop;
  // A table of no colours (or a record too short for one) empties the table in force.
  if (n == 0) {
    c.saved_colour_count = 0;
    return result;
  }
  if (c.saved_colours == nullptr || static_cast<std::size_t>(c.saved_colour_count) < n) {
    auto* grown = static_cast<CgiDirectColour*>(
        p::heap_realloc(c.saved_colours, n * sizeof(CgiDirectColour)));
    if (grown == nullptr) return result;
    c.saved_colours = grown;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t out[3];
    rgb8_to_colour(c, r.bytes + kTableAt + i * kRgbBytes, out);
    c.saved_colours[i] = {out[0], out[1], out[2]};
  }
  c.saved_colour_count = static_cast<std::int32_t>(n);
  return result;
}

void free_font_list(Context& c) {
  for (std::int32_t i = 0; i < c.saved_font_count; ++i) p::heap_free(c.saved_fonts[i]);
  p::heap_free(c.saved_fonts);
  c.saved_fonts = nullptr;
  c.saved_font_count = 0;
}

std::uint16_t keep_font_table(Context& c, Record r) {
  const std::size_t wanted = r.u16(kCountAt);
  const std::size_t n = r.size > kTableAt ? std::min(wanted, (r.size - kTableAt) / kNameSlot) : 0;
  const std::uint16_t result = c.font_remap || c.effective_font_mode != 0 ? kSend : kDrop;
  free_font_list(c);
  if (n == 0) return result;
  c.saved_fonts = static_cast<char**>(p::heap_alloc(n * sizeof(char*)));
  if (c.saved_fonts == nullptr) return result;
  for (std::size_t i = 0; i < n; ++i) {
    const char* slot = reinterpret_cast<const char*>(r.bytes + kTableAt + i * kNameSlot);
    const std::size_t length = strnlen(slot, kNameChars);
    char* copy = static_cast<char*>(p::heap_alloc(length + 1));
    if (copy == nullptr) break;
    std::memcpy(copy, slot, length);
    copy[length] = 0;
    c.saved_fonts[c.saved_font_count++] = copy;
    layer_font_list_index(c, copy);
  }
  return result;
}

std::uint16_t appl_rewrite(Context& c, std::int32_t id, Record r) {
  if (integer_at(c.precision.integer, id) != kEmbeddedIdentifier) return kSend;
  c.element_flags |= kFlagEmbeddedSeen;
  const std::uint16_t type = r.u16(kTypeAt);
  switch (type) {
    case kBeginEmbedded:
      if (r.holds(kBeginMarkAt, 1) && r.bytes[kBeginMarkAt] != kNoEmbeddedMark)
        c.element_flags |= kFlagEmbeddedOpen;
      return kSend;
    case kEndEmbedded:
      end_embedded(c);
      return kSend;
    case kAskTables:
      return kSendWithTables;
    case kNamedItems:
      remap_named_items(c, r);
      return kSend;
    case kColourTableRecord:
      return keep_colour_table(c, r);
    case kFontTableRecord:
      return keep_font_table(c, r);
    default:
      for (const FieldRun& run : kRuns)
        if (run.type == type) remap_run(c, r, run);
      return kSend;
  }
}

// The identifier -1101 as the front context writes it.
std::int32_t embedded_identifier(const Context& front) {
  return front.precision.integer == 8    ? kEmbeddedIdentifier & 0xFF
         : front.precision.integer == 16 ? kEmbeddedIdentifier & 0xFFFF
                                         : kEmbeddedIdentifier;
}

// The front context's saved tables, as records 1560 and 1561, through its own CApplData.
void send_tables(Context& c) {
  Context* front = layer_front_context();
  if (front == nullptr) return;
  const std::int32_t id = embedded_identifier(*front);
  if (c.colour_remap && c.caller_colour_mode == kColourIndexed && front->saved_colours &&
      front->saved_colour_count > 0) {
    const std::size_t n = static_cast<std::size_t>(front->saved_colour_count);
    const std::size_t size = kTableAt + n * kRgbBytes + kColourTail;
    if (size <= kMaxTableRecord) {
      std::vector<std::uint8_t> rec(size, 0);
      store<std::uint16_t>(rec.data(), kColourTableRecord);
      store<std::uint16_t>(rec.data() + 2, static_cast<std::uint16_t>(size - 4));
      store<std::uint16_t>(rec.data() + kCountAt, static_cast<std::uint16_t>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const CgiDirectColour& s = front->saved_colours[i];
        const std::uint32_t rgb[3] = {s.red, s.green, s.blue};
        colour_to_rgb8(*front, rgb, rec.data() + kTableAt + i * kRgbBytes);
      }
      CApplData(front, static_cast<std::uint32_t>(id), static_cast<std::uint16_t>(size),
                rec.data());
    }
  }
  if (c.font_remap && c.caller_font_mode == 0 && front->saved_fonts &&
      front->saved_font_count > 0) {
    const std::size_t n = static_cast<std::size_t>(front->saved_font_count);
    const std::size_t size = kTableAt + n * kNameSlot + kFontTail;
    if (size <= kMaxTableRecord) {
      std::vector<std::uint8_t> rec(size, 0);
      store<std::uint16_t>(rec.data(), kFontTableRecord);
      store<std::uint16_t>(rec.data() + 2, static_cast<std::uint16_t>(size - 4));
      store<std::uint16_t>(rec.data() + kCountAt, static_cast<std::uint16_t>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const char* name = front->saved_fonts[i];
        std::memcpy(rec.data() + kTableAt + i * kNameSlot, name, strnlen(name, kNameChars));
      }
      CApplData(front, static_cast<std::uint32_t>(id), static_cast<std::uint16_t>(size),
                rec.data());
    }
  }
}

}  // namespace

METAINK_EXPORT void CApplData(BindingContext* ctx, uint32_t id, uint16_t n, void* data) {
  if (!usable(ctx)) return;
  Context& c = *ctx;
  auto* bytes = static_cast<std::uint8_t*>(data);
  const std::int32_t identifier = static_cast<std::int32_t>(id);
  const std::uint16_t result = (c.element_flags & kFlagSendingTables) || bytes == nullptr
                                   ? kSend
                                   : appl_rewrite(c, identifier, Record{bytes, n});
  if (result != kDrop)
    send(ctx, el::kApplicationData, integer(identifier), metaink::binding::data(n, bytes));
  if (result != kSendWithTables) return;
  c.element_flags |= kFlagSendingTables;
  try {
    send_tables(c);
  } catch (const std::bad_alloc&) {
    // No table record is sent when memory runs out; the element itself has gone.
  }
  c.element_flags &= static_cast<std::uint8_t>(~kFlagSendingTables);
}

METAINK_EXPORT uint16_t CApplData_DataChart(BindingContext* ctx, uint16_t n, const void* data) {
  return send(ctx, kApplicationDataChart, metaink::binding::data(n, data));
}
