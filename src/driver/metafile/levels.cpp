/*
 * Keeps a stack of remembered drawing attributes beside the metafile's own saved states, and
 * gathers picture colours into a growing list. A push copies the current level and writes SaveDC;
 * a pop reselects the outer level's objects, deletes the inner ones and writes RestoreDC, so the
 * stack and the player stay in step. Background setters go through the current level, which must
 * exist first, hence dd_init_levels before anything else. Both blocks grow by building a larger
 * copy and swapping it in, so a failed allocation leaves the old contents usable.
 */
#include "driver/metafile/levels.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace metaink::driver {
namespace {

// A copy of `count` values in a new zeroed array of `capacity`; null without memory.
template <typename T>
HeapArray<T> regrow(const HeapArray<T>& old, std::size_t count, std::size_t capacity) {
  // The old array is left alone, so a caller that gets null can carry on with it. The copy is
  // bytewise, which suits only types that may be copied that way.
  auto grown = zalloc_array<T>(capacity);
  if (grown != nullptr && count > 0) std::memcpy(grown.get(), old.get(), sizeof(T) * count);
  return grown;
}

// As a RestoreDC argument, -1 means the most recently saved state.
constexpr std::int32_t kRestoreLast = -1;

}  // namespace

bool dd_init_levels(AttributeLevels& levels, ErrorState& errors) {
  levels.block = zalloc_array<AttributeLevel>(1);
  if (levels.block == nullptr) {
    push_error(errors, DriverError::kGlobalMemory);
    levels.capacity = 0;
    return false;
  }
  // Zeroed memory is not yet a default level: the assignment runs the member initialisers.
  levels.block[0] = AttributeLevel{};
  levels.capacity = 1;
  levels.current = 0;
  return true;
}

std::int32_t dd_push_level(AttributeLevels& levels, MetafileOutput* out, ErrorState& errors) {
  const std::int32_t next = levels.current + 1;
  if (next >= levels.capacity) {
    // Doubling keeps repeated pushes cheap: with capacity 1 and current 0, next is 1 and the block
    // grows to 2; the push after next grows it to 4.
    const std::int32_t capacity = std::max(next + 1, levels.capacity * 2);
    auto grown = regrow(levels.block, static_cast<std::size_t>(levels.capacity),
                        static_cast<std::size_t>(capacity));
    if (grown == nullptr) {
      push_error(errors, DriverError::kGlobalMemory);
      return DRIVER_ERROR_GLOBAL_MEMORY;
    }
    levels.block = std::move(grown);
    levels.capacity = capacity;
  }
  // References into the block are taken after the growth above, which frees the old block.
  AttributeLevel& level = levels.block[static_cast<std::size_t>(next)];
  level = levels.block[static_cast<std::size_t>(levels.current)];
  // The copy must not own the outer level's objects, or the pop of this level would delete objects
  // that the outer one still uses.
  level.pen = level.brush = level.font = 0;
  levels.current = next;
  mf_save_dc(out);
  return 0;
}

void dd_pop_level(AttributeLevels& levels, MetafileOutput* out) {
  if (levels.current <= 0) return;
  // A copy, because its object numbers are needed after the restored level has been selected.
  const AttributeLevel popped = levels.block[static_cast<std::size_t>(levels.current)];
  --levels.current;
  const AttributeLevel& restored = levels.block[static_cast<std::size_t>(levels.current)];
  // Selecting first takes the popped level's objects out of use before they are deleted. A
  // restored level without a pen of its own gets the null pen.
  mf_select_object(out, restored.pen != 0 ? restored.pen : mf_stock_object(out, kStockNullPen));
  mf_select_object(out,
                   restored.brush != 0 ? restored.brush : mf_stock_object(out, kStockNullBrush));
  mf_select_object(out,
                   restored.font != 0 ? restored.font : mf_stock_object(out, kStockSystemFont));
  // A number of 0 finds no slot in mf_delete_object and writes nothing, so unset objects need no
  // test here.
  for (std::uint32_t object : {popped.pen, popped.brush, popped.font}) {
    mf_delete_object(out, object);
  }
  mf_restore_dc(out, kRestoreLast);
}

namespace {

// Writes `value` with `write` unless the level already holds it, and remembers it.
template <typename T, typename Write>
void through_level(T& held, bool& known, T value, Write write) {
  // Without the known flag, a first colour of 0 would equal the field's default and never be
  // written.
  if (known && held == value) return;
  write();
  held = value;
  known = true;
}

}  // namespace

void dd_level_bkcolor(AttributeLevels& levels, MetafileOutput* out, std::uint32_t colour) {
  AttributeLevel& level = current_level(levels);
  through_level(level.background_colour, level.background_colour_known, colour,
                [&] { mf_set_bkcolor(out, colour); });
}

void dd_level_bkmode(AttributeLevels& levels, MetafileOutput* out, std::int32_t mode) {
  AttributeLevel& level = current_level(levels);
  through_level(level.background_mode, level.background_mode_known, mode,
                [&] { mf_set_bkmode(out, mode); });
}

std::int32_t dd_add_colors(ColourList& list, std::span<const Rgb> colours, ErrorState& errors) {
  const auto wanted = checked_add(list.count, colours.size());
  // Keeps the list's size in bytes within 32 bits, and so the count too.
  if (!wanted || *wanted > std::numeric_limits<std::uint32_t>::max() / sizeof(Rgb)) {
    push_error(errors, DriverError::kGlobalMemory);
    return DRIVER_ERROR_GLOBAL_MEMORY;
  }
  if (*wanted > list.capacity || list.block == nullptr) {
    // One more colour in a full list of 256 gives max(257, 512, 256) = 512.
    const std::size_t capacity =
        std::max<std::size_t>({*wanted, std::size_t{list.capacity} * 2, kColourListInitial});
    auto grown = regrow(list.block, list.count, capacity);
    if (grown == nullptr) {
      push_error(errors, DriverError::kGlobalMemory);
      return DRIVER_ERROR_GLOBAL_MEMORY;
    }
    list.block = std::move(grown);
    list.capacity = saturate<std::uint32_t>(capacity);
  }
  // Most calls bring the one colour of a line or a fill, which needs no call to copy.
  if (colours.size() == 1) {
    list.block[list.count] = colours[0];
  } else {
    std::copy(colours.begin(), colours.end(), list.block.get() + list.count);
  }
  // The count must include the new colours before the fold, which reads the whole list.
  list.count = static_cast<std::uint32_t>(*wanted);
  if (list.count >= kColourListFolded) {
    // Counted as one row of 24-bit pixels; without memory for that the list just grows on.
    static_assert(sizeof(Rgb) == 3);
    const std::span pixels(reinterpret_cast<const std::uint8_t*>(list.block.get()),
                           std::size_t{list.count} * sizeof(Rgb));
    std::uint32_t unused = 0;
    // After a successful fold the block and its capacity stay for reuse. After a failed one the
    // entries stay too, and the next call tries again.
    if (quant_reduce(list.counted, pixels, list.count, 1, unused, QuantMode::kCount, {}) == 0)
      list.count = 0;
  }
  return 0;
}

}  // namespace metaink::driver
