// curvplot-check's command line on arbitrary arguments: the bytes split at NUL
// into the words after the program's name. Whatever they are, a usage error
// says what is wrong, and a reading to run holds only numbers that are finite
// doubles, --points' A below B with its cells from 2 to MAX_POINT_CELLS and at
// most MAX_FUNCTION_FILES files, and no option beside one it does not go with.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check_options.h"
#include "definition/function_source.h"
#include "definition/points.h"
#include "fuzz_words.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void require_finite(const std::optional<double>& value) { require(!value || std::isfinite(*value)); }

void check_options(const CheckOptions& options, const std::vector<std::string>& words) {
  for (const std::optional<double>* value : {&options.at, &options.x, &options.points_lo, &options.points_hi})
    require_finite(*value);
  for (const std::string& file : options.files) require(std::find(words.begin() + 1, words.end(), file) != words.end());
  for (size_t k = 0; k < options.files.size(); ++k)
    for (size_t j = 0; j < k; ++j) require(options.files[j] != options.files[k]);
  if (options.expression) require(!options.at && options.files.empty() && !options.points_lo);
  if (options.x) require(options.expression.has_value());
  require(options.points_lo.has_value() == options.points_hi.has_value());
  if (options.points_lo) {
    require(*options.points_lo < *options.points_hi);
    require(!options.at);
    require(options.files.size() <= static_cast<size_t>(MAX_FUNCTION_FILES));
  } else {
    require(options.cells == DEFAULT_POINT_CELLS && options.format == PointsFormat::TEXT);
  }
  require(options.cells >= 2 && options.cells <= MAX_POINT_CELLS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = words_of_input("curvplot-check", data, size);
  const std::vector<const char*> argv = argv_of(words);
  const CheckCommandLine command = read_check_command_line(static_cast<int>(argv.size()), argv.data());
  switch (command.action) {
    case ArgumentAction::RUN: check_options(command.options, words); break;
    case ArgumentAction::USAGE_ERROR: require(!command.problem.empty()); break;
    case ArgumentAction::HELP:
    case ArgumentAction::VERSION: require(command.parsed.action == command.action); break;
  }
  return 0;
}
