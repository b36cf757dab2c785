// A literal, unhurried evaluator for cross-checking the expression engine: it
// scans every call's argument to its closing parenthesis before evaluating it,
// keeps a ten-entry stack, drives the literal scanner by its state table and
// converts with sscanf "%lf". It shares only the operator and function table
// code with the engine, and walks the grammar on its own, apart from the
// engine's walker. Header-only, for the tests and the fuzz target.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "expr/eval.h"
#include "expr/functions.h"

namespace reference {

// The status is EVAL_OK, another EVAL_ code or, for a syntax error, the index where the text stops
// making sense. A scanner's end is the index of its operand's last character, not one past it, and
// counts only with EVAL_OK.
struct Result {
  int status;
  double value;
  int end;
};

// Must hold the same value as the engine's x before the two results are compared.
inline double bound_x = 0;

inline Result scan_number(const char* text, int start) {
  enum State { MINUS, INTEGER, POINT, FRACTION, EXPONENT, EXPONENT_MINUS, EXPONENT_DIGITS };
  enum Class { DIGIT, DOT, E, DASH, OTHER };
  constexpr int ERROR = -1, END = -2;
  // Rows follow State and columns follow Class, so a change to either order must be made here too.
  // The last column holds only ERROR or END, which stops the loop at the terminator. "1e+3" goes
  // from INTEGER to EXPONENT and fails on the '+', at index 2.
  constexpr int next[7][5] = {
      {INTEGER, ERROR, ERROR, ERROR, ERROR},
      {INTEGER, POINT, EXPONENT, END, END},
      {FRACTION, ERROR, ERROR, ERROR, ERROR},
      {FRACTION, END, EXPONENT, END, END},
      {EXPONENT_DIGITS, ERROR, ERROR, EXPONENT_MINUS, ERROR},
      {EXPONENT_DIGITS, ERROR, ERROR, ERROR, ERROR},
      {EXPONENT_DIGITS, END, END, END, END},
  };
  auto classify = [](char c) {
    if (c >= '0' && c <= '9') return DIGIT;
    if (c == '.') return DOT;
    if (c == 'e' || c == 'E') return E;
    if (c == '-') return DASH;
    return OTHER;
  };
  const char first = text[start];
  int state = first == '-' ? MINUS : first == '.' ? POINT : INTEGER;
  int j = start + 1;
  for (;; ++j) {
    const int to = next[state][classify(text[j])];
    if (to == ERROR) return {j, 0, 0};
    if (to == END) break;
    state = to;
  }
  // A token of 32 characters passes; with 33 digits the difference is 32 and the number is
  // refused.
  if ((j - 1) - start > 31) return {EVAL_BAD_NUMBER, 0, 0};
  const std::string token(text + start, static_cast<size_t>(j - start));
  double value = 0;
  if (std::sscanf(token.c_str(), "%lf", &value) != 1) return {EVAL_BAD_NUMBER, 0, 0};
  return {EVAL_OK, value, j - 1};
}

inline Result eval_range(const char* text, int first, int last);

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline Result scan_name(const char* text, int start) {
  int j = start;
  while (is_letter(text[j]) || is_digit(text[j]) || text[j] == '_') ++j;
  if (j - start > 31) return {EVAL_NAME_TOO_LONG, 0, 0};
  if (text[j] == '(') {
    // The key keeps its '('. A bare parenthesis gets here with an empty name, looks up "(" and is
    // then handled like any call.
    const std::string name(text + start, static_cast<size_t>(j - start + 1));
    const int n = find_function(name);
    if (n == -1) return {EVAL_UNKNOWN_NAME, 0, 0};
    double args[MAX_FUNCTION_ARGUMENTS] = {};
    for (int k = 0; k < n; ++k) {
      ++j;
      const int s = j;
      const char closing = k == n - 1 ? ')' : ',';
      // The closing character is found before the argument is evaluated, so "(1/0" reports the
      // missing ')' at index 4 and not the division. For "sin()" the range becomes 4 to 3, which
      // eval_range refuses at 4.
      for (int depth = 0; !(depth == 0 && text[j] == closing); ++j) {
        if (text[j] == '\0') return {j, 0, 0};
        if (text[j] == '(') ++depth;
        if (text[j] == ')') --depth;
      }
      const Result r = eval_range(text, s, j - 1);
      if (r.status != EVAL_OK) return r;
      args[k] = r.value;
    }
    if (n == 0) {
      ++j;
      if (text[j] != ')') return {j, 0, 0};
    }
    const OpResult o = call_function(name, args);
    if (o.failed) return {EVAL_FUNC_DOMAIN, 0, 0};
    return {EVAL_OK, o.value, j};
  }
  if (j - start == 1 && text[start] == 'x') return {EVAL_OK, bound_x, j - 1};
  return {EVAL_UNKNOWN_NAME, 0, 0};
}

inline Result eval_range(const char* text, int first, int last) {
  if (first > last) return {first, 0, 0};
  // Equal precedence reduces as well, so the waiting operators climb strictly from + - through * /
  // to ^ and at most three entries are in use.
  char operators[10];
  double values[10];
  int height = 0;
  int i = first;
  double cur = 0;
  for (;;) {
    while (text[i] == ' ') ++i;
    const char c = text[i];
    Result r;
    if (c == '\0') return {i, 0, 0};
    if (is_digit(c) || c == '-' || c == '.') {
      r = scan_number(text, i);
    } else if (is_letter(c) || c == '_' || c == '(') {
      r = scan_name(text, i);
    } else {
      return {i, 0, 0};
    }
    if (r.status != EVAL_OK) return r;
    cur = r.value;
    i = r.end + 1;
    while (text[i] == ' ') ++i;
    const char op = text[i];
    // This test must come before strchr, which would count the terminator as a match. It also
    // keeps a character past the range, such as a call's ')', from being judged as an operator.
    if (op == '\0' || i > last) break;
    if (std::strchr("+-*/^", op) == nullptr) return {i, 0, 0};
    ++i;
    // In "1+2*3" the '+' waits with 1 because '*' binds tighter; the loop after the text then
    // takes 2*3 = 6 and 1+6 = 7.
    while (height > 0 && reduces_before(operators[height - 1], op)) {
      const OpResult o = apply_operator(operators[height - 1], values[height - 1], cur);
      if (o.failed) return {EVAL_ARITH, 0, 0};
      cur = o.value;
      --height;
    }
    operators[height] = op;
    values[height] = cur;
    ++height;
  }
  while (height > 0) {
    const OpResult o = apply_operator(operators[height - 1], values[height - 1], cur);
    if (o.failed) return {EVAL_ARITH, 0, 0};
    cur = o.value;
    --height;
  }
  return {EVAL_OK, cur, last};
}

}  // namespace reference
