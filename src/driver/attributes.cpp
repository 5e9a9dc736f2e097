// The attribute handlers of lines, fills and edges: each stores its value in the bundle that the
// loaders of the device output layer read.
#include <algorithm>
#include <cmath>

#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {
namespace {

constexpr std::size_t kColourSlot = 32;

Colour colour_param(const Driver& d, const Element& e) {
  const auto params = e.record.subspan(std::min(e.record.size(), kParameters));
  return colour_of_slot(d, params.first(std::min(params.size(), kColourSlot)));
}

// Widths below 0 or not finite are no width: the bundle keeps its value.
void store_width(double& width, double value) {
  if (value >= 0 && std::isfinite(value)) width = value;
}

}  // namespace

void dd_line_width(Driver& d, const Element& e) {
  store_width(d.state.bundles.line.width, field_at<double>(e, kParameters));
}

void dd_line_colour(Driver& d, const Element& e) {
  d.state.bundles.line.colour = colour_param(d, e);
}

void dd_interior_style(Driver& d, const Element& e) {
  d.state.bundles.fill.interior_style = field_at<std::uint16_t>(e, kParameters);
}

void dd_hatch_index(Driver& d, const Element& e) {
  d.state.bundles.fill.hatch = field_at<std::int32_t>(e, kParameters);
}

void dd_pattern_index(Driver& d, const Element& e) {
  d.state.bundles.fill.pattern = field_at<std::int32_t>(e, kParameters);
}

void dd_fill_colour(Driver& d, const Element& e) {
  d.state.bundles.fill.colour = colour_param(d, e);
}

void dd_edge_width(Driver& d, const Element& e) {
  store_width(d.state.bundles.edge.width, field_at<double>(e, kParameters));
}

void dd_edge_colour(Driver& d, const Element& e) {
  d.state.bundles.edge.colour = colour_param(d, e);
}

void dd_edge_visibility(Driver& d, const Element& e) {
  d.state.bundles.edge.visible = field_at<std::uint16_t>(e, kParameters);
}

}  // namespace metaink::driver
