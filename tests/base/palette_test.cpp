#include "base/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace {

using metaink::QuantBox;
using metaink::QuantEntry;
using metaink::QuantMode;
using metaink::QuantState;
using metaink::Rgb;

// An image of 3-byte pixels in rows padded to 4 bytes.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;

  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), bytes(stride() * h, 0xEE) {}
  std::size_t stride() const { return (width * 3 + 3) / 4 * 4; }
  void set(std::uint32_t x, std::uint32_t y, Rgb c) {
    std::uint8_t* p = &bytes[y * stride() + x * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  Rgb at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &bytes[y * stride() + x * 3];
    return {p[0], p[1], p[2]};
  }
};

// A row of colours, each repeated `repeat` times.
Image row_of(const std::vector<Rgb>& colours, std::uint32_t repeat = 1) {
  Image image(static_cast<std::uint32_t>(colours.size() * repeat), 1);
  for (std::size_t i = 0; i < image.width; ++i) image.set(i, 0, colours[i / repeat]);
  return image;
}

std::vector<Rgb> reduce(QuantState& state, const Image& image, std::uint32_t wanted) {
  std::vector<Rgb> out(wanted);
  std::uint32_t count = wanted;
  EXPECT_EQ(metaink::quant_reduce(state, image.bytes, image.width, image.height, count,
                                  QuantMode::kReduce, out),
            0);
  out.resize(count);
  return out;
}

std::int32_t count_only(QuantState& state, const Image& image) {
  std::uint32_t count = 99;
  const std::int32_t result = metaink::quant_reduce(state, image.bytes, image.width, image.height,
                                                    count, QuantMode::kCount, {});
  EXPECT_EQ(count, 0u);
  return result;
}

// Colours whose channels are 0 or end in three set bits come back exactly.
Rgb exact(std::uint32_t key) { return metaink::quant_key_color(key); }

double distance(Rgb a, Rgb b) {
  const double dr = a.r - b.r;
  const double dg = a.g - b.g;
  const double db = a.b - b.b;
  return std::sqrt(dr * dr + dg * dg + db * db);
}

TEST(PaletteReduction, FewColoursComeBackExactlyFromTheHighestKeyDown) {
  for (const std::uint32_t distinct : {1u, 5u, 100u, 254u}) {
    std::vector<Rgb> colours;
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < distinct; ++i) {
      keys.push_back((i * 7919u) % 32768u);  // spread over the whole cube
      colours.push_back(exact(keys.back()));
    }
    QuantState state;
    const std::vector<Rgb> palette = reduce(state, row_of(colours, 3), 255);
    std::sort(keys.rbegin(), keys.rend());
    ASSERT_EQ(palette.size(), distinct);
    for (std::uint32_t i = 0; i < distinct; ++i) EXPECT_EQ(palette[i], exact(keys[i])) << i;
  }
}

TEST(PaletteReduction, TheHistogramMergesLowBitsSaturatesAndLastsUntilReduced) {
  QuantState state;
  // Differ only in the low three bits of each channel: one counter.
  ASSERT_EQ(count_only(state, row_of({{0x80, 0x40, 0x20}, {0x87, 0x47, 0x27}})), 0);
  EXPECT_EQ(state.distinct, 1u);
  EXPECT_EQ(state.histogram[metaink::quant_key(0x80, 0x40, 0x20)], 2u);

  ASSERT_EQ(count_only(state, row_of({{1, 2, 3}}, 70000)), 0);
  EXPECT_EQ(state.histogram[0], metaink::kHistogramCounterMax);
  EXPECT_EQ(state.distinct, 2u);

  // The next reduction sees every image counted so far, then starts afresh.
  const std::vector<Rgb> palette = reduce(state, row_of({{255, 255, 255}}), 255);
  EXPECT_EQ(palette, (std::vector<Rgb>{{255, 255, 255}, {0x87, 0x47, 0x27}, {0, 0, 0}}));
  EXPECT_EQ(state.distinct, 0u);
  EXPECT_TRUE(reduce(state, Image(0, 0), 255).empty());
}

TEST(PaletteReduction, AMergedHistogramIsTheTwoImagesCountedIntoOne) {
  const Image first = row_of({{0x80, 0x40, 0x20}, {1, 2, 3}, {9, 9, 9}}, 40000);
  const Image second = row_of({{1, 2, 3}, {0xF0, 0, 0}}, 30000);
  QuantState both, apart, other;
  ASSERT_EQ(count_only(both, first), 0);
  ASSERT_EQ(count_only(both, second), 0);
  ASSERT_EQ(count_only(apart, first), 0);
  ASSERT_EQ(count_only(other, second), 0);
  ASSERT_EQ(metaink::quant_merge(apart, other), 0);
  EXPECT_EQ(apart.distinct, both.distinct);
  EXPECT_TRUE(std::equal(apart.histogram.get(), apart.histogram.get() + metaink::kHistogramSize,
                         both.histogram.get()));
  // Into a state that has counted nothing yet, and from one that has no histogram.
  QuantState fresh;
  ASSERT_EQ(metaink::quant_merge(fresh, other), 0);
  ASSERT_EQ(metaink::quant_merge(fresh, QuantState{}), 0);
  EXPECT_EQ(fresh.distinct, other.distinct);
  EXPECT_TRUE(std::equal(fresh.histogram.get(), fresh.histogram.get() + metaink::kHistogramSize,
                         other.histogram.get()));
}

TEST(PaletteReduction, CountsWholeRowsOnlyAndNeverTheirPadding) {
  Image image(5, 3);  // 15 bytes a row, one byte of padding
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) image.set(x, y, exact(y + 1));
  }
  QuantState state;
  EXPECT_EQ(reduce(state, image, 255), (std::vector<Rgb>{exact(3), exact(2), exact(1)}));

  image.bytes.resize(2 * image.stride() + 14);  // the last row is cut short
  EXPECT_EQ(reduce(state, image, 255), (std::vector<Rgb>{exact(2), exact(1)}));
}

TEST(PaletteReduction, ManyColoursGiveTheRequestedCountEndingInWhite) {
  std::vector<Rgb> colours;
  for (std::uint32_t i = 0; i < 1000; ++i) colours.push_back(exact(i * 31u % 32768u));
  for (const std::uint32_t wanted : {255u, 16u, 2u, 1u}) {
    QuantState state;
    const std::vector<Rgb> palette = reduce(state, row_of(colours), wanted);
    ASSERT_EQ(palette.size(), wanted);
    EXPECT_EQ(palette.back(), (Rgb{255, 255, 255}));
  }
}

// A smooth, photograph-like picture: shaded overlapping blobs over a sky gradient, with a little
// deterministic grain.
Image photograph(std::uint32_t w, std::uint32_t h) {
  Image image(w, h);
  std::uint32_t grain = 12345;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const double u = x / double(w);
      const double v = y / double(h);
      double r = 40 + 150 * v + 30 * std::sin(9 * u);
      double g = 90 + 100 * (1 - v) * u + 40 * std::cos(7 * v + 3 * u);
      double b = 200 - 160 * v + 20 * std::sin(5 * u * v);
      const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3)) * 30);
      const double leaf = std::exp(-((u - 0.25) * (u - 0.25) + (v - 0.75) * (v - 0.75)) * 12);
      r += 110 * sun - 30 * leaf;
      g += 60 * sun + 90 * leaf;
      b -= 120 * sun + 60 * leaf;
      grain = grain * 1103515245u + 12345u;
      const double noise = ((grain >> 16) % 9) - 4.0;
      const auto byte = [&](double c) {
        return static_cast<std::uint8_t>(std::clamp(c + noise, 0.0, 255.0));
      };
      image.set(x, y, {byte(r), byte(g), byte(b)});
    }
  }
  return image;
}

// Judged by the distance of every pixel to its nearest palette entry, against the distance to its
// own histogram cell (the best that 15 bits allow).
TEST(PaletteReduction, APhotographGets255EntriesNearAllItsPixels) {
  const Image image = photograph(320, 240);
  QuantState state;
  ASSERT_EQ(count_only(state, image), 0);
  ASSERT_GT(state.distinct, 1000u) << "the picture must need reducing";
  const std::vector<Rgb> palette = reduce(state, Image(0, 0), 255);
  ASSERT_EQ(palette.size(), 255u);

  double sum = 0;
  double floor_sum = 0;
  double worst = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      double nearest = 1e9;
      for (const Rgb& entry : palette) nearest = std::min(nearest, distance(entry, image.at(x, y)));
      sum += nearest;
      const Rgb pixel = image.at(x, y);
      const Rgb cell = metaink::quant_key_color(metaink::quant_key(pixel.r, pixel.g, pixel.b));
      floor_sum += distance(cell, pixel);
      worst = std::max(worst, nearest);
    }
  }
  // The 15-bit histogram alone costs about 7 on average; the cut may add little to that, and no
  // pixel may end up more than a few 5-bit steps from its colour.
  const double pixels = image.width * image.height;
  EXPECT_LT(sum / pixels, floor_sum / pixels + 2.0);
  EXPECT_LT(worst, 28.0);
}

// Entry lists whose widest channel repeats right up to a box's ends: every box must stay within
// its part of the list, and the boxes must share out the entries and their pixels exactly.
TEST(MedianCut, BoxesPartitionTheEntriesWhateverTheRunsOfEqualValues) {
  const std::vector<std::vector<std::uint32_t>> lists = {
      // red only, the upper values heavy: the walk up reaches the box's last entry
      {0 << 10, 1 << 10, 2 << 10, 2 << 10 | 1, 2 << 10 | 2, 2 << 10 | 3},
      // red only, the lower values heavy
      {0 << 10, 0 << 10 | 1, 0 << 10 | 2, 0 << 10 | 3, 5 << 10, 9 << 10},
      // a single red value ahead of the rest
      {3 << 10 | 0, 3 << 10 | 1, 3 << 10 | 2, 30 << 10 | 0},
  };
  const std::vector<std::vector<std::uint32_t>> weights = {
      {1, 1, 50, 50, 50, 50}, {50, 50, 50, 50, 1, 1}, {9, 9, 9, 1}};
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (std::size_t wanted = 1; wanted <= lists[l].size() + 1; ++wanted) {
      std::vector<QuantEntry> entries;
      std::uint64_t pixels = 0;
      for (std::size_t i = 0; i < lists[l].size(); ++i) {
        entries.push_back({static_cast<std::uint16_t>(lists[l][i]), weights[l][i]});
        pixels += weights[l][i];
      }
      std::vector<QuantBox> boxes(wanted);
      const std::size_t made = metaink::quant_median_cut(entries, boxes);
      ASSERT_EQ(made, std::min(wanted, entries.size())) << l;
      std::vector<int> owner(entries.size(), -1);
      std::uint64_t boxed = 0;
      for (std::size_t b = 0; b < made; ++b) {
        ASSERT_LE(boxes[b].first, boxes[b].last);
        ASSERT_LT(boxes[b].last, entries.size());
        for (std::uint32_t i = boxes[b].first; i <= boxes[b].last; ++i) {
          EXPECT_EQ(owner[i], -1) << "entry " << i << " in two boxes";
          owner[i] = static_cast<int>(b);
        }
        boxed += boxes[b].pixels;
      }
      EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0) << l << " " << wanted;
      EXPECT_EQ(boxed, pixels);
    }
  }
}

// The binding sorts its own boxes with the sift: building a max-heap and taking the root off
// each time must order any run by the chosen channel.
TEST(MedianCut, SiftingDownHeapSortsByEachChannel) {
  const std::uint16_t mask[] = {0x7C00, 0x03E0, 0x001F};
  for (std::uint8_t channel = 0; channel < 3; ++channel) {
    std::vector<QuantEntry> entries;
    std::uint32_t seed = 7;
    for (int i = 0; i < 97; ++i) {
      seed = seed * 1664525u + 1013904223u;
      entries.push_back({static_cast<std::uint16_t>(seed >> 17), 1});
    }
    const std::size_t last = entries.size() - 1;
    for (std::size_t start = last / 2 + 1; start-- > 0;) {
      metaink::quant_sift_down(entries, channel, start, last);
    }
    for (std::size_t i = last; i > 0; --i) {
      std::swap(entries[0], entries[i]);
      metaink::quant_sift_down(entries, channel, 0, i - 1);
    }
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [&](auto a, auto b) {
      return (a.color & mask[channel]) < (b.color & mask[channel]);
    })) << int{channel};
  }
}

TEST(MedianCut, BoxStatisticsHoldForTheLargestHistogram) {
  // Every key at the counter limit: the weighted sums need more than 32 bits.
  std::vector<QuantEntry> entries;
  for (std::uint32_t key = 0; key < metaink::kHistogramSize; ++key) {
    entries.push_back({static_cast<std::uint16_t>(key), metaink::kHistogramCounterMax});
  }
  QuantBox box{};
  metaink::quant_box_stats(box, entries, 0, metaink::kHistogramSize - 1);
  EXPECT_EQ(box.pixels, metaink::kHistogramSize * metaink::kHistogramCounterMax);
  EXPECT_EQ(box.mean_r, 15);
  EXPECT_EQ(box.mean_g, 15);
  EXPECT_EQ(box.mean_b, 15);
  EXPECT_EQ(box.min_r, 0);
  EXPECT_EQ(box.max_b, 31);
  EXPECT_EQ(box.widest, metaink::kQuantRed) << "red wins a tie";

  const std::vector<QuantEntry> bluish = {{0x0001, 3}, {0x0421, 1}, {0x001F, 0}};
  metaink::quant_box_stats(box, bluish, 0, 2);
  EXPECT_EQ(box.widest, metaink::kQuantBlue);
  EXPECT_EQ(box.mean_b, (1 * 3 + 1 * 1) / 4);
  metaink::quant_box_stats(box, bluish, 2, 2);
  EXPECT_EQ(box.pixels, 1u) << "an empty count counts as one pixel";
}

TEST(PaletteReduction, FailedMemoryLeavesTheHistogramAsItWas) {
  const Image image = row_of({exact(1), exact(2), exact(3)});
  QuantState state;
  for (std::uint64_t nth = 1; nth <= 3; ++nth) {
    std::vector<Rgb> out(2);
    std::uint32_t count = 2;
    metaink::platform::fail_allocation_at(nth);
    const std::int32_t result = metaink::quant_reduce(state, image.bytes, image.width, image.height,
                                                      count, QuantMode::kReduce, out);
    metaink::platform::fail_allocation_at(0);
    ASSERT_EQ(result, -1) << nth;
    EXPECT_EQ(state.distinct, 0u) << nth;
  }
  ASSERT_EQ(count_only(state, image), 0);
  for (std::uint64_t nth = 1; nth <= 2; ++nth) {
    std::vector<Rgb> out(2);
    std::uint32_t count = 2;
    metaink::platform::fail_allocation_at(nth);
    EXPECT_EQ(metaink::quant_reduce(state, image.bytes, image.width, image.height, count,
                                    QuantMode::kReduce, out),
              -1);
    metaink::platform::fail_allocation_at(0);
    EXPECT_EQ(state.distinct, 3u) << nth;
    EXPECT_EQ(state.histogram[1], 1u) << nth;
  }
}

}  // namespace
