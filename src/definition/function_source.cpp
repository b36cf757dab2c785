#include "definition/function_source.h"

#include <unistd.h>

#include "definition/definition_snapshot.h"
#include "platform/regular_file.h"

namespace {

// The definition file's handle and its first-use flag, for the whole run, and
// the snapshot of the file that the samples of a redraw answer from.
struct FunctionSource {
  bool tried_open;     // the open has been attempted (it is never retried)
  int fd;              // the open file, or -1
  TestFunction test_function;
  DefinitionSnapshot snapshot;
};

FunctionSource source{false, -1, nullptr, {}};

FunctionAnswer parabola(double x) {
  return {true, static_cast<double>(static_cast<long double>(x) * x)};
}

// Opens the definition file, once per run: only a regular file counts, and
// the open never blocks.
void open_definition_file() {
  source.tried_open = true;
  source.fd = open_regular_file(DEFINITION_FILE_NAME).fd;
}

void close_definition_file() {
  if (source.fd >= 0) close(source.fd);
  source.fd = -1;
  clear_snapshot(source.snapshot);
}

}  // namespace

void refresh_function_source() {
  if (source.test_function != nullptr) return;
  if (!source.tried_open) open_definition_file();
  if (source.fd >= 0) take_snapshot(source.snapshot, source.fd);
}

// A caller that samples before any redraw has refreshed the source gets the
// file as it is at that first sample.
FunctionAnswer function_value(double x) {
  if (source.test_function != nullptr) return source.test_function(x);
  if (!source.tried_open) refresh_function_source();
  if (source.fd < 0) return parabola(x);
  return snapshot_value(source.snapshot, source.fd, x);
}

void set_test_function(TestFunction function) { source.test_function = function; }

void reset_function_source() {
  close_definition_file();
  source.tried_open = false;
}
