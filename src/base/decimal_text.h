// Decimal number text: numbers of the form digits × 10^exponent written in
// fixed or scientific notation, compared exactly with the plotting formulas'
// values, and the shortest text of a double. Every choice is made from exact
// decimal digits, correctly rounded conversions and integer arithmetic, never
// from log10 or pow, whose last bits differ between C libraries, so that every
// machine writes the same text. The labels and the title both write with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/extended.h"

// The number digits × 10^exponent, exactly.
struct Decimal {
  int64_t digits;
  int exponent;
};

enum class Notation {
  FIXED,       // "2000", "0.25", "-0.0001"
  SCIENTIFIC,  // "2.5e-09", "1e+05"
  COMPACT,     // scientific without a '+' or a leading 0 in the exponent: "1e9", "2.5e-9"
};

constexpr int DECIMAL_TEXT_SIZE = 28;  // the longest text these write, and its terminator

// floor(log10 |v|) for a finite nonzero v, read off its shortest text.
int decimal_exponent(double v);

// d * 10^e, correctly rounded: 0 or an infinity beyond the doubles.
double decimal_value(int64_t d, int e);

// d as an extended number, to within a few units of its last place; its
// digits below 2^53.
Extended approximate_decimal(Decimal d);

// The text of d in the notation, in out[DECIMAL_TEXT_SIZE]; false (out
// unchanged) when it does not fit.
bool write_decimal(Decimal d, Notation notation, char* out);

// Of fixed and the given scientific form, the one whose text of d is
// shorter, fixed on a tie or when neither fits.
Notation shorter_notation(Decimal d, Notation scientific);

// Whether the text of d in the notation fits.
bool fits(Decimal d, Notation notation);

// The sign of (a + b) - x, computed exactly: -1, 0 or 1; 2 when x is not a
// finite number or the numbers are too far apart to be compared here.
int compare_decimal_sum(Decimal a, Decimal b, Extended x);

// Whether a + b lies in [lo, hi], exactly.
bool decimal_sum_lies_in(Decimal a, Decimal b, Extended lo, Extended hi);

// The shortest text that reads back as exactly v ("0.1", "1e+300", "-inf",
// "nan" whatever its sign), in out[size]; cut short when it does not fit.
void write_shortest_double(double v, char* out, size_t size);
