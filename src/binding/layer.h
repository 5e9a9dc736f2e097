// The calls that go against the grain: the binding starting the emulation layer or the
// library's own driver, and asking the layer for colours and fonts.
//
// The layer and the driver install their functions here when they are linked in; the binding
// calls them only through the helpers below, which behave as on a thread that has no layer
// (empty colour and font lists: black, index 1, nothing registered) while a function is absent.
#pragma once

#include <cstdint>

#include "binding/context.h"
#include "metaink/driver.h"

namespace metaink::binding {

struct LayerServices {
  // Puts the layer in front of the block's context and attaches the real driver behind it.
  std::uint16_t (*init)(DriverOpenBlock& block) = nullptr;
  // Ends the calling thread's attachment of the layer; the close status.
  std::uint16_t (*term)(std::uint16_t flag) = nullptr;
  // The calling thread's state exists.
  bool (*present)() = nullptr;
  std::int32_t (*colour_to_index)(Context& c, const std::uint32_t rgb[3]) = nullptr;
  void (*index_to_colour)(std::uint32_t rgb[3], Context& c, std::int32_t index) = nullptr;
  std::int32_t (*find_colour_index)(Context& c, const std::uint32_t rgb[3]) = nullptr;
  std::int32_t (*font_list_index)(Context& c, const char* name) = nullptr;
  std::int32_t (*font_list_find)(Context& c, const char* name) = nullptr;
  // The layer's font-name list, 1-based on the caller's side.
  std::uint32_t (*font_count)() = nullptr;
  const char* (*font_name)(std::uint32_t position) = nullptr;
  // Clears the first error of the layer's output context (the client popped its errors).
  void (*clear_output_error)() = nullptr;

  // Application data of embedded pictures: the layer's front context, and the end of an
  // embedded picture's colour level, spooled list and colour list.
  Context* (*front_context)() = nullptr;
  void (*pop_colour_level)() = nullptr;
  void (*spool_colour_list)() = nullptr;
  void (*free_colour_list)() = nullptr;
};

// The services of the emulation layer, defined by the layer; `layer_services` starts from them.
LayerServices emulation_services();
LayerServices& layer_services();
// The driver's process-wide setup state: the current setup and the CharacterSet byte. An
// embedded import keeps it around the nested filter, whose own setup calls replace it.
struct SetupSnapshot {
  std::uint64_t current = 0;
  std::uint8_t character_set = 0;
};
SetupSnapshot driver_setup_snapshot();  // defined by the driver
void driver_setup_restore(const SetupSnapshot& snapshot);

// The library's own driver entry, dd_entry unless a test puts another in its place.
DriverShortEntry& builtin_driver();

bool layer_present();
std::int32_t layer_colour_to_index(Context& c, const std::uint32_t rgb[3]);
void layer_index_to_colour(std::uint32_t rgb[3], Context& c, std::int32_t index);
std::int32_t layer_find_colour_index(Context& c, const std::uint32_t rgb[3]);
std::int32_t layer_font_list_index(Context& c, const char* name);
std::int32_t layer_font_list_find(Context& c, const char* name);
std::uint32_t layer_font_count();
const char* layer_font_name(std::uint32_t position);
// Null, or nothing done, on a thread without the layer.
Context* layer_front_context();
void layer_pop_colour_level();
void layer_spool_colour_list();
void layer_free_colour_list();

}  // namespace metaink::binding
