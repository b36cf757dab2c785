#include "base/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Display display;

void size_display(Display& d, PictureSize size) {
  if (d.width == size.width && d.height == size.height) return;
  d.width = size.width;
  d.height = size.height;
  d.pixels.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
}

void clear_screen(Display& d) { std::memset(d.pixels.data(), 0, d.pixels.size()); }

void set_colour(Display& d, int index) { d.colour = index; }

void move_to(Display& d, int x, int y) {
  d.x = x;
  d.y = y;
}

namespace {

void plot_pixel(Display& d, int x, int y) {
  if (x >= 0 && x < d.width && y >= 0 && y < d.height) raster_row(d, y)[x] = static_cast<uint8_t>(d.colour);
}

}  // namespace

// Bresenham's line: every step moves one pixel along the longer axis, so both
// end pixels are drawn and a line of length zero plots one pixel.
void line_to(Display& d, int x, int y) {
  int x0 = d.x, y0 = d.y;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int step_x = x0 < x ? 1 : -1, step_y = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot_pixel(d, x0, y0);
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
  move_to(d, x, y);
}

void fill_rectangle(Display& d, int left, int top, int right, int bottom, uint8_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, d.width - 1);
  bottom = std::min(bottom, d.height - 1);
  if (right < left) return;
  for (int y = top; y <= bottom; ++y)
    std::memset(raster_row(d, y) + left, colour, static_cast<size_t>(right - left + 1));
}
