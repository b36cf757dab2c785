// The precedence evaluator: reads an expression in x straight from its text,
// left to right, with a short stack of pending operators and no tree.
//
//   expression := operand { operator operand }     operator := + - * / ^
//   operand    := number | "x" | name "(" expression ")" | "(" expression ")"
//
// Blanks may stand around every operand. A call's argument is evaluated in the
// same pass that finds its end: it ends at the first ")" in operator position.
#include "expr/eval.h"

#include <climits>
#include <cmath>

#include "expr/functions.h"
#include "expr/number.h"

namespace {

// The binding of x, zero until the first set_variable_x.
struct VariableBinding {
  double x = 0;
};
constinit VariableBinding binding{};

// What a character can begin where an operand is expected. The variable x and
// the bare parenthesis, the commonest names, have classes of their own.
// Blanks are classed too, so that the common case of none costs nothing extra.
enum class OperandStart : unsigned char { NONE, NUMBER, NAME, X, PARENTHESIS, BLANK };

struct CharacterClasses {
  OperandStart operand_start[256] = {};
  unsigned char precedence[256] = {};  // 0 for a character that is no operator
  bool in_name[256] = {};              // letters, digits and "_"
  bool continues_number[256] = {};     // digits, the point, e and E
};

constexpr CharacterClasses make_classes() {
  CharacterClasses classes;
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    classes.in_name[c] = letter || digit;
    classes.continues_number[c] = digit || c == '.' || c == 'e' || c == 'E';
    if (digit || c == '-' || c == '.') classes.operand_start[c] = OperandStart::NUMBER;
    if (letter) classes.operand_start[c] = OperandStart::NAME;
  }
  classes.operand_start[static_cast<unsigned char>('x')] = OperandStart::X;
  classes.operand_start[static_cast<unsigned char>('(')] = OperandStart::PARENTHESIS;
  classes.operand_start[static_cast<unsigned char>(' ')] = OperandStart::BLANK;
  classes.precedence[static_cast<unsigned char>('+')] = 1;
  classes.precedence[static_cast<unsigned char>('-')] = 1;
  classes.precedence[static_cast<unsigned char>('*')] = 2;
  classes.precedence[static_cast<unsigned char>('/')] = 2;
  classes.precedence[static_cast<unsigned char>('^')] = 3;
  return classes;
}

constexpr CharacterClasses CLASSES = make_classes();

unsigned char at(const char* text, int i) { return static_cast<unsigned char>(text[i]); }

int skip_blanks(const char* text, int i) {
  while (text[i] == ' ') ++i;
  return i;
}

constexpr int MAX_NAME_LENGTH = 31;
constexpr int TOP_LEVEL = 0;       // a depth whose expression ends at `last`, not at ")"
constexpr int NO_LAST = INT_MAX;

ScanStep evaluate(const char* text, int i, int last, int depth);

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

// A call: `name_end` is the position of its "(". The argument is evaluated up
// to its ")". A failed argument of a call that no other call encloses reports
// a missing ")" first, wherever inside it the failure lay: the parenthesis
// count up to the ")" is a property of the whole argument, checked before it.
[[gnu::always_inline]] inline ScanStep scan_call(const char* text, int start, int name_end, int depth) {
  const int position = name_end == start ? parenthesis_position()
                                         : function_position(text + start, name_end - start + 1);
  if (position < 0) return {EVAL_UNKNOWN_NAME, 0, 0};
  const ScanStep argument = evaluate(text, name_end + 1, NO_LAST, depth + 1);
  if (argument.status != EVAL_OK) {
    const int missing = depth == TOP_LEVEL ? missing_close(text, name_end + 1) : -1;
    return missing >= 0 ? ScanStep{missing, 0, 0} : argument;
  }
  const OpResult result = apply_function(position, argument.value);
  if (result.failed) return {EVAL_FUNC_DOMAIN, 0, 0};
  return {EVAL_OK, argument.end, result.value};
}

// An operand from a letter or "_" at text[start]: a call or the variable x.
ScanStep scan_name_from(const char* text, int start, int depth) {
  int j = start;
  while (CLASSES.in_name[at(text, j)]) ++j;
  if (j - start > MAX_NAME_LENGTH) return {EVAL_NAME_TOO_LONG, 0, 0};
  if (text[j] == '(') return scan_call(text, start, j, depth);
  if (j - start == 1 && text[start] == 'x') return {EVAL_OK, start, binding.x};
  return {EVAL_UNKNOWN_NAME, 0, 0};
}

// The operand at text[i] after any blanks, or a syntax error where it should
// be. A "(" is the call of the nameless function, an x alone the variable.
[[gnu::always_inline]] inline ScanStep scan_operand(const char* text, int i, int depth) {
  OperandStart kind = CLASSES.operand_start[at(text, i)];
  if (kind == OperandStart::BLANK) {
    i = skip_blanks(text, i);
    kind = CLASSES.operand_start[at(text, i)];
  }
  switch (kind) {
    case OperandStart::NUMBER:
      // A lone digit, the commonest literal, is its own exact value.
      if (text[i] >= '0' && !CLASSES.continues_number[at(text, i + 1)])
        return {EVAL_OK, i, static_cast<double>(text[i] - '0')};
      return scan_plain_number(text, i);
    case OperandStart::PARENTHESIS: return scan_call(text, i, i, depth);
    case OperandStart::X:
      if (!CLASSES.in_name[at(text, i + 1)] && text[i + 1] != '(') return {EVAL_OK, i, binding.x};
      return scan_name_from(text, i, depth);
    case OperandStart::NAME: return scan_name_from(text, i, depth);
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
// terminator or at the first operator position beyond `last`; deeper, it is a
// call's argument and ends at a ")" in operator position, whose position is
// then the result's end.
// Operators stay pending only in strictly rising precedence, so at most one
// waits per level: a sum, a product and a power, each with its left operand.
// Before an operator is stacked, the pending ones that bind at least as
// tightly apply, the tightest first. Plain scalars rather than records keep
// each level of nesting small on the machine stack.
ScanStep evaluate(const char* text, int i, int last, int depth) {
  char sum_op = 0, product_op = 0, power_op = 0;
  double sum_left = 0, product_left = 0, power_left = 0;
  for (;;) {
    const ScanStep operand = scan_operand(text, i, depth);
    if (operand.status != EVAL_OK) return operand;
    double value = operand.value;
    i = operand.end + 1;
    if (text[i] == ' ') i = skip_blanks(text, i);
    const char c = text[i];
    const int precedence = i > last ? 0 : CLASSES.precedence[at(text, i)];
    if (precedence == 0) {
      if (i <= last && c != (depth == TOP_LEVEL ? '\0' : ')')) return {i, 0, 0};
      if (!apply_pending(power_op, power_left, value) || !apply_pending(product_op, product_left, value) ||
          !apply_pending(sum_op, sum_left, value))
        return {EVAL_ARITH, 0, 0};
      return {EVAL_OK, depth == TOP_LEVEL ? last : i, value};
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
  if (CLASSES.operand_start[at(text, first)] != OperandStart::NUMBER) return false;
  const ScanStep number = scan_plain_number(text, first);
  if (number.status != EVAL_OK) return false;
  int i = number.end + 1;
  if (text[i] == ' ') i = skip_blanks(text, i);
  if (i <= last && text[i] != '\0') return false;
  value = number.value;
  return true;
}

}  // namespace

void set_variable_x(double value) { binding.x = value; }

bool reduces_before(char stacked, char incoming) {
  return CLASSES.precedence[static_cast<unsigned char>(stacked)] >=
         CLASSES.precedence[static_cast<unsigned char>(incoming)];
}

OpResult apply_operator(char op, double left, double right) { return operate(op, left, right); }

EvalResult eval_range(const char* text, int16_t first, int16_t last) {
  if (first < 0) return {0, 0, 0};
  if (first > last) return {first, 0, 0};
  const int error = start_error(text, first);
  if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  if (double value; lone_number(text, first, last, value)) return {EVAL_OK, value, last};
  return to_eval_result(evaluate(text, first, last, TOP_LEVEL));
}

EvalResult eval_terminated_range(const char* text, int16_t first, int16_t last) {
  if (first < 0) return {0, 0, 0};
  if (first > last) return {first, 0, 0};
  if (double value; lone_number(text, first, last, value)) return {EVAL_OK, value, last};
  return to_eval_result(evaluate(text, first, last, TOP_LEVEL));
}

EvalResult scan_name(const char* text, int16_t start) {
  const int error = start_error(text, start);
  if (error != EVAL_OK) return {static_cast<int16_t>(error), 0, 0};
  const OperandStart kind = CLASSES.operand_start[static_cast<unsigned char>(text[start])];
  if (kind != OperandStart::NAME && kind != OperandStart::X && kind != OperandStart::PARENTHESIS)
    return {start, 0, 0};
  return to_eval_result(scan_operand(text, start, TOP_LEVEL));
}
