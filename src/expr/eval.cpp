// The evaluator: the walker with actions that compute values by the shared
// operations, and the binding of x they read.
#include "expr/eval.h"

#include "expr/operations.h"
#include "expr/walker.h"

namespace {

// The binding of x, zero until the first set_variable_x.
struct VariableBinding {
  double x = 0;
};
constinit VariableBinding binding{};

// The walker's actions that compute each part's value.
struct ValueActions {
  using Value = double;
  double number(double value) { return value; }
  double variable() { return binding.x; }
  bool binary(char op, double left, double& right, int) {
    const OpResult result = operate(op, left, right);
    right = result.value;
    return !result.failed;
  }
  bool call(int function, double& argument, int) {
    const OpResult result = function_value(function, argument);
    argument = result.value;
    return !result.failed;
  }
  void fault(int, int, int) {}
};

EvalResult to_eval_result(const WalkStep<double>& step) {
  return {static_cast<int16_t>(step.status), step.value, static_cast<int16_t>(step.end)};
}

EvalResult evaluate(const char* text, int16_t first, int16_t last, bool measure_text) {
  ValueActions actions;
  return to_eval_result(walk_range(text, first, last, measure_text, actions));
}

}  // namespace

void set_variable_x(double value) { binding.x = value; }

int operator_precedence(char c) { return precedence_of(c); }

bool reduces_before(char stacked, char incoming) {
  return operator_precedence(stacked) >= operator_precedence(incoming);
}

OpResult apply_operator(char op, double left, double right) { return operate(op, left, right); }

EvalResult eval_range(const char* text, int16_t first, int16_t last) { return evaluate(text, first, last, true); }

EvalResult eval_terminated_range(const char* text, int16_t first, int16_t last) {
  return evaluate(text, first, last, false);
}

EvalResult scan_name(const char* text, int16_t start) {
  ValueActions actions;
  return to_eval_result(walk_name_operand(text, start, actions));
}
