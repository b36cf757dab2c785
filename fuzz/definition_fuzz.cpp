// Writes arbitrary bytes as the definition file and samples the function at a
// few x, as a redraw would.
#include <cstdint>

#include "definition/definition_file.h"
#include "expr/functions.h"
#include "fixture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_built = (build_function_table(), true);
  (void)table_built;
  TextFile file{};
  if (!open_input_as_file(data, size, file)) return 0;
  for (double x : {-1e308, -10.0, -1.0, 0.0, 0.5, 2.0, 1e300, __builtin_nan("")}) scan_definition(file, x);
  close_text_file(file);
  return 0;
}
