// Font names: parsing, the length-prefixed form, the phonetic key and the best match among
// candidates parsed from the same input, and the name converted between character sets.
//
// The input is a byte choosing the source set, one choosing the target set, a length for the
// length-prefixed form, and the name's bytes.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/font_names.h"
#include "text/charsets.h"

namespace {

namespace t = metaink::text;

constexpr std::uint32_t kSets[] = {
    t::kCharsetAnsi,    t::kCharsetOem,      t::kCharsetCp850,
    t::kCharsetSymbol,  t::kCharsetLatin1,   t::kCharsetMacCentralEurope,
    t::kCharsetDefault, t::kCharsetShiftJis, t::kCharsetBig5,
    t::kCharsetGb2312,  t::kCharsetHangeul,  t::kCharsetPdfCid,
    t::kCharsetUnicode,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view name(reinterpret_cast<const char*>(data + 3), size - 3);

  const metaink::DriverFontAttributes attributes = metaink::font_parse_attrs(name);
  const std::string_view view = metaink::font_name_view(
      static_cast<std::int8_t>(data[2]), name.data(), std::min<std::size_t>(name.size(), 64));
  if (view.size() > name.size()) std::abort();

  std::string letters;
  for (const char c : name.substr(0, 40)) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  const metaink::PhoneticKey key = metaink::font_phonetic_key(letters);
  if (key.length > 20) std::abort();

  // Candidates from the pieces of the name between commas.
  std::vector<metaink::DriverFontAttributes> parsed;
  for (std::size_t at = 0; at <= name.size() && parsed.size() < 8;) {
    const std::size_t comma = std::min(name.find(',', at), name.size());
    parsed.push_back(metaink::font_parse_attrs(name.substr(at, comma - at)));
    at = comma + 1;
  }
  std::vector<metaink::FontCandidate> candidates;
  for (const auto& each : parsed) candidates.push_back(metaink::font_candidate(each));
  const metaink::FontMatch match = metaink::font_best_match(name, candidates);
  if (match.index < 0 || static_cast<std::size_t>(match.index) >= candidates.size()) std::abort();
  (void)attributes;

  static t::CharsetTableCache cache;
  t::CharsetConversion slot;
  slot.needed = 1;
  slot.source = kSets[data[0] % std::size(kSets)];
  slot.target = kSets[data[1] % std::size(kSets)];
  std::string text(name);
  t::cs_convert_string(cache, text, slot);
  const std::size_t whole = t::cs_whole_characters(text, text.size(), slot.target);
  if (whole > text.size()) std::abort();
  t::cs_mask_from_name(name);
  return 0;
}
