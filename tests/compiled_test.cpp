#include "expr/compiled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "expr/eval.h"
#include "expr/functions.h"

namespace {

// The same bits, or both a NaN: which operand's NaN an addition or a
// multiplication passes on is the C++ compiler's choice, in either evaluator.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// Compiled and text evaluation side by side: the same success and the same
// bits at every x, including failures that only some x reach.
TEST(compiled, same_as_the_text_evaluator) {
  build_function_table();
  const std::string nested = std::string(127, '(') + "x" + std::string(127, ')');
  const char* texts[] = {
      "x^2", "sin(x)*exp(x/-5)", "3*x^3-2*x^2+x-7", "sqrt(fabs(x))+log(x^2+1)", "((((x))))",
      "floor(x)+log10(fabs(x)+1)*cos(x)", "tan(x/3)/(1+x*x)-0.5*x", "0.3183098861837907*x+2.718281828459045",
      "1+2*3", "2^3^2", "2-3-4", "8/2/2", "-2^2", "2*-3", "2--3", " ( 1 + x ) * 3 ", "x-x*x/x^x+x",
      "1/x", "log(x)", "sqrt(x)", "x^0.5", "0^x", "x^-1", "(x-1)*(x+1)/(x^2+4)", "2^x^2", "x/(x-x)",
      "1/0", "log(0)+x", "", "1+", "2(3)", "1+2)", "(1+x", "sin()", "sin (x)", "X", "foo(x)", "-x",
      "x\t", "1e400*x", "1e-400/x", "x*1e308*10", "exp(x)^exp(x)", "1.5e3+x", "x^(1/3)", nested.c_str(),
  };
  const double xs[] = {0, -0.0, 1, -1, 2.5, -8, 0.5, 1e300, -1e300, 710, HUGE_VAL, -HUGE_VAL, std::nan(""), 1e-310};
  std::vector<Instruction> pool;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const CompileResult compiled = compile_expression(text, pool);
    ASSERT_TRUE(compiled.fits);
    for (const double x : xs) {
      SCOPED_TRACE(x);
      set_variable_x(x);
      const EvalResult want = eval_range(text, 0, static_cast<int16_t>(std::strlen(text)));
      const CompiledValue got = run_compiled(compiled.expression, pool.data(), x);
      ASSERT_EQ(got.ok, want.status == EVAL_OK);
      if (got.ok) {
        EXPECT_TRUE(same_bits(got.value, want.value)) << got.value << " " << want.value;
      }
    }
  }
}

TEST(compiled, constant_parts_fold) {
  build_function_table();
  std::vector<Instruction> pool;
  EXPECT_EQ(compile_expression("sqrt(16)^0.5", pool).expression.kind, CompiledKind::CONSTANT);
  EXPECT_EQ(compile_expression("x+1/0", pool).expression.kind, CompiledKind::FAILS);
  EXPECT_EQ(compile_expression("x+", pool).expression.kind, CompiledKind::FAILS);
  const CompileResult folded = compile_expression("x*(2^10+log(1))", pool);
  EXPECT_EQ(folded.expression.kind, CompiledKind::PROGRAM);
  EXPECT_EQ(folded.expression.count, 2u);  // load x, multiply by 1024
}

}  // namespace
