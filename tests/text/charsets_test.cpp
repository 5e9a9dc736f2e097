// Character-set conversion, judged by the C library's iconv and by the published CMaps.
#include "text/charsets.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace metaink::text {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Each call builds a new slot with needed set, so a slot switched off by one conversion cannot
// affect the next. The text is taken by value because the conversion rewrites it in place.
std::string convert(CharsetTableCache& cache, std::string text, std::uint32_t source,
                    std::uint32_t target) {
  CharsetConversion slot{.needed = 1, .source = source, .target = target};
  cs_convert_string(cache, text, slot);
  return text;
}

// The UTF-16 unit that iconv decodes `raw` to, or none when iconv does not define one.
struct Iconv {
  // Both descriptors name UTF-16LE with its byte order, so iconv writes no byte order mark and a
  // single unit comes out as exactly two bytes, low byte first.
  iconv_t to_unicode;
  iconv_t from_unicode;
  explicit Iconv(const char* name)
      : to_unicode(iconv_open("UTF-16LE", name)), from_unicode(iconv_open(name, "UTF-16LE")) {}
  ~Iconv() {
    iconv_close(to_unicode);
    iconv_close(from_unicode);
  }
  static std::optional<std::string> run(iconv_t cd, const std::string& in) {
    // The descriptor is reused for thousands of codes, and a call with null buffers puts it back
    // in its initial state, so an input that failed earlier leaves nothing behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string source = in;
    char out[16];
    char* src = source.data();
    char* dst = out;
    std::size_t left = source.size(), room = sizeof out;
    // Only an error result or unread input counts as undefined. A lead byte without its trail byte
    // therefore gives no value, not a partial one.
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) {
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(dst - out));
  }
};

// Double-byte codes are written lead byte first, whatever the machine's byte order: 0x82A0 gives
// 82 A0, while 0x41 gives the single byte 41.
std::string code_bytes(std::uint32_t code) {
  return code < 0x100 ? bytes({static_cast<int>(code)})
                      : bytes({static_cast<int>(code >> 8), static_cast<int>(code & 0xFF)});
}

struct CodePage {
  std::uint32_t mask;
  const char* iconv_name;
  std::size_t first_code;  // codes below it have no pair in the table
  // The loop skips codes that either side leaves undefined, so this floor keeps a nearly empty
  // table from passing unnoticed.
  std::size_t least_agreements;
  // A range that the two public mappings give differently: Python's code page 950 reads the
  // rows C6A1 to C7FC as kana and symbols, the C library's as private use.
  std::uint32_t disputed_first = 1, disputed_last = 0;
};

// Every code of every table, both ways, against iconv on the codes that both define.
TEST(Charsets, EveryCodePageAgreesWithIconvBothWays) {
  constexpr CodePage kPages[] = {
      {kCharsetAnsi, "CP1252", 0, 250},
      {kCharsetOem, "CP437", 0, 256},
      {kCharsetCp850, "CP850", 0, 256},
      {kCharsetLatin1, "ISO-8859-1", 0, 256},
      {kCharsetMacCentralEurope, "MAC-CENTRALEUROPE", 32, 224},
      {kCharsetShiftJis, "CP932", 0, 7000},
      {kCharsetBig5, "CP950", 0, 13000, 0xC6A1, 0xC7FC},
      {kCharsetGb2312, "CP936", 0, 21000},
      {kCharsetHangeul, "CP949", 0, 17000},
  };
  CharsetTableCache cache;
  for (const CodePage& page : kPages) {
    Iconv judge(page.iconv_name);
    // iconv_open reports an unknown encoding name as -1, not as null.
    ASSERT_NE(judge.to_unicode, reinterpret_cast<iconv_t>(-1)) << page.iconv_name;
    const bool double_byte = page.mask & kCharsetDoubleByte;
    // The pointer is held while the conversions below go through the same cache, so it has to stay
    // valid when the opposite direction is loaded too.
    const CharsetMapTable* table = cs_load_table(cache, page.mask, kCharsetUnicode);
    ASSERT_NE(table, nullptr) << page.iconv_name;
    // Values that several codes share: iconv may encode them to another of those codes.
    std::map<std::uint16_t, int> codes_of;
    for (const CodePair& p : table->pairs) ++codes_of[p.second];
    std::size_t agreed = 0, spaced = 0;
    // A double-byte set is walked through its single bytes first and then through 0x100 to 0xFFFF.
    // The counter has 32 bits because a 16-bit one would wrap before reaching the limit 0x10000.
    for (std::uint32_t code = page.first_code; code < (double_byte ? 0x10000u : 0x100u); ++code) {
      // The default range runs from 1 to 0 and is empty, so a page without disputed rows skips
      // nothing here.
      if (code >= page.disputed_first && code <= page.disputed_last) continue;
      const std::string raw = code_bytes(code);
      const std::optional<std::string> unit = Iconv::run(judge.to_unicode, raw);
      // A whole character that neither mapping defines becomes a space.
      const bool whole =
          double_byte && code >= 0x100 ? cs_whole_characters(raw, 1, page.mask) == 0 : code < 0x100;
      // Above 0xFF, a cut after one byte that keeps nothing shows that the first byte is a lead
      // byte. In Shift-JIS 0x4142 is the two characters "AB", so it is not whole and no space is
      // expected for it. Codes below 0x20 are left out because control codes pass through even
      // without a table entry.
      if (!unit && whole && code >= 0x20 &&
          cs_lookup(*table, static_cast<std::uint16_t>(code)) == kNoMapping) {
        EXPECT_EQ(convert(cache, raw, page.mask, kCharsetUnicode), bytes({0x20, 0}))
            << page.iconv_name << " code " << std::hex << code;
        ++spaced;
      }
      // Anything but one UTF-16 unit is passed over, such as two single-byte characters, which
      // decode to four bytes.
      if (!unit || unit->size() != 2) continue;
      const std::uint16_t expected = static_cast<std::uint16_t>(
          static_cast<std::uint8_t>((*unit)[0]) | static_cast<std::uint8_t>((*unit)[1]) << 8);
      const std::uint16_t ours = cs_lookup(*table, static_cast<std::uint16_t>(code));
      if (ours == kNoMapping) continue;  // a code only iconv defines
      // Decoding through the string conversion, and encoding back where iconv round-trips.
      EXPECT_EQ(convert(cache, raw, page.mask, kCharsetUnicode), *unit)
          << page.iconv_name << " code " << std::hex << code;
      const std::string encoded = convert(cache, *unit, kCharsetUnicode, page.mask);
      // When several codes share the value, the encoder may pick another of them, so the check is
      // only that its choice decodes to the same unit. With a single code the exact bytes are
      // required, provided that iconv itself returns to them.
      if (codes_of[expected] > 1) {
        EXPECT_EQ(convert(cache, encoded, page.mask, kCharsetUnicode), *unit)
            << page.iconv_name << " unit " << std::hex << expected;
      } else if (Iconv::run(judge.from_unicode, *unit) == raw) {
        EXPECT_EQ(encoded, raw) << page.iconv_name << " unit " << std::hex << expected;
      }
      ++agreed;
    }
    EXPECT_GE(agreed, page.least_agreements) << page.iconv_name;
    if (double_byte) {
      // Shows that the check for undefined characters really ran for this page, since it sits
      // behind several conditions.
      EXPECT_GT(spaced, 0u) << page.iconv_name;
    }
  }
}

TEST(Charsets, ConvertsTheWaysThatASlotAsksFor) {
  struct Case {
    const char* what;
    std::uint32_t source, target;
    std::string in, out;
  };
  // Unicode text is low byte first, so AC 20 is U+20AC, whereas character identifiers are high
  // byte first, so 03 4A is 0x034A. A character without a counterpart in the target becomes the
  // space 0x20.
  const Case kCases[] = {
      {"the euro sign of code page 1252", kCharsetAnsi, kCharsetUnicode, bytes({0x41, 0x80}),
       bytes({0x41, 0, 0xAC, 0x20})},
      {"Unicode to the symbol set goes through code page 1252", kCharsetUnicode, kCharsetSymbol,
       bytes({0xAC, 0x20, 0x41, 0}), bytes({0x80, 0x41})},
      {"437 to 1252 composes through Unicode; a shade block has no counterpart", kCharsetOem,
       kCharsetAnsi, bytes({0x82, 0xB0, 0x41}), bytes({0xE9, 0x20, 0x41})},
      {"Shift-JIS to GB2312 composes; half-width katakana are single bytes", kCharsetShiftJis,
       kCharsetGb2312, bytes({0x82, 0xA0, 0xB1, 0x41}), bytes({0xA4, 0xA2, 0x20, 0x41})},
      {"a lead byte at the end pairs with a zero", kCharsetShiftJis, kCharsetUnicode,
       bytes({0x41, 0x82}), bytes({0x41, 0, 0x20, 0})},
      {"control codes survive a table without them", kCharsetMacCentralEurope, kCharsetUnicode,
       bytes({'\t', 'a', '\r', '\n'}), bytes({'\t', 0, 'a', 0, '\r', 0, '\n', 0})},
      {"character identifiers to Shift-JIS, big-endian", kCharsetPdfCid, kCharsetShiftJis,
       bytes({0x03, 0x4A, 0x00, 0xE7, 0x00, 0x01}), bytes({0x82, 0x9F, 0x20, 0x20})},
      {"of codes that share a value, the one that the code page's encoder gives", kCharsetUnicode,
       kCharsetBig5, bytes({0x41, 0x53, 0x52, 0x22}), bytes({0xA4, 0x51, 0xA1, 0xDC})},
      {"Unicode to a double-byte set keeps single bytes single", kCharsetUnicode, kCharsetShiftJis,
       bytes({0x42, 0x30, 0x41, 0x00, 0x71, 0xFF}), bytes({0x82, 0xA0, 0x41, 0xB1})},
  };
  for (const Case& c : kCases) {
    // A new cache for each case keeps a result from depending on tables that an earlier case
    // loaded.
    CharsetTableCache cache;
    EXPECT_EQ(convert(cache, c.in, c.source, c.target), c.out) << c.what;
  }
}

TEST(Charsets, ASlotWithoutATableStopsUnlessItsUnitSizesDiffer) {
  CharsetTableCache cache;
  CharsetConversion same{.needed = 1, .source = kCharsetShiftJis, .target = kCharsetAnsi};
  std::string text = bytes({0x82, 0xA0});
  // The first call finds no table, clears needed and still returns true; the second sees the
  // cleared flag and returns false.
  EXPECT_TRUE(cs_convert_string(cache, text, same));
  EXPECT_EQ(same.needed, 0u);
  EXPECT_FALSE(cs_convert_string(cache, text, same));

  // The default set reaches a Unicode driver as code page 1252 would.
  CharsetConversion wider{.needed = 1, .source = kCharsetDefault, .target = kCharsetUnicode};
  text = bytes({0x80});
  cs_convert_string(cache, text, wider);
  EXPECT_EQ(text, bytes({0xAC, 0x20}));

  // No table joins character identifiers and Unicode, yet the driver waits for 16-bit units.
  CharsetConversion units{.needed = 1, .source = kCharsetSymbol, .target = kCharsetPdfCid};
  // Unlike the slot above, this one must stay active: the second round has to widen the text
  // again. The text is reset each time because the first round has already doubled its length.
  for (int round = 0; round < 2; ++round) {
    text = "AB";
    EXPECT_TRUE(cs_convert_string(cache, text, units));
    EXPECT_EQ(text, bytes({'A', 0, 'B', 0})) << round;
  }
}

TEST(Charsets, TablesAreReadOnceAndServeBothDirections) {
  CharsetTableCache cache;
  const CharsetMapTable* forward = cs_load_table(cache, kCharsetAnsi, kCharsetUnicode);
  const CharsetMapTable* reverse = cs_load_table(cache, kCharsetUnicode, kCharsetAnsi);
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(reverse, nullptr);
  EXPECT_EQ(forward->reverse, 0);
  EXPECT_EQ(reverse->reverse, 1);
  EXPECT_EQ(cs_load_table(cache, kCharsetAnsi, kCharsetUnicode), forward);
  EXPECT_EQ(cs_load_table(cache, kCharsetUnicode, kCharsetAnsi), reverse);
  EXPECT_EQ(cs_load_table(cache, kCharsetShiftJis, kCharsetAnsi), nullptr);
  // Repeated loads and the failed one add no entry; only the two directions are stored.
  EXPECT_EQ(cache.tables.size(), 2u);
  // The reverse table is ordered by the second member of its pairs. Equal neighbours are allowed,
  // since several codes can share one value.
  for (std::size_t i = 1; i < reverse->pairs.size(); ++i) {
    EXPECT_LE(reverse->pairs[i - 1].second, reverse->pairs[i].second);
  }
  EXPECT_EQ(cs_lookup(CharsetMapTable{}, 0x41), kNoMapping);
}

TEST(Charsets, NamesGiveTheirMasks) {
  EXPECT_EQ(cs_mask_from_name("shift-jis"), kCharsetShiftJis);
  EXPECT_EQ(cs_mask_from_name("Windows-OEM"), kCharsetOem);
  EXPECT_EQ(cs_mask_from_name("PDF_CID"), kCharsetPdfCid);
  EXPECT_EQ(cs_mask_from_name("GB2312"), kCharsetGb2312);
  // A name that is not recognised, or an empty one, falls back to the default set.
  EXPECT_EQ(cs_mask_from_name("EBCDIC"), kCharsetDefault);
  EXPECT_EQ(cs_mask_from_name(""), kCharsetDefault);
}

}  // namespace
}  // namespace metaink::text

namespace metaink::text {
namespace {

TEST(Charsets, CutsKeepWholeCharactersOfTheSet) {
  // In Shift-JIS these bytes are B1, the pair 82 A0, and 41, so a cut at 2 would split the pair
  // and falls back to 1. In Big5 B1 is itself a lead byte and takes 82 with it, so the same cut
  // stays at 2. A limit beyond the end gives the length, 4.
  const std::string kana_then_hiragana = bytes({0xB1, 0x82, 0xA0, 0x41});
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 2, kCharsetShiftJis), 1u);
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 3, kCharsetShiftJis), 3u);
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 2, kCharsetBig5), 2u);
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 3, kCharsetUnicode), 2u);
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 3, kCharsetAnsi), 3u);
  EXPECT_EQ(cs_whole_characters(kana_then_hiragana, 9, kCharsetShiftJis), 4u);
}

}  // namespace
}  // namespace metaink::text

namespace metaink::text {
namespace {

// Every identifier that the 90ms-RKSJ CMaps give a code gets one of its codes back.
TEST(Charsets, IdentifiersMapToACodeThatTheCMapsGiveThem) {
  std::map<std::uint32_t, std::set<std::uint32_t>> codes_of;
  // Both files feed one map, so a code from either the horizontal or the vertical mapping is
  // accepted for an identifier.
  for (const char* name : {"/90ms-RKSJ-H", "/90ms-RKSJ-V"}) {
    std::ifstream cmap(std::string(METAINK_CMAP_DIR) + name);
    ASSERT_TRUE(cmap) << name;
    std::string line, section;
    while (std::getline(cmap, line)) {
      if (line.ends_with("begincidrange") || line.ends_with("begincidchar")) {
        // The last word of the header tells how to read the lines that follow, until a line
        // starting with "end" clears it.
        section = line.substr(line.rfind(' ') + 1);
        continue;
      }
      if (line.starts_with("end")) section.clear();
      unsigned low = 0, high = 0, cid = 0;
      if (section == "begincidrange" &&
          std::sscanf(line.c_str(), "<%x> <%x> %u", &low, &high, &cid) == 3) {
        // Identifiers rise in step with the codes: a line "<20> <7e> 231" would give 231 the code
        // 0x20 and 264 the code 0x41, which is 33 further on.
        for (unsigned c = low; c <= high; ++c) codes_of[cid + (c - low)].insert(c);
      } else if (section == "begincidchar" &&
                 std::sscanf(line.c_str(), "<%x> %u", &low, &cid) == 2) {
        codes_of[cid].insert(low);
      }
    }
  }
  CharsetTableCache cache;
  const CharsetMapTable* table = cs_load_table(cache, kCharsetPdfCid, kCharsetShiftJis);
  ASSERT_NE(table, nullptr);
  // Equal sizes, together with the lookups below, mean one pair for each identifier, even where
  // the CMaps give it several codes.
  EXPECT_EQ(table->pairs.size(), codes_of.size());
  for (const auto& [cid, codes] : codes_of) {
    EXPECT_TRUE(codes.contains(cs_lookup(*table, static_cast<std::uint16_t>(cid)))) << cid;
  }
}

}  // namespace
}  // namespace metaink::text
