// Attribute save and restore for drivers that cannot keep attribute sets themselves. A save
// pushes a copy of one current value onto the stack of its code; a restore pops it and makes it
// current again (written back where the handlers keep it, and sent to the driver as it was
// saved, without a new capability test); an association re-applies an older save and leaves
// the stack as it is.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "emulation/attributes/send.h"
#include "emulation/state.h"
#include "text/attributes.h"

namespace metaink::emulation {
namespace {

namespace el = element;

// The codes with a stack of their own; any other code shares the CLIP RECTANGLE stack (slot 0).
constexpr std::int32_t kStackableCodes[kAttributeStacks] = {
    el::kClipRectangle,   el::kClipIndicator, el::kLineType,   el::kLineColour,
    el::kMarkerColour,    el::kTextColour,    el::kFillColour, el::kEdgeColour,
    el::kCurrentPosition, kAllColours};

// The individual colours that a restore of kAllColours stands for. The auxiliary colour is not
// among them and has to be restored by its own code.
constexpr std::int32_t kColourCodes[] = {el::kLineColour, el::kMarkerColour, el::kTextColour,
                                         el::kFillColour, el::kEdgeColour};

enum class Way : std::uint8_t { kSave, kRestore };

// Copies one field to or from the byte buffer of a saved entry. The static_assert is what makes
// the raw copy valid: a field type that is not trivially copyable, or is larger than the buffer,
// fails to compile instead of being cut. The size is recorded on a save only, and emu_pop_attr
// later hands it to emu_apply_attr.
template <typename T>
void move(T& field, SavedAttribute& s, Way way) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kSavedValueBytes);
  if (way == Way::kSave) {
    std::memcpy(s.bytes.data(), &field, sizeof(T));
    s.size = sizeof(T);
  } else {
    std::memcpy(&field, s.bytes.data(), sizeof(T));
  }
}

// Moves the value of `code` between the state and `s`; false for a code that is not saved.
bool transfer(EmulationState& emu, std::int32_t code, SavedAttribute& s, Way way) {
  AttributeState& a = emu.attributes;
  DescriptorState& d = emu.descriptors;
  TextArea& text = a.text;
  FillArea& fill = a.fill;
  // One switch serves both directions, so a save and a restore of a code cannot name different
  // fields. Bundled values are found through the selector in force at the time of the call: a line
  // type saved from the entry of one selector is written into the entry of another if the selector
  // changed in between. A new code added here also needs a way to the driver, either a case in
  // resend or a setter in emu_apply_attr.
  switch (code) {
    case el::kAuxiliaryColour:
      move(d.auxiliary_colour, s, way);
      break;
    case el::kTransparency:
      move(d.transparency, s, way);
      break;
    case el::kClipRectangle:
      move(d.clip_rectangle, s, way);
      break;
    case el::kClipIndicator:
      move(d.clip_indicator, s, way);
      break;
    case el::kLineType:
      move(bundle_entry(a.line.entries, a.line.type_selector).type, s, way);
      break;
    case el::kLineWidth:
      move(bundle_entry(a.line.entries, a.line.width_selector).width, s, way);
      break;
    case el::kLineColour:
      move(bundle_entry(a.line.entries, a.line.colour_selector).colour, s, way);
      break;
    case el::kMarkerType:
      move(bundle_entry(a.marker.entries, a.marker.type_selector).type, s, way);
      break;
    // Marker entries hold their size in the field called width, as set_marker_size does.
    case el::kMarkerSize:
      move(bundle_entry(a.marker.entries, a.marker.size_selector).width, s, way);
      break;
    case el::kMarkerColour:
      move(bundle_entry(a.marker.entries, a.marker.colour_selector).colour, s, way);
      break;
    case el::kTextPrecision:
      move(bundle_entry(text.entries, text.precision_selector).precision, s, way);
      break;
    case el::kCharacterExpansionFactor:
      move(bundle_entry(text.entries, text.expansion_selector).expansion, s, way);
      break;
    case el::kCharacterSpacing:
      move(bundle_entry(text.entries, text.spacing_selector).spacing, s, way);
      break;
    case el::kTextColour:
      move(bundle_entry(text.entries, text.colour_selector).colour, s, way);
      break;
    case el::kCharacterHeight:
      move(text.current.height, s, way);
      break;
    case el::kCharacterOrientation:
      move(text.current.orientation, s, way);
      break;
    case el::kTextPath:
      move(text.current.path, s, way);
      break;
    case el::kTextAlignment:
      move(text.current.alignment, s, way);
      break;
    case el::kCharacterSetIndex:
      move(bundle_entry(text.entries, text.charset_selector).charset_index, s, way);
      break;
    case el::kInteriorStyle:
      move(bundle_entry(fill.entries, fill.style_selector).interior_style, s, way);
      break;
    case el::kFillColour:
      move(bundle_entry(fill.entries, fill.colour_selector).colour, s, way);
      break;
    case el::kHatchIndex:
      move(bundle_entry(fill.entries, fill.hatch_selector).hatch_index, s, way);
      break;
    case el::kPatternIndex:
      move(bundle_entry(fill.entries, fill.pattern_selector).pattern_index, s, way);
      break;
    case el::kEdgeType:
      move(bundle_entry(a.edge.entries, a.edge.type_selector).type, s, way);
      break;
    case el::kEdgeWidth:
      move(bundle_entry(a.edge.entries, a.edge.width_selector).width, s, way);
      break;
    case el::kEdgeColour:
      move(bundle_entry(a.edge.entries, a.edge.colour_selector).colour, s, way);
      break;
    case el::kEdgeVisibility:
      move(a.edge.visibility, s, way);
      break;
    case el::kFillReferencePoint:
      move(fill.reference, s, way);
      break;
    case el::kPatternSize:
      move(fill.pattern_size, s, way);
      break;
    case el::kCurrentPosition:
      move(a.extension.current, s, way);
      break;
    case el::kLineCapType:
      move(a.line.caps[0], s, way);
      // The line cap handler sets both ends alike.
      if (way == Way::kRestore) a.line.caps[1] = a.line.caps[0];
      break;
    case el::kLineJoinType:
      move(a.line.join, s, way);
      break;
    case el::kEdgeJoinType:
      move(a.edge.join, s, way);
      break;
    // Returning false with `s` untouched is how the callers recognise a code that cannot be saved.
    default:
      return false;
  }
  return true;
}

// Sends the value of `code` now current, as the binding's element function writes it.
void resend(EmulationState& emu, std::int32_t code) {
  binding::Context* out = attr_output(emu);
  // The state has already been restored by the caller; without an output there is just nothing to
  // send.
  if (out == nullptr) return;
  AttributeState& a = emu.attributes;
  const DescriptorState& d = emu.descriptors;
  TextArea& text = a.text;
  const FillArea& fill = a.fill;
  const auto& line = a.line;
  const auto& marker = a.marker;
  const auto& edge = a.edge;
  // Types are kept unsigned, while out_index takes a signed value.
  const auto type_index = [&](std::uint32_t type) {
    return out_index(*out, static_cast<std::int32_t>(type));
  };
  const auto xy = [&](const Vector2& v) { return out_point(*out, v.x, v.y); };
  // The values come from the state and not from the saved bytes, so transfer must have written
  // them back first. Text colour, expansion, spacing, height, path, alignment and character set
  // index have no case here, because emu_apply_attr hands them to setters that send them.
  switch (code) {
    case el::kAuxiliaryColour:
      attr_send_colour(emu, d.auxiliary_colour, CSetAuxColr);
      break;
    case el::kLineColour:
      attr_send_colour(emu, bundle_entry(line.entries, line.colour_selector).colour, CSetLineColr);
      break;
    case el::kMarkerColour:
      attr_send_colour(emu, bundle_entry(marker.entries, marker.colour_selector).colour,
                       CSetMarkerColr);
      break;
    case el::kFillColour:
      attr_send_colour(emu, bundle_entry(fill.entries, fill.colour_selector).colour, CSetFillColr);
      break;
    case el::kEdgeColour:
      attr_send_colour(emu, bundle_entry(edge.entries, edge.colour_selector).colour, CSetEdgeColr);
      break;
    case el::kTransparency:
      CSetTran(out, d.transparency);
      break;
    case el::kClipIndicator:
      CSetClipInd(out, d.clip_indicator);
      break;
    case el::kTextPrecision:
      CSetTextPrec(out, bundle_entry(text.entries, text.precision_selector).precision);
      break;
    case el::kInteriorStyle:
      CSetFillIntStyle(out, bundle_entry(fill.entries, fill.style_selector).interior_style);
      break;
    case el::kEdgeVisibility:
      CSetEdgeVis(out, edge.visibility);
      break;
    // Coordinates are kept as doubles and turned into the output's own form only here, so a
    // precision changed since the save does no harm to the saved value.
    case el::kClipRectangle: {
      const CgiPoint corners[2] = {out_point(*out, d.clip_rectangle[0].x, d.clip_rectangle[0].y),
                                   out_point(*out, d.clip_rectangle[1].x, d.clip_rectangle[1].y)};
      CSetClipRect(out, corners);
      break;
    }
    case el::kLineType:
      CSetLineType(out, type_index(bundle_entry(line.entries, line.type_selector).type));
      break;
    case el::kMarkerType:
      CSetMarkerType(out, type_index(bundle_entry(marker.entries, marker.type_selector).type));
      break;
    case el::kHatchIndex:
      CSetFillHatchInd(
          out, out_index(*out, bundle_entry(fill.entries, fill.hatch_selector).hatch_index));
      break;
    case el::kPatternIndex:
      CSetFillPatInd(
          out, out_index(*out, bundle_entry(fill.entries, fill.pattern_selector).pattern_index));
      break;
    case el::kEdgeType:
      CSetEdgeType(out, type_index(bundle_entry(edge.entries, edge.type_selector).type));
      break;
    case el::kLineWidth:
      CSetLineWidth(out, out_vdc(*out, bundle_entry(line.entries, line.width_selector).width));
      break;
    case el::kMarkerSize:
      CSetMarkerSize(out, out_vdc(*out, bundle_entry(marker.entries, marker.size_selector).width));
      break;
    case el::kEdgeWidth:
      CSetEdgeWidth(out, out_vdc(*out, bundle_entry(edge.entries, edge.width_selector).width));
      break;
    case el::kCharacterOrientation: {
      const CharOrientation& o = text.current.orientation;
      const CgiValue values[4] = {out_vdc(*out, o.up.x), out_vdc(*out, o.up.y),
                                  out_vdc(*out, o.base.x), out_vdc(*out, o.base.y)};
      CSetCharOri(out, values);
      break;
    }
    case el::kFillReferencePoint: {
      const CgiPoint point = xy(fill.reference);
      CSetFillRefPt(out, &point);
      break;
    }
    case el::kCurrentPosition: {
      const CgiPoint point = xy(a.extension.current);
      C_SetCurPosition(out, &point);
      break;
    }
    case el::kPatternSize: {
      const CgiPoint vectors[2] = {out_point(*out, fill.pattern_size[0].x, fill.pattern_size[0].y),
                                   out_point(*out, fill.pattern_size[1].x, fill.pattern_size[1].y)};
      CSetPatSize(out, vectors);
      break;
    }
    // Sending the kind of the first end is enough, since a restore has just copied that record to
    // the second end.
    case el::kLineCapType:
      C_SetLineCapType(out, line.caps[0].kind);
      break;
    case el::kLineJoinType:
      C_SetLineJoinType(out, line.join);
      break;
    case el::kEdgeJoinType:
      C_SetEdgeJoinType(out, edge.join);
      break;
    default:
      break;
  }
}

bool is_colour_group(std::int32_t code) { return code == kAllColours; }

}  // namespace

// A code without a stack of its own gets slot 0, the same answer as CLIP RECTANGLE, so the result
// does not tell whether the code is listed or can be saved at all. Entries of different codes
// therefore mix in slot 0, and each entry carries its code to tell them apart.
std::int32_t emu_attr_stack_slot(std::int32_t code) {
  for (std::size_t slot = 0; slot < kAttributeStacks; ++slot)
    if (kStackableCodes[slot] == code) return static_cast<std::int32_t>(slot);
  return 0;
}

// The value is copied before the stack is touched, so a code that transfer does not know pushes
// nothing. The return is 0 in that case too, and a caller cannot learn from it whether something
// was saved.
std::int32_t emu_push_attr(EmulationState& emu, std::int32_t code) {
  SavedAttribute saved;
  saved.code = code;
  if (!transfer(emu, code, saved, Way::kSave)) return 0;
  emu.attributes.stacks[static_cast<std::size_t>(emu_attr_stack_slot(code))].push_back(saved);
  return 0;
}

// With a non-zero `pop` the top entry is removed and applied, and `n` plays no part. With `pop` 0
// the entry `n` places below the top is applied and the stack keeps it. What gets applied is the
// entry's own code, not the one asked for: in the shared slot 0, saving CLIP RECTANGLE and then
// LINE WIDTH means that the first pop for either code brings back the line width. Saves and
// restores of codes that share the slot must therefore nest.
std::int32_t emu_pop_attr(EmulationState& emu, std::int32_t code, std::int32_t n,
                          std::int32_t pop) {
  if (is_colour_group(code)) {
    // The group becomes one call for each colour with the same `n` and `pop`. No colour in the
    // list is itself the group, so the recursion goes one level deep, and a colour whose stack is
    // empty is passed over without stopping the others.
    for (const std::int32_t colour : kColourCodes) emu_pop_attr(emu, colour, n, pop);
    return 0;
  }
  // A code that is never saved restores nothing, though its slot is CLIP RECTANGLE's.
  SavedAttribute probe;
  // The save direction only copies into `probe`, so this test changes neither the state nor a
  // stack.
  if (!transfer(emu, code, probe, Way::kSave)) return 0;
  AttributeStack& stack =
      emu.attributes.stacks[static_cast<std::size_t>(emu_attr_stack_slot(code))];
  // Also keeps stack.size() - 1 below from wrapping round to a huge value.
  if (stack.empty()) return 0;
  if (pop != 0) {
    // Taken as a copy, because pop_back destroys the entry that a reference would point to.
    const SavedAttribute saved = stack.back();
    stack.pop_back();
    emu_apply_attr(emu, saved.code, saved.size, saved.bytes.data());
  } else {
    // A negative `n` counts as 0, and one that reaches too far stops at the oldest entry. With
    // three entries, n = 1 applies index 1, n = 9 is cut to 2 and applies index 0, and n = -1
    // applies index 2, the top.
    const std::size_t back = n > 0 ? static_cast<std::size_t>(n) : 0;
    const SavedAttribute& saved = stack[stack.size() - 1 - std::min(back, stack.size() - 1)];
    emu_apply_attr(emu, saved.code, saved.size, saved.bytes.data());
  }
  return 0;
}

// Makes a raw value current, whether it comes from a stack or straight from a caller. Null data or
// a size beyond the buffer is ignored without a change. The bytes are copied to a local entry
// before anything is applied, which gives transfer the form it expects and no longer depends on
// the caller's storage.
void emu_apply_attr(EmulationState& emu, std::int32_t code, std::uint32_t size,
                    const std::uint8_t* data) {
  if (data == nullptr || size > kSavedValueBytes) return;
  SavedAttribute saved;
  saved.code = code;
  saved.size = size;
  std::memcpy(saved.bytes.data(), data, size);
  // The argument serves only to name the type; its value is overwritten by the saved bytes.
  // Copying avoids reading a typed object directly out of a byte buffer.
  const auto as = [&](auto value) {
    std::memcpy(&value, saved.bytes.data(), sizeof value);
    return value;
  };
  // The text attributes go through their setters, which store and send them.
  switch (code) {
    // These cases return at once, as falling through to the common path would write the value a
    // second time.
    case el::kCharacterExpansionFactor:
      emu_apply_char_expan_factor(emu, as(double{}));
      return;
    case el::kCharacterSpacing:
      emu_apply_char_space(emu, as(double{}));
      return;
    case el::kTextColour:
      emu_apply_text_colr(emu, as(ColourSpec{}));
      return;
    // Saved as it was stored, already transformed: it goes back as it is.
    case el::kCharacterHeight:
      emu_apply_char_ht_transformed(emu, as(double{}));
      return;
    case el::kTextPath:
      emu_apply_text_path(emu, as(std::uint16_t{}));
      return;
    case el::kTextAlignment:
      emu_apply_text_align(emu, as(TextAlignment{}));
      return;
    case el::kCharacterSetIndex:
      emu_apply_char_set_ind(emu, as(std::uint32_t{}));
      return;
    default:
      break;
  }
  // Common path for the other codes: write the field back, refresh the copies that depend on it,
  // then send. An unknown code ends here with nothing changed or sent.
  if (!transfer(emu, code, saved, Way::kRestore)) return;
  // The restored code may have been the interior style or the hatch index, whose copies in the
  // core would otherwise keep the old values. It runs for the other codes as well, where it
  // rewrites what is already there.
  attr_sync_fill_decisions(emu);
  resend(emu, code);
}

}  // namespace metaink::emulation
