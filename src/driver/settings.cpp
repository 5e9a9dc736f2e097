/*
 * Copies the setup record into the driver's settings at open, and later writes the picture's
 * colours or a grey ramp back into the record's palette. read_settings must run first, because it
 * puts the handle into the context that the palette writers lock and release_settings drops.
 * setup_created tells who owns that handle: when set, the driver frees the record; when clear, the
 * host keeps it.
 */
#include "driver/settings.h"

#include "driver/d_setup/setup_record.h"
#include "driver/state.h"

#include <algorithm>

namespace metaink::driver {
namespace {

// A mode without a case here, unknown values included, means no translation, so it does not fail
// the open.
ColourTranslation translation_of(std::int32_t mode) {
  switch (mode) {
    case kColourInverse:
      return ColourTranslation::kInverse;
    case kColourInverseGrays:
      return ColourTranslation::kInverseGrays;
    case kColourGrayScale:
      return ColourTranslation::kGrayScale;
    case kColourInverseGrayScale:
      return ColourTranslation::kInverseGrayScale;
    default:
      return ColourTranslation::kNormal;
  }
}

constexpr std::uint16_t kPaletteVersion = 0x300;

}  // namespace

std::int32_t output_kind(const DriverSettings& s) {
  return output_kind_of(s.driver_string, s.force_standard).value_or(kOutputKindUnset);
}

bool read_settings(Driver& d) {
  DriverContext& c = d.context;
  // A library that shares its host's setup uses the host's current record, which stays the
  // host's; without one, or in any other library, the driver makes its own.
  if (c.setup == 0 && shares_host_setup()) c.setup = setup_globals().current_handle;
  if (c.setup == 0) {
    c.setup = new_setup(nullptr, nullptr, nullptr);
    if (c.setup == 0) return false;
    // Set before the lock is tried, so that release_settings still frees the record if
    // read_settings then fails.
    c.setup_created = true;
  }
  LockedSetup locked(c.setup);
  SetupRecord* r = locked.record;
  if (r == nullptr) return false;
  DriverSettings& s = d.state.settings;
  s.driver_string = std::string(field_text(r->driver_string));
  // Flags tested with == 1 ignore other non-zero values, while those tested with != 0 take them: 2
  // turns on send_metafiles but not force_standard.
  s.force_standard = r->force_standard_wmf == 1;
  s.send_metafiles = r->send_metafiles != 0;
  s.background_rectangle = r->background_rectangle == 1;
  s.host_open = r->host_open;
  s.colour = translation_of(r->colour_mode);
  s.character_set = static_cast<std::uint8_t>(r->character_set);
  s.host_output_record = r->host_output_record;
  s.native_fills = r->fill_mode == kFillAnnounced;
  s.layer_support = r->layer_support == 1;
  s.native_lines = r->line_mode == kLineNative;
  s.emulate_transparency = r->emulate_transparency == 1;
  s.gradients = r->gradient_mode != 0;
  s.band_raster_data = r->band_raster_data != 0;
  r->host = d.state.host;
  // Colours from an earlier use of the record are dropped until store_palette fills it again.
  r->palette.count = 0;
  // A re-used record must not carry the last import's PostScript pass-through into this one.
  r->postscript_mode = r->postscript_no_placeholder = r->postscript_data_state = 0;
  r->host_record_value = d.state.host != nullptr ? d.state.host->host_value : 0;
  setup_globals().character_set = s.character_set;
  return true;
}

void release_settings(Driver& d) {
  if (d.context.setup_created && d.context.setup != 0) {
    // The record made at open became the current one; the next open must not find it.
    if (setup_globals().current_handle == d.context.setup) make_current(0);
    platform::global_free(d.context.setup);
  }
  // With both cleared, a second call does nothing; a host's record is merely forgotten.
  d.context.setup = 0;
  d.context.setup_created = false;
}

namespace {

void store_palette(Driver& d, std::span<const Rgb> colours) {
  LockedSetup locked(d.context.setup);
  if (locked.record == nullptr) return;
  SetupPalette& p = locked.record->palette;
  p.version = kPaletteVersion;
  // Colours past the record's capacity are cut off, and entries from n on keep their old values,
  // so count marks the valid ones.
  const std::size_t n = std::min(colours.size(), kPaletteCapacity);
  p.count = static_cast<std::uint16_t>(n);
  for (std::size_t i = 0; i < n; ++i) p.entries[i] = {colours[i].r, colours[i].g, colours[i].b, 0};
}

}  // namespace

void store_setup_palette(Driver& d) { store_palette(d, d.context.palette); }

void store_grey_setup_palette(Driver& d) {
  std::vector<Rgb> greys(kPaletteCapacity);
  for (std::size_t i = 0; i < greys.size(); ++i) {
    // Entry 128, for example, becomes (128, 128, 128).
    const auto v = static_cast<std::uint8_t>(i);
    greys[i] = {v, v, v};
  }
  store_palette(d, greys);
}

}  // namespace metaink::driver
