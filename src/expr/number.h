// Number literals of the expression language: recognised by a small state
// machine and converted in the C locale.
#pragma once

#include <cstdint>

#include "expr/eval.h"

constexpr int NUMBER_TOKEN_CAPACITY = 32;

// Scans the literal that starts at text[start], which is a digit, "-" or ".".
// Returns a syntax error at the offending character, EVAL_BAD_NUMBER for a
// token over 32 characters, or EVAL_OK with the value and end at its last character.
EvalResult scan_number(const char* text, int16_t start);

// The scanners' result with full-width positions, as the evaluator passes it
// around internally; EvalResult is its 16-bit form at the public edge.
struct ScanStep {
  int status;
  int end;
  double value;
};

// The longest text whose every position, terminator included, fits a 16-bit index.
constexpr int MAX_TEXT_LENGTH = 32767;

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

// scan_number_from with the commonest literals done in line: an optional
// minus, digits, and optionally a point and digits, with no exponent, whose
// at most 19 digits read as one integer of at most 2^53. That integer and the
// power of ten of its fraction digits are both exact doubles, so one rounded
// division gives the correctly rounded value, the double that the full
// conversion gives. Any other token, or an error, is scanned again by
// scan_number_from.
inline ScanStep scan_plain_number(const char* text, int start) {
  constexpr int MOST_PLAIN_DIGITS = 19;  // any 19 decimal digits fit in 64 bits
  const bool negative = text[start] == '-';
  const int first_digit = start + (negative ? 1 : 0);
  int j = first_digit;
  uint64_t mantissa = 0;
  for (unsigned d; (d = digit_value(text[j])) <= 9; ++j) mantissa = mantissa * 10 + d;
  int digits = j - first_digit;
  if (negative && digits == 0) return scan_number_from(text, start);  // a minus needs a digit
  int fraction_digits = 0;
  if (text[j] == '.') {
    const int point = j++;
    for (unsigned d; (d = digit_value(text[j])) <= 9; ++j) mantissa = mantissa * 10 + d;
    fraction_digits = j - point - 1;
    digits += fraction_digits;
  }
  if (digits == 0 || digits > MOST_PLAIN_DIGITS || mantissa > LARGEST_EXACT_MANTISSA ||
      (text[j] | 0x20) == 'e' || text[j - 1] == '.')
    return scan_number_from(text, start);
  double magnitude = static_cast<double>(static_cast<int64_t>(mantissa));
  if (fraction_digits > 0) magnitude /= EXACT_POWERS_OF_TEN[fraction_digits];
  return {EVAL_OK, j - 1, negative ? -magnitude : magnitude};
}

inline EvalResult to_eval_result(ScanStep step) {
  return {static_cast<int16_t>(step.status), step.value, static_cast<int16_t>(step.end)};
}
