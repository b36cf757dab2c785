#include "definition/function_source.h"

#include "definition/definition_snapshot.h"
#include "definition/followed_file.h"
#include "platform/extended.h"

namespace {

// The definition file followed by its name, and the snapshot of it that the
// samples of a redraw answer from, for the whole run.
struct FunctionSource {
  bool tried_open;  // the name has been looked at since start (or reset)
  TestFunction test_function;
  const char* name;       // the definition file's name
  FollowedFile followed;  // which file is read
  DefinitionSnapshot snapshot;
};

FunctionSource source{false, nullptr, DEFINITION_FILE_NAME, {false, -1, {}}, {}};

FunctionAnswer parabola(double x) { return {true, static_cast<double>(Extended{x} * x)}; }

}  // namespace

// The name is looked at again at every redraw, so a file saved by renaming a
// new one into place, or created after start, is the one read. The snapshot
// compares bytes, so a file replaced by one of the same content parses nothing.
void refresh_function_source() {
  if (source.test_function != nullptr) return;
  source.tried_open = true;
  if (follow_file_by_name(source.followed, source.name)) take_snapshot(source.snapshot, source.followed.fd);
}

// A caller that samples before any redraw has refreshed the source gets the
// file as it is at that first sample.
FunctionAnswer function_value(double x) {
  if (source.test_function != nullptr) return source.test_function(x);
  if (!source.tried_open) refresh_function_source();
  if (!source.followed.open) return parabola(x);
  return snapshot_value(source.snapshot, source.followed.fd, x);
}

void set_test_function(TestFunction function) { source.test_function = function; }

void reset_function_source() {
  forget_followed_file(source.followed);
  clear_snapshot(source.snapshot);
  source.tried_open = false;
}

void set_definition_file_name(const char* name) { source.name = name; }
