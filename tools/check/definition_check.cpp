// The pieces come from the core's text-mode line reader, line by line exactly
// as the plotter's scan takes them, and their bounds and expressions from the
// core's evaluator. The file's raw bytes are read through the same descriptor
// only for what the reader hides on purpose: tabs, lone carriage returns,
// NULs, the rest of long lines and whatever follows a Ctrl-Z. Nothing is kept
// per line or per piece but a bit a piece for the hidden-piece analysis, so
// memory stays small whatever the file's size.
#include "definition_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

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

// Beyond this many pieces the hidden-piece analysis stops: the union of the
// intervals it keeps grows with the pieces.
constexpr size_t MAX_PIECES_ANALYSED = 100000;

// How much of a line of the file is kept for its caret display.
constexpr size_t KEPT_SHOWN_LENGTH = 1 << 20;

// One line of the file's bytes as it stands: split at line feeds, a carriage
// return directly before a line feed dropped.
struct RawLine {
  std::string text;  // its first KEPT_SHOWN_LENGTH bytes
  size_t length;     // its whole length
  off_t start;       // file offset of its first byte, -1 past the file's end
  int number;        // 1-based line number
};

// Reads the file's raw lines in turn through its descriptor, from offset 0,
// without disturbing the text reader, which reads by offset too.
struct RawReader {
  int fd;
  off_t offset = 0;        // of buffer[0]
  std::vector<char> buffer = std::vector<char>(65536);
  size_t size = 0, pos = 0;
  bool ended = false;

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
    line.text.clear();
    line.length = 0;
    if (pos == size && !fill()) return false;
    line.start = offset + static_cast<off_t>(pos);
    bool last_was_cr = false;
    for (;;) {
      if (pos == size && !fill()) break;
      const char* start = buffer.data() + pos;
      const char* feed = static_cast<const char*>(std::memchr(start, '\n', size - pos));
      const size_t chunk = feed != nullptr ? static_cast<size_t>(feed - start) : size - pos;
      if (chunk > 0) {
        const size_t room = line.text.size() < KEPT_SHOWN_LENGTH ? KEPT_SHOWN_LENGTH - line.text.size() : 0;
        line.text.append(start, std::min(chunk, room));
        line.length += chunk;
        last_was_cr = start[chunk - 1] == '\r';
      }
      pos += chunk;
      if (feed != nullptr) {
        ++pos;
        if (last_was_cr) {
          --line.length;
          if (line.text.size() > line.length) line.text.resize(line.length);
        }
        break;
      }
    }
    return true;
  }
};

// What a first pass learns of the whole file: its size, where its first
// Ctrl-Z lies, and the pieces hidden by earlier ones.
struct Survey {
  off_t size = 0;
  off_t mark = -1;  // offset of the first Ctrl-Z, -1 when there is none
  size_t pieces = 0;
  std::vector<bool> hidden;                    // of the pieces analysed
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
  char line[RANGE_LINE_CAPACITY > EXPRESSION_LINE_CAPACITY ? RANGE_LINE_CAPACITY : EXPRESSION_LINE_CAPACITY];
  int length = read_text_line(file, line, RANGE_LINE_CAPACITY);
  if (length < 0) return false;
  piece = Piece{};
  piece.range_line = static_cast<int>(2 * index) + 1;
  piece.range_text = text_of(line, length);
  length = read_text_line(file, line, EXPRESSION_LINE_CAPACITY);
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
struct Checker {
  const Survey& survey;
  const RawLine* lines[2];  // the file's lines of the group, null where none
  std::vector<Diagnostic> diagnostics;

  // The whole length of the group's line as it stands; 0 for a line the
  // bytes no longer hold (a file changed between two passes).
  size_t shown_length(int line) const {
    for (const RawLine* raw : lines)
      if (raw != nullptr && raw->start >= 0 && raw->number == line) return raw->length;
    return 0;
  }

  void report(int line, int column, Severity severity, std::string message) {
    diagnostics.push_back({line, column, severity, std::move(message)});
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
    if (number == MAX_PIECES_ANALYSED + 1)
      report(line, 1, Severity::WARNING,
             "beyond " + std::to_string(MAX_PIECES_ANALYSED) +
                 " pieces, pieces hidden by earlier ones are no longer looked for");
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
    if (piece.range_text.empty() && shown_length(line) == 0)
      report(line, 1, Severity::WARNING, "empty range line: this piece covers every x (write \",\" if that is meant)");
  }

  // Tries the expression line across its piece's interval. A failure at
  // every x is an error, one at some x only a warning: the plotter takes 0 there.
  void check_expression(const Piece& piece) {
    const int line = piece.expression_line;
    if (line == 0) {
      const int end = static_cast<int>(shown_length(piece.range_line));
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

  // What the reader drops or takes literally in one line of the file: its
  // first bytes `kept` and its whole length, both up to any Ctrl-Z.
  void check_bytes(int line, std::string_view kept_bytes, size_t length) {
    const std::string_view kept = kept_bytes.substr(0, KEPT_LINE_LENGTH);
    const size_t nul = kept.find('\0');
    const std::string_view text = kept.substr(0, nul);
    if (const size_t tab = text.find('\t'); tab != std::string::npos)
      report(line, static_cast<int>(tab) + 1, Severity::WARNING, "tab character: only spaces are blanks to the evaluator");
    if (const size_t cr = text.find('\r'); cr != std::string::npos)
      report(line, static_cast<int>(cr) + 1, Severity::WARNING,
             "carriage return not followed by a line feed: it is an ordinary character here");
    if (nul != std::string::npos)
      report(line, static_cast<int>(nul) + 1, Severity::WARNING,
             "NUL character: it ends this line's text, and the rest of the line is ignored");
    if (length > static_cast<size_t>(KEPT_LINE_LENGTH))
      report(line, KEPT_LINE_LENGTH + 1, Severity::WARNING,
             "line of " + std::to_string(length) + " characters: only the first " +
                 std::to_string(KEPT_LINE_LENGTH) + " are read, the rest is ignored");
  }

  // True when the file's first Ctrl-Z lies in raw.
  bool holds_mark(const RawLine& raw) const {
    return survey.mark >= raw.start && survey.mark < raw.start + static_cast<off_t>(raw.length);
  }

  // The checks of a line of the file: what the reader hides in its bytes,
  // and the Ctrl-Z that ends the file when it lies in this line.
  void check_line(const RawLine& raw, bool read_by_plotter) {
    const bool marked = survey.mark >= 0 && holds_mark(raw);
    if (read_by_plotter) {
      const size_t before_mark = marked ? static_cast<size_t>(survey.mark - raw.start) : raw.length;
      check_bytes(raw.number, std::string_view(raw.text).substr(0, before_mark), before_mark);
    }
    if (!marked || survey.mark + 1 == survey.size) return;
    const off_t after = survey.size - survey.mark - 1;
    report(raw.number, static_cast<int>(survey.mark - raw.start) + 1, Severity::WARNING,
           "Ctrl-Z ends the file: the " + std::to_string(after) +
               (after == 1 ? " byte after it is never read" : " bytes after it are never read"));
  }

  // A tab or lone carriage return that an error already points at needs no
  // warning of its own: the error says what it is.
  void drop_explained_warnings() {
    auto& all = diagnostics;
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

namespace {

// Hands the group's diagnostics to the listener in line and column order,
// each with its line of the file, and counts them.
void emit(Checker& checker, const CheckListener& listener, CheckCounts& counts) {
  checker.drop_explained_warnings();
  auto& all = checker.diagnostics;
  std::stable_sort(all.begin(), all.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  for (const Diagnostic& d : all) {
    (d.severity == Severity::ERROR ? counts.errors : counts.warnings)++;
    std::string_view text;
    size_t length = 0;
    for (const RawLine* raw : checker.lines)
      if (raw != nullptr && raw->number == d.line) {
        text = raw->text;
        length = raw->length;
      }
    listener.diagnostic(d, text, length);
  }
}

// Reads the file's next raw line as line `number`; an empty line with no
// place in the file when the bytes end first.
void next_raw_line(RawReader& raw, int number, RawLine& line) {
  if (!raw.next(line)) line = RawLine{{}, 0, -1, number};
  line.number = number;
}

}  // namespace

CheckCounts check_definition(TextFile& file, const CheckListener& listener) {
  Survey survey;
  survey_bytes(file.fd, survey);
  rewind_text_file(file);
  HiddenAnalysis analysis;
  Piece piece;
  for (size_t p = 0; read_piece(file, p, piece); ++p) {
    analyse_piece(analysis, survey, piece, p);
    survey.pieces = p + 1;
  }
  analysis = HiddenAnalysis{};

  listener.start(survey.pieces);
  rewind_text_file(file);
  for (size_t p = 0; p < survey.pieces && read_piece(file, p, piece); ++p) {
    apply_survey(survey, p, piece);
    listener.piece(piece, p + 1);
  }

  CheckCounts counts{survey.pieces, 0, 0};
  rewind_text_file(file);
  RawReader raw{file.fd};
  RawLine lines[2];
  size_t p = 0;
  for (; p < survey.pieces && read_piece(file, p, piece); ++p) {
    apply_survey(survey, p, piece);
    Checker checker{survey, {&lines[0], nullptr}, {}};
    next_raw_line(raw, piece.range_line, lines[0]);
    checker.check_line(lines[0], true);
    if (piece.expression_line != 0) {
      next_raw_line(raw, piece.expression_line, lines[1]);
      checker.lines[1] = &lines[1];
      checker.check_line(lines[1], true);
    }
    checker.check_range(piece, p + 1);
    checker.check_expression(piece);
    emit(checker, listener, counts);
  }
  // After the last piece: a Ctrl-Z at the start of the next line, or no pieces.
  Checker checker{survey, {&lines[0], nullptr}, {}};
  const int next_line = p == 0 ? 1 : (piece.expression_line != 0 ? piece.expression_line : piece.range_line) + 1;
  next_raw_line(raw, next_line, lines[0]);
  if (lines[0].start >= 0) checker.check_line(lines[0], false);
  if (survey.pieces == 0) checker.report(1, 1, Severity::WARNING, "the file defines no pieces: nothing is drawn");
  emit(checker, listener, counts);
  return counts;
}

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
