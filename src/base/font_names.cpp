/*
 * Turns a font name into attributes and a family, and finds which of a list of candidate fonts
 * lies nearest to a name. Parsing cuts style keywords out of the name, guesses a class from what
 * is left and keeps the rest as the family. Matching parses the query the same way, reduces its
 * family and each candidate's to a short phonetic key, and scores key distance together with class
 * and style differences; the lowest score wins. The key comes from three rewriting passes over one
 * KeyWord, and their order matters because later rules look for letters and marks that earlier
 * ones made.
 */
#include "base/font_names.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace metaink {
namespace {

enum KeywordKind : std::uint8_t { kClass = 1, kWeight, kWidth, kPosture };

// The text must be in upper case, since it is only compared with the upper-cased copy of the name.
struct Keyword {
  std::string_view text;
  KeywordKind kind;
  std::uint32_t value;
};

// Searched in this order; a later row of the same kind overrides an earlier one. Names in 16-bit
// characters are searched with every row again in letter-spaced form ("B O L D ").
constexpr Keyword kKeywords[] = {
    {"MODERN:", kClass, 1},
    {"INSCRIPT:", kClass, 2},
    {"BLACK:", kClass, 3},
    {"ROMAN:", kClass, 4},
    {"SWISS:", kClass, 5},
    {"SCRIPT:", kClass, 6},
    {"ORNAMENTAL:", kClass, 7},
    {"SYMBOL:", kClass, 8},
    {"HERSHEY:", kClass, 9},
    {"HERSHEY/", kClass, 9},
    {"MONOSPACE:", kClass, 1},
    {"SANSERIF:", kClass, 5},
    {"SANS:", kClass, 5},
    {"SERIF:", kClass, 4},
    {"DECORATIVE:", kClass, 7},
    {"DECOR:", kClass, 7},
    {"ORNAM:", kClass, 7},
    {"ULTRA-LIGHT", kWeight, 1},
    {"EXTRA-LIGHT", kWeight, 2},
    {"SEMI-LIGHT", kWeight, 4},
    {"LIGHT", kWeight, 3},
    {"MEDIUM", kWeight, 5},
    {"SEMI-BOLD", kWeight, 6},
    {"EXTRA-BOLD", kWeight, 8},
    {"ULTRA-BOLD", kWeight, 9},
    {"BOLD", kWeight, 7},
    {"ULTRALIGHT", kWeight, 1},
    {"EXTRALIGHT", kWeight, 2},
    {"SEMILIGHT", kWeight, 4},
    {"SEMIBOLD", kWeight, 6},
    {"EXTRABOLD", kWeight, 8},
    {"ULTRABOLD", kWeight, 9},
    {"THIN", kWeight, 1},
    {"DEMI-BOLD", kWeight, 6},
    {"DEMIBOLD", kWeight, 6},
    {"DEMI", kWeight, 6},
    {"HEAVY", kWeight, 8},
    {"BLACK", kWeight, 8},
    {"ULTRA-CONDENSED", kWidth, 1},
    {"EXTRA-CONDENSED", kWidth, 2},
    {"CONDENSED", kWidth, 3},
    {"SEMI-CONDENSED", kWidth, 4},
    {"MEDIUM-EXPANSION", kWidth, 5},
    {"SEMI-EXPANDED", kWidth, 6},
    {"EXPANDED", kWidth, 7},
    {"EXTRA-EXPANDED", kWidth, 8},
    {"ULTRA-EXPANDED", kWidth, 9},
    {"ULTRACONDENSED", kWidth, 1},
    {"EXTRACONDENSED", kWidth, 2},
    {"SEMICONDENSED", kWidth, 4},
    {"MEDIUMEXPANSION", kWidth, 5},
    {"SEMIEXPANDED", kWidth, 6},
    {"EXTRAEXPANDED", kWidth, 8},
    {"ULTRAEXPANDED", kWidth, 9},
    {"UPRIGHT", kPosture, 1},
    {"ITALIC", kPosture, 2},
    {"OBLIQUE", kPosture, 2},
};

struct FamilyClass {
  std::string_view text;
  std::uint32_t font_class;
};

// The class a family name suggests, when no keyword gave one: the first row found anywhere in
// the upper-cased name decides.
constexpr FamilyClass kFamilyClasses[] = {
    {"HERSHEY", 9},
    {"RMN", 4},
    {"ROMAN", 4},
    {"TIMES", 4},
    {"TMS", 4},
    {"SANS", 5},
    {"ARIAL", 5},
    {"HELV", 5},
    {"SWISS", 5},
    {"SERIF", 4},
    {"SYMBOL", 8},
    {"MONOTYPE", 8},
    {"MONO", 1},
    {"COURIER", 1},
    {"MODERN", 1},
    {"SCRIPT", 6},
    {"ZAPF", 8},
    {"DING", 8},
    {"SPORT", 8},
    {"ALMANAC", 8},
    {"SIGNS", 8},
    {"H E R S H E Y ", 9},
    {"R M N ", 4},
    {"R O M A N ", 4},
    {"T I M E S ", 4},
    {"T M S ", 4},
    {"S A N S ", 5},
    {"A R I A L ", 5},
    {"H E L V E T I C A ", 5},
    {"H E L V ", 5},
    {"S W I S S ", 5},
    {"S E R I F ", 4},
    {"S Y M B O L", 8},
    {"M O N O ", 1},
    {"C O U R I E R ", 1},
    {"M O D E R N ", 1},
    {"S C R I P T ", 6},
    {"Z A P F ", 8},
    {"D I N G ", 8},
};

constexpr std::string_view kHersheyDefaultFamily = "SIMPLEX_ROMAN";

// Only the ASCII letters change, whatever the locale. One byte stays one byte, which keeps
// positions in the original and the upper-cased name equal.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void apply(DriverFontAttributes& out, KeywordKind kind, std::uint32_t value) {
  switch (kind) {
    case kClass:
      out.font_class = value;
      break;
    case kWeight:
      out.weight = value;
      break;
    case kWidth:
      out.width = value;
      break;
    case kPosture:
      out.posture = value;
      break;
  }
}

// Looks for the keyword in the upper-cased copy and, unless "_" or "-" joins it to the word
// before, cuts it out of both copies. True when found.
bool take_keyword(std::string& original, std::string& upper_case, std::string_view keyword) {
  // Only the first occurrence is looked at. A keyword joined by "-" or "_" still counts as found
  // but stays in the name, so a longer row can match later: in "DEMI-BOLD" the row BOLD sets
  // weight 7 and cuts nothing, then DEMI-BOLD sets 6 and is cut whole.
  const std::size_t at = upper_case.find(keyword);
  if (at == std::string::npos) return false;
  const char before = at == 0 ? ' ' : upper_case[at - 1];
  if (before != '_' && before != '-') {
    original.erase(at, keyword.size());
    upper_case.erase(at, keyword.size());
  }
  return true;
}

// "BOLD" as "B O L D ": how the keyword reads in a 16-bit name whose zero bytes became spaces.
std::string letter_spaced(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size() * 2);
  for (const char c : text) {
    spaced += c;
    spaced += ' ';
  }
  return spaced;
}

// Cuts the family to the field's limit and clears the whole field first, so no bytes of a longer
// earlier family remain. Because of that clearing, the view passed in must not point into
// out.family.
void set_family(DriverFontAttributes& out, std::string_view family) {
  family = family.substr(0, kFontFamilyMax);
  std::memset(out.family, 0, sizeof out.family);
  std::memcpy(out.family, family.data(), family.size());
  out.family_length = static_cast<std::uint16_t>(family.size());
}

// Spaces go before underscores, and each kind is stripped once from both ends. The result is a
// view into the argument's characters.
std::string_view trimmed(std::string_view family) {
  while (!family.empty() && family.front() == ' ') family.remove_prefix(1);
  while (!family.empty() && family.back() == ' ') family.remove_suffix(1);
  while (!family.empty() && family.front() == '_') family.remove_prefix(1);
  while (!family.empty() && family.back() == '_') family.remove_suffix(1);
  return family;
}

}  // namespace

DriverFontAttributes font_parse_attrs(std::string_view name) {
  name = name.substr(0, kFontNameMax);
  DriverFontAttributes out;

  // An explicit family runs from the first "[" to the last "]" after it, as written.
  bool explicit_family = false;
  // Taken from the untouched name, so keywords inside the brackets stay in the family, although
  // the search below still reads them as attributes.
  if (const std::size_t open = name.find('['); open != std::string_view::npos) {
    const std::size_t close = name.rfind(']');
    if (close != std::string_view::npos && close > open) {
      set_family(out, name.substr(open + 1, close - open - 1));
      explicit_family = true;
    }
  }

  // Both copies must keep the same length and positions, as take_keyword finds a place in one and
  // erases it in both. Zero bytes become spaces so that 16-bit names can match the letter-spaced
  // rows.
  std::string original(name);
  std::replace(original.begin(), original.end(), '\0', ' ');
  std::string upper_case = original;
  std::transform(upper_case.begin(), upper_case.end(), upper_case.begin(), upper);

  // Built once, on the first call, and index for index in step with kKeywords, so that a spaced
  // match can use the kind and value of the same row.
  static const auto spaced_keywords = [] {
    std::array<std::string, std::size(kKeywords)> spaced;
    for (std::size_t i = 0; i < spaced.size(); ++i) spaced[i] = letter_spaced(kKeywords[i].text);
    return spaced;
  }();
  for (const bool spaced : {false, true}) {
    for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
      const Keyword& row = kKeywords[i];
      if (take_keyword(original, upper_case, spaced ? spaced_keywords[i] : row.text)) {
        apply(out, row.kind, row.value);
      }
    }
  }

  // Searches what the keyword cuts have left: "Times Bold" has become "TIMES ", which gives class
  // 4.
  if (out.font_class == kFontClassNone) {
    for (const FamilyClass& row : kFamilyClasses) {
      if (upper_case.find(row.text) != std::string::npos) {
        out.font_class = row.font_class;
        break;
      }
    }
  }

  if (!explicit_family) set_family(out, original);
  // Copied into a string because set_family clears out.family, which the trimmed view points into.
  const std::string family(trimmed({out.family, out.family_length}));
  set_family(out, family);

  // The text is filled in but family_length stays 0. Code that goes by the length still sees no
  // family, while font_candidate reads to the zero byte and gets the default name.
  if (out.font_class == kFontClassHershey && out.family_length == 0) {
    std::memcpy(out.family, kHersheyDefaultFamily.data(), kHersheyDefaultFamily.size());
  }
  return out;
}

// The length is tested before the cast, since a negative one would become a huge size. The view
// borrows the caller's bytes.
std::string_view font_name_view(std::int32_t length, const char* bytes, std::size_t limit) {
  if (bytes == nullptr || length <= 0) return {};
  return {bytes, std::min(static_cast<std::size_t>(length), limit)};
}

namespace {

// The phonetic key's working word: a letter and a mark per position. Marks: -1 vowel, 0 y, 1
// any other letter and the positions beyond the word (999 once the word has shrunk), 99 a capital
// Y and 100 an underscore that the rules made. A deleted letter stays in place until the next
// compaction, so later rules of the same pass see a gap there.
constexpr std::size_t kKeyWordMax = 40;
constexpr std::size_t kKeyMax = 20;
constexpr int kMarkVowel = -1;
constexpr int kMarkY = 0;
constexpr int kMarkLetter = 1;
constexpr int kMarkCapitalY = 99;
constexpr int kMarkUnderscore = 100;
constexpr int kMarkGone = 999;
constexpr char kDeleted = '\x01';

// The arrays have one place more than the longest word, so rules may read the mark just past the
// last letter without a check of their own.
struct KeyWord {
  std::array<char, kKeyWordMax + 1> c{};
  std::array<int, kKeyWordMax + 1> mark{};
  std::size_t n = 0;

  // Reads past the word give a zero, and is() gives false there, so rules can look ahead freely.
  char at(std::size_t i) const { return i < n ? c[i] : '\0'; }
  bool is(std::size_t i, std::string_view letters) const {
    return i < n && letters.find(c[i]) != std::string_view::npos;
  }
  bool starts(std::string_view text) const {
    return n >= text.size() && std::string_view(c.data(), text.size()) == text;
  }
  bool ends(std::string_view text) const {
    return n >= text.size() && std::string_view(c.data() + n - text.size(), text.size()) == text;
  }
  void set(std::size_t i, char letter, int m) {
    c[i] = letter;
    mark[i] = m;
  }
  void erase(std::size_t i) { c[i] = kDeleted; }

  // Closes the gaps in place and keeps the order of letters and marks. Rules that match
  // neighbouring letters see across a deleted one only after this has run.
  void compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (c[i] == kDeleted) continue;
      c[kept] = c[i];
      mark[kept] = mark[i];
      ++kept;
    }
    if (kept == n) return;
    for (std::size_t i = kept; i <= kKeyWordMax; ++i) {
      c[i] = '\0';
      mark[i] = kMarkGone;
    }
    n = kept;
  }
};

constexpr std::string_view kVowels = "aeiou";

int initial_mark(char c) {
  if (kVowels.find(c) != std::string_view::npos) return kMarkVowel;
  return c == 'y' ? kMarkY : kMarkLetter;
}

// Rules that sound out the letters, before doubles and silent letters are dropped.
void sound_vowels(KeyWord& w) {
  // The length holds for the whole pass, because erase leaves gaps and compact runs only at the
  // end.
  const std::size_t n = w.n;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'c' && w.is(i + 1, "eiy")) w.c[i] = 's';
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (w.c[i] == 'z') w.c[i] = 's';
  }
  // The u turns from vowel to consonant here, so the w survives the final removal of vowels.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'q' && w.c[i + 1] == 'u') {
      w.c[i] = 'k';
      w.set(i + 1, 'w', kMarkLetter);
    }
  }
  // Must come before the "wh" rule below: "who" loses its w, while "white" loses its h.
  if (w.starts("wr") || w.starts("who")) w.erase(0);
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (w.c[i] == 'w' && w.c[i + 1] == 'h' && w.is(i + 2, "aeiy")) {
      w.erase(i + 1);
      i += 1;
    }
  }
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (w.c[i] == 't' && w.c[i + 1] == 'c' && w.c[i + 2] == 'h') {
      w.erase(i);
      w.c[i + 1] = 'k';
      i += 2;
    }
  }
  for (std::size_t i = 1; i + 2 < n; ++i) {
    if (w.c[i] != 't' || w.c[i + 1] != 'u') continue;
    if (w.is(i + 2, "aeo")) {
      w.c[i] = 'k';
      w.set(i + 1, 'h', kMarkLetter);
      w.c[i + 2] = 'o';
      i += 2;
    } else if (w.is(i + 2, "lmnr")) {
      // Position i + 3 may be the one just past the word. Its mark is that of a letter, so a final
      // "tur" stays as it is. In "century" the y has mark 0, and "tury" becomes "khry"; the whole
      // word ends as the key "snkhrY".
      if (w.mark[i + 3] <= 0 && w.at(i + 3) != 'u') {
        w.c[i] = 'k';
        w.set(i + 1, 'h', kMarkLetter);
        i += 1;
      }
      i += 2;
    }
  }
  // The capital Y has mark 99, so a final y or i reaches the key, where a plain one would be
  // dropped.
  if (n >= 3 && w.is(n - 1, "yi")) w.set(n - 1, 'Y', kMarkCapitalY);
  if (n >= 4 && w.ends("ie")) {
    w.set(n - 1, 'Y', kMarkCapitalY);
    w.erase(n - 2);
  }
  // Between two vowels an i or y counts as a consonant and is kept; after a consonant it is a
  // vowel and goes later.
  for (std::size_t i = 1; i < n; ++i) {
    if (!w.is(i, "iy")) continue;
    if (w.mark[i - 1] < 0 && w.mark[i + 1] < 0) {
      w.set(i, 'Y', kMarkCapitalY);
      i += 1;
    } else if (w.mark[i - 1] == kMarkLetter) {
      w.set(i, 'i', kMarkVowel);
    }
  }
  for (std::size_t i = 2; i + 4 <= n; ++i) {
    if (w.is(i, "st") && w.c[i + 1] == 'i' && w.is(i + 2, "aou")) {
      w.c[i] = 's';
      w.set(i + 1, 'h', kMarkLetter);
      i += 2;
    }
  }
  // Runs before the "ue" rule, which would otherwise turn this silent ending into "oo".
  if (n >= 5 && w.ends("gue")) w.erase(n - 2);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'u' && w.c[i + 1] == 'e') {
      w.c[i] = 'o';
      w.c[i + 1] = 'o';
    }
  }
  // A w or u that only colours the vowel before it becomes a vowel itself: "brown" turns into
  // "broon" and keys as "brn". Before another vowel, as in "tower", the w stays.
  for (std::size_t i = 1; i < n; ++i) {
    if (!w.is(i, "wu") || !w.is(i - 1, "aeo")) continue;
    const bool at_end = i + 1 >= n;
    if (!at_end && (w.is(i + 1, "wz") || w.mark[i + 1] != kMarkLetter)) continue;
    w.c[i - 1] = 'o';
    w.set(i, 'o', kMarkVowel);
  }
  // The underscore, with mark 100, carries a final a into the key: "helvetica" ends as "hlvtk_".
  if (n >= 4 && w.c[n - 1] == 'a') {
    if (w.is(n - 2, "ei")) {
      w.erase(n - 1);
      w.set(n - 2, '_', kMarkUnderscore);
    } else {
      w.set(n - 1, '_', kMarkUnderscore);
    }
  }
  if (n >= 5 && w.ends("ae")) {
    w.set(n - 1, '_', kMarkUnderscore);
    w.erase(n - 2);
  }
  w.compact();
}

// Rules on the sounded word: a leading vowel, doubles, c as k.
void drop_doubles(KeyWord& w) {
  // A whole run of leading vowels becomes one underscore, so words that differ only in their
  // opening vowels share a key: "arial" gives "_rl".
  if (w.is(0, kVowels)) {
    std::size_t vowels = 0;
    while (w.is(vowels, kVowels)) ++vowels;
    for (std::size_t i = 0; i + 1 < vowels; ++i) w.erase(i);
    w.set(vowels - 1, '_', kMarkUnderscore);
  }
  const std::size_t n = w.n;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'd' && w.c[i + 1] == 'g') w.erase(i);
  }
  // Comes before the doubles rule so that "ck" counts as a double: "rockwell" gives "rkwl".
  for (std::size_t i = 0; i < n; ++i) {
    if (w.c[i] == 'c') w.c[i] = 'k';
  }
  // Erasing the earlier letter of a pair lets a run of three shrink to one. Vowels are left alone,
  // as they go later anyway.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.mark[i] >= 0 && w.c[i] != 'z' && w.c[i] == w.c[i + 1]) w.erase(i);
  }
  w.compact();
}

// Rules on consonant groups and silent letters.
void drop_silent(KeyWord& w) {
  const std::size_t n = w.n;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'k' && w.c[i + 1] == 's') {
      w.c[i] = 'x';
      w.erase(i + 1);
    }
  }
  for (std::size_t i = 1; i + 4 <= n; ++i) {
    if (std::string_view(w.c.data() + i, 4) == "xion") {
      w.set(i + 1, 'h', kMarkLetter);
      i += 1;
    }
  }
  if (w.starts("ps")) w.erase(0);
  for (std::size_t i = 1; i < n; ++i) {
    if (w.c[i] != 'h') continue;
    // "right" becomes "rite" here: the t moves forward and the new e is a vowel, so the key is
    // "rt".
    if (w.c[i - 1] == 'g' && w.at(i + 1) == 't') {
      w.c[i - 1] = 't';
      w.set(i, 'e', kMarkVowel);
      w.erase(i + 1);
    } else if (w.c[i - 1] == 'p') {
      w.c[i - 1] = 'f';
      w.erase(i);
    } else if (w.c[i - 1] == 'r') {
      w.erase(i);
    } else {
      continue;
    }
    i += 1;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'g' && w.c[i + 1] == 'n') w.erase(i);
  }
  if (w.starts("kn") || w.starts("pn")) w.erase(0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (w.c[i] == 'x' && w.c[i + 1] == 's') w.erase(i + 1);
  }
  w.compact();
  // Only the consonants after the first letter carry the key.
  for (std::size_t i = 1; i < w.n; ++i) {
    if (w.mark[i] < kMarkLetter) w.erase(i);
  }
  w.compact();
}

}  // namespace

// Expects lower-case letters, as family_key supplies them. The cut to 40 keeps every index inside
// the arrays, and an empty input gives a key of length 0.
PhoneticKey font_phonetic_key(std::string_view letters) {
  letters = letters.substr(0, kKeyWordMax);
  KeyWord w;
  w.n = letters.size();
  w.mark.fill(kMarkLetter);
  for (std::size_t i = 0; i < w.n; ++i) w.set(i, letters[i], initial_mark(letters[i]));
  sound_vowels(w);
  drop_doubles(w);
  drop_silent(w);
  PhoneticKey key;
  key.length = std::min(w.n, kKeyMax);
  std::memcpy(key.text, w.c.data(), key.length);
  return key;
}

// The family is a view into the argument, so the attributes must outlive the candidate.
FontCandidate font_candidate(const DriverFontAttributes& a) {
  return {.font_class = a.font_class,
          .weight = a.weight,
          .width = a.width,
          .posture = a.posture,
          .family = std::string_view(a.family, strnlen(a.family, sizeof a.family))};
}

namespace {

// The name weight multiplies the class weight too, so a wrong class costs 20 * 30 = 600. Keys have
// at most 20 letters, so names alone cost at most 400 and cannot outweigh it.
constexpr std::size_t kKeyedFamilyMax = 40;
constexpr std::int32_t kClassWeight = 30;
constexpr std::int32_t kNameWeight = 20;
constexpr std::int32_t kWidthWeight = 5;
constexpr std::int32_t kPostureWeight = 4;
constexpr std::int32_t kWeightWeight = 6;

// The key of a family: its first 40 characters, lower-cased, letters only.
PhoneticKey family_key(std::string_view family) {
  family = family.substr(0, std::min(family.find('\0'), kKeyedFamilyMax));
  std::string letters;
  for (const char c : family) {
    const char l = lower(c);
    if (l >= 'a' && l <= 'z') letters += l;
  }
  return font_phonetic_key(letters);
}

// 0 for equal keys; else the longer length less the common prefix and the common suffix, which
// may overlap (so the distance can be negative).
std::int32_t name_distance(std::string_view q, std::string_view k) {
  if (q == k) return 0;
  const std::size_t shorter = std::min(q.size(), k.size());
  std::size_t prefix = 0;
  while (prefix < shorter && q[prefix] == k[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter && q[q.size() - 1 - suffix] == k[k.size() - 1 - suffix]) ++suffix;
  return static_cast<std::int32_t>(std::max(q.size(), k.size())) -
         static_cast<std::int32_t>(prefix + suffix);
}

// Subtracts as signed numbers, since 3 - 5 would wrap in unsigned ones.
std::int32_t difference(std::uint32_t a, std::uint32_t b) {
  return std::abs(static_cast<std::int32_t>(a) - static_cast<std::int32_t>(b));
}

}  // namespace

FontMatch font_best_match(std::string_view query, std::span<const FontCandidate> candidates) {
  query = query.substr(0, query.find('\0'));
  // Kept in a named variable because the candidate made from it below only borrows its family.
  const DriverFontAttributes wanted = font_parse_attrs(query);
  // Read to its zero, so that a Hershey name without a family keys as "SIMPLEX_ROMAN".
  const PhoneticKey wanted_key = family_key(font_candidate(wanted).family);

  FontMatch best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const FontCandidate& c = candidates[i];
    const std::int32_t d = name_distance(wanted_key.view(), family_key(c.family).view());
    std::int32_t score = 0;
    // For a Hershey query only class and name count; width, posture and weight are ignored.
    if (wanted.font_class == kFontClassHershey) {
      score = kNameWeight * (kClassWeight * (c.font_class != kFontClassHershey ? 1 : 0) + d);
    } else {
      // A query without a known class pays no class penalty against any candidate.
      const bool mismatch =
          wanted.font_class != kFontClassNone && wanted.font_class != c.font_class;
      score = kNameWeight * (kClassWeight * (mismatch ? 1 : 0) + d) +
              kWidthWeight * difference(wanted.width, c.width) +
              kPostureWeight * difference(wanted.posture, c.posture) +
              kWeightWeight * difference(wanted.weight, c.weight);
    }
    // Compared unsigned, so that a negative score (overlapping prefix and suffix) never wins.
    if (static_cast<std::uint32_t>(score) < best.score) {
      // Only a strictly lower score replaces the best, so the earlier of two equal candidates
      // wins. Without candidates the initial FontMatch is returned.
      best = {.index = static_cast<std::int32_t>(i), .score = static_cast<std::uint32_t>(score)};
      // No unsigned score can be below 0, so the search may stop.
      if (score == 0) break;
    }
  }
  return best;
}

}  // namespace metaink
