// Group 3 fax decoding by a lookup of the next 13 bits.
#include "io/codecs/group3.h"

#include "io/codecs/huffman.h"

#include <array>

namespace metaink::io::codecs {
namespace {

// Turns fax bits into packed pixels, one run at a time. group3_start clears the state and must
// come before group3_read, which hands decode to drain. decode takes turns between put_carried,
// which paints the current run, and a lookup in the table for the current colour, which names the
// next code. The unpainted rest of a run and the byte being filled stay in Group3, so decoding can
// stop in the middle of a long run when the output is full and go on from there at the next call.
constexpr unsigned kLookupBits = 13;     // the longest code
constexpr std::size_t kCodeRows = 105;   // 64 terminating, 27 make-up, 13 extended, EOL
constexpr std::size_t kColourRows = 91;  // the rows that differ by colour
// Rows 0 to 63 are the runs of 0 to 63 pixels that complete a run. The rows after them add
// multiples of 64 and leave the run open, up to the EOL row. The order of the code arrays must
// keep this split, as decode tells the two kinds apart by row number alone.
constexpr std::uint8_t kTerminatingRows = 64;
constexpr std::uint8_t kEolRow = 104;
constexpr std::uint8_t kFillRow = 105;  // a zero bit before an EOL
// This row and kFillRow lie past kCodeRows, so code_of has no entry for them: decode has to deal
// with both before it asks for a code.
constexpr std::uint8_t kInvalidRow = 106;
constexpr std::uint32_t kFillPatterns = 2;  // twelve zero bits, then either bit

// One row of a code array. The code is written as it is read from left to right; make_lookup
// reverses it to match the bit order of the reader.
struct FaxCode {
  std::uint16_t run;
  std::uint8_t length;
  std::uint16_t code;
};

// White runs: run length, code length, code (its first bit highest).
constexpr std::array<FaxCode, kColourRows> kWhiteCodes = {{
    {0, 8, 0b00110101},     {1, 6, 0b000111},       {2, 4, 0b0111},         {3, 4, 0b1000},
    {4, 4, 0b1011},         {5, 4, 0b1100},         {6, 4, 0b1110},         {7, 4, 0b1111},
    {8, 5, 0b10011},        {9, 5, 0b10100},        {10, 5, 0b00111},       {11, 5, 0b01000},
    {12, 6, 0b001000},      {13, 6, 0b000011},      {14, 6, 0b110100},      {15, 6, 0b110101},
    {16, 6, 0b101010},      {17, 6, 0b101011},      {18, 7, 0b0100111},     {19, 7, 0b0001100},
    {20, 7, 0b0001000},     {21, 7, 0b0010111},     {22, 7, 0b0000011},     {23, 7, 0b0000100},
    {24, 7, 0b0101000},     {25, 7, 0b0101011},     {26, 7, 0b0010011},     {27, 7, 0b0100100},
    {28, 7, 0b0011000},     {29, 8, 0b00000010},    {30, 8, 0b00000011},    {31, 8, 0b00011010},
    {32, 8, 0b00011011},    {33, 8, 0b00010010},    {34, 8, 0b00010011},    {35, 8, 0b00010100},
    {36, 8, 0b00010101},    {37, 8, 0b00010110},    {38, 8, 0b00010111},    {39, 8, 0b00101000},
    {40, 8, 0b00101001},    {41, 8, 0b00101010},    {42, 8, 0b00101011},    {43, 8, 0b00101100},
    {44, 8, 0b00101101},    {45, 8, 0b00000100},    {46, 8, 0b00000101},    {47, 8, 0b00001010},
    {48, 8, 0b00001011},    {49, 8, 0b01010010},    {50, 8, 0b01010011},    {51, 8, 0b01010100},
    {52, 8, 0b01010101},    {53, 8, 0b00100100},    {54, 8, 0b00100101},    {55, 8, 0b01011000},
    {56, 8, 0b01011001},    {57, 8, 0b01011010},    {58, 8, 0b01011011},    {59, 8, 0b01001010},
    {60, 8, 0b01001011},    {61, 8, 0b00110010},    {62, 8, 0b00110011},    {63, 8, 0b00110100},
    {64, 5, 0b11011},       {128, 5, 0b10010},      {192, 6, 0b010111},     {256, 7, 0b0110111},
    {320, 8, 0b00110110},   {384, 8, 0b00110111},   {448, 8, 0b01100100},   {512, 8, 0b01100101},
    {576, 8, 0b01101000},   {640, 8, 0b01100111},   {704, 9, 0b011001100},  {768, 9, 0b011001101},
    {832, 9, 0b011010010},  {896, 9, 0b011010011},  {960, 9, 0b011010100},  {1024, 9, 0b011010101},
    {1088, 9, 0b011010110}, {1152, 9, 0b011010111}, {1216, 9, 0b011011000}, {1280, 9, 0b011011001},
    {1344, 9, 0b011011010}, {1408, 9, 0b011011011}, {1472, 9, 0b010011000}, {1536, 9, 0b010011001},
    {1600, 9, 0b010011010}, {1664, 6, 0b011000},    {1728, 9, 0b010011011},
}};

// Black runs: run length, code length, code (its first bit highest).
constexpr std::array<FaxCode, kColourRows> kBlackCodes = {{
    {0, 10, 0b0000110111},
    {1, 3, 0b010},
    {2, 2, 0b11},
    {3, 2, 0b10},
    {4, 3, 0b011},
    {5, 4, 0b0011},
    {6, 4, 0b0010},
    {7, 5, 0b00011},
    {8, 6, 0b000101},
    {9, 6, 0b000100},
    {10, 7, 0b0000100},
    {11, 7, 0b0000101},
    {12, 7, 0b0000111},
    {13, 8, 0b00000100},
    {14, 8, 0b00000111},
    {15, 9, 0b000011000},
    {16, 10, 0b0000010111},
    {17, 10, 0b0000011000},
    {18, 10, 0b0000001000},
    {19, 11, 0b00001100111},
    {20, 11, 0b00001101000},
    {21, 11, 0b00001101100},
    {22, 11, 0b00000110111},
    {23, 11, 0b00000101000},
    {24, 11, 0b00000010111},
    {25, 11, 0b00000011000},
    {26, 12, 0b000011001010},
    {27, 12, 0b000011001011},
    {28, 12, 0b000011001100},
    {29, 12, 0b000011001101},
    {30, 12, 0b000001101000},
    {31, 12, 0b000001101001},
    {32, 12, 0b000001101010},
    {33, 12, 0b000001101011},
    {34, 12, 0b000011010010},
    {35, 12, 0b000011010011},
    {36, 12, 0b000011010100},
    {37, 12, 0b000011010101},
    {38, 12, 0b000011010110},
    {39, 12, 0b000011010111},
    {40, 12, 0b000001101100},
    {41, 12, 0b000001101101},
    {42, 12, 0b000011011010},
    {43, 12, 0b000011011011},
    {44, 12, 0b000001010100},
    {45, 12, 0b000001010101},
    {46, 12, 0b000001010110},
    {47, 12, 0b000001010111},
    {48, 12, 0b000001100100},
    {49, 12, 0b000001100101},
    {50, 12, 0b000001010010},
    {51, 12, 0b000001010011},
    {52, 12, 0b000000100100},
    {53, 12, 0b000000110111},
    {54, 12, 0b000000111000},
    {55, 12, 0b000000100111},
    {56, 12, 0b000000101000},
    {57, 12, 0b000001011000},
    {58, 12, 0b000001011001},
    {59, 12, 0b000000101011},
    {60, 12, 0b000000101100},
    {61, 12, 0b000001011010},
    {62, 12, 0b000001100110},
    {63, 12, 0b000001100111},
    {64, 10, 0b0000001111},
    {128, 12, 0b000011001000},
    {192, 12, 0b000011001001},
    {256, 12, 0b000001011011},
    {320, 12, 0b000000110011},
    {384, 12, 0b000000110100},
    {448, 12, 0b000000110101},
    {512, 13, 0b0000001101100},
    {576, 13, 0b0000001101101},
    {640, 13, 0b0000001001010},
    {704, 13, 0b0000001001011},
    {768, 13, 0b0000001001100},
    {832, 13, 0b0000001001101},
    {896, 13, 0b0000001110010},
    {960, 13, 0b0000001110011},
    {1024, 13, 0b0000001110100},
    {1088, 13, 0b0000001110101},
    {1152, 13, 0b0000001110110},
    {1216, 13, 0b0000001110111},
    {1280, 13, 0b0000001010010},
    {1344, 13, 0b0000001010011},
    {1408, 13, 0b0000001010100},
    {1472, 13, 0b0000001010101},
    {1536, 13, 0b0000001011010},
    {1600, 13, 0b0000001011011},
    {1664, 13, 0b0000001100100},
    {1728, 13, 0b0000001100101},
}};

// The extended make-up codes, the same for both colours, and EOL.
constexpr std::array<FaxCode, kCodeRows - kColourRows> kSharedCodes = {{
    {1792, 11, 0b00000001000},
    {1856, 11, 0b00000001100},
    {1920, 11, 0b00000001101},
    {1984, 12, 0b000000010010},
    {2048, 12, 0b000000010011},
    {2112, 12, 0b000000010100},
    {2176, 12, 0b000000010101},
    {2240, 12, 0b000000010110},
    {2304, 12, 0b000000010111},
    {2368, 12, 0b000000011100},
    {2432, 12, 0b000000011101},
    {2496, 12, 0b000000011110},
    {2560, 12, 0b000000011111},
    {0, 12, 0b000000000001},
}};

// The code of `row` for a colour.
const FaxCode& code_of(std::uint8_t colour, std::uint8_t row) {
  // Rows 0 to 90 depend on the colour, the rest are shared: row 91 is the first shared one (1792
  // pixels) and row 104 the last (EOL).
  if (row >= kColourRows) return kSharedCodes[row - kColourRows];
  return (colour == 0 ? kWhiteCodes : kBlackCodes)[row];
}

using Lookup = std::array<std::uint8_t, 1u << kLookupBits>;

// Indexed by the next 13 input bits as they arrive (the first bit lowest).
Lookup make_lookup(std::uint8_t colour) {
  // Patterns that no code claims keep kInvalidRow, which makes decode report damage.
  Lookup lookup;
  lookup.fill(kInvalidRow);
  for (std::uint8_t row = 0; row < kCodeRows; ++row) {
    const FaxCode& code = code_of(colour, row);
    const unsigned length = code.length;
    // A code shorter than 13 bits owns every index that starts with it, whatever bits follow.
    // White run 2 is 0111, reversed 1110 or 14, so it fills 14, 30, 46 and so on in steps of 16,
    // 512 entries in all.
    for (std::uint32_t i = reverse_bits(code.code, length); i < lookup.size(); i += 1u << length) {
      lookup[i] = row;
    }
  }
  // Twelve zeros and a bit: in stream order the indexes whose low twelve bits are zero.
  for (std::uint32_t i = 0; i < kFillPatterns; ++i) lookup[i << 12] = kFillRow;
  return lookup;
}

// The tables are built on the first call, both at once, and then shared by every Group3; they
// depend on nothing but the code arrays.
const Lookup& lookup_for(std::uint8_t colour) {
  static const Lookup white = make_lookup(0);
  static const Lookup black = make_lookup(1);
  return colour == 0 ? white : black;
}

// Puts out pixels of the carried run while there is room; false when room ran out first.
bool put_carried(Group3& fax) {
  // With 3 pixels already in the partial byte and 20 carried, 5 pixels complete that byte, one
  // whole byte is set at once, and the last 7 wait in the next partial byte.
  Output& out = fax.out;
  const std::uint8_t whole = fax.carried_colour != 0 ? 0xFF : 0x00;
  while (fax.carried > 0) {
    if (!out.room()) return false;
    // Whole bytes can be set only on a byte boundary. Otherwise the partial byte is topped up
    // first, which brings a long run to that boundary.
    if (fax.partial_bits == 0 && fax.carried >= 8) {
      std::size_t bytes = fax.carried / 8;
      // At least 1, because room() has just held, so each pass makes progress. A run longer than
      // the space stays in `carried` for the next call.
      const std::size_t space = Output::kHistory + Output::kSpan - out.write;
      if (bytes > space) bytes = space;
      std::memset(out.data.data() + out.write, whole, bytes);
      out.write += bytes;
      fax.carried -= static_cast<std::uint32_t>(bytes * 8);
      continue;
    }
    unsigned n = 8 - fax.partial_bits;
    if (n > fax.carried) n = fax.carried;
    // A mask of n pixels placed right after those already in the byte: with 3 filled and n = 2 it
    // is 0b11 shifted left by 3, or 0b00011000.
    const auto bits = static_cast<std::uint8_t>(((1u << n) - 1) << (8 - fax.partial_bits - n));
    // White pixels need no write, since the partial byte starts at zero; only the count moves on.
    if (fax.carried_colour != 0) fax.partial |= bits;
    fax.partial_bits += n;
    fax.carried -= n;
    if (fax.partial_bits == 8) {
      out.put(fax.partial);
      fax.partial = 0;
      fax.partial_bits = 0;
    }
  }
  return true;
}

// The input ended: the pixels of a byte begun are put out, padded with white.
Status finish(Group3& fax) {
  // The run before may have used the last of the room. This one byte then goes into the slack
  // behind the span.
  if (fax.partial_bits > 0) {
    fax.out.put(fax.partial);
    fax.partial = 0;
    fax.partial_bits = 0;
  }
  return Status::kEnded;
}

// The carried run must be out completely before the next code is read, because that code
// overwrites `carried`. The loop condition sees to this and also ends the loop when the output is
// full.
Status decode(Group3& fax) {
  BitReader& in = fax.in;
  while (put_carried(fax)) {
    // The result is ignored on purpose: near the end fewer than 13 bits may be left, and the
    // missing ones read as zeros. A short code can still be found there, and its length is checked
    // against the bits held further down.
    in.need(kLookupBits);
    if (in.count == 0) return finish(fax);
    const std::uint8_t row = lookup_for(fax.colour)[in.peek(kLookupBits)];
    if (row == kInvalidRow) return Status::kFailed;
    if (row == kFillRow) {
      // Dropping one zero at a time lets the EOL slide into place: for 15 zeros and a one, four
      // bits are dropped before eleven zeros and the one match the EOL code. Zero padding at the
      // end of the input is used up in the same way, until no bits are left.
      in.drop(1);
      fax.colour = 0;
      continue;
    }
    const FaxCode& code = code_of(fax.colour, row);
    if (code.length > in.count) return finish(fax);  // a code cut off by the end of the input
    in.drop(code.length);
    if (row == kEolRow) {
      // An EOL puts out no pixels and does not touch the partial byte, so the next line goes on in
      // the middle of a byte if the last one stopped there.
      fax.colour = 0;
      continue;
    }
    fax.carried = code.run;
    fax.carried_colour = fax.colour;
    // A make-up code keeps the colour, as more of the same run follows: 200 white pixels come as
    // 192 and then 8, and only the 8 switches to black. A run of 0 paints nothing but still
    // switches, which is how a line can begin with black.
    if (row < kTerminatingRows) fax.colour ^= 1;
  }
  // Reached only when room ran out; the state stays kOk, and the next call first paints what is
  // left in `carried`.
  return Status::kOk;
}

}  // namespace

// Reads no input yet, so a failing source shows only once group3_read runs.
void group3_start(Group3& fax, ByteSource source) {
  fax.in.reset(source);
  fax.out.reset();
  fax.state = Status::kOk;
  fax.colour = 0;
  fax.carried = 0;
  fax.carried_colour = 0;
  fax.partial = 0;
  fax.partial_bits = 0;
}

std::size_t group3_read(Group3& fax, std::uint8_t* destination, std::size_t count) {
  return drain(fax.out, fax.state, destination, count, [&fax] { return decode(fax); });
}

}  // namespace metaink::io::codecs
