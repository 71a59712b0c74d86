// Unsigned sums and products that stop at the type's largest value instead
// of wrapping: counts and estimates built from untrusted input stay ordered,
// a huge one reads as huge rather than small.
#pragma once

#include <concepts>
#include <limits>

namespace korvane {

// a + b, or the largest value of T when the sum does not fit.
template <std::unsigned_integral T>
constexpr T saturating_add(T a, T b) {
  constexpr T kMax = std::numeric_limits<T>::max();
  return b > kMax - a ? kMax : static_cast<T>(a + b);
}

// a * b, or the largest value of T when the product does not fit.
template <std::unsigned_integral T>
constexpr T saturating_mul(T a, T b) {
  constexpr T kMax = std::numeric_limits<T>::max();
  return b != 0 && a > kMax / b ? kMax : static_cast<T>(a * b);
}

}  // namespace korvane
