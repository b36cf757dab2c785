// The number scanner's steps inside the expression engine: full-width scan
// results, the check of where a scan may start, and the scan itself, which
// the walker calls wherever an operand begins with a digit, "-" or ".".
// Callers outside src/expr use expr/number.h (or the walker, expr/walker.h).
#pragma once

#include <cstdint>

#include "expr/number.h"

// The scanners' result with full-width positions, as the engine passes it
// around internally; EvalResult is its 16-bit form at the public edge.
struct ScanStep {
  int status;
  int end;
  double value;
};

// The status for a scan of `text` from `start` that cannot begin: 0 for no text
// or a negative start, 32767 for a text too long to address, `start` itself for
// a start beyond the terminator; EVAL_OK when the scan may go ahead.
int start_error(const char* text, int start);

// scan_number on a text that start_error has accepted. For EVAL_BAD_NUMBER
// the end is also set: the last character of the token that failed.
ScanStep scan_number_from(const char* text, int start);

inline EvalResult to_eval_result(ScanStep step) {
  return {static_cast<int16_t>(step.status), step.value, static_cast<int16_t>(step.end)};
}
