#include "check_options.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

#include "check/text.h"
#include "definition/function_source.h"
#include "definition/points.h"

namespace {

struct ParseResult {
  bool ok;
  std::string error;
};

// Whether the digits before a number text's exponent are not all zeros.
bool names_nonzero(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// The value of a number option, named in messages as `what`. A value beyond
// the doubles either way is refused: too large for them, or so small that it
// reads as 0.
ParseResult read_finite(const char* value, const std::string& what, std::optional<double>& out) {
  out = parse_number(value);
  if (!out || std::isnan(*out)) return {false, what + " is not a number: \"" + value + "\""};
  if (!std::isfinite(*out)) return {false, what + " is beyond the range of doubles: \"" + value + "\""};
  if (*out == 0 && names_nonzero(value))
    return {false, what + " is below the range of doubles (it reads as 0): \"" + value + "\""};
  return {true, {}};
}

// The number an option's value reads as, when the option was given.
ParseResult read_number_option(const ParsedArguments& parsed, const char* option, std::optional<double>& out) {
  const char* value = option_value(CHECK_RULES, parsed, option);
  if (value == nullptr) return {true, {}};
  return read_finite(value, "the value of " + std::string(option), out);
}

// --points A B, --cells N and --format: A below B, N a whole number from 2 to
// MAX_POINT_CELLS, the format text or tsv.
ParseResult read_points_options(const ParsedArguments& parsed, CheckOptions& options) {
  const char* lo = option_value(CHECK_RULES, parsed, "--points");
  const char* cells = option_value(CHECK_RULES, parsed, "--cells");
  const char* format = option_value(CHECK_RULES, parsed, "--format");
  if (lo == nullptr) {
    if (cells != nullptr || format != nullptr) return {false, "--cells and --format go with --points"};
    return {true, {}};
  }
  for (const auto& [value, what, out] : {std::tuple{lo, "the first value of --points", &options.points_lo},
                                         std::tuple{option_second_value(CHECK_RULES, parsed, "--points"),
                                                    "the second value of --points", &options.points_hi}}) {
    const ParseResult r = read_finite(value, what, *out);
    if (!r.ok) return r;
  }
  if (!(*options.points_lo < *options.points_hi))
    return {false, "--points A B needs A below B: \"" + std::string(lo) + "\" is not below \"" +
                       option_second_value(CHECK_RULES, parsed, "--points") + "\""};
  if (cells != nullptr) {
    const std::optional<double> n = parse_number(cells);
    if (!n || !(*n >= 2 && *n <= MAX_POINT_CELLS) || *n != std::floor(*n))
      return {false, "the value of --cells is not a whole number from 2 to " + std::to_string(MAX_POINT_CELLS) +
                         ": \"" + cells + "\""};
    options.cells = static_cast<int>(*n);
  }
  if (format != nullptr) {
    if (std::strcmp(format, "tsv") != 0 && std::strcmp(format, "text") != 0)
      return {false, "the value of --format is neither text nor tsv: \"" + std::string(format) + "\""};
    options.format = std::strcmp(format, "tsv") == 0 ? PointsFormat::TSV : PointsFormat::TEXT;
  }
  return {true, {}};
}

// Reads the values of the options given and checks that they go together.
ParseResult read_options(const ParsedArguments& parsed, CheckOptions& options) {
  for (const auto& [option, out] : {std::pair{"--at", &options.at}, std::pair{"--x", &options.x}}) {
    const ParseResult r = read_number_option(parsed, option, *out);
    if (!r.ok) return r;
  }
  if (const char* expression = option_value(CHECK_RULES, parsed, "--eval")) options.expression = expression;
  options.files.assign(parsed.operands.begin(), parsed.operands.end());
  if (options.expression && (options.at || !options.files.empty())) return {false, "--eval takes no file and no --at"};
  if (options.x && !options.expression) return {false, "--x goes with --eval"};
  const ParseResult points = read_points_options(parsed, options);
  if (!points.ok) return points;
  if (options.points_lo && (options.at || options.expression)) return {false, "--points takes no --at and no --eval"};
  if (options.points_lo && options.files.size() > static_cast<size_t>(MAX_FUNCTION_FILES))
    return {false, "--points takes at most " + std::to_string(MAX_FUNCTION_FILES) + " files"};
  return {true, {}};
}

}  // namespace

CheckCommandLine read_check_command_line(int argc, const char* const* argv) {
  CheckCommandLine command;
  command.parsed = parse_arguments(CHECK_RULES, argc, argv);
  command.action = command.parsed.action;
  command.problem = command.parsed.problem;
  if (command.action != ArgumentAction::RUN) return command;
  const ParseResult read = read_options(command.parsed, command.options);
  if (!read.ok) {
    command.action = ArgumentAction::USAGE_ERROR;
    command.problem = read.error;
  }
  return command;
}
