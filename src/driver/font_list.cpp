// FONT LIST: the fonts a picture names, each matched once to the closest of the driver's
// picture fonts, which the first FONT LIST of the driver's life defines.
#include <algorithm>

#include <cstring>

#include "driver/d_setup/setup_record.h"
#include "driver/handlers.h"
#include "driver/state.h"

namespace metaink::driver {

void dd_font_list(Driver& d, const Element& e) {
  DriverState& s = d.state;
  s.font_matches.clear();
  // The names follow each other unaligned, each a u32 length and its characters.
  std::vector<std::string_view> names;
  std::size_t at = kParameters;
  while (at + sizeof(std::uint32_t) <= e.record.size() && names.size() < kListCapacity) {
    const auto length = field_at<std::uint32_t>(e, at);
    at += sizeof length;
    if (length > e.record.size() - at) break;
    names.emplace_back(reinterpret_cast<const char*>(e.record.data() + at), length);
    at += length;
  }
  if (s.picture_fonts.empty()) {
    for (std::string_view name : names) {
      const std::string_view kept = name.substr(0, kPictureFontNameMax);
      s.picture_fonts.push_back({font_parse_attrs(kept), std::string(kept)});
    }
  }
  std::vector<FontCandidate> candidates;
  for (const PictureFont& f : s.picture_fonts) candidates.push_back(font_candidate(f.attributes));
  for (std::string_view name : names) {
    const FontMatch match = font_best_match(name, candidates);
    s.font_matches.push_back({match.index, std::string(name.substr(0, kFontMatchNameSize - 1))});
  }
}

void seed_picture_fonts(Driver& d) {
  LockedSetup locked(d.context.setup);
  if (locked.record == nullptr) return;
  const SetupRecord& r = *locked.record;
  const auto count = std::clamp<std::int32_t>(r.preset_font_count, 0,
                                              static_cast<std::int32_t>(kPresetFontCapacity));
  for (std::int32_t i = 0; i < count; ++i) {
    const void* record = r.preset_fonts[i];
    if (record == nullptr) continue;
    // A preset font record begins with the attributes that a parsed name gives.
    DriverFontAttributes attributes;
    std::memcpy(&attributes, record, sizeof attributes);
    attributes.family[sizeof attributes.family - 1] = 0;
    const std::string family(attributes.family,
                             ::strnlen(attributes.family, sizeof attributes.family));
    d.state.picture_fonts.push_back({attributes, family.substr(0, kPictureFontNameMax)});
  }
}

}  // namespace metaink::driver
