// The picture delimiters and the picture mapping.
//
// BEGIN PICTURE resets the drawing state to the picture defaults; BEGIN PICTURE BODY fixes the
// mapping that the descriptors shaped and writes the window, clip and fill-mode records; END
// PICTURE turns the picture's colours into the metafile palette and unwinds the attribute
// levels.
#include <algorithm>
#include <cmath>

#include "base/attribute_defaults.h"
#include "driver/handlers.h"
#include "driver/metafile/records.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::int32_t kTransparent = 1;
constexpr std::int32_t kAlternate = 1;
constexpr std::int32_t kColourOnColour = 3;
constexpr std::uint16_t kWmfSetStretchBltMode = 0x0107;
constexpr std::uint32_t kEmfSetStretchBltMode = 21;
constexpr std::int32_t kDefaultDrawMode = 3;
constexpr double kDefaultExtent = 32767;
constexpr std::size_t kPaletteLimit = 256;

// The result is signed: corners stored in descending order give a negative length, from which
// `set_picture_mapping` detects a mirrored axis.
double side(double a, double b) { return b - a; }

// Returns the current level to its starting values. The old handles are released first, because
// the assignment of a fresh `AttributeLevel` forgets them.
void reset_level(Driver& d) {
  AttributeLevel& level = current_level(d.context.levels);
  MetafileOutput* out = d.context.output.get();
  if (level.pen != 0) select_stock_pen(d, kStockBlackPen);
  if (level.brush != 0) select_stock_brush(d, kStockWhiteBrush);
  if (level.font != 0) {
    // GDI does not delete an object while it is selected, so the stock font takes the place of the
    // level's font before the delete.
    mf_select_object(out, mf_stock_object(out, kStockDeviceDefaultFont));
    mf_delete_object(out, level.font);
  }
  level = AttributeLevel{};
  level.draw_mode = kDefaultDrawMode;
  level.pen_width = 1;
  level.brush_kind = 1;
  level.pen_colour = level.brush_colour = level.text_colour = kBlack;
  level.background_mode = kTransparent;
}

}  // namespace

// Maps the first VDC corner onto the first device window corner and the second onto the second.
// With an extent (0,0)-(100,50) and a window (0,200)-(400,0), both scales are 4, `a11` is 4, `a22`
// is -4 and the y offset is 200, so VDC y 50 lands on device y 0. The stored mapping scales stay
// unsigned; only the matrix carries the mirroring.
void set_picture_mapping(Driver& d) {
  DriverState& s = d.state;
  const PictureState& pic = s.picture;
  double dxv = side(pic.vdc_extent.first.x, pic.vdc_extent.second.x);
  double dyv = side(pic.vdc_extent.first.y, pic.vdc_extent.second.y);
  // A side of 0 counts as the other side, so that a line-like extent still maps.
  if (dxv == 0) dxv = dyv != 0 ? std::fabs(dyv) : 1;
  // `dxv` is nonzero by now, so neither division below can have a zero divisor; an extent that is
  // a single point counts as 1 by 1.
  if (dyv == 0) dyv = std::fabs(dxv);
  const double dxd = side(pic.device_window.first.x, pic.device_window.second.x);
  const double dyd = side(pic.device_window.first.y, pic.device_window.second.y);
  s.mapping_scale_x = std::fabs(dxd) / std::fabs(dxv);
  s.mapping_scale_y = std::fabs(dyd) / std::fabs(dyv);
  const double sign_x = dxd * dxv > 0 ? 1 : -1;
  const double sign_y = dyd * dyv > 0 ? 1 : -1;
  dd_reset_xform(s.transform);
  PointTransform& t = s.transform.current;
  t.pre_offset_x = -pic.vdc_extent.first.x;
  t.pre_offset_y = -pic.vdc_extent.first.y;
  t.a11 = sign_x * s.mapping_scale_x;
  t.a22 = sign_y * s.mapping_scale_y;
  t.offset_x = t.base_offset_x = pic.device_window.first.x;
  t.offset_y = t.base_offset_y = pic.device_window.first.y;
}

void dd_begin_picture(Driver& d, const Element&) {
  DriverState& s = d.state;
  if (s.settings.send_metafiles) {
    s.picture_runs_metafile = true;
    begin_metafile(d);
    s.picture_runs_metafile = false;
  }
  s.state_word = kStatePictureDescription;
  // Fetched after `begin_metafile`, so that an output opened by that call is the one used here.
  MetafileOutput* out = d.context.output.get();
  // Writes a record only in EPS mode with WMF output. It precedes the SaveDC, and its counterpart
  // in `dd_end_picture` follows the RestoreDC.
  write_postscript_ignore(d, true);
  mf_save_dc(out);
  PictureState& pic = s.picture;
  s.text_attributes = default_text_attributes();
  pic.colour_indexes = kNoColourIndexes;
  s.text_runs.runs.clear();
  pic.protected_count = 0;
  pic.current_table.fill(Rgb{0, 0, 0});
  pic.defined_table.fill(Rgb{0, 0, 0});
  pic.defined_count = 0;
  pic.vdc_extent = {{0, 0, 0}, {kDefaultExtent, kDefaultExtent, 0}};
  const double width = pic.default_width, height = pic.default_height;
  // Device units per unit of the default size; a size of 0 or less gives 1 instead of a division
  // by zero.
  pic.window_scale_x =
      width > 0 ? side(pic.default_window.first.x, pic.default_window.second.x) / width : 1;
  pic.window_scale_y =
      height > 0 ? side(pic.default_window.first.y, pic.default_window.second.y) / height : 1;
  pic.aspect = pic.window_scale_y != 0 ? pic.window_scale_x / pic.window_scale_y : 1;
  Corners square;
  // The default device window is the largest centred square, computed in default-size units and
  // then scaled. A size of 200 by 100 in a window (0,0)-(400,200) gives (50,0)-(150,100), scaled
  // to (100,0)-(300,200); taking 1 off the second corner leaves (299,199).
  if (width > height) {
    square = {{(width - height) / 2, 0, 0}, {(width - height) / 2 + height, height, 0}};
  } else {
    square = {{0, (height - width) / 2, 0}, {width, (height - width) / 2 + width, 0}};
  }
  for (Point* p : {&square.first, &square.second}) {
    p->x = p->x * pic.window_scale_x + pic.default_window.first.x;
    p->y = p->y * pic.window_scale_y + pic.default_window.first.y;
  }
  square.second.x -= 1;
  square.second.y -= 1;
  pic.device_window = pic.first_device_window = square;
  set_picture_mapping(d);
  s.bundles = Bundles{};
  reset_attribute_extras(d);
  reset_level(d);
  pic.clip_rectangle = pic.vdc_extent;
  pic.device_clip_active = false;
  pic.clip_indicator = kAttributeDefaults.clip_indicator;
  pic.background_set = false;
  pic.transparency = kAttributeDefaults.transparency;
  mf_set_bkmode(out, kTransparent);
  // `reset_level` replaced the whole level, so the mode is marked as known only here, once its
  // record has been written.
  AttributeLevel& level = current_level(d.context.levels);
  level.background_mode = kTransparent;
  level.background_mode_known = true;
  pic.patterns.clear();
  // Must follow the clear. The picture then starts with patterns 1 to 8, from 7 of 64 cells on (64
  // * 1 / 9) up to 56 of 64 (64 * 8 / 9).
  store_default_patterns(d);
}

void dd_begin_picture_body(Driver& d, const Element&) {
  DriverState& s = d.state;
  PictureState& pic = s.picture;
  s.state_word = kStatePictureBody;
  constexpr ColourUse kDefaultColours[] = {ColourUse::kLine, ColourUse::kFill, ColourUse::kEdge,
                                           ColourUse::kText};
  // Default colours wait until the body because they depend on the selection mode in force now.
  // Indexed uses keep index 1, so a later colour table change still recolours them; direct uses
  // become plain black.
  if (pic.colour_selection == kColourIndexed) {
    for (ColourUse use : kDefaultColours) take_colour_index(d, use, 1);
  } else {
    for (ColourUse use : kDefaultColours)
      pic.colour_indexes[static_cast<std::size_t>(use)] = kDirectColour;
    s.bundles.line.colour = s.bundles.fill.colour = s.bundles.edge.colour =
        s.text_attributes.colour = kBlack;
    if (!pic.background_set) pic.background = {255, 255, 255};
  }
  set_picture_mapping(d);
  const Corners& w = pic.device_window;
  auto round = [](double v) { return saturate<std::int32_t>(v + 0.5); };
  // The window may be mirrored, so its corners are put in order before they serve as origin,
  // extent and clip.
  const std::int32_t x_min = round(std::min(w.first.x, w.second.x));
  const std::int32_t x_max = round(std::max(w.first.x, w.second.x));
  const std::int32_t y_min = round(std::min(w.first.y, w.second.y));
  const std::int32_t y_max = round(std::max(w.first.y, w.second.y));
  PictureBounds& bounds = d.context.picture_bounds;
  // The bounds only grow here: x bounds of 0 to 100 joined by a picture spanning 50 to 300 become
  // 0 to 300.
  bounds.min_x = std::min<double>(bounds.min_x, x_min);
  bounds.min_y = std::min<double>(bounds.min_y, y_min);
  bounds.max_x = std::max<double>(bounds.max_x, x_max);
  bounds.max_y = std::max<double>(bounds.max_y, y_max);
  MetafileOutput* out = d.context.output.get();
  mf_set_window_org(out, x_min, y_min);
  // An EMF player takes the window origin as the place of device (0, 0); the viewport origin
  // moves the drawing back onto the frame that the header declares.
  mf_set_viewport_org(out, x_min, y_min);
  mf_set_window_ext(out, x_max - x_min, y_max - y_min);
  if (MetafileOutput* o = writable(out)) {
    // The mode is a 32-bit field in EMF and a 16-bit word in WMF, hence the separate branches.
    // This mode drops surplus rows and columns of a shrunken image instead of combining their
    // colours.
    if (is_emf(*o)) {
      begin_emf(*o, kEmfSetStretchBltMode);
      put_u32(*o, kColourOnColour);
    } else {
      begin_wmf(*o, kWmfSetStretchBltMode);
      put_u16(*o, kColourOnColour);
    }
    finish_record(*o);
  }
  const std::int16_t before = s.errors.error_word;
  mf_intersect_cliprect(out, {x_min, y_min, x_max, y_max});
  // Only an error newly raised by the clip call ends the body early, before the fill mode and
  // background are written; an error word that was already set and has not changed does not.
  if (s.errors.error_word != before && s.errors.error_word != 0) return;
  mf_set_polyfillmode(out, kAlternate);
  current_level(d.context.levels).fill_rule = kAlternate;
  if (pic.background_set && s.settings.background_rectangle) {
    const Colour colour = colour_of_rgb(pic.background);
    // The fill bundle is borrowed just long enough to load a solid brush, then restored so that
    // the picture's own fill attributes survive. The pen has the same colour, so the rectangle
    // shows no outline.
    const FillBundle saved_fill = s.bundles.fill;
    s.bundles.fill = {kSolid, colour};
    dd_load_fill_attrs(d);
    s.bundles.fill = saved_fill;
    select_pen(d, 1, colour);
    Point corners[2] = {pic.vdc_extent.first, pic.vdc_extent.second};
    s.transform.slots.forward(s.transform.current, std::span<Point>(corners));
    // The transform can swap the corners on a mirrored axis, so they are ordered again.
    mf_rectangle(
        out,
        {round(std::min(corners[0].x, corners[1].x)), round(std::min(corners[0].y, corners[1].y)),
         round(std::max(corners[0].x, corners[1].x)), round(std::max(corners[0].y, corners[1].y))});
  }
}

void dd_end_picture(Driver& d, const Element&) {
  DriverState& s = d.state;
  DriverContext& c = d.context;
  reduce_picture_colours(d);
  regions_end_picture(d);  // its levels go with the others below
  s.text_runs.runs.clear();
  // The picture's colours become the metafile palette.
  const std::size_t n = std::min<std::size_t>(c.colours.count, kPaletteLimit - 1);
  c.palette.assign(c.colours.block.get(), c.colours.block.get() + n);
  c.colours.count = 0;
  store_setup_palette(d);
  s.state_word = kStatePictureClosed;
  MetafileOutput* out = c.output.get();
  while (c.levels.current > 0) dd_pop_level(c.levels, out);
  // Level 0 is current after the loop, so this releases the base level's own pen, brush and font.
  reset_level(d);
  // -1 names the most recently saved state, pairing with the SaveDC in `dd_begin_picture`.
  mf_restore_dc(out, -1);
  // PostScript players skipped the picture from before its SaveDC to after its RestoreDC.
  write_postscript_ignore(d, false);
  s.picture.patterns.clear();
  // With one metafile per picture, the file is closed here, after the palette has been filled, and
  // the state goes back to the metafile level instead of staying at picture closed.
  if (s.settings.send_metafiles) {
    s.picture_runs_metafile = true;
    end_metafile(d);
    s.picture_runs_metafile = false;
    s.state_word = kStateMetafile;
  }
}

}  // namespace metaink::driver
