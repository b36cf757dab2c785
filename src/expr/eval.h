// The expression engine's surface: evaluates expression text in the one
// variable x, straight from its characters, with result records and no throws.
// The grammar is walked by expr/walker.h; the operations are expr/operations.h.
#pragma once

#include <cstdint>

// Status codes of an EvalResult. A status of 0 or more is a syntax error: the
// index of the character at which the text stopped making sense.
// ORDER STATUS: these codes, their names and messages in tools/check/explain.cpp
// (status_name) and the manual page of curvplot-check.
constexpr int16_t EVAL_OK = -1;
constexpr int16_t EVAL_ARITH = -2;          // division by zero, or a power outside its domain
constexpr int16_t EVAL_BAD_NUMBER = -3;     // a number token too long, or one that does not convert
constexpr int16_t EVAL_FUNC_DOMAIN = -4;    // a built-in function rejected its argument
constexpr int16_t EVAL_UNKNOWN_NAME = -5;   // an unknown function, or a variable other than x
constexpr int16_t EVAL_NAME_TOO_LONG = -6;  // a name longer than MAX_NAME_LENGTH characters

// The longest name, of a function without its "(" or of the variable.
constexpr int MAX_NAME_LENGTH = 31;

// The longest text whose every position, terminator included, fits a 16-bit index.
constexpr int MAX_TEXT_LENGTH = 32767;

// What the scanners and the evaluator return. value and end mean something
// only when status is EVAL_OK; end is the last character of the scanned item
// (for the evaluator, the `last` it was given).
struct EvalResult {
  int16_t status;
  double value;
  int16_t end;
};

// What a binary operator or a built-in function returns.
struct OpResult {
  int16_t failed;
  double value;
};

// Binds x for the evaluations that follow.
void set_variable_x(double value);

// Evaluates text[first .. last] (inclusive); the text's terminator also ends
// every scan. Never reads outside the terminated text, whatever first and last are.
EvalResult eval_range(const char* text, int16_t first, int16_t last);

// eval_range for a caller that knows its text's terminator stands within 32767
// characters and not before `first` (unless first > last): the same result,
// without measuring the text first.
EvalResult eval_terminated_range(const char* text, int16_t first, int16_t last);

// Scans an operand that starts with a letter, "_" or "(" at text[start]:
// the variable x, a function call, or a parenthesised expression.
EvalResult scan_name(const char* text, int16_t start);

// Applies + - * / ^ to two values; fails on division by zero and on a power
// outside its domain (0 to a power not above 0, a negative base to a fraction).
OpResult apply_operator(char op, double left, double right);

// The binding strength of an operator character: 1 for + -, 2 for * /, 3 for
// ^; 0 for any other character. All of them associate to the left.
int operator_precedence(char c);

// True when the stacked operator binds at least as tightly as the incoming one.
bool reduces_before(char stacked, char incoming);
