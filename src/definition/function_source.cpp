#include "definition/function_source.h"

#include "definition/definition_file.h"
#include "definition/followed_file.h"
#include "platform/text_file.h"

namespace {

// The definition file's handle and its first-use flag, for the whole run.
struct FunctionSource {
  bool tried_open;     // the name has been looked at since start (or reset)
  bool file_open;
  TestFunction test_function;
  const char* name;       // the definition file's name
  FollowedFile followed;  // which file the handle reads
  TextFile file;
};

FunctionSource source{false, false, nullptr, DEFINITION_FILE_NAME, {}, {}};

FunctionAnswer parabola(double x) {
  return {true, static_cast<double>(static_cast<long double>(x) * x)};
}

}  // namespace

FunctionAnswer function_value(double x) {
  if (source.test_function != nullptr) return source.test_function(x);
  if (!source.tried_open) refresh_function_source();
  if (!source.file_open) return parabola(x);
  return scan_definition(source.file, x);
}

void set_test_function(TestFunction function) { source.test_function = function; }

void reset_function_source() {
  forget_followed_file(source.followed, source.file);
  source.file_open = false;
  source.tried_open = false;
}

void set_definition_file_name(const char* name) { source.name = name; }

void refresh_function_source() {
  source.tried_open = true;
  source.file_open = follow_file_by_name(source.followed, source.file, source.name);
}
