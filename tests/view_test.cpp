#include "interaction/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "view_text.h"

namespace {

// Stricter than ==: it tells 0.0 from -0.0 and accepts a NaN with the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A key and the View expected after one press; the scales are left out because they follow from
// the bounds.
struct CommandCase {
  int code;
  double mX, MX, mY, MY, GX, GY;
  int16_t grid_on;
};

}  // namespace

TEST(view, defaults_map_edges_to_bounds) {
  apply_default_view();
  EXPECT_EQ(view.xscale, 20.0 / 639);
  EXPECT_EQ(view.yscale, 479 / 15.0);
  EXPECT_EQ(view.mX + 639 * view.xscale, 10);
  EXPECT_EQ(view.MY - 479 / view.yscale, -7.5);
}

TEST(view, each_command_from_the_defaults) {
  // A pan moves by a fifth of the window: 20 / 5 = 4 in x and 15 / 5 = 3 in y.
  const CommandCase cases[] = {
      {',', -20, 20, -15, 15, 1, 1, 0},                                             // zoom out doubles width and height
      {'.', -5, 5, -3.75, 3.75, 1, 1, 0},                                           // zoom in halves them
      {'a', -6, 14, -7.5, 7.5, 1, 1, 0},                                            // view moves to larger x
      {'d', -14, 6, -7.5, 7.5, 1, 1, 0},   {'w', -10, 10, -10.5, 4.5, 1, 1, 0},     // view moves down
      {'x', -10, 10, -4.5, 10.5, 1, 1, 0}, {'b', -10, 10, -7.5, 7.5, 0.5, 0.5, 0},  // denser grid
      {'t', -10, 10, -7.5, 7.5, 2, 2, 0},  {'g', -10, 10, -7.5, 7.5, 1, 1, 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.code));
    apply_default_view();
    ASSERT_TRUE(apply_key_command(c.code));
    const View want{.mX = c.mX,
                    .mY = c.mY,
                    .MX = c.MX,
                    .MY = c.MY,
                    .xscale = (c.MX - c.mX) / 639,
                    .yscale = 479 / (c.MY - c.mY),
                    .grid_on = c.grid_on,
                    .GX = c.GX,
                    .GY = c.GY,
                    .numbers_on = 0};
    EXPECT_EQ(view_text(view), view_text(want));
  }
}

TEST(view, non_commands_change_nothing) {
  for (int code : std::initializer_list<int>{0, 13, 27, 'A', 'q', 'z', '1', ' ', 255}) {
    apply_default_view();
    EXPECT_FALSE(apply_key_command(code)) << code;
    EXPECT_EQ(view.MX, 10);
  }
}

TEST(view, zoom_in_then_out_restores_the_window) {
  struct Bounds {
    double mX, MX, mY, MY;
  };
  // The second window is off centre and its bounds are not round, so zooming may round; hence the
  // comparisons within a few last places.
  for (const Bounds& b : {Bounds{-10, 10, -7.5, 7.5}, Bounds{-0.3, 1.7e3, 2.25, 9.125}}) {
    view.mX = b.mX, view.MX = b.MX, view.mY = b.mY, view.MY = b.MY;
    update_scales();
    const double width = view.MX - view.mX, height = view.MY - view.mY;
    const double centre_x = (view.MX + view.mX) / 2, centre_y = (view.MY + view.mY) / 2;
    apply_key_command('.');
    apply_key_command(',');
    EXPECT_DOUBLE_EQ(view.MX - view.mX, width);
    EXPECT_DOUBLE_EQ(view.MY - view.mY, height);
    EXPECT_DOUBLE_EQ((view.MX + view.mX) / 2, centre_x);
    EXPECT_DOUBLE_EQ((view.MY + view.mY) / 2, centre_y);
  }
}

TEST(view, pans_leave_the_scales_bit_exact) {
  view.mX = -0.3, view.MX = 1.7e3, view.mY = 2.25, view.MY = 9.125;
  update_scales();
  const double xscale = view.xscale, yscale = view.yscale;
  // A pan keeps the window's size, but MX - mX of the moved bounds may round differently, so
  // scales computed afresh could drift in the last bit.
  for (char code : {'a', 'a', 'w', 'd', 'x', 'x', 'd', 'w', 'a'}) {
    apply_key_command(code);
    EXPECT_TRUE(same_bits(view.xscale, xscale));
    EXPECT_TRUE(same_bits(view.yscale, yscale));
  }
}

TEST(view, denser_then_sparser_grid_restores_spacing) {
  view.GX = 0.3, view.GY = 7e-5;
  // Halving and doubling change only the exponent of a double, and 7e-5 / 2^40 is about 6e-17, far
  // above the smallest normal number, so nothing is lost.
  for (int i = 0; i < 40; ++i) apply_key_command('b');
  for (int i = 0; i < 40; ++i) apply_key_command('t');
  EXPECT_TRUE(same_bits(view.GX, 0.3));
  EXPECT_TRUE(same_bits(view.GY, 7e-5));
}

// Far enough in one direction a zoom or a grid change would make the View unusable: it is
// refused and the View stays as it was, bit for bit, so every other key still
// works; before that point each press changes the View as usual.
TEST(view, commands_stop_where_the_view_would_become_unusable) {
  const struct Row { int code, back; } rows[] = {{',', '.'}, {'.', ','}, {'b', 't'}, {'t', 'b'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<char>(row.code));
    apply_default_view();
    int changed = 0;
    // A press that takes effect doubles or halves a size, and a double has room for roughly a
    // thousand such steps from 1 in either direction, so 5000 presses must meet the limit.
    for (int press = 0; press < 5000; ++press) {
      const View before = view;
      // A refused press still returns true: the key is a command even when it changes nothing.
      EXPECT_TRUE(apply_key_command(row.code));
      ASSERT_TRUE(view_is_usable(view));
      if (std::memcmp(&before, &view, sizeof view) != 0) ++changed;
    }
    EXPECT_GT(changed, 900);
    EXPECT_LT(changed, 5000);
    const View stuck = view;
    EXPECT_TRUE(apply_key_command(row.back));
    EXPECT_NE(std::memcmp(&stuck, &view, sizeof view), 0) << "the way back is still open";
  }
}

TEST(view, usable_views) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // The fields stand in View's order: mX, mY, MX, MY, the two scales, grid_on, GX, GY, numbers_on.
  // In the widest row MX - mX overflows to infinity, yet the View counts as usable. A height of
  // 1e-320 makes 479 / height overflow, hence the infinite yscale.
  const struct Row {
    const char* name;
    View v;
    bool usable;
  } rows[] = {
      {"defaults", {-10, -7.5, 10, 7.5, 20.0 / 639, 479 / 15.0, 0, 1, 1, 0}, true},
      {"widest", {-1.7e308, -1.7e308, 1.7e308, 1.7e308, 5e305, 1e-306, 1, 1e300, 1e-300, 0}, true},
      {"MX not above mX", {1, -1, 1, 1, 0, 239.5, 0, 1, 1, 0}, false},
      {"MY below mY", {-1, 1, 1, -1, 2.0 / 639, -239.5, 0, 1, 1, 0}, false},
      {"infinite bound", {-inf, -1, 1, 1, inf, 239.5, 0, 1, 1, 0}, false},
      {"NaN bound", {nan, -1, 1, 1, nan, 239.5, 0, 1, 1, 0}, false},
      {"infinite yscale", {-1, 0, 1, 1e-320, 2.0 / 639, inf, 0, 1, 1, 0}, false},
      {"zero xscale", {0, -1, 1e-320, 1, 0, 239.5, 0, 1, 1, 0}, false},
      {"grid spacing 0", {-1, -1, 1, 1, 2.0 / 639, 239.5, 0, 0, 1, 0}, false},
      {"grid spacing infinite", {-1, -1, 1, 1, 2.0 / 639, 239.5, 0, 1, inf, 0}, false},
      {"grid spacing negative", {-1, -1, 1, 1, 2.0 / 639, 239.5, 0, -1, 1, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(view_is_usable(row.v), row.usable);
  }
}

// n switches the numbers on the axes and changes nothing else of the View.
TEST(view, n_switches_the_numbers_alone) {
  apply_default_view();
  view.numbers_on = 0;
  const View before = view;
  EXPECT_TRUE(apply_key_command('n'));
  EXPECT_EQ(view.numbers_on, 1);
  // view_text leaves out numbers_on, so equal texts mean the other fields are unchanged.
  EXPECT_EQ(view_text(view), view_text(before));
  EXPECT_TRUE(apply_key_command('n'));
  EXPECT_EQ(view.numbers_on, 0);
}

// A resize keeps the centre and the units per pixel: rows worked out by hand
// from views of whole units per pixel, where every step is exact.
TEST(view, a_resize_keeps_the_centre_and_the_units_per_pixel) {
  struct ResizeCase {
    double mX, MX, mY, MY;  // at 640x480
    int width, height;
    double want_mX, want_MX, want_mY, want_MY, want_xscale, want_yscale;
  } cases[] = {
      // One unit per pixel: the centre (319.5, 239.5) stays, 1000 and 700 units across.
      {0, 639, 0, 479, 1001, 701, -180.5, 819.5, -110.5, 589.5, 1, 1},
      // Smaller: 63 and 47 units across, about the same centre.
      {0, 639, 0, 479, 64, 48, 288, 351, 216, 263, 1, 1},
      // Two units a column and two rows a unit: 1998 units wide and 240 tall.
      {-639, 639, -119.75, 119.75, 1000, 481, -999, 999, -120, 120, 2, 2},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    view = View{.mX = c.mX,
                .mY = c.mY,
                .MX = c.MX,
                .MY = c.MY,
                .xscale = 0,
                .yscale = 0,
                .grid_on = 0,
                .GX = 1,
                .GY = 1,
                .numbers_on = 0};
    update_scales();
    resize_view({c.width, c.height});
    const View want{.mX = c.want_mX,
                    .mY = c.want_mY,
                    .MX = c.want_MX,
                    .MY = c.want_MY,
                    .xscale = c.want_xscale,
                    .yscale = c.want_yscale,
                    .grid_on = 0,
                    .GX = 1,
                    .GY = 1,
                    .numbers_on = 0,
                    .width = c.width,
                    .height = c.height};
    EXPECT_EQ(view_text(view), view_text(want));
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
  }
  // Bounds that would leave the doubles: the View keeps its own, and only the
  // scales follow the new size.
  view = View{.mX = -1e308,
              .mY = -1,
              .MX = 1e308,
              .MY = 1,
              .xscale = 0,
              .yscale = 0,
              .grid_on = 0,
              .GX = 1,
              .GY = 1,
              .numbers_on = 0};
  update_scales();
  const double xscale = view.xscale;
  resize_view({8192, 480});
  EXPECT_EQ(view.mX, -1e308);
  EXPECT_EQ(view.MX, 1e308);
  EXPECT_EQ(view.mY, -1);
  EXPECT_EQ(view.MY, 1);
  EXPECT_EQ(view.width, 8192);
  EXPECT_LT(view.xscale, xscale / 12);
  EXPECT_TRUE(view_is_usable(view));
  view = View{};
}
