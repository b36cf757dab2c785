#include "definition/definition_file.h"

#include <algorithm>

#include "expr/eval.h"

namespace {

// The pieces a pass reads between two questions to its check: a few
// microseconds' worth, so that the clock is not read once a piece.
constexpr int64_t PIECES_BETWEEN_CHECKS = 256;

// The value of text[first .. last], or fallback when it does not evaluate.
// The reader's lines are terminated within their capacity, so the evaluator
// need not measure them.
double value_or(const char* text, int first, int last, double fallback) {
  const EvalResult r = eval_terminated_range(text, static_cast<int16_t>(first), static_cast<int16_t>(last));
  return r.status == EVAL_OK ? r.value : fallback;
}

}  // namespace

RangeLineParts split_range_line(const char* line) {
  RangeLineParts parts{-1, -1, -1};
  int i = 0;
  for (; line[i] != '\0'; ++i) {
    if (line[i] == ',' && parts.comma < 0) parts.comma = i;
    if (line[i] == 'x' && parts.x < 0) parts.x = i;
  }
  parts.end = i;
  if (parts.comma < 0) parts.comma = i;
  return parts;
}

RangeBounds read_range_line(const char* line) {
  const RangeLineParts parts = split_range_line(line);
  if (parts.x >= 0) return {-OPEN_BOUND, OPEN_BOUND, true};
  const double lo = value_or(line, 0, parts.comma - 1, -OPEN_BOUND);
  const double hi = parts.comma < parts.end ? value_or(line, parts.comma + 1, parts.end - 1, OPEN_BOUND) : OPEN_BOUND;
  return {lo, hi, false};
}

// The evaluation runs to the line's first NUL, which is the end of its text;
// the line's length, never short of it, is the last position passed.
double expression_text_value(const char* line, int length) { return value_or(line, 0, length, 0); }

FunctionAnswer scan_definition(TextFile& file, double x, int64_t* piece) {
  rewind_text_file(file);
  char line[TEXT_LINE_CAPACITY];
  int64_t number = 0;
  if (piece != nullptr) *piece = 0;
  while (!file.at_end) {
    if (read_text_line(file, line, TEXT_LINE_CAPACITY) < 0) break;
    ++number;
    if (range_holds(read_range_line(line), x)) {
      if (piece != nullptr) *piece = number;
      set_variable_x(x);
      const int length = read_text_line(file, line, TEXT_LINE_CAPACITY);
      return {true, length < 0 ? 0 : expression_text_value(line, length)};
    }
    skip_text_line(file);
  }
  return {false, 0};
}

namespace {

// The first place from `at` on whose column is still open; the places past
// the end count as one. Halves the paths it walks.
int32_t first_open(std::vector<int32_t>& next_open, int32_t at) {
  while (next_open[static_cast<size_t>(at)] != at) {
    const int32_t next = next_open[static_cast<size_t>(next_open[static_cast<size_t>(at)])];
    next_open[static_cast<size_t>(at)] = next;
    at = next;
  }
  return at;
}

// Puts the columns whose x is no NaN in order of x and opens them all;
// returns how many there are. A NaN is held by no interval.
int32_t open_columns(ColumnScan& scan) {
  scan.order.clear();
  for (size_t i = 0; i < scan.xs.size(); ++i) {
    scan.readings[i] = {false, 0, 0};
    if (scan.xs[i] == scan.xs[i]) scan.order.push_back(static_cast<int32_t>(i));
  }
  const auto before = [&](int32_t a, int32_t b) {
    const double xa = scan.xs[static_cast<size_t>(a)], xb = scan.xs[static_cast<size_t>(b)];
    return xa < xb || (xa == xb && a < b);
  };
  std::sort(scan.order.begin(), scan.order.end(), before);  // in place: no room is allocated
  const auto open = static_cast<int32_t>(scan.order.size());
  scan.next_open.resize(scan.order.size() + 1);
  for (int32_t at = 0; at <= open; ++at) scan.next_open[static_cast<size_t>(at)] = at;
  return open;
}

// The first place in order whose x is above lo.
int32_t first_above(const ColumnScan& scan, double lo) {
  const auto place = std::upper_bound(scan.order.begin(), scan.order.end(), lo,
                                      [&](double v, int32_t i) { return v < scan.xs[static_cast<size_t>(i)]; });
  return static_cast<int32_t>(place - scan.order.begin());
}

// Gives the open columns that the range holds to piece `number` and lists
// them in scan.taken.
void assign_open_columns(ColumnScan& scan, const RangeBounds& range, int64_t number) {
  scan.taken.clear();
  if (range.holds_x || !(range.lo < range.hi)) return;
  const auto end = static_cast<int32_t>(scan.order.size());
  for (int32_t at = first_open(scan.next_open, first_above(scan, range.lo)); at < end;
       at = first_open(scan.next_open, at + 1)) {
    const auto column = static_cast<size_t>(scan.order[static_cast<size_t>(at)]);
    if (!(scan.xs[column] < range.hi)) break;
    scan.readings[column] = {true, 0, number};
    scan.next_open[static_cast<size_t>(at)] = at + 1;
    scan.taken.push_back(static_cast<int32_t>(column));
  }
}

// Evaluates the expression line at the x of every column just taken, as the
// scan does for one x.
void evaluate_taken(ColumnScan& scan, const char* line, int length) {
  for (const int32_t column : scan.taken) {
    set_variable_x(scan.xs[static_cast<size_t>(column)]);
    scan.readings[static_cast<size_t>(column)].value = length < 0 ? 0 : expression_text_value(line, length);
  }
}

}  // namespace

void size_column_scan(ColumnScan& scan, int count) {
  const auto n = static_cast<size_t>(std::max(count, 0));
  scan.xs.resize(n);
  scan.readings.resize(n);
  scan.order.reserve(n);
  scan.taken.reserve(n);
}

// A piece that takes columns has its expression line read once and evaluated
// at each of their x; one that takes none is passed over unevaluated.
bool scan_definition_columns(TextFile& file, ColumnScan& scan, RedrawCheck& check) {
  int32_t open = open_columns(scan);
  rewind_text_file(file);
  char line[TEXT_LINE_CAPACITY];
  for (int64_t number = 1; !file.at_end && open > 0; ++number) {
    if (number % PIECES_BETWEEN_CHECKS == 0 && redraw_must_stop(check)) return false;
    if (read_text_line(file, line, TEXT_LINE_CAPACITY) < 0) break;
    assign_open_columns(scan, read_range_line(line), number);
    if (scan.taken.empty()) {
      skip_text_line(file);
      continue;
    }
    open -= static_cast<int32_t>(scan.taken.size());
    const int length = read_text_line(file, line, TEXT_LINE_CAPACITY);
    evaluate_taken(scan, line, length);
  }
  return true;
}
