// BEGIN METAFILE and END METAFILE, END DATA, and the symbol and layer brackets.
//
// An embedded file sends its own metafile delimiters through the same front context; the mode
// word is then not closed, so its BEGIN METAFILE does nothing and its END METAFILE only drops
// the placement of the embedded picture.
#include "binding/raw.h"
#include "emulation/dispatch.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

using binding::load;

constexpr std::int32_t kCap3dViews = 76;

// A counted string at `at` of the parameters: {u32 length, bytes}.
std::span<const std::uint8_t> string_at(std::span<const std::uint8_t> params, std::size_t at) {
  if (params.size() < at + sizeof(std::uint32_t)) return {};
  const std::size_t length = load<std::uint32_t>(params.data() + at);
  const std::size_t from = at + sizeof(std::uint32_t);
  return params.subspan(from, std::min(length, params.size() - from));
}

// An index in the output context's index precision.
std::int32_t output_index(const EmulationState& emu, std::int32_t value) {
  switch (emu.core.output->precision.index) {
    case 8:
      return static_cast<std::int8_t>(value & 0xFF);
    case 16:
      return static_cast<std::int16_t>(value & 0xFFFF);
    default:
      return value;
  }
}

void begin_metafile(EmulationState& emu, const EmuElement& e) {
  CoreState& core = emu.core;
  if (core.mode != kModeClosed) return;
  core.mode = kModeMetafile;
  core.pass_3d = !emu_must_emulate(emu, kCap3dViews);
  const std::string name = emu_convert_string(emu, string_at(e.parameters(), 0), 0);
  binding::Context& out = *core.output;
  const char* text = name.c_str();
  out.slots.begin(out, element::kBeginMetafile);
  out.slots.strings(out, 1, &text);
  out.slots.end(out);
}

void end_metafile(EmulationState& emu, const EmuElement&) {
  CoreState& core = emu.core;
  if (!core.placements.empty()) core.placements.erase(core.placements.begin());
  if ((core.mode & kModeMetafile) == 0 || core.attachments > 1) return;
  core.mode = kModeClosed;
  text::emu_free_font_names(emu);
  emu_reset_colr_levels(emu);
  binding::Context& out = *core.output;
  out.slots.begin(out, element::kEndMetafile);
  out.slots.end(out);
}

template <std::uint16_t (*Send)(BindingContext*)>
void pass_end(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  Send(emu.core.output);
}

template <std::uint16_t (*Send)(BindingContext*, std::uint32_t, const char*)>
void pass_begin(EmulationState& emu, const EmuElement& e) {
  if (rec_record_or_process(emu, e, kStoreMost) == 0) return;
  const auto params = e.parameters();
  if (params.size() < sizeof(std::uint32_t)) return;
  const auto index =
      static_cast<std::uint32_t>(output_index(emu, load<std::int32_t>(params.data())));
  const std::string name = emu_convert_string(emu, string_at(params, sizeof(std::uint32_t)), 0);
  Send(emu.core.output, index, name.c_str());
}

constexpr EmuRow kRows[] = {
    {element::kEndData, pass_end<C_EndData>},
    {element::kBeginSymbol, pass_begin<C_BeginSymbol>},
    {element::kEndSymbol, pass_end<C_EndSymbol>},
    {element::kBeginLayer, pass_begin<C_BeginLayer>},
    {element::kEndLayer, pass_end<C_EndLayer>},
    {element::kBeginMetafile, begin_metafile},
    {element::kEndMetafile, end_metafile},
};

}  // namespace

std::span<const EmuRow> emu_rows_metafile() { return kRows; }

}  // namespace metaink::emulation
