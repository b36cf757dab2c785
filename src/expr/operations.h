// The language's operations, in line: the five binary operators and the
// built-in functions by table position, each with its failures. The
// evaluator, the compiler's constant folding and the compiled machine all
// compute with these, so that they give the same double and fail alike.
#pragma once

#include <cmath>

#include "expr/eval.h"

// The positions of the built-in functions in the function table
// (expr/functions.cpp checks its names against them).
enum FunctionPosition : int {
  SIN,
  COS,
  TAN,
  PARENTHESIS,
  EXP,
  LOG,
  SQRT,
  FLOOR,
  FABS,
  LOG10,
  FUNCTION_COUNT,
};

// op applied to left and right. Division fails by zero; a power fails for 0
// to a power not above 0, and for a negative base to a power that is not
// whole, tested in that order. Any other op fails.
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

// The function at `position` applied to its argument: log fails for an
// argument not above 0, sqrt for one below 0, and a position that holds no
// function fails.
inline OpResult function_value(int position, double argument) {
  switch (position) {
    case SIN: return {0, std::sin(argument)};
    case COS: return {0, std::cos(argument)};
    case TAN: return {0, std::tan(argument)};
    case PARENTHESIS: return {0, argument};
    case EXP: return {0, std::exp(argument)};
    case LOG:
      if (!(argument > 0)) return {1, 0.0};
      return {0, std::log(argument)};
    case SQRT:
      if (argument < 0) return {1, 0.0};
      return {0, std::sqrt(argument)};
    case FLOOR: return {0, std::floor(argument)};
    case FABS: return {0, std::fabs(argument)};
    case LOG10: return {0, std::log10(argument)};
    default: return {1, 0.0};
  }
}
