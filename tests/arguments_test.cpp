/*
 * Checks parse_arguments against a small option table made for the test. The main test runs a
 * table of command lines: each is parsed and its action compared, then a RUN result is flattened
 * by reading into one line and compared whole, a USAGE_ERROR by its problem text, and HELP or
 * VERSION by the action alone. The two tests after it pass rules of their own, for the wording of
 * the operand limit and for repeated operands.
 */
#include "interaction/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first flag after a name says that the option takes a value, the second that it takes two, as
// only --span does here.
constexpr OptionRule OPTIONS[] = {{"--keys", true}, {"--flag", false}, {"-o", true}, {"--span", true, true}};
constexpr ArgumentRules RULES{"prog", OPTIONS, "FILE", 3};

// The program name goes in front as argument 0. No null follows the last pointer, so the count
// alone ends the arguments, and the vector is gone on return: the result may point at the strings
// but not at the array.
ParsedArguments parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "prog");
  return parse_arguments(RULES, static_cast<int>(arguments.size()), arguments.data());
}

// The options given and the operands, as one line: "--keys=K --flag -o=O | a b".
std::string reading(const ParsedArguments& parsed) {
  std::string text;
  for (const OptionRule& option : OPTIONS) {
    // Null means not given, so an empty value still shows: --keys= reads as "--keys=". Options
    // come out in the table's order, not the command line's.
    const char* value = option_value(RULES, parsed, option.name);
    if (value != nullptr) text += std::string(option.name) + (option.takes_value ? "=" + std::string(value) : "") + " ";
    const char* second = option_second_value(RULES, parsed, option.name);
    if (second != nullptr) text += std::string("+") + second + " ";
  }
  text += "|";
  for (const char* operand : parsed.operands) text += std::string(" ") + operand;
  return text;
}

// A value is taken whatever it looks like (--keys --flag gives --keys the value --flag), and the
// first argument that settles the action wins: --bogus before --help is an error.
TEST(arguments, the_rules_every_program_shares) {
  struct Row {
    std::vector<const char*> arguments;
    ArgumentAction action;
    const char* expected;  // RUN: the reading; USAGE_ERROR: the problem
  } rows[] = {
      {{}, ArgumentAction::RUN, "|"},
      {{"a", "--keys", "k", "b"}, ArgumentAction::RUN, "--keys=k | a b"},
      {{"--keys=k=1", "--flag"}, ArgumentAction::RUN, "--keys=k=1 --flag |"},
      {{"--keys", "--flag"}, ArgumentAction::RUN, "--keys=--flag |"},
      {{"--keys="}, ArgumentAction::RUN, "--keys= |"},
      {{"-o", "-"}, ArgumentAction::RUN, "-o=- |"},
      {{"-opicture.png"}, ArgumentAction::RUN, "-o=picture.png |"},
      {{"-", "--", "--flag", "-h"}, ArgumentAction::RUN, "| - --flag -h"},
      {{"a", "b", "c"}, ArgumentAction::RUN, "| a b c"},
      {{"--span", "-1", "-2", "a"}, ArgumentAction::RUN, "--span=-1 +-2 | a"},
      {{"--span=1", "--flag"}, ArgumentAction::RUN, "--span=1 +--flag |"},
      {{"--span", "1"}, ArgumentAction::USAGE_ERROR, "option '--span' needs two values"},
      {{"-h", "--bogus"}, ArgumentAction::HELP, ""},
      {{"a", "--help"}, ArgumentAction::HELP, ""},
      {{"-h", "-h"}, ArgumentAction::HELP, ""},  // answered at the first: the rest is not read
      {{"--help", "--help"}, ArgumentAction::HELP, ""},
      {{"--version", "a", "b", "c", "d"}, ArgumentAction::VERSION, ""},
      {{"--bogus", "--help"}, ArgumentAction::USAGE_ERROR, "unknown option '--bogus'"},
      {{"--key"}, ArgumentAction::USAGE_ERROR, "unknown option '--key'"},
      {{"-x"}, ArgumentAction::USAGE_ERROR, "unknown option '-x'"},
      {{"--flag=1"}, ArgumentAction::USAGE_ERROR, "option '--flag' takes no value"},
      {{"--help=1"}, ArgumentAction::USAGE_ERROR, "option '--help' takes no value"},
      {{"--flag", "--flag"}, ArgumentAction::USAGE_ERROR, "option '--flag' is given twice"},
      {{"-o", "a", "-ob"}, ArgumentAction::USAGE_ERROR, "option '-o' is given twice"},
      {{"--keys"}, ArgumentAction::USAGE_ERROR, "option '--keys' needs a value"},
      {{"a", "b", "c", "d"}, ArgumentAction::USAGE_ERROR, "more than 3 FILEs: 'd'"},
      {{"a", ""}, ArgumentAction::USAGE_ERROR, "the FILE name is empty"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const char* argument : row.arguments) joined += std::string("'") + argument + "' ";
    SCOPED_TRACE(joined);
    const ParsedArguments parsed = parse(row.arguments);
    EXPECT_EQ(parsed.action, row.action);
    if (row.action == ArgumentAction::RUN) {
      EXPECT_EQ(reading(parsed), row.expected);
    } else if (row.action == ArgumentAction::USAGE_ERROR) {
      EXPECT_EQ(parsed.problem, row.expected);
    }
  }
}

TEST(arguments, one_operand_at_most_says_more_than_one) {
  constexpr ArgumentRules one{"prog", OPTIONS, "DEFINITION", 1};
  const char* argv[] = {"prog", "a", "b"};
  EXPECT_EQ(parse_arguments(one, 3, argv).problem, "more than one DEFINITION: 'b'");
}

TEST(arguments, an_operand_given_again_counts_once_when_the_rules_say_so) {
  constexpr ArgumentRules two{"prog", OPTIONS, "FILE", 2, true};
  const char* same[] = {"prog", "a", "a", "b", "a", "b"};
  const ParsedArguments parsed = parse_arguments(two, 6, same);
  ASSERT_EQ(parsed.action, ArgumentAction::RUN);
  // Compares pointers, not text: the operands are the caller's own strings, in order of first
  // appearance.
  EXPECT_EQ(parsed.operands, (std::vector<const char*>{same[1], same[3]}));
  const char* three[] = {"prog", "a", "b", "a", "c"};
  // The second a takes no place, so c is the third name and the first over the limit.
  EXPECT_EQ(parse_arguments(two, 5, three).problem, "more than 2 FILEs: 'c'");
}

}  // namespace
