// Attaching the layer in front of a client's context, and ending attachments.
//
// The state lives in one movable global-memory block per thread, reached through the thread's
// slot. An embedded import on the same thread attaches again (host kind 0xFFFF with the running
// state's handle) and shares the state; the last detach tears it down and closes the real
// driver. An ordinary attach on a thread that already runs a state keeps the earlier slot in the
// new state and puts it back when the new state ends.
//
// All that the layer keeps for a thread lies in its state, reached from the slot, and is freed by
// the last detach; the slot itself has no destructor. A thread-local object with a destructor is
// not safe on every port: MinGW-w64's runtime frees a thread's thread-local storage before it
// runs such destructors, so at the thread's exit one would free what another thread has since
// been given.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "binding/families.h"
#include "binding/layer.h"
#include "emulation/replay.h"
#include "emulation/state.h"
#include "platform/platform.h"

namespace metaink::emulation {
namespace {

namespace p = metaink::platform;

struct Slot {
  EmulationState* state = nullptr;
  p::MemHandle handle = 0;
};

static_assert(std::is_trivially_destructible_v<Slot>, "a thread's exit runs nothing of the layer");
thread_local Slot slot;

constexpr std::uint32_t kColourSelectionForFront = 3;
constexpr std::uint32_t kFontSelectionForFront = 1;
constexpr std::uint32_t kColourModelsForFront = 0x700FF;
constexpr std::uint32_t kNativeEverywhere = 0xFFFFFFFFu;

std::int32_t low16(std::uint32_t entry) { return static_cast<std::int16_t>(entry & 0xFFFF); }

void save_mode(EmulationState& emu, bool attachment) {
  CoreState& core = emu.core;
  SavedMode saved{.word = core.mode,
                  .owner = core.attachments,
                  .attachment = attachment,
                  .metafile_depth = core.font_lists.depth,
                  .body_level = core.colour_tables.level,
                  .placements = core.placements.size(),
                  .transforms = emu.transforms.nodes.size()};
  try {
    core.mode_stack.push_back(saved);
  } catch (const std::bad_alloc&) {
    // An unsaved word is skipped, as a missing node would be.
  }
}

// Step 9 of an attach: the front context sends its elements into the layer.
void switch_front(EmulationState& emu, binding::Context& front, DriverOpenBlock& block) {
  front.short_entry = emu_entry;
  front.long_entry = emu_entry32;
  if (front.protocol != binding::Protocol::k32) {
    binding::install_slots32(front);
    front.protocol = binding::Protocol::k32;
    front.cursor = binding::header_size(front);
  }
  block.driver_handle = slot.handle;
  emu_mark_attachment(emu);
}

void copy_capabilities(const binding::Context& from, binding::Context& to) {
  if (from.capabilities && to.capabilities)
    std::copy_n(from.capabilities, kCapabilityEntries, to.capabilities);
  std::memcpy(to.capability_flags, from.capability_flags, sizeof to.capability_flags);
}

// The real driver's capabilities as the client sees them through the layer.
void adjust_front(EmulationState& emu, binding::Context& front, binding::Context& output) {
  CoreState& core = emu.core;
  front.colour_translation = 0;
  output.colour_translation =
      static_cast<std::uint16_t>(binding::capability(output, kCapColourMode) & 0xFFFF);
  copy_capabilities(output, front);
  if (front.capabilities == nullptr) return;
  std::uint32_t* table = front.capabilities;
  if (table[kCapProtectionRegions] == 0) {
    std::memset(front.capability_flags, 1, sizeof front.capability_flags);
    table[kCapHatchDefinition] = kNativeEverywhere;
    table[kCapGeometricPattern] = kNativeEverywhere;
  }
  core.real_font_selection = low16(table[kCapFontSelection]);
  core.real_colour_selection = low16(table[kCapColourSelection]);
  table[kCapFontSelection] = kFontSelectionForFront;
  table[kCapColourSelection] = kColourSelectionForFront;
  table[kCapColourModels] = kColourModelsForFront;
}

void set_layer_flags(binding::Context& c, bool on) {
  c.colour_remap = on ? 1 : 0;
  c.font_remap = on ? 1 : 0;
}

// A front that the layer could not attach sends nothing: no driver is open behind it.
void disconnect(binding::Context& front) {
  front.short_entry = nullptr;
  front.long_entry = nullptr;
  set_layer_flags(front, false);
}

// A nested attachment of the running state (an embedded import on this thread).
std::uint16_t attach_again(DriverOpenBlock& block, binding::Context& front) {
  if (slot.state == nullptr || block.driver_handle != slot.handle ||
      !p::global_is_live(slot.handle))
    return binding::kErrorNoDriver;
  EmulationState& emu = *slot.state;
  p::global_lock(slot.handle);
  copy_capabilities(*emu.core.front, front);
  set_layer_flags(front, true);
  switch_front(emu, front, block);
  emu_spool_attach(emu);
  return 0;
}

void release_output(binding::Context* output) {
  if (output) binding::destroy_context(*output);
}

// Unwinds what a nested import left open down to its attachment's saved word.
void unwind_attachment(EmulationState& emu) {
  CoreState& core = emu.core;
  while (!core.mode_stack.empty()) {
    const SavedMode saved = core.mode_stack.back();
    core.mode_stack.pop_back();
    if (!saved.attachment) continue;
    core.mode = saved.word;
    while (core.colour_tables.level > saved.body_level) emu_pop_colr_level(emu);
    FontListStack& fonts = core.font_lists;
    for (; fonts.depth > saved.metafile_depth; --fonts.depth) {
      auto& has = fonts.depth_has_list;
      const auto depth = static_cast<std::size_t>(fonts.depth);
      if (depth < has.size() && has[depth] && !fonts.lists.empty()) fonts.lists.pop_back();
      if (depth < has.size()) has[depth] = 0;
    }
    if (core.placements.size() > saved.placements) core.placements.resize(saved.placements);
    while (emu.transforms.nodes.size() > saved.transforms) xf_pop(emu.transforms);
    return;
  }
}

}  // namespace

EmulationState* emu_current() { return slot.state; }

void emu_mark_attachment(EmulationState& emu) {
  save_mode(emu, true);
  ++emu.core.attachments;
}

void emu_end_attachment(EmulationState& emu) {
  if (emu.core.attachments > 1) --emu.core.attachments;
  unwind_attachment(emu);
}

std::uint16_t emu_init(DriverOpenBlock& block) {
  if (block.context == nullptr) return binding::kErrorNoDriver;
  auto& front = *static_cast<binding::Context*>(block.context);
  if (block.host != nullptr && block.host->kind == HOST_KIND_EMBEDDED)
    return attach_again(block, front);

  const p::MemHandle handle = p::global_alloc(sizeof(EmulationState));
  if (handle == 0) {
    disconnect(front);
    return kErrorNoMemory;
  }
  void* at = p::global_lock(handle);
  EmulationState* emu = nullptr;
  binding::Context* output = nullptr;
  try {
    emu = new (at) EmulationState();
    emu->core.scratch.assign(front.record_size, 0);
    output = binding::create_context();
    if (output == nullptr || !binding::allocate_record(*output, output->record_size))
      throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    release_output(output);
    if (emu) emu->~EmulationState();
    p::global_unlock(handle);
    p::global_free(handle);
    disconnect(front);
    return kErrorNoMemory;
  }
  CoreState& core = emu->core;
  core.earlier_state = slot.state;
  core.earlier_handle = slot.handle;
  slot = {emu, handle};
  core.front = &front;
  core.output = output;
  core.capabilities = front.capabilities;
  core.capability_flags = front.capability_flags;
  core.mode = kModeClosed;
  emu_attr_defaults(*emu);
  fill_install(*emu);
  // A driver named by the client is looked for where the front found it.
  std::memcpy(output->driver_directory, front.driver_directory, sizeof output->driver_directory);
  std::memcpy(output->second_path, front.second_path, sizeof output->second_path);
  std::memcpy(output->third_path, front.third_path, sizeof output->third_path);

  const std::uint16_t status =
      C_Init(output, block.output_name, block.driver_name, 1, block.driver_handle, block.host);
  if (status == 0) {
    core.output_attached = true;
    adjust_front(*emu, front, *output);
    set_layer_flags(front, true);
    set_layer_flags(*output, false);
  }
  switch_front(*emu, front, block);
  if (status == 0) return 0;
  emu_term(0);
  disconnect(front);
  return status;
}

std::uint16_t emu_term(std::uint16_t flag) {
  (void)flag;  // callers pass 0; every detach ends one attachment
  EmulationState* emu = slot.state;
  if (emu == nullptr) return 0;
  CoreState& core = emu->core;
  if (core.attachments > 1) {
    emu_spool_detach(*emu);
    emu_end_attachment(*emu);
    p::global_unlock(slot.handle);
    return 0;
  }
  --core.attachments;
  core.mode = kModeClosed;
  binding::Context* output = core.output;
  const bool attached = core.output_attached;
  const Slot earlier{core.earlier_state, core.earlier_handle};
  emu_attr_release(*emu);
  emu_replay_release(*emu);
  emu->~EmulationState();
  std::uint16_t status = 0;
  if (output != nullptr) {
    if (attached) status = binding::close_driver(*output, 1);
    release_output(output);
  }
  const p::MemHandle handle = slot.handle;
  p::global_unlock(handle);
  p::global_free(handle);
  slot = earlier;
  return status;
}

}  // namespace metaink::emulation

namespace metaink::binding {

namespace emu = metaink::emulation;

LayerServices emulation_services() {
  LayerServices s;
  s.init = emu::emu_init;
  s.term = emu::emu_term;
  s.present = [] { return emu::emu_current() != nullptr; };
  s.colour_to_index = emu::emu_service_colour_to_index;
  s.index_to_colour = emu::emu_service_index_to_colour;
  s.find_colour_index = emu::emu_service_find_colour_index;
  s.font_list_index = text::font_service_list_index;
  s.font_list_find = text::font_service_list_find;
  s.font_count = [] {
    const emu::EmulationState* state = emu::emu_current();
    if (state == nullptr || state->core.font_lists.lists.empty()) return std::uint32_t{0};
    return static_cast<std::uint32_t>(state->core.font_lists.lists.back().size());
  };
  s.font_name = [](std::uint32_t position) -> const char* {
    const emu::EmulationState* state = emu::emu_current();
    if (state == nullptr || state->core.font_lists.lists.empty()) return nullptr;
    const auto& names = state->core.font_lists.lists.back();
    if (position < 1 || position > names.size()) return nullptr;
    return names[position - 1].c_str();
  };
  s.clear_output_error = [] {
    emu::EmulationState* state = emu::emu_current();
    if (state && state->core.output) state->core.output->first_error = 0;
  };
  s.front_context = []() -> binding::Context* {
    const emu::EmulationState* state = emu::emu_current();
    return state ? state->core.front : nullptr;
  };
  s.pop_colour_level = [] {
    if (emu::EmulationState* state = emu::emu_current()) emu::emu_pop_colr_level(*state);
  };
  s.spool_colour_list = [] {
    if (emu::EmulationState* state = emu::emu_current()) emu::emu_spool_colr_list(*state);
  };
  s.free_colour_list = [] {
    if (emu::EmulationState* state = emu::emu_current()) emu::emu_free_colr_list(*state);
  };
  return s;
}

}  // namespace metaink::binding
