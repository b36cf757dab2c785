// Number text converted as the C locale reads it, whatever the process
// locale is: a point is the decimal mark everywhere.
#pragma once

struct CLocaleNumber {
  bool converted;     // false when no C locale could be had
  double value;       // strtod's value: an overflow gives an infinity, an underflow zero or a denormal
  bool out_of_range;  // strtod reported ERANGE
};

// Converts the number at the start of the terminated text with strtod in the C locale.
CLocaleNumber convert_in_c_locale(const char* text);
