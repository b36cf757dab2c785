// Expressions compiled once into a short program of the evaluator's own
// operations, for the many evaluations of one line at different x. A program
// gives the same double as eval_range on the same text, bit for bit, and fails
// exactly where it fails: the grammar is read by the same walker and computed
// with the same operations.
#pragma once

#include <cstdint>
#include <vector>

// One step of a program. The accumulator holds the value being built; a step
// either loads a value (pushing the accumulator), combines the accumulator with
// x, a constant or the value below it, or applies a built-in function to it.
struct Instruction {
  uint8_t code;     // an InstructionCode
  double constant;  // for the steps that take a constant
  double second;    // for the steps that take two constants
};

enum class CompiledKind : uint8_t {
  FAILS,     // fails at every x: a syntax or name error, or a constant part that fails
  CONSTANT,  // the same value at every x
  PROGRAM,   // the instructions in the pool
};

// A compiled expression: its kind, and for a program where it lies in a pool.
struct CompiledExpression {
  CompiledKind kind;
  uint16_t depth;  // the most values a program keeps below its accumulator
  uint32_t first;  // index of its first instruction in the pool
  uint32_t count;
  double constant;  // the value of a CONSTANT
};

// The most values a program may keep below its accumulator; an expression of
// up to 255 characters never needs as many.
constexpr int COMPILED_STACK_CAPACITY = 256;

// Compiles text[0 ..] up to its terminator, as eval_range(text, 0, length)
// reads it, appending its instructions to `pool`. `fits` is false for a
// program that would need more than COMPILED_STACK_CAPACITY values below its
// accumulator (far longer than a definition line); the caller then evaluates
// the text instead.
struct CompileResult {
  bool fits;
  CompiledExpression expression;
};
CompileResult compile_expression(const char* text, std::vector<Instruction>& pool);

// Runs a program at x. ok false exactly when eval_range fails at that x.
struct CompiledValue {
  bool ok;
  double value;  // meaningful when ok
};
CompiledValue run_compiled(const CompiledExpression& expression, const Instruction* pool, double x);
