// The explanation walks the expression with the core's walker, computing
// with the core's operations, and records at which character and why the
// walk failed.
#include "check/explain.h"

#include <string_view>

#include "check/text.h"
#include "expr/character_class.h"
#include "expr/functions.h"
#include "expr/number.h"
#include "expr/operations.h"
#include "expr/walker.h"

namespace {

int skip_blanks(const char* text, int i) {
  while (text[i] == ' ') ++i;
  return i;
}

char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

// Why a name is not known, with a hint for the likely slips.
std::string unknown_name_reason(const char* text, int start, int end) {
  const std::string name(text + start, static_cast<size_t>(end - start));
  if (name == "X") return "unknown name \"X\" (the variable is a lower-case x)";
  if (name == "pi" || name == "e") return "unknown name " + quoted(name) + " (write the number itself)";
  const std::string call = name + "(";
  if (text[skip_blanks(text, end)] == '(' && find_function(call) >= 0)
    return "unknown name " + quoted(name) + " (no blank may stand between " + quoted(call) + " and its parenthesis)";
  return "unknown name " + quoted(name);
}

std::string unknown_function_reason(std::string_view call) {
  std::string lower(call);
  for (char& c : lower) c = lower_case(c);
  std::string hint;
  if (lower != call && find_function(lower) >= 0) hint = " (names are case-sensitive: " + quoted(lower) + ")";
  if (call == "ln(") hint = " (the natural logarithm is \"log(\")";
  if (call == "abs(") hint = " (the absolute value is \"fabs(\")";
  if (call == "pow(") hint = " (write a power with ^)";
  return "unknown function " + quoted(call) + hint;
}

// Why the number literal at text[start .. end] fails.
std::string bad_number_reason(const char* text, int start, int end) {
  const int length = end - start + 1;
  if (length > NUMBER_TOKEN_CAPACITY)
    return "the number is " + std::to_string(length) + " characters long; a number may have at most " +
           std::to_string(NUMBER_TOKEN_CAPACITY);
  return "the number " + quoted(std::string_view(text + start, static_cast<size_t>(length))) + " does not convert";
}

std::string operator_reason(char op, double left, double right) {
  if (op == '/') return "division by zero";
  if (left == 0) return "0 raised to the power " + format_number(right) + " (the power must be above 0)";
  return format_number(left) + " raised to the power " + format_number(right) +
         " (a negative number takes only whole powers)";
}

std::string function_reason(std::string_view call, double argument) {
  const std::string name(call.substr(0, call.size() - 1));
  if (name == "log") return "log of " + format_number(argument) + " (log needs an argument above 0)";
  if (name == "sqrt") return "sqrt of " + format_number(argument) + " (sqrt needs an argument of 0 or more)";
  return quoted(call) + " rejects the argument " + format_number(argument);
}

std::string name_too_long_reason(const char* text, int start, int end) {
  const std::string_view name(text + start, static_cast<size_t>(end - start + 1));
  return "the name " + quoted(name.substr(0, 12)) + ellipsis_sign() + " is " + std::to_string(name.size()) +
         " characters long; a name may have at most " + std::to_string(MAX_NAME_LENGTH);
}

// The call's name with its "(", from text[start]: just "(" for a plain parenthesis.
std::string_view call_name(const char* text, int start) {
  int j = start;
  while (is_in_name(text[j])) ++j;
  return std::string_view(text + start, static_cast<size_t>(j - start + 1));
}

// What the walk keeps of the failure that ended it, enough to say why
// afterwards: the first failure ends the walk, so there is at most one.
struct Failure {
  int position = -1;  // the character at fault: the operator, the call's name, the name or number
  int last = 0;       // the last character of a faulty name or number
  char op = 0;        // the operator that failed
  double left = 0;    // its left operand, or the argument a function rejected
  double right = 0;   // its right operand
};

// The walker's actions that compute values, as the evaluator does, and keep
// the facts of a failure.
struct ExplainActions {
  using Value = double;
  double x;
  Failure failure;

  double number(double value) { return value; }
  double variable() { return x; }
  bool binary(char op, double left, double& right, int at) {
    const OpResult result = operate(op, left, right);
    if (result.failed) failure = {at, 0, op, left, right};
    right = result.value;
    return !result.failed;
  }
  bool call(int function, double& argument, int start) {
    const OpResult result = function_value(function, argument);
    if (result.failed) failure = {start, 0, 0, argument, 0};
    argument = result.value;
    return !result.failed;
  }
  void fault(int, int first, int last) { failure = {first, last, 0, 0, 0}; }
};

// Plain words for a failure with a status below 0 at failure.position.
std::string failure_reason(const char* text, int16_t status, const Failure& f) {
  switch (status) {
    case EVAL_ARITH: return operator_reason(f.op, f.left, f.right);
    case EVAL_FUNC_DOMAIN: return function_reason(call_name(text, f.position), f.left);
    case EVAL_BAD_NUMBER: return bad_number_reason(text, f.position, f.last);
    case EVAL_NAME_TOO_LONG: return name_too_long_reason(text, f.position, f.last);
    default:
      if (text[f.last + 1] == '(') return unknown_function_reason(call_name(text, f.position));
      return unknown_name_reason(text, f.position, f.last + 1);
  }
}

// The non-blank character before text[position], or 0 when there is none
// from `first` on.
char previous_character(const char* text, int first, int position) {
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
    for (int i = first; i < position; ++i) open += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (open > 0) return "a \")\" is missing";
    if (before == '.') return "a point must be followed by a digit";
    return "the expression ends where a number, x, a function or \"(\" should follow";
  }
  const char c = text[position];
  if (c == '\t') return "a tab is not a blank (only spaces may stand around operands)";
  if (c == '\r') return "a carriage return that does not end the line";
  if (before == '.') return "a point must be followed by a digit";
  if ((before == 'e' || before == 'E') && position >= 2 && is_digit(text[position - 2]))
    return c == '+' ? "an exponent takes no plus sign" : "an exponent needs digits";
  if (before == '-' && (in_class(c, CLASS_LETTER) || c == '(' || c == '.'))
    return "a minus sign in front of an operand must be followed by a digit (write -1*x, not -x)";
  const char previous = previous_character(text, first, position);
  if ((is_in_name(previous) || previous == ')') && (is_in_name(c) || c == '(' || c == '.'))
    return "an operator (+ - * / ^) is missing before " + quoted(std::string_view(&c, 1));
  if (in_class(c, CLASS_CONTROL) || static_cast<unsigned char>(c) >= 0x80)
    return "unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) + ")";
  return "unexpected " + quoted(std::string_view(&c, 1));
}

}  // namespace

Explanation explain_evaluation(const char* text, int first, int last, double x) {
  ExplainActions actions{x, {}};
  // The range as the evaluator's 16-bit entry reads it.
  const WalkStep<double> walked =
      walk_range(text, static_cast<int16_t>(first), static_cast<int16_t>(last), true, actions);
  const auto status = static_cast<int16_t>(walked.status);
  if (status == EVAL_OK) return {status, walked.value, -1, {}};
  if (status >= 0) return {status, 0, status, syntax_reason(text, first, last, status)};
  return {status, 0, actions.failure.position, failure_reason(text, status, actions.failure)};
}

// ORDER STATUS: the codes in src/expr/eval.h.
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

bool depends_on_x(int16_t status) { return status == EVAL_ARITH || status == EVAL_FUNC_DOMAIN; }
