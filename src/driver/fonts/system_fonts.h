// The system font list: the installed font families, recorded once when the driver opens.
//
// Each family becomes one record whose head (class, weight, width, posture and family name) is
// what font matching reads, so that a picture font can be matched against what is installed.
// The driver's open fills the list (`system_fonts_build`, which hands each family that the
// platform enumerates to the exported `BuildSystemFontList`) and its close frees it; in between
// the records never change. At most kSystemFontMax families are kept: the enumeration stops
// there, or at the first record that cannot be allocated, and keeps what it has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/font_names.h"

namespace metaink::driver {

inline constexpr std::size_t kSystemFontMax = 1024;
inline constexpr std::size_t kSystemFamilySize = 64;  // 63 bytes and a zero

struct SystemFontRecord {
  std::uint32_t font_class;  // FontClass
  std::uint32_t weight;      // weight class 1..9
  std::uint32_t width;       // always medium
  std::uint32_t posture;
  std::uint32_t reserved;
  char family[kSystemFamilySize];  // UTF-8, zero-terminated
  std::uint32_t font_type;         // the enumeration's FONT_TYPE_* bits
};

struct SystemFontList {
  std::int32_t count = 0;
  std::array<SystemFontRecord*, kSystemFontMax> records{};  // each from the platform heap

  SystemFontList() = default;
  SystemFontList(const SystemFontList&) = delete;
  SystemFontList& operator=(const SystemFontList&) = delete;
  ~SystemFontList();
};

// Frees every record and empties the list.
void system_fonts_free(SystemFontList& list);

// Empties the list, then records each family that the platform enumerates, as the system's font
// enumeration would hand it to `BuildSystemFontList`.
void system_fonts_build(SystemFontList& list);

FontCandidate font_candidate(const SystemFontRecord& record);

// The records as matching candidates, in the list's order.
std::vector<FontCandidate> system_font_candidates(const SystemFontList& list);

}  // namespace metaink::driver
