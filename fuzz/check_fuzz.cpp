// Writes arbitrary bytes as a definition file and runs curvplot-check's whole
// reading of it: the listing, every diagnostic with the line it points into,
// and the piece that answers a few x.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "check/definition_check.h"
#include "expr/functions.h"
#include "fixture_file.h"

namespace {

// Stops the run when a diagnostic points outside its line.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_built = (build_function_table(), true);
  (void)table_built;
  TextFile file{};
  if (!open_input_as_file(data, size, file)) return 0;
  size_t listed = 0;
  CheckListener listener;
  listener.start = [](size_t) {};
  listener.piece = [&](const Piece&, size_t) { ++listed; };
  listener.diagnostic = [](const Diagnostic& d, std::string_view line, size_t length) {
    require(d.line >= 1 && d.column >= 1 && line.size() <= length);
  };
  const CheckCounts counts = check_definition(file, listener);
  require(listed == counts.pieces);
  for (double x : {-1e308, -1.0, 0.0, 0.5, 2.0, 1e300}) {
    Piece answering{};
    size_t number = 0;
    rewind_text_file(file);
    find_answering_piece(file, x, answering, number);
  }
  close_text_file(file);
  return 0;
}
