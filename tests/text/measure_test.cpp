// Characters as the layer splits and measures them: a lead byte with its trail byte, or a 16-bit
// unit, is one character.
#include <gtest/gtest.h>

#include <string>

#include "text/charsets.h"
#include "text/measure.h"

namespace metaink::test {
namespace {

TEST(TextCharacters, ALeadByteAndItsTrailAreOneCharacter) {
  struct Case {
    std::string bytes;
    std::uint32_t charset;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", text::kCharsetAnsi, 1},
      {"\x82\xA0", text::kCharsetShiftJis, 2},  // hiragana a
      {"\xB1\x41", text::kCharsetShiftJis, 1},  // half-width katakana a: one byte
      {std::string("A\0", 2), text::kCharsetUnicode, 2},
      {"\x82", text::kCharsetShiftJis, 1},  // a lead byte at the end stands alone
      {"", text::kCharsetAnsi, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(emulation::txt_char_length(c.bytes, c.charset), c.length)
        << c.charset << " " << c.bytes.size();
}

}  // namespace
}  // namespace metaink::test
