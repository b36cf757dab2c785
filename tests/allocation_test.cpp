// A redraw of an unchanged definition file allocates nothing, and one of a
// changed file a bounded number of blocks: every global allocation in this
// binary is counted while the file is drawn with the grid and the numbers on
// (a zoom between redraws lays the numbers out again), and with the points
// of interest marked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/main_loop.h"
#include "interaction/program_state.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "scratch_folder.h"

namespace {
long allocations = 0;
}

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(allocation, whole_redraw_allocates_nothing) {
  const ScratchFolder folder("alloc", ScratchFolder::ENTER);
  write_file("curvplot.ini", "-3.14159, 0\nsin(x)\n0,\nx^2\n");
  reset_function_source();
  apply_default_view();
  view.grid_on = 1;
  view.numbers_on = 1;
  redraw();  // the first sample opens the file
  const long before = allocations;
  redraw();
  apply_key_command(',');
  redraw();
  EXPECT_EQ(allocations - before, 0);
  EXPECT_NE(raster_row(display, 240)[0], 0);
  // A changed file of many pieces: the snapshot's records grow, a few blocks
  // each, however many pieces there are; the next redraw allocates nothing.
  std::string pieces;
  for (int k = 0; k < 2000; ++k)
    pieces += std::to_string(k - 1000) + ", " + std::to_string(k - 999) + "\nsin(x)*" + std::to_string(k) + "+x^2\n";
  write_file("curvplot.ini", pieces);
  const long before_change = allocations;
  redraw();
  const long for_change = allocations - before_change;
  EXPECT_GT(for_change, 0);
  EXPECT_LT(for_change, 200);
  const long after_change = allocations;
  redraw();
  EXPECT_EQ(allocations - after_change, 0);
  reset_function_source();
}

// Eight files, each with its snapshot: an unchanged redraw allocates nothing,
// and a change of one file only that file's few blocks.
TEST(allocation, redraw_of_eight_files_allocates_nothing) {
  const ScratchFolder folder("alloc8", ScratchFolder::ENTER);
  static const char* const names[] = {"1.ini", "2.ini", "3.ini", "4.ini", "5.ini", "6.ini", "7.ini", "8.ini"};
  for (int i = 0; i < 8; ++i) {
    const std::string k = std::to_string(i + 1);
    write_file(names[i], "-3.14159, 0\nsin(x)*" + k + "\n0,\nx^2/" + k + "\n");
  }
  set_definition_file_names(names, 8);
  apply_default_view();
  view.grid_on = 1;
  view.numbers_on = 1;
  redraw();
  const long before = allocations;
  redraw();
  apply_key_command('.');
  redraw();
  EXPECT_EQ(allocations - before, 0);
  write_file(names[3], "\ncos(x)\n");
  const long before_change = allocations;
  redraw();
  EXPECT_LT(allocations - before_change, 20);
  const long after_change = allocations;
  redraw();
  EXPECT_EQ(allocations - after_change, 0);
  set_definition_file_name(DEFINITION_FILE_NAME);
}

// With the points marked: a redraw of an unchanged View and file only draws
// the rings it found before, and allocates nothing.
TEST(allocation, redraw_with_points_marked_allocates_nothing) {
  const ScratchFolder folder("allocp", ScratchFolder::ENTER);
  write_file("curvplot.ini", ",\nsin(x)\n");
  reset_function_source();
  apply_default_view();
  view.points_on = 1;
  redraw();
  const long before = allocations;
  redraw();
  redraw();
  EXPECT_EQ(allocations - before, 0);
  view.points_on = 0;
  reset_function_source();
}

// A file of more pieces than the snapshot holds is answered by one pass over
// its text at every redraw: once the first has sized the pass's records, a
// redraw of it, even after a zoom, allocates nothing either.
TEST(allocation, redraw_of_a_file_beyond_the_limits_allocates_nothing) {
  const ScratchFolder folder("allocbig", ScratchFolder::ENTER);
  std::string pieces;
  pieces.reserve(26'000'000);
  for (int k = 0; k < 4'200'000; ++k) pieces += "9,9\nx\n";
  write_file("curvplot.ini", pieces + "-9, 9\nsin(x)\n");
  std::string().swap(pieces);
  reset_function_source();
  apply_default_view();
  redraw();
  const long before = allocations;
  redraw();
  apply_key_command('.');
  redraw();
  EXPECT_EQ(allocations - before, 0);
  EXPECT_GT(std::count(display.pixels.begin(), display.pixels.end(), CURVE_COLOUR), 0);
  reset_function_source();
}

// At another size a redraw allocates nothing either; a resize to a larger
// picture allocates its raster and the records of its columns once, and the
// redraws after it nothing.
TEST(allocation, a_resize_allocates_the_raster_once) {
  const ScratchFolder folder("allocsize", ScratchFolder::ENTER);
  write_file("curvplot.ini", "-3.14159, 0\nsin(x)\n0,\nx^2\n");
  reset_program_state({1920, 1080});
  apply_default_view();
  view.grid_on = 1;
  view.numbers_on = 1;
  redraw();
  const long before = allocations;
  redraw();
  apply_key_command(',');
  redraw();
  EXPECT_EQ(allocations - before, 0);
  const long before_resize = allocations;
  resize_view({2561, 1440});
  redraw();
  const long for_resize = allocations - before_resize;
  EXPECT_EQ(display.width, 2561);
  EXPECT_GT(for_resize, 0);
  EXPECT_LE(for_resize, 16);  // the raster, and the drawing's records of its columns
  const long after_resize = allocations;
  redraw();
  resize_view({1280, 1000});  // smaller: the memory there already holds it
  redraw();
  EXPECT_EQ(allocations - after_resize, 0);
  reset_program_state();
}

// At a large picture, with every layer on (grid, numbers, points, the legend
// of several files): once the first redraw has sized the raster and the
// drawing, neither an unchanged redraw nor one after a zoom or a pan
// allocates.
TEST(allocation, redraw_of_a_large_picture_with_every_layer_allocates_nothing) {
  const ScratchFolder folder("alloclarge", ScratchFolder::ENTER);
  static const char* const names[] = {"sine.ini", "cubic.ini"};
  write_file(names[0], ",\nsin(x)\n");
  write_file(names[1], "-5, 5\nx^3/40 - x/2\n");
  set_definition_file_names(names, 2);
  reset_program_state({3840, 2160});
  apply_default_view();
  view.grid_on = 1;
  view.numbers_on = 1;
  view.points_on = 1;
  redraw();
  apply_key_command('.');
  redraw();  // the layouts of a second View: records at their sizes
  const long before = allocations;
  redraw();
  apply_key_command(',');
  redraw();
  apply_key_command('a');
  redraw();
  EXPECT_EQ(allocations - before, 0);
  view.points_on = 0;
  set_definition_file_name(DEFINITION_FILE_NAME);
  reset_program_state();
}
