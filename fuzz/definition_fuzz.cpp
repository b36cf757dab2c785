// Writes arbitrary bytes as one or several definition files and samples each
// function at a few x as a redraw does, from the snapshots of a refresh, twice
// (the second over unchanged files); every answer must be the text scan's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "definition/definition_file.h"
#include "definition/function_source.h"
#include "expr/functions.h"
#include "fixture_file.h"

namespace {

constexpr double SAMPLES[] = {-1e308, -10.0, -1.0, 0.0, 0.5, 2.0, 1e300, __builtin_nan("")};

void require(bool condition) {
  if (!condition) std::abort();
}

bool same_answer(const FunctionAnswer& a, const FunctionAnswer& b) {
  return a.defined == b.defined && (!a.defined || std::memcmp(&a.value, &b.value, sizeof a.value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_built = (build_function_table(), true);
  (void)table_built;
  // The function source keeps the names for the whole run.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    for (int k = 0; k < MAX_FUNCTION_FILES; ++k) all.push_back(fixture_path(k));
    return all;
  }();
  const std::vector<std::string_view> parts = input_files(data, size, MAX_FUNCTION_FILES);
  const char* names[MAX_FUNCTION_FILES];
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!write_fixture(static_cast<int>(k), parts[k])) return 0;
    names[k] = paths[k].c_str();
  }
  set_definition_file_names(names, static_cast<int>(parts.size()));
  for (int pass = 0; pass < 2; ++pass) {
    refresh_function_source();
    for (int source = 0; source < function_source_count(); ++source) {
      TextFile file{};
      require(open_text_file(file, function_source_name(source)));
      for (double x : SAMPLES) require(same_answer(source_value(source, x), scan_definition(file, x)));
      close_text_file(file);
    }
  }
  reset_function_source();
  return 0;
}
