#include "interaction/title.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* MINUS_SIGN = "\u2212";
constexpr int NUMBER_SIZE = 64;
constexpr int MAX_SIGNIFICANT_DIGITS = 17;

// A text being built in a caller's buffer; what does not fit is dropped
// whole, so a character of several UTF-8 bytes is never cut in half.
struct TitleText {
  char* out;
  size_t size;
  size_t length;
  bool full;  // something did not fit; nothing more is added
};

TitleText start_text(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return {out, size, 0, size == 0};
}

// Appends the bytes of one piece, or as many whole UTF-8 characters of it as fit.
void append(TitleText& text, const char* piece) {
  if (text.full) return;
  size_t count = std::strlen(piece);
  if (text.length + count + 1 > text.size) {
    count = text.size - 1 - text.length;
    while (count > 0 && (static_cast<unsigned char>(piece[count]) & 0xC0) == 0x80) --count;
    text.full = true;
  }
  std::memcpy(text.out + text.length, piece, count);
  text.length += count;
  text.out[text.length] = '\0';
}

// Appends a whole number in decimal digits, as a count is written.
void append_count(TitleText& text, int64_t count) {
  char digits[24];
  *std::to_chars(digits, digits + sizeof digits - 1, count).ptr = '\0';
  append(text, digits);
}

// Appends number text, written with '-' by the conversion, with the minus sign
// of typeset text instead.
void append_number_text(TitleText& text, const char* number) {
  for (const char* c = number; *c != '\0'; ++c) {
    const char single[2] = {*c, '\0'};
    append(text, *c == '-' ? MINUS_SIGN : single);
  }
}

// The shortest text that reads back as exactly value.
void append_exact(TitleText& text, double value) {
  char number[NUMBER_SIZE];
  const auto end = std::to_chars(number, number + NUMBER_SIZE - 1, value).ptr;
  *end = '\0';
  append_number_text(text, number);
}

// value to as many digits as pixels of width step tell apart: the last digit
// shown is the first one smaller than step. A value smaller than that digit
// rounds to 0 or to the digit itself.
void append_to_step(TitleText& text, double value, double step) {
  if (!std::isfinite(value) || !std::isfinite(step) || !(step > 0)) {
    append_exact(text, value);
    return;
  }
  const int step_digit = static_cast<int>(std::floor(std::log10(step)));
  const int lead_digit = value == 0 ? step_digit - 1 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int significant = lead_digit - step_digit + 1;
  if (significant < 1) {
    const double digit = std::pow(10.0, step_digit);
    append_exact(text, std::fabs(value) < digit / 2 ? 0.0 : std::copysign(digit, value));
    return;
  }
  const int precision = significant < MAX_SIGNIFICANT_DIGITS ? significant : MAX_SIGNIFICANT_DIGITS;
  char number[NUMBER_SIZE];
  const auto end = std::to_chars(number, number + NUMBER_SIZE - 1, value, std::chars_format::general, precision).ptr;
  *end = '\0';
  append_number_text(text, number);
}

// A function's value as the title shows it: to six significant digits, or
// finer where a hundredth of a pixel's row needs more.
void append_value(TitleText& text, const View& view, double value) {
  const double row_step = 1 / view.yscale / 100;
  const double relative_step = std::fabs(value) * 1e-5;
  append_to_step(text, value, value != 0 && relative_step < row_step ? relative_step : row_step);
}

// "f(1.26) = 1.5876 (piece 2)" for the only function; "f2 = …" for the
// second of several, the first of which also names the x.
void append_reading(TitleText& text, const View& view, double x, const FunctionReading& reading, int index, int count) {
  if (index > 0) append(text, ", ");
  append(text, "f");
  if (count > 1) append_count(text, index + 1);
  if (index == 0) {
    append(text, "(");
    append_to_step(text, x, view.xscale);
    append(text, ")");
  }
  if (!reading.defined) {
    append(text, " undefined");
    return;
  }
  append(text, " = ");
  append_value(text, view, reading.value);
  if (reading.piece > 0) {
    append(text, " (piece ");
    append_count(text, reading.piece);
    append(text, ")");
  }
}

// "curvplot — x mX … MX, y mY … MY, grid GX × GY on|off", with "N functions, "
// before the x when the picture holds several, and before that the picture's
// size ("1920×1080, ") when it is not 640x480.
void append_view(TitleText& text, const View& view, int function_count) {
  append(text, "curvplot \u2014 ");
  if (view.width != DEFAULT_WIDTH || view.height != DEFAULT_HEIGHT) {
    append_count(text, view.width);
    append(text, "\u00d7");
    append_count(text, view.height);
    append(text, ", ");
  }
  if (function_count > 1) {
    append_count(text, function_count);
    append(text, " functions, ");
  }
  append(text, "x ");
  append_exact(text, view.mX);
  append(text, " \u2026 ");
  append_exact(text, view.MX);
  append(text, ", y ");
  append_exact(text, view.mY);
  append(text, " \u2026 ");
  append_exact(text, view.MY);
  append(text, ", grid ");
  append_exact(text, view.GX);
  append(text, " \u00d7 ");
  append_exact(text, view.GY);
  append(text, view.grid_on != 0 ? " on" : " off");
}

}  // namespace

void format_view_title(const View& view, char* out, size_t size, int function_count) {
  TitleText text = start_text(out, size);
  append_view(text, view, function_count);
}

// The plane point of a pixel by the View's mapping, with the extended
// intermediates the plotting formulas use; each shown to a pixel's width.
void format_cursor_title(const View& view, int px, int py, char* out, size_t size, int function_count,
                         const FunctionReading* readings) {
  TitleText text = start_text(out, size);
  append_view(text, view, function_count);
  const double x = static_cast<double>(column_x(view, px));
  const double y = static_cast<double>(row_y(view, py));
  append(text, " \u2014 x = ");
  append_to_step(text, x, view.xscale);
  append(text, ", y = ");
  append_to_step(text, y, 1 / view.yscale);
  if (readings == nullptr) return;
  append(text, " \u2014 ");
  for (int i = 0; i < function_count; ++i) append_reading(text, view, x, readings[i], i, function_count);
}

// The x is the one sample_column passes to the function: the column's x
// rounded to double.
void format_pointer_title(const View& view, int px, int py, char* out, size_t size) {
  const int count = function_source_count();
  FunctionReading readings[MAX_FUNCTION_FILES];
  const double x = static_cast<double>(column_x(view, px));
  for (int i = 0; i < count; ++i) readings[i] = source_reading(i, x);
  format_cursor_title(view, px, py, out, size, count, readings);
}
