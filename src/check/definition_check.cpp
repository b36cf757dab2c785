// The pieces come from the core's text-mode line reader, line by line exactly
// as the plotter's scan takes them, and their bounds and expressions from the
// core's evaluator. The file's raw bytes are read through the same descriptor
// only for what the reader hides on purpose: tabs, lone carriage returns,
// NULs, the rest of long lines and whatever follows a Ctrl-Z. Nothing is kept
// per line or per piece but a bit a piece for the hidden-piece analysis, so
// memory stays small whatever the file's size.
#include "check/definition_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "check/text.h"
#include "definition/definition_file.h"
#include "expr/character_class.h"
#include "files/text_file.h"
#include "files/text_line.h"

namespace {

// The characters of a line the reader keeps: one less than its buffer.
constexpr int KEPT_LINE_LENGTH = TEXT_LINE_CAPACITY - 1;

// Fixed x at which an expression line is also tried, when its piece covers them.
// Beyond this many pieces a hidden piece's warning does not name the pieces
// that hide it, which would take time that grows with the square of the count.
constexpr size_t MAX_PIECES_NAMED = 1000;

constexpr double ROUND_SAMPLES[] = {0, 1, -1, 0.5, -0.5, 2, -2, 10, -10, 100, -100};

// Beyond this many pieces the hidden-piece analysis stops: the union of the
// intervals it keeps grows with the pieces.
constexpr size_t MAX_PIECES_ANALYSED = 100000;

// How much of the start of a line of the file is kept: what the reader reads
// of it and its quote when the caret stands near its start. A quote further
// in is read from the file when it is shown.
constexpr size_t KEPT_SHOWN_LENGTH = 4096;

// One line of the file's bytes as it stands: the line rule's line, with a
// far larger capacity, and with what follows a Ctrl-Z still read.
struct RawLine {
  std::string text;   // its first KEPT_SHOWN_LENGTH bytes
  size_t length;      // its whole length
  off_t start;        // file offset of its first byte, -1 past the file's end
  LineNumber number;  // 1-based line number
};

// Reads the file's raw lines in turn through its descriptor, from offset 0,
// without disturbing the text reader, which reads by offset too.
struct RawReader {
  int fd;
  off_t offset = 0;  // of buffer[0]
  std::vector<char> buffer = std::vector<char>(65536);
  size_t size = 0, pos = 0;
  bool ended = false;
  std::vector<char> kept = std::vector<char>(KEPT_SHOWN_LENGTH + 1);  // the line's text as the rule keeps it

  bool fill() {
    offset += static_cast<off_t>(size);
    pos = size = 0;
    if (ended) return false;
    ssize_t n;
    do {
      n = pread(fd, buffer.data(), buffer.size(), offset);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended = true;
      return false;
    }
    size = static_cast<size_t>(n);
    return true;
  }

  // The next line; false at the end of the file.
  bool next(RawLine& line) {
    if (pos == size && !fill()) return false;
    line.start = offset + static_cast<off_t>(pos);
    TextLine taken;
    start_text_line(taken, kept.data(), static_cast<int>(kept.size()));
    bool ended_by_line_feed = false;
    while (!ended_by_line_feed && (pos < size || fill()))
      pos += static_cast<size_t>(
          add_to_text_line(taken, buffer.data() + pos, static_cast<long>(size - pos), ended_by_line_feed));
    line.length = static_cast<size_t>(whole_text_line_length(taken, ended_by_line_feed));
    line.text.assign(kept.data(), static_cast<size_t>(end_text_line(taken, ended_by_line_feed)));
    return true;
  }
};

// What a first pass learns of the whole file: its size, where its first
// Ctrl-Z lies, and the pieces hidden by earlier ones.
struct Survey {
  off_t size = 0;
  off_t mark = -1;  // offset of the first Ctrl-Z, -1 when there is none
  size_t pieces = 0;
  std::vector<bool> hidden;                   // of the pieces analysed
  std::map<size_t, std::vector<int>> hiding;  // the pieces that hide each, in a small file
};

// The file's size and its first Ctrl-Z, read through its descriptor.
void survey_bytes(int fd, Survey& survey) {
  RawReader raw{fd};
  while (raw.fill()) {
    if (survey.mark < 0)
      if (const void* m = std::memchr(raw.buffer.data(), END_OF_FILE_MARK, raw.size))
        survey.mark = raw.offset + (static_cast<const char*>(m) - raw.buffer.data());
    survey.size = raw.offset + static_cast<off_t>(raw.size);
  }
}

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

// The range line's reading by the plotter's rule (split_range_line), each
// bound explained.
void read_range(Piece& piece) {
  const std::string& text = piece.range_text;
  piece.lo = {true, -OPEN_BOUND, {EVAL_OK, 0, -1, {}}, false};
  piece.hi = {true, OPEN_BOUND, {EVAL_OK, 0, -1, {}}, false};
  const RangeLineParts parts = split_range_line(text.c_str());
  if (parts.x >= 0) {
    piece.fate = PieceFate::HOLDS_X;
    piece.x_position = parts.x;
    return;
  }
  piece.lo = read_bound(text, 0, parts.comma - 1, -OPEN_BOUND);
  if (parts.comma < parts.end) piece.hi = read_bound(text, parts.comma + 1, parts.end - 1, OPEN_BOUND);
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

// The hidden-piece analysis as it goes: the x taken so far and, while the
// file is small enough to name them, the pieces that take some x of their own.
struct HiddenAnalysis {
  struct Shown {
    size_t index;
    double lo, hi;
  };
  IntervalUnion taken;
  std::vector<Shown> shown;
  bool naming = true;
};

// Marks the piece p as hidden in the survey when earlier pieces already take
// its whole interval, and names the earlier pieces that overlap it while the
// file has at most MAX_PIECES_NAMED pieces.
void analyse_piece(HiddenAnalysis& analysis, Survey& survey, const Piece& piece, size_t p) {
  if (p >= MAX_PIECES_ANALYSED) return;
  if (p == MAX_PIECES_NAMED) {
    analysis.naming = false;
    analysis.shown.clear();
    survey.hiding.clear();
  }
  bool hidden = false;
  if (piece.fate == PieceFate::MATCHES) {
    const double lo = piece.lo.value, hi = piece.hi.value;
    hidden = inside_union(analysis.taken, lo, hi);
    if (!hidden) {
      add_to_union(analysis.taken, lo, hi);
      if (analysis.naming) analysis.shown.push_back({p, lo, hi});
    } else if (analysis.naming) {
      std::vector<int>& by = survey.hiding[p];
      for (const HiddenAnalysis::Shown& k : analysis.shown)
        if (k.lo < hi && lo < k.hi) by.push_back(static_cast<int>(k.index) + 1);
    }
  }
  survey.hidden.push_back(hidden);
}

// A line's text for the evaluator: it ends at its first NUL.
std::string text_of(const char* line, int length) {
  const std::string text(line, static_cast<size_t>(length));
  return text.substr(0, text.find('\0'));
}

// Reads the next piece from the text reader: its range line and, unless the
// file ends there, its expression line, with the piece's reading of its
// bounds. False when no range line is left.
bool read_piece(TextFile& file, size_t index, Piece& piece) {
  char line[TEXT_LINE_CAPACITY];
  int length = read_text_line(file, line, TEXT_LINE_CAPACITY);
  if (length < 0) return false;
  piece = Piece{};
  piece.range_line = range_line_of(index);
  piece.range_text = text_of(line, length);
  length = read_text_line(file, line, TEXT_LINE_CAPACITY);
  if (length >= 0) {
    piece.expression_line = piece.range_line + 1;
    piece.expression_text = text_of(line, length);
  }
  read_range(piece);
  return true;
}

// What the survey found of the piece p: hidden, and by which pieces.
void apply_survey(const Survey& survey, size_t p, Piece& piece) {
  piece.hidden = p < survey.hidden.size() && survey.hidden[p];
  if (const auto it = survey.hiding.find(p); it != survey.hiding.end()) piece.hiding_pieces = it->second;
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

// The checks of one group of lines (a piece's two lines, or what follows the
// last piece), which give every diagnostic of those lines.
struct GroupCheck {
  const Survey* survey;
  int fd;                   // the file, for the quotes of what lies past the lines' kept starts
  const RawLine* lines[2];  // the file's lines of the group, null where none
  std::vector<Diagnostic> diagnostics;
};

// True when the file's first Ctrl-Z lies in raw.
bool holds_mark(const Survey& survey, const RawLine& raw) {
  return survey.mark >= 0 && survey.mark >= raw.start && survey.mark < raw.start + static_cast<off_t>(raw.length);
}

// The length of the group's line as the plotter reads it, up to a Ctrl-Z
// that ends the file in it; 0 for a line the bytes no longer hold (a file
// changed between two passes).
size_t shown_length(const GroupCheck& group, LineNumber line) {
  for (const RawLine* raw : group.lines)
    if (raw != nullptr && raw->start >= 0 && raw->number == line)
      return holds_mark(*group.survey, *raw) ? static_cast<size_t>(group.survey->mark - raw->start) : raw->length;
  return 0;
}

void report(GroupCheck& group, LineNumber line, size_t column, DiagnosticKind kind, std::string message) {
  group.diagnostics.push_back({line, column, kind, severity_of(kind), std::move(message)});
}

// A failure the evaluator reports whatever x is, with its own words.
void report_static(GroupCheck& group, LineNumber line, const Explanation& e, DiagnosticKind kind,
                   const std::string& prefix, const std::string& suffix) {
  const std::string syntax = e.status >= 0 ? "syntax error: " : "";
  report(group, line, e.position + 1 > 0 ? e.position + 1 : 1, kind, prefix + syntax + e.reason + suffix);
}

// True when text[position] is an upper-case X standing alone as a name.
bool upper_case_x_at(const std::string& text, int position) {
  const auto after = static_cast<size_t>(position + 1);
  return text[static_cast<size_t>(position)] == 'X' && !is_in_name(text[after]) && text[after] != '(';
}

void check_bound(GroupCheck& group, const Piece& piece, const Bound& bound, const char* which) {
  if (!bound.failed) return;
  const Explanation& e = bound.failure;
  const std::string& text = piece.range_text;
  const std::string end = std::string("; the ") + which + " bound is left open";
  if (e.status == EVAL_UNKNOWN_NAME && e.position >= 0 && upper_case_x_at(text, e.position)) {
    report(group, piece.range_line, e.position + 1, DiagnosticKind::UPPER_CASE_X,
           std::string("upper-case X is not the variable x and does not evaluate") + end);
    return;
  }
  const bool at_comma = e.status >= 0 && text[static_cast<size_t>(e.status)] == ',';
  report_static(group, piece.range_line, e, DiagnosticKind::BOUND_FAILS, std::string(which) + " bound: ",
                (at_comma ? " (the first comma on a range line ends the lower bound)" : "") + end);
}

void report_range_holds_x(GroupCheck& group, const Piece& piece) {
  const bool in_exp =
      piece.x_position > 0 && piece.range_text.compare(static_cast<size_t>(piece.x_position - 1), 3, "exp") == 0;
  report(group, piece.range_line, piece.x_position + 1, DiagnosticKind::RANGE_HOLDS_X,
         std::string("the range line holds a lower-case x") + (in_exp ? " (in \"exp(\")" : "") +
             ", so this piece never matches (bounds may not use x)");
}

// Why bounds that leave no x between them do so.
std::string covers_nothing_reason(double lo, double hi) {
  if (std::isnan(lo) || std::isnan(hi))
    return std::string("the ") + (std::isnan(lo) ? "lower" : "upper") + " bound is not a number (NaN)";
  if (lo < hi) return "no number lies between " + format_number(lo) + " and " + format_number(hi);
  return "the bounds are in the wrong order: " + format_number(lo) + " is not below " + format_number(hi);
}

// The pieces that hide this one, in words: "piece 2 before it", "pieces 1,
// 3 and 4 before it", or "earlier pieces" when they are not named.
std::string hiding_pieces_words(const std::vector<int>& hiding) {
  if (hiding.empty()) return "earlier pieces";
  std::string by;
  for (size_t k = 0; k < hiding.size(); ++k)
    by += (k == 0 ? "" : k + 1 == hiding.size() ? " and " : ", ") + std::to_string(hiding[k]);
  return (hiding.size() == 1 ? "piece " : "pieces ") + by + " before it";
}

// The first piece past the analysed ones says that the analysis stopped,
// whatever its range line holds.
void report_analysis_stop(GroupCheck& group, LineNumber line, size_t number) {
  if (number == MAX_PIECES_ANALYSED + 1)
    report(group, line, 1, DiagnosticKind::ANALYSIS_STOPPED,
           "beyond " + std::to_string(MAX_PIECES_ANALYSED) +
               " pieces, pieces hidden by earlier ones are no longer looked for");
}

void check_range(GroupCheck& group, const Piece& piece, size_t number) {
  const LineNumber line = piece.range_line;
  if (piece.fate == PieceFate::HOLDS_X) {
    report_range_holds_x(group, piece);
    report_analysis_stop(group, line, number);
    return;
  }
  check_bound(group, piece, piece.lo, "lower");
  check_bound(group, piece, piece.hi, "upper");
  report_analysis_stop(group, line, number);
  if (piece.fate == PieceFate::COVERS_NOTHING)
    report(group, line, 1, DiagnosticKind::COVERS_NOTHING,
           covers_nothing_reason(piece.lo.value, piece.hi.value) + ", so this piece covers nothing");
  if (piece.hidden)
    report(group, line, 1, DiagnosticKind::HIDDEN_PIECE,
           "piece " + std::to_string(number) + " is hidden: every x it covers is taken by " +
               hiding_pieces_words(piece.hiding_pieces));
  if (piece.range_text.empty() && shown_length(group, line) == 0)
    report(group, line, 1, DiagnosticKind::EMPTY_RANGE,
           "empty range line: this piece covers every x (write \",\" if that is meant)");
}

using Failures = std::vector<std::pair<double, Explanation>>;

// Evaluates the expression line at each x, collecting the failures that
// depend on x. False, with that failure reported, when it fails whatever x is.
bool try_expression(GroupCheck& group, const Piece& piece, const std::vector<double>& xs, Failures& failures) {
  const std::string& text = piece.expression_text;
  for (const double x : xs) {
    Explanation e = explain_evaluation(text.c_str(), 0, static_cast<int>(text.size()), x);
    if (e.status == EVAL_OK) continue;
    if (!depends_on_x(e.status)) {
      report_static(group, piece.expression_line, e, DiagnosticKind::EXPRESSION_FAILS, "", "");
      return false;
    }
    failures.emplace_back(x, std::move(e));
  }
  return true;
}

// Reports the failure at the x that reads most simply: an error when the
// expression failed at every x tried, else a warning.
void report_failures(GroupCheck& group, LineNumber line, const Failures& failures, size_t tried) {
  const auto& [x, e] = *std::min_element(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
    return reads_more_simply(a.first, b.first);
  });
  const int column = e.position >= 0 ? e.position + 1 : 1;
  if (failures.size() == tried)
    report(group, line, column, DiagnosticKind::FAILS_AT_EVERY_X,
           "fails at every x tried on this piece, e.g. x = " + format_number(x) + ": " + e.reason);
  else
    report(group, line, column, DiagnosticKind::FAILS_AT_SOME_X, "fails at x = " + format_number(x) + ": " + e.reason);
}

// Tries the expression line across its piece's interval. A failure at every
// x is an error, one at some x only a warning: the plotter takes 0 there.
void check_expression(GroupCheck& group, const Piece& piece) {
  const LineNumber line = piece.expression_line;
  if (line == 0) {
    const size_t end = shown_length(group, piece.range_line);
    report(group, piece.range_line, end + 1, DiagnosticKind::NO_EXPRESSION_LINE,
           "the file ends after this range line: the piece has no expression line, so f is 0 where it matches");
    return;
  }
  const std::string& text = piece.expression_text;
  if (only_blanks(text, 0, static_cast<int>(text.size()) - 1)) {
    report(group, line, 1, DiagnosticKind::EMPTY_EXPRESSION,
           "empty expression line: the piece is 0 wherever it matches");
    return;
  }
  const bool matches = piece.fate == PieceFate::MATCHES;
  const std::vector<double> xs =
      matches ? sample_points(piece.lo.value, piece.hi.value) : sample_points(-OPEN_BOUND, OPEN_BOUND);
  Failures failures;
  if (try_expression(group, piece, xs, failures) && matches && !failures.empty())
    report_failures(group, line, failures, xs.size());
}

// What the reader drops or takes literally in one line of the file: its
// first bytes `kept` and its whole length, both up to any Ctrl-Z.
void check_bytes(GroupCheck& group, LineNumber line, std::string_view kept_bytes, size_t length) {
  const std::string_view kept = kept_bytes.substr(0, KEPT_LINE_LENGTH);
  const size_t nul = kept.find('\0');
  const std::string_view text = kept.substr(0, nul);
  if (const size_t tab = text.find('\t'); tab != std::string::npos)
    report(group, line, static_cast<int>(tab) + 1, DiagnosticKind::TAB,
           "tab character: only spaces are blanks to the evaluator");
  if (const size_t cr = text.find('\r'); cr != std::string::npos)
    report(group, line, static_cast<int>(cr) + 1, DiagnosticKind::LONE_CARRIAGE_RETURN,
           "carriage return not followed by a line feed: it is an ordinary character here");
  if (nul != std::string::npos)
    report(group, line, static_cast<int>(nul) + 1, DiagnosticKind::NUL_CHARACTER,
           "NUL character: it ends this line's text, and the rest of the line is ignored");
  if (length > static_cast<size_t>(KEPT_LINE_LENGTH))
    report(group, line, KEPT_LINE_LENGTH + 1, DiagnosticKind::LONG_LINE,
           "line of " + std::to_string(length) + " characters: only the first " + std::to_string(KEPT_LINE_LENGTH) +
               " are read, the rest is ignored");
}

// The checks of a line of the file: what the reader hides in its bytes, and
// the Ctrl-Z that ends the file when it lies in this line.
void check_line(GroupCheck& group, const RawLine& raw, bool read_by_plotter) {
  const Survey& survey = *group.survey;
  const bool marked = holds_mark(survey, raw);
  if (read_by_plotter) {
    const size_t before_mark = marked ? static_cast<size_t>(survey.mark - raw.start) : raw.length;
    check_bytes(group, raw.number, std::string_view(raw.text).substr(0, before_mark), before_mark);
  }
  if (!marked || survey.mark + 1 == survey.size) return;
  const off_t after = survey.size - survey.mark - 1;
  report(group, raw.number, static_cast<size_t>(survey.mark - raw.start) + 1, DiagnosticKind::TEXT_AFTER_END_MARK,
         "Ctrl-Z ends the file: the " + std::to_string(after) +
             (after == 1 ? " byte after it is never read" : " bytes after it are never read"));
}

// A tab or lone carriage return that an error already points at needs no
// warning of its own: the error says what it is.
void drop_explained_warnings(std::vector<Diagnostic>& all) {
  const auto explained = [&](const Diagnostic& d) {
    if (d.kind != DiagnosticKind::TAB && d.kind != DiagnosticKind::LONE_CARRIAGE_RETURN) return false;
    return std::any_of(all.begin(), all.end(), [&](const Diagnostic& e) {
      return e.severity == Severity::ERROR && e.line == d.line && e.column == d.column;
    });
  };
  all.erase(std::remove_if(all.begin(), all.end(), explained), all.end());
}

// The bytes of line that the quote of a caret at column shows: from its kept
// start when they lie there, else read from the file (as many as it still
// holds).
void quote_of(int fd, const RawLine& line, size_t column, std::string& quoted) {
  const QuoteWindow window = quote_window(column, line.length);
  quoted.clear();
  if (window.end <= line.text.size()) {
    quoted.assign(line.text, window.first, window.end - window.first);
    return;
  }
  quoted.resize(window.end - window.first);
  ssize_t n;
  do {
    n = pread(fd, quoted.data(), quoted.size(), line.start + static_cast<off_t>(window.first));
  } while (n < 0 && errno == EINTR);
  quoted.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

// Hands the group's diagnostics to the listener in line and column order,
// each with its line of the file, and counts them.
void emit(GroupCheck& group, const CheckListener& listener, CheckCounts& counts) {
  auto& all = group.diagnostics;
  drop_explained_warnings(all);
  std::stable_sort(all.begin(), all.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  std::string quoted;
  for (const Diagnostic& d : all) {
    (d.severity == Severity::ERROR ? counts.errors : counts.warnings)++;
    const RawLine* line = nullptr;
    for (const RawLine* raw : group.lines)
      if (raw != nullptr && raw->number == d.line) line = raw;
    const size_t length = line != nullptr ? line->length : 0;
    if (line != nullptr) quote_of(group.fd, *line, d.column - 1, quoted);
    listener.diagnostic(d, line != nullptr ? std::string_view(quoted) : std::string_view(), length);
  }
}

// Reads the file's next raw line as line `number`; an empty line with no
// place in the file when the bytes end first.
void next_raw_line(RawReader& raw, LineNumber number, RawLine& line) {
  if (!raw.next(line)) line = RawLine{{}, 0, -1, number};
  line.number = number;
}

}  // namespace

namespace {

// The first pass: the file's bytes, its pieces counted and the hidden ones found.
Survey survey_file(TextFile& file) {
  Survey survey;
  survey_bytes(file.fd, survey);
  rewind_text_file(file);
  HiddenAnalysis analysis;
  Piece piece;
  for (size_t p = 0; read_piece(file, p, piece); ++p) {
    analyse_piece(analysis, survey, piece, p);
    survey.pieces = p + 1;
  }
  return survey;
}

// The second pass: each piece handed to the listener.
void list_pieces(TextFile& file, const Survey& survey, const CheckListener& listener) {
  listener.start(survey.pieces);
  rewind_text_file(file);
  Piece piece;
  for (size_t p = 0; p < survey.pieces && read_piece(file, p, piece); ++p) {
    apply_survey(survey, p, piece);
    listener.piece(piece, p + 1);
  }
}

// The checks of one piece and of its lines of the file, read from raw.
void check_piece(const Survey& survey, RawReader& raw, RawLine (&lines)[2], const Piece& piece, size_t number,
                 const CheckListener& listener, CheckCounts& counts) {
  GroupCheck group{&survey, raw.fd, {&lines[0], nullptr}, {}};
  next_raw_line(raw, piece.range_line, lines[0]);
  check_line(group, lines[0], true);
  if (piece.expression_line != 0) {
    next_raw_line(raw, piece.expression_line, lines[1]);
    group.lines[1] = &lines[1];
    check_line(group, lines[1], true);
  }
  check_range(group, piece, number);
  check_expression(group, piece);
  emit(group, listener, counts);
}

}  // namespace

// The third pass gives the diagnostics, piece by piece, then those of what
// follows the last piece: a Ctrl-Z at the start of the next line, or no pieces.
CheckCounts check_definition(TextFile& file, const CheckListener& listener) {
  Survey survey = survey_file(file);
  list_pieces(file, survey, listener);
  CheckCounts counts{survey.pieces, 0, 0};
  rewind_text_file(file);
  RawReader raw{file.fd};
  RawLine lines[2];
  Piece piece;
  size_t p = 0;
  for (; p < survey.pieces && read_piece(file, p, piece); ++p) {
    apply_survey(survey, p, piece);
    check_piece(survey, raw, lines, piece, p + 1, listener, counts);
  }
  GroupCheck group{&survey, raw.fd, {&lines[0], nullptr}, {}};
  const LineNumber next_line = p == 0 ? 1 : (piece.expression_line != 0 ? piece.expression_line : piece.range_line) + 1;
  next_raw_line(raw, next_line, lines[0]);
  if (lines[0].start >= 0) check_line(group, lines[0], false);
  if (survey.pieces == 0)
    report(group, 1, 1, DiagnosticKind::NO_PIECES, "the file defines no pieces: nothing is drawn");
  emit(group, listener, counts);
  return counts;
}

LineNumber range_line_of(size_t index) { return static_cast<LineNumber>(index) * 2 + 1; }

bool find_answering_piece(TextFile& file, double x, Piece& answering, size_t& number) {
  rewind_text_file(file);
  for (size_t p = 0; read_piece(file, p, answering); ++p) {
    if (answering.fate == PieceFate::MATCHES && answering.lo.value < x && x < answering.hi.value) {
      number = p + 1;
      return true;
    }
  }
  return false;
}

Severity severity_of(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::BOUND_FAILS:
    case DiagnosticKind::UPPER_CASE_X:
    case DiagnosticKind::RANGE_HOLDS_X:
    case DiagnosticKind::COVERS_NOTHING:
    case DiagnosticKind::NO_EXPRESSION_LINE:
    case DiagnosticKind::EMPTY_EXPRESSION:
    case DiagnosticKind::EXPRESSION_FAILS:
    case DiagnosticKind::FAILS_AT_EVERY_X: return Severity::ERROR;
    case DiagnosticKind::TAB:
    case DiagnosticKind::LONE_CARRIAGE_RETURN:
    case DiagnosticKind::NUL_CHARACTER:
    case DiagnosticKind::LONG_LINE:
    case DiagnosticKind::TEXT_AFTER_END_MARK:
    case DiagnosticKind::HIDDEN_PIECE:
    case DiagnosticKind::EMPTY_RANGE:
    case DiagnosticKind::ANALYSIS_STOPPED:
    case DiagnosticKind::FAILS_AT_SOME_X:
    case DiagnosticKind::NO_PIECES: break;
  }
  return Severity::WARNING;
}
