// Number literals: where they end, which texts are errors, and that their
// value is the standard conversion's, bit for bit, in the C locale.
#include "expr/number.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "scratch_folder.h"

namespace {

TEST(number, literals_end_where_the_grammar_does) {
  const struct {
    const char* text;
    int status;
    double value;
    int end;
  } rows[] = {
      {"42", EVAL_OK, 42, 1},
      {"3.25e-2", EVAL_OK, 3.25e-2, 6},
      {".5", EVAL_OK, 0.5, 1},
      {"-7", EVAL_OK, -7, 1},
      {"2E3", EVAL_OK, 2000, 2},
      {"1.2.3", EVAL_OK, 1.2, 2},
      {"12abc", EVAL_OK, 12, 1},
      {"1-2", EVAL_OK, 1, 0},
      {"0x1p3", EVAL_OK, 0, 0},
      {"1e5e5", EVAL_OK, 1e5, 2},
      {"-0", EVAL_OK, -0.0, 1},
      {"007", EVAL_OK, 7, 2},
      {"-.5", 1, 0, 0},
      {"1. ", 2, 0, 0},
      {"1e+3", 2, 0, 0},
      {"1e", 2, 0, 0},
      {"1e-", 3, 0, 0},
      {"-x", 1, 0, 0},
      {"-(", 1, 0, 0},
      {".", 1, 0, 0},
      {"1.e5", 2, 0, 0},
      {"--1", 1, 0, 0},
      {"1E-x", 3, 0, 0},
      {"11111111111111111111111111111111", EVAL_OK, 11111111111111111111111111111111.0, 31},
      {"111111111111111111111111111111111", EVAL_BAD_NUMBER, 0, 0},
      {"-1111111111111111111111111111111", EVAL_OK, -1111111111111111111111111111111.0, 31},
      {"-11111111111111111111111111111111", EVAL_BAD_NUMBER, 0, 0},
      // A long token that breaks the grammar is a syntax error, not too long.
      {"111111111111111111111111111111111e+", 34, 0, 0},
      // An overflowing literal is an infinity, an underflowing one zero.
      {"1e999", EVAL_OK, INFINITY, 4},
      {"-1e999", EVAL_OK, -INFINITY, 5},
      {"1e-999", EVAL_OK, 0, 5},
      {"0e99999999999", EVAL_OK, 0, 12},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const EvalResult result = scan_number(row.text, 0);
    ASSERT_EQ(result.status, row.status);
    if (row.status != EVAL_OK) continue;
    EXPECT_EQ(result.end, row.end);
    EXPECT_EQ(std::signbit(result.value), std::signbit(row.value));
    EXPECT_EQ(result.value, row.value);
  }
}

// The bits of the double that strtod gives for the literal.
uint64_t strtod_bits(const std::string& literal) {
  const double value = std::strtod(literal.c_str(), nullptr);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t scanned_bits(const std::string& literal) {
  const EvalResult result = scan_number(literal.c_str(), 0);
  EXPECT_EQ(result.status, EVAL_OK) << literal;
  EXPECT_EQ(result.end, static_cast<int16_t>(literal.size() - 1)) << literal;
  uint64_t bits;
  std::memcpy(&bits, &result.value, sizeof bits);
  return bits;
}

TEST(number, values_are_the_standard_conversion_bit_for_bit) {
  const char* edges[] = {
      "9007199254740992",
      "9007199254740993",
      "9007199254740991e-22",
      "9007199254740993e-22",
      "1e22",
      "1e23",
      "1e-22",
      "1e-23",
      "123456789012345678e-5",
      "1234567890123456789",
      "12345678901234567890",
      "0.1",
      "3.0000000000000004",
      "4.9e-324",
      "2.4703282292062327e-324",
      "2.2250738585072014e-308",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "0.3183098861837907",
      "2.718281828459045",
      "-0.0e-5",
      "0.000000000000000000000000000001",
      "100000000000000000000000e-22",
  };
  for (const char* literal : edges) EXPECT_EQ(scanned_bits(literal), strtod_bits(literal)) << literal;

  std::mt19937_64 random(12345);
  auto digits = [&](int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int round = 0; round < 200000; ++round) {
    const bool negative = random() % 4 == 0;
    const int whole = static_cast<int>(random() % 20);
    std::string literal = negative ? "-" : "";
    if (negative || whole > 0) literal += digits(whole == 0 ? 1 : whole);
    if (whole == 0 || random() % 2) literal += "." + digits(1 + random() % 18);
    if (random() % 2) {
      literal += random() % 2 ? "e" : "E";
      if (random() % 2) literal += "-";
      literal += digits(1 + random() % 3);
    }
    if (literal.size() > 32) continue;
    ASSERT_EQ(scanned_bits(literal), strtod_bits(literal)) << literal;
  }
}

// Switches LC_NUMERIC to a locale whose decimal mark is a comma: an installed
// one, or else one compiled from the system's locale sources into a scratch
// folder. False when neither is possible.
bool switch_to_comma_locale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  const ScratchFolder folder("comma-locale");  // removed on return: the locale stays loaded once set
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  setenv("LOCPATH", folder.path.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(number, conversion_ignores_the_process_locale) {
  if (!switch_to_comma_locale()) GTEST_SKIP() << "no locale with a decimal comma is available";
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);  // the process locale reads a comma
  const EvalResult short_form = scan_number("2.5", 0);
  const EvalResult long_form = scan_number("3.1415926535897932384626", 0);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(short_form.value, 2.5);
  EXPECT_EQ(long_form.value, 3.1415926535897932384626);
}

}  // namespace
