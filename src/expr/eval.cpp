// The precedence evaluator: reads an expression in x straight from its text,
// left to right, with a short stack of pending operators and no tree.
//
//   expression := operand { operator operand }     operator := + - * / ^
//   operand    := number | "x" | name "(" expression ")" | "(" expression ")"
//
// Blanks may stand around every operand. A call's argument is evaluated in the
// same pass that finds its end: it ends at the first ")" in operator position.
// ORDER GRAMMAR: eval.cpp, compiled.cpp, tools/check/explain.cpp, tests/eval_reference.h.
#include "expr/eval.h"

#include <climits>
#include <cmath>

#include "expr/functions.h"
#include "expr/number_scan.h"

namespace {

// The binding of x, zero until the first set_variable_x.
struct VariableBinding {
  double x = 0;
};
constinit VariableBinding binding{};

// What a character can begin where an operand is expected. A digit, the
// variable x and the bare parenthesis, the commonest operands, have classes of
// their own; blanks are classed too, so that the common case of none costs
// nothing extra.
enum class OperandStart : unsigned char { NONE, DIGIT, NUMBER, NAME, X, PARENTHESIS, BLANK };

// What a character means after an operand: the precedence of an operator, a
// blank, or anything else, which ends the expression or is out of place.
constexpr unsigned char NOT_AN_OPERATOR = 0;
constexpr unsigned char BLANK_AFTER_OPERAND = 4;

struct CharacterClasses {
  OperandStart operand_start[256] = {};
  unsigned char after_operand[256] = {};  // a precedence 1 to 3, BLANK_AFTER_OPERAND or NOT_AN_OPERATOR
  bool in_name[256] = {};                 // letters, digits and "_"
  bool extends_name[256] = {};            // what makes a name of more than its x: in_name or "("
  bool continues_number[256] = {};        // digits, the point, e and E
};

constexpr CharacterClasses make_classes() {
  CharacterClasses classes;
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    classes.in_name[c] = letter || digit;
    classes.extends_name[c] = letter || digit || c == '(';
    classes.continues_number[c] = digit || c == '.' || c == 'e' || c == 'E';
    if (c == '-' || c == '.') classes.operand_start[c] = OperandStart::NUMBER;
    if (digit) classes.operand_start[c] = OperandStart::DIGIT;
    if (letter) classes.operand_start[c] = OperandStart::NAME;
  }
  classes.operand_start[static_cast<unsigned char>('x')] = OperandStart::X;
  classes.operand_start[static_cast<unsigned char>('(')] = OperandStart::PARENTHESIS;
  classes.operand_start[static_cast<unsigned char>(' ')] = OperandStart::BLANK;
  classes.after_operand[static_cast<unsigned char>('+')] = 1;
  classes.after_operand[static_cast<unsigned char>('-')] = 1;
  classes.after_operand[static_cast<unsigned char>('*')] = 2;
  classes.after_operand[static_cast<unsigned char>('/')] = 2;
  classes.after_operand[static_cast<unsigned char>('^')] = 3;
  classes.after_operand[static_cast<unsigned char>(' ')] = BLANK_AFTER_OPERAND;
  return classes;
}

constexpr CharacterClasses CLASSES = make_classes();

unsigned char at(const char* text, int i) { return static_cast<unsigned char>(text[i]); }

int skip_blanks(const char* text, int i) {
  while (text[i] == ' ') ++i;
  return i;
}

// The `last` of a call's argument, which ends at its ")" instead. No range
// handed in has it, since its positions fit 16 bits.
constexpr int NO_LAST = INT_MAX;

ScanStep evaluate(const char* text, int i, int last);

// The position at which a call's argument, from `start`, lacks its ")": the
// terminator, reached with parentheses still open. -1 when the ")" is there.
int missing_close(const char* text, int start) {
  int open = 0;
  for (int j = start;; ++j) {
    if (text[j] == '\0') return j;
    if (text[j] == '(') ++open;
    if (text[j] == ')' && open-- == 0) return -1;
  }
}

// What a call whose "(" is at text[open] reports when its argument fails. A
// call that no other call encloses (not `enclosed`) reports a missing ")"
// first, wherever inside the argument the failure lay: the parenthesis count
// up to the ")" is a property of the whole argument, checked before it.
[[gnu::cold, gnu::noinline]] ScanStep failed_argument(const char* text, int open, ScanStep argument, bool enclosed) {
  const int missing = enclosed ? -1 : missing_close(text, open + 1);
  return missing >= 0 ? ScanStep{missing, 0, 0} : argument;
}

// A call of the function at `position` in the table (-1 for a name it lacks),
// whose "(" is at text[open]: the argument is evaluated up to its ")", and the
// function applied to it. The end is the position of the ")".
[[gnu::always_inline]] inline ScanStep scan_call(const char* text, int open, int position, bool enclosed) {
  if (position < 0) return {EVAL_UNKNOWN_NAME, 0, 0};
  const ScanStep argument = evaluate(text, open + 1, NO_LAST);
  if (argument.status != EVAL_OK) return failed_argument(text, open, argument, enclosed);
  const OpResult result = apply_function(position, argument.value);
  if (result.failed) return {EVAL_FUNC_DOMAIN, 0, 0};
  return {EVAL_OK, argument.end, result.value};
}

// A plain parenthesis at text[open]: the call of the nameless function, which
// returns its argument as it is.
[[gnu::always_inline]] inline ScanStep scan_parenthesis(const char* text, int open, bool enclosed) {
  if (parenthesis_position() < 0) return {EVAL_UNKNOWN_NAME, 0, 0};
  const ScanStep argument = evaluate(text, open + 1, NO_LAST);
  if (argument.status != EVAL_OK) return failed_argument(text, open, argument, enclosed);
  return argument;
}

// An operand from a letter or "_" at text[start]: a call or the variable x.
// Out of line, so that the frame of evaluate, one per level of parentheses,
// holds nothing of a named call's.
ScanStep scan_name_from(const char* text, int start, bool enclosed) {
  int j = start;
  while (CLASSES.in_name[at(text, j)]) ++j;
  if (j - start > MAX_NAME_LENGTH) return {EVAL_NAME_TOO_LONG, 0, 0};
  if (text[j] == '(') return scan_call(text, j, function_position(text + start, j - start + 1), enclosed);
  if (j - start == 1 && text[start] == 'x') return {EVAL_OK, start, binding.x};
  return {EVAL_UNKNOWN_NAME, 0, 0};
}

// The operand at text[i] after any blanks, or a syntax error where it should
// be. A "(" is the call of the nameless function, an x alone the variable.
[[gnu::always_inline]] inline ScanStep scan_operand(const char* text, int i, bool enclosed) {
  OperandStart kind = CLASSES.operand_start[at(text, i)];
  if (kind == OperandStart::BLANK) {
    i = skip_blanks(text, i);
    kind = CLASSES.operand_start[at(text, i)];
  }
  switch (kind) {
    case OperandStart::X:
      if (!CLASSES.extends_name[at(text, i + 1)]) return {EVAL_OK, i, binding.x};
      return scan_name_from(text, i, enclosed);
    case OperandStart::DIGIT:
      // A lone digit, the commonest literal, is its own exact value.
      if (!CLASSES.continues_number[at(text, i + 1)]) return {EVAL_OK, i, static_cast<double>(text[i] - '0')};
      return scan_plain_number(text, i);
    case OperandStart::PARENTHESIS: return scan_parenthesis(text, i, enclosed);
    case OperandStart::NAME: return scan_name_from(text, i, enclosed);
    case OperandStart::NUMBER: return scan_plain_number(text, i);
    case OperandStart::NONE:
    case OperandStart::BLANK: break;
  }
  return {i, 0, 0};
}

// A power fails for 0 to a power not above 0, and for a negative base to a
// power that is not whole, tested in that order.
inline OpResult operate(char op, double left, double right) {
  switch (op) {
    case '+': return {0, left + right};
    case '-': return {0, left - right};
    case '*': return {0, left * right};
    case '/':
      if (right == 0) return {1, 0.0};
      return {0, left / right};
    case '^':
      if (left == 0 && !(right > 0)) return {1, 0.0};
      if (left < 0 && right != std::floor(right)) return {1, 0.0};
      return {0, std::pow(left, right)};
    default: return {1, 0.0};
  }
}

// Applies the pending operator `op`, if there is one (0 when none), to its
// left operand and `value`, leaving the result in `value` and nothing pending.
// False when the operator fails.
inline bool apply_pending(char& op, double left, double& value) {
  if (op == 0) return true;
  const OpResult result = operate(op, left, value);
  op = 0;
  value = result.value;
  return !result.failed;
}

// Evaluates from text[i]. At the top level the expression ends at the
// terminator or at the first operator position beyond `last`; with `last` at
// NO_LAST it is a call's argument (`enclosed`) and ends at a ")" in operator
// position, whose position is then the result's end.
// Operators stay pending only in strictly rising precedence, so at most one
// waits per level: a sum, a product and a power, each with its left operand.
// Before an operator is stacked, the pending ones that bind at least as
// tightly apply, the tightest first. Plain scalars rather than records keep
// each level of nesting small on the machine stack.
ScanStep evaluate(const char* text, int i, int last) {
  const bool enclosed = last == NO_LAST;
  char sum_op = 0, product_op = 0, power_op = 0;
  double sum_left = 0, product_left = 0, power_left = 0;
  for (;;) {
    const ScanStep operand = scan_operand(text, i, enclosed);
    if (operand.status != EVAL_OK) return operand;
    double value = operand.value;
    i = operand.end + 1;
    unsigned char precedence = CLASSES.after_operand[at(text, i)];
    if (precedence == BLANK_AFTER_OPERAND) {
      i = skip_blanks(text, i);
      precedence = CLASSES.after_operand[at(text, i)];
    }
    if (i > last) precedence = NOT_AN_OPERATOR;
    const char c = text[i];
    if (precedence == NOT_AN_OPERATOR) {
      if (i <= last && c != (enclosed ? ')' : '\0')) return {i, 0, 0};
      if (!apply_pending(power_op, power_left, value) || !apply_pending(product_op, product_left, value) ||
          !apply_pending(sum_op, sum_left, value))
        return {EVAL_ARITH, 0, 0};
      return {EVAL_OK, enclosed ? i : last, value};
    }
    ++i;
    if (!apply_pending(power_op, power_left, value)) return {EVAL_ARITH, 0, 0};
    if (precedence <= 2 && !apply_pending(product_op, product_left, value)) return {EVAL_ARITH, 0, 0};
    if (precedence == 1 && !apply_pending(sum_op, sum_left, value)) return {EVAL_ARITH, 0, 0};
    switch (precedence) {
      case 1: sum_op = c, sum_left = value; break;
      case 2: product_op = c, product_left = value; break;
      default: power_op = c, power_left = value; break;
    }
  }
}

// Whether text[first .. last] is one number alone, such as the bound 100 or
// -3.5, which needs none of evaluate's operator machinery; its value goes to
// `value`. False for any other text, which evaluate then reads from its start.
[[gnu::always_inline]] inline bool lone_number(const char* text, int first, int last, double& value) {
  const OperandStart kind = CLASSES.operand_start[at(text, first)];
  if (kind != OperandStart::DIGIT && kind != OperandStart::NUMBER) return false;
  double number;
  int i = scan_plain_literal(text, first, number);
  if (i < 0) return false;
  if (text[i] == ' ') i = skip_blanks(text, i);
  if (i <= last && text[i] != '\0') return false;
  value = number;
  return true;
}

// evaluate on a whole range, kept out of line so that a lone number, the
// commonest range bound, is answered without the full evaluator's set-up.
[[gnu::noinline]] EvalResult evaluate_range(const char* text, int first, int last) {
  return to_eval_result(evaluate(text, first, last));
}

// The evaluation of text[first .. last] for both public entries; with
// `measure_text` the text is first checked to be there and short enough to
// address, which a caller of eval_terminated_range has already made sure of.
[[gnu::always_inline]] inline EvalResult eval_checked_range(const char* text, int16_t first, int16_t last,
                                                            bool measure_text) {
  if (first < 0) return {0, 0, 0};
  if (first > last) return {first, 0, 0};
  if (measure_text) {
    const int error = start_error(text, first);
    if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  }
  if (double value; lone_number(text, first, last, value)) return {EVAL_OK, value, last};
  return evaluate_range(text, first, last);
}

}  // namespace

void set_variable_x(double value) { binding.x = value; }

int operator_precedence(char c) {
  const unsigned char precedence = CLASSES.after_operand[static_cast<unsigned char>(c)];
  return precedence == BLANK_AFTER_OPERAND ? NOT_AN_OPERATOR : precedence;
}

bool reduces_before(char stacked, char incoming) {
  return operator_precedence(stacked) >= operator_precedence(incoming);
}

OpResult apply_operator(char op, double left, double right) { return operate(op, left, right); }

EvalResult eval_range(const char* text, int16_t first, int16_t last) {
  return eval_checked_range(text, first, last, true);
}

EvalResult eval_terminated_range(const char* text, int16_t first, int16_t last) {
  return eval_checked_range(text, first, last, false);
}

EvalResult scan_name(const char* text, int16_t start) {
  const int error = start_error(text, start);
  if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  const OperandStart kind = CLASSES.operand_start[static_cast<unsigned char>(text[start])];
  if (kind != OperandStart::NAME && kind != OperandStart::X && kind != OperandStart::PARENTHESIS) return {start, 0, 0};
  return to_eval_result(scan_operand(text, start, false));
}
