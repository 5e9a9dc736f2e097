/*
 * Gives the binding one guarded route to the emulation layer. Each forwarding helper checks that
 * the layer is present on the calling thread and that the wanted function is installed, then
 * passes its arguments on unchanged; otherwise it returns the empty-list answer. All of them read
 * the one shared service table, so a function replaced there is used from the next call on. The
 * built-in driver entry is held in a static of its own in the same way.
 */
#include "binding/layer.h"

namespace metaink::binding {
namespace {

// Without a layer a colour list is empty: its first index is 1 and every colour is black.
constexpr std::int32_t kEmptyListIndex = 1;

}  // namespace

// Filled from emulation_services on the first call and returned by reference, so that an
// assignment through it lasts for the whole process.
LayerServices& layer_services() {
  static LayerServices services = emulation_services();
  return services;
}

DriverShortEntry& builtin_driver() {
  // The library's own driver, named by its public entry so that every link of the library
  // carries it.
  static DriverShortEntry entry = dd_entry;
  return entry;
}

// A table without `present` counts as having no layer, whatever else it holds.
bool layer_present() {
  const auto& s = layer_services();
  return s.present != nullptr && s.present();
}

std::int32_t layer_colour_to_index(Context& c, const std::uint32_t rgb[3]) {
  return layer_present() && layer_services().colour_to_index
             ? layer_services().colour_to_index(c, rgb)
             : kEmptyListIndex;
}

// The three components are written on both paths, so the caller need not clear them first.
void layer_index_to_colour(std::uint32_t rgb[3], Context& c, std::int32_t index) {
  if (layer_present() && layer_services().index_to_colour) {
    layer_services().index_to_colour(rgb, c, index);
    return;
  }
  rgb[0] = rgb[1] = rgb[2] = 0;
}

std::int32_t layer_find_colour_index(Context& c, const std::uint32_t rgb[3]) {
  return layer_present() && layer_services().find_colour_index
             ? layer_services().find_colour_index(c, rgb)
             : kEmptyListIndex;
}

// The fallback here is 0, while layer_font_list_find falls back to 1.
std::int32_t layer_font_list_index(Context& c, const char* name) {
  return layer_present() && layer_services().font_list_index
             ? layer_services().font_list_index(c, name)
             : 0;
}

std::int32_t layer_font_list_find(Context& c, const char* name) {
  return layer_present() && layer_services().font_list_find
             ? layer_services().font_list_find(c, name)
             : kEmptyListIndex;
}

std::uint32_t layer_font_count() {
  return layer_present() && layer_services().font_count ? layer_services().font_count() : 0;
}

const char* layer_font_name(std::uint32_t position) {
  return layer_present() && layer_services().font_name ? layer_services().font_name(position)
                                                       : nullptr;
}

Context* layer_front_context() {
  return layer_present() && layer_services().front_context ? layer_services().front_context()
                                                           : nullptr;
}

namespace {
// The caller reads the pointer out of the table before this check, which is harmless because it is
// not called until the check has passed.
void call_if_present(void (*service)()) {
  if (layer_present() && service != nullptr) service();
}
}  // namespace

void layer_pop_colour_level() { call_if_present(layer_services().pop_colour_level); }
void layer_spool_colour_list() { call_if_present(layer_services().spool_colour_list); }
void layer_free_colour_list() { call_if_present(layer_services().free_colour_list); }

}  // namespace metaink::binding
