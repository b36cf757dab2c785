#include "definition/function_source.h"

#include "definition/definition_file.h"
#include "interaction/extended.h"
#include "platform/text_file.h"

namespace {

// The definition file's handle and its first-use flag, for the whole run.
struct FunctionSource {
  bool tried_open;     // the open has been attempted (it is never retried)
  bool file_open;
  TestFunction test_function;
  TextFile file;
};

FunctionSource source{};

FunctionAnswer parabola(double x) {
  return {true, static_cast<double>(Extended{x} * x)};
}

}  // namespace

FunctionAnswer function_value(double x) {
  if (source.test_function != nullptr) return source.test_function(x);
  if (!source.tried_open) {
    source.tried_open = true;
    source.file_open = open_text_file(source.file, DEFINITION_FILE_NAME);
  }
  if (!source.file_open) return parabola(x);
  return scan_definition(source.file, x);
}

void set_test_function(TestFunction function) { source.test_function = function; }

void reset_function_source() {
  if (source.file_open) close_text_file(source.file);
  source.file_open = false;
  source.tried_open = false;
}
