#include "base/display.h"

#include <gtest/gtest.h>

#include "raster_picture.h"

TEST(display, zero_length_line_sets_one_pixel) {
  clear_screen();
  set_colour(7);
  move_to(5, 7);
  line_to(5, 7);
  EXPECT_EQ(raster_picture(4, 6, 3, 3), "...\n.7.\n...\n");
}

TEST(display, full_width_line_overwrites_row) {
  clear_screen();
  set_colour(4);
  move_to(3, 2);
  line_to(3, 6);
  set_colour(1);
  move_to(0, 4);
  line_to(SCREEN_COLUMNS - 1, 4);
  for (int x = 0; x < SCREEN_COLUMNS; ++x) ASSERT_EQ(display.pixels[4][x], 1) << x;
  EXPECT_EQ(raster_picture(2, 2, 3, 5), ".4.\n.4.\n111\n.4.\n.4.\n");
}

TEST(display, line_includes_both_ends_and_moves_current_point) {
  clear_screen();
  set_colour(7);
  move_to(0, 0);
  line_to(4, 2);
  line_to(4, 3);
  EXPECT_EQ(raster_picture(0, 0, 5, 4),
            "7....\n"
            ".77..\n"
            "...77\n"
            "....7\n");
}

TEST(display, lines_are_clipped_to_the_screen) {
  clear_screen();
  set_colour(14);
  move_to(-5, 2);
  line_to(2, 2);
  move_to(SCREEN_COLUMNS - 2, SCREEN_ROWS + 3);
  line_to(SCREEN_COLUMNS - 2, SCREEN_ROWS - 2);
  EXPECT_EQ(raster_picture(0, 2, 4, 1), "eee.\n");
  EXPECT_EQ(lit_rows(SCREEN_COLUMNS - 2), "478 479");
}
