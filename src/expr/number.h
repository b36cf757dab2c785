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
