#include "definition/definition_file.h"

#include "expr/eval.h"

namespace {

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
