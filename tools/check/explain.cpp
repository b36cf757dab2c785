// The walk mirrors the evaluator's grammar:
//
//   expression := operand { operator operand }     operator := + - * / ^
//   operand    := number | "x" | name "(" expression ")" | "(" expression ")"
//
// with blanks around operands, operators pending in rising precedence, and a
// call's argument ending at the first ")" in operator position. The operators'
// precedence and the longest name come from the evaluator itself.
// ORDER GRAMMAR: src/expr/eval.cpp, src/expr/compiled.cpp, explain.cpp, tests/eval_reference.h.
#include "explain.h"

#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "expr/functions.h"
#include "expr/number.h"
#include "text.h"

namespace {

// Depth of the outermost expression. Only there do `last` and the closing NUL end the walk; at
// greater depth a ")" has to do it.
constexpr int TOP_LEVEL = 0;
// Passed as `last` for a call's argument, so that `i > last` stays false there and only a ")" can
// end the argument.
constexpr int NO_LAST = 1 << 30;
// Deeper than this the walk gives up (the evaluator's answer still stands).
constexpr int MAX_WALK_DEPTH = 1000;
// Has to differ from every status the evaluator returns: explain_evaluation compares the two, and
// the mismatch makes it fall back to generic_reason.
constexpr int16_t WALK_GAVE_UP = -100;

// One step of the walk: like the evaluator's result, with the fault's position.
struct Step {
  // EVAL_OK, a negative failure code or, for a syntax error, the index of the character at fault
  // (0 or more).
  int status;
  // Index of the last character consumed; the caller reads on at end + 1. Set only on success.
  int end;
  double value;
  int position;
  std::string reason;
};

Step ok(int end, double value) { return {EVAL_OK, end, value, -1, {}}; }
Step fault(int status, int position, std::string reason) { return {status, 0, 0, position, std::move(reason)}; }
// A syntax fault carries its index twice, as status and as position. The reason stays empty
// because explain_evaluation words syntax errors itself, through syntax_reason.
Step syntax_fault(int position) { return {position, 0, 0, position, {}}; }

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_in_name(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Stops at the NUL at the latest. A tab is not skipped, so it surfaces as a syntax fault.
int skip_blanks(const char* text, int i) {
  while (text[i] == ' ') ++i;
  return i;
}

std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

// Why a name is not known, with a hint for the likely slips.
std::string unknown_name_reason(const char* text, int start, int end) {
  const std::string name(text + start, static_cast<size_t>(end - start));
  if (name == "X") return "unknown name \"X\" (the variable is a lower-case x)";
  if (name == "pi" || name == "e") return "unknown name " + quoted(name) + " (write the number itself)";
  const std::string call = name + "(";
  // Table names include their "(", so "sqrt (4)" reaches this point as the bare name "sqrt";
  // looking past the blank and trying "sqrt(" tells this slip from a name that is really unknown.
  if (text[skip_blanks(text, end)] == '(' && find_function(call) >= 0)
    return "unknown name " + quoted(name) + " (no blank may stand between " + quoted(call) + " and its parenthesis)";
  return "unknown name " + quoted(name);
}

std::string unknown_function_reason(std::string_view call) {
  std::string lower(call);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string hint;
  // The hints below overwrite this one when they apply; they compare the call as written, so they
  // match lower-case spellings only.
  if (lower != call && find_function(lower) >= 0) hint = " (names are case-sensitive: " + quoted(lower) + ")";
  if (call == "ln(") hint = " (the natural logarithm is \"log(\")";
  if (call == "abs(") hint = " (the absolute value is \"fabs(\")";
  if (call == "pow(") hint = " (write a power with ^)";
  return "unknown function " + quoted(call) + hint;
}

// The last character of the number literal that starts at text[start], one
// that the number scanner accepted as to its form.
int number_end(const char* text, int start) {
  // Nothing is validated here. For "-1.5e-3+x" from 0 the scan passes the sign, the digits and
  // point, then the exponent with its own sign, and returns 6.
  int j = start;
  if (text[j] == '-') ++j;
  while (is_digit(text[j]) || text[j] == '.') ++j;
  if (text[j] == 'e' || text[j] == 'E') {
    ++j;
    if (text[j] == '-') ++j;
    while (is_digit(text[j])) ++j;
  }
  return j - 1;
}

std::string bad_number_reason(const char* text, int start) {
  const int length = number_end(text, start) - start + 1;
  // One status covers both a literal that is too long and one that does not convert, so the length
  // decides which is reported.
  if (length > NUMBER_TOKEN_CAPACITY)
    return "the number is " + std::to_string(length) + " characters long; a number may have at most " +
           std::to_string(NUMBER_TOKEN_CAPACITY);
  return "the number " + quoted(std::string_view(text + start, static_cast<size_t>(length))) + " does not convert";
}

// Called only after apply_operator failed. Any operator but "/" is described as a power, so
// another operator that can fail needs its own case here.
std::string operator_reason(char op, double left, double right) {
  if (op == '/') return "division by zero";
  if (left == 0) return "0 raised to the power " + format_number(right) + " (the power must be above 0)";
  return format_number(left) + " raised to the power " + format_number(right) +
         " (a negative number takes only whole powers)";
}

std::string function_reason(std::string_view call, double argument) {
  // Drops the "(" that ends every call text: "log(" becomes "log".
  const std::string name(call.substr(0, call.size() - 1));
  if (name == "log") return "log of " + format_number(argument) + " (log needs an argument above 0)";
  if (name == "sqrt") return "sqrt of " + format_number(argument) + " (sqrt needs an argument of 0 or more)";
  return quoted(call) + " rejects the argument " + format_number(argument);
}

struct Walk {
  // Must end in a NUL: names, blanks and call arguments are read without checking against `last`.
  const char* text;
  double x;
};

Step walk_expression(const Walk& walk, int i, int last, int depth);

// A call: text[start .. name_end] is its name with the "(" (just "(" for a
// plain parenthesis); the argument runs to its ")".
Step walk_call(const Walk& walk, int start, int name_end, int depth) {
  const std::string_view call(walk.text + start, static_cast<size_t>(name_end - start + 1));
  // Looked up before the argument is walked, so in "foo(1/0)" the unknown name is reported, not
  // the division. A plain parenthesis goes the same way, as a function named "(".
  if (find_function(call) < 0) return fault(EVAL_UNKNOWN_NAME, start, unknown_function_reason(call));
  const Step argument = walk_expression(walk, name_end + 1, NO_LAST, depth + 1);
  if (argument.status != EVAL_OK) return argument;
  const OpResult result = call_function(call, &argument.value);
  if (result.failed) return fault(EVAL_FUNC_DOMAIN, start, function_reason(call, argument.value));
  // argument.end is the index of the closing ")", so the caller goes on just after it.
  return ok(argument.end, result.value);
}

Step walk_operand(const Walk& walk, int i, int depth) {
  const char* text = walk.text;
  i = skip_blanks(text, i);
  const char c = text[i];
  // A minus here belongs to the number, not to an operator: "-2^2" is the operand -2 raised to 2,
  // which gives 4, and "-x" is a syntax error.
  if (is_digit(c) || c == '-' || c == '.') {
    const EvalResult r = scan_number(text, static_cast<int16_t>(i));
    // Must come before the EVAL_OK test, since a status of 0 or more is already an index into the
    // text and passes through unchanged.
    if (r.status >= 0) return syntax_fault(r.status);
    if (r.status != EVAL_OK) return fault(r.status, i, bad_number_reason(text, i));
    return ok(r.end, r.value);
  }
  if (c == '(') return walk_call(walk, i, i, depth);
  if (!is_name_start(c)) return syntax_fault(i);
  int j = i;
  while (is_in_name(text[j])) ++j;
  const std::string_view name(text + i, static_cast<size_t>(j - i));
  if (j - i > MAX_NAME_LENGTH)
    return fault(EVAL_NAME_TOO_LONG, i,
                 "the name " + quoted(name.substr(0, 12)) + "… is " + std::to_string(j - i) +
                     " characters long; a name may have at most " + std::to_string(MAX_NAME_LENGTH));
  // The "(" has to touch the name. With a blank between them the name is taken alone and ends as
  // unknown.
  if (text[j] == '(') return walk_call(walk, i, j, depth);
  if (name == "x") return ok(i, walk.x);
  return fault(EVAL_UNKNOWN_NAME, i, unknown_name_reason(text, i, j));
}

// An operator waiting for its right operand.
struct Pending {
  char op;
  int position;
  double left;
};

// Applies the top pending operator to its left operand and `value`.
bool apply_top(std::vector<Pending>& pending, double& value, Step& failure) {
  // A copy, because pop_back destroys the element.
  const Pending top = pending.back();
  pending.pop_back();
  const OpResult result = apply_operator(top.op, top.left, value);
  // The fault is placed at the operator, not at the operand that caused it: "1/0" points at index
  // 1.
  if (result.failed) failure = fault(EVAL_ARITH, top.position, operator_reason(top.op, top.left, value));
  value = result.value;
  return !result.failed;
}

Step walk_expression(const Walk& walk, int i, int last, int depth) {
  if (depth > MAX_WALK_DEPTH) return fault(WALK_GAVE_UP, -1, {});
  const char* text = walk.text;
  // For "1+2*3" this holds {+, 1} and {*, 2} when value is 3; at the end the top is applied first,
  // giving 6, then 7.
  std::vector<Pending> pending;
  Step failure;
  for (;;) {
    const Step operand = walk_operand(walk, i, depth);
    if (operand.status != EVAL_OK) return operand;
    double value = operand.value;
    i = skip_blanks(text, operand.end + 1);
    const char c = text[i];
    // Past `last` the expression is over even if text[i] is an operator. The check comes after an
    // operand, so `last` does not cut a number or name short.
    const int rank = i > last ? 0 : operator_precedence(c);
    if (rank == 0) {
      // `last` may be the index of the NUL itself, as in run_eval, hence the NUL is accepted at
      // the top level. A stray ")" there, or a NUL inside parentheses, is a fault.
      if (i <= last && c != (depth == TOP_LEVEL ? '\0' : ')')) return syntax_fault(i);
      while (!pending.empty())
        if (!apply_top(pending, value, failure)) return failure;
      return ok(depth == TOP_LEVEL ? last : i, value);
    }
    // These have to be applied before the push, because `value` becomes the new operator's left
    // operand: in "2*3+1" the "+" is stored with 6.
    while (!pending.empty() && reduces_before(pending.back().op, c))
      if (!apply_top(pending, value, failure)) return failure;
    pending.push_back({c, i, value});
    ++i;
  }
}

// The non-blank character before text[position], or 0 when there is none
// from `first` on.
char previous_character(const char* text, int first, int position) {
  // Blanks are passed over, so 0 also means that only blanks precede.
  for (int i = position - 1; i >= first; --i)
    if (text[i] != ' ') return text[i];
  return 0;
}

// Plain words for a syntax error at text[position]; `last` ends the range.
std::string syntax_reason(const char* text, int first, int last, int position) {
  const bool at_end = position > last || text[position] == '\0';
  const char before = position > first ? text[position - 1] : 0;
  if (at_end) {
    if (previous_character(text, first, position) == 0) return "nothing to evaluate";
    int open = 0;
    // Counts opened minus closed. This is asked before the other endings, so "(2+" is reported as
    // a missing ")" rather than a missing operand.
    for (int i = first; i < position; ++i) open += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (open > 0) return "a \")\" is missing";
    if (before == '.') return "a point must be followed by a digit";
    return "the expression ends where a number, x, a function or \"(\" should follow";
  }
  const char c = text[position];
  if (c == '\t') return "a tab is not a blank (only spaces may stand around operands)";
  if (c == '\r') return "a carriage return that does not end the line";
  if (before == '.') return "a point must be followed by a digit";
  // The digit before the "e" shows that it belongs to a number such as "2e+3" and not to a name;
  // position >= 2 keeps that look-back inside the text.
  if ((before == 'e' || before == 'E') && position >= 2 && is_digit(text[position - 2]))
    return c == '+' ? "an exponent takes no plus sign" : "an exponent needs digits";
  if (before == '-' && (is_name_start(c) || c == '(' || c == '.'))
    return "a minus sign in front of an operand must be followed by a digit (write -1*x, not -x)";
  // Unlike `before`, this skips blanks, so "2 x" is recognised as a missing operator just as "2x"
  // is.
  const char previous = previous_character(text, first, position);
  if ((is_in_name(previous) || previous == ')') && (is_in_name(c) || c == '(' || c == '.'))
    return "an operator (+ - * / ^) is missing before " + quoted(std::string_view(&c, 1));
  // A lone byte of a multi-byte character cannot be shown by itself, so its code is given: a
  // superscript two in UTF-8 starts with code 194.
  if (std::iscntrl(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
    return "unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) + ")";
  return "unexpected " + quoted(std::string_view(&c, 1));
}

// ORDER STATUS: the codes in src/expr/eval.h; status_name below.
std::string generic_reason(int16_t status) {
  switch (status) {
    case EVAL_ARITH: return "division by zero or a power outside its domain";
    case EVAL_BAD_NUMBER: return "a number that is too long or does not convert";
    case EVAL_FUNC_DOMAIN: return "a function rejects its argument";
    case EVAL_UNKNOWN_NAME: return "an unknown name";
    case EVAL_NAME_TOO_LONG: return "a name longer than " + std::to_string(MAX_NAME_LENGTH) + " characters";
    default: return "the evaluation fails";
  }
}

}  // namespace

Explanation explain_evaluation(const char* text, int first, int last, double x) {
  // The evaluator takes x from shared state, so this must precede eval_range, and x stays set
  // afterwards. The walk gets its own copy.
  set_variable_x(x);
  // Positions are 16-bit here, so callers must keep `first` and `last` within 32767.
  const EvalResult r = eval_range(text, static_cast<int16_t>(first), static_cast<int16_t>(last));
  Explanation e{r.status, r.value, -1, {}};
  if (r.status == EVAL_OK) return e;
  if (r.status >= 0) {
    e.position = r.status;
    e.reason = syntax_reason(text, first, last, r.status);
    return e;
  }
  const Step walked = walk_expression({text, x}, first, last, TOP_LEVEL);
  // Only an equal status shows that the walk met the same failure; otherwise its position could
  // mislead, and e.position stays -1, for which run_eval prints no column or caret.
  if (walked.status == r.status) {
    e.position = walked.position;
    e.reason = walked.reason;
  } else {
    e.reason = generic_reason(r.status);
  }
  return e;
}

// ORDER STATUS: the codes in src/expr/eval.h; generic_reason above.
const char* status_name(int16_t status) {
  switch (status) {
    case EVAL_OK: return "EVAL_OK";
    case EVAL_ARITH: return "EVAL_ARITH";
    case EVAL_BAD_NUMBER: return "EVAL_BAD_NUMBER";
    case EVAL_FUNC_DOMAIN: return "EVAL_FUNC_DOMAIN";
    case EVAL_UNKNOWN_NAME: return "EVAL_UNKNOWN_NAME";
    case EVAL_NAME_TOO_LONG: return "EVAL_NAME_TOO_LONG";
    default: return status >= 0 ? "syntax error" : "unknown status";
  }
}

// Judged by the status alone: "1/0" holds no x and still gives true.
bool depends_on_x(int16_t status) { return status == EVAL_ARITH || status == EVAL_FUNC_DOMAIN; }
