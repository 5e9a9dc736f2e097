/*
 * Turns the platform's font families into heap records and presents those records as candidates
 * for font matching. `system_fonts_build` describes each family in the exported callback's
 * structures and passes it to `BuildSystemFontList`, which appends one record or returns 0 to end
 * the loop. The list owns the records, and its count marks how many leading slots are filled. Both
 * freeing and reading the records depend on the slots and the count being changed together.
 */
#include "driver/fonts/system_fonts.h"

#include <metaink/driver.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "platform/export.h"
#include "platform/fonts.h"
#include "platform/platform.h"

namespace metaink::driver {
namespace {

namespace p = metaink::platform;

// `BuildSystemFontList` takes these structures by address across the library's boundary, so their
// layout is part of its interface. A field that moves stops the build here.
static_assert(sizeof(FontDescription) == 92);
static_assert(offsetof(FontDescription, italic) == 20);
static_assert(offsetof(FontDescription, pitch_and_family) == 27);
static_assert(offsetof(FontDescription, face_name) == 28);
static_assert(sizeof(FontTextMetrics) == 60);
static_assert(offsetof(FontTextMetrics, first_char) == 44);
static_assert(offsetof(FontTextMetrics, italic) == 52);
static_assert(offsetof(SystemFontRecord, family) == 20);
static_assert(offsetof(SystemFontRecord, font_type) == 84);

// `system_fonts_build` passes the platform's type and family bits on untranslated, which works
// only while both sets of constants agree.
static_assert(p::kFontTypeTrueType == FONT_TYPE_TRUETYPE && p::kFontTypeRaster == FONT_TYPE_RASTER);
static_assert(p::kFamilyRoman == FONT_FAMILY_ROMAN && p::kPitchFixed == FONT_PITCH_FIXED);

constexpr std::uint32_t kWeightPerClass = 100;

std::uint32_t class_of_family_bits(std::uint8_t pitch_and_family) {
  // The mask drops the low four bits, which hold the pitch, so fixed and variable pitch faces of
  // one family get the same class.
  switch (pitch_and_family & 0xF0) {
    case FONT_FAMILY_ROMAN:
      return kFontClassRoman;
    case FONT_FAMILY_MODERN:
      return kFontClassModern;
    case FONT_FAMILY_SCRIPT:
      return kFontClassScript;
    case FONT_FAMILY_DECORATIVE:
      return kFontClassOrnamental;
    default:  // swiss, don't care
      return kFontClassSwiss;
  }
}

// The face name as UTF-8, cut at a character boundary to fit the record's field.
void copy_family(const FontDescription& face, char (&family)[kSystemFamilySize]) {
  // The bound matters for a name that fills the whole field without a terminating zero.
  std::size_t units = 0;
  while (units < FONT_FACE_SIZE && face.face_name[units] != 0) ++units;
  std::u16string name(units, u'\0');
  for (std::size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(face.face_name[i]);
  std::string text = p::utf16_to_utf8(name);
  std::size_t keep = std::min(text.size(), kSystemFamilySize - 1);
  // `text[keep]` is the first byte left out; if it continues a character, the cut would split that
  // character. For one ASCII letter followed by 30 three-byte characters (91 bytes), keep steps
  // from 63 to 61, leaving the letter and 20 whole characters.
  while (keep > 0 && keep < text.size() &&
         (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  std::memcpy(family, text.data(), keep);
  family[keep] = '\0';
}

}  // namespace

SystemFontList::~SystemFontList() { system_fonts_free(*this); }

void system_fonts_free(SystemFontList& list) {
  // Goes through every slot, whatever the count says. Clearing each pointer lets the destructor
  // run after an explicit free without releasing a record twice.
  for (SystemFontRecord*& record : list.records) {
    p::heap_free(record);
    record = nullptr;
  }
  list.count = 0;
}

void system_fonts_build(SystemFontList& list) {
  system_fonts_free(list);
  try {
    for (const p::FontFamily& family : p::font_families()) {
      FontDescription face{};
      face.weight = family.weight;
      face.italic = family.italic ? 1 : 0;
      face.char_set = family.char_set;
      face.pitch_and_family = family.pitch_and_family;
      // One unit is held back so that the zero-initialised field keeps its terminator.
      const std::size_t units = std::min<std::size_t>(family.face.size(), FONT_FACE_SIZE - 1);
      for (std::size_t i = 0; i < units; ++i) face.face_name[i] = family.face[i];
      // The enumeration gives sizes of no particular height; what the list keeps has none.
      FontTextMetrics metrics{};
      metrics.weight = face.weight;
      metrics.italic = face.italic;
      metrics.pitch_and_family = face.pitch_and_family;
      metrics.char_set = face.char_set;
      if (BuildSystemFontList(&face, &metrics, family.font_type, &list) == 0) break;
    }
  } catch (const std::bad_alloc&) {
    // The families recorded so far stay, as when a record cannot be allocated.
  }
}

// The name is a view into the record's own bytes, so that view is valid only until the record is
// freed.
FontCandidate font_candidate(const SystemFontRecord& record) {
  return {.font_class = record.font_class,
          .weight = record.weight,
          .width = record.width,
          .posture = record.posture,
          .family = std::string_view(record.family, strnlen(record.family, kSystemFamilySize))};
}

std::vector<FontCandidate> system_font_candidates(const SystemFontList& list) {
  std::vector<FontCandidate> out;
  out.reserve(static_cast<std::size_t>(list.count));
  // Candidate i describes `records[i]`, so an index into the result is also an index into the
  // list.
  for (std::int32_t i = 0; i < list.count; ++i) out.push_back(font_candidate(*list.records[i]));
  return out;
}

}  // namespace metaink::driver

namespace d = metaink::driver;

METAINK_EXPORT int32_t BuildSystemFontList(const FontDescription* face,
                                           const FontTextMetrics* metrics, uint32_t font_type,
                                           void* font_list) {
  (void)metrics;
  if (face == nullptr || font_list == nullptr) return 0;
  auto& list = *static_cast<d::SystemFontList*>(font_list);
  // A negative count is refused before the cast could turn it into a huge index.
  if (list.count < 0 || static_cast<std::size_t>(list.count) >= d::kSystemFontMax) return 0;
  try {
    char family[d::kSystemFamilySize] = {};
    // Converting the name can throw, so it is done before the record is allocated; a raw heap
    // pointer would otherwise be lost on the way to the handler.
    d::copy_family(*face, family);
    auto* record = static_cast<d::SystemFontRecord*>(
        metaink::platform::heap_alloc(sizeof(d::SystemFontRecord)));
    if (record == nullptr) return 0;
    std::memset(record, 0, sizeof *record);
    record->font_class = d::class_of_family_bits(face->pitch_and_family);
    // The division truncates: 400 gives 4 and 650 gives 6. Zero and negative weights give 0, so a
    // negative value never reaches the unsigned cast.
    record->weight =
        face->weight > 0 ? static_cast<std::uint32_t>(face->weight) / d::kWeightPerClass : 0;
    record->width = metaink::kFontWidthMedium;
    record->posture = face->italic ? metaink::kFontItalic : metaink::kFontUpright;
    record->font_type = font_type;
    std::memcpy(record->family, family, sizeof family);
    // The slot is filled before the count is raised, so every index below the count has a record.
    list.records[static_cast<std::size_t>(list.count)] = record;
    ++list.count;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
