/*
 * Turns the check's counts and diagnostics into finished strings, which the caller outputs.
 */
#include "check/report.h"

#include <cstdint>

#include "check/text.h"

namespace {

std::string count_text(int64_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

std::string pieces_line(std::string_view shown_name, size_t pieces) {
  return std::string(shown_name) + ": " + std::to_string(pieces) + (pieces == 1 ? " piece" : " pieces");
}

std::string diagnostic_text(std::string_view shown_name, const Diagnostic& diagnostic, std::string_view quoted,
                            size_t length) {
  // Columns count from 1 here but from 0 in caret_display; a column of 0 would wrap, being
  // unsigned. caret_display also supplies the closing line feed.
  return location_text(shown_name, diagnostic.line, diagnostic.column) + ": " +
         (diagnostic.severity == Severity::ERROR ? "error" : "warning") + ": " + diagnostic.message + "\n" +
         caret_display(quoted, diagnostic.column - 1, length);
}

std::string counts_line(const CheckCounts& counts) {
  // Once either count is above 0 both are written: "0 errors, 1 warning".
  if (counts.errors + counts.warnings == 0) return "no problems found";
  return count_text(counts.errors, "error") + ", " + count_text(counts.warnings, "warning");
}
