// Sending a saved set of line, edge or fill attributes back to the output context, after a
// fill or a marker emulation changed them there.
#include "binding/element_io.h"
#include "emulation/attributes/send.h"
#include "emulation/state.h"

namespace metaink::emulation {

// Makes a saved attribute area the current one and sends its values to the output context, with
// one function each for lines, edges and fills. Each function updates the stored area first and
// returns early when there is no output context, so the state is current even if nothing can be
// sent. Values come from the bundle entry chosen by their own selector, so the colour, width and
// type of one line may come from different entries.
void emu_put_line_attrs(EmulationState& emu, const LineArea& saved) {
  LineArea& line = emu.attributes.line;
  // The caller may pass the current area itself to send it again unchanged; the copy is then
  // skipped.
  if (&line != &saved) line = saved;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  attr_send_colour(emu, bundle_entry(line.entries, line.colour_selector).colour, CSetLineColr);
  CSetLineWidth(out, out_vdc(*out, bundle_entry(line.entries, line.width_selector).width));
  CSetLineType(out, static_cast<std::int32_t>(bundle_entry(line.entries, line.type_selector).type));
  // Each end of the line goes out as its own element: end 1, then end 2.
  for (std::uint16_t end = 0; end < 2; ++end) {
    const LineEndRecord& cap = line.caps[end];
    C_SetLineCapAttr(out, end + 1, cap.kind, out_real(*out, cap.first), out_real(*out, cap.second));
  }
  for (std::uint16_t end = 0; end < 2; ++end) {
    const LineEndRecord& style = line.end_styles[end];
    C_SetLineEndStyleAttr(out, end + 1, style.kind, out_real(*out, style.first),
                          out_real(*out, style.second));
  }
  C_SetLineJoinType(out, line.join);
}

void emu_put_edge_attrs(EmulationState& emu, const EdgeArea& saved) {
  EdgeArea& edge = emu.attributes.edge;
  if (&edge != &saved) edge = saved;
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  CSetEdgeVis(out, edge.visibility);
  attr_send_colour(emu, bundle_entry(edge.entries, edge.colour_selector).colour, CSetEdgeColr);
  CSetEdgeWidth(out, out_vdc(*out, bundle_entry(edge.entries, edge.width_selector).width));
  CSetEdgeType(out, static_cast<std::int32_t>(bundle_entry(edge.entries, edge.type_selector).type));
  C_SetEdgeJoinType(out, edge.join);
}

void emu_put_fill_attrs(EmulationState& emu, const FillArea& saved) {
  FillArea& fill = emu.attributes.fill;
  if (&fill != &saved) fill = saved;
  // Runs after the copy, so that it sees the new fill, and before the context test, so that it
  // happens even when nothing is sent.
  attr_sync_fill_decisions(emu);
  binding::Context* out = attr_output(emu);
  if (out == nullptr) return;
  // Held in a variable because it also decides, at the end, which index goes out.
  const std::uint16_t style = bundle_entry(fill.entries, fill.style_selector).interior_style;
  CSetFillIntStyle(out, style);
  attr_send_colour(emu, bundle_entry(fill.entries, fill.colour_selector).colour, CSetFillColr);
  C_SetFillMode(out, bundle_entry(fill.entries, fill.mode_selector).fill_mode);
  const CgiPoint reference = out_point(*out, fill.reference.x, fill.reference.y);
  CSetFillRefPt(out, &reference);
  // An index is sent only for the style that uses it; with any other interior style neither index
  // is sent.
  if (style == kInteriorPattern)
    CSetFillPatInd(out, bundle_entry(fill.entries, fill.pattern_selector).pattern_index);
  else if (style == kInteriorHatch)
    CSetFillHatchInd(out, bundle_entry(fill.entries, fill.hatch_selector).hatch_index);
}

}  // namespace metaink::emulation
