#include "expr/compiled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "expr/eval.h"

namespace {

// The same bits, or both a NaN: which operand's NaN an addition or a
// multiplication passes on is the C++ compiler's choice, in either evaluator.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// Compiled and text evaluation side by side: the same success and the same
// bits at every x, including failures that only some x reach.
TEST(compiled, same_as_the_text_evaluator) {
  const std::string nested = std::string(127, '(') + "x" + std::string(127, ')');
  const char* texts[] = {
      "x^2",
      "sin(x)*exp(x/-5)",
      "3*x^3-2*x^2+x-7",
      "sqrt(fabs(x))+log(x^2+1)",
      "((((x))))",
      "floor(x)+log10(fabs(x)+1)*cos(x)",
      "tan(x/3)/(1+x*x)-0.5*x",
      "0.3183098861837907*x+2.718281828459045",
      "1+2*3",
      "2^3^2",
      "2-3-4",
      "8/2/2",
      "-2^2",
      "2*-3",
      "2--3",
      " ( 1 + x ) * 3 ",
      "x-x*x/x^x+x",
      "1/x",
      "log(x)",
      "sqrt(x)",
      "x^0.5",
      "0^x",
      "x^-1",
      "(x-1)*(x+1)/(x^2+4)",
      "2^x^2",
      "x/(x-x)",
      "1/0",
      "log(0)+x",
      "",
      "1+",
      "2(3)",
      "1+2)",
      "(1+x",
      "sin()",
      "sin (x)",
      "X",
      "foo(x)",
      "-x",
      "x\t",
      "1e400*x",
      "1e-400/x",
      "x*1e308*10",
      "exp(x)^exp(x)",
      "1.5e3+x",
      "x^(1/3)",
      nested.c_str(),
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
  std::vector<Instruction> pool;
  EXPECT_EQ(compile_expression("sqrt(16)^0.5", pool).expression.kind, CompiledKind::CONSTANT);
  EXPECT_EQ(compile_expression("x+1/0", pool).expression.kind, CompiledKind::FAILS);
  EXPECT_EQ(compile_expression("x+", pool).expression.kind, CompiledKind::FAILS);
  const CompileResult folded = compile_expression("x*(2^10+log(1))", pool);
  EXPECT_EQ(folded.expression.kind, CompiledKind::PROGRAM);
  EXPECT_EQ(folded.expression.count, 1u);  // load x times 1024
}

// Runs `text` compiled and by the text evaluator at each x; any difference in
// success or bits fails, naming the x.
void expect_same_at(const char* text, const CompileResult& compiled, const std::vector<Instruction>& pool,
                    const double* xs, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const double x = xs[k];
    set_variable_x(x);
    const EvalResult want = eval_range(text, 0, static_cast<int16_t>(std::strlen(text)));
    const CompiledValue got = run_compiled(compiled.expression, pool.data(), x);
    ASSERT_EQ(got.ok, want.status == EVAL_OK) << text << " at x = " << x;
    if (got.ok) {
      ASSERT_TRUE(same_bits(got.value, want.value)) << text << " at x = " << x;
    }
  }
}

// Each fused form with the number of instructions it compiles to, beside the
// text evaluator on values that reach its failures and its special values.
TEST(compiled, fused_forms_match_the_text_evaluator) {
  struct Row {
    const char* text;
    uint32_t count;
  };
  const Row rows[] = {
      {"x", 1},           {"x+2", 1},         {"2+x", 1},         {"x+x", 1},         {"x-2", 1},     {"2-x", 1},
      {"x-x", 1},         {"x*3", 1},         {"3*x", 1},         {"x*x", 1},         {"x/4", 1},     {"4/x", 1},
      {"x/x", 1},         {"x^0.5", 1},       {"2^x", 1},         {"x^x", 1},         {"x^2", 1},     {"x^3", 1},
      {"(x+1)^2", 2},     {"(x+1)^3", 2},     {"x^-2", 1},        {"0.5*x+7", 1},     {"x*0.5+7", 1}, {"0.5*x-7", 1},
      {"x*0.5-7", 1},     {"7-0.5*x", 2},     {"x*x+1", 2},       {"sin(x)", 2},      {"cos(x)", 2},  {"tan(x)", 2},
      {"exp(x)", 2},      {"log(x)", 2},      {"sqrt(x)", 2},     {"floor(x)", 2},    {"fabs(x)", 2}, {"log10(x)", 2},
      {"(x+1)*(x-1)", 3}, {"(x+1)/(x-1)", 3}, {"(x+1)^(x-1)", 3}, {"(x+1)-(x-1)", 3},
  };
  const double xs[] = {0,
                       -0.0,
                       1,
                       -1,
                       2,
                       -3,
                       0.1,
                       -2.5,
                       1e-300,
                       1e200,
                       -1e200,
                       1e308,
                       5e-324,
                       HUGE_VAL,
                       -HUGE_VAL,
                       std::nan(""),
                       0x1p-450,
                       0x1.8p450,
                       3.0000000000000004};
  std::vector<Instruction> pool;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CompileResult compiled = compile_expression(row.text, pool);
    ASSERT_EQ(compiled.expression.kind, CompiledKind::PROGRAM);
    EXPECT_EQ(compiled.expression.count, row.count);
    expect_same_at(row.text, compiled, pool, xs, sizeof xs / sizeof xs[0]);
  }
}

// The powers 2 and 3, which skip the C library's pow where its result is
// provably the rounded product, against the evaluator's pow: x with full
// significands over the whole range of magnitudes, short ones such as a
// view's sweep gives, powers of two, and the edges of the range the fast
// path takes, of x and of the accumulator.
TEST(compiled, small_powers_match_pow) {
  std::mt19937_64 random(12);
  std::vector<double> xs;
  for (int k = 0; k < 100000; ++k) {
    const double significand = std::uniform_real_distribution<double>(1, 2)(random);
    const int exponent = std::uniform_int_distribution<int>(-700, 700)(random);
    xs.push_back(std::ldexp(k % 2 ? significand : -significand, exponent));
  }
  for (int column = 0; column < 640; ++column) xs.push_back(-10.0 + column * (20.0 / 640));
  for (int exponent = -1074; exponent <= 1023; ++exponent) xs.push_back(std::ldexp(1.0, exponent));
  for (const double edge : {0x1p-450, 0x1p-300, 0x1p300, 0x1p450, 0x1.6a09e667f3bcdp450, 0x1.428a2f98d728bp300})
    for (const double near : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, HUGE_VAL)}) xs.push_back(near);
  std::vector<Instruction> pool;
  for (const char* text : {"x^2", "x^3", "(x*1)^2", "(x*1)^3"}) {
    SCOPED_TRACE(text);
    const CompileResult compiled = compile_expression(text, pool);
    expect_same_at(text, compiled, pool, xs.data(), xs.size());
  }
}

}  // namespace
