// Block-text layout: the collected runs broken into words and lines inside the region, with
// paragraph spacing, indents, tab stops, bullets and list numbers, aligned and sent as TEXT and
// APPEND TEXT.
//
// The layout runs in time linear in the text: every run is split into words in one pass, each
// face is measured once (the measuring cache), and each line keeps its width as it grows.
#pragma once

#include <cstdint>
#include <string>

#include "text/block_text.h"

namespace metaink::emulation {

// A font record's name as the name parser takes it: by its length (or to its first zero), a
// name held in 16-bit units narrowed.
std::string txt_font_name_for_parsing(const FontRecord& font);

// Sends the run's text attributes that differ from the layer's, through the apply setters so
// that the layer's state follows.
void txt_block_put_run_attrs(EmulationState& emu, const RunAttributes& attributes);

// Level counters of the paragraphs' lists: each paragraph gets the counters of all ten levels
// as they stand at it (-1 for levels not open).
void txt_block_number_lists(std::vector<ParagraphAttributes>& paragraphs);

// The list number of `level` in a paragraph, with the parents' numbers in front unless the
// level's bullet asks for itself alone; empty for a bullet that is not numbered.
std::string txt_block_number_string(const ParagraphAttributes& paragraph, std::int32_t level);
// One level's number in the bullet's style, between its prefix and suffix characters.
std::string txt_block_format_number(const BulletDef& bullet, std::int32_t n);

}  // namespace metaink::emulation
