// Fills in, for the WebAssembly build only, what its C++ library (libc++ 13)
// does not have yet and the core uses: std::bit_cast, and std::to_chars and
// std::from_chars for double. Included ahead of every file of that build by
// cmake/wasm-emscripten.cmake; the native builds never see it.
#pragma once

#ifdef __cplusplus
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

namespace web_compat {

// Copies text to [first, last), or fails with value_too_large.
inline to_chars_result copy_text(char* first, char* last, const char* text, size_t length) {
  if (length > static_cast<size_t>(last - first)) return {last, errc::value_too_large};
  memcpy(first, text, length);
  return {first + length, errc()};
}

// The fixed form of the significant digits d1..dn times 10^exponent.
inline size_t fixed_form(const char* digits, int count, int exponent, char* out) {
  size_t n = 0;
  if (exponent < 0) {
    out[n++] = '0';
    out[n++] = '.';
    for (int i = 0; i < -exponent - 1; ++i) out[n++] = '0';
    for (int i = 0; i < count; ++i) out[n++] = digits[i];
    return n;
  }
  for (int i = 0; i < count; ++i) {
    if (i == exponent + 1) out[n++] = '.';
    out[n++] = digits[i];
  }
  for (int i = count; i <= exponent; ++i) out[n++] = '0';
  return n;
}

}  // namespace web_compat

// The shortest text that reads back as value, in the fixed or the scientific
// form, whichever is shorter (fixed on a tie), as the standard asks: the
// correctly rounded digits of the fewest places that read back exactly.
inline to_chars_result to_chars(char* first, char* last, double value) {
  if (isnan(value)) return web_compat::copy_text(first, last, signbit(value) ? "-nan" : "nan", signbit(value) ? 4 : 3);
  if (isinf(value)) return web_compat::copy_text(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
  char scientific[40];
  int length = 0;
  for (int precision = 0; precision < 17; ++precision) {
    length = snprintf(scientific, sizeof scientific, "%.*e", precision, value);
    if (strtod(scientific, nullptr) == value) break;
  }
  const char* text = scientific;
  const bool negative = *text == '-';
  if (negative) ++text;
  char digits[20];
  int count = 0;
  const char* c = text;
  for (; *c != 'e'; ++c)
    if (*c != '.') digits[count++] = *c;
  const int exponent = atoi(c + 1);
  while (count > 1 && digits[count - 1] == '0') --count;
  char fixed[400];
  size_t n = 0;
  if (negative) fixed[n++] = '-';
  if (value == 0) {
    fixed[n++] = '0';
  } else {
    n += web_compat::fixed_form(digits, count, exponent, fixed + n);
  }
  // The scientific form with the digits only as many as needed and an
  // exponent of at least two digits, as printf writes it.
  char shortest[40];
  size_t m = 0;
  if (negative) shortest[m++] = '-';
  shortest[m++] = digits[0];
  if (count > 1) {
    shortest[m++] = '.';
    for (int i = 1; i < count; ++i) shortest[m++] = digits[i];
  }
  m += static_cast<size_t>(snprintf(shortest + m, sizeof shortest - m, "e%c%02d", exponent < 0 ? '-' : '+',
                                    exponent < 0 ? -exponent : exponent));
  (void)length;
  if (n <= m) return web_compat::copy_text(first, last, fixed, n);
  return web_compat::copy_text(first, last, shortest, m);
}

// printf's %.*g, %.*e or %.*f of value, as the standard defines these forms.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  const char* pattern = format == chars_format::scientific ? "%.*e" : format == chars_format::fixed ? "%.*f" : "%.*g";
  char text[1500];
  const int length = snprintf(text, sizeof text, pattern, precision, value);
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return {last, errc::value_too_large};
  return web_compat::copy_text(first, last, text, static_cast<size_t>(length));
}

namespace web_compat {

// The fewest digits after the point with which printf's pattern ("%.*e" or
// "%.*f") writes value so that it reads back exactly, at most limit.
inline int shortest_precision(const char* pattern, double value, int limit) {
  char text[1500];
  for (int precision = 0; precision < limit; ++precision) {
    snprintf(text, sizeof text, pattern, precision, value);
    if (strtod(text, nullptr) == value) return precision;
  }
  return limit;
}

}  // namespace web_compat

// The shortest text of value in the form asked for that reads back as value:
// printf's %e or %f with the fewest digits that do, or for general %g with
// as many significant digits as the shortest %e has.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  if (!isfinite(value) || format == chars_format::hex) return to_chars(first, last, value, format, -1);
  if (format == chars_format::scientific)
    return to_chars(first, last, value, format, web_compat::shortest_precision("%.*e", value, 17));
  if (format == chars_format::fixed)
    return to_chars(first, last, value, format, web_compat::shortest_precision("%.*f", value, 1100));
  return to_chars(first, last, value, format, web_compat::shortest_precision("%.*e", value, 17) + 1);
}

// A decimal number as strtod reads it (the C locale is the only one this
// build has), without the leading blanks or plus sign that strtod allows.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
    return {first, errc::invalid_argument};
  char text[1024];
  const size_t length =
      static_cast<size_t>(last - first) < sizeof text - 1 ? static_cast<size_t>(last - first) : sizeof text - 1;
  memcpy(text, first, length);
  text[length] = '\0';
  char* end = nullptr;
  errno = 0;
  const double read = strtod(text, &end);
  if (end == text) return {first, errc::invalid_argument};
  if (errno == ERANGE && isinf(read)) return {first + (end - text), errc::result_out_of_range};
  value = read;
  return {first + (end - text), errc()};
}

}  // namespace std
#endif
