// What the driver takes from the filter's setup record when it is opened.
//
// The driver reads its settings once, at open, from the record whose handle the binding hands
// over (or from a record it makes itself), and works with this copy for its whole life, so that
// an embedded import that replaces the current setup cannot change a picture half-way.
#pragma once

#include <cstdint>
#include <string>

#include "metaink/io.h"

namespace metaink::driver {

// Colour translation of the "Color Mode" setting, as the driver numbers it.
enum class ColourTranslation : std::int32_t {
  kNormal = 0,
  kInverse = 1,
  kInverseGrays = 2,
  kGrayScale = 3,
  kInverseGrayScale = 4,
};

struct DriverSettings {
  std::string driver_string;  // the "Driver" setting as it stands
  bool force_standard = false;
  bool send_metafiles = false;
  bool background_rectangle = false;
  VlsIOProc host_open = nullptr;  // through which the output is opened, when set
  ColourTranslation colour = ColourTranslation::kNormal;
  std::uint8_t character_set = 0;
  void* host_output_record = nullptr;
  bool native_fills = false;          // the fill mode announces the driver's own hatches
  bool layer_support = false;         // layers become comment records
  bool emulate_transparency = false;  // see-through image cells are drawn in two passes
  bool band_raster_data = false;      // upright images of the cell-array bracket go band by band
  bool native_lines = true;           // every line goes to a metafile pen, whatever its shape
  bool gradients = true;              // "Gradient Mode": off draws gradient interiors solid
};

struct Driver;

// Takes the setup record of the driver's context (making one as CreateSetup does when there is
// none) into the driver's settings, and gives the record the open's host fields. False when no
// record can be had.
bool read_settings(Driver& d);
// The output kind that the settings give, or -1.
std::int32_t output_kind(const DriverSettings& s);
// Frees the record when the open made it.
void release_settings(Driver& d);
// The picture's colours become the record's palette (also kept in the driver).
void store_setup_palette(Driver& d);
// The setup record's palette becomes the 256-entry grey ramp that an EMF starts with.
void store_grey_setup_palette(Driver& d);

}  // namespace metaink::driver
