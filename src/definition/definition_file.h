// The definition file's format: range lines and expression lines in turn,
// each pair one piece; the first piece whose open interval holds x wins.
#pragma once

#include "definition/function_source.h"
#include "platform/text_file.h"

// Both kinds of line keep up to 255 characters; the rest of a longer line is
// read and dropped, so every later line keeps its role.
constexpr int RANGE_LINE_CAPACITY = 256;
constexpr int EXPRESSION_LINE_CAPACITY = 256;

// The largest finite double: a bound that is missing or fails stands for it.
constexpr double OPEN_BOUND = 1.7976931348623157e308;

// Reads the next line as a range line and tests lo < x < hi. False at the
// end of the file and for a line that holds a lower-case x.
bool range_line_matches(TextFile& file, double x);

// Reads the next line as an expression line and evaluates it at x; 0 at the
// end of the file or when the expression fails.
double expression_line_value(TextFile& file, double x);

// Scans the file from its start for the first piece that holds x.
FunctionAnswer scan_definition(TextFile& file, double x);

// The same scan from where the file stands, which is the start of a range line.
FunctionAnswer scan_definition_onward(TextFile& file, double x);
