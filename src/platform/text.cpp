// UTF-8 and UTF-16 conversion, the same on every system.
#include "platform/platform.h"

namespace metaink::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at text[i], advancing i; malformed input yields U+FFFD and skips
// one byte, so that decoding always makes progress.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
  // Reads bytes as 0 to 255 even where `char` is signed, as the range tests below need.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length;
  char32_t value;
  char32_t minimum;
  // The lead byte gives the length, its share of the value bits and the smallest value that needs
  // that length.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte without a lead (0x80 to 0xBF), or 0xF8 and above, cannot start a
    // sequence.
    ++i;
    return kReplacement;
  }
  // Must come before the loop, which would otherwise read past the end. A final E2 82 yields two
  // replacements, one for each byte.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3 41
      // gives U+FFFD and then "A".
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (C0 80 would be 0), values past the Unicode range (F4 90 80 80 would be
  // 0x110000) and encoded surrogates (ED A0 80 would be 0xD800).
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return value;
}

// Expects a scalar value; `utf16_to_utf8` replaces lone surrogates before calling. U+20AC becomes
// E2 82 AC.
void encode_utf8(char32_t value, std::string& out) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t value = decode_utf8(text, i);
    if (value >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction; the upper ten bits, 0x3D, give D83D and the
      // lower ten, 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
  }
  return out;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  // Uses the same decoder as `utf8_to_utf16`, so the count equals the length of its result for
  // malformed text too.
  for (std::size_t i = 0; i < text.size();) units += decode_utf8(text, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // Only a starting size; a single unit can need up to three bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t value = text[i];
    // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600, and the extra step of `i` consumes the second unit.
    if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (value >= 0xD800 && value <= 0xDFFF) {
      value = kReplacement;
    }
    encode_utf8(value, out);
  }
  return out;
}

}  // namespace metaink::platform
