// The built-in function table: names with their opening parenthesis, their
// arity, and the code that applies them by position.
#pragma once

#include <cstdint>
#include <string_view>

#include "expr/eval.h"

constexpr int FUNCTION_TABLE_SIZE = 15;
constexpr int FUNCTION_NAME_CAPACITY = 34;
constexpr int MAX_FUNCTION_ARGUMENTS = 10;

struct FunctionEntry {
  char name[FUNCTION_NAME_CAPACITY];
  int16_t arity;
};

struct FunctionTable {
  FunctionEntry entries[FUNCTION_TABLE_SIZE];
};

// The arity of the entry named exactly `name` (with its parenthesis), or -1.
int16_t find_function(std::string_view name);

// Applies the named function (one find_function has found) to args[0];
// log( fails for an argument not above 0, sqrt( for one below 0.
OpResult call_function(std::string_view name, const double* args);

// The evaluator's road to the same table: the position of the entry whose name
// is the `length` characters at `name` (which hold no NUL), or -1.
int function_position(const char* name, int length);

// The position of the nameless entry "(", which every plain parenthesis calls,
// or -1.
int parenthesis_position();
