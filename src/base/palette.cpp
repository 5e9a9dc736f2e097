/*
 * Counts 24-bit pixels under 15-bit keys and cuts the counted colours down to a small palette.
 * `quant_reduce` fills the counters kept in `QuantState`; in reduce mode it lists the non-zero
 * ones as entries, `quant_median_cut` sorts and splits runs of that list, and each box's mean
 * becomes a colour. Boxes are index ranges into the one shared list, so a split reorders entries
 * only within its own range and the other boxes stay valid. The counters build up from call to
 * call until a reduction clears them; `quant_merge` adds one state's counters to another's.
 */
#include "base/palette.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace metaink {
namespace {

constexpr std::uint16_t kChannelMask[] = {0x7C00, 0x03E0, 0x001F};
constexpr Rgb kWhite = {255, 255, 255};

constexpr std::uint8_t red(std::uint16_t key) { return (key >> 10) & 0x1F; }
constexpr std::uint8_t green(std::uint16_t key) { return (key >> 5) & 0x1F; }
constexpr std::uint8_t blue(std::uint16_t key) { return key & 0x1F; }

// The channel's bits stay in place instead of being shifted down, which orders values of one
// channel correctly but makes keys of different channels incomparable.
std::uint16_t channel_key(const QuantEntry& entry, std::uint8_t channel) {
  return entry.color & kChannelMask[channel];
}

// Heap sort of a box's entries, ascending by one channel.
void sort_by_channel(std::span<QuantEntry> entries, std::uint8_t channel) {
  if (entries.size() < 2) return;
  const std::size_t k = entries.size() - 1;
  // Builds the heap from the last parent back to the root. With 6 entries k is 5 and the first
  // sift starts at entry 2, the parent of entry 5. Testing before the decrement lets the unsigned
  // index reach 0 and still stop.
  for (std::size_t start = (k - 1) / 2 + 1; start-- > 0;) {
    quant_sift_down(entries, channel, start, k);
  }
  for (std::size_t i = k; i >= 1; --i) {
    std::swap(entries[0], entries[i]);
    quant_sift_down(entries, channel, 0, i - 1);
  }
}

// The last entry of the first part of a box sorted by its widest channel: near the pixel median,
// moved to the nearer boundary between two channel values. The walks stop at the box's ends.
std::size_t split_point(std::span<const QuantEntry> run, std::uint8_t channel) {
  // Two entries can only be cut after the first.
  if (run.size() < 3) return 0;
  std::uint64_t total = 0;
  for (const QuantEntry& entry : run) total += entry.count;
  const std::uint64_t half = total / 2;
  std::size_t median = 0;
  std::uint64_t sum = run[0].count;
  while (sum < half && median + 1 < run.size()) sum += run[++median].count;

  // True inside a group of entries that share one channel value, where a cut would put that value
  // on both sides.
  const auto same_as_next = [&](std::size_t i) {
    return i + 1 < run.size() && channel_key(run[i + 1], channel) == channel_key(run[i], channel);
  };
  std::size_t upper = median;
  std::uint64_t upper_sum = sum;
  while (same_as_next(upper)) upper_sum += run[++upper].count;
  std::size_t lower = median;
  std::uint64_t lower_sum = sum;
  while (lower > 0 && same_as_next(lower)) lower_sum -= run[lower--].count;

  // Signed, because `lower_sum` can exceed `half`. Channel values 1, 2, 2, 3 with counts 4, 3, 3,
  // 2 give half 6 and median 1; the walks reach entry 2 (sum 10) and entry 0 (sum 4). The
  // distances are 4 and 2, so the cut falls after entry 0. A tie takes the lower one.
  const auto below = static_cast<std::int64_t>(half) - static_cast<std::int64_t>(lower_sum);
  const auto above = static_cast<std::int64_t>(upper_sum) - static_cast<std::int64_t>(half);
  return below > above ? upper : lower;
}

}  // namespace

void quant_box_stats(QuantBox& box, std::span<const QuantEntry> entries, std::uint32_t first,
                     std::uint32_t last) {
  box = {};
  box.first = first;
  box.last = last;
  // Above the largest 5-bit value, so the first entry replaces all three.
  box.min_r = box.min_g = box.min_b = 255;
  std::uint64_t pixels = 0;
  std::uint64_t sum_r = 0;
  std::uint64_t sum_g = 0;
  std::uint64_t sum_b = 0;
  for (std::size_t i = first; i <= last && i < entries.size(); ++i) {
    const QuantEntry& entry = entries[i];
    const std::uint8_t r = red(entry.color);
    const std::uint8_t g = green(entry.color);
    const std::uint8_t b = blue(entry.color);
    sum_r += std::uint64_t{r} * entry.count;
    sum_g += std::uint64_t{g} * entry.count;
    sum_b += std::uint64_t{b} * entry.count;
    box.min_r = std::min(box.min_r, r);
    box.max_r = std::max(box.max_r, r);
    box.min_g = std::min(box.min_g, g);
    box.max_g = std::max(box.max_g, g);
    box.min_b = std::min(box.min_b, b);
    box.max_b = std::max(box.max_b, b);
    pixels += entry.count;
  }
  // Keeps the divisions below defined when nothing was counted; the sums are then 0 too, and so
  // are the means.
  if (pixels == 0) pixels = 1;
  box.pixels = saturate<std::uint32_t>(pixels);
  const int range_r = box.max_r - box.min_r;
  const int range_g = box.max_g - box.min_g;
  const int range_b = box.max_b - box.min_b;
  box.widest = kQuantRed;
  if (range_g > range_r) box.widest = kQuantGreen;
  if (range_b > std::max(range_r, range_g)) box.widest = kQuantBlue;
  // Divides by the 64-bit count, not the saturated `box.pixels`, and truncates: value 3 once and
  // value 6 three times give 21 / 4 = 5.
  box.mean_r = static_cast<std::uint8_t>(sum_r / pixels);
  box.mean_g = static_cast<std::uint8_t>(sum_g / pixels);
  box.mean_b = static_cast<std::uint8_t>(sum_b / pixels);
}

void quant_sift_down(std::span<QuantEntry> entries, std::uint8_t channel, std::size_t start,
                     std::size_t end) {
  if (entries.empty()) return;
  end = std::min(end, entries.size() - 1);
  std::size_t parent = start;
  while (2 * parent + 1 <= end) {
    std::size_t child = 2 * parent + 1;
    // On equal keys the second child is taken.
    if (child < end &&
        channel_key(entries[child + 1], channel) >= channel_key(entries[child], channel)) {
      ++child;
    }
    // Stopping here is right only if both subtrees already are heaps, hence the bottom-up build in
    // `sort_by_channel`.
    if (channel_key(entries[child], channel) <= channel_key(entries[parent], channel)) return;
    std::swap(entries[parent], entries[child]);
    parent = child;
  }
}

std::size_t quant_median_cut(std::span<QuantEntry> entries, std::span<QuantBox> boxes) {
  if (entries.empty() || boxes.empty()) return 0;
  quant_box_stats(boxes[0], entries, 0, static_cast<std::uint32_t>(entries.size() - 1));
  std::size_t made = 1;
  while (made < boxes.size()) {
    // Boxes stay packed in slots 0 .. made - 1: a split box's first part takes its slot, the
    // second part the next free one.
    std::size_t chosen = boxes.size();
    for (std::size_t i = 0; i < made; ++i) {
      if (boxes[i].first < boxes[i].last &&
          (chosen == boxes.size() || boxes[i].pixels > boxes[chosen].pixels)) {
        chosen = i;
      }
    }
    // Every box is down to one entry, so nothing is left to split.
    if (chosen == boxes.size()) break;
    // Copied because the first `quant_box_stats` call below overwrites this slot before the second
    // part is measured.
    const std::uint32_t first = boxes[chosen].first;
    const std::uint32_t last = boxes[chosen].last;
    const std::uint8_t channel = boxes[chosen].widest;
    const auto run = entries.subspan(first, last - first + 1);
    sort_by_channel(run, channel);
    // A split on the last entry leaves that entry alone in the second part.
    const std::uint32_t split =
        std::min(first + static_cast<std::uint32_t>(split_point(run, channel)), last - 1);
    quant_box_stats(boxes[chosen], entries, first, split);
    quant_box_stats(boxes[made], entries, split + 1, last);
    ++made;
  }
  return made;
}

std::int32_t quant_reduce(QuantState& state, std::span<const std::uint8_t> pixels,
                          std::uint32_t width, std::uint32_t height, std::uint32_t& count,
                          QuantMode mode, std::span<Rgb> out) {
  const bool reduce = mode == QuantMode::kReduce;
  const std::uint32_t wanted =
      reduce ? static_cast<std::uint32_t>(std::min<std::size_t>(count, out.size())) : 0;
  // Everything is allocated before the histogram changes, so a failure leaves it as it was.
  HeapArray<std::uint32_t> histogram;
  if (!state.histogram) {
    histogram = zalloc_array<std::uint32_t>(kHistogramSize);
    if (!histogram) return -1;
  }
  HeapArray<QuantEntry> entries;
  HeapArray<QuantBox> boxes;
  // One colour wanted means white alone, which needs no cut.
  if (wanted > 1) {
    entries = zalloc_array<QuantEntry>(kHistogramSize);
    boxes = zalloc_array<QuantBox>(std::min<std::size_t>(wanted - 1, kHistogramSize));
    if (!entries || !boxes) return -1;
  }
  if (histogram) {
    state.histogram = std::move(histogram);
    state.distinct = 0;
  }
  std::uint32_t* const counters = state.histogram.get();

  const std::size_t row_bytes = std::size_t{width} * 3;
  const std::size_t stride = (row_bytes + 3) & ~std::size_t{3};
  std::size_t offset = 0;
  // The size test comes first so that the subtraction cannot wrap. The last row may lack its
  // padding: at width 3 the stride is 12, and 21 bytes hold two rows.
  for (std::uint32_t row = 0;
       row < height && pixels.size() >= row_bytes && offset <= pixels.size() - row_bytes;
       ++row, offset += stride) {
    // A run of pixels of one key is counted at once.
    const std::uint8_t* const end = pixels.data() + offset + row_bytes;
    for (const std::uint8_t* p = pixels.data() + offset; p != end;) {
      const std::uint16_t key = quant_key(p[0], p[1], p[2]);
      std::uint32_t run = 1;
      for (p += 3; p != end && quant_key(p[0], p[1], p[2]) == key; p += 3) ++run;
      std::uint32_t& counter = counters[key];
      if (counter == 0) ++state.distinct;
      // The run is capped before the addition, so the sum stays within 131070 and cannot wrap.
      counter = std::min(counter + std::min(run, kHistogramCounterMax), kHistogramCounterMax);
    }
  }
  if (!reduce) {
    count = 0;
    return 0;
  }

  // Strictly fewer, as the cut reserves a place for white: with 16 wanted, 10 distinct colours are
  // written as they are, while 16 become 15 means and white.
  if (state.distinct < wanted) {
    std::size_t n = 0;
    for (std::size_t key = kHistogramSize; key-- > 0;) {
      if (counters[key] != 0) out[n++] = quant_key_color(static_cast<std::uint32_t>(key));
    }
    count = state.distinct;
  } else if (wanted > 0) {
    if (wanted > 1) {
      std::size_t n = 0;
      for (std::size_t key = 0; key < kHistogramSize; ++key) {
        if (counters[key] != 0) entries[n++] = {static_cast<std::uint16_t>(key), counters[key]};
      }
      // Here `distinct` is at least `wanted` and at most kHistogramSize, so the allocation covers
      // wanted - 1 boxes and there are enough entries to fill each of them.
      const std::span<QuantBox> cut(boxes.get(), wanted - 1);
      quant_median_cut(std::span(entries.get(), n), cut);
      for (std::size_t i = 0; i < cut.size(); ++i) out[i] = quant_box_color(cut[i]);
    }
    out[wanted - 1] = kWhite;
    count = wanted;
  } else {
    count = 0;
  }
  // The block itself is kept, so the next picture starts from zero without allocating again.
  std::memset(counters, 0, kHistogramSize * sizeof(std::uint32_t));
  state.distinct = 0;
  return 0;
}

std::int32_t quant_merge(QuantState& into, const QuantState& from) {
  if (!from.histogram) return 0;
  if (!into.histogram) {
    HeapArray<std::uint32_t> histogram = zalloc_array<std::uint32_t>(kHistogramSize);
    if (!histogram) return -1;
    into.histogram = std::move(histogram);
    into.distinct = 0;
  }
  std::uint32_t* const counters = into.histogram.get();
  for (std::size_t key = 0; key < kHistogramSize; ++key) {
    const std::uint32_t added = from.histogram[key];
    if (added == 0) continue;
    // Must precede the addition, which makes the counter non-zero.
    if (counters[key] == 0) ++into.distinct;
    counters[key] = std::min(counters[key] + added, kHistogramCounterMax);
  }
  return 0;
}

}  // namespace metaink
