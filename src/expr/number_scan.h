// The number scanner's steps, shared inside the expression engine by the
// evaluator and the compiler: full-width scan results, the check of where a
// scan may start, and the in-line fast path for the commonest literals.
// Callers outside src/expr use expr/number.h.
#pragma once

#include <cstdint>

#include "expr/number.h"

// The scanners' result with full-width positions, as the evaluator passes it
// around internally; EvalResult is its 16-bit form at the public edge.
struct ScanStep {
  int status;
  int end;
  double value;
};

// The status for a scan of `text` from `start` that cannot begin: 0 for no text
// or a negative start, 32767 for a text too long to address, `start` itself for
// a start beyond the terminator; EVAL_OK when the scan may go ahead.
int start_error(const char* text, int start);

// scan_number on a text that start_error has accepted.
ScanStep scan_number_from(const char* text, int start);

// Powers of ten that a double holds exactly.
inline constexpr double EXACT_POWERS_OF_TEN[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int LARGEST_EXACT_POWER = 22;
constexpr uint64_t LARGEST_EXACT_MANTISSA = uint64_t{1} << 53;  // every integer up to it is a double

// The digit's value, or a value above 9 for a character that is no digit.
inline unsigned digit_value(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// Reads a run of digits from text[j] into `mantissa` (which wraps harmlessly
// past 19 digits); returns the position after it.
inline int read_digits(const char* text, int j, uint64_t& mantissa) {
  const char* digit = text + j;
  uint64_t m = mantissa;
  for (unsigned d; (d = digit_value(*digit)) <= 9; ++digit) m = m * 10 + d;
  mantissa = m;
  return static_cast<int>(digit - text);
}

// The commonest literals, read in line: an optional minus and digits, and
// optionally a point and digits, with no exponent. A whole number of at most
// 15 digits is below 2^53 and so its own exact value. With a fraction, at most
// 19 digits read as one integer of at most 2^53: that integer and the power of
// ten of its fraction digits are both exact doubles, so one rounded division
// gives the correctly rounded value, the double that the full conversion
// gives. Returns the position after the token, with its value in `value`, or
// -1 for any other token or an error, which only scan_number_from judges.
[[gnu::always_inline]] inline int scan_plain_literal(const char* text, int start, double& value) {
  constexpr unsigned MOST_WHOLE_DIGITS = 15;  // 10^15 < 2^53
  constexpr int MOST_PLAIN_DIGITS = 19;       // any 19 decimal digits fit in 64 bits
  const bool negative = text[start] == '-';
  const int first_digit = start + (negative ? 1 : 0);
  uint64_t mantissa = 0;
  int j = read_digits(text, first_digit, mantissa);
  const int whole_digits = j - first_digit;
  double magnitude;
  if (text[j] != '.') {
    if (static_cast<unsigned>(whole_digits) - 1 >= MOST_WHOLE_DIGITS || (text[j] | 0x20) == 'e') return -1;
    magnitude = static_cast<double>(static_cast<int64_t>(mantissa));
  } else {
    const int point = j;
    j = read_digits(text, point + 1, mantissa);
    const int fraction_digits = j - point - 1;
    if ((negative && whole_digits == 0) || fraction_digits == 0 || whole_digits + fraction_digits > MOST_PLAIN_DIGITS ||
        mantissa > LARGEST_EXACT_MANTISSA || (text[j] | 0x20) == 'e')
      return -1;
    magnitude = static_cast<double>(static_cast<int64_t>(mantissa)) / EXACT_POWERS_OF_TEN[fraction_digits];
  }
  value = negative ? -magnitude : magnitude;
  return j;
}

// scan_number_from with the commonest literals done in line.
[[gnu::always_inline]] inline ScanStep scan_plain_number(const char* text, int start) {
  double value;
  const int next = scan_plain_literal(text, start, value);
  if (next < 0) return scan_number_from(text, start);
  return {EVAL_OK, next - 1, value};
}

inline EvalResult to_eval_result(ScanStep step) {
  return {static_cast<int16_t>(step.status), step.value, static_cast<int16_t>(step.end)};
}
