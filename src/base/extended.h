// Extended: the number type of the plotting formulas' intermediates, with a
// 64-bit significand rounded to nearest-even after every operation, the same on
// every machine. On x86-64 it is the x87 long double; elsewhere a software form.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/soft_extended.h"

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
static_assert(Extended{1.0} + 0x1p-63 + 0x1p-64 == Extended{1.0} + 0x1p-62,
              "a tie above an odd significand rounds up to the even one");
