// Narrowing and size arithmetic that cannot go wrong.
//
// Every conversion from a real to an integer, every count that must fit a 16-bit field and every
// size computed from untrusted counts goes through this header, so that a singular matrix, a zero
// divisor or a huge count gives a bounded value or a refusal instead of undefined behaviour.
//
// - `saturate<T>(real)`: truncation toward zero, clamped to T's range; NaN gives 0.
// - `saturate<T>(integer)`: the value clamped to T's range.
// - `truncate_inside<T>(real)`: truncation toward zero of a value the caller has found to lie
//   strictly inside T's range (a whole list checked at once), without a test per value.
// - `checked<T>(integer)`: the value when T holds it exactly, else nothing.
// - `checked_mul`, `checked_add`: sizes in bytes, or nothing on overflow (callers report 300).
// - `round_nearest(real)`: half away from zero, saturated to i32.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace metaink {

template <std::integral To>
constexpr To saturate(double v) {
  constexpr To kMin = std::numeric_limits<To>::min();
  constexpr To kMax = std::numeric_limits<To>::max();
  // Both bounds are exact in a double or round up to a power of two, so a value strictly between
  // them truncates into range. NaN fails every comparison and falls through to 0.
  constexpr double kLow = static_cast<double>(kMin);
  constexpr double kHigh = static_cast<double>(kMax);
  if (v > kLow && v < kHigh) return static_cast<To>(v);
  if (v >= kHigh) return kMax;
  if (v <= kLow) return kMin;
  return 0;
}

template <std::integral To>
constexpr To truncate_inside(double v) {
  return static_cast<To>(v);
}

template <std::integral To, std::integral From>
constexpr To saturate(From v) {
  if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

template <std::integral To, std::integral From>
constexpr std::optional<To> checked(From v) {
  if (!std::in_range<To>(v)) return std::nullopt;
  return static_cast<To>(v);
}

constexpr std::optional<std::size_t> checked_mul(std::size_t a, std::size_t b) {
  if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) return std::nullopt;
  return a * b;
}

constexpr std::optional<std::size_t> checked_add(std::size_t a, std::size_t b) {
  if (a > std::numeric_limits<std::size_t>::max() - b) return std::nullopt;
  return a + b;
}

// 0.5 gives 1, -0.5 gives -1, 2.4999 gives 2; beyond the i32 range the nearest bound, NaN 0.
constexpr std::int32_t round_nearest(double v) {
  return saturate<std::int32_t>(v > 0 ? v + 0.5 : v - 0.5);
}

}  // namespace metaink
