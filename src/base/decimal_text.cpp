#include "base/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/c_locale_number.h"

namespace {

// ---- Text ------------------------------------------------------------------

// Appends count bytes of text to out[length ...]; false when they do not fit.
bool append(char* out, int& length, const char* text, int count) {
  if (count < 0 || length + count >= DECIMAL_TEXT_SIZE) return false;
  std::memcpy(out + length, text, static_cast<size_t>(count));
  length += count;
  out[length] = '\0';
  return true;
}

bool append_zeros(char* out, int& length, int count) {
  if (count < 0 || length + count >= DECIMAL_TEXT_SIZE) return false;
  std::memset(out + length, '0', static_cast<size_t>(count));
  length += count;
  out[length] = '\0';
  return true;
}

// digits (n of them) times 10^e in scientific form: "2.5e-09", or "2.5e-9"
// when compact.
bool write_scientific(const char* digits, int n, int e, bool compact, char* out, int& length) {
  if (!append(out, length, digits, 1)) return false;
  if (n > 1 && !(append(out, length, ".", 1) && append(out, length, digits + 1, n - 1))) return false;
  const int exponent = e + n - 1;
  const char* sign = exponent < 0 ? "-" : compact ? "" : "+";
  if (!append(out, length, "e", 1) || !append(out, length, sign, static_cast<int>(std::strlen(sign)))) return false;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (!compact && magnitude < 10 && !append(out, length, "0", 1)) return false;
  char number[8];
  const char* end = std::to_chars(number, number + sizeof number, magnitude).ptr;
  return append(out, length, number, static_cast<int>(end - number));
}

// digits (n of them) times 10^e in fixed form: "2000", "0.25", "0.0001".
bool write_fixed(const char* digits, int n, int e, char* out, int& length) {
  if (e >= 0) return append(out, length, digits, n) && append_zeros(out, length, e);
  if (n > -e)
    return append(out, length, digits, n + e) && append(out, length, ".", 1) && append(out, length, digits + n + e, -e);
  return append(out, length, "0.", 2) && append_zeros(out, length, -e - n) && append(out, length, digits, n);
}

// d without trailing zeros in its digits: 2500 × 10^-3 is 25 × 10^-1.
Decimal trimmed(Decimal d) {
  while (d.digits != 0 && d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  return d;
}

// The text of d in the notation and its length; -1 when it does not fit.
int write_in(Decimal d, Notation notation, char* out) {
  d = trimmed(d);
  if (d.digits == 0) {
    std::strcpy(out, "0");
    return 1;
  }
  char digits[24];
  const uint64_t magnitude = d.digits < 0 ? 0 - static_cast<uint64_t>(d.digits) : static_cast<uint64_t>(d.digits);
  const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  int length = 0;
  out[0] = '\0';
  if (d.digits < 0 && !append(out, length, "-", 1)) return -1;
  const bool written = notation == Notation::FIXED
                           ? write_fixed(digits, n, d.exponent, out, length)
                           : write_scientific(digits, n, d.exponent, notation == Notation::COMPACT, out, length);
  return written ? length : -1;
}

// ---- Exact comparison --------------------------------------------------------
// Natural numbers of up to WORDS × 32 bits, in fixed storage: the decimals and
// the extended values compared here are within the doubles' exponent range,
// and 5^400 times a 64-bit significand has about 1,000 bits.

constexpr int WORDS = 80;
constexpr int LARGEST_POWER = 400;  // of 10 or 5 this compares with

struct Natural {
  uint32_t word[WORDS];  // least significant first
  int count;             // words in use; the top one nonzero
  bool overflow;         // a result did not fit: the comparison is abandoned
};

Natural natural(uint64_t v) {
  Natural n{};
  n.word[0] = static_cast<uint32_t>(v);
  n.word[1] = static_cast<uint32_t>(v >> 32);
  n.count = n.word[1] != 0 ? 2 : n.word[0] != 0 ? 1 : 0;
  return n;
}

void multiply(Natural& n, uint32_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < n.count; ++i) {
    const uint64_t product = static_cast<uint64_t>(n.word[i]) * factor + carry;
    n.word[i] = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
  if (carry == 0) return;
  if (n.count == WORDS) {
    n.overflow = true;
    return;
  }
  n.word[n.count++] = static_cast<uint32_t>(carry);
}

// n × 5^k, in steps of 5^13, the largest power of 5 below 2^32.
void multiply_by_power_of_five(Natural& n, int k) {
  for (; k >= 13 && !n.overflow; k -= 13) multiply(n, 1220703125u);
  uint32_t rest = 1;
  for (; k > 0; --k) rest *= 5;
  multiply(n, rest);
}

void multiply_by_power_of_ten(Natural& n, int k) {
  multiply_by_power_of_five(n, k);
  for (; k > 0 && !n.overflow; k -= 31) multiply(n, uint32_t{1} << (k < 31 ? k : 31));
}

void shift_left(Natural& n, int bits) {
  const int words = bits / 32, rest = bits % 32;
  if (n.count == 0) return;
  if (n.count + words + 1 > WORDS) {
    n.overflow = true;
    return;
  }
  n.word[n.count + words] = 0;
  for (int i = n.count - 1; i >= 0; --i) {
    const uint64_t moved = static_cast<uint64_t>(n.word[i]) << rest;
    n.word[i + words + 1] |= static_cast<uint32_t>(moved >> 32);
    n.word[i + words] = static_cast<uint32_t>(moved);
  }
  for (int i = 0; i < words; ++i) n.word[i] = 0;
  n.count += words + 1;
  while (n.count > 0 && n.word[n.count - 1] == 0) --n.count;
}

int bit_length(const Natural& n) {
  if (n.count == 0) return 0;
  uint32_t top = n.word[n.count - 1];
  int bits = (n.count - 1) * 32;
  for (; top != 0; top >>= 1) ++bits;
  return bits;
}

int compare(const Natural& a, const Natural& b) {
  if (a.count != b.count) return a.count < b.count ? -1 : 1;
  for (int i = a.count - 1; i >= 0; --i)
    if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
  return 0;
}

Natural sum(const Natural& a, const Natural& b) {
  Natural s{};
  uint64_t carry = 0;
  const int count = a.count > b.count ? a.count : b.count;
  for (int i = 0; i < count; ++i) {
    const uint64_t total = uint64_t{i < a.count ? a.word[i] : 0u} + (i < b.count ? b.word[i] : 0u) + carry;
    s.word[i] = static_cast<uint32_t>(total);
    carry = total >> 32;
  }
  s.count = count;
  if (carry != 0 && count < WORDS) s.word[s.count++] = static_cast<uint32_t>(carry);
  s.overflow = a.overflow || b.overflow || (carry != 0 && count == WORDS);
  return s;
}

// a - b for a >= b.
Natural difference(const Natural& a, const Natural& b) {
  Natural d{};
  int64_t borrow = 0;
  for (int i = 0; i < a.count; ++i) {
    int64_t part = int64_t{a.word[i]} - (i < b.count ? b.word[i] : 0u) - borrow;
    borrow = part < 0 ? 1 : 0;
    if (part < 0) part += int64_t{1} << 32;
    d.word[i] = static_cast<uint32_t>(part);
  }
  d.count = a.count;
  while (d.count > 0 && d.word[d.count - 1] == 0) --d.count;
  d.overflow = a.overflow || b.overflow;
  return d;
}

// A signed number magnitude × 10^exponent, or magnitude × 2^exponent.
struct Signed {
  bool negative;
  Natural magnitude;
  int exponent;
};

// The extended value as sign, 64-bit significand and power of two.
struct ExtendedParts {
  bool finite;
  bool negative;
  uint64_t significand;
  int exponent;  // the value is significand × 2^exponent
};

[[maybe_unused]] ExtendedParts parts_of(const SoftExtended& x) {
  if (x.kind == SoftExtended::ZERO) return {true, x.negative, 0, 0};
  if (x.kind != SoftExtended::FINITE) return {false, false, 0, 0};
  return {true, x.negative, x.significand, x.exponent - 63};
}

#if LDBL_MANT_DIG == 64
[[maybe_unused]] ExtendedParts parts_of(const NativeExtended& x) {
  if (!std::isfinite(x.value)) return {false, false, 0, 0};
  if (x.value == 0) return {true, std::signbit(x.value), 0, 0};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(x.value), &exponent);
  return {true, x.value < 0, static_cast<uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}
#endif

// a + b as one signed decimal over the lesser exponent; overflow when their
// exponents are too far apart.
Signed decimal_sum(Decimal a, Decimal b) {
  const int base = a.digits == 0 ? b.exponent : b.digits == 0 ? a.exponent : std::min(a.exponent, b.exponent);
  Signed terms[2];
  const Decimal both[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const int64_t d = both[i].digits;
    terms[i] = {d < 0, natural(d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d)), base};
    const int shift = both[i].exponent - base;
    if (d != 0 && shift > LARGEST_POWER) terms[i].magnitude.overflow = true;
    if (d != 0 && !terms[i].magnitude.overflow) multiply_by_power_of_ten(terms[i].magnitude, shift);
  }
  if (terms[0].negative == terms[1].negative)
    return {terms[0].negative, sum(terms[0].magnitude, terms[1].magnitude), base};
  const bool first_larger = compare(terms[0].magnitude, terms[1].magnitude) >= 0;
  const Signed& larger = first_larger ? terms[0] : terms[1];
  const Signed& smaller = first_larger ? terms[1] : terms[0];
  return {larger.negative, difference(larger.magnitude, smaller.magnitude), base};
}

// Compares p × 2^a with q × 2^b; 2 on overflow.
int compare_scaled(Natural p, int a, Natural q, int b) {
  if (p.overflow || q.overflow) return 2;
  if (p.count == 0 || q.count == 0) return p.count == 0 ? (q.count == 0 ? 0 : -1) : 1;
  const int64_t top_p = int64_t{bit_length(p)} + a, top_q = int64_t{bit_length(q)} + b;
  if (top_p != top_q) return top_p < top_q ? -1 : 1;
  if (a > b) shift_left(p, a - b);
  if (b > a) shift_left(q, b - a);
  if (p.overflow || q.overflow) return 2;
  return compare(p, q);
}

// Compares magnitude × 10^e with significand × 2^q, both positive or zero.
int compare_magnitudes(Natural decimal, int e, uint64_t significand, int q) {
  if (e > LARGEST_POWER || e < -LARGEST_POWER) return 2;
  Natural binary = natural(significand);
  if (e >= 0) multiply_by_power_of_five(decimal, e);
  else multiply_by_power_of_five(binary, -e);
  return compare_scaled(decimal, e, binary, q);
}

}  // namespace

int decimal_exponent(double v) {
  char text[40];
  char* end = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::scientific).ptr;
  *end = '\0';
  const char* e = std::strchr(text, 'e') + 1;
  if (*e == '+') ++e;
  int exponent = 0;
  std::from_chars(e, end, exponent);
  return exponent;
}

double decimal_value(int64_t d, int e) {
  char text[48];
  char* end = std::to_chars(text, text + 24, d).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, e).ptr;
  *end = '\0';
  return convert_in_c_locale(text).value;
}

Extended approximate_decimal(Decimal d) {
  Extended power{1.0}, factor{10.0};
  for (int k = d.exponent < 0 ? -d.exponent : d.exponent; k > 0; k >>= 1, factor = factor * factor)
    if ((k & 1) != 0) power = power * factor;
  // Below 2^53 the digits are exact in a double.
  const Extended digits{static_cast<double>(d.digits)};
  return d.exponent < 0 ? digits / power : digits * power;
}

bool write_decimal(Decimal d, Notation notation, char* out) {
  char text[DECIMAL_TEXT_SIZE];
  if (write_in(d, notation, text) < 0) return false;
  std::strcpy(out, text);
  return true;
}

Notation shorter_notation(Decimal d, Notation scientific) {
  char text[DECIMAL_TEXT_SIZE];
  const int fixed_length = write_in(d, Notation::FIXED, text);
  const int scientific_length = write_in(d, scientific, text);
  return scientific_length >= 0 && (fixed_length < 0 || scientific_length < fixed_length) ? scientific
                                                                                          : Notation::FIXED;
}

bool fits(Decimal d, Notation notation) {
  char text[DECIMAL_TEXT_SIZE];
  return write_in(d, notation, text) >= 0;
}

int compare_decimal_sum(Decimal a, Decimal b, Extended x) {
  const ExtendedParts parts = parts_of(x);
  if (!parts.finite) return 2;
  const Signed d = decimal_sum(a, b);
  if (d.magnitude.overflow) return 2;
  const bool d_zero = d.magnitude.count == 0, x_zero = parts.significand == 0;
  if (d_zero && x_zero) return 0;
  if (d_zero) return parts.negative ? 1 : -1;
  if (x_zero || d.negative != parts.negative) return d.negative ? -1 : 1;
  const int c = compare_magnitudes(d.magnitude, d.exponent, parts.significand, parts.exponent);
  return c == 2 ? 2 : d.negative ? -c : c;
}

// Most sums lie far inside or far outside the interval beside the error of
// their extended values (a few units of the last of 64 bits, in
// approximate_decimal, and one rounding of the sum): those are told by the
// extended values, the rest exactly.
bool decimal_sum_lies_in(Decimal a, Decimal b, Extended lo, Extended hi) {
  const Extended x = approximate_decimal(a), y = approximate_decimal(b), sum = x + y;
  const Extended size = (x < Extended{0.0} ? -x : x) + (y < Extended{0.0} ? -y : y);
  const Extended error = size * 0x1p-55;
  const bool bounded = -Extended{DBL_MAX} * 4 < lo && hi < Extended{DBL_MAX} * 4;
  if (bounded && lo < sum - error && sum + error < hi) return true;
  if (bounded && (sum + error < lo || hi < sum - error)) return false;
  const int below = compare_decimal_sum(a, b, lo), above = compare_decimal_sum(a, b, hi);
  return (below == 0 || below == 1) && (above == 0 || above == -1);
}

void write_shortest_double(double v, char* out, size_t size) {
  if (size == 0) return;
  char text[40] = "nan";  // whatever its sign bit says
  if (!std::isnan(v)) *std::to_chars(text, text + sizeof text - 1, v).ptr = '\0';
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}
