// Writes arbitrary bytes as one or several definition files and samples each
// at a few x, as a redraw would: by the plain scan, and by a snapshot held
// within its limits and one beyond them, which must answer exactly as the
// scan; then all the files together as the function sources of a redraw,
// over two refreshes (the second of unchanged files), answering the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "definition/definition_file.h"
#include "definition/definition_snapshot.h"
#include "definition/function_source.h"
#include "fixture_file.h"

namespace {

constexpr double SAMPLES[] = {-1e308, -10.0, -1.0, 0.0, 0.5, 2.0, 1e300, __builtin_nan("")};

bool same_answer(FunctionAnswer a, FunctionAnswer b) {
  return a.defined == b.defined && (!a.defined || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

// One file open in `file`, by snapshots held and scanned against the scan.
void sample_one_file(TextFile& file) {
  DefinitionSnapshot* held = create_snapshot();
  DefinitionSnapshot* scanned = create_snapshot();
  make_snapshot(held, file.fd, SNAPSHOT_LIMITS);
  make_snapshot(scanned, file.fd, SnapshotLimits{0, SNAPSHOT_LIMITS.pieces});
  for (double x : SAMPLES) {
    const FunctionAnswer want = scan_definition(file, x);
    if (!same_answer(snapshot_value(held, file.fd, x), want)) __builtin_trap();
    if (!same_answer(snapshot_value(scanned, file.fd, x), want)) __builtin_trap();
  }
  destroy_snapshot(held);
  destroy_snapshot(scanned);
}

// The fixture files 0 to count - 1 as the function sources of a redraw.
void sample_as_sources(int count) {
  // The function source keeps the names for the whole run.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    for (int k = 0; k < MAX_FUNCTION_FILES; ++k) all.push_back(fixture_path(k));
    return all;
  }();
  const char* names[MAX_FUNCTION_FILES];
  for (int k = 0; k < count; ++k) names[k] = paths[static_cast<size_t>(k)].c_str();
  set_definition_file_names(names, count);
  for (int pass = 0; pass < 2; ++pass) {
    refresh_function_source();
    for (int source = 0; source < function_source_count(); ++source) {
      TextFile file{};
      if (!open_text_file(file, function_source_name(source))) __builtin_trap();
      for (double x : SAMPLES)
        if (!same_answer(source_value(source, x), scan_definition(file, x))) __builtin_trap();
      close_text_file(file);
    }
  }
  reset_function_source();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int files = visit_input_files(data, size, MAX_FUNCTION_FILES, sample_one_file);
  if (files < 0) return 0;
  sample_as_sources(files);
  return 0;
}
