// Writes arbitrary bytes as one or several definition files and runs
// curvplot-check's whole reading of each in turn: the listing, every
// diagnostic with the line it points into, and the piece that answers a few x.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "check/definition_check.h"
#include "check/text.h"
#include "definition/function_source.h"
#include "fixture_file.h"

namespace {

// Stops the run when a diagnostic points outside its line or its quote
// grows with the line.
void require(bool condition) {
  if (!condition) std::abort();
}

// The whole reading of one file, open in `file`.
void check_one_file(TextFile& file) {
  size_t listed = 0;
  CheckListener listener;
  listener.start = [](size_t) {};
  listener.piece = [&](const Piece&, size_t) { ++listed; };
  listener.diagnostic = [](const Diagnostic& d, std::string_view quoted, size_t length) {
    require(d.line >= 1 && d.column >= 1 && quoted.size() <= length);
    // The quote stays short wherever the caret stands: its two lines take at
    // most a few bytes for each byte of the window, and the caret's padding.
    const QuoteWindow window = quote_window(d.column - 1, length);
    require(caret_display(quoted, d.column - 1, length).size() <= 4 * (window.end - window.first) + 300 + 16);
  };
  const CheckCounts counts = check_definition(file, listener);
  require(listed == counts.pieces);
  for (double x : {-1e308, -1.0, 0.0, 0.5, 2.0, 1e300}) {
    Piece answering{};
    size_t number = 0;
    rewind_text_file(file);
    find_answering_piece(file, x, answering, number);
  }
}

}  // namespace

// An input stands for as many files as the plotter draws at most.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  visit_input_files(data, size, MAX_FUNCTION_FILES, check_one_file);
  return 0;
}
