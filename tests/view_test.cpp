#include "interaction/view.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
  const CommandCase cases[] = {
      {',', -20, 20, -15, 15, 1, 1, 0},        // zoom out doubles width and height
      {'.', -5, 5, -3.75, 3.75, 1, 1, 0},      // zoom in halves them
      {'a', -6, 14, -7.5, 7.5, 1, 1, 0},       // view moves to larger x
      {'d', -14, 6, -7.5, 7.5, 1, 1, 0},
      {'w', -10, 10, -10.5, 4.5, 1, 1, 0},     // view moves down
      {'x', -10, 10, -4.5, 10.5, 1, 1, 0},
      {'b', -10, 10, -7.5, 7.5, 0.5, 0.5, 0},  // denser grid
      {'t', -10, 10, -7.5, 7.5, 2, 2, 0},
      {'g', -10, 10, -7.5, 7.5, 1, 1, 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.code));
    apply_default_view();
    ASSERT_TRUE(apply_key_command(c.code));
    EXPECT_EQ(view.mX, c.mX);
    EXPECT_EQ(view.MX, c.MX);
    EXPECT_EQ(view.mY, c.mY);
    EXPECT_EQ(view.MY, c.MY);
    EXPECT_EQ(view.GX, c.GX);
    EXPECT_EQ(view.GY, c.GY);
    EXPECT_EQ(view.grid_on, c.grid_on);
    EXPECT_EQ(view.xscale, (view.MX - view.mX) / 639);
    EXPECT_EQ(view.yscale, 479 / (view.MY - view.mY));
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
  for (char code : {'a', 'a', 'w', 'd', 'x', 'x', 'd', 'w', 'a'}) {
    apply_key_command(code);
    EXPECT_TRUE(same_bits(view.xscale, xscale));
    EXPECT_TRUE(same_bits(view.yscale, yscale));
  }
}

TEST(view, denser_then_sparser_grid_restores_spacing) {
  view.GX = 0.3, view.GY = 7e-5;
  for (int i = 0; i < 40; ++i) apply_key_command('b');
  for (int i = 0; i < 40; ++i) apply_key_command('t');
  EXPECT_TRUE(same_bits(view.GX, 0.3));
  EXPECT_TRUE(same_bits(view.GY, 7e-5));
}
