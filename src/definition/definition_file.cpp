#include "definition/definition_file.h"

#include <cstring>

#include "expr/eval.h"

namespace {

// A line's text ends at its first NUL: what follows it is read and ignored.
int text_length(const char* line) { return static_cast<int>(std::strlen(line)); }

// The value of text[first .. last], or fallback when it does not evaluate.
double value_or(const char* text, int first, int last, double fallback) {
  const EvalResult r = eval_range(text, static_cast<int16_t>(first), static_cast<int16_t>(last));
  return r.status == EVAL_OK ? r.value : fallback;
}

}  // namespace

// The bounds are separated by the first comma; a bound that is empty or fails
// leaves its end open. A line that holds a lower-case x anywhere, even inside
// a name such as exp(, never matches. The upper bound is not evaluated when
// the lower one already excludes x: its value could not change the answer.
bool range_line_matches(TextFile& file, double x) {
  char line[RANGE_LINE_CAPACITY];
  if (read_text_line(file, line, RANGE_LINE_CAPACITY) < 0) return false;
  const int n = text_length(line);
  if (std::memchr(line, 'x', n) != nullptr) return false;
  const char* comma = static_cast<const char*>(std::memchr(line, ',', n));
  const int i = comma != nullptr ? static_cast<int>(comma - line) : n;
  if (!(value_or(line, 0, i - 1, -OPEN_BOUND) < x)) return false;
  return x < value_or(line, i + 1, n - 1, OPEN_BOUND);
}

double expression_line_value(TextFile& file, double x) {
  set_variable_x(x);
  char line[EXPRESSION_LINE_CAPACITY];
  if (read_text_line(file, line, EXPRESSION_LINE_CAPACITY) < 0) return 0;
  return value_or(line, 0, text_length(line), 0);
}

// Every sample reads the file again from its start, so an edit saved into the
// open file shows at the next redraw. The expression of a piece that does not
// match is passed over unevaluated: its value is never used.
FunctionAnswer scan_definition(TextFile& file, double x) {
  rewind_text_file(file);
  while (!file.at_end) {
    if (range_line_matches(file, x)) return {true, expression_line_value(file, x)};
    skip_text_line(file);
  }
  return {false, 0};
}
