/*
 * Converts between direct colours and colour indexes in both directions, on state held in the
 * layer's core. Direct colours are reduced to 8-bit RGB and looked up by a packed key; one path
 * enters unknown colours into a list, while the other only searches and settles for the nearest
 * entry. Indexes are resolved through the last entry of a stack of colour tables, which has to be
 * filled and unwound in step with the level counter. The service functions at the end run the same
 * conversions on the current state and have fixed answers for when there is none.
 */
#include "emulation/colours.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "binding/convert.h"
#include "emulation/state.h"

namespace metaink::emulation {
namespace {

// A colour is grey when its channels lie this close together.
constexpr int kGreyTolerance = 5;
// The index of an empty list, as the binding has it without a layer.
constexpr std::uint32_t kEmptyListIndex = 1;

// Packs the channels into one hash key, red highest: (18, 52, 86) gives 0x123456. Distinct colours
// never share a key.
std::uint32_t key_of(const Rgb8& c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

Rgb8 rgb8_of(const binding::Context& c, const std::uint32_t colour[3]) {
  std::uint8_t bytes[3];
  binding::colour_to_rgb8(c, colour, bytes);
  return {bytes[0], bytes[1], bytes[2]};
}

std::uint32_t at_index_precision(const binding::Context& c, std::uint32_t index) {
  return binding::unsigned_at(c.precision.colour_index, index);
}

// All three pairs are tested because closeness does not carry over: in (100, 104, 108) each
// neighbour differs by 4, but red and blue differ by 8, so it is not grey.
bool is_grey(const Rgb8& c) {
  const auto near = [](int a, int b) { return std::abs(a - b) < kGreyTolerance; };
  return near(c.r, c.g) && near(c.g, c.b) && near(c.r, c.b);
}

bool is_grey_entry(const Rgb8& c) { return c.r == c.g && c.g == c.b; }

// The list that direct colours are entered into: the second list while a segment is recorded
// outside a picture body.
ColourList& current_list(CoreState& core) {
  return (core.mode & (kModeSegmentInMetafile | kModeSegmentInPicture)) ? core.segment_colours
                                                                        : core.colours;
}

// Overwrites or extends the table in place; slots in a gap become black. With first 4 and 6 slots,
// merging three colours at 2 rewrites slots 2 to 4, keeps 5, and leaves first 2 and count 4. The
// caller has already bounded first + count, so the sum cannot wrap.
void merge_into(ColourTableEntry& entry, std::uint32_t first, std::span<const std::uint8_t> rgb) {
  const std::uint32_t count = static_cast<std::uint32_t>(rgb.size() / 3);
  const std::uint32_t end = first + count;
  if (end > entry.table.size()) entry.table.resize(end);
  for (std::uint32_t i = 0; i < count; ++i)
    entry.table[first + i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  const std::uint32_t low = std::min(entry.first, first);
  entry.first = low;
  entry.count = static_cast<std::uint32_t>(entry.table.size()) - low;
}

}  // namespace

void emu_keep_colr_table(EmulationState& emu, std::int64_t first,
                         std::span<const std::uint8_t> rgb) {
  ColourTableStack& s = emu.core.colour_tables;
  const std::int64_t count = static_cast<std::int64_t>(rgb.size() / 3);
  // Checked before anything is resized, so a huge start index cannot force a huge allocation.
  if (first < 0 || first + count > kMaxColourTableEntries) return;
  if (s.level < 0) return;
  if (static_cast<std::size_t>(s.level) >= s.level_has_table.size())
    s.level_has_table.resize(static_cast<std::size_t>(s.level) + 1, 0);
  std::uint8_t& has = s.level_has_table[static_cast<std::size_t>(s.level)];
  try {
    if (has && !s.entries.empty()) {
      // A later table of the same level adds to it, as the driver merges its tables.
      merge_into(s.entries.back(), static_cast<std::uint32_t>(first), rgb);
      return;
    }
    ColourTableEntry entry;
    entry.first = static_cast<std::uint32_t>(first);
    entry.count = 0;
    entry.table.resize(static_cast<std::size_t>(first));
    merge_into(entry, entry.first, rgb);
    entry.first = static_cast<std::uint32_t>(first);
    entry.count = static_cast<std::uint32_t>(count);
    s.entries.push_back(std::move(entry));
    // Set only after the push succeeds, so a failed allocation does not leave the level marked as
    // owning an entry that emu_pop_colr_level would later pop.
    has = 1;
  } catch (const std::bad_alloc&) {
    emu_raise(emu, kErrorNoMemory);
  }
}

std::uint32_t emu_colr_to_index(EmulationState& emu, binding::Context& c,
                                const std::uint32_t colour[3]) {
  ColourList& list = current_list(emu.core);
  const Rgb8 rgb = rgb8_of(c, colour);
  const auto found = list.index_of.find(key_of(rgb));
  if (found != list.index_of.end()) return at_index_precision(c, found->second);
  const auto index = static_cast<std::uint32_t>(list.entries.size());
  try {
    list.entries.push_back(rgb);
    list.index_of.emplace(key_of(rgb), index);
  } catch (const std::bad_alloc&) {
    // The size tells which step threw: if the colour was appended but not hashed, it is removed
    // again, so the list and the hash stay in agreement.
    if (list.entries.size() > index) list.entries.pop_back();
    emu_raise(emu, kErrorNoMemory);
    return 0;
  }
  return at_index_precision(c, index);
}

std::uint32_t emu_find_colr_index(EmulationState& emu, binding::Context& c,
                                  const std::uint32_t colour[3]) {
  // Searches the main list even while a segment is recorded, unlike emu_colr_to_index, and adds
  // nothing to it.
  const ColourList& list = emu.core.colours;
  const Rgb8 rgb = rgb8_of(c, colour);
  const auto exact = list.index_of.find(key_of(rgb));
  if (exact != list.index_of.end()) return at_index_precision(c, exact->second);
  const bool grey = is_grey(rgb);
  std::uint32_t best = kEmptyListIndex;
  auto best_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const Rgb8& e = list.entries[i];
    // A near-grey request such as (100, 103, 101) is compared only with exactly grey entries, and
    // a coloured one only with the others. If no entry of the same kind exists, the result stays
    // kEmptyListIndex.
    if (is_grey_entry(e) != grey) continue;
    const std::int64_t dr = rgb.r - e.r, dg = rgb.g - e.g, db = rgb.b - e.b;
    const std::int64_t distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equally near entries.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return at_index_precision(c, best);
}

void emu_index_to_colr(EmulationState& emu, std::uint32_t out[3], binding::Context& c,
                       std::int32_t index) {
  out[0] = out[1] = out[2] = 0;
  const auto& entries = emu.core.colour_tables.entries;
  if (entries.empty()) return;
  const ColourTableEntry& top = entries.back();
  // Masking drops sign extension: at 8 bits, -1 becomes 255. If the table ends at 200, the range
  // check below then turns 255 into 0.
  std::int64_t i = c.precision.colour_index == 8    ? (index & 0xFF)
                   : c.precision.colour_index == 16 ? (index & 0xFFFF)
                                                    : index;
  if (i < 0 || i >= std::int64_t{top.first} + top.count) i = 0;
  // A table kept with start 0 and no triples has no entry 0 to fall back on, so the output stays
  // zero.
  if (top.table.empty()) return;
  const Rgb8 rgb = static_cast<std::size_t>(i) < top.table.size()
                       ? top.table[static_cast<std::size_t>(i)]
                       : Rgb8{};
  const std::uint8_t bytes[3] = {rgb.r, rgb.g, rgb.b};
  binding::rgb8_to_colour(c, bytes, out);
}

void emu_pop_colr_table(EmulationState& emu) {
  auto& entries = emu.core.colour_tables.entries;
  if (!entries.empty()) entries.pop_back();
}

void emu_pop_colr_level(EmulationState& emu) {
  ColourTableStack& s = emu.core.colour_tables;
  if (s.level >= 0 && static_cast<std::size_t>(s.level) < s.level_has_table.size()) {
    std::uint8_t& has = s.level_has_table[static_cast<std::size_t>(s.level)];
    if (has) emu_pop_colr_table(emu);
    // Cleared so that the next table at this level pushes its own entry instead of merging into
    // one from an outer level.
    has = 0;
  }
  if (s.level > 0) --s.level;
}

void emu_reset_colr_levels(EmulationState& emu) {
  ColourTableStack& s = emu.core.colour_tables;
  s.entries.clear();
  std::fill(s.level_has_table.begin(), s.level_has_table.end(), 0);
  s.level = 0;
}

// Both go together, since the hash holds positions in the list. The segment list is not touched.
void emu_free_colr_list(EmulationState& emu) {
  emu.core.colours.entries.clear();
  emu.core.colours.index_of.clear();
}

void emu_free_definitions(EmulationState& emu) {
  emu.core.hatch_defs.clear();
  emu.core.hatch_def_at.clear();
}

std::int32_t emu_service_colour_to_index(binding::Context& c, const std::uint32_t colour[3]) {
  EmulationState* emu = emu_current();
  return emu ? static_cast<std::int32_t>(emu_colr_to_index(*emu, c, colour))
             : static_cast<std::int32_t>(kEmptyListIndex);
}

std::int32_t emu_service_find_colour_index(binding::Context& c, const std::uint32_t colour[3]) {
  EmulationState* emu = emu_current();
  return emu ? static_cast<std::int32_t>(emu_find_colr_index(*emu, c, colour))
             : static_cast<std::int32_t>(kEmptyListIndex);
}

void emu_service_index_to_colour(std::uint32_t out[3], binding::Context& c, std::int32_t index) {
  EmulationState* emu = emu_current();
  if (emu == nullptr) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  emu_index_to_colr(*emu, out, c, index);
}

}  // namespace metaink::emulation
