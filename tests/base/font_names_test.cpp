#include "base/font_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using metaink::DriverFontAttributes;
using metaink::font_best_match;
using metaink::font_candidate;
using metaink::font_parse_attrs;
using metaink::font_phonetic_key;
using metaink::FontCandidate;

// A name as a 16-bit text arrives: each character followed by a zero byte.
std::string wide(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct Parsed {
  std::string name;
  std::uint32_t font_class;
  std::uint32_t weight;
  std::uint32_t width;
  std::uint32_t posture;
  std::string family;  // as the length gives it
};

TEST(FontParseAttrs, KeywordsClassesAndFamilies) {
  const Parsed cases[] = {
      {"Arial Bold Italic", 5, 7, 5, 2, "Arial"},
      {"ROMAN:[Times New Roman]", 4, 5, 5, 1, "Times New Roman"},
      {"Helvetica_BOLD", 5, 7, 5, 1, "Helvetica_BOLD"},
      {"HERSHEY:", 9, 5, 5, 1, ""},
      {"BOLD", 0, 7, 5, 1, ""},
      {"Semi-Bold", 0, 6, 5, 1, ""},
      // "ULTRA-LIGHT" is cut before "LIGHT" can take its tail.
      {"Futura Ultra-Light", 0, 1, 5, 1, "Futura"},
      // The class "BLACK:" is found before the weight "BLACK".
      {"BLACK:Fraktur", 3, 5, 5, 1, "Fraktur"},
      {"Gothic Black", 0, 8, 5, 1, "Gothic"},
      // The order decides, cutting inside words: "BOLD" leaves "Semi".
      {"SemiBold", 0, 7, 5, 1, "Semi"},
      {"Univers Condensed Oblique", 0, 5, 3, 2, "Univers"},
      {"Courier Extra-Expanded", 1, 5, 8, 1, "Courier"},
      // A bracketed family keeps its words, though they still set the attributes.
      {"[Arial Bold]", 5, 7, 5, 1, "Arial Bold"},
      {"  __Zapf Dingbats__  ", 8, 5, 5, 1, "Zapf Dingbats"},
      {"   ", 0, 5, 5, 1, ""},
      // An unbalanced bracket leaves the family to the name.
      {"Arial]x[", 5, 5, 5, 1, "Arial]x["},
  };
  for (const Parsed& c : cases) {
    const DriverFontAttributes a = font_parse_attrs(c.name);
    EXPECT_EQ(a.font_class, c.font_class) << c.name;
    EXPECT_EQ(a.weight, c.weight) << c.name;
    EXPECT_EQ(a.width, c.width) << c.name;
    EXPECT_EQ(a.posture, c.posture) << c.name;
    EXPECT_EQ(std::string(a.family, a.family_length), c.family) << c.name;
    if (a.family_length != 0) {
      EXPECT_EQ(a.family[a.family_length], '\0') << c.name;
    }
  }
}

TEST(FontParseAttrs, HersheyWithoutFamilyReadsSimplexRomanOfLengthZero) {
  const DriverFontAttributes a = font_parse_attrs("HERSHEY/");
  EXPECT_EQ(a.font_class, 9u);
  EXPECT_STREQ(a.family, "SIMPLEX_ROMAN");
  EXPECT_EQ(a.family_length, 0);
}

TEST(FontParseAttrs, SixteenBitNamesMatchTheLetterSpacedRows) {
  const DriverFontAttributes a = font_parse_attrs(wide("Helvetica Bold Italic"));
  EXPECT_EQ(a.font_class, 5u);  // "H E L V E T I C A "
  EXPECT_EQ(a.weight, 7u);
  EXPECT_EQ(a.posture, 2u);
  EXPECT_EQ(std::string(a.family, a.family_length), "H e l v e t i c a");

  const DriverFontAttributes roman = font_parse_attrs(wide("ROMAN:Garamond Extra-Condensed"));
  EXPECT_EQ(roman.font_class, 4u);
  EXPECT_EQ(roman.width, 2u);
  EXPECT_EQ(std::string(roman.family, roman.family_length), "G a r a m o n d");
}

TEST(FontParseAttrs, LongNamesAndFamiliesAreCutToTheirFields) {
  // Only the first 80 bytes are read: the keyword beyond them sets nothing.
  const std::string name = std::string(79, 'x') + " Bold";
  const DriverFontAttributes a = font_parse_attrs(name);
  EXPECT_EQ(a.weight, 5u);
  EXPECT_EQ(a.family_length, 64);
  EXPECT_EQ(std::string(a.family), std::string(64, 'x'));

  const DriverFontAttributes bracketed = font_parse_attrs("[" + std::string(75, 'y') + "]");
  EXPECT_EQ(bracketed.family_length, 64);
  EXPECT_EQ(bracketed.family[64], '\0');
}

TEST(FontParseAttrs, RecordLengthsAreHeldToTheirField) {
  const char bytes[] = "Arial Bold and more";
  EXPECT_EQ(metaink::font_name_view(-5, bytes), "");
  EXPECT_EQ(metaink::font_name_view(10, bytes), "Arial Bold");
  EXPECT_EQ(metaink::font_name_view(1000, bytes, 5), "Arial");
  EXPECT_EQ(metaink::font_name_view(3, nullptr), "");
}

TEST(FontPhoneticKey, KnownWordsGiveTheirKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"knight", "nt"},        {"phone", "fn"},  {"school", "skhl"}, {"nature", "nkhr"},
      {"helvetica", "hlvtk_"}, {"arial", "_rl"}, {"fone", "fn"},     {"", ""},
      {"city", "stY"},         {"quick", "kwk"}, {"wright", "rt"},   {"nation", "nshn"},
      {"watch", "wkh"},        {"while", "wl"},  {"badge", "bg"},    {"sign", "sn"},
      {"psalm", "slm"},        {"annie", "_nY"}, {"league", "lg"},   {"caesar", "ksr"},
      {"fiction", "fxhn"},     {"saxs", "sx"},   {"tuna", "tn_"},    {"maia", "mY_"},
      {"goudy", "gdY"},
  };
  for (const auto& [word, key] : cases) {
    EXPECT_EQ(font_phonetic_key(word).view(), key) << word;
  }
}

TEST(FontPhoneticKey, LongWordsGiveAtMostTwentyCharacters) {
  const auto key = font_phonetic_key("bcdfghjklmnpqrstvwxzbcdfghjklmnpqrstvwxzbcdfg");
  EXPECT_EQ(key.length, 20u);
  EXPECT_EQ(key.text[20], '\0');
}

std::vector<FontCandidate> candidates_of(const std::vector<DriverFontAttributes>& records) {
  std::vector<FontCandidate> out;
  for (const auto& r : records) out.push_back(font_candidate(r));
  return out;
}

TEST(FontBestMatch, ChoosesTheNearerFamilyByPhoneticKey) {
  const std::vector<DriverFontAttributes> records = {
      font_parse_attrs("Courier"), font_parse_attrs("Helvetika"), font_parse_attrs("Arial")};
  const auto candidates = candidates_of(records);
  // "Helvetica" and "Helvetika" share the key hlvtk_: distance 0, the same attributes.
  const auto exact = font_best_match("Helvetica", candidates);
  EXPECT_EQ(exact.index, 1);
  EXPECT_EQ(exact.score, 0u);
  // Bold costs 6 per weight step against each regular face; the name still decides.
  const auto bold = font_best_match("Helvetica Bold", candidates);
  EXPECT_EQ(bold.index, 1);
  EXPECT_EQ(bold.score, 12u);
}

TEST(FontBestMatch, ClassMismatchOutweighsTheName) {
  // The query's class is swiss; "Times" is roman. A query class of 0 never mismatches.
  std::vector<DriverFontAttributes> records = {font_parse_attrs("Times"),
                                               font_parse_attrs("SWISS:Tymes")};
  const auto candidates = candidates_of(records);
  EXPECT_EQ(font_best_match("SWISS:Times", candidates).index, 1);
  EXPECT_EQ(font_best_match("Times", candidates).index, 0);
}

TEST(FontBestMatch, HersheyQueriesWeighOnlyClassAndName) {
  std::vector<DriverFontAttributes> records = {font_parse_attrs("Simplex Bold"),
                                               font_parse_attrs("HERSHEY:Simplex Bold Italic")};
  const auto m = font_best_match("HERSHEY:Simplex", candidates_of(records));
  EXPECT_EQ(m.index, 1);
  EXPECT_EQ(m.score, 0u);

  // Without a family a Hershey name keys as its default family.
  records = {font_parse_attrs("HERSHEY:Duplex"), font_parse_attrs("HERSHEY:Simplex Roman")};
  EXPECT_EQ(font_best_match("HERSHEY:", candidates_of(records)).index, 1);
}

TEST(FontBestMatch, NoCandidatesAndNegativeScores) {
  const auto none = font_best_match("Arial", {});
  EXPECT_EQ(none.index, 0);
  EXPECT_EQ(none.score, metaink::kFontNoMatch);

  // ktk against ktktk: prefix and suffix overlap, the distance is -1 and the score negative,
  // which never wins; the far worse Courier does.
  std::vector<DriverFontAttributes> records = {font_parse_attrs("Katakatak"),
                                               font_parse_attrs("Courier")};
  const auto m = font_best_match("Katak", candidates_of(records));
  EXPECT_EQ(m.index, 1);
  EXPECT_GT(m.score, 0u);
  EXPECT_LT(m.score, metaink::kFontNoMatch);
}

TEST(FontBestMatch, TheQueryIsCutAtItsFirstZeroByte) {
  std::vector<DriverFontAttributes> records = {font_parse_attrs("Courier"),
                                               font_parse_attrs("Arial")};
  EXPECT_EQ(font_best_match(std::string("Arial\0Courier", 13), candidates_of(records)).index, 1);
}

}  // namespace
