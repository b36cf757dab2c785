#include "base/display.h"

#include <cstdlib>
#include <cstring>

Display display;

void clear_screen() { std::memset(display.pixels, 0, sizeof display.pixels); }

void set_colour(int index) { display.colour = index; }

void move_to(int x, int y) {
  display.x = x;
  display.y = y;
}

namespace {

void plot_pixel(int x, int y) {
  if (x >= 0 && x < SCREEN_COLUMNS && y >= 0 && y < SCREEN_ROWS)
    display.pixels[y][x] = static_cast<uint8_t>(display.colour);
}

}  // namespace

// Bresenham's line: every step moves one pixel along the longer axis, so both
// end pixels are drawn and a line of length zero plots one pixel.
void line_to(int x, int y) {
  int x0 = display.x, y0 = display.y;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int step_x = x0 < x ? 1 : -1, step_y = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot_pixel(x0, y0);
    if (x0 == x && y0 == y) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
  move_to(x, y);
}
