// Block-text elements through the layer: passed on, or collected for the layer's own layout.
#include "text/block_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "binding/convert.h"
#include "element/codes.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/output.h"
#include "emulation/geometry/transform.h"
#include "emulation/state.h"
#include "metaink/binding.h"
#include "text/attributes.h"
#include "text/charsets.h"
#include "text/fonts.h"
#include "text/text.h"

namespace metaink::emulation {
namespace {

namespace el = element;

constexpr std::int32_t kCapabilityBlockText = 5;
constexpr std::int32_t kCapabilityCompoundTextPath = 44;
// The corners of a RECTANGLE lie this far apart: the first has x at byte 24 and y at 32, so the
// second has them at 48 and 56.
constexpr std::size_t kPointBytes = 24;
// Within one tab entry the kind stands at byte 0, the position at 8, a single byte at 16 and the
// leader from 17.
constexpr std::size_t kTabEntryBytes = 24;
constexpr char kLineFeed = '\n';

bool extent_pass(const EmulationState& emu) {
  return (emu.core.spool_mode & kSpoolExtentPass) != 0;
}

BlockTextState& block(EmulationState& emu) { return emu.text.block; }

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Whether the driver takes block text itself: then every element goes on as it came.
bool passes(const EmulationState& emu) {
  // During the extent pass the answer is no even for a driver that lays out block text, so the
  // layer then collects the text itself.
  return !extent_pass(emu) && !emu_must_emulate(emu, kCapabilityBlockText);
}

// Values at fixed offsets of the whole record; 0 (and `ok` false) past its end.
struct Fields {
  // A view into the element's own memory, header included: offsets count from the start of the
  // record, and the view must not outlive the element.
  std::span<const std::uint8_t> record;
  // Stays false once a read has failed, so a handler can read several fields in a row and test it
  // once before it stores anything.
  bool ok = true;
  template <typename T>
  T at(std::size_t offset) {
    T v{};
    // The offset is compared first because the subtraction is unsigned and would wrap for an
    // offset past the end. With a record of 50 bytes, a real at 40 fits (10 bytes left), while one
    // at 48 does not (2 left) and yields 0.
    if (offset > record.size() || record.size() - offset < sizeof v) {
      ok = false;
      return v;
    }
    // Copied rather than read through a cast pointer, since the record bytes need not be aligned
    // for T.
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
  }
  std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t n) {
    if (offset > record.size() || record.size() - offset < n) {
      ok = false;
      // Failure gives an empty span, which is why callers test for emptiness before they copy a
      // fixed number of bytes from it.
      return {};
    }
    return record.subspan(offset, n);
  }
};

Fields fields_of(const EmuElement& e) {
  const auto params = e.parameters();
  return {std::span<const std::uint8_t>(e.record.data(), el::kHeader32 + params.size())};
}

// The element's parameters, unchanged: both contexts hold VDC values as 64-bit reals and
// integers in 32 bits.
void pass_on(EmulationState& emu, const EmuElement& e) {
  binding::Context& out = *emu.core.output;
  const auto params = e.parameters();
  out.slots.begin(out, e.code);
  out.slots.raw(out, static_cast<std::int32_t>(params.size()), params.data());
  out.slots.end(out);
}

// The common head: false when the element was recorded, or passed on to the driver.
bool take(EmulationState& emu, const EmuElement& e) {
  // Recording is settled first: an element that goes into a recording must not reach the driver or
  // change the block state now.
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return false;
  if (!passes(emu)) return true;
  pass_on(emu, e);
  return false;
}

bool in_phase(EmulationState& emu, std::uint16_t phase) { return block(emu).phase == phase; }

void emu_bt_begin_region(EmulationState& emu, const EmuElement& e) {
  // Set ahead of take(), so the mode bit follows the element even when it is recorded or passed
  // on; emu_bt_end_region clears it in the same position.
  emu.core.mode |= kModeBlockTextRegion;
  if (!take(emu, e)) return;
  BlockTextState& b = block(emu);
  b.mode = TextLayoutMode::kBlockText;
  if (b.phase != kPhaseIdle) return;  // the region continues the block being collected
  Fields f = fields_of(e);
  b.region.kind = f.at<std::uint16_t>(24);
  // Just the collected lists are emptied. The margins, anchor and other values in b.region stay as
  // they are until an attribute element sets them.
  b.regions.clear();
  b.paragraphs.clear();
  b.runs.clear();
  b.phase = kPhaseRegion;
}

// Appends the region parameters as they stand (the text path and the vectors among them, kept
// by the text attribute handlers).
void close_region(EmulationState& emu) {
  BlockTextState& b = block(emu);
  // Stores a copy, so b.region keeps its values and the next region of the block starts from them.
  b.regions.push_back(b.region);
}

void emu_bt_end_region(EmulationState& emu, const EmuElement& e) {
  emu.core.mode &= ~kModeBlockTextRegion;
  if (!take(emu, e)) return;
  BlockTextState& b = block(emu);
  // An end without an open definition adds nothing. Otherwise the last region is closed here: a
  // definition with two NEW REGION elements between begin and end gives three regions.
  if (b.phase != kPhaseRegion) return;
  close_region(emu);
  b.phase = kPhaseBetweenParagraphs;
}

// A region attribute (phase 1) or a paragraph or line attribute (phase 2), stored by `Store`;
// a record that ends before byte `End` is dropped.
template <std::uint16_t Phase, std::size_t End, void (*Store)(BlockTextState&, Fields&)>
void attribute(EmulationState& emu, const EmuElement& e) {
  // take() has to stand first in this test: the element must be recorded or passed on whatever the
  // phase, and the phase limits just what the layer stores for itself.
  if (!take(emu, e) || !in_phase(emu, Phase)) return;
  Fields f = fields_of(e);
  // Checked before Store runs, so a short record leaves the old values whole instead of
  // overwriting some of them with zeros, and the Store functions need not look at `ok`.
  if (f.record.size() < End) return;
  Store(block(emu), f);
}

void store_margins(BlockTextState& b, Fields& f) {
  // Four reals at bytes 24, 32, 40 and 48, hence the end at 56 in the table row.
  for (std::size_t i = 0; i < 4; ++i) b.region.margins[i] = f.at<double>(24 + 8 * i);
}
void store_expansion(BlockTextState& b, Fields& f) { b.region.expansion = f.at<std::uint16_t>(24); }
void store_anchor(BlockTextState& b, Fields& f) {
  b.region.anchor[0] = f.at<double>(24);
  b.region.anchor[1] = f.at<double>(32);
}
void store_para_horizontal(BlockTextState& b, Fields& f) {
  b.region.horizontal = f.at<std::uint16_t>(24);
}
void store_para_vertical(BlockTextState& b, Fields& f) {
  b.region.vertical = f.at<std::uint16_t>(24);
}
void store_spacing(BlockTextState& b, Fields& f) {
  // The mode word is followed by a gap up to byte 32, where the reals begin.
  b.paragraph.spacing_mode = f.at<std::uint16_t>(24);
  b.paragraph.space_before = f.at<double>(32);
  b.paragraph.space_after = f.at<double>(40);
}
void store_indent(BlockTextState& b, Fields& f) {
  b.paragraph.first_indent = f.at<double>(24);
  b.paragraph.left_indent = f.at<double>(32);
  b.paragraph.right_indent = f.at<double>(40);
}
void store_bullet_level(BlockTextState& b, Fields& f) {
  const std::int32_t level = f.at<std::int32_t>(24);
  // A level outside -1..9 names no counter.
  if (level >= -1 && level < static_cast<std::int32_t>(kBulletLevels))
    b.paragraph.bullet_level = level;
}
void store_line_horizontal(BlockTextState& b, Fields& f) {
  b.paragraph.line_horizontal = f.at<std::int16_t>(24);
}
void store_line_vertical(BlockTextState& b, Fields& f) {
  b.paragraph.line_vertical = f.at<std::int16_t>(24);
}
void store_line_spacing(BlockTextState& b, Fields& f) {
  b.paragraph.line_spacing_mode = f.at<std::int16_t>(24);
  b.paragraph.line_spacing = f.at<double>(32);
}

// LINE FLOW counts from the region's definition on, and changes the block's regions too.
void emu_bt_line_flow(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  BlockTextState& b = block(emu);
  Fields f = fields_of(e);
  const std::uint16_t flow = f.at<std::uint16_t>(24);
  if (!f.ok) return;
  if (b.phase == kPhaseRegion) b.region.line_flow = flow;
  if (b.phase == kPhaseBetweenParagraphs) {
    b.region.line_flow = flow;
    // The closed regions are copies, so a change to b.region alone would not reach them.
    for (RegionParameters& r : b.regions) r.line_flow = flow;
  }
}

void emu_bt_word_wrap(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e)) return;
  Fields f = fields_of(e);
  const std::uint16_t wrap = f.at<std::uint16_t>(24);
  // Accepted in every phase, unlike the region attributes that go through attribute<>. A region
  // that is already closed keeps the value it was copied with.
  if (f.ok) block(emu).region.word_wrap = wrap;
}

void emu_bt_tabs(EmulationState& emu, const EmuElement& e) {
  if (!take(emu, e) || !in_phase(emu, kPhaseBetweenParagraphs)) return;
  // Asks for marks that this paragraph alone owns, so the edits below leave the tabs of paragraphs
  // already collected as they were.
  std::vector<TabStop>& tabs = txt_edit_marks(block(emu).paragraph).tabs;
  Fields f = fields_of(e);
  // The division drops an incomplete entry at the end: 60 bytes of parameters give two entries,
  // and the last 12 bytes are ignored.
  const std::size_t entries = e.parameters().size() / kTabEntryBytes;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = el::kHeader32 + i * kTabEntryBytes;
    const std::uint16_t kind = f.at<std::uint16_t>(at);
    const double position = f.at<double>(at + 8);
    const auto same = [&](const TabStop& t) {
      // Positions match bit for bit, without a tolerance: 0.0 and -0.0 count as two different
      // stops, and a value that differs in its last bit is a new one.
      return std::bit_cast<std::uint64_t>(t.position) == std::bit_cast<std::uint64_t>(position);
    };
    if (kind == kTabRemove) {
      const auto found = std::find_if(tabs.begin(), tabs.end(), same);
      if (found != tabs.end()) tabs.erase(found);
      continue;
    }
    // Entries act in the order of the record, so a clear followed by new stops in the same element
    // leaves just those stops.
    if (kind == kTabClear) {
      tabs.clear();
      continue;
    }
    TabStop t{kind, position, f.at<std::uint8_t>(at + 16), {}};
    const auto leader = f.bytes(at + 17, kLeaderBytes);
    // The leader ends at its first zero byte, or after kLeaderBytes when there is none.
    for (const std::uint8_t c : leader) {
      if (c == 0) break;
      t.leader.push_back(static_cast<char>(c));
    }
    const auto found = std::find_if(tabs.begin(), tabs.end(), same);
    // A stop at a known position is replaced in place, which works with a full list too. A new
    // position is dropped once kMaxTabStops stops are held.
    if (found != tabs.end()) {
      *found = t;
    } else if (tabs.size() < kMaxTabStops) {
      tabs.push_back(t);
    }
  }
}

// Record offsets of a PARAGRAPH BULLET, by kind.
constexpr std::size_t kBulletFont = 48, kBulletHeight = 120, kBulletColour = 128,
                      kBulletUnderline = 160, kBulletUnderlineColour = 168, kBulletTextLength = 200,
                      kBulletText = 204, kBulletStart = 200, kBulletIncrement = 204,
                      kBulletStyle = 208, kBulletCountDown = 210, kBulletSingleLevel = 212,
                      kBulletPrefix = 220, kBulletSuffix = 228, kMarkerSize = 48, kMarkerType = 64,
                      kMarkerColour = 72;

ColourSpec colour_at(Fields& f, std::size_t offset) {
  ColourSpec c;
  const auto bytes = f.bytes(offset, kColourSpecBytes);
  // If the record ends too early, the colour keeps its default value and `ok` tells the caller.
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), c.bytes.begin());
  return c;
}

FontRecord font_at(Fields& f, std::size_t offset) {
  FontRecord r;
  // The length is taken as the record states it, even if it exceeds the name field, so code that
  // uses it must bound it as txt_block_convert_bullet does.
  r.length = f.at<std::uint32_t>(offset);
  const auto name = f.bytes(offset + 4, sizeof r.name);
  if (!name.empty()) std::memcpy(r.name, name.data(), sizeof r.name);
  return r;
}

// A bullet as the record holds it, read by its kind; the characters of kind 1 as given (up to
// the field's 20 bytes). `ok` is false when the record is shorter than its kind announces.
BulletDef bullet_of(Fields& f) {
  BulletDef d;
  d.kind = f.at<std::uint16_t>(28);
  d.indent = f.at<double>(32);
  d.vertical = f.at<std::uint16_t>(40);
  d.horizontal = f.at<std::uint16_t>(42);
  // The kinds use the same bytes for different things: byte 48 starts a font or a marker size, and
  // byte 200 holds a text length or a start number. The kind therefore has to be known before
  // anything from byte 48 on is read.
  if (d.kind == kBulletCharacters || d.kind == kBulletNumber) {
    d.font = font_at(f, kBulletFont);
    d.height = f.at<double>(kBulletHeight);
    d.colour = colour_at(f, kBulletColour);
    d.underline = f.at<std::uint16_t>(kBulletUnderline);
    d.underline_colour = colour_at(f, kBulletUnderlineColour);
  }
  if (d.kind == kBulletCharacters) {
    const std::uint32_t n =
        std::min<std::uint32_t>(f.at<std::uint32_t>(kBulletTextLength), kBulletTextBytes);
    const auto bytes = f.bytes(kBulletText, n);
    d.characters.assign(bytes.begin(), bytes.end());
    // Cuts the text at its first zero byte: a stated length of 5 over the bytes a, b, 0, c, d
    // leaves "ab".
    d.characters.resize(strnlen(d.characters.data(), d.characters.size()));
  } else if (d.kind == kBulletNumber) {
    d.start = f.at<std::int32_t>(kBulletStart);
    d.increment = f.at<std::int32_t>(kBulletIncrement);
    d.style = f.at<std::int16_t>(kBulletStyle);
    d.count_down = f.at<std::uint16_t>(kBulletCountDown);
    d.single_level = f.at<std::uint16_t>(kBulletSingleLevel);
    d.prefix = f.at<std::uint8_t>(kBulletPrefix);
    d.suffix = f.at<std::uint8_t>(kBulletSuffix);
  } else if (d.kind == kBulletMarker) {
    // The record's real repeats the cell in the VDC form: the size serves for both.
    d.size = f.at<double>(kMarkerSize);
    d.marker_type = f.at<std::uint32_t>(kMarkerType);
    d.marker_colour = colour_at(f, kMarkerColour);
  }
  // The definition is returned even when a read failed, so the caller must test `ok` before using
  // it.
  return d;
}

// A driver that lays block text out gets the bullet in its own forms: the face's family in its
// name set, the characters in its text set (still at most the field's 20 bytes, cut at a whole
// character), colours as it takes them.
void pass_bullet_on(EmulationState& emu, std::int32_t level, const BulletDef& d) {
  binding::Context& out = *emu.core.output;
  CgiBullet b{};
  b.kind = static_cast<std::int16_t>(d.kind);
  b.size = binding::vdc_value(out, d.indent);
  b.words[0] = d.vertical;
  b.words[1] = d.horizontal;
  if (d.kind == kBulletCharacters || d.kind == kBulletNumber) {
    const FontRecord font = txt_block_convert_bullet(emu, d.font);
    // The field called index receives the byte count of the name, not a position in a font list.
    b.u.font.font.index = static_cast<std::int32_t>(font.length);
    std::memcpy(b.u.font.font.name, font.name, sizeof font.name);
    b.u.font.height = binding::vdc_value(out, d.height);
    b.u.font.colour = emu_colr_to_output(emu, d.colour);
    b.u.font.mode = d.underline;
    b.u.font.second_colour = emu_colr_to_output(emu, d.underline_colour);
  }
  if (d.kind == kBulletCharacters) {
    const std::string converted = txt_convert_string(emu, bytes_of(d.characters), text::kTextSlot);
    // The limit is applied after the conversion because that can lengthen the text: 12 characters
    // that become two bytes each make 24 bytes, of which 20, or ten whole characters, are kept.
    const std::size_t n = text::cs_whole_characters(converted, kBulletTextBytes,
                                                    emu.text.conversions[text::kTextSlot].target);
    std::memcpy(b.u.font.tail.characters, converted.data(), n);
  } else if (d.kind == kBulletNumber) {
    b.u.font.tail.numbering.integers[0] = d.start;
    b.u.font.tail.numbering.integers[1] = d.increment;
    b.u.font.tail.numbering.words[0] = static_cast<std::uint16_t>(d.style);
    b.u.font.tail.numbering.words[1] = d.count_down;
    b.u.font.tail.numbering.words[2] = d.single_level;
    b.u.font.tail.numbering.first = d.prefix;
    b.u.font.tail.numbering.second = d.suffix;
  } else if (d.kind == kBulletMarker) {
    b.u.marker.size = binding::vdc_value(out, d.size);
    b.u.marker.index = static_cast<std::int32_t>(d.marker_type);
    b.u.marker.colour = emu_colr_to_output(emu, d.marker_colour);
  }
  // The level goes on as it was read, without the range test of the collecting path; -1 turns into
  // 0xFFFFFFFF in the unsigned parameter.
  C_SetBlockTextParaBullet(&out, static_cast<std::uint32_t>(level), &b);
}

void emu_bt_bullet(EmulationState& emu, const EmuElement& e) {
  // take() does not fit here, because it would send the raw record on, while the driver needs the
  // font, text and colours converted.
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  const std::int32_t level = f.at<std::int32_t>(24);
  // Decoded before the paths divide, so that a short record is dropped for the driver and for the
  // layer's own layout alike.
  BulletDef d = bullet_of(f);
  if (!f.ok) return;  // shorter than its kind announces
  if (passes(emu)) return pass_bullet_on(emu, level, d);
  if (!in_phase(emu, kPhaseBetweenParagraphs)) return;
  if (level >= static_cast<std::int32_t>(kBulletLevels)) return;
  // Converted now, with the slot's target set stored beside the bullet below, since the slot may
  // have changed by the time the paragraph is laid out.
  d.characters = txt_convert_string(emu, bytes_of(d.characters), text::kTextSlot);
  ParagraphMarks& p = txt_edit_marks(block(emu).paragraph);
  const std::uint32_t charset = emu.text.conversions[text::kTextSlot].target;
  // Every negative level sets the bullet of the current paragraph; levels from 0 up to
  // kBulletLevels - 1 fill the numbered slots.
  if (level < 0) {
    p.current_bullet = d;
    p.current_bullet_charset = charset;
  } else {
    p.bullets[static_cast<std::size_t>(level)] = d;
    p.bullet_charsets[static_cast<std::size_t>(level)] = charset;
  }
}

// The handler that the rest of the table has for `code`.
EmuHandler handler_after(element::Code code, std::span<const EmuRow> (*list)()) {
  for (const EmuRow& row : list())
    if (row.code == code) return row.handler;
  // A code without a row in the list yields null, and delegate() then drops the element.
  return nullptr;
}

void delegate(EmulationState& emu, const EmuElement& e, std::span<const EmuRow> (*list)()) {
  // The list is named by the caller, so the lookup cannot come back to the row in this table.
  // Callers delegate before they call rec_record_or_process, which leaves that step to the other
  // handler.
  if (const EmuHandler h = handler_after(e.code, list)) h(emu, e);
}

bool collecting(EmulationState& emu) {
  // The mode outlasts the end of the region or path definition and is reset by the final piece in
  // txt_block_collect, so text that follows the definition still lands here.
  if (block(emu).mode == TextLayoutMode::kNone) return false;
  // A driver that lays out block text or follows a text path takes the pieces as they come.
  return extent_pass(emu) || emu_must_emulate(emu, kCapabilityBlockText) ||
         emu_must_emulate(emu, kCapabilityCompoundTextPath);
}

void collect_piece(EmulationState& emu, const EmuElement& e, std::uint16_t final_flag,
                   std::string_view text) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  // The text must be converted before it is collected: the run is labelled with the slot's target
  // set, and line feeds are counted in the converted bytes.
  const std::string copy = txt_convert_string(emu, bytes_of(text), text::kTextSlot);
  txt_block_collect(emu, copy, final_flag);
}

void emu_bt_text(EmulationState& emu, const EmuElement& e) {
  if (!collecting(emu)) return delegate(emu, e, emu_rows_text_attributes);
  auto r = e.reader();
  const double x = r.vdc(), y = r.vdc();
  // The point takes 24 bytes in the record, of which x and y are the first 16; the reader must
  // step over the rest to reach the flag.
  r.skip(8);
  const std::uint16_t final_flag = r.word();
  const std::string_view text = r.string();
  if (r.short_read) return;  // a string longer than the record: the element is dropped
  block(emu).text_position[0] = x;
  block(emu).text_position[1] = y;
  collect_piece(emu, e, final_flag, text);
}

void emu_bt_append_text(EmulationState& emu, const EmuElement& e) {
  if (!collecting(emu)) return delegate(emu, e, emu_rows_text_attributes);
  auto r = e.reader();
  const std::uint16_t final_flag = r.word();
  // An appended piece has no position of its own; the one stored by the last text element stays in
  // force.
  const std::string_view text = r.string();
  if (r.short_read) return;
  collect_piece(emu, e, final_flag, text);
}

void emu_block_text(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  auto r = e.reader();
  const std::uint16_t final_flag = r.word();
  const std::string_view text = r.string();
  if (r.short_read) return;
  // Both paths need the converted string, so the driver gets a newly built element here and not
  // the raw record that pass_on would send.
  const std::string copy = txt_convert_string(emu, bytes_of(text), text::kTextSlot);
  if (passes(emu)) {
    C__BlockText(emu.core.output, final_flag, copy.data(), static_cast<std::uint16_t>(copy.size()));
    return;
  }
  txt_block_collect(emu, copy, final_flag);
}

// A rectangle inside an emulated region's definition is the region's rectangle, not drawn.
void emu_bt_rectangle(EmulationState& emu, const EmuElement& e) {
  BlockTextState& b = block(emu);
  // Outside a region definition, or with a driver that takes block text, this is an ordinary
  // rectangle and goes to the primitives' handler.
  if (b.mode != TextLayoutMode::kBlockText || b.phase != kPhaseRegion || passes(emu))
    return delegate(emu, e, emu_rows_primitives);
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Fields f = fields_of(e);
  const double corners[2][2] = {{f.at<double>(24), f.at<double>(32)},
                                {f.at<double>(24 + kPointBytes), f.at<double>(32 + kPointBytes)}};
  // Copied in one go and just when both corners were read, so a short record cannot leave a
  // half-changed rectangle.
  if (f.ok) std::memcpy(b.region.corners, corners, sizeof corners);
}

// Inside a compound text path that the driver cannot follow, the outline drawn is captured as
// the path and the text collected for it.
void emu_begin_compound_text_path(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (!emu_must_emulate(emu, kCapabilityCompoundTextPath)) {
    pass_on(emu, e);
    return;
  }
  // Inside a region recording or a figure no path is started. The layout mode stays as it was, so
  // this element does not cause text to be collected.
  if ((emu.core.mode & (kModeRecordingRegion | kModeFigure)) != 0) return;
  block(emu).mode = TextLayoutMode::kPath;
  fig_begin(emu);
}

void emu_end_compound_text_path(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  if (!emu_must_emulate(emu, kCapabilityCompoundTextPath)) {
    pass_on(emu, e);
    return;
  }
  // The layout mode stays kPath as well, so the text elements that follow are collected until one
  // carries the final flag.
  emu.core.path_capture = false;  // the captured path stays for the text
}

// NEW REGION inside an emulated region's definition closes one region of the block and starts
// the next.
void emu_bt_new_region(EmulationState& emu, const EmuElement& e) {
  BlockTextState& b = block(emu);
  if (b.mode != TextLayoutMode::kBlockText || b.phase != kPhaseRegion || passes(emu))
    return delegate(emu, e, emu_rows_figures);
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  close_region(emu);
}

// The number in an attribute<> row is the byte just after the last field its store function reads:
// store_anchor reads reals at 24 and 32, so 40. Change the two together. The last four codes are
// looked up again in the text attribute, primitive or figure rows whenever their handlers
// delegate.
constexpr EmuRow kRows[] = {
    {el::kBeginCompoundTextPath, emu_begin_compound_text_path},
    {el::kEndCompoundTextPath, emu_end_compound_text_path},
    {el::kBeginBlockTextRegion, emu_bt_begin_region},
    {el::kEndBlockTextRegion, emu_bt_end_region},
    {el::kBlockTextRegionMargins, attribute<kPhaseRegion, 56, store_margins>},
    {el::kBlockTextRegionExpansion, attribute<kPhaseRegion, 26, store_expansion>},
    {el::kBlockTextRegionAnchor, attribute<kPhaseRegion, 40, store_anchor>},
    {el::kBlockTextParaHorizAlign, attribute<kPhaseRegion, 26, store_para_horizontal>},
    {el::kBlockTextParaVertAlign, attribute<kPhaseRegion, 26, store_para_vertical>},
    {el::kBlockTextLineFlow, emu_bt_line_flow},
    {el::kBlockTextParaSpacing, attribute<kPhaseBetweenParagraphs, 48, store_spacing>},
    {el::kBlockTextParaIndent, attribute<kPhaseBetweenParagraphs, 48, store_indent>},
    {el::kBlockTextParaTabs, emu_bt_tabs},
    {el::kBlockTextParaBullet, emu_bt_bullet},
    {el::kBlockTextParaBulletLevel, attribute<kPhaseBetweenParagraphs, 28, store_bullet_level>},
    {el::kBlockTextParaLineHorizAlign,
     attribute<kPhaseBetweenParagraphs, 26, store_line_horizontal>},
    {el::kBlockTextParaLineVertAlign, attribute<kPhaseBetweenParagraphs, 26, store_line_vertical>},
    {el::kBlockTextParaLineSpacing, attribute<kPhaseBetweenParagraphs, 40, store_line_spacing>},
    {el::kBlockTextWordWrap, emu_bt_word_wrap},
    {el::kBlockText, emu_block_text},
    {el::kText, emu_bt_text},
    {el::kAppendText, emu_bt_append_text},
    {el::kRectangle, emu_bt_rectangle},
    {el::kNewRegion, emu_bt_new_region},
};

}  // namespace

std::span<const EmuRow> emu_rows_block_text() { return kRows; }

double txt_untransformed_height(EmulationState& emu, double height) {
  // The two unit vectors, sent through the current transformation, show what it does to the
  // baseline direction and to the upright.
  double axes[4] = {1, 0, 0, 1};
  xf_transform_points(emu, axes, 2, XfPointKind::kVector2);
  const double det = axes[0] * axes[3] - axes[1] * axes[2];
  const double x_length = std::hypot(axes[0], axes[1]);
  // The area of the transformed unit square divided by its base is its height at right angles to
  // the baseline, so a shear along the baseline does not count. With x scaled by 2 and y by 3, the
  // area is 6, the base 2 and the factor 3: a height of 30 goes back to 10.
  const double factor = x_length > 0 ? std::fabs(det) / x_length : 0;
  // A transformation that flattens the plane has no inverse; the height is then returned unchanged
  // rather than divided by zero.
  return factor > 0 ? height / factor : height;
}

void txt_block_add_run(EmulationState& emu, std::string_view text) {
  const TextArea& t = emu.attributes.text;
  // Each attribute has its own selector, so font, spacing, expansion and colour may come from
  // different entries. The values are copied into the run because later elements may change them
  // before the layout runs.
  const TextBundleEntry& font = bundle_entry(t.entries, t.font_selector);
  BlockTextRun run;
  RunAttributes& a = run.look;
  a.height_transformed = t.current.height;
  // The run carries both forms of the height: the stored one is already transformed, and this one
  // is led back to the units before the transformation.
  a.height = txt_untransformed_height(emu, t.current.height);
  a.spacing = bundle_entry(t.entries, t.spacing_selector).spacing;
  a.expansion = bundle_entry(t.entries, t.expansion_selector).expansion;
  a.colour = bundle_entry(t.entries, t.colour_selector).colour;
  a.font = font.font;
  a.extended = t.extended;
  a.charset = emu.text.conversions[text::kTextSlot].target;
  run.text.assign(text);
  block(emu).runs.push_back(std::move(run));
}

FontRecord txt_block_convert_bullet(EmulationState& emu, const FontRecord& font) {
  // A length of 0 or one beyond the name field is not usable; the name then ends at its first zero
  // byte or at the end of the field. Length 0 with the name "Serif" gives 5.
  const std::size_t n = font.length >= 1 && font.length <= sizeof font.name
                            ? font.length
                            : strnlen(font.name, sizeof font.name);
  const auto converted = text::font_convert_name(emu, {font.name, n}, 0);
  // Without a converted name the record goes back untouched, including a length that was out of
  // range.
  if (!converted) return font;
  FontRecord out;
  // Cut in the set of the converted name, so that a character of several bytes is not split at the
  // end of the field.
  const std::size_t kept = text::cs_whole_characters(
      *converted, sizeof out.name, emu.text.conversions[text::kFontNameSlot].target);
  std::memcpy(out.name, converted->data(), kept);
  out.length = static_cast<std::uint32_t>(kept);
  return out;
}

const ParagraphMarks& txt_marks(const ParagraphAttributes& p) {
  // One shared empty object stands in for absent marks, so reading does not allocate; changes must
  // go through txt_edit_marks.
  static const ParagraphMarks kNone;
  return p.marks ? *p.marks : kNone;
}

ParagraphMarks& txt_edit_marks(ParagraphAttributes& p) {
  if (!p.marks) {
    p.marks = std::make_shared<ParagraphMarks>();
  } else if (p.marks.use_count() > 1) {
    // Collected paragraphs share their marks with b.paragraph through the pointer. A second owner
    // therefore forces a copy before the edit: after txt_block_add_para, a new tab goes into a
    // fresh object and the collected paragraph keeps its old tabs. Do not hold the returned
    // reference across a call that adds a paragraph.
    p.marks = std::make_shared<ParagraphMarks>(*p.marks);
  }
  return *p.marks;
}

void txt_block_add_para(EmulationState& emu) {
  BlockTextState& b = block(emu);
  // b.paragraph is not reset, so the next paragraph inherits its attributes until an element
  // changes them.
  b.paragraphs.push_back(b.paragraph);
}

void txt_block_free(EmulationState& emu) {
  BlockTextState& b = block(emu);
  b.regions.clear();
  // Clearing the paragraphs before the tabs gives up their shares in the marks, which can spare
  // txt_edit_marks a copy.
  b.paragraphs.clear();
  b.runs.clear();
  txt_edit_marks(b.paragraph).tabs.clear();
  // Tabs and bullet level do not carry over into the next block, whereas spacing, indents and the
  // bullet definitions are left standing.
  b.paragraph.bullet_level = -1;
}

void txt_block_collect(EmulationState& emu, std::string_view text, std::uint16_t final_flag) {
  BlockTextState& b = block(emu);
  txt_block_add_run(emu, text);
  // Each line feed closes one paragraph with the attributes in force now. "a\nb" adds one run and
  // one paragraph and leaves the second paragraph open; the final flag closes that one.
  const auto feeds = std::count(text.begin(), text.end(), kLineFeed);
  for (std::ptrdiff_t i = 0; i < feeds; ++i) txt_block_add_para(emu);
  // An empty piece adds its run but leaves the phase alone. After a trailing line feed, paragraph
  // attributes are accepted again; in the middle of a paragraph they are ignored.
  if (!text.empty())
    b.phase = text.back() == kLineFeed ? kPhaseBetweenParagraphs : kPhaseInParagraph;
  // The value 1 alone ends the block; with another value the collected pieces wait for more.
  if (final_flag != 1) return;
  txt_block_add_para(emu);
  const TextLayoutMode mode = b.mode;
  // Reset before the layout, so that collecting() is false while it runs and text elements handled
  // meanwhile are not added to the very block being laid out.
  b.mode = TextLayoutMode::kNone;
  // The runs tell the driver the sets they were collected in; the text slot is the client's
  // again after them.
  const std::uint32_t client_set = emu.text.conversions[text::kTextSlot].source;
  if (mode == TextLayoutMode::kBlockText) txt_block_layout(emu);
  if (mode == TextLayoutMode::kPath) txt_path_layout(emu);
  if (emu.text.conversions[text::kTextSlot].source != client_set)
    emu_apply_character_set(emu, client_set, text::kTextSlot);
  // With the phase idle again, the next region begin starts a new block instead of continuing this
  // one.
  b.phase = kPhaseIdle;
  // Must come after both layouts, which work on the collected block that this empties.
  txt_block_free(emu);
}

}  // namespace metaink::emulation
