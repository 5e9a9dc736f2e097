// The built-in driver's two records, put together from the parts that each module keeps.
//
// One driver is open per process. `DriverState` holds what the element handlers read and change
// (state word, output kind, buffers, errors, the point transformation); `DriverContext` holds
// what belongs to the metafile being written (its output, attribute levels, colours). Each part
// is declared beside the code that keeps it; a function takes the part it needs. The driver's
// entry looks the open driver up with `open_driver`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/cells.h"
#include "driver/drawing/effects.h"
#include "driver/drawing/regions.h"
#include "driver/errors.h"
#include "driver/fonts/system_fonts.h"
#include "driver/line_types.h"
#include "driver/metafile/levels.h"
#include "driver/metafile/output.h"
#include "driver/output.h"
#include "driver/passthrough.h"
#include "driver/picture.h"
#include "driver/segments.h"
#include "driver/settings.h"
#include "driver/text.h"
#include "driver/transform.h"

struct HostRecord;

namespace metaink::driver {

// Bits of the driver state word: which delimiters are open.
enum StateBit : std::uint32_t {
  kStateOpen = 0x1,      // driver open, no metafile
  kStateMetafile = 0x2,  // metafile open, outside pictures
  kStatePictureDescription = 0x4,
  kStatePictureBody = 0x8,
  kStatePictureClosed = 0x10,
  kStateFigure = 0x20,
  kStateText = 0x40,        // text open, not final
  kStateRecording = 0x100,  // OR-ed into the word
  kStateSegmentInMetafile = 0x400,
  kStateSegmentInDescription = 0x800,
  kStateSegmentInBody = 0x1000,
};

// The output kinds of the "Driver" setting; -1 until one is given.
inline constexpr std::int32_t kOutputKindUnset = -1;

// A buffer that the driver owns and hands out by address (reply and text buffers).
struct DriverBuffer {
  std::vector<std::uint8_t> bytes;
  std::uint8_t* data() { return bytes.data(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
};

inline constexpr std::size_t kDriverPathSize = 260;

inline constexpr std::size_t kPictureFontNameMax = 64;
inline constexpr std::size_t kFontMatchNameSize = 32;

struct PictureFont {
  DriverFontAttributes attributes;
  std::string name;  // at most kPictureFontNameMax characters
};

struct FontListMatch {
  std::int32_t picture_font = 0;  // index into the picture fonts, what text output uses
  std::string name;               // at most kFontMatchNameSize - 1 characters
};

struct DriverState {
  std::uint32_t state_word = 0;  // StateBit
  std::int32_t output_kind = kOutputKindUnset;
  std::string driver_string;  // the "Driver" setting, cut at the first ";"
  std::string output_name;    // the metafile's file name; empty for memory output
  // Driver directory, then the open block's third, fourth and second path.
  std::string paths[4];
  DriverBuffer reply;  // inquiry handlers write their replies here
  DriverBuffer text;
  // The points of an open figure, its subpolygons closed as they end; the current one starts at
  // figure_start. Apart from the text buffer, since both can be pending at once.
  std::vector<Point> figure;
  std::size_t figure_start = 0;
  // The line that the polyline output draws, in device units: the line bundle's, or a polygon's
  // edge while its outline is drawn, or a piece of the driver's own emulation of a line.
  DeviceLine line;
  DriverBuffer spare;  // as large as the larger of the two
  void* binding_context = nullptr;
  HostRecord* host = nullptr;  // may be null: acts as an all-zero record
  ErrorState errors;
  PointTransformState transform;
  // The mapping's VDC-to-device scales (absolute values); the line and edge loaders convert
  // widths with the y scale. Not saved by the transformation stack.
  double mapping_scale_x = 1;
  double mapping_scale_y = 1;
  DriverSettings settings;
  PictureState picture;
  Bundles bundles;
  AttributeExtras extras;
  // The dash patterns; definitions made in one picture stay for the next.
  LineTypeTable line_types = default_line_types();
  DeviceOutputSlots slots;
  // Why lines are being drawn: polygon output marks its outlines, the line output the pieces of
  // its own emulation.
  LineNesting line_nesting = LineNesting::kNone;
  // Set while the line output paints a wide line as polygons: their pen then stays inside the
  // frame, so that the pieces meet without gaps.
  bool wide_line = false;
  SegmentState segments;
  PassThroughState pass_through;
  SystemFontList system_fonts;  // the installed families, listed at open
  // The fonts of the first FONT LIST, kept for the driver's life, and each FONT LIST entry's
  // closest font among them.
  std::vector<PictureFont> picture_fonts;
  std::vector<FontListMatch> font_matches;
  TextAttributes text_attributes;
  // CHARACTER SET's code table, kept across pictures.
  std::array<std::uint32_t, kCharacterSetCodes> character_set_codes{};
  TextState text_runs;  // the parts of the open text
  EffectState effect;   // the open effect definition
  RegionState regions;  // the protection regions
  // BEGIN or END PICTURE is running BEGIN or END METAFILE for "Send Metafiles".
  bool picture_runs_metafile = false;
};

// DEVICE VIEWPORT SPECIFICATION MODE: metric, or the default of fractions of the device.
inline constexpr std::uint16_t kViewportMetric = 1;
inline constexpr std::uint16_t kViewportFraction = 2;

// The union of the device windows of the metafile's pictures, device units; empty (minima
// above maxima) until the first picture body.
struct PictureBounds {
  double min_x = 2147483647.0;
  double min_y = 2147483647.0;
  double max_x = -2147483648.0;
  double max_y = -2147483648.0;
};

struct DriverContext {
  std::unique_ptr<MetafileOutput> output;  // null while no metafile is open
  std::uint64_t host_value = 0;
  AttributeLevels levels;
  ColourList colours;
  bool mono_brush = false;  // the selected brush is a one-bit pattern
  // A COLOUR TABLE came since the last pattern brush was made: pattern brushes take their
  // palette from the table, so the next one is made afresh.
  bool colour_table_changed = false;
  bool figure_points = false;  // an open figure collects the points of its shapes
  // An open figure drawn as an EMF path, and the path's current point once it has one.
  bool path_open = false;
  bool path_has_point = false;
  DevicePair path_point;
  std::uint16_t viewport_mode = kViewportFraction;
  double millimetres_per_unit = 1.0;
  // The setup record taken at open, and whether the open made it.
  std::uint64_t setup = 0;
  bool setup_created = false;
  // The open output: its file, and for memory output the locked block that the file writes
  // into (the memory file keeps the address current as the block grows).
  VlsFile* file = nullptr;
  void* memory_block = nullptr;
  std::uint32_t palette_object = 0;  // the EMF palette selected at BEGIN METAFILE, or 0
  std::vector<Rgb> palette;          // the last picture's colours, for the metafile palette
  CellArrayState cells;
  PictureBounds picture_bounds;
  // Kept from one primitive to the next so that its points and pairs need no allocation of
  // their own (see Borrowed).
  std::vector<Point> points;
  std::vector<DevicePair> pairs;
};

// A vector kept in the driver, lent to one handler: empty while lent, so that a nested handler
// makes its own, and given back, cleared but with its room, at the end.
template <typename T>
class Borrowed {
 public:
  explicit Borrowed(std::vector<T>& home) : home_(home), items_(std::move(home)) { items_.clear(); }
  ~Borrowed() {
    items_.clear();
    home_ = std::move(items_);
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  std::vector<T>& operator*() { return items_; }
  std::vector<T>* operator->() { return &items_; }

 private:
  std::vector<T>& home_;
  std::vector<T> items_;
};

struct Driver {
  DriverState state;
  DriverContext context;
};

// The open driver, or null. Installing one makes the exported `push_er` report to it.
Driver* open_driver();
void set_open_driver(std::unique_ptr<Driver> driver);  // null closes; the old one is released
std::unique_ptr<Driver> take_open_driver();

}  // namespace metaink::driver
