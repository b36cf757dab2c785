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

// What a range line's character means to the search for its comma and for a
// lower-case x: the text's end and the x stop both searches, the comma only
// the first.
enum : unsigned char { ORDINARY = 0, STOPS = 1, COMMA = 2 };

constexpr struct RangeRoles {
  unsigned char of[256] = {};
  constexpr RangeRoles() {
    of[0] = STOPS;
    of[static_cast<unsigned char>('x')] = STOPS;
    of[static_cast<unsigned char>(',')] = COMMA;
  }
} RANGE_ROLES;

unsigned char role(const char* line, int k) { return RANGE_ROLES.of[static_cast<unsigned char>(line[k])]; }

}  // namespace

// The bounds are separated by the first comma; a bound that is empty or fails
// leaves its end open. A line that holds a lower-case x anywhere, even inside
// a name such as exp(, never matches. A line's text ends at its first NUL. The
// part after the comma is searched, and its bound evaluated, only when the
// lower bound leaves x in: otherwise the answer is no whatever it holds.
bool range_line_matches(TextFile& file, double x) {
  char line[RANGE_LINE_CAPACITY];
  if (read_text_line(file, line, RANGE_LINE_CAPACITY) < 0) return false;
  int i = 0;
  while (role(line, i) == ORDINARY) ++i;
  if (line[i] == 'x') return false;
  if (!(value_or(line, 0, i - 1, -OPEN_BOUND) < x)) return false;
  if (line[i] == '\0') return x < OPEN_BOUND;  // no comma: the upper bound is open
  int n = i + 1;
  while ((role(line, n) & STOPS) == 0) ++n;
  if (line[n] == 'x') return false;
  return x < value_or(line, i + 1, n - 1, OPEN_BOUND);
}

// The evaluation runs to the line's first NUL, which is the end of its text;
// the line's length, never short of it, is the last position passed.
double expression_line_value(TextFile& file, double x) {
  set_variable_x(x);
  char line[EXPRESSION_LINE_CAPACITY];
  const int length = read_text_line(file, line, EXPRESSION_LINE_CAPACITY);
  if (length < 0) return 0;
  return value_or(line, 0, length, 0);
}

// Every sample reads the file again from its start, so an edit saved into the
// open file shows at the next redraw. The expression of a piece that does not
// match is passed over unevaluated: its value is never used.
FunctionAnswer scan_definition(TextFile& file, double x) {
  rewind_text_file(file);
  return scan_definition_onward(file, x);
}

FunctionAnswer scan_definition_onward(TextFile& file, double x) {
  while (!file.at_end) {
    if (range_line_matches(file, x)) return {true, expression_line_value(file, x)};
    skip_text_line(file);
  }
  return {false, 0};
}
