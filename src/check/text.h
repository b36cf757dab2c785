// Small text helpers of curvplot-check: numbers that read back to the same
// double, numbers read in the C locale, and lines shown with a caret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back to exactly this double ("0.1", "-0", "inf").
std::string format_number(double value);

// A whole argument read as a double in the C locale, whatever the process
// locale is; an optional leading "+" is allowed. Nothing when any of it does not read.
std::optional<double> parse_number(std::string_view text);

// The signs the check writes beyond ASCII ("−∞", "+∞", "…"), or their ASCII
// forms ("-inf", "+inf", "...") for a terminal that takes no UTF-8; Unicode
// until told otherwise.
void use_unicode_signs(bool unicode);
const char* minus_infinity_sign();
const char* plus_infinity_sign();
const char* ellipsis_sign();

// The bytes of a line that a caret display quotes, from first to end: the
// whole of a short line, else a stretch around the caret, so that a quote
// stays short wherever the caret lies in however long a line.
struct QuoteWindow {
  size_t first, end;
};
QuoteWindow quote_window(size_t column, size_t length);

// A line shown on the terminal with a caret under the byte at `column`
// (0-based; it may stand just past the line's end). `from_first` holds the
// line's bytes from quote_window(column, length).first on, as many of the
// window as there are, and length is the line's whole length. Control
// characters are written as ^I, ^M, ^@ and so on, and an ellipsis stands for
// what the window leaves out at either end. Two lines, each ending in "\n".
std::string caret_display(std::string_view from_first, size_t column, size_t length);

// The same for a line held whole.
std::string quote_line(std::string_view line, size_t column);

// Where a diagnostic points, as compilers write it: "NAME:LINE:COLUMN".
std::string location_text(std::string_view name, int64_t line, size_t column);

// The line with its control characters written as ^I, ^M, ^@ ...
std::string printable(std::string_view line);
