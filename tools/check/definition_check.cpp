// The pieces come from the core's text-mode line reader, line by line exactly
// as the plotter's scan takes them, and their bounds and expressions from the
// core's evaluator. The file's bytes are read a second time, whole, only for
// what the reader hides on purpose: tabs, lone carriage returns, NULs, the
// rest of long lines and whatever follows a Ctrl-Z.
#include "definition_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "definition/definition_file.h"
#include "platform/text_file.h"
#include "text.h"

namespace {

// The characters of a line the reader keeps: one less than its buffer.
constexpr int KEPT_LINE_LENGTH = RANGE_LINE_CAPACITY - 1;
static_assert(RANGE_LINE_CAPACITY == EXPRESSION_LINE_CAPACITY, "both kinds of line keep the same length");

// Fixed x at which an expression line is also tried, when its piece covers them.
// Beyond this many pieces a hidden piece's warning does not name the pieces
// that hide it, which would take time that grows with the square of the count.
constexpr size_t MAX_PIECES_NAMED = 1000;

constexpr double ROUND_SAMPLES[] = {0, 1, -1, 0.5, -0.5, 2, -2, 10, -10, 100, -100};

// Reads the whole file into bytes; false with the system's reason when it cannot.
bool read_bytes(const std::string& name, std::string& bytes, std::string& error) {
  FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  if (failed) error = std::strerror(errno);
  std::fclose(file);
  return !failed;
}

// The lines of `bytes` as they stand: split at line feeds, a carriage return
// directly before a line feed dropped, no line after a final line feed.
std::vector<std::string> split_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t feed = bytes.find('\n', start);
    const bool has_feed = feed != std::string_view::npos;
    if (!has_feed) feed = bytes.size();
    size_t end = feed;
    if (has_feed && end > start && bytes[end - 1] == '\r') --end;
    lines.emplace_back(bytes.substr(start, end - start));
    start = feed + 1;
  }
  return lines;
}

// The file's lines as the plotter's reader gives them, each with the
// capacity of its role: range lines and expression lines in turn.
bool read_plotter_lines(const std::string& name, std::vector<std::string>& lines, std::string& error) {
  auto file = std::make_unique<TextFile>();
  if (!open_text_file(*file, name.c_str())) {
    error = std::strerror(errno);
    return false;
  }
  char line[RANGE_LINE_CAPACITY > EXPRESSION_LINE_CAPACITY ? RANGE_LINE_CAPACITY : EXPRESSION_LINE_CAPACITY];
  for (size_t k = 0;; ++k) {
    const int capacity = k % 2 == 0 ? RANGE_LINE_CAPACITY : EXPRESSION_LINE_CAPACITY;
    const int length = read_text_line(*file, line, capacity);
    if (length < 0) break;
    lines.emplace_back(line, static_cast<size_t>(length));
  }
  close_text_file(*file);
  return true;
}

// A line's text for the evaluator: it ends at its first NUL.
std::string text_of(const std::string& line) { return line.substr(0, line.find('\0')); }

bool only_blanks(const std::string& text, int first, int last) {
  for (int i = first; i <= last; ++i)
    if (text[static_cast<size_t>(i)] != ' ') return false;
  return true;
}

// A bound from text[first .. last]: open when empty or blank, else what the
// evaluator makes of it, open again when that fails.
Bound read_bound(const std::string& text, int first, int last, double open_value) {
  Bound bound{true, open_value, {EVAL_OK, 0, -1, {}}, false};
  if (first > last || only_blanks(text, first, last)) return bound;
  const Explanation e = explain_evaluation(text.c_str(), first, last, 0);
  if (e.status == EVAL_OK) return {false, e.value, e, false};
  bound.failure = e;
  bound.failed = true;
  return bound;
}

// The range line's reading, as range_line_matches does it.
void read_range(Piece& piece) {
  const std::string& text = piece.range_text;
  const int n = static_cast<int>(text.size());
  piece.lo = {true, -OPEN_BOUND, {EVAL_OK, 0, -1, {}}, false};
  piece.hi = {true, OPEN_BOUND, {EVAL_OK, 0, -1, {}}, false};
  const size_t x = text.find('x');
  if (x != std::string::npos) {
    piece.fate = PieceFate::HOLDS_X;
    piece.x_position = static_cast<int>(x);
    return;
  }
  const size_t comma = text.find(',');
  const int i = comma == std::string::npos ? n : static_cast<int>(comma);
  piece.lo = read_bound(text, 0, i - 1, -OPEN_BOUND);
  if (comma != std::string::npos) piece.hi = read_bound(text, i + 1, n - 1, OPEN_BOUND);
  const double lo = piece.lo.value, hi = piece.hi.value;
  const bool some_x_between = lo < hi && std::nextafter(lo, hi) < hi;
  piece.fate = some_x_between ? PieceFate::MATCHES : PieceFate::COVERS_NOTHING;
}

// The union of open intervals as disjoint open intervals, by lower end.
// Intervals that only touch stay apart: the point they share is in neither.
using IntervalUnion = std::map<double, double>;

bool inside_union(const IntervalUnion& u, double lo, double hi) {
  auto it = u.upper_bound(lo);
  if (it == u.begin()) return false;
  --it;
  return hi <= it->second;
}

void add_to_union(IntervalUnion& u, double lo, double hi) {
  auto it = u.upper_bound(lo);
  if (it != u.begin() && std::prev(it)->second > lo) --it;
  while (it != u.end() && it->first < hi) {
    lo = std::min(lo, it->first);
    hi = std::max(hi, it->second);
    it = u.erase(it);
  }
  u[lo] = hi;
}

// Marks each piece whose whole interval earlier pieces already take, and
// names the earlier pieces that overlap it (in a file of reasonable size).
void mark_hidden_pieces(std::vector<Piece>& pieces) {
  IntervalUnion taken;
  std::vector<size_t> shown;  // the pieces that take some x of their own
  for (size_t p = 0; p < pieces.size(); ++p) {
    Piece& piece = pieces[p];
    if (piece.fate != PieceFate::MATCHES) continue;
    const double lo = piece.lo.value, hi = piece.hi.value;
    piece.hidden = inside_union(taken, lo, hi);
    if (!piece.hidden) {
      add_to_union(taken, lo, hi);
      shown.push_back(p);
      continue;
    }
    if (pieces.size() > MAX_PIECES_NAMED) continue;
    for (const size_t k : shown)
      if (pieces[k].lo.value < hi && lo < pieces[k].hi.value) piece.hiding_pieces.push_back(static_cast<int>(k) + 1);
  }
}

std::vector<Piece> read_pieces(const std::vector<std::string>& lines) {
  std::vector<Piece> pieces;
  for (size_t k = 0; k < lines.size(); k += 2) {
    Piece piece{};
    piece.range_line = static_cast<int>(k) + 1;
    piece.range_text = text_of(lines[k]);
    if (k + 1 < lines.size()) {
      piece.expression_line = static_cast<int>(k) + 2;
      piece.expression_text = text_of(lines[k + 1]);
    }
    read_range(piece);
    pieces.push_back(std::move(piece));
  }
  mark_hidden_pieces(pieces);
  return pieces;
}

// The x at which an expression line is tried: the ends of its interval nudged
// inside, its middle and quarters, and the round values it covers.
std::vector<double> sample_points(double lo, double hi) {
  std::vector<double> xs;
  const auto add = [&](double x) {
    if (lo < x && x < hi && std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
  };
  const double middle = lo / 2 + hi / 2;  // halves first: lo + hi may overflow
  add(std::nextafter(lo, hi));
  add(std::nextafter(hi, lo));
  add(middle);
  add(lo / 2 + middle / 2);
  add(middle / 2 + hi / 2);
  for (const double x : ROUND_SAMPLES) add(x);
  return xs;
}

// Of the x where an expression fails, the one that reads most simply.
bool reads_more_simply(double a, double b) {
  const size_t la = format_number(a).size(), lb = format_number(b).size();
  if (la != lb) return la < lb;
  return std::fabs(a) < std::fabs(b);
}

struct Checker {
  DefinitionCheck& check;

  // The file's line as it stands; empty for a line the bytes no longer hold
  // (a file changed between the two reads).
  const std::string& shown_line(int line) const {
    static const std::string none;
    const size_t index = static_cast<size_t>(line - 1);
    return index < check.shown_lines.size() ? check.shown_lines[index] : none;
  }

  void report(int line, int column, Severity severity, std::string message) {
    check.diagnostics.push_back({line, column, severity, std::move(message)});
  }

  // A failure the evaluator reports whatever x is, with its own words.
  void report_static(int line, const Explanation& e, const std::string& prefix, const std::string& suffix) {
    const std::string kind = e.status >= 0 ? "syntax error: " : "";
    report(line, e.position + 1 > 0 ? e.position + 1 : 1, Severity::ERROR, prefix + kind + e.reason + suffix);
  }

  void check_bound(const Piece& piece, const Bound& bound, const char* which) {
    if (!bound.failed) return;
    const Explanation& e = bound.failure;
    const std::string& text = piece.range_text;
    const bool upper_x = e.status == EVAL_UNKNOWN_NAME && e.position >= 0 && text[e.position] == 'X' &&
                         !std::isalnum(static_cast<unsigned char>(text[e.position + 1])) &&
                         text[e.position + 1] != '_' && text[e.position + 1] != '(';
    const std::string end = std::string("; the ") + which + " bound is left open";
    if (upper_x) {
      report(piece.range_line, e.position + 1, Severity::ERROR,
             std::string("upper-case X is not the variable x and does not evaluate") + end);
      return;
    }
    const bool at_comma = e.status >= 0 && text[static_cast<size_t>(e.status)] == ',';
    report_static(piece.range_line, e, std::string(which) + " bound: ",
                  (at_comma ? " (the first comma on a range line ends the lower bound)" : "") + end);
  }

  void check_range(const Piece& piece, size_t number) {
    const int line = piece.range_line;
    if (piece.fate == PieceFate::HOLDS_X) {
      const bool in_exp = piece.range_text.compare(static_cast<size_t>(std::max(0, piece.x_position - 1)), 3,
                                                   "exp") == 0 && piece.x_position > 0;
      report(line, piece.x_position + 1, Severity::ERROR,
             std::string("the range line holds a lower-case x") + (in_exp ? " (in \"exp(\")" : "") +
                 ", so this piece never matches (bounds may not use x)");
      return;
    }
    check_bound(piece, piece.lo, "lower");
    check_bound(piece, piece.hi, "upper");
    const double lo = piece.lo.value, hi = piece.hi.value;
    if (piece.fate == PieceFate::COVERS_NOTHING) {
      std::string why;
      if (std::isnan(lo) || std::isnan(hi))
        why = std::string("the ") + (std::isnan(lo) ? "lower" : "upper") + " bound is not a number (NaN)";
      else if (lo < hi)
        why = "no number lies between " + format_number(lo) + " and " + format_number(hi);
      else
        why = "the bounds are in the wrong order: " + format_number(lo) + " is not below " + format_number(hi);
      report(line, 1, Severity::ERROR, why + ", so this piece covers nothing");
    }
    if (piece.hidden) {
      std::string by;
      for (size_t k = 0; k < piece.hiding_pieces.size(); ++k)
        by += (k == 0 ? "" : k + 1 == piece.hiding_pieces.size() ? " and " : ", ") +
              std::to_string(piece.hiding_pieces[k]);
      const std::string takers = piece.hiding_pieces.empty() ? "earlier pieces"
                                 : (piece.hiding_pieces.size() == 1 ? "piece " : "pieces ") + by + " before it";
      report(line, 1, Severity::WARNING,
             "piece " + std::to_string(number) + " is hidden: every x it covers is taken by " + takers);
    }
    if (piece.range_text.empty() && shown_line(line).empty())
      report(line, 1, Severity::WARNING, "empty range line: this piece covers every x (write \",\" if that is meant)");
  }

  // Tries the expression line across its piece's interval. A failure at
  // every x is an error, one at some x only a warning: the plotter takes 0 there.
  void check_expression(const Piece& piece) {
    const int line = piece.expression_line;
    if (line == 0) {
      const int end = static_cast<int>(shown_line(piece.range_line).size());
      report(piece.range_line, end + 1, Severity::ERROR,
             "the file ends after this range line: the piece has no expression line, so f is 0 where it matches");
      return;
    }
    const std::string& text = piece.expression_text;
    const int n = static_cast<int>(text.size());
    if (only_blanks(text, 0, n - 1)) {
      report(line, 1, Severity::ERROR, "empty expression line: the piece is 0 wherever it matches");
      return;
    }
    const bool matches = piece.fate == PieceFate::MATCHES;
    const std::vector<double> xs =
        matches ? sample_points(piece.lo.value, piece.hi.value) : sample_points(-OPEN_BOUND, OPEN_BOUND);
    std::vector<std::pair<double, Explanation>> failures;
    for (const double x : xs) {
      Explanation e = explain_evaluation(text.c_str(), 0, n, x);
      if (e.status == EVAL_OK) continue;
      if (!depends_on_x(e.status)) {
        report_static(line, e, "", "");
        return;
      }
      failures.emplace_back(x, std::move(e));
    }
    if (!matches || failures.empty()) return;
    const auto& [x, e] = *std::min_element(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
      return reads_more_simply(a.first, b.first);
    });
    const int column = e.position >= 0 ? e.position + 1 : 1;
    if (failures.size() == xs.size())
      report(line, column, Severity::ERROR,
             "fails at every x tried on this piece, e.g. x = " + format_number(x) + ": " + e.reason);
    else
      report(line, column, Severity::WARNING, "fails at x = " + format_number(x) + ": " + e.reason);
  }

  // What the reader drops or takes literally in one line of the file.
  void check_bytes(int line, const std::string& raw) {
    const std::string kept = raw.substr(0, KEPT_LINE_LENGTH);
    const size_t nul = kept.find('\0');
    const std::string text = kept.substr(0, nul);
    if (const size_t tab = text.find('\t'); tab != std::string::npos)
      report(line, static_cast<int>(tab) + 1, Severity::WARNING, "tab character: only spaces are blanks to the evaluator");
    if (const size_t cr = text.find('\r'); cr != std::string::npos)
      report(line, static_cast<int>(cr) + 1, Severity::WARNING,
             "carriage return not followed by a line feed: it is an ordinary character here");
    if (nul != std::string::npos)
      report(line, static_cast<int>(nul) + 1, Severity::WARNING,
             "NUL character: it ends this line's text, and the rest of the line is ignored");
    if (raw.size() > static_cast<size_t>(KEPT_LINE_LENGTH))
      report(line, KEPT_LINE_LENGTH + 1, Severity::WARNING,
             "line of " + std::to_string(raw.size()) + " characters: only the first " +
                 std::to_string(KEPT_LINE_LENGTH) + " are read, the rest is ignored");
  }

  void check_end_of_file_mark(const std::string& bytes) {
    const size_t mark = bytes.find(END_OF_FILE_MARK);
    if (mark == std::string::npos || mark + 1 == bytes.size()) return;
    const size_t line_start = mark == 0 ? 0 : bytes.rfind('\n', mark - 1);
    const int line = static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(mark), '\n')) + 1;
    const size_t column = line_start == std::string::npos || mark == 0 ? mark : mark - line_start - 1;
    const size_t after = bytes.size() - mark - 1;
    report(line, static_cast<int>(column) + 1, Severity::WARNING,
           "Ctrl-Z ends the file: the " + std::to_string(after) + (after == 1 ? " byte" : " bytes") +
               " after it are never read");
  }

  // A tab or lone carriage return that an error already points at needs no
  // warning of its own: the error says what it is.
  void drop_explained_warnings() {
    auto& all = check.diagnostics;
    const auto explained = [&](const Diagnostic& d) {
      const bool about_character = d.message.rfind("tab", 0) == 0 || d.message.rfind("carriage", 0) == 0;
      if (d.severity != Severity::WARNING || !about_character) return false;
      return std::any_of(all.begin(), all.end(), [&](const Diagnostic& e) {
        return e.severity == Severity::ERROR && e.line == d.line && e.column == d.column;
      });
    };
    all.erase(std::remove_if(all.begin(), all.end(), explained), all.end());
  }
};

}  // namespace

CheckResult check_definition_file(const std::string& name, DefinitionCheck& check) {
  check = DefinitionCheck{};
  check.name = name;
  std::string bytes, error;
  std::vector<std::string> lines;
  if (!read_bytes(name, bytes, error) || !read_plotter_lines(name, lines, error)) return {false, error};
  check.shown_lines = split_lines(bytes);
  const std::vector<std::string> raw_lines = split_lines(std::string_view(bytes).substr(0, bytes.find(END_OF_FILE_MARK)));
  check.pieces = read_pieces(lines);

  Checker checker{check};
  for (size_t k = 0; k < raw_lines.size(); ++k) checker.check_bytes(static_cast<int>(k) + 1, raw_lines[k]);
  checker.check_end_of_file_mark(bytes);
  for (size_t p = 0; p < check.pieces.size(); ++p) {
    checker.check_range(check.pieces[p], p + 1);
    checker.check_expression(check.pieces[p]);
  }
  if (check.pieces.empty()) checker.report(1, 1, Severity::WARNING, "the file defines no pieces: nothing is drawn");
  checker.drop_explained_warnings();
  std::stable_sort(check.diagnostics.begin(), check.diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return {true, {}};
}

int answering_piece(const DefinitionCheck& check, double x) {
  for (size_t p = 0; p < check.pieces.size(); ++p) {
    const Piece& piece = check.pieces[p];
    if (piece.fate == PieceFate::MATCHES && piece.lo.value < x && x < piece.hi.value) return static_cast<int>(p);
  }
  return -1;
}
