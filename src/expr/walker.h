// The one walker of the expression grammar. It reads an expression in x
// straight from its text, left to right, with a short list of pending
// operators and no tree, and leaves what each step means to its actions:
// the evaluator computes values, the compiler builds the tree of a program,
// curvplot-check's explanation computes values and records why one failed.
// The order in which operations apply, and which failure is reported, are
// the walker's alone, so they are the same for every user.
//
//   expression := operand { operator operand }     operator := + - * / ^
//   operand    := number | "x" | name "(" expression ")" | "(" expression ")"
//
// Blanks may stand around every operand. A call's argument is walked in the
// same pass that finds its end: it ends at the first ")" in operator position.
// Every failure ends the walk at once; a call that no other call encloses
// reports a missing ")" first, wherever inside its argument a failure lay.
//
// The actions, a record of the caller's, provide:
//   Value                               what a walked part stands for
//   Value number(double value)          a literal
//   Value variable()                    the variable x
//   bool binary(char op, Value left, Value& right, int at)
//                                       op (at text[at]) applied to left and right, into right; false when it fails
//   bool call(int function, Value& argument, int start)
//                                       the function at that table position (its name at text[start]) applied
//                                       to the argument, in place; false when it fails
//   void fault(int status, int first, int last)
//                                       an unknown name, a name too long or a bad number, at text[first .. last]
#pragma once

#include <climits>

#include "expr/character_class.h"
#include "expr/eval.h"
#include "expr/functions.h"
#include "expr/number_scan.h"

// The `last` of a call's argument, which ends at its ")" instead. No range
// handed in has it, since its positions fit 16 bits.
constexpr int NO_LAST = INT_MAX;

// What a walk returns: like ScanStep, with the actions' value. value and end
// mean something only when status is EVAL_OK.
template <typename Value>
struct WalkStep {
  int status;
  int end;
  Value value;
};

namespace walker_steps {

// The function of a plain parenthesis, which returns its argument as it is.
constexpr int NO_FUNCTION = -1;

inline int skip_blanks(const char* text, int i) {
  while (text[i] == ' ') ++i;
  return i;
}

// The position at which a call's argument, from `start`, lacks its ")": the
// terminator, reached with parentheses still open. -1 when the ")" is there.
inline int missing_close(const char* text, int start) {
  for (int j = start, open = 0;; ++j) {
    if (text[j] == '\0') return j;
    if (text[j] == '(') ++open;
    if (text[j] == ')' && open-- == 0) return -1;
  }
}

template <typename Actions>
WalkStep<typename Actions::Value> walk_expression(const char* text, int i, int last, Actions& actions);

// A call whose "(" is at text[open], of the function at table position
// `function`, with its name from text[start]: the argument is walked up to
// its ")", and the function applied to it. A plain parenthesis (`function`
// NO_FUNCTION) applies none: its argument is its value. The end is the position of the ")". A call
// that is not `enclosed` checks, when its argument fails, that the ")" is
// there: the parenthesis count is a property of the whole argument.
template <typename Actions>
WalkStep<typename Actions::Value> walk_call(const char* text, int start, int open, int function, bool enclosed,
                                            Actions& actions) {
  WalkStep<typename Actions::Value> argument = walk_expression(text, open + 1, NO_LAST, actions);
  if (argument.status != EVAL_OK) {
    const int missing = enclosed ? -1 : missing_close(text, open + 1);
    if (missing >= 0) return {missing, 0, {}};
    return argument;
  }
  if (function != NO_FUNCTION && !actions.call(function, argument.value, start)) return {EVAL_FUNC_DOMAIN, 0, {}};
  return argument;
}

// An operand from a letter or "_" at text[start]: a call or the variable x.
template <typename Actions>
WalkStep<typename Actions::Value> walk_name(const char* text, int start, bool enclosed, Actions& actions) {
  int j = start;
  while (is_in_name(text[j])) ++j;
  if (j - start > MAX_NAME_LENGTH) {
    actions.fault(EVAL_NAME_TOO_LONG, start, j - 1);
    return {EVAL_NAME_TOO_LONG, 0, {}};
  }
  if (text[j] == '(') {
    const int function = function_position(text + start, j - start + 1);
    if (function >= 0) return walk_call(text, start, j, function, enclosed, actions);
  } else if (j - start == 1 && text[start] == 'x') {
    return {EVAL_OK, start, actions.variable()};
  }
  actions.fault(EVAL_UNKNOWN_NAME, start, j - 1);
  return {EVAL_UNKNOWN_NAME, 0, {}};
}

// The operand at text[i] after any blanks, or a syntax error where it should
// be. A "(" is the call of the nameless function.
template <typename Actions>
WalkStep<typename Actions::Value> walk_operand(const char* text, int i, bool enclosed, Actions& actions) {
  i = skip_blanks(text, i);
  if (in_class(text[i], CLASS_NUMBER_START)) {
    const ScanStep number = scan_number_from(text, i);
    if (number.status == EVAL_BAD_NUMBER) actions.fault(EVAL_BAD_NUMBER, i, number.end);
    if (number.status != EVAL_OK) return {number.status, 0, {}};
    return {EVAL_OK, number.end, actions.number(number.value)};
  }
  if (in_class(text[i], CLASS_LETTER)) return walk_name(text, i, enclosed, actions);
  if (text[i] == '(') {
    if (parenthesis_position() >= 0) return walk_call(text, i, i, NO_FUNCTION, enclosed, actions);
    actions.fault(EVAL_UNKNOWN_NAME, i, i);
    return {EVAL_UNKNOWN_NAME, 0, {}};
  }
  return {i, 0, {}};
}

// The operators waiting for their right operands, in strictly rising
// precedence (so at most three: a sum, a product and a power), each by its
// position in the text, with its left operand. Kept small: one of these
// stands on the machine stack per level of parentheses.
template <typename Value>
struct Pending {
  int at[3];
  Value left[3];
  int height = 0;
};

// Walks from text[i]. At the top level the expression ends at the terminator
// or at the first operator position beyond `last`; with `last` at NO_LAST it
// is a call's argument and ends at a ")" in operator position, whose position
// is then the result's end. Before an operator is put aside, the pending ones
// that bind at least as tightly apply, the tightest first; at the end, all of
// them.
template <typename Actions>
WalkStep<typename Actions::Value> walk_expression(const char* text, int i, int last, Actions& actions) {
  using Value = typename Actions::Value;
  const bool enclosed = last == NO_LAST;
  Pending<Value> pending;
  for (;;) {
    const WalkStep<Value> operand = walk_operand(text, i, enclosed, actions);
    if (operand.status != EVAL_OK) return operand;
    Value value = operand.value;
    i = skip_blanks(text, operand.end + 1);
    const int precedence = i > last ? 0 : precedence_of(text[i]);
    if (precedence == 0 && i <= last && text[i] != (enclosed ? ')' : '\0')) return {i, 0, {}};
    while (pending.height > 0 && precedence_of(text[pending.at[pending.height - 1]]) >= precedence) {
      const int top = --pending.height;
      const int at = pending.at[top];
      if (!actions.binary(text[at], pending.left[top], value, at)) return {EVAL_ARITH, 0, {}};
    }
    if (precedence == 0) return {EVAL_OK, enclosed ? i : last, value};
    pending.at[pending.height] = i;
    pending.left[pending.height] = value;
    ++pending.height;
    ++i;
  }
}

}  // namespace walker_steps

// Walks text[first .. last] (inclusive) with the actions; the text's
// terminator also ends every scan. Never reads outside the terminated text,
// whatever first and last are. With `measure_text` false the caller has made
// sure that the text's terminator stands within 32767 characters and not
// before `first` (unless first > last).
template <typename Actions>
WalkStep<typename Actions::Value> walk_range(const char* text, int first, int last, bool measure_text,
                                             Actions& actions) {
  if (first < 0) return {0, 0, {}};
  if (first > last) return {first, 0, {}};
  if (measure_text) {
    const int error = start_error(text, first);
    if (error != EVAL_OK) return {error, 0, {}};
  }
  return walker_steps::walk_expression(text, first, last, actions);
}

// Walks the operand that starts with a letter, "_" or "(" at text[start] at
// the top level: the variable x, a call, or a parenthesised expression.
template <typename Actions>
WalkStep<typename Actions::Value> walk_name_operand(const char* text, int start, Actions& actions) {
  const int error = start_error(text, start);
  if (error != EVAL_OK) return {error, 0, {}};
  if (!in_class(text[start], CLASS_LETTER) && text[start] != '(') return {start, 0, {}};
  return walker_steps::walk_operand(text, start, false, actions);
}
