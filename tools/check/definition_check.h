// What curvplot-check understands of a definition file: its pieces, read with
// the plotter's own line reader and evaluator, and the problems found in them
// and in the file's bytes.
#pragma once

#include <string>
#include <vector>

#include "explain.h"

// One bound of a range line.
struct Bound {
  bool open;          // missing or failed: the end is unbounded
  double value;       // the bound the plotter tests against (±OPEN_BOUND when open)
  Explanation failure;  // why it failed, when it was written but does not evaluate
  bool failed;
};

enum class PieceFate {
  MATCHES,         // covers some x
  HOLDS_X,         // its range line holds a lower-case x: never matches
  COVERS_NOTHING,  // its bounds leave no x between them
};

struct Piece {
  int range_line;       // 1-based line number
  int expression_line;  // 0 when the file ends after the range line
  std::string range_text;       // as the reader gives it, up to its first NUL
  std::string expression_text;  // likewise
  Bound lo, hi;
  PieceFate fate;
  int x_position;       // for HOLDS_X: index of the first lower-case x
  bool hidden;          // every x it covers is taken by earlier pieces
  std::vector<int> hiding_pieces;  // 1-based numbers of the earlier pieces that overlap it
};

enum class Severity { WARNING, ERROR };

struct Diagnostic {
  int line;    // 1-based
  int column;  // 1-based byte column
  Severity severity;
  std::string message;
};

struct DefinitionCheck {
  std::string name;                     // the file's name as given
  std::vector<std::string> shown_lines;  // every line of the file's bytes, for the caret display
  std::vector<Piece> pieces;
  std::vector<Diagnostic> diagnostics;  // in line and column order
};

// The outcome of reading a file: ok, or the system's reason why not.
struct CheckResult {
  bool ok;
  std::string error;
};

// Reads the named file as the plotter does and checks it; fails only when
// the file cannot be opened or read.
CheckResult check_definition_file(const std::string& name, DefinitionCheck& check);

// The piece that answers f(x) (0-based index), or -1 when none does.
int answering_piece(const DefinitionCheck& check, double x);
