// Writes arbitrary bytes as the definition file and samples the function at a
// few x, as a redraw would: by the plain scan, and by a snapshot held within
// its limits and one beyond them, which must answer exactly as the scan.
#include <cstdint>
#include <cstring>

#include "definition/definition_file.h"
#include "definition/definition_snapshot.h"
#include "expr/functions.h"
#include "fixture_file.h"

namespace {

bool same_answer(FunctionAnswer a, FunctionAnswer b) {
  return a.defined == b.defined && (!a.defined || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_built = (build_function_table(), true);
  (void)table_built;
  TextFile file{};
  if (!open_input_as_file(data, size, file)) return 0;
  DefinitionSnapshot* held = create_snapshot();
  DefinitionSnapshot* scanned = create_snapshot();
  take_snapshot(held, file.fd, SNAPSHOT_LIMITS);
  take_snapshot(scanned, file.fd, SnapshotLimits{0, SNAPSHOT_LIMITS.pieces});
  for (double x : {-1e308, -10.0, -1.0, 0.0, 0.5, 2.0, 1e300, __builtin_nan("")}) {
    const FunctionAnswer want = scan_definition(file, x);
    if (!same_answer(snapshot_value(held, file.fd, x), want)) __builtin_trap();
    if (!same_answer(snapshot_value(scanned, file.fd, x), want)) __builtin_trap();
  }
  destroy_snapshot(held);
  destroy_snapshot(scanned);
  close_text_file(file);
  return 0;
}
