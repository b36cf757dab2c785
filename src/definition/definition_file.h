// The definition file's format: range lines and expression lines in turn,
// each pair one piece; the first piece whose open interval holds x wins.
// Both kinds of line are read by the line rule of files/text_line.h and
// keep up to TEXT_LINE_CAPACITY - 1 characters; the rest of a longer line is
// read and dropped, so every later line keeps its role.
#pragma once

#include <cstdint>
#include <vector>

#include "base/redraw_check.h"
#include "definition/function_source.h"
#include "files/text_file.h"

// The largest finite double: a bound that is missing or fails stands for it.
constexpr double OPEN_BOUND = 1.7976931348623157e308;

// Where the parts of a range line lie. Its text ends at its first NUL; the
// bounds are separated by its first comma; a lower-case x anywhere, even
// inside a name such as exp(, means the line never matches.
struct RangeLineParts {
  int comma;  // index of the first comma; `end` when there is none
  int end;    // index of the terminating NUL
  int x;      // index of the first lower-case x; -1 when there is none
};
RangeLineParts split_range_line(const char* line);

// A range line's bounds: a bound that is empty or fails leaves its end open.
// The bounds hold no x, so they are the same for every x.
struct RangeBounds {
  double lo, hi;
  bool holds_x;  // the line holds a lower-case x: it never matches
};
RangeBounds read_range_line(const char* line);

// The line's interval holds x: lo < x < hi, and no lower-case x in the line.
inline bool range_holds(const RangeBounds& range, double x) { return !range.holds_x && range.lo < x && x < range.hi; }

// An expression line's text, length characters before its terminator,
// evaluated at the x last bound by set_variable_x; 0 when it fails.
double expression_text_value(const char* line, int length);

// Scans the file from its start for the first piece that holds x, reading
// the file again, so an edit saved into the open file shows at once. The
// expression of a piece that does not match is passed over unevaluated.
// When piece is given, it is set to the answering piece's number, counted
// from 1 in file order, or 0 when no piece holds x.
FunctionAnswer scan_definition(TextFile& file, double x, int64_t* piece = nullptr);

// The columns of one pass over a file: their x, in any order, and what the
// scan answers at each. The vectors keep their room from pass to pass, so an
// unchanged number of columns allocates nothing.
struct ColumnScan {
  std::vector<double> xs;
  std::vector<FunctionReading> readings;  // readings[i] answers xs[i]
  std::vector<int32_t> order;             // the columns whose x is no NaN, by increasing x
  std::vector<int32_t> next_open;         // for a place in order: the first place from it whose column is not taken
  std::vector<int32_t> taken;             // the columns the piece being read took
};

// Sizes the scan for count columns; their x are then set in xs.
void size_column_scan(ColumnScan& scan, int count);

// Answers every column of the scan in one pass over the file from its start,
// exactly as scan_definition answers each x alone: each piece, as it is read,
// takes the columns its interval holds that no earlier piece took, and the
// pass ends once every column is taken. The check is asked every so many
// pieces; false, with the readings unfinished, when it stopped the pass.
bool scan_definition_columns(TextFile& file, ColumnScan& scan, RedrawCheck& check);
