// The layer's entries and its dispatch table.
//
// Every element of the front context arrives at `emu_entry32`, which keeps the bookkeeping that
// must not depend on any handler (metafile depth and the first FONT LIST of each depth,
// picture-body level and the COLOUR TABLEs of each level), runs the first row of the element's
// code, and copies an inquiry's reply back over the caller's record. Replayed records (segments,
// spools, pattern tiles) come through the same entry.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/geometry/inserts.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "text/measure.h"
#include "text/pending_text.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr std::uint32_t kVersion = 0x2000006;
constexpr element::Code kHighestCode = 0xFFFF;
constexpr std::int16_t kNoRow = -1;

// Inquiries answered at once, never spooled: the client reads the answer when the call returns.
// The first three the layer answers itself; the others go on to the driver and its answer comes
// back.
constexpr element::Code kImmediateInquiries[] = {
    element::kTextExtent,  element::kCurrentPositionInquiry, element::kInsertedObjectExtent,
    element::kFontMetrics, element::kInquireErrorStack,      element::kEmptyErrorStack};

std::span<const std::uint8_t> params_of(std::span<const std::uint8_t> record) {
  if (record.size() < element::kHeader32) return {};
  const std::size_t length = load<std::uint32_t>(record.data() + element::kLengthOffset32);
  return record.subspan(element::kHeader32, std::min(length, record.size() - element::kHeader32));
}

constexpr std::size_t kFontMetricValues = 11;
constexpr std::size_t kErrorStackValues = 4;

// The answer of a driver of the 16-bit protocol, read on its reply operation in its own forms,
// as the 32-bit protocol carries it to the front: VDC values as doubles, integers as i32.
std::vector<std::uint8_t> reply_of_short_driver(binding::Context& out, element::Code code) {
  std::vector<std::uint8_t> reply;
  const auto append = [&reply](const auto& values) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    reply.insert(reply.end(), bytes, bytes + sizeof(values[0]) * values.size());
  };
  if (code == element::kFontMetrics) {
    out.slots.begin_reply(out, code);
    std::array<double, kFontMetricValues> metrics{};
    out.slots.get_vdcs_dbl(out, static_cast<std::int32_t>(metrics.size()), metrics.data());
    out.slots.end_reply(out);
    append(metrics);
  } else if (code == element::kInquireErrorStack) {
    out.slots.begin_reply(out, code);
    std::array<std::int32_t, kErrorStackValues> values{};
    out.slots.get_ints(out, static_cast<std::int32_t>(values.size()), values.data());
    out.slots.end_reply(out);
    append(values);
  }
  return reply;
}

// The font metrics of the text attributes in force as the layer measures a space over the
// picture's VDC extent, in the order of the driver's reply; the cap advance, which the driver
// takes from the character height, from that height. All 0 when no face can be had.
std::array<double, kFontMetricValues> measured_font_metrics(EmulationState& emu) {
  PendingText pending;
  const double origin[2] = {0, 0};
  txt_buffer_append(emu, pending, origin, origin, 1, " ");
  TextBox box;
  if (pending.records.empty() || txt_extent_box(emu, pending, box) != 0) return {};
  const PendingTextRecord& r = pending.records.front();
  std::array<double, kFontMetricValues> metrics = r.metrics;
  const double scale = txt_measuring_scale(emu);
  metrics[1] = std::round(std::fabs(r.height) * scale * kCapOfEm) / scale;
  return metrics;
}

// Sends the record unchanged on the output context and keeps the driver's reply. A driver that
// leaves the inquiry alone (a driver of the 32-bit protocol then leaves the header that asked,
// one of the 16-bit protocol answers nothing) gets a zeroed reply, so that the client never
// reads its own request as the answer. In the extent pass the driver has been sent nothing of
// the picture yet, and the layer keeps the text attributes as it measures: font metrics are then
// the layer's own measure. A client sees through capability entry 51 (0 while the layer spools)
// that the picture has not reached the driver yet.
void pass_inquiry(EmulationState& emu, const EmuElement& e) {
  binding::Context& out = *emu.core.output;
  const auto params = e.parameters();
  out.slots.begin(out, e.code);
  // The 16-bit protocol has no writer of raw bytes; these inquiries carry no parameters.
  if (!params.empty()) out.slots.raw(out, static_cast<std::int32_t>(params.size()), params.data());
  out.slots.end(out);
  if (out.record == nullptr) return;
  auto& scratch = emu.core.scratch;
  std::vector<std::uint8_t> reply;
  bool answered = true;
  if (out.protocol != binding::Protocol::k32) {
    reply = reply_of_short_driver(out, e.code);
    answered = std::any_of(reply.begin(), reply.end(), [](std::uint8_t b) { return b != 0; });
  } else {
    // A driver of the 32-bit protocol writes its answer over the record.
    reply.assign(out.record, out.record + out.capacity);
    answered = load<std::int32_t>(out.record) != static_cast<std::int16_t>(e.code) ||
               load<std::uint32_t>(out.record + element::kLengthOffset32) != params.size();
  }
  if (!answered) {
    std::fill(reply.begin(), reply.end(), 0);
    if (e.code == element::kFontMetrics && emu.extent.measuring) {
      const auto metrics = measured_font_metrics(emu);
      reply.resize(std::max(reply.size(), sizeof metrics));
      std::memcpy(reply.data(), metrics.data(), sizeof metrics);
    }
  }
  const std::size_t n = std::min(scratch.size(), reply.size());
  std::copy_n(reply.begin(), n, scratch.begin());
  emu.core.reply_size = static_cast<std::uint32_t>(n);
}

// INIT BUFFERING is the entry's own; the inquiries the layer does not answer itself get the
// driver's reply.
constexpr EmuRow kEntryRows[] = {
    {element::kInitBuffering, nullptr},
    {element::kFontMetrics, pass_inquiry},
    {element::kInquireErrorStack, pass_inquiry},
    {element::kEmptyErrorStack, pass_inquiry},
};

using RowList = std::span<const EmuRow> (*)();

// The lists in the order of the table; the first row of a code wins.
constexpr RowList kRowLists[] = {
    emu_rows_entry,
    emu_rows_picture,
    emu_rows_groups,
    emu_rows_metafile,
    emu_rows_metafile_descriptors,
    emu_rows_picture_descriptors,
    emu_rows_control,
    emu_rows_escapes,
    emu_rows_line_marker_attributes,
    emu_rows_block_text,
    emu_rows_text_attributes,
    emu_rows_fill_attributes,
    emu_rows_extension_attributes,
    emu_rows_transforms,
    emu_rows_primitives,
    emu_rows_cells,
    emu_rows_figures,
    emu_rows_segments,
    emu_rows_definitions,
    emu_rows_view3d,
    emu_rows_inserts,
};

struct DispatchTable {
  std::vector<EmuRow> rows;
  std::vector<std::int16_t> row_of;  // by element code; kNoRow when no row has the code
};

DispatchTable build_table() {
  DispatchTable t;
  t.row_of.assign(std::size_t{kHighestCode} + 1, kNoRow);
  for (RowList list : kRowLists) {
    for (const EmuRow& row : list()) {
      if (t.row_of[row.code] == kNoRow)
        t.row_of[row.code] = static_cast<std::int16_t>(t.rows.size());
      t.rows.push_back(row);
    }
  }
  return t;
}

const DispatchTable& table() {
  static const DispatchTable t = build_table();
  return t;
}

template <typename Flags>
void grow_flags(Flags& flags, std::int32_t at) {
  if (at >= 0 && static_cast<std::size_t>(at) >= flags.size())
    flags.resize(static_cast<std::size_t>(at) + 1, 0);
}

void keep_font_list(CoreState& core, std::span<const std::uint8_t> params) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at + sizeof(std::uint32_t) <= params.size()) {
    const std::size_t length = load<std::uint32_t>(params.data() + at);
    at += sizeof(std::uint32_t);
    const std::size_t taken = std::min(length, params.size() - at);
    names.emplace_back(reinterpret_cast<const char*>(params.data() + at), taken);
    at += taken;
  }
  core.font_lists.lists.push_back(std::move(names));
  core.font_lists.depth_has_list[static_cast<std::size_t>(core.font_lists.depth)] = 1;
}

// Returns true when the element is taken by the bookkeeping and goes no further.
bool keep_books(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  FontListStack& fonts = core.font_lists;
  ColourTableStack& tables = core.colour_tables;
  switch (e.code) {
    case element::kBeginMetafile:
      ++fonts.depth;
      grow_flags(fonts.depth_has_list, fonts.depth);
      fonts.depth_has_list[static_cast<std::size_t>(fonts.depth)] = 0;
      return false;
    case element::kEndMetafile:
      grow_flags(fonts.depth_has_list, fonts.depth);
      if (fonts.depth_has_list[static_cast<std::size_t>(fonts.depth)] && !fonts.lists.empty())
        fonts.lists.pop_back();
      fonts.depth_has_list[static_cast<std::size_t>(fonts.depth)] = 0;
      if (fonts.depth > 0) --fonts.depth;
      return false;
    case element::kBeginPictureBody:
      ++tables.level;
      grow_flags(tables.level_has_table, tables.level);
      tables.level_has_table[static_cast<std::size_t>(tables.level)] = 0;
      return false;
    case element::kEndPicture:
      if (!emu_embedded_picture_open(emu)) emu_pop_colr_level(emu);
      return false;
    case element::kFontList:
      grow_flags(fonts.depth_has_list, fonts.depth);
      if (fonts.depth_has_list[static_cast<std::size_t>(fonts.depth)]) return false;
      keep_font_list(core, e.parameters());
      return true;
    case element::kInitBuffering:
      ext_init_buffering(emu, e);
      return false;
    case element::kColourTable: {
      const auto params = e.parameters();
      if (params.size() < sizeof(std::int32_t)) return false;
      emu_keep_colr_table(emu, load<std::int32_t>(params.data()), params.subspan(4));
      return false;
    }
    default:
      return false;
  }
}

void dispatch(EmulationState& emu, const EmuElement& e, bool immediate) {
  const DispatchTable& t = table();
  const std::int16_t row = t.row_of[e.code];
  if (keep_books(emu, e)) return;
  if (!immediate && emu_spool_entry(emu, e)) return;
  if (row == kNoRow) return;
  const EmuHandler handler = t.rows[static_cast<std::size_t>(row)].handler;
  if (handler) handler(emu, e);
}

std::uint32_t status_of(const EmulationState& emu) {
  const std::uint16_t output = emu.core.output ? emu.core.output->first_error : 0;
  const std::uint16_t status = output != 0 ? output : emu.core.element_error;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(status)));
}

std::uint32_t version_into(void* block, std::uint32_t size) {
  if (block && size >= sizeof kVersion) std::memcpy(block, &kVersion, sizeof kVersion);
  return sizeof kVersion;
}

bool is_immediate_inquiry(element::Code code) {
  return std::find(std::begin(kImmediateInquiries), std::end(kImmediateInquiries), code) !=
         std::end(kImmediateInquiries);
}

// Elements that a client may read a reply from but that no handler of the layer answers: the
// origin inquiry and an escape with a reply. They read zeros, never their own request.
bool reads_reply(element::Code code) {
  return code == element::kOrigin || code == element::kEscape;
}

// Copies an inquiry's reply over the record that asked. The reply may outgrow its request only
// in the front context's own buffer; a record that a replay or a store holds is `size` bytes.
void copy_reply(EmulationState& emu, std::uint8_t* bytes, std::uint32_t size) {
  if (emu.core.reply_size == 0) return;
  const binding::Context* front = emu.core.front;
  const bool own_buffer = front != nullptr && bytes == front->record;
  const std::size_t room = own_buffer ? front->capacity : size;
  const std::size_t n = std::min<std::size_t>(emu.core.reply_size, room);
  if (bytes != emu.core.scratch.data()) std::memmove(bytes, emu.core.scratch.data(), n);
  emu.core.reply_size = 0;
}

}  // namespace

std::span<const std::uint8_t> EmuElement::parameters() const { return params_of(record); }

std::span<const EmuRow> emu_rows_entry() { return kEntryRows; }

void emu_raise(EmulationState& emu, std::uint16_t number) {
  if (emu.core.element_error == 0) emu.core.element_error = number;
  binding::Context* front = emu.core.front;
  if (front == nullptr || front->first_error != 0) return;
  front->current_code = 0;
  front->first_error = number;
}

std::uint32_t emu_entry32(std::uint64_t handle, std::int16_t operation, void* record,
                          std::uint32_t size) {
  (void)handle;  // the state is the thread's
  if (operation == DRIVER_OP_VERSION) return version_into(record, size);
  if (operation != DRIVER_OP_ELEMENT) return 0;
  EmulationState* state = emu_current();
  if (state == nullptr || state->core.mode == 0 || record == nullptr || size < element::kHeader32)
    return 0;
  EmulationState& emu = *state;
  auto* bytes = static_cast<std::uint8_t*>(record);
  const std::uint32_t code = load<std::uint32_t>(bytes);
  if (code > kHighestCode) return status_of(emu);
  const EmuElement e{{bytes, size}, static_cast<element::Code>(code)};
  const std::uint16_t outer_error = emu.core.element_error;
  emu.core.element_error = 0;
  const std::uint8_t spool_mode = emu.core.spool_mode;
  const bool immediate = is_immediate_inquiry(e.code);
  if (immediate) emu.core.spool_mode = 0;
  try {
    dispatch(emu, e, immediate);
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
  if (immediate) emu.core.spool_mode = spool_mode;
  if (emu.core.reply_size == 0 && reads_reply(e.code)) {
    const std::size_t n = std::min<std::size_t>(size, emu.core.scratch.size());
    std::fill_n(emu.core.scratch.begin(), n, 0);
    emu.core.reply_size = static_cast<std::uint32_t>(n);
  }
  const std::uint32_t result = status_of(emu);
  copy_reply(emu, bytes, size);
  // A replayed record reports into the element that replays it.
  if (emu.core.element_error == 0) emu.core.element_error = outer_error;
  return result;
}

std::uint32_t emu_entry(std::int16_t operation, void* record, std::uint32_t size) {
  if (operation == DRIVER_OP_VERSION) version_into(record, size);
  EmulationState* state = emu_current();
  if (state == nullptr) return 0;
  if (operation == DRIVER_OP_ELEMENT && state->core.mode != 0 && record != nullptr &&
      size >= element::kHeader32) {
    auto* bytes = static_cast<std::uint8_t*>(record);
    const std::uint32_t code = load<std::uint32_t>(bytes);
    const DispatchTable& t = table();
    if (code <= kHighestCode) {
      const std::int16_t row = t.row_of[code];
      const EmuHandler handler =
          row == kNoRow ? nullptr : t.rows[static_cast<std::size_t>(row)].handler;
      const EmuElement e{{bytes, size}, static_cast<element::Code>(code)};
      try {
        const bool spooled = !is_immediate_inquiry(e.code) && emu_spool_offer(*state, e);
        if (!spooled && handler) handler(*state, e);
      } catch (const std::bad_alloc&) {
        emu_raise(*state, kErrorNoMemory);
      }
      copy_reply(*state, bytes, size);
    }
  }
  return state->core.output ? state->core.output->first_error : 0;
}

}  // namespace metaink::emulation
