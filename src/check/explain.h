// Why an expression fails, in plain words, and at which character. The
// expression is read by the core's own walker and computed with its
// operations, so the status and value are the evaluator's; the walk also
// records where and why it stopped.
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

// Evaluates text[first .. last] at x as the core's evaluator does for the
// definition file's reader, and explains a failure.
Explanation explain_evaluation(const char* text, int first, int last, double x);

// "EVAL_OK", "EVAL_ARITH", ...; "syntax error" for a status of 0 or more.
const char* status_name(int16_t status);

// True for the failures that depend on x (arithmetic and function domains);
// every other failure stops the expression at every x.
bool depends_on_x(int16_t status);
