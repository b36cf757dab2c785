// The built-in function table: lookup by the name with its parenthesis, and
// the values and failures of the calls.
#include "expr/functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(functions, lookup_compares_whole_case_sensitive_names) {
  const struct {
    // A std::string rather than a char pointer, so that the row built with length 5 keeps its
    // trailing NUL; cut at the NUL it would read as "sin(" and match with arity 1.
    std::string name;
    // What find_function returns: 1 for the names it knows, -1 for near misses such as "log1("
    // beside "log10(".
    int arity;
  } rows[] = {
      {"sin(", 1},
      {"cos(", 1},
      {"tan(", 1},
      {"(", 1},
      {"exp(", 1},
      {"log(", 1},
      {"sqrt(", 1},
      {"floor(", 1},
      {"fabs(", 1},
      {"log10(", 1},
      {"sin", -1},
      {"Sin(", -1},
      {"cosh(", -1},
      {"", -1},
      {"log1(", -1},
      {"sin((", -1},
      {"in(", -1},
      {std::string("sin(\0", 5), -1},
      {std::string(40, 'a') + "(", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(find_function(row.name), row.arity);
  }
}

TEST(functions, calls_apply_the_function_of_their_entry) {
  const struct {
    const char* name;
    double argument;
    bool failed;
    // Compared exactly, without a tolerance, so inexact results are computed here with the std
    // function itself. Where failed is true it is only a filler. Note that log of 0 fails, while
    // log10 of 0 succeeds with minus infinity.
    double value;
  } rows[] = {
      {"sin(", 1, false, std::sin(1.0)},
      {"cos(", 1, false, std::cos(1.0)},
      {"tan(", 1, false, std::tan(1.0)},
      {"(", -2.75, false, -2.75},
      {"exp(", 1, false, std::exp(1.0)},
      {"log(", 1, false, 0},
      {"log(", 0, true, 0},
      {"log(", -1, true, 0},
      {"log(", NAN, true, 0},
      {"sqrt(", 0, false, 0},
      {"sqrt(", 2, false, std::sqrt(2.0)},
      {"sqrt(", -0.0001, true, 0},
      {"floor(", -2.5, false, -3},
      {"fabs(", -2.5, false, 2.5},
      {"log10(", 1000, false, 3},
      {"log10(", 0, false, -INFINITY},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.argument));
    const OpResult result = call_function(row.name, &row.argument);
    EXPECT_EQ(result.failed != 0, row.failed);
    if (!row.failed) {
      EXPECT_EQ(result.value, row.value);
    }
  }
}

}  // namespace

TEST(functions, the_plain_parenthesis_is_the_nameless_entry) {
  EXPECT_EQ(parenthesis_position(), function_position("(", 1));
  // Two failed lookups could agree on one negative number, so the equality alone would not prove
  // that the entry exists.
  EXPECT_GE(parenthesis_position(), 0);
}
