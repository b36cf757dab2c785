// curvplot-check's command line read into a plain record: the options' values
// read and checked to go together, or the usage error that says what is wrong.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "interaction/arguments.h"
#include "points_report.h"

constexpr int DEFAULT_POINT_CELLS = 4096;

inline constexpr OptionRule CHECK_OPTION_RULES[] = {{"--at", true},           {"--eval", true},  {"--x", true},
                                                    {"--points", true, true}, {"--cells", true}, {"--format", true}};
inline constexpr ArgumentRules CHECK_RULES{"curvplot-check", CHECK_OPTION_RULES, "FILE", INT_MAX, true};

// What the command line asks for.
struct CheckOptions {
  std::optional<double> at;
  std::optional<std::string> expression;
  std::optional<double> x;
  std::optional<double> points_lo, points_hi;
  int cells = DEFAULT_POINT_CELLS;
  PointsFormat format = PointsFormat::TEXT;
  std::vector<std::string> files;
};

// The command line read: the shared rules' reading (HELP, VERSION and the
// usage errors those rules find are in parsed), then the values'. action is
// USAGE_ERROR with the problem when either reading fails.
struct CheckCommandLine {
  ParsedArguments parsed;
  ArgumentAction action = ArgumentAction::RUN;
  std::string problem;
  CheckOptions options;
};

// Reads the arguments after the program's name.
CheckCommandLine read_check_command_line(int argc, const char* const* argv);
