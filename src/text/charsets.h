// Character sets: their names, the mapping tables between them, and the conversion of strings.
//
// Filters send text and font names in the set of their source file; the real driver takes only
// some sets. Each of three conversion slots (0 and 1 for text, 2 for font names) says whether a
// conversion is needed and between which sets; the CHARACTER SET handler fills them, and
// `cs_convert_string` converts one string through a slot. The mapping tables are the library's
// "MAPRES" resource (made from the published code pages by resources/mapres.py), read on first
// use and kept for the life of the layer. A table is used in either direction: reversed, it is
// sorted once by its second column, and where several codes share a value the answer is the
// code that the set's own encoder gives for that value (the lowest, unless the resource names
// another).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace metaink::text {

// A CharsetMask names a character set.
inline constexpr std::uint32_t kCharsetWide = 0x20000000;        // held in 16-bit units
inline constexpr std::uint32_t kCharsetDoubleByte = 0x40000000;  // lead bytes start 2-byte codes
inline constexpr std::uint32_t kCharsetAnsi = 0x1;               // code page 1252
inline constexpr std::uint32_t kCharsetOem = 0x2;                // code page 437
inline constexpr std::uint32_t kCharsetCp850 = 0x4;
inline constexpr std::uint32_t kCharsetSymbol = 0x8;
inline constexpr std::uint32_t kCharsetLatin1 = 0x10;            // ISO 8859-1
inline constexpr std::uint32_t kCharsetMacCentralEurope = 0x20;  // Macintosh Central European
inline constexpr std::uint32_t kCharsetDefault = 0x40;           // the system's default set
inline constexpr std::uint32_t kCharsetShiftJis = 0x40000100;    // code page 932
inline constexpr std::uint32_t kCharsetBig5 = 0x40000200;        // code page 950
inline constexpr std::uint32_t kCharsetGb2312 = 0x40000400;      // code page 936
inline constexpr std::uint32_t kCharsetHangeul = 0x40000800;     // code page 949
inline constexpr std::uint32_t kCharsetPdfCid = 0x20001000;      // big-endian CIDs, Adobe-Japan1
inline constexpr std::uint32_t kCharsetUnicode = 0x20010000;     // UTF-16
// The 8-bit sets, from the one a driver prefers when it offers several.
inline constexpr std::uint32_t kCharsetSingleByteSets = 0x7F;

inline constexpr std::uint16_t kNoMapping = 0xFFFF;

struct CodePair {
  std::uint16_t first;
  std::uint16_t second;
};

// A loaded or composed table. With `reverse` 0 a look-up searches the first codes and answers
// the second; with 1 it searches the second codes. `pairs` is sorted by the searched column.
struct CharsetMapTable {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint16_t reverse = 0;
  std::vector<CodePair> pairs;
};

// One conversion slot.
struct CharsetConversion {
  std::uint32_t needed = 0;                // 0 or 1
  std::uint32_t source = 0;                // CharsetMask
  std::uint32_t target = 0;                // CharsetMask
  const CharsetMapTable* table = nullptr;  // null until the first conversion
  // No table joins the two sets: strings are only re-encoded into the target's unit size.
  bool unmapped = false;
};

// The tables read so far, kept for the life of the layer.
struct CharsetTableCache {
  std::vector<std::unique_ptr<CharsetMapTable>> tables;
};

// The mask of a set name ("WINDOWS-ANSI", "SHIFT-JIS", ...), compared without regard to case;
// any other name is the default set.
std::uint32_t cs_mask_from_name(std::string_view name);

// Converts `text` (bytes in the slot's source set) in place into the slot's target set, when
// the slot asks for a conversion; true when it did. Codes without a counterpart become spaces;
// control codes below 0x20 stay themselves (except character identifiers). A slot whose sets
// no table joins stops converting, unless its unit sizes differ, in which case its strings keep
// being re-encoded unmapped.
bool cs_convert_string(CharsetTableCache& cache, std::string& text, CharsetConversion& slot);

// The table from `from` to `to`: cached, read from the resource (reversed when the resource has
// it the other way round), or null when there is none.
const CharsetMapTable* cs_load_table(CharsetTableCache& cache, std::uint32_t from,
                                     std::uint32_t to);

// The length of the longest head of `bytes` of at most `limit` bytes that ends on a whole
// character of the set `mask`: an even length for 16-bit units, a lead byte kept with its trail.
std::size_t cs_whole_characters(std::string_view bytes, std::size_t limit, std::uint32_t mask);

// The code that `table` gives `code`; kNoMapping when absent or when the table is empty.
std::uint16_t cs_lookup(const CharsetMapTable& table, std::uint16_t code);

// One step of the heap sort of `pairs` by their second code: sifts entry `index` down within
// the first `count` entries.
void cs_sift_down(std::vector<CodePair>& pairs, std::size_t index, std::size_t count);

}  // namespace metaink::text
