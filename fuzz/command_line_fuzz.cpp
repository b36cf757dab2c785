// The command line on arbitrary arguments: the bytes split at NUL into the
// words after the program's name. Whatever they are, the reading names one
// action, a RUN names at most MAX_FUNCTION_FILES files, each a non-empty
// word given, none twice, and a usage error says what is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "definition/function_source.h"
#include "fuzz_words.h"
#include "interaction/command_line.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = words_of_input("curvplot", data, size);
  const std::vector<const char*> argv = argv_of(words);
  const CommandLine command = parse_command_line(static_cast<int>(argv.size()), argv.data());
  switch (command.action) {
    case ArgumentAction::RUN: {
      require(command.files.size() <= static_cast<size_t>(MAX_FUNCTION_FILES));
      for (size_t k = 0; k < command.files.size(); ++k) {
        const char* file = command.files[k];
        require(file != nullptr && file[0] != '\0');
        bool found = false;
        for (size_t i = 1; i < argv.size(); ++i) found = found || file == argv[i];
        require(found);
        for (size_t j = 0; j < k; ++j) require(std::strcmp(command.files[j], file) != 0);
      }
      break;
    }
    case ArgumentAction::USAGE_ERROR: require(!command.problem.empty()); break;
    case ArgumentAction::HELP:
    case ArgumentAction::VERSION: break;
  }
  return 0;
}
