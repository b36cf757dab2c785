// What curvplot-check understands of a definition file: its pieces, read with
// the plotter's own line reader and evaluator, and the problems found in them
// and in the file's bytes, all read through one open descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/explain.h"
#include "files/text_file.h"

// A line's number in the file, from 1: a file may hold more lines than an
// int counts.
using LineNumber = int64_t;

// One bound of a range line.
struct Bound {
  bool open;            // missing or failed: the end is unbounded
  double value;         // the bound the plotter tests against (±OPEN_BOUND when open)
  Explanation failure;  // why it failed, when it was written but does not evaluate
  bool failed;
};

enum class PieceFate {
  MATCHES,         // covers some x
  HOLDS_X,         // its range line holds a lower-case x: never matches
  COVERS_NOTHING,  // its bounds leave no x between them
};

struct Piece {
  LineNumber range_line;        // 1-based line number
  LineNumber expression_line;   // 0 when the file ends after the range line
  std::string range_text;       // as the reader gives it, up to its first NUL
  std::string expression_text;  // likewise
  Bound lo, hi;
  PieceFate fate;
  int x_position;                  // for HOLDS_X: index of the first lower-case x
  bool hidden;                     // every x it covers is taken by earlier pieces
  std::vector<int> hiding_pieces;  // 1-based numbers of the earlier pieces that overlap it
};

enum class Severity { WARNING, ERROR };

// What a diagnostic is about; decisions about diagnostics go by it, never by
// the words of the message.
enum class DiagnosticKind {
  TAB,                   // a tab, which is no blank (warning)
  LONE_CARRIAGE_RETURN,  // a CR not before a line feed (warning)
  NUL_CHARACTER,         // a NUL, which ends the line's text (warning)
  LONG_LINE,             // a line longer than the reader keeps (warning)
  TEXT_AFTER_END_MARK,   // bytes after the Ctrl-Z that ends the file (warning)
  BOUND_FAILS,           // a written bound that does not evaluate (error)
  UPPER_CASE_X,          // a bound that uses X for x (error)
  RANGE_HOLDS_X,         // a range line with a lower-case x: never matches (error)
  COVERS_NOTHING,        // bounds with no x between them (error)
  HIDDEN_PIECE,          // every x of the piece taken by earlier ones (warning)
  EMPTY_RANGE,           // an empty range line, which covers every x (warning)
  ANALYSIS_STOPPED,      // too many pieces to look for hidden ones (warning)
  NO_EXPRESSION_LINE,    // the file ends after a range line (error)
  EMPTY_EXPRESSION,      // a blank expression line (error)
  EXPRESSION_FAILS,      // fails whatever x is (error)
  FAILS_AT_EVERY_X,      // fails at every x tried (error)
  FAILS_AT_SOME_X,       // fails at some x tried (warning)
  NO_PIECES,             // the file defines nothing (warning)
};

// The severity each kind of diagnostic has.
Severity severity_of(DiagnosticKind kind);

struct Diagnostic {
  LineNumber line;  // 1-based
  size_t column;    // 1-based byte column
  DiagnosticKind kind;
  Severity severity;  // severity_of(kind)
  std::string message;
};

// What the check hands out as it reads, in the order it is printed: the
// number of pieces first, then each piece, then each diagnostic in line and
// column order with the part of the file's line that its quote shows (the
// line's bytes from quote_window(column - 1, length).first to that window's
// end) and the line's whole length.
struct CheckListener {
  std::function<void(size_t pieces)> start;
  std::function<void(const Piece& piece, size_t number)> piece;
  std::function<void(const Diagnostic& diagnostic, std::string_view quoted, size_t length)> diagnostic;
};

struct CheckCounts {
  size_t pieces;
  int64_t errors;
  int64_t warnings;
};

// The number of the range line of the piece `index` (from 0): every piece
// takes two lines, its range line and its expression line.
LineNumber range_line_of(size_t index);

// Reads the open file as the plotter does, from its start, in a few passes
// of bounded memory, and hands the listing and the problems to listener.
CheckCounts check_definition(TextFile& file, const CheckListener& listener);

// The piece that answers f(x), read from the open file's start: the first
// piece that covers x; false when none does.
bool find_answering_piece(TextFile& file, double x, Piece& answering, size_t& number);
