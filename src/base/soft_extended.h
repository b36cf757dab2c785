// SoftExtended: the x87 extended format computed in integer arithmetic, for
// the machines whose long double is not that format (and for builds that ask
// for it). Every operation rounds once, to nearest-even, as x87 does.
// Constexpr, and the operations' common paths always in line: the pixel
// mappings call them for every column and row, and where a call passes its
// operands and result through memory (as in WebAssembly) the calls cost more
// than the arithmetic.
#pragma once

#include <bit>
#include <cstdint>

// The same format in integer arithmetic: sign, a 64-bit significand with its
// top bit set, and x87's exponent range. It has no subnormals: no product or
// quotient of doubles comes near them, and there it agrees with x87.
struct SoftExtended {
  enum Kind : uint8_t { FINITE, ZERO, INFINITE, NOT_A_NUMBER };  // FINITE is 0: see both_finite
  Kind kind;
  bool negative;
  int32_t exponent;      // a finite value is significand * 2^(exponent - 63)
  uint64_t significand;  // in [2^63, 2^64) when finite, else 0 (NaN: 0 too)

  SoftExtended() = default;
  constexpr SoftExtended(Kind k, bool n, int32_t e, uint64_t m) : kind(k), negative(n), exponent(e), significand(m) {}
  [[gnu::always_inline]] constexpr SoftExtended(double d);
  [[gnu::always_inline]] constexpr SoftExtended(int i);
  [[gnu::always_inline]] constexpr explicit operator double() const;
};

namespace extended_detail {

__extension__ typedef unsigned __int128 Wide;

constexpr int32_t LARGEST_EXPONENT = 16383;
constexpr int32_t SMALLEST_EXPONENT = -16382;
constexpr uint64_t TOP_BIT = uint64_t{1} << 63;

// A finite result in the x87 exponent range: above it infinity, as x87 rounds
// to nearest; below it zero, where x87 would go subnormal (no product or
// quotient of doubles comes near either end).
[[gnu::always_inline]] constexpr SoftExtended bounded(bool negative, int32_t exponent, uint64_t significand) {
  const uint32_t offset = static_cast<uint32_t>(exponent - SMALLEST_EXPONENT);
  if (offset <= static_cast<uint32_t>(LARGEST_EXPONENT - SMALLEST_EXPONENT)) [[likely]]
    return {SoftExtended::FINITE, negative, exponent, significand};
  if (exponent > LARGEST_EXPONENT) return {SoftExtended::INFINITE, negative, 0, 0};
  return {SoftExtended::ZERO, negative, 0, 0};
}

// The value (significand + rest / 2^64) * 2^(exponent - 63), significand's top
// bit set, rounded to 64 bits nearest-even. An inexact rest has its lowest bit
// set: such an odd stand-in sits on no tie and on no representable value, and
// stays one when shifted left a bit.
[[gnu::always_inline]] constexpr SoftExtended round_rest(bool negative, int32_t exponent, uint64_t significand,
                                                         uint64_t rest) {
  if (rest > TOP_BIT || (rest == TOP_BIT && (significand & 1) != 0)) {
    significand += 1;
    if (significand == 0) {  // carried out of the significand: the next power of two
      significand = TOP_BIT;
      exponent += 1;
    }
  }
  return bounded(negative, exponent, significand);
}

// One test for the common case of every operation.
[[gnu::always_inline]] constexpr bool both_finite(SoftExtended a, SoftExtended b) {
  return (a.kind | b.kind) == SoftExtended::FINITE;
}

constexpr SoftExtended not_a_number() { return {SoftExtended::NOT_A_NUMBER, true, 0, 0}; }
constexpr SoftExtended infinity(bool negative) { return {SoftExtended::INFINITE, negative, 0, 0}; }
constexpr SoftExtended zero(bool negative) { return {SoftExtended::ZERO, negative, 0, 0}; }

// b's significand in a's units, for distance = a.exponent - b.exponent >= 0: the
// whole units, and the fraction of one in a word (lowest bit set if inexact).
struct Aligned {
  uint64_t whole, rest;
};

[[gnu::always_inline]] constexpr Aligned align(uint64_t significand, uint32_t distance) {
  if (distance == 0) return {significand, 0};
  if (distance < 64) return {significand >> distance, significand << (64 - distance)};
  if (distance == 64) return {0, significand};
  if (distance >= 128) return {0, 1};
  const uint32_t shift = distance - 64;
  const bool lost = (significand << (64 - shift)) != 0;
  return {0, (significand >> shift) | (lost ? 1 : 0)};
}

// a + b for finite a and b with |a| >= |b|; exact cancellation is +0.
[[gnu::always_inline]] constexpr SoftExtended add_finite(SoftExtended a, SoftExtended b) {
  const Aligned small = align(b.significand, static_cast<uint32_t>(a.exponent - b.exponent));
  if (a.negative == b.negative) {
    const uint64_t sum = a.significand + small.whole;
    if (sum >= a.significand) return round_rest(a.negative, a.exponent, sum, small.rest);
    // Carried into a 65th bit: one place right, the bit shifted out kept.
    const uint64_t rest = (sum << 63) | (small.rest >> 1) | (small.rest & 1);
    return round_rest(a.negative, a.exponent + 1, (sum >> 1) | TOP_BIT, rest);
  }
  // Subtracting the fraction borrows a unit; the word's negation stays odd when inexact.
  uint64_t high = a.significand - small.whole - (small.rest != 0 ? 1 : 0);
  uint64_t rest = uint64_t{0} - small.rest;
  if ((high & TOP_BIT) != 0) return round_rest(a.negative, a.exponent, high, rest);
  if (high == 0 && rest == 0) return zero(false);
  // Leading zeros beyond one occur only for distances of at most one place,
  // where the rest is exact, so shifting it left loses nothing.
  int32_t exponent = a.exponent;
  if (high == 0) {
    high = rest;
    rest = 0;
    exponent -= 64;
  }
  const int lead = std::countl_zero(high);
  if (lead != 0) {
    high = (high << lead) | (rest >> (64 - lead));
    rest <<= lead;
    exponent -= lead;
  }
  return round_rest(a.negative, exponent, high, rest);
}

// Orders a and b's magnitudes: true when |a| < |b|, both finite and nonzero.
[[gnu::always_inline]] constexpr bool smaller_magnitude(SoftExtended a, SoftExtended b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// a + b where either is zero, infinite or NaN: two zeros of opposite signs
// give +0, opposite infinities NaN.
constexpr SoftExtended add_special(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE) return b.kind == K::INFINITE && a.negative != b.negative ? not_a_number() : a;
  if (b.kind == K::INFINITE) return b;
  if (a.kind == K::ZERO) return b.kind == K::ZERO ? zero(a.negative && b.negative) : b;
  return a;  // b is zero
}

// a + b rounded once.
[[gnu::always_inline]] constexpr SoftExtended add(SoftExtended a, SoftExtended b) {
  if (!both_finite(a, b)) [[unlikely]]
    return add_special(a, b);
  // One call, the larger first: one copy of it in line.
  const bool swapped = smaller_magnitude(a, b);
  return add_finite(swapped ? b : a, swapped ? a : b);
}

[[gnu::always_inline]] constexpr SoftExtended negate(SoftExtended a) {
  a.negative = !a.negative;
  return a;
}

// a * b where either is zero, infinite or NaN; infinity times zero is NaN.
constexpr SoftExtended multiply_special(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  const bool negative = a.negative != b.negative;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE || b.kind == K::INFINITE)
    return a.kind == K::ZERO || b.kind == K::ZERO ? not_a_number() : infinity(negative);
  return zero(negative);
}

// a * b, the exact 128-bit product of the significands rounded once: it has
// its leading bit at the top or one place below.
[[gnu::always_inline]] constexpr SoftExtended multiply(SoftExtended a, SoftExtended b) {
  if (!both_finite(a, b)) [[unlikely]]
    return multiply_special(a, b);
  const bool negative = a.negative != b.negative;
  const Wide product = Wide{a.significand} * b.significand;
  const uint64_t high = static_cast<uint64_t>(product >> 64), low = static_cast<uint64_t>(product);
  const int32_t exponent = a.exponent + b.exponent;
  const int shift = static_cast<int>((high >> 63) ^ 1);  // 1 when the top bit is clear
  const uint64_t significand = (high << shift) | ((low >> 63) & static_cast<uint64_t>(shift));
  return round_rest(negative, exponent + 1 - shift, significand, low << shift);
}

// floor(r * 2^places / d) and the remainder, for r < 2d, d >= 2^63 and
// places <= 32, given reciprocal = 2^places / (d >> 11). The double estimate
// is off by far less than the small amount taken from it, so it never lies
// above the quotient and at most one below; a remainder of d or more carries.
struct QuotientStep {
  uint64_t quotient, remainder;
};

constexpr QuotientStep divide_step(uint64_t r, int places, uint64_t d, double reciprocal) {
  const Wide numerator = Wide{r} << places;
  const double estimate = static_cast<double>(static_cast<int64_t>(r >> 11)) * reciprocal - 0x1p-8;
  uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(estimate));
  Wide product = Wide{q} * d;
  while (product > numerator) [[unlikely]] {  // unreachable by the bound: safety only
      q -= 1;
      product -= d;
    }
  Wide remainder = numerator - product;
  while (remainder >= d) [[unlikely]] {
      q += 1;
      remainder -= d;
    }
  return {q, static_cast<uint64_t>(remainder)};
}

// floor(n * 2^63 / d) and the remainder, for d >= 2^63, in two 32-bit steps
// of double estimates: no wide division, which few machines have in hardware.
constexpr QuotientStep divide_by_estimates(uint64_t n, uint64_t d) {
  // d >> 11 has 53 bits: a double holds it exactly.
  const double reciprocal = 0x1p32 / static_cast<double>(static_cast<int64_t>(d >> 11));
  const QuotientStep upper = divide_step(n, 31, d, reciprocal * 0.5);
  const QuotientStep lower = divide_step(upper.remainder, 32, d, reciprocal);
  return {(upper.quotient << 32) | lower.quotient, lower.remainder};
}

// a / b where either is zero, infinite or NaN: a nonzero value over zero is
// infinity, 0/0 and inf/inf NaN.
constexpr SoftExtended divide_special(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  const bool negative = a.negative != b.negative;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE) return b.kind == K::INFINITE ? not_a_number() : infinity(negative);
  if (b.kind == K::INFINITE) return zero(negative);
  if (b.kind == K::ZERO) return a.kind == K::ZERO ? not_a_number() : infinity(negative);
  return zero(negative);
}

// a / b rounded once. The significands' quotient times 2^63 is in [2^62,
// 2^64); below 2^63 it takes one bit more. The remainder against half the
// divisor decides the rounding.
constexpr SoftExtended divide(SoftExtended a, SoftExtended b) {
  if (!both_finite(a, b)) [[unlikely]]
    return divide_special(a, b);
  const bool negative = a.negative != b.negative;
  const uint64_t d = b.significand;
  // A power of two, as grid spacings are by default, divides exactly.
  if (d == TOP_BIT) return bounded(negative, a.exponent - b.exponent, a.significand);
  const QuotientStep words = divide_by_estimates(a.significand, d);
  uint64_t significand = words.quotient;
  uint64_t remainder = words.remainder;
  int32_t exponent = a.exponent - b.exponent;
  // Below 2^63, the next bit: twice the remainder against d.
  const int shift = static_cast<int>((significand >> 63) ^ 1);
  const uint64_t bit = shift != 0 && remainder >= d - remainder ? 1 : 0;
  significand = (significand << shift) | bit;
  remainder = (remainder << shift) - (d & (uint64_t{0} - bit));  // below d: exact modulo 2^64
  exponent -= shift;
  // The fraction remainder / d against one half: above, on or below it.
  const uint64_t half = d - remainder;
  const uint64_t rest = (remainder >= half ? TOP_BIT : 0) | (remainder != half && remainder != 0 ? 1 : 0);
  return round_rest(negative, exponent, significand, rest);
}

// -1, 0 or 1 for a < b, a == b, a > b when either is zero or infinite; 2 when
// either is NaN (unordered).
constexpr int compare_special(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return 2;
  if (a.kind == K::ZERO && b.kind == K::ZERO) return 0;
  const int sign_a = a.kind == K::ZERO ? 0 : (a.negative ? -1 : 1);
  const int sign_b = b.kind == K::ZERO ? 0 : (b.negative ? -1 : 1);
  if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
  int magnitude = 0;  // |a| against |b|
  if (a.kind == K::INFINITE || b.kind == K::INFINITE) {
    magnitude = (a.kind == K::INFINITE) - (b.kind == K::INFINITE);
  } else if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else if (a.significand != b.significand) {
    magnitude = a.significand < b.significand ? -1 : 1;
  }
  return sign_a < 0 ? -magnitude : magnitude;
}

// -1, 0 or 1 for a < b, a == b, a > b; 2 when either is NaN (unordered).
[[gnu::always_inline]] constexpr int compare(SoftExtended a, SoftExtended b) {
  if (!both_finite(a, b)) [[unlikely]]
    return compare_special(a, b);
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude = 0;  // |a| against |b|
  if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else if (a.significand != b.significand) {
    magnitude = a.significand < b.significand ? -1 : 1;
  }
  return a.negative ? -magnitude : magnitude;
}

// a rounded to a whole number towards -inf (up false) or +inf (up true).
constexpr SoftExtended round_to_whole(SoftExtended a, bool up) {
  if (a.kind != SoftExtended::FINITE || a.exponent >= 63) return a;
  const bool away = up != a.negative;  // the fraction, if any, rounds away from zero
  if (a.exponent < 0)
    return away ? SoftExtended{SoftExtended::FINITE, a.negative, 0, uint64_t{1} << 63} : zero(a.negative);
  const int fraction_bits = 63 - a.exponent;
  const uint64_t unit = uint64_t{1} << fraction_bits;
  const uint64_t whole = a.significand & ~(unit - 1);
  if (whole == a.significand || !away) return {SoftExtended::FINITE, a.negative, a.exponent, whole};
  const uint64_t next = whole + unit;
  if (next == 0) return {SoftExtended::FINITE, a.negative, a.exponent + 1, uint64_t{1} << 63};
  return {SoftExtended::FINITE, a.negative, a.exponent, next};
}

// A double's bits for a finite nonzero value, rounded to nearest-even; a value
// below the normal range rounds at the subnormals' spacing, above it to inf.
[[gnu::always_inline]] constexpr uint64_t double_bits(SoftExtended a) {
  const uint64_t sign = a.negative ? uint64_t{1} << 63 : 0;
  if (a.exponent >= -1022 && a.exponent <= 1023) [[likely]] {  // a normal double, or inf by a carry
    const uint64_t rest = a.significand & 0x7FF;
    const uint64_t kept = (a.significand >> 11) + (rest > 0x400 || (rest == 0x400 && (a.significand & 0x800) != 0));
    return sign | ((static_cast<uint64_t>(a.exponent + 1022) << 52) + kept);
  }
  if (a.exponent > 1023) return sign | uint64_t{0x7FF} << 52;
  // How many low significand bits fall below a double's last place.
  const int64_t shift = a.exponent >= -1022 ? 11 : int64_t{-1011} - a.exponent;
  if (shift > 64) return sign;
  const uint64_t m = a.significand;
  uint64_t kept = shift == 64 ? 0 : m >> shift;
  const uint64_t rest = shift == 64 ? m : m & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) kept += 1;
  // Adding the significand with its leading bit into the exponent field lets a
  // carry move the exponent, and a subnormal that rounds up become normal.
  const uint64_t biased = a.exponent >= -1022 ? static_cast<uint64_t>(a.exponent + 1022) : 0;
  const uint64_t bits = (biased << 52) + kept;
  if (bits >= uint64_t{0x7FF} << 52) return sign | uint64_t{0x7FF} << 52;
  return sign | bits;
}

}  // namespace extended_detail

constexpr SoftExtended::SoftExtended(double d) : kind(ZERO), negative(false), exponent(0), significand(0) {
  const uint64_t bits = std::bit_cast<uint64_t>(d);
  negative = (bits >> 63) != 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field != 0 && field != 0x7FF) [[likely]] {
    kind = FINITE;
    exponent = field - 1023;
    significand = (fraction | uint64_t{1} << 52) << 11;
  } else if (field == 0x7FF) {
    kind = fraction == 0 ? INFINITE : NOT_A_NUMBER;
  } else if (fraction == 0) {
    kind = ZERO;
  } else {  // a subnormal double is a normal extended value
    const int lead = std::countl_zero(fraction);
    kind = FINITE;
    exponent = -1011 - lead;
    significand = fraction << lead;
  }
}

constexpr SoftExtended::SoftExtended(int i) : kind(ZERO), negative(i < 0), exponent(0), significand(0) {
  if (i == 0) return;
  const uint64_t magnitude =
      i < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(i)) : static_cast<uint64_t>(i);
  const int lead = std::countl_zero(magnitude);
  kind = FINITE;
  exponent = 63 - lead;
  significand = magnitude << lead;
}

constexpr SoftExtended::operator double() const {
  if (kind == FINITE) [[likely]]
    return std::bit_cast<double>(extended_detail::double_bits(*this));
  const uint64_t sign = negative ? uint64_t{1} << 63 : 0;
  switch (kind) {
    case ZERO: return std::bit_cast<double>(sign);
    case INFINITE: return std::bit_cast<double>(sign | uint64_t{0x7FF} << 52);
    case NOT_A_NUMBER: return std::bit_cast<double>(sign | uint64_t{0xFFF} << 51);
    case FINITE: break;
  }
  return std::bit_cast<double>(extended_detail::double_bits(*this));
}

[[gnu::always_inline]] constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
  return extended_detail::add(a, b);
}
[[gnu::always_inline]] constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return extended_detail::add(a, extended_detail::negate(b));
}
[[gnu::always_inline]] constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
  return extended_detail::multiply(a, b);
}
constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return extended_detail::divide(a, b); }
constexpr SoftExtended operator-(SoftExtended a) { return extended_detail::negate(a); }
constexpr bool operator==(SoftExtended a, SoftExtended b) { return extended_detail::compare(a, b) == 0; }
constexpr bool operator<(SoftExtended a, SoftExtended b) { return extended_detail::compare(a, b) == -1; }
constexpr bool operator<=(SoftExtended a, SoftExtended b) {
  const int order = extended_detail::compare(a, b);
  return order == -1 || order == 0;
}
constexpr bool operator>(SoftExtended a, SoftExtended b) { return extended_detail::compare(a, b) == 1; }
constexpr bool operator>=(SoftExtended a, SoftExtended b) {
  const int order = extended_detail::compare(a, b);
  return order == 1 || order == 0;
}
constexpr SoftExtended floor(SoftExtended a) { return extended_detail::round_to_whole(a, false); }
constexpr SoftExtended ceil(SoftExtended a) { return extended_detail::round_to_whole(a, true); }
