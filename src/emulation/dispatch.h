// The dispatch table's rows, listed by the module that handles them.
//
// The table is these lists put together in the order of `emu_dispatch_rows`; it is searched by
// an index made once from it, and the first row of a code wins (codes 0x570 to 0x572 appear
// twice: the colour-profile rows come first).
#pragma once

#include <span>

#include "emulation/core.h"

namespace metaink::emulation {

std::span<const EmuRow> emu_rows_entry();     // INIT BUFFERING (entry.cpp)
std::span<const EmuRow> emu_rows_picture();   // picture delimiters
std::span<const EmuRow> emu_rows_groups();    // groups, effects, data
std::span<const EmuRow> emu_rows_metafile();  // metafile delimiters, data, symbols
std::span<const EmuRow> emu_rows_metafile_descriptors();
std::span<const EmuRow> emu_rows_picture_descriptors();
std::span<const EmuRow> emu_rows_control();
std::span<const EmuRow> emu_rows_escapes();  // escapes, messages, inquiries
std::span<const EmuRow> emu_rows_line_marker_attributes();
std::span<const EmuRow> emu_rows_text_attributes();
std::span<const EmuRow> emu_rows_fill_attributes();
std::span<const EmuRow> emu_rows_extension_attributes();
std::span<const EmuRow> emu_rows_transforms();
std::span<const EmuRow> emu_rows_primitives();
std::span<const EmuRow> emu_rows_cells();
std::span<const EmuRow> emu_rows_figures();
std::span<const EmuRow> emu_rows_segments();     // segments (segments.cpp)
std::span<const EmuRow> emu_rows_definitions();  // patterns, regions, patches, warps
std::span<const EmuRow> emu_rows_block_text();   // block text; TEXT, APPEND TEXT, RECTANGLE first
std::span<const EmuRow> emu_rows_view3d();       // 3-D views and primitives
std::span<const EmuRow> emu_rows_inserts();      // inserted objects, hyperlinks

}  // namespace metaink::emulation
