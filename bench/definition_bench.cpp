// Whole redraws from real definition files on disk, beside the floor of
// re-reading the file once a sample (640 reads of the whole file, each in one
// call); the 640 function answers of a redraw beside muparser evaluating the
// matched expression 640 times from its compiled form plus one read of the
// file; a redraw of eight such files beside a redraw of one; and a 100 MB
// file redrawn after a change and unchanged; finding the points of interest
// over the default View, and a redraw with them marked, beside a redraw.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <muParser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/display.h"
#include "definition/followed_file.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "plot/markers.h"

namespace {

const std::string EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n";

// Twenty pieces with expressions of 100 to 250 characters; only the last piece
// covers the view, so a scan of the text passes over the first nineteen at
// every sample.
std::string twenty_pieces() {
  std::string file;
  for (int k = 0; k < 20; ++k) {
    const bool last = k == 19;
    file += last ? "-1000, 1000\n" : std::to_string(100 + 2 * k) + ", " + std::to_string(101 + 2 * k) + "\n";
    std::string expression = "sin(x/" + std::to_string(k + 2) + ")*cos(x)";
    const size_t length = 100 + (150 * k) / 19;
    while (expression.size() + 24 < length) expression += "+fabs(x-" + std::to_string(k) + ".25)/(x*x+3)";
    file += expression + "\n";
  }
  return file;
}

// `count` pieces of which only the last covers the view; the others lie far
// to its right, so a scan of the text passes over them at every sample.
std::string many_pieces(int count) {
  std::string file;
  for (int k = 0; k + 1 < count; ++k)
    file += std::to_string(2000 + 2 * k) + ", " + std::to_string(2001 + 2 * k) + "\nsin(x/" +
            std::to_string(k % 97 + 2) + ")*cos(x)+fabs(x-" + std::to_string(k % 89) + ".25)/(x*x+3)\n";
  return file + "-1000, 1000\nsin(x/3)*cos(x)+fabs(x-1.25)/(x*x+3)\n";
}

const std::string& pieces_1000() {
  static const std::string file = many_pieces(1000);
  return file;
}
const std::string& pieces_10000() {
  static const std::string file = many_pieces(10000);
  return file;
}

std::filesystem::path bench_dir() {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("curvplot-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The bytes of the file at path, or none when it cannot be read.
std::string bytes_of(const std::filesystem::path& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

// Writes the fixture's curvplot.ini, unless it holds those bytes already, and
// returns its folder: a file written once stays unchanged from benchmark to
// benchmark, as a definition file is between the redraws of a zoom.
std::string write_fixture(const char* name, const std::string& bytes) {
  const auto path = bench_dir() / name / "curvplot.ini";
  std::filesystem::create_directories(path.parent_path());
  if (bytes_of(path) != bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path.parent_path().string();
}

// The picture of the redraws measured at the large size.
constexpr PictureSize LARGE{3840, 2160};

// One whole redraw (one sample per column: 640 at the default size) with the
// plotter's function source.
void redraw_from(benchmark::State& state, const std::string& bytes, const char* name,
                 PictureSize size = DEFAULT_PICTURE) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture(name, bytes));
  reset_function_source();
  view.width = size.width;
  view.height = size.height;
  apply_default_view();
  redraw();
  for (auto _ : state) {
    redraw();
    benchmark::DoNotOptimize(raster_row(display, 0)[0]);
  }
  state.counters["columns"] = size.width;
  reset_function_source();
  view = View{};
  std::filesystem::current_path(old_dir);
}

const char* const EIGHT_NAMES[] = {"1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini", "7.ini", "8.ini"};

// Copies the folder's curvplot.ini under the eight names, where they are not yet.
void write_eight_copies(const std::string& folder) {
  for (const char* copy : EIGHT_NAMES)
    std::filesystem::copy_file(std::filesystem::path(folder) / "curvplot.ini", std::filesystem::path(folder) / copy,
                               std::filesystem::copy_options::skip_existing);
}

// One whole redraw of eight copies of the file, each its own function source
// with its own snapshot, followed by its own name.
void redraw_eight_from(benchmark::State& state, const std::string& bytes, const char* name) {
  const auto old_dir = std::filesystem::current_path();
  const std::string folder = write_fixture(name, bytes);
  write_eight_copies(folder);
  std::filesystem::current_path(folder);
  set_definition_file_names(EIGHT_NAMES, 8);
  apply_default_view();
  redraw();
  for (auto _ : state) {
    redraw();
    benchmark::DoNotOptimize(raster_row(display, 0)[0]);
  }
  set_definition_file_name(DEFINITION_FILE_NAME);
  std::filesystem::current_path(old_dir);
}

// The x of each screen column in the default view, as the tracer forms it.
std::vector<double> column_xs() {
  apply_default_view();
  std::vector<double> xs;
  for (int px = 0; px < 640; ++px)
    xs.push_back(static_cast<double>(px * static_cast<long double>(view.xscale) + view.mX));
  return xs;
}

// The function answers of one redraw: its snapshot and its 640 samples,
// without the clearing and drawing.
void answers_from(benchmark::State& state, const std::string& bytes, const char* name) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture(name, bytes));
  reset_function_source();
  const std::vector<double> xs = column_xs();
  refresh_function_source();
  for (auto _ : state) {
    refresh_function_source();
    for (const double x : xs) benchmark::DoNotOptimize(function_value(x));
  }
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

// 640 reads of the whole file from offset 0, each in one call.
void pread_floor(benchmark::State& state, const std::string& bytes, const char* name) {
  const std::string path = write_fixture(name, bytes) + "/curvplot.ini";
  const int fd = open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(bytes.size() + 1);
  for (auto _ : state) {
    for (int i = 0; i < 640; ++i) benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
  }
  close(fd);
}

std::string in_muparser_spelling(std::string text) {
  for (size_t at = text.find("fabs("); at != std::string::npos; at = text.find("fabs(", at)) text.replace(at, 4, "abs");
  return text;
}

double muparser_floor(double value) { return std::floor(value); }

// muparser's peer of the answers: one read of the file, then each sample
// evaluated by the compiled form of the expression that matches it (set once).
void muparser_answers(benchmark::State& state, const std::string& bytes, const char* name,
                      const std::vector<std::pair<double, std::string>>& pieces) {
  const std::string path = write_fixture(name, bytes) + "/curvplot.ini";
  const int fd = open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(bytes.size() + 1);
  const std::vector<double> xs = column_xs();
  double x = 0;
  std::vector<mu::Parser> parsers(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    parsers[k].DefineVar("x", &x);
    parsers[k].DefineFun("floor", muparser_floor);
    parsers[k].SetExpr(in_muparser_spelling(pieces[k].second));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), 0));
    for (const double sample : xs) {
      x = sample;
      size_t k = 0;
      while (k + 1 < pieces.size() && !(sample < pieces[k].first)) ++k;
      benchmark::DoNotOptimize(parsers[k].Eval());
    }
  }
  close(fd);
}

// The example's matched expressions: sin(x) below 0, x^2 from there.
const std::vector<std::pair<double, std::string>> EXAMPLE_MATCHED = {{0, "sin(x)"}, {HUGE_VAL, "x^2"}};

// The expression of a file's last piece, the one that covers the view.
std::vector<std::pair<double, std::string>> last_expression(const std::string& bytes) {
  const size_t end = bytes.size() - 1;
  const size_t start = bytes.rfind('\n', end - 1) + 1;
  return {{HUGE_VAL, bytes.substr(start, end - start)}};
}

// Finding the points of interest over the default View, one cell a column,
// as a View change asks of a redraw with the points marked.
void find_points_from(benchmark::State& state, const std::string& bytes, const char* name) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture(name, bytes));
  reset_function_source();
  apply_default_view();
  view.points_on = 1;
  redraw();
  for (auto _ : state) {
    reset_markers();
    benchmark::DoNotOptimize(lay_out_markers(view).markers.size());
  }
  view.points_on = 0;
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

// A redraw of an unchanged View with the points marked: the rings only.
void redraw_marked_from(benchmark::State& state, const std::string& bytes, const char* name) {
  view.points_on = 1;
  redraw_from(state, bytes, name);
  view.points_on = 0;
}

#define FILE_BENCHMARKS(name, bytes)                                                         \
  void BM_redraw_##name(benchmark::State& s) { redraw_from(s, bytes, #name); }               \
  void BM_redraw_large_##name(benchmark::State& s) { redraw_from(s, bytes, #name, LARGE); }  \
  BENCHMARK(BM_redraw_large_##name)->Unit(benchmark::kMicrosecond);                          \
  void BM_floor_##name(benchmark::State& s) { pread_floor(s, bytes, #name); }                \
  void BM_answers_##name(benchmark::State& s) { answers_from(s, bytes, #name); }             \
  BENCHMARK(BM_redraw_##name)->Unit(benchmark::kMicrosecond);                                \
  BENCHMARK(BM_floor_##name)->Unit(benchmark::kMicrosecond);                                 \
  BENCHMARK(BM_answers_##name)->Unit(benchmark::kMicrosecond);                               \
  void BM_find_points_##name(benchmark::State& s) { find_points_from(s, bytes, #name); }     \
  void BM_redraw_marked_##name(benchmark::State& s) { redraw_marked_from(s, bytes, #name); } \
  BENCHMARK(BM_find_points_##name)->Unit(benchmark::kMicrosecond);                           \
  BENCHMARK(BM_redraw_marked_##name)->Unit(benchmark::kMicrosecond);

FILE_BENCHMARKS(example, EXAMPLE)
FILE_BENCHMARKS(twenty_pieces, twenty_pieces())
FILE_BENCHMARKS(pieces_1000, pieces_1000())
FILE_BENCHMARKS(pieces_10000, pieces_10000())

void BM_muparser_example(benchmark::State& s) { muparser_answers(s, EXAMPLE, "example", EXAMPLE_MATCHED); }
void BM_muparser_twenty_pieces(benchmark::State& s) {
  muparser_answers(s, twenty_pieces(), "twenty_pieces", last_expression(twenty_pieces()));
}
void BM_muparser_pieces_1000(benchmark::State& s) {
  muparser_answers(s, pieces_1000(), "pieces_1000", last_expression(pieces_1000()));
}
void BM_muparser_pieces_10000(benchmark::State& s) {
  muparser_answers(s, pieces_10000(), "pieces_10000", last_expression(pieces_10000()));
}
BENCHMARK(BM_muparser_example)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_muparser_twenty_pieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_muparser_pieces_1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_muparser_pieces_10000)->Unit(benchmark::kMicrosecond);

void BM_redraw_eight_example(benchmark::State& s) { redraw_eight_from(s, EXAMPLE, "eight_example"); }
void BM_redraw_eight_twenty_pieces(benchmark::State& s) {
  redraw_eight_from(s, twenty_pieces(), "eight_twenty_pieces");
}
BENCHMARK(BM_redraw_eight_example)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redraw_eight_twenty_pieces)->Unit(benchmark::kMicrosecond);

constexpr const char* FILES[] = {"example", "twenty_pieces", "pieces_1000", "pieces_10000"};

// Prints the usual table, then each redraw against its floor and each
// redraw's answers against muparser's, with their goals.
struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* name : FILES) {
      const std::string n = name;
      const double redraw = times["BM_redraw_" + n], floor = times["BM_floor_" + n];
      const double answers = times["BM_answers_" + n], muparser = times["BM_muparser_" + n];
      if (floor > 0)
        std::printf("redraw of %s: %.3f times its floor of re-reading (goal <= 0.5)\n", name, redraw / floor);
      if (muparser > 0)
        std::printf("answers of %s: %.3f times muparser's compiled evaluation and one read (goal <= 1.5)\n", name,
                    answers / muparser);
      const double large = times["BM_redraw_large_" + n];
      if (large > 0 && redraw > 0)
        std::printf("redraw of %s at %dx%d: %.3f times the cost per column at 640x480 (goal <= 1.3)\n", name,
                    LARGE.width, LARGE.height, (large / LARGE.width) / (redraw / SCREEN_COLUMNS));
      const double find = times["BM_find_points_" + n], marked = times["BM_redraw_marked_" + n];
      if (find > 0 && redraw > 0)
        std::printf("finding the points of %s over the default view: %.3f redraws (goal <= 10)\n", name, find / redraw);
      if (marked > 0 && redraw > 0)
        std::printf("redraw of %s with the points marked, View unchanged: %.3f times one without (goal <= 1.1)\n", name,
                    marked / redraw);
      const double eight = times["BM_redraw_eight_" + n];
      if (eight > 0 && redraw > 0)
        std::printf("redraw of 8 files like %s: %.3f times a redraw of one (goal <= 8.5)\n", name, eight / redraw);
    }
  }
};

double seconds_of_redraw() {
  const auto start = std::chrono::steady_clock::now();
  redraw();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A definition file of about 100 MB (pieces of the 10,000-piece kind), which
// the snapshot holds whole, within its limits: the first redraw, one after a
// change of a byte, and one of the unchanged file, each timed once.
void time_hundred_megabytes() {
  const std::string unit = pieces_10000().substr(0, pieces_10000().rfind("-1000, 1000"));
  std::string bytes;
  bytes.reserve(101u << 20);
  while (bytes.size() < 100'000'000) bytes += unit;
  bytes += "-1000, 1000\nsin(x/3)*cos(x)+fabs(x-1.25)/(x*x+3)\n";
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture("hundred", bytes));
  reset_function_source();
  apply_default_view();
  const double first = seconds_of_redraw();
  bytes[bytes.size() - 3] = '4';  // +3) becomes +4): the same size
  FILE* f = std::fopen("curvplot.ini", "r+b");
  std::fseek(f, static_cast<long>(bytes.size() - 3), SEEK_SET);
  std::fputc('4', f);
  std::fclose(f);
  const double changed = seconds_of_redraw();
  double unchanged = seconds_of_redraw();
  for (int k = 0; k < 4; ++k) unchanged = std::min(unchanged, seconds_of_redraw());
  std::printf(
      "100 MB file (%zu bytes): first redraw %.3f s, after a change %.3f s (goal <= 2 s), unchanged %.1f ms "
      "(goal <= 100 ms)\n",
      bytes.size(), first, changed, unchanged * 1e3);
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

// A file beyond the snapshot's limits: 16.6 million pieces of 6 bytes (100
// MB), none of which covers the view, and a last one that covers it all, so
// that the pass reads the whole file. Timed: a redraw of it, one of eight
// copies, each its own file, and beside them one column answered alone by
// the plain scan, which is what each column cost before the one pass.
void time_beyond_limits() {
  std::string bytes;
  bytes.reserve(101u << 20);
  while (bytes.size() < 100'000'000) bytes += "9,9\nx\n";
  bytes += "-1000, 1000\nsin(x/3)*cos(x)+fabs(x-1.25)/(x*x+3)\n";
  const size_t pieces = bytes.size() / 6;
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture("beyond", bytes));
  std::string().swap(bytes);
  static const char* const names[] = {"1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini", "7.ini", "8.ini"};
  for (const char* copy : names)
    std::filesystem::copy_file("curvplot.ini", copy, std::filesystem::copy_options::overwrite_existing);
  reset_function_source();
  apply_default_view();
  refresh_function_source();
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(function_value(0.5));
  const double column = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double one = seconds_of_redraw();
  one = std::min(one, seconds_of_redraw());
  set_definition_file_names(names, 8);
  const double eight = seconds_of_redraw();
  std::printf(
      "file beyond the limits (%zu pieces, 100 MB): redraw %.3f s (goal <= 2 s), 8 such files %.3f s (goal <= 16 s); "
      "one column read alone %.3f s, so 640 columns a file read once each %.0f s, %.0f times the one pass\n",
      pieces, one, eight, column, column * 640, column * 640 / one);
  set_definition_file_name(DEFINITION_FILE_NAME);
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

}  // namespace

// A run that picks its benchmarks by a filter (the page's test asks for two)
// leaves out the timings of the 100 MB files, which take seconds each.
// The fixtures of the benchmarks, written before any runs and left alone for
// as long as the plotter takes to trust that a file unchanged by its stat is
// unchanged: the redraws measured are those of files saved a while ago.
void write_settled_fixtures() {
  write_fixture("example", EXAMPLE);
  write_fixture("twenty_pieces", twenty_pieces());
  write_fixture("pieces_1000", pieces_1000());
  write_fixture("pieces_10000", pieces_10000());
  write_eight_copies(write_fixture("eight_example", EXAMPLE));
  write_eight_copies(write_fixture("eight_twenty_pieces", twenty_pieces()));
  std::this_thread::sleep_for(std::chrono::nanoseconds(STAMP_SETTLED_NS + 100'000'000));
}

int main(int argc, char** argv) {
  bool filtered = false;
  for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  benchmark::Initialize(&argc, argv);
  write_settled_fixtures();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!filtered) {
    time_hundred_megabytes();
    time_beyond_limits();
  }
  std::filesystem::remove_all(bench_dir());
  return 0;
}
