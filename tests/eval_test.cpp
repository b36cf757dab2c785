// The evaluator: values, precedence, every status and error position, the
// guards of the public entry, and agreement with a literal evaluator that
// scans each argument to its parenthesis before evaluating it.
#include "expr/eval.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eval_reference.h"
#include "expr/number.h"

namespace {

// Some expectations rest on this value: "1/(x-5)" divides by zero only because x is 5.
constexpr double X = 5;

// Evaluates the whole text, to its terminator, with x bound to X.
EvalResult evaluate(const std::string& text) {
  set_variable_x(X);
  // The last index passed is that of the terminator. It must fit in 16 bits, so the text may have
  // at most 32767 characters.
  return eval_range(text.c_str(), 0, static_cast<int16_t>(text.size()));
}

std::string nested(int levels, const std::string& inside) {
  return std::string(static_cast<size_t>(levels), '(') + inside + std::string(static_cast<size_t>(levels), ')');
}

// Comparing bytes tells 0.0 from -0.0 and lets equal infinities match. NaNs need the second test,
// since two of them may differ in their bits.
bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// For a syntax error the status is a zero-based position in the text instead of an EVAL_ code.
struct Row {
  std::string text;
  int status;
  double value;
};

// A minus in front of a digit belongs to the number, so "-2^2" is (-2)^2 = 4. Operators of equal
// precedence group from the left: "2^3^2" is 8^2 = 64.
TEST(eval, values) {
  const Row rows[] = {
      {"1+2*3", EVAL_OK, 7},
      {"2^3^2", EVAL_OK, 64},
      {"2-3-4", EVAL_OK, -5},
      {"8/2/2", EVAL_OK, 2},
      {"1+2*3^2-4/2", EVAL_OK, 17},
      {"2*3^2", EVAL_OK, 18},
      {"-2^2", EVAL_OK, 4},
      {"2*-3", EVAL_OK, -6},
      {"2--3", EVAL_OK, 5},
      {"2^-1", EVAL_OK, 0.5},
      {"(1+2)*3", EVAL_OK, 9},
      {"((((x))))", EVAL_OK, X},
      {"x*x-x/2", EVAL_OK, X * X - X / 2},
      {".5", EVAL_OK, 0.5},
      {"-7", EVAL_OK, -7},
      {"2E3", EVAL_OK, 2000},
      {"3.25e-2", EVAL_OK, 3.25e-2},
      {"sin(0)+cos(0)", EVAL_OK, 1},
      {"sqrt(16)^0.5", EVAL_OK, 2},
      {"(-8)^3", EVAL_OK, -512},
      {"floor(-2.5)", EVAL_OK, -3},
      {"log10(1000)", EVAL_OK, 3},
      {"fabs(x-7)", EVAL_OK, 2},
      {"exp(log(x))*tan(0)", EVAL_OK, 0},
      {"sin(x)*exp(x/-5)", EVAL_OK, std::sin(X) * std::exp(X / -5)},
      {"1 + 2", EVAL_OK, 3},
      {"( 1 + 2 ) * 3", EVAL_OK, 9},
      {"  x  ", EVAL_OK, X},
      {"sin( x )", EVAL_OK, std::sin(X)},
      {nested(127, "x"), EVAL_OK, X},
      // Values beyond the doubles are carried, never reported.
      {"1e999", EVAL_OK, INFINITY},
      {"1e308*10", EVAL_OK, INFINITY},
      {"1e999-1e999", EVAL_OK, NAN},
      {"log10(0)", EVAL_OK, -INFINITY},
      {"sqrt(1e999-1e999)*0", EVAL_OK, NAN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const EvalResult result = evaluate(row.text);
    // A wrong status ends the test here, because the value and end of a failed evaluation mean
    // nothing.
    ASSERT_EQ(result.status, row.status);
    EXPECT_TRUE(same_double(result.value, row.value)) << result.value;
    // A successful evaluation returns the end of the range it was given, so trailing blanks are
    // counted in.
    EXPECT_EQ(result.end, static_cast<int16_t>(row.text.size()));
  }
}

// There is no minus for names: in "exp(-x/5)" the '-' at 4 starts a number, and the error falls on
// the x at 5.
TEST(eval, failures) {
  const Row rows[] = {
      // Syntax errors, at the position where the text stops making sense.
      {"", 0, 0},
      {"   ", 3, 0},
      {"1+", 2, 0},
      {"2(3)", 1, 0},
      {"1+2)", 3, 0},
      {"x)", 1, 0},
      {"(1+2", 4, 0},
      {"((x)", 4, 0},
      {"sin(x", 5, 0},
      {"sin()", 4, 0},
      {"sin( )", 5, 0},
      {"sin(1+ )", 7, 0},
      {"-x", 1, 0},
      {"exp(-x/5)", 5, 0},
      {"1. ", 2, 0},
      {"1e+3", 2, 0},
      {"1+2\t", 3, 0},
      {"\t1", 0, 0},
      {"1.2.3", 3, 0},
      {"12abc", 2, 0},
      {"x y", 2, 0},
      {"1+2 )", 4, 0},
      {"1 2", 2, 0},
      {"x,1", 1, 0},
      {"1+*2", 2, 0},
      {"+1", 0, 0},
      {"1+\x80", 2, 0},
      // A call's missing ")" outranks any failure inside its argument.
      {"(1 2", 4, 0},
      {"(foo", 4, 0},
      {"(1/0", 4, 0},
      {"sin(log(0)", 10, 0},
      {"(sin(2 3)", 9, 0},
      {"1+(2*(3", 7, 0},
      // A wrong character is found before the operators on its left apply.
      {"1/0)", 3, 0},
      {"1/0+", EVAL_ARITH, 0},
      // The statuses.
      {"1/0", EVAL_ARITH, 0},
      {"1/(x-5)", EVAL_ARITH, 0},
      {"0^0", EVAL_ARITH, 0},
      {"0^-1", EVAL_ARITH, 0},
      {"(-8)^(1/3)", EVAL_ARITH, 0},
      {"(-8)^(1e999-1e999)", EVAL_ARITH, 0},
      {"log(0)", EVAL_FUNC_DOMAIN, 0},
      {"log(-1)", EVAL_FUNC_DOMAIN, 0},
      {"sqrt(-1)", EVAL_FUNC_DOMAIN, 0},
      {"foo(1)", EVAL_UNKNOWN_NAME, 0},
      {"sin (x)", EVAL_UNKNOWN_NAME, 0},
      {"X", EVAL_UNKNOWN_NAME, 0},
      {"y", EVAL_UNKNOWN_NAME, 0},
      {"x1", EVAL_UNKNOWN_NAME, 0},
      {"_", EVAL_UNKNOWN_NAME, 0},
      {"foo(", EVAL_UNKNOWN_NAME, 0},
      {std::string(31, 'a'), EVAL_UNKNOWN_NAME, 0},
      {std::string(32, 'a'), EVAL_NAME_TOO_LONG, 0},
      {std::string(32, 'a') + "(1)", EVAL_NAME_TOO_LONG, 0},
      {std::string(33, '1'), EVAL_BAD_NUMBER, 0},
      {"sin(" + std::string(33, '1') + ")", EVAL_BAD_NUMBER, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The value column plays no part here; it only fills the Row.
    EXPECT_EQ(evaluate(row.text).status, row.status);
  }
}

// The range decides where evaluation stops, not where an operand does: "12+3" from 0 to 0 still
// reads all of 12. An empty range fails at its first index, "5" from 2 to 0 giving 2, while a
// negative first is reported as 0.
TEST(eval, ranges_within_a_text) {
  const struct {
    const char* text;
    int first, last;
    int status;
    double value;
  } rows[] = {
      {"1+2", 0, 0, EVAL_OK, 1},  {"12+3", 0, 0, EVAL_OK, 12},   {"(1+2)*3", 0, 2, EVAL_OK, 3},
      {"1 +2", 0, 1, EVAL_OK, 1}, {"1+2", 2, 2, EVAL_OK, 2},     {"5,7", 0, 0, EVAL_OK, 5},
      {"5, 7", 2, 3, EVAL_OK, 7}, {"1+2", 0, 30000, EVAL_OK, 3}, {"5", 2, 0, 2, 0},
      {"1+2", 1, 0, 1, 0},        {"1+2", -1, 2, 0, 0},          {"1+2", -7, -9, 0, 0},
      {"1+2", 3, 3, 3, 0},        {"1+2", 4, 9, 4, 0},           {"1+2", 32767, 32767, 32767, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " " + std::to_string(row.first) + ".." + std::to_string(row.last));
    const EvalResult result = eval_range(row.text, static_cast<int16_t>(row.first), static_cast<int16_t>(row.last));
    ASSERT_EQ(result.status, row.status);
    if (row.status == EVAL_OK) {
      EXPECT_EQ(result.value, row.value);
      EXPECT_EQ(result.end, row.last);
    }
  }
  EXPECT_EQ(eval_range(nullptr, 0, 5).status, 0);
}

// Runs `work` on a thread with a stack of `bytes`, as a program's main thread
// would have; false when no such thread can start.
bool run_on_stack(size_t bytes, void (*work)()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  // The function pointer travels as the thread's void* argument and is cast back inside. This
  // leaves no room for captured variables, so a job must be a plain function or a lambda without
  // captures.
  const bool started = pthread_create(
                           &thread, &attributes,
                           [](void* job) -> void* {
                             reinterpret_cast<void (*)()>(job)();
                             return nullptr;
                           },
                           reinterpret_cast<void*>(work)) == 0;
  pthread_attr_destroy(&attributes);
  // Waiting here means the job's checks have finished before the calling test goes on.
  if (started) pthread_join(thread, nullptr);
  return started;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t STACK_BYTES = 32u << 20;  // the sanitizer's guard zones widen every frame
#else
constexpr size_t STACK_BYTES = 8u << 20;  // the usual stack of a main thread
#endif

// The longest addressable text evaluates, even nested to its full depth; one
// character more and no position could name its terminator.
TEST(eval, texts_up_to_the_sixteen_bit_limit) {
  // One "1" and 16383 times "+1" make 1 + 2 * 16383 = 32767 characters and a sum of 16384.
  std::string sum = "1";
  while (sum.size() < 32767) sum += "+1";
  ASSERT_EQ(sum.size(), 32767u);
  EXPECT_EQ(eval_range(sum.c_str(), 0, 32767).value, 16384);
  // With 32768 characters the terminator's index no longer fits in 16 bits, and the status is the
  // largest index that does.
  EXPECT_EQ(scan_number((sum + "1").c_str(), 0).status, 32767);
  // Nesting costs stack at each level, so the deepest text runs on a stack of known size. 16383
  // pairs of parentheses around x again make 32767 characters.
  ASSERT_TRUE(run_on_stack(STACK_BYTES, [] {
    const std::string deep = nested(16383, "x");
    set_variable_x(X);
    EXPECT_EQ(eval_range(deep.c_str(), 0, 32767).value, X);
    // The range ends at 3, yet the text is refused for its whole length.
    EXPECT_EQ(eval_range((deep + " ").c_str(), 0, 3).status, 32767);
    EXPECT_EQ(scan_name((deep + " ").c_str(), 0).status, 32767);
  }));
}

// The end is the operand's last character: in "2*sin(x)+1" the call starting at 2 ends at its ')',
// index 7. Called directly, the scanners must also refuse a first character that cannot start
// their operand, with its own index as the status.
TEST(eval, scanners_report_the_end_of_their_operand) {
  set_variable_x(X);
  EXPECT_EQ(scan_name("x+1", 0).end, 0);
  EXPECT_EQ(scan_name("2*sin(x)+1", 2).end, 7);
  EXPECT_EQ(scan_name("(1+2)*3", 0).value, 3);
  EXPECT_EQ(scan_name("(1 2", 0).status, 4);
  EXPECT_EQ(scan_name("12", 0).status, 0);
  EXPECT_EQ(scan_name(" x", 0).status, 0);
  EXPECT_EQ(scan_number("x", 0).status, 0);
}

// Zero to a power fails unless the exponent is above zero, which NaN is not. A negative base takes
// whole exponents and infinity but not 1/3. An unknown operator such as '%' fails too.
TEST(eval, operators) {
  const struct {
    char op;
    double left, right;
    bool failed;
    double value;
  } rows[] = {
      {'+', 1, 2, false, 3},     {'-', 1, 2, false, -1},
      {'*', 3, 2, false, 6},     {'/', 1, 4, false, 0.25},
      {'/', 1, 0, true, 0},      {'/', 1, -0.0, true, 0},
      {'^', 2, 10, false, 1024}, {'^', 0, 2, false, 0},
      {'^', 0, 0, true, 0},      {'^', 0, -1, true, 0},
      {'^', 0, NAN, true, 0},    {'^', -8, 1.0 / 3, true, 0},
      {'^', -2, 3, false, -8},   {'^', -2, INFINITY, false, INFINITY},
      {'^', NAN, 2, false, NAN}, {'%', 1, 2, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(1, row.op) + " " + std::to_string(row.left) + " " + std::to_string(row.right));
    const OpResult result = apply_operator(row.op, row.left, row.right);
    EXPECT_EQ(result.failed != 0, row.failed);
    if (!row.failed) {
      EXPECT_TRUE(same_double(result.value, row.value));
    }
  }
  // The operator on the left comes first in the call. The answer is true for equal precedence as
  // well, which makes "2-3-4" come out as -5.
  EXPECT_TRUE(reduces_before('*', '+') && reduces_before('-', '+') && reduces_before('^', '^'));
  EXPECT_FALSE(reduces_before('+', '*') || reduces_before('/', '^'));
}

// Texts built from the language's pieces and its typical mistakes.
std::string random_text(std::mt19937& random) {
  // Pieces listed twice are drawn twice as often.
  static const char* pieces[] = {
      "x",    "x",    "1", "0", "2.5", "-3", ".5", "1e3",  "1e999", "-",     "+",      "*",     "/",      "^",
      "^",    "(",    "(", ")", ")",   " ",  " ",  "sin(", "log(",  "sqrt(", "floor(", "fabs(", "log10(", "cos(",
      "tan(", "exp(", "e", ".", "\t",  "y",  "X",  "0.",   ",",     "foo(",  "_a",     "1.2.3",
  };
  std::string text;
  // Between 1 and 24 pieces of at most 6 characters give 144 characters at the longest, well
  // within the 16-bit positions.
  const int count = 1 + static_cast<int>(random() % 24);
  for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
  return text;
}

TEST(eval, agrees_with_the_scan_first_evaluator) {
  // The fixed seed produces the same texts on each run, so a failure can be repeated.
  std::mt19937 random(2024);
  // The choices reach different corners: -8 has no real square root, 1e300 overflows when squared,
  // and -0.0 shows up lost signs of zero.
  const double xs[] = {0, 1, -1, 2.5, -8, 1e300, -0.0};
  for (int round = 0; round < 300000; ++round) {
    const std::string text = random_text(random);
    const int length = static_cast<int>(text.size());
    int first = 0, last = length;
    if (round % 3 == 0) {
      // Every third round takes a part of the text. It starts anywhere up to the terminator, never
      // beyond, since the reference reads from there unchecked; its last index runs from first - 2
      // to first + length + 1, so empty ranges and ones past the end occur too.
      first = static_cast<int>(random() % static_cast<unsigned>(length + 1));
      last = first - 2 + static_cast<int>(random() % static_cast<unsigned>(length + 4));
    }
    const double x = xs[random() % std::size(xs)];
    set_variable_x(x);
    // Each evaluator keeps its own x, and both must be set before either runs.
    reference::bound_x = x;
    const EvalResult got = eval_range(text.c_str(), static_cast<int16_t>(first), static_cast<int16_t>(last));
    const reference::Result want = reference::eval_range(text.c_str(), first, last);
    SCOPED_TRACE("\"" + text + "\" " + std::to_string(first) + ".." + std::to_string(last));
    // Syntax errors carry their position in the status, so this compares the positions as well.
    ASSERT_EQ(got.status, want.status);
    if (want.status != EVAL_OK) continue;
    ASSERT_EQ(got.end, want.end);
    ASSERT_TRUE(same_double(got.value, want.value)) << got.value << " vs " << want.value;
  }
}

}  // namespace
