// Number literals: one scan that follows the literal grammar and collects the
// token's parts, and one conversion of those parts in the C locale, with an
// exact short cut for short decimals.
#include <cstring>

#include "base/c_locale_number.h"
#include "expr/character_class.h"
#include "expr/number_scan.h"

namespace {

// The most digits that the scan's integer holds exactly: any 19 decimal
// digits fit in 64 bits.
constexpr int MOST_EXACT_DIGITS = 19;
// Where the exponent stops growing: far beyond any double's range.
constexpr int EXPONENT_CEILING = 100000;

// Powers of ten that a double holds exactly, and the largest integer up to
// which every integer is a double.
constexpr double EXACT_POWERS_OF_TEN[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int LARGEST_EXACT_POWER = 22;
constexpr uint64_t LARGEST_EXACT_MANTISSA = uint64_t{1} << 53;

// A literal's parts as the scan collects them: its digits with the point put
// aside, read as one integer (exact while there are at most 19 of them), and
// the power of ten that scales it.
struct NumberToken {
  int start = 0, end = 0;  // its first and last characters
  bool negative = false;
  uint64_t mantissa = 0;  // wraps harmlessly past 19 digits
  int digits = 0;         // how many digits the mantissa has read
  int scale = 0;          // minus the count of digits after the point
  int exponent = 0;       // the exponent's value, saturated at +-EXPONENT_CEILING
};

// Reads a run of digits from text[j] into the token; returns the position after it.
int read_digits(const char* text, int j, NumberToken& token) {
  const int first = j;
  uint64_t mantissa = token.mantissa;
  for (; is_digit(text[j]); ++j) mantissa = mantissa * 10 + static_cast<unsigned>(text[j] - '0');
  token.mantissa = mantissa;
  token.digits += j - first;
  return j;
}

// The exponent's digits from text[j]; returns the position after them.
int read_exponent(const char* text, int j, int& exponent) {
  for (; is_digit(text[j]); ++j)
    if (exponent < EXPONENT_CEILING) exponent = exponent * 10 + (text[j] - '0');
  return j;
}

// The standard "%lf" conversion of the token's text, in the C locale whatever
// the process locale is: an overflow gives an infinity, an underflow zero or a
// denormal. False when the conversion cannot run.
bool convert_text(const char* text, const NumberToken& token, double& value) {
  char buffer[NUMBER_TOKEN_CAPACITY + 1];
  const int length = token.end - token.start + 1;
  std::memcpy(buffer, text + token.start, static_cast<size_t>(length));
  buffer[length] = '\0';
  const CLocaleNumber number = convert_in_c_locale(buffer);
  value = number.value;
  return number.converted;
}

// The token's value. Short decimals take Clinger's exact case: a mantissa of at
// most 2^53 and a power of ten of at most 22 are both exact doubles, so one
// rounded multiplication or division gives the correctly rounded value, the
// same double as the full conversion.
ScanStep convert_number(const char* text, const NumberToken& token) {
  if (token.digits <= MOST_EXACT_DIGITS) {
    if (token.mantissa == 0) return {EVAL_OK, token.end, token.negative ? -0.0 : 0.0};
    const int power = token.exponent + token.scale;
    if (token.mantissa <= LARGEST_EXACT_MANTISSA && power >= -LARGEST_EXACT_POWER && power <= LARGEST_EXACT_POWER) {
      const double mantissa = static_cast<double>(token.mantissa);
      const double magnitude =
          power >= 0 ? mantissa * EXACT_POWERS_OF_TEN[power] : mantissa / EXACT_POWERS_OF_TEN[-power];
      return {EVAL_OK, token.end, token.negative ? -magnitude : magnitude};
    }
  }
  double value = 0;
  if (!convert_text(text, token, value)) return {EVAL_BAD_NUMBER, token.end, 0};
  return {EVAL_OK, token.end, value};
}

}  // namespace

int start_error(const char* text, int start) {
  if (text == nullptr || start < 0) return 0;
  const size_t length = strnlen(text, MAX_TEXT_LENGTH + 1);
  if (length > MAX_TEXT_LENGTH) return MAX_TEXT_LENGTH;
  if (static_cast<size_t>(start) > length) return start;
  return EVAL_OK;
}

// The literal grammar:
//   [ "-" ] digits [ "." digits ] | "." digits,  then optionally  ("e"|"E") [ "-" ] digits.
// A minus, a point or an e that is not followed as the grammar needs is a
// syntax error at the character that breaks it; anything else ends the token.
ScanStep scan_number_from(const char* text, int start) {
  NumberToken token;
  token.start = start;
  token.negative = text[start] == '-';
  const int first_digit = start + (token.negative ? 1 : 0);
  int j = read_digits(text, first_digit, token);
  if (j == first_digit && (token.negative || text[j] != '.')) return {j, 0, 0};
  if (text[j] == '.') {
    const int fraction = ++j;
    j = read_digits(text, j, token);
    if (j == fraction) return {j, 0, 0};
    token.scale = fraction - j;
  }
  if (text[j] == 'e' || text[j] == 'E') {
    ++j;
    const bool exponent_negative = text[j] == '-';
    if (exponent_negative) ++j;
    if (!is_digit(text[j])) return {j, 0, 0};
    j = read_exponent(text, j, token.exponent);
    if (exponent_negative) token.exponent = -token.exponent;
  }
  token.end = j - 1;
  if (token.end - start > NUMBER_TOKEN_CAPACITY - 1) return {EVAL_BAD_NUMBER, token.end, 0};
  return convert_number(text, token);
}

EvalResult scan_number(const char* text, int16_t start) {
  const int error = start_error(text, start);
  if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  return to_eval_result(scan_number_from(text, start));
}
