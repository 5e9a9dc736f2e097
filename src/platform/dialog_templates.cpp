// The library's dialog templates and bitmaps, the same on every system.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/platform.h"
#include "platform/ui.h"

namespace metaink::platform {
namespace {

#include "resources/dialogs.inc"

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// The progress dialog's emblem: a drop of ink on white, dark blue at its heart.
constexpr std::int32_t kEmblemSide = 32;

std::array<std::uint32_t, kEmblemSide * kEmblemSide> emblem_pixels() {
  std::array<std::uint32_t, kEmblemSide * kEmblemSide> pixels{};
  constexpr double kCentreX = 15.5, kCentreY = 19.0, kRadius = 10.5;
  for (std::int32_t y = 0; y < kEmblemSide; ++y) {
    for (std::int32_t x = 0; x < kEmblemSide; ++x) {
      const double dx = x - kCentreX;
      const double dy = y - kCentreY;
      // The round body, and above it the point of the drop narrowing to the top.
      const bool body = dx * dx + dy * dy <= kRadius * kRadius;
      const bool point =
          y >= 2 && y < kCentreY && std::fabs(dx) <= (y - 2) * kRadius / (kCentreY - 2);
      std::uint32_t colour = 0xFFFFFF;
      if (body || point) {
        const double depth = std::min(1.0, std::sqrt(dx * dx + dy * dy) / kRadius);
        const auto light = static_cast<std::uint32_t>(40 + 140 * depth);
        colour = (light / 3) << 16 | (light / 2) << 8 | (0x60 + light / 2);
      }
      pixels[static_cast<std::size_t>(y) * kEmblemSide + static_cast<std::size_t>(x)] = colour;
    }
  }
  return pixels;
}

}  // namespace

const LibraryBitmap* find_library_bitmap(std::uint16_t number) {
  static const std::array<std::uint32_t, kEmblemSide* kEmblemSide> pixels = emblem_pixels();
  static const LibraryBitmap emblem{1, kEmblemSide, kEmblemSide, pixels};
  return number == emblem.number ? &emblem : nullptr;
}

const DialogTemplate* find_dialog_template(std::string_view name) {
  for (const DialogTemplate& t : kDialogTemplates) {
    if (same_name(t.name, name)) return &t;
  }
  return nullptr;
}

}  // namespace metaink::platform
