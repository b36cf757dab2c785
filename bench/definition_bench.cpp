// Whole redraws from real definition files on disk, beside the floor of
// honest re-reading: one pread of the whole file per sample.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "definition/function_source.h"
#include "expr/functions.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "platform/display.h"

namespace {

const std::string EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n";

// Twenty pieces with expressions of 100 to 250 characters; only the last piece
// covers the view, so every sample passes over the first nineteen.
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

std::filesystem::path bench_dir() {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("curvplot-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string write_fixture(const char* name, const std::string& bytes) {
  const auto path = bench_dir() / name / "curvplot.ini";
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path.parent_path().string();
}

// One whole redraw (640 samples) with the plotter's function source.
void redraw_from(benchmark::State& state, const std::string& bytes, const char* name) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(write_fixture(name, bytes));
  build_function_table();
  reset_function_source();
  apply_default_view();
  redraw();
  for (auto _ : state) {
    redraw();
    benchmark::DoNotOptimize(display.pixels[0][0]);
  }
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

// 640 reads of the whole file from offset 0 into a buffer.
void pread_floor(benchmark::State& state, const std::string& bytes, const char* name) {
  const std::string path = write_fixture(name, bytes) + "/curvplot.ini";
  const int fd = open(path.c_str(), O_RDONLY);
  static char buffer[16384];
  for (auto _ : state) {
    for (int i = 0; i < 640; ++i) benchmark::DoNotOptimize(pread(fd, buffer, sizeof buffer, 0));
  }
  close(fd);
}

void BM_redraw_example(benchmark::State& s) { redraw_from(s, EXAMPLE, "example"); }
void BM_floor_example(benchmark::State& s) { pread_floor(s, EXAMPLE, "example"); }
void BM_redraw_twenty_pieces(benchmark::State& s) { redraw_from(s, twenty_pieces(), "twenty"); }
void BM_floor_twenty_pieces(benchmark::State& s) { pread_floor(s, twenty_pieces(), "twenty"); }

BENCHMARK(BM_redraw_example)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_floor_example)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redraw_twenty_pieces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_floor_twenty_pieces)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each redraw's time as a multiple of its floor.
struct RatioReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* name : {"example", "twenty_pieces"}) {
      const double redraw = times["BM_redraw_" + std::string(name)], floor = times["BM_floor_" + std::string(name)];
      if (floor > 0) std::printf("redraw of %s: %.2f times its floor of re-reading\n", name, redraw / floor);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove_all(bench_dir());
  return 0;
}
