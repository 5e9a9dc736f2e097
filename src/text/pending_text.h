// The pending-text buffer: the pieces of one text (a TEXT or RESTRICTED TEXT and the APPEND TEXT
// elements that continue it, up to the final one), each with the text attributes in effect for
// it, so that the whole text can be measured: for the extent pass, for the current point at its
// end, and for a restricted text's box.
//
// The buffer is the layer's own, not borrowed from a figure's outline, and it holds copies of
// the strings, so a piece never reads bytes that an element record or another buffer owns. It
// is bounded like the element records it collects: once the pieces would pass
// `kPendingTextCapacity` bytes, the text counts as ended and is measured as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/attributes/areas.h"

namespace metaink::emulation {

struct EmulationState;

inline constexpr std::size_t kPendingTextCapacity = 32767;
inline constexpr std::size_t kPendingTextHeader = 504;  // bytes a piece counts beyond its string

struct PendingTextRecord {
  FontRecord font;
  std::uint32_t font_index = 0;
  std::uint32_t charset_index = 0;
  std::uint16_t precision = 0;
  double expansion = 1;
  double spacing = 0;
  ColourSpec colour;
  std::uint32_t charset_mask = 0;
  TextExtended extended;
  double height = 0;  // VDC, transformed as the text attributes keep it
  std::string text;
  // Measured: ascent, cap height, half ascent, 0, external leading, 0, -descent, -descent,
  // widest character, cell height, average character (VDC, widths with the width factor).
  std::array<double, 11> metrics{};
};

// A text among several drawn 3-D views: its pieces (converted for the driver) wait until the
// text is whole and then go to one view after another.
struct ViewText {
  struct Piece {
    std::uint16_t final_flag = 0;
    std::string text;
  };
  std::vector<Piece> pieces;
  std::size_t bytes = 0;  // bounded like the pending text
  bool positioned = false;
  bool restricted = false;
  double position[2] = {};  // the client's, before the transformation
  double extent[2] = {};
};

struct PendingText {
  ViewText views;
  double start[2] = {};        // the text's position, from its first piece
  double restriction[2] = {};  // the restricted text's box, from its first piece; 0 for TEXT
  std::vector<PendingTextRecord> records;
  std::size_t used = 0;            // bytes counted against kPendingTextCapacity
  bool start_transformed = false;  // the start is already through the transformation
};

// Empties the buffer.
void txt_buffer_reset(PendingText& pending);
// Appends a piece with the text attributes in effect; 1 when the buffer is full (nothing
// appended), otherwise the final flag. The position and restriction count only for the first
// piece.
std::int16_t txt_buffer_append(EmulationState& emu, PendingText& pending,
                               const double restriction[2], const double position[2],
                               std::uint16_t final_flag, std::string_view text);

// The box of a pending text: five points (the end point, then the corners counter-clockwise
// from the lower left), in the client's VDC, and where a following text would start (after the
// transformation, as the current point is kept). The position and the restriction are the
// text's own (untransformed); the pieces' metrics are filled in. 0 on success; 303 when no face
// can be had, the box then standing at the position.
struct TextBox {
  double points[5][2] = {};
  double current[2] = {};
};
std::uint16_t txt_extent_box(EmulationState& emu, PendingText& pending, TextBox& box);
// The same with the orientation, path and alignment of `look` (the orientation as the text
// attributes keep it, through the transformation) in place of the layer's.
std::uint16_t txt_extent_box(EmulationState& emu, PendingText& pending, const TextCurrent& look,
                             TextBox& box);

// What INQ TEXT EXTENT asks about: one text with attributes of its own, in the client's VDC
// (before the transformation).
struct TextExtentRequest {
  double vdc_extent[4] = {};  // measured over this extent in place of the picture's
  double expansion = 1;
  double spacing = 0;
  double height = 0;
  CharOrientation orientation;  // (0, 0) vectors: the layer's own orientation
  std::uint16_t path = 0;
  TextAlignment alignment;
  FontRecord font;
  double position[2] = {};
  std::string_view text;
};
// The box of that text as the layer measures it: five points as `txt_extent_box` gives them.
// The layer's VDC extent is the same afterwards.
TextBox txt_inquire_extent(EmulationState& emu, const TextExtentRequest& request);

// Follows one piece of ordinary text as the text handlers send it: a TEXT or RESTRICTED TEXT
// (`position`, transformed, given) starts a text, an APPEND TEXT (`position` null) continues
// it. When the text ends and the current-position mode keeps end points, the current point
// moves to where a following text would start.
void txt_track_text(EmulationState& emu, const double restriction[2], const double* position,
                    std::uint16_t final_flag, std::string_view text);

}  // namespace metaink::emulation
