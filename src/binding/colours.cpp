// Colour selection, deferred colours and colour tables.
//
// An indexed caller that drives a direct-colour driver cannot have its attribute colours
// resolved before the picture's colour table is known: they are held back and replayed right
// after the first COLOUR TABLE. Tables larger than the 256 entries a driver takes are reduced
// to a palette, and the caller's indexes are mapped to it until the picture ends.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "base/palette.h"
#include "binding/element_io.h"
#include "binding/families.h"
#include "binding/layer.h"
#include "platform/export.h"

namespace metaink::binding {
namespace {

namespace p = metaink::platform;
namespace el = metaink::element;

constexpr std::int32_t kPaletteSize = 256;
// Five bits for each of three channels make 15-bit keys, hence 2 to the 15th counters.
constexpr std::size_t kHistogramKeys = 32768;
// The highest key, with all three 5-bit channels at 31; it covers colours whose channels are 248
// or more.
constexpr std::uint32_t kWhiteKey = 32767;
constexpr std::uint32_t kCounterLimit = 65535;
constexpr int kNearGrey = 5;

// Indexed by DeferredSlot, so the order here has to match the values of that enumeration.
constexpr el::Code kDeferredCodes[kDeferredColours] = {el::kTextColour, el::kFillColour,
                                                       el::kLineColour, el::kMarkerColour,
                                                       el::kEdgeColour, el::kAuxiliaryColour};

// Keeps the top five bits of each channel, red highest. For 255, 128, 8 the parts are 31, 16 and
// 1, giving 31744 + 512 + 1 = 32257.
std::uint32_t key_of(const std::uint8_t rgb[3]) {
  return (std::uint32_t{rgb[0]} >> 3) << 10 | (std::uint32_t{rgb[1]} >> 3) << 5 |
         (std::uint32_t{rgb[2]} >> 3);
}

// Fills the lost low bits with ones, so 31 returns to 255 and 16 becomes 135. Zero is kept apart,
// otherwise black would come back as 7.
std::uint8_t channel_of_key(std::uint32_t key, int shift) {
  const auto five = static_cast<std::uint8_t>((key >> shift) & 0x1F);
  return five ? static_cast<std::uint8_t>(five * 8 | 7) : 0;
}

// All three pairs must differ by less than 5. Channels 100, 104, 108 fail, since red and blue are
// 8 apart although the neighbours are close.
bool near_grey(const std::uint8_t rgb[3]) {
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  return std::abs(r - g) < kNearGrey && std::abs(g - b) < kNearGrey && std::abs(r - b) < kNearGrey;
}

// Counts the table in the 15-bit histogram; returns the number of distinct keys.
std::uint32_t count_keys(Context& c, std::uint32_t n, const CgiDirectColour* colours,
                         std::vector<std::uint32_t>& histogram) {
  std::uint32_t distinct = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t channels[3] = {colours[i].red, colours[i].green, colours[i].blue};
    std::uint8_t rgb[3];
    colour_to_rgb8(c, channels, rgb);
    std::uint32_t& counter = histogram[key_of(rgb)];
    // A zero counter marks a key not met before, so the histogram must arrive cleared. Counters
    // stop at the limit and do not return to zero, which keeps the distinct count right.
    if (counter == 0) ++distinct;
    if (counter < kCounterLimit) ++counter;
  }
  return distinct;
}

// Few keys: the keys from the highest down from entry 1; entry 0 the table's last colour when
// white is absent, else black. Returns the palette size.
std::int32_t small_palette(Context& c, std::uint32_t n, const CgiDirectColour* colours,
                           std::array<std::array<std::uint8_t, 3>, kPaletteSize>& palette,
                           const std::vector<std::uint32_t>& histogram) {
  // Entry 0 is filled at the end, so the keys start at 1. The caller takes this path with at most
  // 254 distinct keys, so size reaches 255 at most and stays inside the palette.
  std::int32_t size = 1;
  // The key is signed so that the loop can end below zero. White, if present, becomes entry 1.
  for (std::int32_t key = kWhiteKey; key >= 0; --key) {
    if (histogram[key] == 0) continue;
    palette[size++] = {channel_of_key(key, 10), channel_of_key(key, 5), channel_of_key(key, 0)};
  }
  palette[0] = {0, 0, 0};
  if (histogram[kWhiteKey] == 0 && n > 0) {
    // Taken from the table at full 8-bit depth instead of being rebuilt from its 15-bit key.
    const std::uint32_t last[3] = {colours[n - 1].red, colours[n - 1].green, colours[n - 1].blue};
    colour_to_rgb8(c, last, palette[0].data());
  }
  return size;
}

// Many keys: the median cut of the keys below white into 255 boxes, whose means are entries 0 to
// 254; entry 255 is white. Boxes that cannot be made leave their entries black.
void cut_palette(const std::vector<std::uint32_t>& histogram,
                 std::array<std::array<std::uint8_t, 3>, kPaletteSize>& palette) {
  std::vector<QuantEntry> entries;
  // White is left out because it has its own entry at the end and would otherwise pull on a box's
  // mean.
  for (std::uint32_t key = 0; key < kWhiteKey; ++key)
    if (histogram[key] != 0) entries.push_back({static_cast<std::uint16_t>(key), histogram[key]});
  std::vector<QuantBox> boxes(kPaletteSize - 1, QuantBox{});
  const std::size_t made = quant_median_cut(entries, boxes);
  palette.fill({0, 0, 0});
  for (std::size_t i = 0; i < made; ++i) {
    const Rgb mean = quant_box_color(boxes[i]);
    palette[i] = {mean.r, mean.g, mean.b};
  }
  palette[kPaletteSize - 1] = {255, 255, 255};
}

// Each caller colour's nearest palette entry of the same grey-ness.
void build_map(Context& c, std::uint32_t n, const CgiDirectColour* colours,
               const std::array<std::array<std::uint8_t, 3>, kPaletteSize>& palette,
               std::int32_t size) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t channels[3] = {colours[i].red, colours[i].green, colours[i].blue};
    std::uint8_t rgb[3];
    colour_to_rgb8(c, channels, rgb);
    const bool grey = near_grey(rgb);
    // Entry 1 stands in when no palette entry has the same grey-ness as the colour.
    std::int32_t best = 1;
    std::int64_t best_distance = 0x7FFFFFFF;
    for (std::int32_t e = 0; e < size; ++e) {
      const auto& entry = palette[e];
      // The two sides are judged differently: a palette entry is grey if its channels are equal, a
      // caller colour if they are nearly so. 100, 103, 101 is thus matched against exact greys.
      if ((entry[0] == entry[1] && entry[1] == entry[2]) != grey) continue;
      const std::int64_t dr = entry[0] - rgb[0], dg = entry[1] - rgb[1], db = entry[2] - rgb[2];
      const std::int64_t distance = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the lowest entry on a tie. The largest possible distance, 3 *
      // 255 * 255 = 195075, lies well under the starting value.
      if (distance < best_distance) {
        best = e;
        best_distance = distance;
        if (distance == 0) break;
      }
    }
    c.reduction_map[i] = unsigned_at(c.precision.colour_index, static_cast<std::uint32_t>(best));
  }
}

}  // namespace

// Returns map_colour_index to passing indexes through. reduction_start can keep its old value,
// because it is not consulted while map_in_use is false.
void drop_reduction_map(Context& c) {
  p::heap_free(c.reduction_map);
  c.reduction_map = nullptr;
  c.reduction_count = 0;
  c.map_in_use = false;
}

// Records what the caller will pass and what the driver will receive. Both must be in place before
// later colours are written, as write_colour_slot converts from one to the other.
std::uint16_t set_colour_selection_mode(Context* ctx, std::uint16_t mode) {
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  c.caller_colour_mode = mode;
  c.precision.colour_selection = mode;
  c.effective_colour_mode = effective_mode(c, kColourSelectionCapability, mode);
  // The driver's model mask matters for colour values alone; in other modes RGB is the one model
  // allowed.
  c.colour_model_mask =
      c.effective_colour_mode == kColourValue ? capability(c, kColourModelCapability) : kModelRgb;
  // The driver is told the effective mode, since that is how the slots will be encoded, not the
  // mode the caller asked for.
  return send_counted(ctx, kSlotColourSelection, el::kColourSelectionMode,
                      word(static_cast<std::uint16_t>(c.effective_colour_mode)));
}

// Either stores the colour in its slot or sends it at once. CSetColrTable calls it again for the
// stored colours after setting colour_table_seen, which then takes the sending path.
std::uint16_t set_deferred_colour(Context* ctx, DeferredSlot slot, const CgiColour* colour) {
  if (!usable(ctx) || colour == nullptr) return kErrorNoDriver;
  Context& c = *ctx;
  if (c.caller_colour_mode == kColourIndexed && c.effective_colour_mode == kColourDirect &&
      !c.colour_table_seen) {
    // The record is copied, so the caller's need not survive. A second colour for the same slot
    // replaces the first, and 0 is returned with nothing sent yet.
    c.deferred[slot] = *colour;
    return 0;
  }
  const el::Code code = kDeferredCodes[slot];
  if (slot == kDeferAux)
    return send_counted(ctx, kSlotAuxiliaryColour, code, metaink::binding::colour(colour));
  // The parameter hides the writer function of the same name, hence the qualified call.
  return send(ctx, code, metaink::binding::colour(colour));
}

}  // namespace metaink::binding

using namespace metaink::binding;
namespace el = metaink::element;

METAINK_EXPORT uint16_t CSetTextColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferText, colour);
}
METAINK_EXPORT uint16_t CSetFillColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferFill, colour);
}
METAINK_EXPORT uint16_t CSetLineColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferLine, colour);
}
METAINK_EXPORT uint16_t CSetMarkerColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferMarker, colour);
}
METAINK_EXPORT uint16_t CSetEdgeColr(BindingContext* ctx, const CgiColour* colour) {
  return set_deferred_colour(ctx, kDeferEdge, colour);
}

// Sends the table, possibly reduced, and then releases the colours that waited for it. The order
// is fixed: the map must exist before indexes are converted, and the table must be out before the
// replay looks colours up.
METAINK_EXPORT uint16_t CSetColrTable(BindingContext* ctx, int32_t start, int32_t n,
                                      const CgiDirectColour* colours) {
  namespace p = metaink::platform;
  if (!usable(ctx)) return kErrorNoDriver;
  Context& c = *ctx;
  // A null array counts as an empty table, so it is not dereferenced below.
  const std::uint32_t count_n = colours ? caller_count(c, n) : 0;
  std::vector<CgiDirectColour> palette_colours;
  const CgiDirectColour* sent = colours;
  std::uint32_t m = count_n;
  // Reduction is limited to tables of more than 256 entries sent before colour_table_seen is set.
  if (count_n > kPaletteSize && !c.colour_table_seen) {
    drop_reduction_map(c);
    std::array<std::array<std::uint8_t, 3>, kPaletteSize> palette{};
    std::vector<std::uint32_t> histogram;
    bool reduced = false;
    try {
      // The allocations stay inside the try so that running out of memory falls back to the
      // caller's table.
      histogram.assign(kHistogramKeys, 0);
      palette_colours.resize(kPaletteSize);
      std::int32_t size = kPaletteSize;
      // At 255 or more distinct keys the median cut fills all 256 entries. Below that the keys fit
      // directly: 300 colours sharing 200 keys give a palette of 201 with entry 0.
      if (count_keys(c, count_n, colours, histogram) >= kPaletteSize - 1) {
        cut_palette(histogram, palette);
      } else {
        size = small_palette(c, count_n, colours, palette, histogram);
      }
      c.reduction_map =
          static_cast<std::uint32_t*>(p::heap_alloc((count_n + 1) * sizeof(std::uint32_t)));
      // Gives a failed heap allocation the same handling as a failed vector.
      if (c.reduction_map == nullptr) throw std::bad_alloc();
      {
        build_map(c, count_n, colours, palette, size);
        for (std::int32_t i = 0; i < size; ++i) {
          std::uint32_t out[3];
          // The palette is 8 bits deep, so it is converted back to the caller's colour form before
          // it takes the place of the caller's table.
          rgb8_to_colour(c, palette[i].data(), out);
          palette_colours[i] = {out[0], out[1], out[2]};
        }
        c.reduction_start = caller_int(c, start);
        c.reduction_count = static_cast<std::int32_t>(count_n);
        c.map_in_use = true;
        // palette_colours is declared outside the try, so this pointer is still valid when send
        // reads it.
        sent = palette_colours.data();
        m = static_cast<std::uint32_t>(size);
        reduced = true;
      }
    } catch (const std::bad_alloc&) {
      // The caller's table goes out unreduced, with no map.
      c.first_error = kErrorMemory;
      c.current_code = el::kColourTable;
    }
    if (!reduced) drop_reduction_map(c);
  } else {
    // A table that is not reduced is taken as it stands: an earlier table's map no longer
    // describes the caller's indexes.
    drop_reduction_map(c);
  }
  // Keeps a copy of the table as sent, after reduction. If the reallocation yields null, the saved
  // pointer and count are left as they were.
  if (c.colour_remap && m > 0) {
    auto* copy = static_cast<CgiDirectColour*>(
        p::heap_realloc(c.saved_colours, m * sizeof(CgiDirectColour)));
    if (copy) {
      std::memcpy(copy, sent, m * sizeof(CgiDirectColour));
      c.saved_colours = copy;
      c.saved_colour_count = static_cast<std::int32_t>(m);
    }
  }
  const std::uint16_t status =
      send(ctx, el::kColourTable, colour_index(static_cast<std::uint32_t>(start)),
           direct_colours(static_cast<std::int32_t>(m), sent));
  if (!c.colour_table_seen && c.caller_colour_mode == kColourIndexed) {
    // Must be set before the replay: otherwise set_deferred_colour would store the colours again
    // instead of sending them.
    c.colour_table_seen = true;
    if (c.effective_colour_mode == kColourDirect) {
      // Replays each slot in enumeration order, whether or not it was set since the last table.
      // The returned status is that of the table; the results of these sends are not merged into
      // it.
      for (std::size_t slot = 0; slot < kDeferredColours; ++slot)
        set_deferred_colour(ctx, static_cast<DeferredSlot>(slot), &c.deferred[slot]);
    }
  }
  return status;
}
