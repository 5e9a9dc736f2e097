// The element handlers of the built-in driver, as the dispatch table names them.
//
// A handler gets the element record and reports failures only by pushing errors; the last error
// pushed while it runs is the element's status. Replies are written into the driver's reply
// buffer and then over the record, from its first byte, where the binding reads them.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/geometry.h"
#include "element/reader.h"

namespace metaink::driver {

struct Driver;

struct Element {
  std::span<const std::uint8_t> record;  // header and parameters
  std::uint8_t* reply_to = nullptr;      // the record's buffer, which takes the reply
  std::size_t reply_room = 0;            // bytes of that buffer
  element::RecordReader reader() const {
    return element::RecordReader::open(record, element::Protocol::k32);
  }
};

using Handler = void (*)(Driver&, const Element&);

// The parameters start after the 24-byte header.
inline constexpr std::size_t kParameters = element::kHeader32;

// The value at `offset` of the record; 0 when the record is too short for it.
template <typename T>
T field_at(const Element& e, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= e.record.size())
    std::memcpy(&value, e.record.data() + offset, sizeof value);
  return value;
}

// Copies the first `bytes` of the reply buffer over the record.
void send_reply(Driver& d, const Element& e, std::size_t bytes);

// Metafile framing. The two functions behind the elements also run for "Send Metafiles" from
// the picture delimiters, and END METAFILE from the close.
void dd_begin_metafile(Driver& d, const Element& e);
void dd_end_metafile(Driver& d, const Element& e);
void begin_metafile(Driver& d);
void end_metafile(Driver& d);

void dd_begin_picture(Driver& d, const Element& e);
void dd_begin_picture_body(Driver& d, const Element& e);
void dd_end_picture(Driver& d, const Element& e);

void dd_font_selection_mode(Driver& d, const Element& e);
void dd_vdc_extent(Driver& d, const Element& e);
void dd_background_colour(Driver& d, const Element& e);
void dd_device_viewport(Driver& d, const Element& e);
void dd_device_viewport_mode(Driver& d, const Element& e);
void dd_colour_selection_mode(Driver& d, const Element& e);
void dd_auxiliary_colour(Driver& d, const Element& e);
void dd_transparency(Driver& d, const Element& e);
void dd_clip_rectangle(Driver& d, const Element& e);
void dd_clip_indicator(Driver& d, const Element& e);
void dd_colour_table(Driver& d, const Element& e);
void dd_escape(Driver& d, const Element& e);
void dd_draw_mode(Driver& d, const Element& e);
// Writes the ROP2 code of a draw mode and makes it the current level's.
void dd_apply_draw_mode(Driver& d, std::int32_t mode);
void dd_pattern_table(Driver& d, const Element& e);
void dd_character_set_list(Driver& d, const Element& e);
void dd_font_list(Driver& d, const Element& e);
// The picture fonts that the setup record presets, which FONT LIST then matches against.
void seed_picture_fonts(Driver& d);
// The eight grey patterns that every picture starts with.
void store_default_patterns(Driver& d);

void dd_polyline(Driver& d, const Element& e);
void dd_disjoint_polyline(Driver& d, const Element& e);
void dd_polygon(Driver& d, const Element& e);
void dd_begin_figure(Driver& d, const Element& e);
void dd_new_region(Driver& d, const Element& e);
void dd_end_figure(Driver& d, const Element& e);
// A figure collects its shapes' points, or in EMF is drawn as a path when a pen draws its line;
// the element handlers and the figure slots run the same functions. While a protection region
// is recorded the delimiters only end its shapes.
void dd_begin_figure(Driver& d);
void dd_end_figure(Driver& d);
// Closes the current subpolygon (or the path's figure).
void dd_new_region(Driver& d);
// Appends points to the collecting figure: with visible edges, or with their own flags as a
// subpolygon set after which a new subpolygon starts.
void dd_figure_add_points(Driver& d, std::span<const Point> points);
void dd_figure_add_set(Driver& d, std::span<const Point> points);
// The outline collected so far, its subpolygons closed as they ended (the last one may still
// be open): what a fill of the figure's area takes.
std::span<const Point> figure_outline(const Driver& d);
void dd_polygon_set(Driver& d, const Element& e);
void dd_rectangle(Driver& d, const Element& e);

void dd_line_type(Driver& d, const Element& e);
void dd_line_width(Driver& d, const Element& e);
void dd_line_colour(Driver& d, const Element& e);
void dd_marker_type(Driver& d, const Element& e);
void dd_marker_size(Driver& d, const Element& e);
void dd_marker_colour(Driver& d, const Element& e);
void dd_interior_style(Driver& d, const Element& e);
void dd_fill_colour(Driver& d, const Element& e);
void dd_hatch_index(Driver& d, const Element& e);
void dd_pattern_index(Driver& d, const Element& e);
void dd_edge_type(Driver& d, const Element& e);
void dd_edge_width(Driver& d, const Element& e);
void dd_edge_colour(Driver& d, const Element& e);
void dd_edge_visibility(Driver& d, const Element& e);
void dd_fill_reference_point(Driver& d, const Element& e);
void dd_pattern_size(Driver& d, const Element& e);
void dd_fill_mode(Driver& d, const Element& e);
void dd_interpolated_interior(Driver& d, const Element& e);
void dd_gradient_offset(Driver& d, const Element& e);
void dd_gradient_edge(Driver& d, const Element& e);
void dd_gradient_angle(Driver& d, const Element& e);
void dd_gradient_description(Driver& d, const Element& e);
void dd_gradient_style(Driver& d, const Element& e);
void dd_line_cap_type(Driver& d, const Element& e);
void dd_line_join_type(Driver& d, const Element& e);
void dd_edge_join_type(Driver& d, const Element& e);
void dd_line_cap_attribute(Driver& d, const Element& e);
void dd_line_end_style(Driver& d, const Element& e);
void dd_line_type_def(Driver& d, const Element& e);

void dd_cell_array(Driver& d, const Element& e);
// Before the picture's colours become the palette: more than a palette holds, or any 24-bit
// image, reduce them to 255 colours (the images' colours counted with them).
void reduce_picture_colours(Driver& d);

void dd_begin_segment(Driver& d, const Element& e);
void dd_end_segment(Driver& d, const Element& e);
void dd_copy_segment(Driver& d, const Element& e);

void dd_eps_mode(Driver& d, const Element& e);
void dd_begin_data(Driver& d, const Element& e);
void dd_data(Driver& d, const Element& e);
void dd_end_data(Driver& d, const Element& e);
void dd_begin_layer(Driver& d, const Element& e);
void dd_end_layer(Driver& d, const Element& e);
void dd_layer_visibility(Driver& d, const Element& e);
// The "ignore" escape that tells PostScript players to skip (or draw again) what follows;
// written only in EPS mode and in WMF. Picture delimiters frame each picture with it.
void write_postscript_ignore(Driver& d, bool ignore);
// The PostScript prologue of EPS data with its bounding box.
std::string postscript_prologue(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

void dd_inquire_error_stack(Driver& d, const Element& e);
void dd_pop_error_stack(Driver& d, const Element& e);
void dd_empty_error_stack(Driver& d, const Element& e);

// Whether the dispatch table gives `code` a handler that does something: the answer of the
// driver's support inquiry.
bool dispatch_handles(std::uint32_t code);

// The picture mapping from the VDC extent onto the device window, and the device window that
// DEVICE VIEWPORT fits into the default window.
void set_picture_mapping(Driver& d);
void fit_device_window(Driver& d);
// The clip box that the clip indicator asks for.
void update_clip(Driver& d);

}  // namespace metaink::driver
