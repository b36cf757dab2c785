#include "base/display.h"

#include <gtest/gtest.h>

#include "raster_picture.h"

TEST(display, zero_length_line_sets_one_pixel) {
  clear_screen(display);
  set_colour(display, 7);
  move_to(display, 5, 7);
  line_to(display, 5, 7);
  EXPECT_EQ(raster_picture(4, 6, 3, 3), "...\n.7.\n...\n");
}

TEST(display, full_width_line_overwrites_row) {
  clear_screen(display);
  set_colour(display, 4);
  move_to(display, 3, 2);
  line_to(display, 3, 6);
  set_colour(display, 1);
  move_to(display, 0, 4);
  line_to(display, SCREEN_COLUMNS - 1, 4);
  for (int x = 0; x < SCREEN_COLUMNS; ++x) ASSERT_EQ(raster_row(display, 4)[x], 1) << x;
  EXPECT_EQ(raster_picture(2, 2, 3, 5), ".4.\n.4.\n111\n.4.\n.4.\n");
}

TEST(display, line_includes_both_ends_and_moves_current_point) {
  clear_screen(display);
  set_colour(display, 7);
  move_to(display, 0, 0);
  line_to(display, 4, 2);
  line_to(display, 4, 3);
  EXPECT_EQ(raster_picture(0, 0, 5, 4),
            "7....\n"
            ".77..\n"
            "...77\n"
            "....7\n");
}

TEST(display, lines_are_clipped_to_the_screen) {
  clear_screen(display);
  set_colour(display, 14);
  move_to(display, -5, 2);
  line_to(display, 2, 2);
  move_to(display, SCREEN_COLUMNS - 2, SCREEN_ROWS + 3);
  line_to(display, SCREEN_COLUMNS - 2, SCREEN_ROWS - 2);
  EXPECT_EQ(raster_picture(0, 2, 4, 1), "eee.\n");
  EXPECT_EQ(lit_rows(SCREEN_COLUMNS - 2), "478 479");
}
