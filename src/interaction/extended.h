// Extended: the number type of the plotting formulas' intermediates, with a
// 64-bit significand rounded to nearest-even after every operation, the same on
// every machine. On x86-64 it is the x87 long double; elsewhere a software form.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#if LDBL_MANT_DIG == 64
// The x87 extended format itself, on the machines that have it in hardware.
struct NativeExtended {
  long double value;

  NativeExtended() = default;
  constexpr NativeExtended(double d) : value(d) {}
  constexpr NativeExtended(int i) : value(i) {}
  constexpr explicit operator double() const { return static_cast<double>(value); }
};

constexpr NativeExtended native_extended(long double v) {
  NativeExtended e{};
  e.value = v;
  return e;
}

constexpr NativeExtended operator+(NativeExtended a, NativeExtended b) { return native_extended(a.value + b.value); }
constexpr NativeExtended operator-(NativeExtended a, NativeExtended b) { return native_extended(a.value - b.value); }
constexpr NativeExtended operator*(NativeExtended a, NativeExtended b) { return native_extended(a.value * b.value); }
constexpr NativeExtended operator/(NativeExtended a, NativeExtended b) { return native_extended(a.value / b.value); }
constexpr NativeExtended operator-(NativeExtended a) { return native_extended(-a.value); }
constexpr bool operator==(NativeExtended a, NativeExtended b) { return a.value == b.value; }
constexpr bool operator<(NativeExtended a, NativeExtended b) { return a.value < b.value; }
constexpr bool operator<=(NativeExtended a, NativeExtended b) { return a.value <= b.value; }
constexpr bool operator>(NativeExtended a, NativeExtended b) { return a.value > b.value; }
constexpr bool operator>=(NativeExtended a, NativeExtended b) { return a.value >= b.value; }
// The largest whole number not above a; the smallest not below it.
inline NativeExtended floor(NativeExtended a) { return native_extended(std::floor(a.value)); }
inline NativeExtended ceil(NativeExtended a) { return native_extended(std::ceil(a.value)); }
#endif

// The same format in integer arithmetic: sign, a 64-bit significand with its
// top bit set, and x87's exponent range. It has no subnormals: no product or
// quotient of doubles comes near them, and there it agrees with x87.
struct SoftExtended {
  enum Kind : uint8_t { ZERO, FINITE, INFINITE, NOT_A_NUMBER };
  Kind kind;
  bool negative;
  int32_t exponent;       // a finite value is significand * 2^(exponent - 63)
  uint64_t significand;   // in [2^63, 2^64) when finite, else 0 (NaN: 0 too)

  SoftExtended() = default;
  constexpr SoftExtended(Kind k, bool n, int32_t e, uint64_t m) : kind(k), negative(n), exponent(e), significand(m) {}
  constexpr SoftExtended(double d);
  constexpr SoftExtended(int i);
  constexpr explicit operator double() const;
};

namespace extended_detail {

__extension__ typedef unsigned __int128 Wide;

constexpr int32_t LARGEST_EXPONENT = 16383;
constexpr int32_t SMALLEST_EXPONENT = -16382;
constexpr uint64_t TOP_BIT = uint64_t{1} << 63;

// A finite result in the x87 exponent range: above it infinity, as x87 rounds
// to nearest; below it zero, where x87 would go subnormal (no product or
// quotient of doubles comes near either end).
constexpr SoftExtended bounded(bool negative, int32_t exponent, uint64_t significand) {
  if (exponent > LARGEST_EXPONENT) return {SoftExtended::INFINITE, negative, 0, 0};
  if (exponent < SMALLEST_EXPONENT) return {SoftExtended::ZERO, negative, 0, 0};
  return {SoftExtended::FINITE, negative, exponent, significand};
}

// The value wide * 2^unit, wide nonzero, rounded to 64 bits nearest-even. When
// inexact is set the true value lies strictly between wide and wide + 1 units;
// the callers leave at least two bits below the rounding point in that case.
constexpr SoftExtended round_wide(bool negative, Wide wide, int32_t unit, bool inexact) {
  if (inexact) wide |= 1;  // an odd stand-in never sits on a tie or a representable value
  const uint64_t high = static_cast<uint64_t>(wide >> 64), low = static_cast<uint64_t>(wide);
  if (high == 0) {
    const int lead = std::countl_zero(low);
    return bounded(negative, unit + 63 - lead, low << lead);
  }
  // The leading 64 bits are the significand; the rest, shifted to the top of
  // a word, decides the rounding against half a unit in the last place.
  const int lead = std::countl_zero(high);
  uint64_t m = lead == 0 ? high : (high << lead) | (low >> (64 - lead));
  const uint64_t rest = low << lead;
  int32_t exponent = unit + 127 - lead;
  if (rest > TOP_BIT || (rest == TOP_BIT && (m & 1) != 0)) {
    m += 1;
    if (m == 0) {  // carried out of the significand: the next power of two
      m = TOP_BIT;
      exponent += 1;
    }
  }
  return bounded(negative, exponent, m);
}

constexpr SoftExtended not_a_number() { return {SoftExtended::NOT_A_NUMBER, true, 0, 0}; }
constexpr SoftExtended infinity(bool negative) { return {SoftExtended::INFINITE, negative, 0, 0}; }
constexpr SoftExtended zero(bool negative) { return {SoftExtended::ZERO, negative, 0, 0}; }

// a + b for finite a and b with |a| >= |b| by exponent; exact cancellation is +0.
constexpr SoftExtended add_finite(SoftExtended a, SoftExtended b) {
  const int64_t distance = int64_t{a.exponent} - b.exponent;
  const Wide big = Wide{a.significand} << 63;
  Wide small = 0;
  bool inexact = true;
  if (distance < 127) {
    const Wide shifted = Wide{b.significand} << 63;
    small = shifted >> distance;
    inexact = distance > 0 && (shifted & ((Wide{1} << distance) - 1)) != 0;
  }
  const int32_t unit = a.exponent - 126;
  if (a.negative == b.negative) return round_wide(a.negative, big + small, unit, inexact);
  // The true small part is a little larger than the truncated one: one unit less.
  const Wide difference = big - small - (inexact ? 1 : 0);
  if (difference == 0) return zero(false);
  return round_wide(a.negative, difference, unit, inexact);
}

// Orders a and b's magnitudes: true when |a| < |b|, both finite and nonzero.
constexpr bool smaller_magnitude(SoftExtended a, SoftExtended b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// a + b; two zeros of opposite signs give +0, opposite infinities NaN.
constexpr SoftExtended add(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  if (a.kind == K::FINITE && b.kind == K::FINITE) return smaller_magnitude(a, b) ? add_finite(b, a) : add_finite(a, b);
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE) return b.kind == K::INFINITE && a.negative != b.negative ? not_a_number() : a;
  if (b.kind == K::INFINITE) return b;
  if (a.kind == K::ZERO) return b.kind == K::ZERO ? zero(a.negative && b.negative) : b;
  return a;  // b is zero
}

constexpr SoftExtended negate(SoftExtended a) {
  a.negative = !a.negative;
  return a;
}

// a * b, exact products rounded once; infinity times zero is NaN.
constexpr SoftExtended multiply(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  const bool negative = a.negative != b.negative;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE || b.kind == K::INFINITE)
    return a.kind == K::ZERO || b.kind == K::ZERO ? not_a_number() : infinity(negative);
  if (a.kind == K::ZERO || b.kind == K::ZERO) return zero(negative);
  const Wide product = Wide{a.significand} * b.significand;
  return round_wide(negative, product, a.exponent + b.exponent - 126, false);
}

// a / b rounded once; a nonzero value over zero is infinity, 0/0 and inf/inf NaN.
constexpr SoftExtended divide(SoftExtended a, SoftExtended b) {
  using K = SoftExtended;
  const bool negative = a.negative != b.negative;
  if (a.kind == K::NOT_A_NUMBER || b.kind == K::NOT_A_NUMBER) return not_a_number();
  if (a.kind == K::INFINITE) return b.kind == K::INFINITE ? not_a_number() : infinity(negative);
  if (b.kind == K::INFINITE) return zero(negative);
  if (b.kind == K::ZERO) return a.kind == K::ZERO ? not_a_number() : infinity(negative);
  if (a.kind == K::ZERO) return zero(negative);
  // The quotient's leading bit by comparison, 64 more in one division whose
  // quotient fits in 64 bits, and two more by subtraction, so that the
  // rounding point lies at least two bits above the last one.
  const bool leading = a.significand >= b.significand;
  const uint64_t rest = leading ? a.significand - b.significand : a.significand;
  const Wide numerator = Wide{rest} << 64;
  const uint64_t low = static_cast<uint64_t>(numerator / b.significand);
  const Wide quotient = (Wide{leading} << 64) | low;
  Wide remainder = (numerator - Wide{low} * b.significand) << 2;
  unsigned extra = 0;
  while (remainder >= b.significand) {
    remainder -= b.significand;
    ++extra;
  }
  const Wide extended = (quotient << 2) | extra;
  const bool inexact = remainder != 0;
  return round_wide(negative, extended, a.exponent - b.exponent - 66, inexact);
}

// -1, 0 or 1 for a < b, a == b, a > b; 2 when either is NaN (unordered).
constexpr int compare(SoftExtended a, SoftExtended b) {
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

// a rounded to a whole number towards -inf (up false) or +inf (up true).
constexpr SoftExtended round_to_whole(SoftExtended a, bool up) {
  if (a.kind != SoftExtended::FINITE || a.exponent >= 63) return a;
  const bool away = up != a.negative;  // the fraction, if any, rounds away from zero
  if (a.exponent < 0) return away ? SoftExtended{SoftExtended::FINITE, a.negative, 0, uint64_t{1} << 63}
                                  : zero(a.negative);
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
constexpr uint64_t double_bits(SoftExtended a) {
  const uint64_t sign = a.negative ? uint64_t{1} << 63 : 0;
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
  if (field == 0x7FF) {
    kind = fraction == 0 ? INFINITE : NOT_A_NUMBER;
  } else if (field == 0 && fraction == 0) {
    kind = ZERO;
  } else if (field == 0) {  // a subnormal double is a normal extended value
    const int lead = std::countl_zero(fraction);
    kind = FINITE;
    exponent = -1011 - lead;
    significand = fraction << lead;
  } else {
    kind = FINITE;
    exponent = field - 1023;
    significand = (fraction | uint64_t{1} << 52) << 11;
  }
}

constexpr SoftExtended::SoftExtended(int i) : kind(ZERO), negative(i < 0), exponent(0), significand(0) {
  if (i == 0) return;
  const uint64_t magnitude = i < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(i))
                                   : static_cast<uint64_t>(i);
  const int lead = std::countl_zero(magnitude);
  kind = FINITE;
  exponent = 63 - lead;
  significand = magnitude << lead;
}

constexpr SoftExtended::operator double() const {
  const uint64_t sign = negative ? uint64_t{1} << 63 : 0;
  switch (kind) {
    case ZERO: return std::bit_cast<double>(sign);
    case INFINITE: return std::bit_cast<double>(sign | uint64_t{0x7FF} << 52);
    case NOT_A_NUMBER: return std::bit_cast<double>(sign | uint64_t{0xFFF} << 51);
    case FINITE: break;
  }
  return std::bit_cast<double>(extended_detail::double_bits(*this));
}

constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return extended_detail::add(a, b); }
constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return extended_detail::add(a, extended_detail::negate(b));
}
constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return extended_detail::multiply(a, b); }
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

// The form the program uses: the hardware's where long double is the x87
// format, unless the build asks for the software form (CURVPLOT_SOFT_EXTENDED).
#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && !defined(CURVPLOT_SOFT_EXTENDED)
using Extended = NativeExtended;
#else
using Extended = SoftExtended;
#endif

// Whichever form was chosen rounds at exactly 64 bits, to nearest-even: a
// wider or a narrower type fails here.
static_assert(Extended{1.0} + 0x1p-64 == Extended{1.0}, "1 + 2^-64, a tie, rounds to the even 1");
static_assert(Extended{1.0} + 0x1.8p-64 > Extended{1.0}, "more than half an ulp rounds up");
static_assert(Extended{1.0} + 0x1p-63 + 0x1p-64 == Extended{1.0} + 0x1p-62, "a tie above an odd significand rounds up to the even one");
