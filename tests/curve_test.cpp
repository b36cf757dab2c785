#include "plot/curve.h"

#include <gtest/gtest.h>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "raster_picture.h"

namespace {

// The x that sample_column passes to the function for column px.
double sampled_x(int px) { return static_cast<double>(column_x(view, px)); }

// Global because the test functions receive nothing but x; set it before drawing.
double isolated_x;
FunctionAnswer flat(double) { return {true, 0}; }
FunctionAnswer undefined(double) { return {false, 0}; }
FunctionAnswer only_near_isolated_x(double x) { return {x > isolated_x - 0.01 && x < isolated_x + 0.01, 0}; }
FunctionAnswer step(double x) { return {true, x < 0 ? 2.0 : -2.0}; }
FunctionAnswer hill(double x) { return {true, 8 - x * x / 10}; }
FunctionAnswer at_top(double) { return {true, 7.5}; }
// Claims to be defined, so the NaN itself has to keep the columns empty.
FunctionAnswer not_a_number(double) { return {true, __builtin_nan("")}; }

class curve : public testing::Test {
 protected:
  void SetUp() override { apply_default_view(); }
  void TearDown() override { reset_program_state(); }
  void draw(TestFunction f) {
    set_test_function(f);
    clear_screen(display);
    trace_curve(view, display);
  }
};

}  // namespace

TEST_F(curve, default_parabola_columns_and_rows) {
  reset_function_source();  // no definition file here: y = x*x
  for (int px = 0; px < SCREEN_COLUMNS; ++px) {
    const ColumnSample s = sample_column(view, static_cast<int16_t>(px));
    SCOPED_TRACE(px);
    // Column 232 samples x near -2.7387, whose square 7.5003 is just above the top bound 7.5;
    // column 233 gives about 7.33, which lands in row 5. Columns 406 and 407 mirror them.
    EXPECT_EQ(s.visible, px >= 233 && px <= 406);
    if (px == 233 || px == 406) {
      EXPECT_EQ(s.py, 5);
    }
    if (s.visible) {
      // No column samples x = 0 exactly: the nearest, 319 and 320, give y near 0.0002, just above
      // the 239.5 of y = 0, so they round to 239 and not 240.
      EXPECT_EQ(s.py == 239, px >= 314 && px <= 325);
      EXPECT_LE(s.py, 239);
    }
  }
  clear_screen(display);
  trace_curve(view, display);
  for (int px = 0; px < SCREEN_COLUMNS; ++px) EXPECT_EQ(lit_rows(px).empty(), px < 233 || px > 406) << px;
  // The blank after the 5 shows that more rows follow: the stroke towards the next column goes
  // down from here, and nothing is lit above.
  EXPECT_EQ(lit_rows(233).substr(0, 2), "5 ");
  std::string row_239;
  for (int px = 0; px < SCREEN_COLUMNS; ++px)
    if (raster_row(display, 239)[px] == CURVE_COLOUR) row_239 += std::to_string(px) + " ";
  EXPECT_EQ(row_239, "314 315 316 317 318 319 320 321 322 323 324 325 ");
  for (int py = 240; py < SCREEN_ROWS; ++py)
    for (int px = 0; px < SCREEN_COLUMNS; ++px) ASSERT_EQ(raster_row(display, py)[px], 0);
}

TEST_F(curve, zero_function_fills_row_240) {
  draw(flat);
  for (int px = 0; px < SCREEN_COLUMNS; ++px) ASSERT_EQ(lit_rows(px), "240") << px;
}

TEST_F(curve, nothing_drawn_when_undefined_outside_or_not_a_number) {
  for (TestFunction f : {undefined, not_a_number}) {
    draw(f);
    for (int px = 0; px < SCREEN_COLUMNS; ++px) ASSERT_EQ(lit_rows(px), "") << px;
  }
}

TEST_F(curve, value_equal_to_top_bound_is_row_0) {
  draw(at_top);
  EXPECT_EQ(lit_rows(17), "0");
}

TEST_F(curve, isolated_visible_column_is_one_pixel) {
  // Columns lie about 0.031 apart, so a window of 0.01 to either side holds just one sample.
  isolated_x = sampled_x(100);
  draw(only_near_isolated_x);
  EXPECT_EQ(raster_picture(99, 239, 3, 3), "...\n.7.\n...\n");
  for (int px = 0; px < SCREEN_COLUMNS; ++px) {
    if (px != 100) {
      ASSERT_EQ(lit_rows(px), "") << px;
    }
  }
}

TEST_F(curve, jump_is_joined_by_a_vertical_stroke) {
  draw(step);
  // y = 2 lies in row 176 and y = -2 in row 303; the jump is between columns 319 and 320.
  EXPECT_EQ(lit_rows(100), "176");
  EXPECT_EQ(lit_rows(500), "303");
  // The stroke may run in either column or be split between them, but no row may be missing from
  // both.
  for (int py = 176; py <= 303; ++py)
    EXPECT_TRUE(raster_row(display, py)[319] != 0 || raster_row(display, py)[320] != 0) << py;
}

TEST_F(curve, leaving_through_the_top_leaves_a_gap) {
  draw(hill);
  // 8 - x*x/10 is above the top for |x| < 2.24: those columns stay empty, and
  // the last visible columns on either side are not joined towards the edge.
  int gap_start = -1, gap_end = -1;
  for (int px = 0; px < SCREEN_COLUMNS; ++px) {
    const bool empty = lit_rows(px).empty();
    if (empty && gap_start < 0) gap_start = px;
    if (empty) gap_end = px;
  }
  EXPECT_EQ(gap_start, 249);
  EXPECT_EQ(gap_end, 390);
  for (int px = gap_start; px <= gap_end; ++px) EXPECT_EQ(lit_rows(px), "") << px;
  EXPECT_EQ(lit_rows(gap_start - 1), std::to_string(sample_column(view, static_cast<int16_t>(gap_start - 1)).py));
}

TEST(round_half_up, halves_go_up) {
  const struct {
    double r, rounded;
  } cases[] = {{239.5, 240}, {239.49, 239}, {478.6, 479}, {0, 0}, {0.5, 1}, {-0.5, 0}, {-1.5, -1}, {7, 7}};
  // Halves go towards positive infinity, so -1.5 gives -1, where std::round would give -2.
  for (const auto& c : cases) EXPECT_EQ(round_half_up(c.r), c.rounded) << c.r;
}
