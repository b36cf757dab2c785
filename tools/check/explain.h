// Why an expression fails, in plain words, and at which character. The status
// and value always come from the core's evaluator; to find the character at
// fault for a status that carries no position, the same grammar is walked over
// the core's own number scanner, function table and operators, and its finding
// is used only when it reaches the very status the evaluator returned.
#pragma once

#include <cstdint>
#include <string>

#include "expr/eval.h"

struct Explanation {
  int16_t status;      // the evaluator's status
  double value;        // meaningful when status is EVAL_OK
  int position;        // 0-based index of the character at fault; -1 when not found
  std::string reason;  // plain words, empty for EVAL_OK: "division by zero"
};

// Evaluates text[first .. last] at x with the core's evaluator, as the
// definition file's reader does, and explains a failure.
Explanation explain_evaluation(const char* text, int first, int last, double x);

// "EVAL_OK", "EVAL_ARITH", ...; "syntax error" for a status of 0 or more.
const char* status_name(int16_t status);

// True for the failures that depend on x (arithmetic and function domains);
// every other failure stops the expression at every x.
bool depends_on_x(int16_t status);
