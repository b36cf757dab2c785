// Writes arbitrary bytes as the definition file and samples the function at a
// few x, as a redraw would.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "definition/definition_file.h"
#include "expr/functions.h"

namespace {

const std::string& fixture_path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/curvplot-fuzz-" + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_built = (build_function_table(), true);
  (void)table_built;
  FILE* f = std::fopen(fixture_path().c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  TextFile file{};
  if (!open_text_file(file, fixture_path().c_str())) return 0;
  for (double x : {-1e308, -10.0, -1.0, 0.0, 0.5, 2.0, 1e300, __builtin_nan("")}) scan_definition(file, x);
  close_text_file(file);
  return 0;
}
