// A redraw's time with the form of Extended this binary was built with: the
// native x87 form, or the software form (redraw_soft_extended_bench). The
// plotting formulas alone over a function that costs next to nothing, and a
// whole redraw of the example file with the grid on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/labels.h"

namespace {

const std::string EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n";

FunctionAnswer quarter_parabola(double x) { return {true, x * x / 4}; }

// The curve's 640 samples and the grid's 1120 columns and rows, no file.
void BM_curve_and_grid(benchmark::State& state) {
  set_test_function(quarter_parabola);
  apply_default_view();
  view.grid_on = 1;
  for (auto _ : state) {
    trace_curve(view, display);
    draw_grid(view, display);
    benchmark::DoNotOptimize(raster_row(display, 0)[0]);
  }
  set_test_function(nullptr);
}

// A whole redraw, reading the example file from disk; with the numbers on
// too when the argument is 1 (laid out once, as the View does not change).
void BM_redraw_example_with_grid(benchmark::State& state) {
  const auto old_dir = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("curvplot-redraw-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::FILE* file = std::fopen("curvplot.ini", "wb");
  std::fwrite(EXAMPLE.data(), 1, EXAMPLE.size(), file);
  std::fclose(file);
  reset_function_source();
  apply_default_view();
  view.grid_on = 1;
  view.numbers_on = static_cast<int16_t>(state.range(0));
  for (auto _ : state) {
    redraw();
    benchmark::DoNotOptimize(raster_row(display, 0)[0]);
  }
  reset_function_source();
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

// Laying the numbers out for a View, as after every key that changes it:
// the default View with the grid on and off.
void BM_lay_out_numbers(benchmark::State& state) {
  apply_default_view();
  view.grid_on = static_cast<int16_t>(state.range(0));
  for (auto _ : state) {
    reset_labels();
    benchmark::DoNotOptimize(lay_out_labels(view).x.count);
  }
}

BENCHMARK(BM_curve_and_grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redraw_example_with_grid)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lay_out_numbers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("Extended", std::is_same_v<Extended, SoftExtended> ? "software form" : "native x87 form");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
