// curvplot-check: reads a definition file exactly as curvplot does and says
// what it understood (the pieces) and what is wrong with it, in the manner of
// a compiler; also answers f(X) from the file and evaluates one expression.
#include <langinfo.h>
#include <pthread.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check/definition_check.h"
#include "check/explain.h"
#include "check/report.h"
#include "check/text.h"
#include "check_options.h"
#include "console/standard_streams.h"
#include "definition/definition_file.h"
#include "definition/definition_snapshot.h"
#include "definition/function_source.h"
#include "definition/points.h"
#include "expr/number.h"
#include "files/regular_file.h"
#include "files/text_file.h"
#include "interaction/arguments.h"
#include "points_report.h"

namespace {

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* HELP =
    "Usage: curvplot-check [FILE...]\n"
    "       curvplot-check --at X [FILE...]\n"
    "       curvplot-check --eval EXPR [--x X]\n"
    "       curvplot-check --points A B [--cells N] [--format tsv] [FILE...]\n"
    "\n"
    "Reads a curvplot definition file (default \"curvplot.ini\") exactly as curvplot\n"
    "does, lists its pieces (lines, interval, expression) and reports every problem\n"
    "as FILE:LINE:COLUMN: error|warning: MESSAGE, with the line and a caret under\n"
    "the column (columns count bytes from 1). Several files are checked in turn,\n"
    "each under its name, and the exit status is the worst of theirs.\n"
    "\n"
    "  --at X        which piece answers f(X), and the value, or \"undefined\"; for\n"
    "                several files, one line each, after the file's name\n"
    "  --eval EXPR   evaluate one expression: the status name and the value\n"
    "  --x X         the value of x for --eval (default 0)\n"
    "  --points A B  the points of interest in A < x < B, one line each in x order:\n"
    "                \"FILE: root x in [a, b]\" (or \"root x = a\" where f is 0 at a),\n"
    "                \"FILE: break x in [a, b]\", \"FILE: minimum x = X f = Y\" (and\n"
    "                maximum), \"FILE1 FILE2: intersection x in [a, b] y = Y\" and\n"
    "                \"FILE: y-intercept y = Y\", each number with 17 digits\n"
    "  --cells N     cut A < x < B into N equal cells for --points (default 4096,\n"
    "                2 to 1000000)\n"
    "  --format tsv  --points' lines as tab-separated fields: FILE, FILE2, kind,\n"
    "                the bracket's ends (the same twice for an exact x), y\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "Errors are what cannot do what was written: an expression or bound that does\n"
    "not evaluate (a bound that fails is left open; an expression that fails is 0),\n"
    "an expression that fails at every x tried on its piece, a range line holding a\n"
    "lower-case x (it never matches), bounds with nothing between them, a range line\n"
    "with no expression line after it.\n"
    "Warnings are what curvplot reads in a way that may surprise: an expression that\n"
    "fails at some x only (it is tried at the ends of its piece nudged inside, the\n"
    "middle, the quarters and round values), a piece hidden by earlier pieces, an\n"
    "empty range line, a tab, a carriage return not before a line feed, a NUL, text\n"
    "after a Ctrl-Z, a line over 255 characters, a file with no pieces.\n"
    "\n"
    "Points: a cell whose ends have opposite signs is bisected over the doubles\n"
    "until its ends are adjacent doubles; it holds a root when f went towards 0\n"
    "there, and a break (a pole, a jump) when it did not. Three cell ends that go\n"
    "down then up hold a minimum (up then down, a maximum), refined by\n"
    "golden-section search; a minimum of 0 is also a root. Intersections are the\n"
    "roots of f1 - f2. A cell never bridges two pieces or an undefined stretch.\n"
    "\n"
    "Numbers are read in the C locale and written so that they read back to the same\n"
    "double; a value of --at, --x or --points beyond the doubles, too large or so\n"
    "small that it reads as 0, is refused.\n"
    "\n"
    "Exit status: 0 when there are no errors (warnings allowed) or the question was\n"
    "answered; 1 when the file has errors or --eval fails; 2 for a usage error (an\n"
    "unknown or repeated option, a value that does not read or is beyond the doubles,\n"
    "options that do not go together, an --eval expression that is too long), a file\n"
    "that cannot be read or is not a regular file, a standard output that cannot be\n"
    "written or was closed, memory that runs out, a standard descriptor that cannot\n"
    "be opened, or --points over a file of more than is kept in memory (its points\n"
    "are not looked for; the others' are listed).\n";

std::string bound_text(const Bound& bound, const char* infinity) {
  return bound.open ? infinity : format_number(bound.value);
}

std::string lines_text(const Piece& piece) {
  if (piece.expression_line == 0) return "line " + std::to_string(piece.range_line);
  return "lines " + std::to_string(piece.range_line) + "-" + std::to_string(piece.expression_line);
}

std::string interval_text(const Piece& piece) {
  if (piece.fate == PieceFate::HOLDS_X) return "never matches (its range line holds x)";
  std::string text =
      bound_text(piece.lo, minus_infinity_sign()) + " < x < " + bound_text(piece.hi, plus_infinity_sign());
  if (piece.fate == PieceFate::COVERS_NOTHING) text += ", covers nothing";
  if (piece.hidden) text += ", hidden by earlier pieces";
  return text;
}

void print_piece(const Piece& piece, size_t number) {
  std::printf("piece %zu, %s: %s\n", number, lines_text(piece).c_str(), interval_text(piece).c_str());
  if (piece.expression_line == 0) std::printf("    y = 0 (no expression line)\n");
  else std::printf("    y = %s\n", printable(piece.expression_text).c_str());
}

// A file's name as the messages show it: with its control characters written
// as ^J, ^[ and so on, as the lines are. A name may hold any byte but the
// slash, and one holding a line feed or a terminal's escape sequence would
// otherwise break the listing's lines or act on the terminal.
std::string shown_name(const std::string& name) { return printable(name); }

// Opens the file through the plotter's reader when it is a regular file, or
// says why not: the plotter draws y = x*x without its file, and takes
// anything but a regular file (a directory, a FIFO, a device) for none.
std::unique_ptr<TextFile> open_definition(const std::string& name) {
  const RegularFileResult opened = open_regular_file(name.c_str());
  const bool is_default = name == DEFINITION_FILE_NAME;
  if (opened.kind == FileKind::REGULAR) {
    auto file = std::make_unique<TextFile>();
    file->fd = opened.fd;
    rewind_text_file(*file);
    return file;
  }
  if (opened.kind == FileKind::MISSING || opened.kind == FileKind::UNREADABLE) {
    std::fprintf(stderr, "curvplot-check: cannot read \"%s\": %s\n", shown_name(name).c_str(),
                 std::strerror(opened.error));
    if (is_default) std::fprintf(stderr, "(without this file in its working directory, curvplot draws y = x*x)\n");
  } else {
    std::fprintf(stderr, "curvplot-check: cannot read \"%s\": it is %s, not a regular file%s\n",
                 shown_name(name).c_str(), file_kind_name(opened.kind), is_default ? ": curvplot draws y = x*x" : "");
  }
  return nullptr;
}

// Lists the file's pieces and problems; a blank line first when a listing
// came before it (listed_before, which it sets).
int run_check(const std::string& name, bool& listed_before) {
  const std::unique_ptr<TextFile> file = open_definition(name);
  if (file == nullptr) return EXIT_USAGE;
  bool any_diagnostic = false;
  CheckListener listener;
  listener.start = [&](size_t count) {
    if (listed_before) std::printf("\n");
    listed_before = true;
    std::printf("%s\n", pieces_line(shown_name(name), count).c_str());
  };
  listener.piece = print_piece;
  listener.diagnostic = [&](const Diagnostic& d, std::string_view quoted, size_t length) {
    if (!any_diagnostic) std::printf("\n");
    any_diagnostic = true;
    std::fputs(diagnostic_text(shown_name(name), d, quoted, length).c_str(), stdout);
  };
  const CheckCounts counts = check_definition(*file, listener);
  close_text_file(*file);
  std::printf("%s\n", counts_line(counts).c_str());
  return counts.errors > 0 ? EXIT_ERRORS : EXIT_CLEAN;
}

// How the answering piece gives its value at x: its expression, or 0 when
// there is none or it fails there.
std::string value_note(const Piece& piece, double x) {
  if (piece.expression_line == 0) return ": no expression line, so 0";
  const Explanation e =
      explain_evaluation(piece.expression_text.c_str(), 0, static_cast<int>(piece.expression_text.size()), x);
  return e.status == EVAL_OK ? "" : ": the expression fails here, " + e.reason + ", so 0";
}

// f(x) from the plotter's own scan; the piece is named from the check's
// reading, and a reading that disagrees with the scan is reported as a fault.
// The answer's line starts with `label` ("" or the file's name and ": ").
int run_at(const std::string& name, double x, const std::string& label) {
  const std::unique_ptr<TextFile> file = open_definition(name);
  if (file == nullptr) return EXIT_USAGE;
  Piece piece;
  size_t number = 0;
  const bool found = find_answering_piece(*file, x, piece, number);
  rewind_text_file(*file);
  const FunctionAnswer answer = scan_definition(*file, x);
  close_text_file(*file);
  const std::string x_text = format_number(x);
  if (answer.defined != found) {
    std::fprintf(stderr, "curvplot-check: internal error: the pieces listed disagree with the plotter at x = %s\n",
                 x_text.c_str());
    return EXIT_ERRORS;
  }
  if (!answer.defined) {
    std::printf("%sundefined at x = %s\n", label.c_str(), x_text.c_str());
    return EXIT_CLEAN;
  }
  std::printf("%sf(%s) = %s (piece %zu, %s%s)\n", label.c_str(), x_text.c_str(), format_number(answer.value).c_str(),
              number, lines_text(piece).c_str(), value_note(piece, x).c_str());
  return EXIT_CLEAN;
}

int run_eval(const std::string& expression, double x) {
  if (expression.size() > static_cast<size_t>(MAX_TEXT_LENGTH - 1) || expression.find('\0') != std::string::npos) {
    std::fprintf(stderr, "curvplot-check: the expression is longer than %d characters\n", MAX_TEXT_LENGTH - 1);
    return EXIT_USAGE;
  }
  const Explanation e = explain_evaluation(expression.c_str(), 0, static_cast<int>(expression.size()), x);
  if (e.status == EVAL_OK) {
    std::printf("EVAL_OK: %s\n", format_number(e.value).c_str());
    return EXIT_CLEAN;
  }
  if (e.status >= 0) std::printf("syntax error at column %d: %s\n", e.status + 1, e.reason.c_str());
  else if (e.position >= 0)
    std::printf("%s at column %d: %s\n", status_name(e.status), e.position + 1, e.reason.c_str());
  else std::printf("%s: %s\n", status_name(e.status), e.reason.c_str());
  if (e.position >= 0) std::fputs(quote_line(expression, static_cast<size_t>(e.position)).c_str(), stdout);
  return EXIT_ERRORS;
}

// The points of the files, read as curvplot reads them, together: each file
// alone and every pair of them. A file that cannot be read is reported and
// nothing is listed. A file of more pieces than are kept in memory, whose
// points are not looked for, is named on standard error after the points of
// the others, and the status says the question was not answered whole.
int run_points(const CheckOptions& options) {
  std::vector<std::string> names;
  for (const std::string& name : options.files) {
    const std::unique_ptr<TextFile> file = open_definition(name);
    if (file == nullptr) return EXIT_USAGE;
    close_text_file(*file);
    names.push_back(shown_name(name));
  }
  std::vector<const char*> paths;
  for (const std::string& name : options.files) paths.push_back(name.c_str());
  set_definition_file_names(paths.data(), static_cast<int>(paths.size()));
  refresh_function_source();
  PointScratch scratch;
  std::vector<PointOfInterest> points;
  bool complete = true;
  find_points({*options.points_lo, *options.points_hi, options.cells, SIZE_MAX - 1}, scratch, points, complete);
  for (const PointOfInterest& point : points) std::fputs(point_line(point, names, options.format).c_str(), stdout);
  int status = EXIT_CLEAN;
  for (size_t i = 0; i < names.size(); ++i)
    if (source_scans(static_cast<int>(i))) {
      std::fprintf(stderr,
                   "curvplot-check: %s: more than is kept in memory (the files together up to %llu MB and %zu "
                   "pieces), so its points are not looked for\n",
                   names[i].c_str(), static_cast<unsigned long long>(SNAPSHOT_LIMITS.bytes >> 20),
                   SNAPSHOT_LIMITS.pieces);
      status = EXIT_USAGE;
    }
  return status;
}

int run(const CheckCommandLine& command) {
  if (command.action == ArgumentAction::USAGE_ERROR)
    return report_usage_error(CHECK_RULES.program, command.problem, stderr);
  CheckOptions options = command.options;
  if (options.expression) return run_eval(*options.expression, options.x.value_or(0));
  if (options.files.empty()) options.files.push_back(DEFINITION_FILE_NAME);
  if (options.points_lo) return run_points(options);
  const bool several = options.files.size() > 1;
  int worst = EXIT_CLEAN;
  bool listed_before = false;
  for (const std::string& file : options.files) {
    const int status =
        options.at ? run_at(file, *options.at, several ? shown_name(file) + ": " : "") : run_check(file, listed_before);
    if (status > worst) worst = status;
  }
  return worst;
}

// Whether the user's terminal takes UTF-8, by the character set of the
// locale the environment names. A locale that is not installed is judged by
// its name. Only the question is asked: the program itself stays in the C
// locale.
bool terminal_takes_utf8() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(variable);
      if (name != nullptr && name[0] != '\0') break;
    }
    utf8 = name != nullptr && (strcasestr(name, "utf-8") != nullptr || strcasestr(name, "utf8") != nullptr);
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

// What run_guarded returns when memory ran out.
constexpr int EXIT_OUT_OF_MEMORY = -1;

// run, with memory that cannot be had turned into EXIT_OUT_OF_MEMORY.
int run_guarded(const CheckCommandLine& command) {
  try {
    return run(command);
  } catch (const std::bad_alloc&) {
    return EXIT_OUT_OF_MEMORY;
  }
}

// The stack the run takes: the walk of an expression recurses once per level
// of parentheses, and the deepest text --eval accepts (half its length in
// levels) needs a few megabytes, more under the sanitizers. A stack of our
// own makes that independent of the shell's stack limit.
constexpr size_t RUN_STACK_BYTES = size_t{256} << 20;

struct RunOnStack {
  const CheckCommandLine* command;
  int status;
};

void* run_on_stack(void* argument) {
  auto* run = static_cast<RunOnStack*>(argument);
  run->status = run_guarded(*run->command);
  return nullptr;
}

// Runs on a thread with RUN_STACK_BYTES of stack; where no such thread can be
// had (a limit on address space, a build without threads), on this one.
int run_on_deep_stack(const CheckCommandLine& command) {
  RunOnStack state{&command, EXIT_USAGE};
  pthread_attr_t attributes;
  bool started = false;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, RUN_STACK_BYTES) == 0 &&
              pthread_create(&thread, &attributes, run_on_stack, &state) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) return run_guarded(command);
  pthread_join(thread, nullptr);
  return state.status;
}

}  // namespace

// Every answer must reach standard output: a failed write there is a failure
// of the run. Memory that cannot be had ends the run with a message.
int main(int argc, char** argv) {
  if (!guard_standard_descriptors()) return EXIT_USAGE;
  const CheckCommandLine command = read_check_command_line(argc, argv);
  if (command.parsed.action != ArgumentAction::RUN) {
    const int status = finish_arguments(CHECK_RULES, command.parsed, HELP, CURVPLOT_VERSION, stdout, stderr);
    return status == 0 && !finish_standard_output(CHECK_RULES.program) ? EXIT_USAGE : status;
  }
  use_unicode_signs(terminal_takes_utf8());
  const int status = run_on_deep_stack(command);
  if (status == EXIT_OUT_OF_MEMORY) {
    std::fprintf(stderr, "curvplot-check: out of memory\n");
    return EXIT_USAGE;
  }
  if (!finish_standard_output("curvplot-check")) return EXIT_USAGE;
  return status;
}
