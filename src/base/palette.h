// Palette reduction: a metafile carries at most 256 colours, so the 24-bit images of a picture
// are counted in a 15-bit colour histogram and, when the picture ends, reduced by median cut to
// a palette whose last entry is white.
//
// Colours are byte triples (c0, c1, c2) of which only the top five bits of each count: the
// histogram key is (c0 >> 3) << 10 | (c1 >> 3) << 5 | (c2 >> 3), and a 5-bit value v comes back
// as v * 8 | 7 (0 stays 0), so colours whose low three bits are all set (or which are 0) survive
// exactly. The triples come out in the channel order they went in.
//
// The box statistics, the heap sift and the median cut also serve the binding's reduction of
// large colour tables, which counts its own histogram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/memory.h"

namespace metaink {

inline constexpr std::size_t kHistogramSize = 32768;
inline constexpr std::uint32_t kHistogramCounterMax = 65535;  // counters stop here

struct Rgb {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr std::uint16_t quant_key(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// A 5-bit channel value as a byte.
constexpr std::uint8_t quant_expand(std::uint32_t five_bits) {
  return five_bits == 0 ? 0 : static_cast<std::uint8_t>((five_bits & 0x1F) << 3 | 7);
}

constexpr Rgb quant_key_color(std::uint32_t key) {
  return {quant_expand(key >> 10), quant_expand(key >> 5), quant_expand(key)};
}

// One non-empty histogram counter.
struct QuantEntry {
  std::uint16_t color;  // histogram key
  std::uint32_t count;  // pixels
};
static_assert(sizeof(QuantEntry) == 8);

enum QuantChannel : std::uint8_t { kQuantRed = 0, kQuantGreen = 1, kQuantBlue = 2 };

// A box of the median cut: a run of the entry list and the statistics of its colours (5-bit).
struct QuantBox {
  std::uint32_t first;  // entry indexes, inclusive
  std::uint32_t last;
  std::uint32_t pixels;  // at least 1
  std::uint8_t min_r, max_r, min_g, max_g, min_b, max_b;
  std::uint8_t widest;  // QuantChannel with the largest range, red first on ties
  std::uint8_t mean_r, mean_g, mean_b;
};
static_assert(sizeof(QuantBox) == 24);

// Fills `box` for entries first .. last (inclusive, within `entries`); means are weighted by the
// pixel counts.
void quant_box_stats(QuantBox& box, std::span<const QuantEntry> entries, std::uint32_t first,
                     std::uint32_t last);

// Sifts entry `start` down the max-heap entries[0 .. end] ordered by one channel's value.
void quant_sift_down(std::span<QuantEntry> entries, std::uint8_t channel, std::size_t start,
                     std::size_t end);

// The palette colour of a box: its mean.
constexpr Rgb quant_box_color(const QuantBox& box) {
  return {quant_expand(box.mean_r), quant_expand(box.mean_g), quant_expand(box.mean_b)};
}

// Cuts the entry list (ascending keys; reordered in place) into up to boxes.size() boxes, always
// splitting the box of most pixels that holds more than one colour. Returns the number of boxes
// made: fewer only when there are fewer entries than boxes; the other boxes are left as they are.
std::size_t quant_median_cut(std::span<QuantEntry> entries, std::span<QuantBox> boxes);

// The histogram of one driver context; it persists across the images of a picture.
struct QuantState {
  HeapArray<std::uint32_t> histogram;  // kHistogramSize counters, created on first use
  std::uint32_t distinct = 0;          // counters that are not 0
};

enum class QuantMode : std::uint32_t {
  kCount = 0,   // add the image to the histogram; `count` becomes 0
  kReduce = 1,  // add it, then write at most `count` colours and clear the histogram
};

// Adds an image of `height` rows of `width` pixels (3 bytes each, rows padded to 4 bytes; rows
// that `pixels` does not hold whole are not counted) to the histogram. In kReduce mode `count`,
// first limited to the size of `out`, is the most colours wanted: fewer distinct colours are
// written from the highest key down and `count` becomes their number; otherwise `count` - 1
// median-cut colours are written, then white.
// Returns 0, or -1 when memory fails, with the histogram as it was.
std::int32_t quant_reduce(QuantState& state, std::span<const std::uint8_t> pixels,
                          std::uint32_t width, std::uint32_t height, std::uint32_t& count,
                          QuantMode mode, std::span<Rgb> out);

// Adds the counts of `from` to `into`, which gets a histogram when it has none; each counter
// stops at its most, as if the pixels had been counted into `into` one by one.
// Returns 0, or -1 when memory fails, with `into` as it was.
std::int32_t quant_merge(QuantState& into, const QuantState& from);

}  // namespace metaink
