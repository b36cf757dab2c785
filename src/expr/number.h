// Number literals of the expression language: recognised by a small state
// machine and converted in the C locale.
#pragma once

#include <cstdint>

#include "expr/eval.h"

constexpr int NUMBER_TOKEN_CAPACITY = 32;

// Scans the literal that starts at text[start], which is a digit, "-" or ".".
// Returns a syntax error at the offending character, EVAL_BAD_NUMBER for a
// token over 32 characters, or EVAL_OK with the value and end at its last character.
EvalResult scan_number(const char* text, int16_t start);

// The scanners' result with full-width positions, as the evaluator passes it
// around internally; EvalResult is its 16-bit form at the public edge.
struct ScanStep {
  int status;
  int end;
  double value;
};

// The longest text whose every position, terminator included, fits a 16-bit index.
constexpr int MAX_TEXT_LENGTH = 32767;

// The status for a scan of `text` from `start` that cannot begin: 0 for no text
// or a negative start, 32767 for a text too long to address, `start` itself for
// a start beyond the terminator; EVAL_OK when the scan may go ahead.
int start_error(const char* text, int start);

// scan_number on a text that start_error has accepted.
ScanStep scan_number_from(const char* text, int start);

EvalResult to_eval_result(ScanStep step);
