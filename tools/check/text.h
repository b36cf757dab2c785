// Small text helpers of curvplot-check: numbers that read back to the same
// double, numbers read in the C locale, and lines shown with a caret.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back to exactly this double ("0.1", "-0", "inf").
std::string format_number(double value);

// A whole argument read as a double in the C locale, whatever the process
// locale is; an optional leading "+" is allowed. Nothing when any of it does not read.
std::optional<double> parse_number(std::string_view text);

// A line shown on the terminal with a caret under the character at `column`
// (0-based byte index): control characters are written as ^I, ^M, ^@ and so
// on, and a very long line is cut after the caret. Two lines, each ending in "\n".
std::string caret_display(std::string_view line, int column);

// The line with its control characters written as ^I, ^M, ^@ ...
std::string printable(std::string_view line);
