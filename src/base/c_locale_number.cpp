/*
 * Parses numbers through one locale object, created on the first call and reused afterwards.
 */
#include "base/c_locale_number.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>

CLocaleNumber convert_in_c_locale(const char* text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c_locale == static_cast<locale_t>(0)) return {false, 0, false};
  // Success leaves errno alone, so an earlier ERANGE would look like this call's.
  errno = 0;
  const double value = strtod_l(text, nullptr, c_locale);
  return {true, value, errno == ERANGE};
}
