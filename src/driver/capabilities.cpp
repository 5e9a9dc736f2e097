// The built-in driver's capability values.
#include "driver/capabilities.h"

#include <iterator>

namespace metaink::driver {
namespace {

constexpr std::uint32_t kEveryState = 0xFFFFFFFF;
constexpr std::uint32_t kEmulated = 0;
constexpr std::int32_t kOutputKindEmf = 7;

// Masks of the character sets rendered: the same three for WMF; EMF has its own third mask.
constexpr std::uint32_t kCharacterSets = 0x40000F4B;
constexpr std::uint32_t kEmfCharacterSets2 = 0x20010000;

constexpr std::uint8_t kFirstStandardHatch = 1;
constexpr std::uint8_t kLastStandardHatch = 6;
constexpr std::uint8_t kFirstOwnHatch = 11;  // hatch index -1
constexpr std::uint8_t kLastOwnHatch = 47;   // hatch index -37

// One row of kFixed: an entry number of the capability table and the mask or plain value stored
// there.
struct Fixed {
  std::uint8_t index;
  std::uint32_t value;
};

// Written first; no index repeats. The settings then decide entries 23, 40, 47 and 95 to 97.
constexpr Fixed kFixed[] = {
    {0, 300},          {1, kEveryState},  {2, kEveryState},  {3, kEveryState},  {4, kEveryState},
    {5, kEmulated},    {9, kEveryState},  {10, kEveryState}, {11, kEveryState}, {12, kEveryState},
    {13, kEveryState}, {14, kEveryState}, {15, kEveryState}, {16, kEveryState}, {17, kEveryState},
    {18, kEveryState}, {19, kEmulated},   {95, kEmulated},   {21, kEmulated},   {22, kEmulated},
    {23, kEmulated},   {24, kEveryState}, {25, kEveryState}, {26, kEveryState}, {27, kEveryState},
    {28, kEveryState}, {29, kEveryState}, {31, kEmulated},   {32, kEveryState}, {33, kEveryState},
    {34, kEmulated},   {35, kEmulated},   {36, kEveryState}, {37, kEveryState}, {20, kEmulated},
    {96, kEmulated},   {38, 1},           {39, 1},           {40, kEmulated},   {41, kEveryState},
    {44, kEmulated},   {45, kEveryState}, {60, 3},           {61, 3},           {62, 1},
    {55, kEmulated},   {56, kEmulated},   {57, kEveryState}, {58, kEveryState}, {59, kEveryState},
    {75, kEveryState}, {47, kEmulated},   {49, kEmulated},   {97, kEmulated},
};
// Catches a row dropped or added by accident; it checks neither for repeated indices nor that each
// index fits the table.
static_assert(std::size(kFixed) == 54);

}  // namespace

// Writes the constant entries first, then lets the settings overwrite some of them, so the order
// matters. Entries and flags not written here keep what the caller put in; flag bytes 0 and 7 to
// 10 are among them.
void fill_capabilities(const CapabilitySettings& settings,
                       std::span<std::uint32_t, DRIVER_CAPABILITY_COUNT> table,
                       std::span<std::uint8_t, DRIVER_CAPABILITY_FLAG_COUNT> flags) {
  // The span does not check its index, so each index in kFixed must stay below
  // DRIVER_CAPABILITY_COUNT.
  for (const Fixed& f : kFixed) table[f.index] = f.value;
  table[kCapColourMode] = static_cast<std::uint32_t>(settings.colour_mode);
  const bool emf = settings.output_kind == kOutputKindEmf;
  // Other output kinds keep the 0 from kFixed, so their curves stay emulated.
  if (emf) table[kCapPolyBezier] = kEveryState;
  table[kCapCharacterSets0] = kCharacterSets;
  table[kCapCharacterSets1] = kCharacterSets;
  table[kCapCharacterSets2] = emf ? kEmfCharacterSets2 : kCharacterSets;
  for (std::uint8_t h = kFirstStandardHatch; h <= kLastStandardHatch; ++h) flags[h] = 1;
  // Bytes 11 to 47 stand for hatches -1 to -37: hatch -5 is byte 10 - (-5) = 15. Without native
  // fills the loop still writes 0, so that no earlier 1 survives.
  for (std::uint8_t h = kFirstOwnHatch; h <= kLastOwnHatch; ++h)
    flags[h] = settings.native_fills ? 1 : 0;
  table[kCapLayers] = settings.layer_support ? kEveryState : kEmulated;
}

}  // namespace metaink::driver
