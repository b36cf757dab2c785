// The command-line rules the three programs share, and what they print for
// them: options and operands in any order; "--" ends the options, and a lone
// "-" is an operand; a long option's value is "--opt=VALUE" or the next
// argument, a short one's the rest of the word or the next argument; an option
// given twice is a usage error; "-h" is "--help", and it and "--version" are
// answered as soon as they are met, so what follows them (a second "--help"
// too) is not read. A usage error is one line and the hint "Try 'PROGRAM
// --help' for more information.".
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Exit status of a usage error, or of a failed write of --help or --version.
constexpr int USAGE_ERROR_STATUS = 2;

// One option a program takes besides --help, -h and --version.
struct OptionRule {
  const char* name;  // as typed: "--keys", "-o"
  bool takes_value;  // a value follows it

  // A second value follows the first, always as the next argument ("--points A B").
  bool takes_second_value = false;
};

// What a program's command line may hold.
struct ArgumentRules {
  const char* program;  // the program's name in messages
  std::span<const OptionRule> options;
  const char* operand_name;         // what an operand is, in messages: "FILE"
  int max_operands;                 // how many operands may be given
  bool repeats_count_once = false;  // an operand given again is dropped, and not counted
};

enum class ArgumentAction {
  RUN,          // do the work the options and operands ask for
  HELP,         // --help or -h: print the help and exit
  VERSION,      // --version: print the version and exit
  USAGE_ERROR,  // print the problem and the hint, and exit with USAGE_ERROR_STATUS
};

// A command line read against its rules.
struct ParsedArguments {
  ArgumentAction action = ArgumentAction::RUN;
  std::string problem;                // USAGE_ERROR: what is wrong, for the message
  std::vector<const char*> values;    // per rule, in the rules' order: the value ("" for a flag), null when absent
  std::vector<const char*> operands;  // the operands in the order given

  // Per rule: the second value of an option that takes two, else null.
  std::vector<const char*> second_values;
};

// Reads the arguments after the program's name. --help and --version are
// answered as soon as they are met; a fault before them is a usage error.
ParsedArguments parse_arguments(const ArgumentRules& rules, int argc, const char* const* argv);

// The value the option `name` was given (or "" for a flag given), or null
// when it was not given.
const char* option_value(const ArgumentRules& rules, const ParsedArguments& parsed, const char* name);

// The second value of the option `name`, or null when it was not given.
const char* option_second_value(const ArgumentRules& rules, const ParsedArguments& parsed, const char* name);

// Writes "PROGRAM: PROBLEM" and the hint on err, the problem's control
// characters as ^[ and so on; returns USAGE_ERROR_STATUS.
int report_usage_error(const char* program, const std::string& problem, std::FILE* err);

// For HELP, VERSION and USAGE_ERROR: writes the help text, the version text
// (version_text) or the usage error, and returns the exit status: 0, or
// USAGE_ERROR_STATUS for a usage error or when out cannot be written (said on
// err as "PROGRAM: cannot write standard output: REASON").
int finish_arguments(const ArgumentRules& rules, const ParsedArguments& parsed, const char* help, const char* version,
                     std::FILE* out, std::FILE* err);

// The GNU-style version text: "PROGRAM VERSION", the copyright, the licence,
// and that there is no warranty.
std::string version_text(const char* program, const char* version);
