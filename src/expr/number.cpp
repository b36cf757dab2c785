// Number literals: the state machine that finds where a literal ends, and its
// conversion in the C locale, with an exact fast path for short decimals.
#include <cstring>

#include "expr/number_scan.h"
#include "platform/c_locale_number.h"

namespace {

constexpr int MANTISSA_DIGITS = 19;  // any 19 decimal digits fit in 64 bits
constexpr int EXPONENT_CEILING = 100000;

bool is_digit(char c) { return digit_value(c) <= 9; }

// The token's digits, point and exponent put aside, read as one integer; it is
// exact while there are at most 19 digits, and is then scaled by 10^scale.
struct Digits {
  uint64_t mantissa = 0;
  int count = 0;
  int scale = 0;
};

// The exponent's digits from text[j], saturated far beyond any double's range.
int read_exponent(const char* text, int j, int& exponent) {
  for (; is_digit(text[j]); ++j)
    if (exponent < EXPONENT_CEILING) exponent = exponent * 10 + (text[j] - '0');
  return j;
}

// The standard "%lf" conversion of the token, in the C locale whatever the
// process locale is: an overflow gives an infinity, an underflow zero or a
// denormal. False when the conversion cannot run.
[[gnu::noinline, gnu::cold]] bool convert_token_text(const char* token, int length, double& value) {
  char buffer[NUMBER_TOKEN_CAPACITY + 1];
  std::memcpy(buffer, token, static_cast<size_t>(length));
  buffer[length] = '\0';
  const CLocaleNumber number = convert_in_c_locale(buffer);
  value = number.value;
  return number.converted;
}

// The token's value. Short decimals take Clinger's exact case: a mantissa of at
// most 2^53 and a power of ten of at most 22 are both exact doubles, so one
// rounded multiplication or division gives the correctly rounded value, the
// same double as the full conversion.
ScanStep convert_token(const char* text, int start, int end, const Digits& digits, bool negative, int exponent) {
  if (digits.count <= MANTISSA_DIGITS) {
    const int power = exponent + digits.scale;
    const double mantissa = static_cast<double>(digits.mantissa);
    if (digits.mantissa == 0) return {EVAL_OK, end, negative ? -0.0 : 0.0};
    if (digits.mantissa <= LARGEST_EXACT_MANTISSA && power >= -LARGEST_EXACT_POWER && power <= LARGEST_EXACT_POWER) {
      const double magnitude =
          power >= 0 ? mantissa * EXACT_POWERS_OF_TEN[power] : mantissa / EXACT_POWERS_OF_TEN[-power];
      return {EVAL_OK, end, negative ? -magnitude : magnitude};
    }
  }
  double value = 0;
  if (!convert_token_text(text + start, end - start + 1, value)) return {EVAL_BAD_NUMBER, 0, 0};
  return {EVAL_OK, end, value};
}

}  // namespace

int start_error(const char* text, int start) {
  if (text == nullptr || start < 0) return 0;
  const size_t length = strnlen(text, MAX_TEXT_LENGTH + 1);
  if (length > MAX_TEXT_LENGTH) return MAX_TEXT_LENGTH;
  if (static_cast<size_t>(start) > length) return start;
  return EVAL_OK;
}

// The literal grammar, one state a branch:
//   [ "-" ] digits [ "." digits ] | "." digits,  then optionally  ("e"|"E") [ "-" ] digits.
// A minus, a point or an e that is not followed as the grammar needs is a
// syntax error at the character that breaks it; anything else ends the token.
ScanStep scan_number_from(const char* text, int start) {
  const bool negative = text[start] == '-';
  const int first_digit = start + (negative ? 1 : 0);
  Digits digits;
  int j = read_digits(text, first_digit, digits.mantissa);
  if (j == first_digit && (negative || text[j] != '.')) return {j, 0, 0};
  if (text[j] == '.') {
    const int fraction = ++j;
    j = read_digits(text, j, digits.mantissa);
    if (j == fraction) return {j, 0, 0};
    digits.scale = fraction - j;
    digits.count = j - first_digit - 1;
  } else {
    digits.count = j - first_digit;
    // A whole number of at most 15 digits is below 2^53: its own exact value.
    if (digits.count <= 15 && (text[j] | 0x20) != 'e') {
      const double magnitude = static_cast<double>(digits.mantissa);
      return {EVAL_OK, j - 1, negative ? -magnitude : magnitude};
    }
  }
  int exponent = 0;
  if (text[j] == 'e' || text[j] == 'E') {
    ++j;
    const bool exponent_negative = text[j] == '-';
    if (exponent_negative) ++j;
    if (!is_digit(text[j])) return {j, 0, 0};
    j = read_exponent(text, j, exponent);
    if (exponent_negative) exponent = -exponent;
  }
  const int end = j - 1;
  if (end - start > NUMBER_TOKEN_CAPACITY - 1) return {EVAL_BAD_NUMBER, 0, 0};
  return convert_token(text, start, end, digits, negative, exponent);
}

EvalResult scan_number(const char* text, int16_t start) {
  const int error = start_error(text, start);
  if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  return to_eval_result(scan_number_from(text, start));
}
