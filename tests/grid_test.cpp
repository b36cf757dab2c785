#include "plot/grid.h"

#include <gtest/gtest.h>

#include <string>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "raster_picture.h"

namespace {

// "index:colour" for every column (or row) that has a grid line.
std::string grid_columns() {
  std::string lines;
  for (int px = 0; px < SCREEN_COLUMNS; ++px)
    if (int k = grid_column_colour(view, static_cast<int16_t>(px)))
      lines += std::to_string(px) + ":" + std::to_string(k) + " ";
  return lines;
}

std::string grid_rows() {
  std::string lines;
  for (int py = 0; py < SCREEN_ROWS; ++py)
    if (int k = grid_row_colour(view, static_cast<int16_t>(py)))
      lines += std::to_string(py) + ":" + std::to_string(k) + " ";
  return lines;
}

void set_bounds(double mX, double MX, double mY, double MY) {
  view.mX = mX, view.MX = MX, view.mY = mY, view.MY = MY;
  update_scales();
}

// "colour=pixels" for every colour on the raster, in colour order.
std::string colour_counts() {
  long counts[16] = {};
  for (int py = 0; py < SCREEN_ROWS; ++py)
    for (int px = 0; px < SCREEN_COLUMNS; ++px) ++counts[raster_row(display, py)[px] & 15];
  std::string text;
  for (int k = 0; k < 16; ++k)
    if (counts[k] > 0) text += std::to_string(k) + "=" + std::to_string(counts[k]) + " ";
  return text;
}

}  // namespace

TEST(grid, default_view_lines_and_axes) {
  apply_default_view();
  EXPECT_EQ(grid_columns(),
            "0:1 32:1 64:1 96:1 128:1 160:1 192:1 224:1 256:1 288:1 319:14 351:1 383:1 415:1 447:1 479:1 "
            "511:1 543:1 575:1 607:1 639:1 ");
  EXPECT_EQ(grid_rows(), "16:1 48:1 80:1 112:1 144:1 176:1 208:1 240:4 271:1 303:1 335:1 367:1 399:1 431:1 463:1 ");
}

TEST(grid, zero_on_an_interval_edge_is_an_ordinary_line) {
  // One unit per pixel, shifted by half a pixel: zero falls exactly on the
  // border of columns 0 and 1 and of rows 478 and 479, so no pixel holds it
  // strictly inside and no axis is drawn.
  set_bounds(-0.5, 638.5, -0.5, 478.5);
  view.GX = view.GY = 1;
  EXPECT_EQ(grid_column_colour(view, 0), GRID_COLOUR);
  EXPECT_EQ(grid_column_colour(view, 1), GRID_COLOUR);
  EXPECT_EQ(grid_row_colour(view, 478), GRID_COLOUR);
  EXPECT_EQ(grid_row_colour(view, 479), GRID_COLOUR);
  EXPECT_EQ(grid_columns().find(":14"), std::string::npos);
  EXPECT_EQ(grid_rows().find(":4"), std::string::npos);
  // Shifted by a quarter instead, zero is inside column 0: the axis.
  set_bounds(-0.25, 638.75, -0.25, 478.75);
  EXPECT_EQ(grid_column_colour(view, 0), Y_AXIS_COLOUR);
  EXPECT_EQ(grid_row_colour(view, 479), X_AXIS_COLOUR);
}

TEST(grid, spacing_below_a_pixel_fills_the_screen_except_the_x_axis) {
  reset_program_state();
  apply_default_view();
  view.grid_on = 1;
  for (int i = 0; i < 5; ++i) apply_key_command('b');
  redraw();
  for (int py = 0; py < SCREEN_ROWS; ++py)
    for (int px = 0; px < SCREEN_COLUMNS; ++px)
      ASSERT_EQ(raster_row(display, py)[px], py == 240 ? X_AXIS_COLOUR : GRID_COLOUR) << px << "," << py;
  apply_default_view();
  view.grid_on = 1;
  for (int i = 0; i < 4; ++i) apply_key_command('b');
  EXPECT_EQ(grid_column_colour(view, 1), 0);  // at 1/16 some columns still hold no line
}

TEST(grid, spacing_larger_than_the_view_shows_only_multiples_in_view) {
  set_bounds(1, 3, 1, 3);  // zero is not in view
  view.GX = view.GY = 100;
  EXPECT_EQ(grid_columns(), "");
  EXPECT_EQ(grid_rows(), "");
  set_bounds(-1, 3, -3, 1);  // zero in view: the axes, and no other line
  EXPECT_EQ(grid_columns(), "160:14 ");
  EXPECT_EQ(grid_rows(), "120:4 ");
}

TEST(grid, drawn_over_the_curve_and_toggled_with_g) {
  reset_program_state();
  apply_default_view();
  apply_key_command('g');
  redraw();
  // The parabola passes column 288 near row 31; the grid line covers it.
  for (int py = 0; py < SCREEN_ROWS; ++py) ASSERT_EQ(raster_row(display, py)[288], py == 240 ? 4 : 1) << py;
  EXPECT_EQ(raster_row(display, 240)[319], X_AXIS_COLOUR);  // rows are drawn last
  EXPECT_EQ(raster_row(display, 100)[319], Y_AXIS_COLOUR);
  apply_key_command('b');  // changes the spacing while off too
  apply_key_command('g');
  redraw();
  EXPECT_EQ(view.GX, 0.5);
  for (int py = 0; py < SCREEN_ROWS; ++py)
    for (int px = 0; px < SCREEN_COLUMNS; ++px)
      ASSERT_TRUE(raster_row(display, py)[px] == 0 || raster_row(display, py)[px] == 7);
}

// Spacings no key gives: zero, a subnormal and a NaN make every column and
// row an axis, so the x axis's red, drawn last, covers the screen; a huge
// spacing leaves the two axes, an infinite one nothing; a negative one draws
// as its magnitude.
TEST(grid, extreme_spacings_leave_a_known_raster) {
  apply_default_view();
  const struct {
    double spacing;
    const char* counts;
  } cases[] = {
      {0.0, "4=307200 "},
      {5e-324, "4=307200 "},
      {__builtin_nan(""), "4=307200 "},
      {1e308, "0=306081 4=640 14=479 "},
      {__builtin_inf(), "0=307200 "},
      {-1.0, "0=287835 1=18260 4=640 14=465 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spacing);
    clear_screen(display);
    view.GX = view.GY = c.spacing;
    draw_grid(view, display);
    EXPECT_EQ(colour_counts(), c.counts);
  }
  const std::string negative = raster_picture(0, 0, SCREEN_COLUMNS, SCREEN_ROWS);
  clear_screen(display);
  view.GX = view.GY = 1;
  draw_grid(view, display);
  EXPECT_EQ(raster_picture(0, 0, SCREEN_COLUMNS, SCREEN_ROWS), negative);
}
